#pragma once

#include "com/Object.h"
#include "com/Running.h"
#include "win/Error.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QString>

namespace testsupport {

// The running object of `className` that the started `host` registers once it has come up; Nothing when the host
// ended, or did not register it within a minute. (Header only: its users link the COM layer, test_support does not.)
inline com::Object waitForRunningObject(QProcess& host, const QString& className)
{
    com::Object object;
    QElapsedTimer clock;
    clock.start();
    while (object.isNull() && host.state() != QProcess::NotRunning && clock.elapsed() < 60000) {
        try {
            object = com::getObject(className);
        } catch (const win::Error&) {
            host.waitForFinished(50);
        }
    }
    return object;
}

} // namespace testsupport
