/*
 * Runs Python test servers as child processes. PythonServer writes the JSON configuration into its
 * own temporary folder, starts the script with that path and reads the port from the script's
 * first output line. FtpServer builds the configuration for a real FTP server around a temporary
 * home folder. It keeps a copy of that configuration so that restart can start a new process on
 * the same port. ScriptedFtpServer passes the script a transcript file and reads it back as a list
 * of command lines.
 */
#include "FtpServer.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace testsupport {

PythonServer::PythonServer(const QString& script, const QJsonObject& config)
{
    const QString configPath = m_dir.filePath(QStringLiteral("config.json"));
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly)) {
        ADD_FAILURE() << "cannot write the server configuration";
        return;
    }
    file.write(QJsonDocument(config).toJson());
    file.close();
    // The script's error output goes to the test's own, so Python errors show up in the log.
    // Standard output stays readable for the port line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral(DOSSARA_TEST_SUPPORT_DIR "/") + script, configPath});
    if (!m_process.waitForStarted(10000)) {
        ADD_FAILURE() << "cannot start " << script.toStdString();
        return;
    }
    // Waits until a whole line is there, up to 15 s for each chunk of output. The loop stops early
    // when the script ends or stays silent.
    while (!m_process.canReadLine() && m_process.waitForReadyRead(15000)) {
    }
    // A missing line or a non-number turns into 0, which is reported as the failure below.
    m_port = m_process.readLine().trimmed().toUShort();
    if (m_port == 0)
        ADD_FAILURE() << script.toStdString() << " did not tell its port";
}

PythonServer::~PythonServer()
{
    stop();
}

void PythonServer::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(10000);
    }
}

FtpServer::FtpServer(const Options& options) : m_options(options)
{
    QJsonObject config{{"home", m_home.path()},
                       {"user", options.user},
                       {"password", options.password},
                       {"refuse_rename_over", options.refuseRenameOver},
                       {"no_mlsd", options.noMlsd},
                       {"drop_upload_after", options.dropUploadAfter}};
    QJsonObject perms;
    for (auto it = options.perms.begin(); it != options.perms.end(); ++it) {
        // Each folder that is given permissions is created below the home before the server
        // starts.
        QDir().mkpath(disk(it.key()));
        perms.insert(it.key(), it.value());
    }
    config.insert("perms", perms);
    if (qEnvironmentVariableIsSet("DOSSARA_FTP_LOG"))
        config.insert("log", qEnvironmentVariable("DOSSARA_FTP_LOG"));
    m_config = config;
    m_server = std::make_unique<PythonServer>(QStringLiteral("ftp_server.py"), config);
}

void FtpServer::restart()
{
    // The port is read before the process is stopped. The new configuration carries it, so
    // address() and clients keep the same server text. m_home is not touched, so the disk is
    // unchanged.
    const quint16 port = m_server->port();
    m_server->stop();
    m_server.reset();
    QJsonObject config = m_config;
    config.insert("port", port);
    m_server = std::make_unique<PythonServer>(QStringLiteral("ftp_server.py"), config);
}

QString FtpServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->port());
}

ScriptedFtpServer::ScriptedFtpServer(QJsonObject config)
{
    m_transcript = m_dir.filePath(QStringLiteral("transcript.txt"));
    // Creating the empty file first means transcript() returns an empty list, not a failed open,
    // before any command arrives.
    QFile(m_transcript).open(QIODevice::WriteOnly);
    config.insert("transcript", m_transcript);
    m_server = std::make_unique<PythonServer>(QStringLiteral("scripted_ftp.py"), config);
}

QString ScriptedFtpServer::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(m_server->port());
}

QStringList ScriptedFtpServer::transcript() const
{
    QFile file(m_transcript);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList ScriptedFtpServer::requests() const
{
    QStringList lines = transcript();
    // Example: the transcript USER, PASS, PWD, LIST, USER, PASS, PWD, RETR gives PWD, RETR after
    // the last PASS. Dropping the leading PWD leaves RETR.
    const qsizetype login = lines.lastIndexOf(QStringLiteral("PASS"));
    if (login < 0)
        return lines;
    lines = lines.mid(login + 1);
    if (!lines.isEmpty() && lines.first() == QLatin1String("PWD"))
        lines.removeFirst();
    return lines;
}

void ScriptedFtpServer::clearTranscript()
{
    // Truncate empties the file the script writes to, so transcript() only returns later commands.
    QFile(m_transcript).open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace testsupport
