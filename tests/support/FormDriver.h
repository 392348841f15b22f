#pragma once

#include "controls/Form.h"

#include <QList>
#include <QString>
#include <functional>
#include <map>

namespace testsupport {

// Drives the modal forms a test opens. Steps are queued per form name and each modal show of that form takes
// the next one; the step must leave the form hidden (click OK, Cancel, ...). A form with no step left, or left
// open by its step, is a test failure and is hidden, so that no modal form ever blocks a test.
class FormDriver
{
public:
    using Step = std::function<void(controls::Form&)>;

    FormDriver();
    ~FormDriver();
    FormDriver(const FormDriver&) = delete;
    FormDriver& operator=(const FormDriver&) = delete;

    FormDriver& on(const QString& formName, Step step);
    // Names of the forms shown modal, in the order they were shown to the driver.
    const QList<QString>& shown() const { return m_shown; }
    int unusedSteps() const;

private:
    void drive(controls::Form& form);

    std::map<QString, QList<Step>> m_steps;
    QList<QString> m_shown;
    controls::Form::ModalObserver m_previous;
};

} // namespace testsupport
