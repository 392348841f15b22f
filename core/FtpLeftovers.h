#pragma once

#include <QString>
#include <QStringList>

class FTPClass;

// Temporary files that failed uploads of the lock-password walk left on a server and that could not be removed
// then ("~$XXXXXXXX-<name>" beside the document): recorded in the data folder (owner only) and dealt with at
// the walk's next connection to that server and account.
class FtpLeftovers
{
public:
    explicit FtpLeftovers(const QString& dataFolder);

    // Server paths from the top. Throws win::Error when the record cannot be written.
    void add(const QString& server, const QString& user, const QStringList& paths);
    void remove(const QString& server, const QString& user, const QString& path);
    // Removes the recorded files of this server and account over the connection. A file whose document is gone
    // holds the only copy of the document's new content: it takes the document's name instead. What is still
    // there stays recorded. Throws win::Error when the record cannot be read or written.
    void settle(FTPClass& client, const QString& server, const QString& user);
    QStringList recorded(const QString& server, const QString& user) const;

private:
    struct Entry
    {
        QString server;
        QString user;
        QString path;
    };
    QList<Entry> read() const;
    void write(const QList<Entry>& entries);

    QString m_path;
};
