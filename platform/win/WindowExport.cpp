#include "win/WindowExport.h"

#include "win/Windows.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace win::detail {

namespace {

const char* const kExportedName = "_win_export_name";
constexpr quint64 kRemoteBit = quint64(1) << 62;

QString prefix()
{
    const QByteArray scope = qgetenv("DOSSARA_COM_SCOPE");
    return QStringLiteral("org.dossara.win.s") +
           QString::fromLatin1(QCryptographicHash::hash(scope, QCryptographicHash::Sha1).toHex().left(12)) +
           QStringLiteral(".p");
}

quint64 remoteHandle(quint64 pid, quint64 local)
{
    return kRemoteBit | (pid << 24) | (local & 0xFFFFFF);
}

} // namespace

QStringList WindowExport::TopLevel() const
{
    QStringList result;
    for (const HWND h : localTopLevel()) {
        const QString cls = windowClass(h);
        if (!cls.isEmpty())
            result << QStringLiteral("%1\t%2\t%3").arg(h).arg(cls, GetWindowText(h));
    }
    return result;
}

bool WindowExport::Close(qulonglong handle)
{
    if (!IsWindow(handle))
        return false;
    SendMessage(handle, WM_CLOSE, 0, 0);
    return true;
}

void exportWindows()
{
    if (!qApp)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    const QString name = prefix() + QString::number(QCoreApplication::applicationPid());
    const QString old = qApp->property(kExportedName).toString();
    if (old == name)
        return;
    if (!old.isEmpty())
        bus.unregisterService(old);
    static WindowExport* exported = nullptr;
    if (!exported) {
        exported = new WindowExport(qApp);
        bus.registerObject(QStringLiteral("/windows"), exported, QDBusConnection::ExportAllInvokables);
    }
    if (bus.registerService(name))
        qApp->setProperty(kExportedName, name);
}

QList<RemoteWindow> remoteTopLevel()
{
    QList<RemoteWindow> result;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return result;
    const QString start = prefix();
    const QString own = start + QString::number(QCoreApplication::applicationPid());
    // The bus lists its names in an order of its own that changes as any client, of any scope, comes or goes: by
    // process the windows keep one order, so that a walk from window to window (FindWindowEx) meets each once.
    std::vector<quint64> pids;
    for (const QString& name : bus.interface()->registeredServiceNames().value()) {
        if (name.startsWith(start) && name != own)
            pids.push_back(name.mid(start.size()).toULongLong());
    }
    std::sort(pids.begin(), pids.end());
    for (const quint64 pid : pids) {
        const QString name = start + QString::number(pid);
        QDBusInterface peer(name, QStringLiteral("/windows"), QStringLiteral("org.dossara.win.Windows"), bus);
        // A process that does not answer soon is left out of the list rather than holding the caller.
        peer.setTimeout(3000);
        const QDBusReply<QStringList> reply = peer.call(QStringLiteral("TopLevel"));
        if (!reply.isValid())
            continue;
        for (const QString& line : reply.value()) {
            const QStringList parts = line.split(QLatin1Char('\t'));
            if (parts.size() == 3)
                result << RemoteWindow{remoteHandle(pid, parts[0].toULongLong()), parts[1], parts[2]};
        }
    }
    return result;
}

bool isRemote(quint64 handle)
{
    return handle & kRemoteBit;
}

bool closeRemote(quint64 handle, int timeoutMs)
{
    const quint64 pid = (handle & ~kRemoteBit) >> 24;
    const quint64 local = handle & 0xFFFFFF;
    QDBusInterface peer(prefix() + QString::number(pid), QStringLiteral("/windows"),
                        QStringLiteral("org.dossara.win.Windows"), QDBusConnection::sessionBus());
    // The other process may ask its user first; without a time-out the call waits for it, as SendMessage does.
    peer.setTimeout(timeoutMs < 0 ? std::numeric_limits<int>::max() : qMax(1, timeoutMs));
    const QDBusReply<bool> reply = peer.call(QStringLiteral("Close"), local);
    return reply.isValid() && reply.value();
}

} // namespace win::detail
