/*
 * Replaces the program folder's Deploy.exe with a shell recorder and reads back what the add-in
 * handed to it. Each run clears the log, then records the arguments, standard input, a copy of the
 * source file named in the <s> tag and the command lines of all processes. It then either fails
 * once with a queued message or runs the real Deploy.exe on the same input. configure saves a
 * single-library configuration, plain or encrypted, and sets m_encrypted; reportFile, putReport
 * and libraryContent depend on it, so configure comes first. recorded() parses the log into a
 * DeployRun, and viewerShows runs a viewer with a substitute shell opener and returns the file it
 * opened.
 */
#include "DeployFixture.h"

#include "Install.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "office/PasswordEnvelope.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR);
// Open password of the encrypted library, also used as the trailer's open and decrypt passwords in
// putReport.
const QString kLock = QStringLiteral("684");

void makeExecutable(const QString& path)
{
    // Sets exactly owner read, write and execute, replacing any other permission bits.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// Returns the text between the first "<name>" and the first "</name>" in the input, or a "(no tag
// …)" placeholder if either is missing or the close tag comes first. For example, for "<o>pw</o>"
// and name "o": from is 0, the open tag is 3 characters, to is 5, and mid(3, 2) gives "pw".
QString DeployRun::tag(const QString& name) const
{
    const QString open = QLatin1Char('<') + name + QLatin1Char('>');
    const qsizetype from = input.indexOf(open);
    const qsizetype to = input.indexOf(QStringLiteral("</") + name + QLatin1Char('>'));
    if (from < 0 || to < from)
        return QStringLiteral("(no tag %1)").arg(name);
    return input.mid(from + open.size(), to - from - open.size());
}

DeployFixture::DeployFixture()
{
    // Deploy.exe is left out of the link so the recorder written below can take its place.
    m_program = testsupport::linkedProgramFolder(kBin, work() + QStringLiteral("program"), {"Deploy.exe"});
    for (const char* folder : {"plain", "secret", "out", "opened", "deploy-log"})
        QDir().mkpath(work() + QLatin1String(folder));
    // The script fills in %1 with the log folder, %2 with the fail marker and %3 with the real
    // Deploy.exe. The cmdlines snapshot turns each process's NUL-separated arguments into one line
    // per process. When the marker exists, its text goes to stderr and the marker is removed, so
    // only the next run fails with exit code 1.
    const QString recorder =
        QStringLiteral("#!/bin/sh\n"
                       "log='%1'\n"
                       "rm -f \"$log\"/*\n"
                       "printf '%s\\n' \"$@\" > \"$log/argv\"\n"
                       "cat > \"$log/stdin\"\n"
                       "src=$(sed -n 's:.*<s>\\(.*\\)</s>.*:\\1:p' \"$log/stdin\")\n"
                       "cp \"$src\" \"$log/source\" 2>/dev/null\n"
                       "for f in /proc/[0-9]*/cmdline; do tr '\\0' ' ' 2>/dev/null < \"$f\"; echo; done"
                       " > \"$log/cmdlines\"\n"
                       "if [ -f '%2' ]; then cat '%2' >&2; rm -f '%2'; exit 1; fi\n"
                       "exec '%3' - < \"$log/stdin\"\n")
            .arg(log(), work() + QStringLiteral("deploy-fail"), kBin + QStringLiteral("/Deploy.exe"));
    writeFile(m_program + QStringLiteral("Deploy.exe"), recorder.toUtf8());
    makeExecutable(m_program + QStringLiteral("Deploy.exe"));
}

void DeployFixture::configure(bool encrypted)
{
    m_encrypted = encrypted;
    const QString program = m_program;
    TConfigBO config({[program] { return program; }, {}});
    auto vo = config.getConfigVO()->clone();
    auto lib = std::make_shared<TConfigLibVO>();
    lib->setName(encrypted ? QStringLiteral("Secret") : QStringLiteral("Plain"));
    lib->setRootFolder(work() + (encrypted ? QStringLiteral("secret") : QStringLiteral("plain")));
    lib->setIsEncrypted(encrypted);
    lib->setOpenPassword(encrypted ? kLock : QString());
    // The saved library list is replaced by this one library, which becomes library 1.
    vo->libList().clear();
    vo->libList().append(lib);
    vo->setLibIndex(1);
    vo->setIsWordLib(true);
    vo->setIsExcelLib(true);
    vo->setIsPowerPointLib(true);
    vo->setIsCrypt(true); // the pane offers Deploy
    config.saveConfigVO(vo);
}

QString DeployFixture::reportFile(const DeployKind& kind) const
{
    // kind.extension is appended right after "Report", so it carries its own dot; for example,
    // encrypted with ".doc" gives work() + "secret/Docs/Report.doc".
    return work() + (m_encrypted ? QStringLiteral("secret") : QStringLiteral("plain")) +
           QStringLiteral("/Docs/Report") + kind.extension;
}

void DeployFixture::putReport(const DeployKind& kind, const QByteArray& content)
{
    const QString path = reportFile(kind);
    QDir().mkpath(QFileInfo(path).path());
    if (!m_encrypted) {
        writeFile(path, content);
        return;
    }
    // The encrypted file is made from a plain copy in plain.bin, with the same trailer passwords
    // as the library's working copies.
    TCryptVO trailer;
    trailer.islibrary = true;
    trailer.password = QStringLiteral("DOCPASSWORDX");
    trailer.openPassword = trailer.decryptPassword = kLock;
    writeFile(work() + QStringLiteral("plain.bin"), content);
    TCryptBO().EncryptFile(work() + QStringLiteral("plain.bin"), path, trailer);
}

// Reads the report back. An encrypted file must pass checkCrypted; it is then decrypted into
// out.bin, and the trailer's password opens a sealed envelope. For a plain library the password
// stays empty. Content sealed with another password gives a placeholder, and unsealed content
// comes back as it is.
QByteArray DeployFixture::libraryContent(const DeployKind& kind)
{
    QByteArray bytes = readFile(reportFile(kind));
    QString password;
    if (m_encrypted) {
        TCryptBO crypt;
        TCryptVO trailer;
        if (!crypt.checkCrypted(reportFile(kind), &trailer))
            return "(not encrypted)";
        crypt.DecryptFile(reportFile(kind), work() + QStringLiteral("out.bin"), &trailer);
        bytes = readFile(work() + QStringLiteral("out.bin"));
        password = trailer.password;
    }
    if (office::PasswordEnvelope::isSealed(bytes))
        return office::PasswordEnvelope::open(bytes, password).value_or("(sealed with another password)");
    return bytes;
}

bool DeployFixture::ran() const
{
    // The script empties the log before writing argv, and forgetRuns removes it, so argv exists
    // only after a run since the last reset.
    return QFileInfo::exists(log() + QStringLiteral("argv"));
}

DeployRun DeployFixture::recorded() const
{
    DeployRun run;
    const QString argv = QString::fromUtf8(readFile(log() + QStringLiteral("argv")));
    // chopped(1) drops the final newline before splitting, so "a\nb\n" becomes {"a", "b"} with no
    // trailing empty element.
    run.arguments = argv.isEmpty() ? QStringList() : argv.chopped(1).split(QLatin1Char('\n'));
    run.input = QString::fromUtf8(readFile(log() + QStringLiteral("stdin")));
    // Counts as true when the snapshot is missing, or when any process's command line contains the
    // <o> tag's value or kOpenPassword; a test expecting false then fails.
    run.passwordInProcessList = !QFileInfo::exists(log() + QStringLiteral("cmdlines")) ||
                                readFile(log() + QStringLiteral("cmdlines")).contains(run.tag("o").toUtf8()) ||
                                readFile(log() + QStringLiteral("cmdlines")).contains(kOpenPassword.toUtf8());
    // True only if the recorder copied the source and the copy is not sealed in a
    // PasswordEnvelope.
    run.sourceWasPlain = QFileInfo::exists(log() + QStringLiteral("source")) &&
                         !office::PasswordEnvelope::isSealed(readFile(log() + QStringLiteral("source")));
    return run;
}

void DeployFixture::forgetRuns()
{
    // Removing the log files makes ran() false until the recorder runs again.
    for (const QString& name : QDir(log()).entryList(QDir::Files))
        QFile::remove(log() + name);
}

void DeployFixture::failNextRun(const QByteArray& line)
{
    // The script prints this line to stderr on the next run and then deletes the file, so only
    // that run fails.
    writeFile(work() + QStringLiteral("deploy-fail"), line + '\n');
}

// Runs the viewer offscreen, with a shell opener that copies each opened file into opened/ and
// typed passwords taken from the environment. It waits up to 30 s for the viewer to start and 120
// s for it to finish. It then polls every 20 ms for up to 30 s for the viewer's base name plus
// extension in opened/. For example, Viewer.exe with ".doc" is expected as opened/Viewer.doc.
QByteArray DeployFixture::viewerShows(const QString& exe, const QString& extension, const QString& password)
{
    const QString opened = work() + QStringLiteral("opened/");
    const QString opener = work() + QStringLiteral("opener.sh");
    // Copying to a .part file and renaming it means the polling loop never reads a half-written
    // copy.
    writeFile(opener, QStringLiteral("#!/bin/sh\ncp \"$1\" '%1.part' && mv '%1.part' '%1'\"$(basename \"$1\")\"\n")
                          .arg(opened)
                          .toUtf8());
    makeExecutable(opener);
    const QString name = QFileInfo(exe).completeBaseName() + extension;
    // Removing an earlier copy keeps a previous call's file from being mistaken for this one.
    QFile::remove(opened + name);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("WIN_SHELL_OPENER"), opener);
    env.insert(QStringLiteral("VIEWER_TYPED_PASSWORDS"), password);
    env.insert(QStringLiteral("VIEWER_MESSAGE_LOG"), work() + QStringLiteral("viewer-messages.log"));
    QProcess viewer;
    viewer.setProcessEnvironment(env);
    viewer.start(exe, {});
    // A viewer that fails to start or to finish in time gives the placeholder instead of blocking
    // the test.
    if (!viewer.waitForStarted(30000) || !viewer.waitForFinished(120000))
        return "(viewer did not run)";
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        if (QFileInfo::exists(opened + name))
            return readFile(opened + name);
        QThread::msleep(20);
    }
    return "(not shown)";
}
