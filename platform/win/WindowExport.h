#pragma once

#include <QObject>
#include <QStringList>

// Top-level windows across processes: a process that has top-level windows of a class offers them on the session
// bus, so that FindWindow and WM_CLOSE of another process (an uninstaller closing Office) reach them. Internal to
// the window functions.
namespace win::detail {

class WindowExport : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.dossara.win.Windows")

public:
    using QObject::QObject;
    // "handle<TAB>class<TAB>title" of every top-level window with a class, front first.
    Q_INVOKABLE QStringList TopLevel() const;
    // WM_CLOSE through the window's procedure; false when there is no such window.
    Q_INVOKABLE bool Close(qulonglong handle);
};

// Offers this process's windows (under the current scope); harmless without a session bus.
void exportWindows();
struct RemoteWindow
{
    quint64 handle; // this process's handle for the other process's window
    QString windowClass;
    QString title;
};
QList<RemoteWindow> remoteTopLevel();
bool isRemote(quint64 handle);
// WM_CLOSE to another process's window; false when it is gone or its process did not answer within timeoutMs
// (negative: wait as long as it takes, as SendMessage does).
bool closeRemote(quint64 handle, int timeoutMs = -1);
// This process's own top-level windows, front first (never asks other processes).
QList<quint64> localTopLevel();

} // namespace win::detail
