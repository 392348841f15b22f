#pragma once

#include "controls/ControlsExport.h"

#include <QWidget>

class QProgressBar;

namespace controls {

// The progress-bar control: `value` and `Max` as the forms set them. The value is kept as given, also beyond
// the maximum (the bar then shows full), so a count that grew meanwhile never fails the work that advances it.
class CONTROLS_EXPORT ProgressBar : public QWidget
{
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    int Max() const { return m_max; }
    void setMax(int max);

private:
    void refresh();
    void apply();

    QProgressBar* m_bar;
    int m_value = 0;
    int m_max = 100;
    bool m_applyQueued = false;
};

} // namespace controls
