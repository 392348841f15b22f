#pragma once

#include "controls/Form.h"

class QListWidget;
namespace controls {
class PushButton;
}

// The trace list: lines the add-in appends while it runs. Nothing shows it; it lives in memory only, as long as
// the form stays loaded, and is never cleared.
class frmLog : public controls::Form
{
    Q_OBJECT
public:
    frmLog();

    void log(const QString& text);
    QStringList lines() const;

    QListWidget* lbLog;
    controls::PushButton* PushButton1;

protected:
    void resizeEvent(QResizeEvent* event) override;
};
