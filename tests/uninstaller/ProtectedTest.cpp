// The dangerous installation values run against a file system that cannot be harmed: in a private mount
// namespace every mount is read-only except a fresh tmpfs that holds the test's home, the installation and a
// canary tree. A build whose checks fail can then destroy nothing but the canary, and the test sees it.
#include "UninstallerTest.h"

#include "controls/MessageBox.h"
#include "win/SpecialFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using controls::MessageBoxAnswers;
using controls::MsgResult;
using testsupport::InstallFixture;

namespace {

// The name of the environment variable that carries the tmpfs root into the inner run; its
// presence tells the test it is already inside the sandbox.
const char* const kProtectedRoot = "DOSSARA_PROTECTED_ROOT";
// Passed as the gtest filter, so the inner program runs only this test.
const char* const kTestName = "ProtectedUninstall.DangerousValuesDeleteNothing";

// Mounts a tmpfs on $1, makes every other mount read-only, then runs the rest of the command line.
const char* const kSandbox = R"sh(
set -e
root=$1; shift
mount -t tmpfs -o size=256m,mode=0700 dossara-protected "$root"
mkdir -p "$root/tmp"
awk '{print $2}' /proc/self/mounts | sort -u | while read -r point; do
    point=$(printf '%b' "$point")
    [ "$point" = "$root" ] && continue
    mount -o remount,bind,ro "$point" 2>/dev/null || true
done
exec "$@"
)sh";

} // namespace

class ProtectedUninstall : public UninstallerTest
{
protected:
    void runDangerousValues(const QString& root);
};

// The test runs twice. The outer run, as root, starts the same program again under unshare with
// the sandbox script; the inner run, with the root variable set, does the dangerous work.
TEST_F(ProtectedUninstall, DangerousValuesDeleteNothing)
{
    const QString inside = qEnvironmentVariable(kProtectedRoot);
    if (!inside.isEmpty()) {
        runDangerousValues(inside);
        return;
    }
    // Mounting a tmpfs and remounting the others read-only need root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "The dangerous installation values run only as root, in a private mount namespace with the "
                        "file system read-only; this test runs as another user.";
    if (QStandardPaths::findExecutable("unshare").isEmpty())
        GTEST_SKIP() << "The dangerous installation values need unshare (util-linux) for a private mount namespace.";

    // Inside the new namespace this folder becomes the tmpfs mount point. Outside it stays an
    // empty temporary folder that is removed when the test ends.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kProtectedRoot, root.path());
    // TMPDIR on the tmpfs makes the inner run's temporary folders, and with them its whole test
    // home, land on the one writable mount; runDangerousValues checks this first.
    env.insert("TMPDIR", root.path() + "/tmp");
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // sh -c takes the script, then "sh" as $0 and the root as $1. The program path and the filter
    // are what remain in "$@" after the script's shift, and exec runs them.
    child.start("unshare", {"-m", "--propagation", "private", "/bin/sh", "-c", kSandbox, "sh", root.path(),
                            QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + kTestName});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A host that refuses private namespaces or mounts is skipped rather than failed; the text
    // searched for comes from unshare's and mount's own error output.
    if (output.contains("unshare failed") || (output.contains("mount: ") && output.contains("permission denied")))
        GTEST_SKIP() << "No private mount namespace can be made here: " << output.toStdString();
    // The inner run must end with exit code 0 and one passed test. "SKIPPED" would mean the inner
    // checks never ran, so it counts as a failure.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    EXPECT_FALSE(output.contains("SKIPPED")) << output.toStdString();
}

void ProtectedUninstall::runDangerousValues(const QString& root)
{
    // The real file system must be out of reach before anything dangerous runs.
    ASSERT_TRUE(work().startsWith(root)) << work().toStdString();
    // Writing at the file-system root, in the current folder and in the build output folder must
    // all fail, which proves the read-only remount took effect before anything is deleted.
    for (const QString& probe : {QString("/dossara-protected-probe"), QDir::currentPath() + "/dossara-probe",
                                 QString(DOSSARA_BIN_DIR "/dossara-probe")}) {
        QFile f(probe);
        ASSERT_FALSE(f.open(QIODevice::WriteOnly)) << probe.toStdString() << " is writable: not protected";
    }

    // The installation goes into the tmpfs, under work().
    install();
    // The canary holds what an unsafe value could resolve to: loose files, a folder named like the
    // start-menu folder, and copies of every program file name.
    const QString canary = root + "/canary";
    const QString apps = win::SHGetSpecialFolderPath(win::CSIDL_PROGRAMS);
    testsupport::writeFile(canary + "/kept.txt", "canary");
    testsupport::writeFile(canary + "/a.exe", "canary");
    testsupport::writeFile(canary + "/Dossara 1.0/kept.txt", "canary");
    for (const QString& name : InstallFixture::programFiles())
        testsupport::writeFile(canary + '/' + name, "canary");
    // With the canary as the current folder, "." and any relative path would point into it.
    ASSERT_TRUE(QDir::setCurrent(canary)); // where relative names would land
    const std::string canaryBefore = treeListing(canary);
    const std::string installBefore = treeListing(work()) + treeListing(home());
    const QMap<QString, QString> values = InstallFixture::values();

    // Each case lists only the keys it changes; the remaining values stay as installed.
    const QList<QMap<QString, QString>> cases = {
        {{"InstallPath", ""}},
        {{"InstallPath", "/"}},
        {{"InstallPath", "."}},
        {{"InstallPath", canary + "/../canary/"}},
        {{"StartMenuPath", ""}},
        {{"StartMenuPath", "/"}},
        {{"StartMenuPath", canary}},
        {{"StartMenuPath", canary + "/Dossara 1.0"}},
        {{"StartMenuPath", apps + "/../../../../canary/Dossara 1.0"}},
        {{"InstallPath", ""}, {"StartMenuPath", ""}},
        {{"ProductName", "/.."}},
        {{"ProductName", "../../../../../canary/Dossara"}},
        {{"ProductVersion", "1.0/../../../.."}},
        {{"ProductCode", "../../canary/a"}},
        {{"ProductCode", ""}, {"ProductName", ""}, {"ProductVersion", ""}},
    };
    for (const auto& c : cases) {
        // The installed values are put back before each case, so each case differs from them only
        // in its own keys.
        InstallFixture::setValues(values);
        InstallFixture::setValues(c);
        progress.clear();
        MessageBoxAnswers answers;
        // Spare OK answers mean any further prompt would be agreed to, so only the refusal itself
        // keeps the files in place.
        answers.answer(MsgResult::OK).answer(MsgResult::OK).answer(MsgResult::OK);
        auto form = newForm();
        click(*form);
        // A label for the failure messages; the combined case gives "InstallPath,StartMenuPath=,".
        const QString which = QStringList(c.keys()).join(",") + "=" + QStringList(c.values()).join(",");
        // The refusal box must be the only box shown: no confirmation comes before it.
        ASSERT_EQ(answers.shown().size(), 1) << which.toStdString();
        EXPECT_TRUE(answers.shown().first().text.startsWith("The installation values are not safe to use"))
            << which.toStdString();
        EXPECT_TRUE(progress.isEmpty()) << which.toStdString();
        EXPECT_EQ(treeListing(canary), canaryBefore) << which.toStdString();
        // The values are restored before the installation is compared, leaving the next case a
        // known start.
        InstallFixture::setValues(values);
        EXPECT_EQ(treeListing(work()) + treeListing(home()), installBefore) << which.toStdString();
    }
    // After all cases the stored values equal the installed ones.
    EXPECT_EQ(InstallFixture::values(), values);
}
