#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class FTPClass;

// Temporary files of uploads beside documents on a server ("~$XXXXXXXX-<name>"), recorded in the data folder
// (owner only): those that failed uploads of the lock-password walk left and could not be removed then, and the
// uploads of working copies, recorded by the process that makes them before they start. Each is dealt with at a
// later connection to that server and account; an upload under way only once its process no longer runs.
class FtpLeftovers
{
public:
    explicit FtpLeftovers(const QString& dataFolder);

    // Server paths from the top. Throws win::Error when the record cannot be written.
    void add(const QString& server, const QString& user, const QStringList& paths);
    void remove(const QString& server, const QString& user, const QString& path);
    // An upload of this process to path: recorded before the transfer starts; once its content arrived whole;
    // and, when it ended with path still on the server, left to the next connection as any leftover.
    void started(const QString& server, const QString& user, const QString& path);
    void arrived(const QString& server, const QString& user, const QString& path);
    void abandoned(const QString& server, const QString& user, const QString& path);

    // What settle asks of the server, on server paths from the top.
    struct Server
    {
        std::function<bool(const QString& path)> exists;
        std::function<bool(const QString& from, const QString& to)> rename;
        std::function<bool(const QString& path)> remove;
    };
    // Removes the recorded files of this server and account over the connection. A whole upload whose document
    // is gone holds the only copy of the document's new content: it takes the document's name instead; one
    // that may have been cut short is only removed. What is still there stays recorded, and so do the uploads
    // of processes that still run. Throws win::Error when the record cannot be read or written.
    void settle(FTPClass& client, const QString& server, const QString& user);
    void settle(const Server& server, const QString& host, const QString& user);
    QStringList recorded(const QString& server, const QString& user) const;

private:
    struct Entry
    {
        QString server;
        QString user;
        QString path;
        qint64 owner = 0;  // the process whose upload it is; 0 when none writes it any more
        bool whole = true; // its content arrived whole
        bool is(const QString& s, const QString& u, const QString& p) const
        {
            return server == s && user == u && path == p;
        }
    };
    QList<Entry> read() const;
    void write(const QList<Entry>& entries, bool synced);
    // Reads, edits and writes the record under the lock every process takes for it. An upload's own steps are
    // written unsynced: they matter while the system runs, and a crash of the system ends the upload anyway.
    void change(const std::function<void(QList<Entry>&)>& edit, bool synced = true);

    QString m_path;
};
