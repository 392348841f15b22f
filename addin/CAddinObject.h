#pragma once

#include <QObject>
#include <QString>
#include <memory>

class ConnectionState;

// The automation object of an add-in instance: the launcher and the add-ins of the other Office applications
// reach it through the host's COMAddIns and call it by name. It may be reached while the host is inactive, after
// a failed start-up or after the add-in disconnected: then DoLock does nothing and the other members raise an
// automation error (91). Errors of DoLibrary, DoOpen and DoAdd go back to the caller.
class CAddinObject : public QObject
{
    Q_OBJECT

public:
    explicit CAddinObject(std::weak_ptr<ConnectionState> global) : m_global(std::move(global)) {}

    Q_INVOKABLE void DoLock();
    Q_INVOKABLE void DoUnlock(qint16 libIndex, const QString& lockPassword);
    Q_INVOKABLE void DoLibrary(qint16 libIndex, const QString& lockPassword);
    Q_INVOKABLE void DoOpen(const QString& Key, qint16 libIndex, const QString& lockPassword);
    Q_INVOKABLE void DoAdd(const QString& path, const QString& name, qint16 libIndex, const QString& lockPassword);

private:
    // The connection's state with its services; throws 91 when there is none.
    std::shared_ptr<ConnectionState> connected() const;
    // Unlocks with the password (relocking first); true when still locked. When the call makes another library
    // current, the panes that show the old one are closed, so that no pane acts on a library it does not show.
    // Unlocked, the library's root is checked as the Library button checks it (a message when it is missing).
    bool stillLocked(ConnectionState& global, qint16 libIndex, const QString& lockPassword);
    // The pane to act on: a new one when none is shown, else the shown pane of the active window, else any.
    static void showPane(ConnectionState& global);

    std::weak_ptr<ConnectionState> m_global;
};
