#include "ProgressBar.h"

#include <QProgressBar>
#include <QVBoxLayout>

namespace controls {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent), m_bar(new QProgressBar(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_bar);
    m_bar->setTextVisible(false);
    refresh();
}

void ProgressBar::setValue(int value)
{
    m_value = value;
    refresh();
}

void ProgressBar::setMax(int max)
{
    m_max = max;
    refresh();
}

void ProgressBar::refresh()
{
    // A shown bar repaints at once for every step it shows: work that advances it many times between two passes
    // of the message loop gets one repaint a pass instead.
    if (!m_bar->isVisible()) {
        apply();
        return;
    }
    if (m_applyQueued)
        return;
    m_applyQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_applyQueued = false;
            apply();
        },
        Qt::QueuedConnection);
}

void ProgressBar::apply()
{
    m_bar->setRange(0, std::max(m_max, 0));
    m_bar->setValue(std::clamp(m_value, 0, std::max(m_max, 0)));
}

} // namespace controls
