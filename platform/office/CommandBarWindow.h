#pragma once

#include "office/OfficeExport.h"

#include "office/CommandBar.h"

#include <QPointer>
#include <QWidget>

namespace office {

class CommandBar;

// The window of one command bar in a dock ("MsoCommandBar", titled with the bar's name), with a button per visible
// control. It lives as long as its bar and its main window, so its handle stays the same while the bar is hidden
// and shown again. In a left or right dock a control's Height is its extent across the bar.
class OFFICE_EXPORT CommandBarWindow : public QWidget
{
    Q_OBJECT

public:
    CommandBarWindow(CommandBar* bar, QWidget* dock);
    CommandBar* bar() const { return m_bar; }
    bool vertical() const { return m_vertical; }
    void setVertical(bool vertical) { m_vertical = vertical; }
    // Extent across the dock and along it (the sum of the controls).
    int thickness() const;
    int length() const;
    void rebuild();

private:
    QPointer<CommandBar> m_bar;
    bool m_vertical = false;
    QList<QWidget*> m_buttons;
};

} // namespace office
