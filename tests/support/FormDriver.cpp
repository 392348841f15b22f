/*
 * For its lifetime the driver is the observer that controls::Form calls on each modal show, and it
 * puts the previous observer back on destruction. drive records the form's name, takes the next
 * step queued for that name and runs it. Afterwards it hides the form if it is still open.
 */
#include "FormDriver.h"

#include <QPointer>
#include <gtest/gtest.h>

namespace testsupport {

FormDriver::FormDriver()
{
    m_previous = controls::Form::setModalObserver([this](controls::Form& form) { drive(form); });
}

FormDriver::~FormDriver()
{
    controls::Form::setModalObserver(std::move(m_previous));
}

FormDriver& FormDriver::on(const QString& formName, Step step)
{
    m_steps[formName].append(std::move(step));
    return *this;
}

int FormDriver::unusedSteps() const
{
    int count = 0;
    for (const auto& entry : m_steps)
        count += static_cast<int>(entry.second.size());
    return count;
}

void FormDriver::drive(controls::Form& form)
{
    const QString name = form.objectName();
    m_shown.append(name);
    // The step may destroy the form. The QPointer is then null, so the checks below skip the form
    // instead of touching freed memory.
    QPointer<controls::Form> guard(&form);
    // operator[] adds an empty list for a name with no steps; that entry adds 0 to unusedSteps.
    QList<Step>& steps = m_steps[name];
    if (steps.isEmpty()) {
        ADD_FAILURE() << "modal form " << name.toStdString() << " shown with no step for it";
    } else {
        Step step = steps.takeFirst();
        step(form);
        if (guard && form.isVisible())
            ADD_FAILURE() << "modal form " << name.toStdString() << " left open by its step";
    }
    if (guard && form.isVisible())
        form.hide();
}

} // namespace testsupport
