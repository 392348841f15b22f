#pragma once

#include "controls/ControlsExport.h"

#include <QLabel>

namespace controls {

// A text label, its text at the top left. Its height never drops below one line of its font, so that a place
// given for a smaller font does not cut the text.
class CONTROLS_EXPORT Label : public QLabel
{
    Q_OBJECT
public:
    Label(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }

protected:
    void changeEvent(QEvent* event) override;

private:
    void keepOneLine();
};

} // namespace controls
