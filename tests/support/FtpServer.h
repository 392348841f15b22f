#pragma once

#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

namespace testsupport {

// A server script of tests/support run by /usr/bin/python3 with a JSON configuration; it prints its port first.
class PythonServer
{
public:
    PythonServer(const QString& script, const QJsonObject& config);
    ~PythonServer();
    PythonServer(const PythonServer&) = delete;
    PythonServer& operator=(const PythonServer&) = delete;
    quint16 port() const { return m_port; }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 processId() const { return m_process.processId(); }
    // Kills the server at once, as a crash or a pulled cable would end it.
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};

// A real FTP server (pyftpdlib) on 127.0.0.1 with one account of the test's own and a fresh home folder.
class FtpServer
{
public:
    struct Options
    {
        QMap<QString, QString> perms; // folder below the home -> pyftpdlib permission letters
        bool refuseRenameOver = false;
        bool noMlsd = false;
        qint64 dropUploadAfter = 0; // bytes of one upload after which the session is cut off; 0 never
        QString user = QStringLiteral("tester");
        QString password = QStringLiteral("pa55-w0rd");
    };
    FtpServer() : FtpServer(Options{}) {}
    explicit FtpServer(const Options& options);

    // The server's disk: the account's home folder, without a trailing "/".
    QString home() const { return m_home.path(); }
    QString disk(const QString& relative) const { return m_home.path() + u'/' + relative; }
    // "127.0.0.1:port", the server text a library record holds.
    QString address() const;
    const QString& user() const { return m_options.user; }
    const QString& password() const { return m_options.password; }
    bool running() const { return m_server->running(); }
    qint64 processId() const { return m_server->processId(); }
    void stop() { m_server->stop(); }
    // Starts a stopped server again on its port, with its disk as it was.
    void restart();

private:
    Options m_options;
    QJsonObject m_config;
    QTemporaryDir m_home;
    std::unique_ptr<PythonServer> m_server;
};

// A scripted FTP server: records every command line it receives and answers as the configuration says (see
// scripted_ftp.py: "replies", "listings", "mlsd").
class ScriptedFtpServer
{
public:
    explicit ScriptedFtpServer(QJsonObject config = {});
    QString address() const;
    // The commands received so far, in order ("PASS" without its argument).
    QStringList transcript() const;
    // The commands after the last login ("USER", "PASS" and the folder question that follows).
    QStringList requests() const;
    void clearTranscript();

private:
    QTemporaryDir m_dir;
    QString m_transcript;
    std::unique_ptr<PythonServer> m_server;
};

} // namespace testsupport
