#pragma once

#include <QRadioButton>

namespace controls {

// A radio button. Buttons with the same parent exclude each other.
class RadioButton : public QRadioButton
{
    Q_OBJECT
public:
    RadioButton(QWidget* parent, const QString& name);
    void setCaption(const QString& caption) { setText(caption); }
};

} // namespace controls
