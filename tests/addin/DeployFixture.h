#pragma once

#include "TestEnv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// One kind of host and its document.
struct DeployKind
{
    QString app;       // OfficeHost's name of the application
    QString kind;      // the add-in's host kind, tag k
    QString extension; // of the library document, with its dot
    QString active;    // the application's active-document member
    QString applicationClass;
};
inline void PrintTo(const DeployKind& k, std::ostream* os)
{
    *os << k.app.toStdString();
}
inline const DeployKind kDeployKinds[] = {
    {"word", "word", ".doc", "ActiveDocument", "Word.Application"},
    {"excel", "excel", ".xls", "ActiveWorkbook", "Excel.Application"},
    {"powerpoint", "ppt", ".ppt", "ActivePresentation", "PowerPoint.Application"},
};

// A password no other process of the machine has on its command line.
inline const QString kOpenPassword = QStringLiteral("Quill-7Sesame-31");

// What the recorder in place of Deploy saw of one run.
struct DeployRun
{
    QStringList arguments;
    QString input; // standard input
    bool passwordInProcessList = true;
    bool sourceWasPlain = false; // the source file, as Deploy found it, is not in a password envelope
    QString tag(const QString& name) const;
};

// A program folder of the build's programs in which Deploy.exe is a recorder: it notes its arguments, its
// standard input, every process's command line and the source as it lies on disk, then fails when told to or
// hands the input on to the real Deploy. Libraries: "Plain" (work/plain) and "Secret" (work/secret, encrypted),
// one of them current.
class DeployFixture : public testsupport::IsolatedTest
{
protected:
    DeployFixture();

    QString program() const { return m_program; } // ending with "/"
    QString out() const { return work() + QStringLiteral("out/"); }
    // The user's configuration with the one library current, every document kind and packaging on.
    void configure(bool encrypted);
    static QString reportKey(const DeployKind& kind) { return "\\Docs\\Report" + kind.extension; }
    QString reportFile(const DeployKind& kind) const;
    // The current library's document Report, stored as the library stores it.
    void putReport(const DeployKind& kind, const QByteArray& content);
    // What the library holds for Report: decrypted and out of the application's password envelope.
    QByteArray libraryContent(const DeployKind& kind);

    bool ran() const;
    void forgetRuns();
    DeployRun recorded() const;
    // The next run writes this line to its standard error and exits with 1.
    void failNextRun(const QByteArray& line);

    // Runs a packaged viewer, types the password, and returns the bytes of the document it handed to the opener
    // ("(not shown)" when none came).
    QByteArray viewerShows(const QString& exe, const QString& extension, const QString& password = kOpenPassword);

private:
    QString log() const { return work() + QStringLiteral("deploy-log/"); }

    QString m_program;
    bool m_encrypted = false;
};
