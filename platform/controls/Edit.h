#pragma once

#include "controls/ControlsExport.h"

#include <QLineEdit>

namespace controls {

// A single-line edit field. With a password character every typed character is shown as that character.
class CONTROLS_EXPORT Edit : public QLineEdit
{
    Q_OBJECT
public:
    Edit(QWidget* parent, const QString& name);
    // A null character shows the text as typed.
    void setPasswordChar(QChar character);
    QChar passwordChar() const { return m_passwordChar; }

private:
    QChar m_passwordChar;
};

} // namespace controls
