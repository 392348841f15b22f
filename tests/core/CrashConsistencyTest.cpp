// Replacing writes of the library core under a crash at every step and under a really full disk: every file is
// at every moment its complete old or complete new version, and a failure is reported, never taken for success.

#include "Settings.h"
#include "TConfigBO.h"
#include "TCryptBO.h"
#include "TCryptVO.h"
#include "TestEnv.h"
#include "clsRC4.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The outcome of a forked child: whether a SIGKILL ended it, its exit code, and the text it sent
// back.
struct ChildEnd
{
    // Only true for SIGKILL; a child ended by any other signal counts as neither killed nor
    // exited.
    bool killed = false;
    // Stays -1 when the child did not exit normally, and also when the pipe cannot be made.
    int exitCode = -1;
    std::string output;
};

// Runs body in a forked child; what it writes to `out` comes back with how it ended.
ChildEnd runChild(const std::function<int(std::string& out)>& body)
{
    // The child writes its report into pipeFds[1], and the parent reads it from pipeFds[0].
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    // The child starts with a copy of the parent's memory, so body can use captured references to
    // fixture state.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string out;
        // 99 is left as the exit code when body throws a std::exception; the message is added to
        // the report.
        int code = 99;
        try {
            code = body(out);
        } catch (const std::exception& e) {
            out += std::string("uncaught: ") + e.what();
        }
        (void)!::write(pipeFds[1], out.data(), out.size());
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    // The parent closed its own write end first, so the read loop sees end of file once the child
    // exits or is killed. It drains the pipe before waitpid, so a large report cannot block the
    // child.
    ChildEnd end;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        end.output.append(buffer, size_t(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A kill the child sends to itself through the step hook shows up here.
    end.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // For a killed child this is -1, so callers check killed before they look at the code.
    end.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return end;
}

// A library document record with every permission set. The lock is used as both the open and the
// decrypt password, so a later password change from that lock finds a matching record.
TCryptVO libraryRecord(const QString& lock)
{
    TCryptVO vo;
    vo.islibrary = true;
    vo.createtime = "2024-01-02";
    vo.password = "QWERTYUIOPAS";
    vo.openPassword = lock;
    vo.decryptPassword = lock;
    vo.canCopy = vo.canFormat = vo.canPrint = vo.canSave = vo.canSaveas = vo.canUpdate = true;
    return vo;
}

// Hidden and System are included so that dot-named or flagged leftovers still count. Only names
// that SafeFile itself treats as temporary are returned.
QStringList temporaryFiles(const QString& folder)
{
    QStringList out;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (win::SafeFile::isTemporaryName(name))
            out << name;
    return out;
}

} // namespace

// The program folder and docs live under work(). The data folder under home() is where the config
// writes of operations() are expected to land.
class CrashConsistencyTest : public testsupport::IsolatedTest
{
protected:
    QString programFolder() const { return work() + "bin/"; }
    QString data() const { return home() + "/.local/share/Acme/"; }
    QString docs() const { return work() + "docs/"; }

    std::unique_ptr<TConfigBO> makeBO() const
    {
        // The second member is left empty here. In the full-disk test that member points the data
        // folder at the small disk instead.
        return std::make_unique<TConfigBO>(TConfigHostFolders{[this] { return programFolder(); }, {}});
    }

    void SetUp() override
    {
        // The shipped lib.dat is RC4-encrypted with the configured key, as the config reader
        // expects. Library index 2 selects SecretLib once saveConfigVO has written the two-library
        // list.
        TConfigVO shipped;
        shipped.setProductName("Acme");
        shipped.setIsCrypt(true);
        shipped.setLibIndex(2);
        QByteArray bytes = win::toAnsi(shipped.toXml());
        clsRC4().EncryptByte(bytes, settings().configKeyText);
        writeFile(programFolder() + "lib.dat", bytes);
        auto bo = makeBO();
        bo->saveConfigVO(bo->getConfigVO()); // lib.dat, and list.dat with PublicLib and SecretLib

        QDir().mkpath(docs());
        // 150000 bytes make the copy need several writes, so a kill can land between two of them.
        writeFile(docs() + "source.doc", patternBytes(150000, 3)); // more than one write
        TCryptBO crypt;
        writeFile(docs() + "plain-old.doc", patternBytes(70000, 4));
        // locked.doc starts under lock "old", which ChangeCryptPassword and DecryptFile in
        // operations() rely on.
        crypt.EncryptFile(docs() + "plain-old.doc", docs() + "locked.doc", libraryRecord("old"));
        // out.doc already exists, so DecryptFile replaces a file rather than creating one.
        writeFile(docs() + "out.doc", patternBytes(900, 5));
    }

    // One replacing operation and the files it changes.
    struct Operation
    {
        // Used in SCOPED_TRACE messages and to pick the case-specific checks.
        const char* name;
        // Every file the operation replaces. For saveConfigVO, lib.dat comes first, and the kill
        // test relies on that order.
        QStringList files;
        std::function<void()> run;
    };

    std::vector<Operation> operations() const
    {
        // Each run must change every listed file, because both tests compare contents before and
        // after.
        return {
            {"saveConfigVO", {data() + "lib.dat", data() + "list.dat"},
             [this] {
                 auto bo = makeBO();
                 auto config = bo->getConfigVO();
                 config->setRibbonName("Changed");
                 auto lib = std::make_shared<TConfigLibVO>();
                 lib->setName("Added");
                 lib->setRootFolder("/added");
                 config->libList().append(lib);
                 // Index 3 is the appended "Added" library. The kill test expects that choice
                 // whenever lib.dat is the new version.
                 config->setLibIndex(3);
                 bo->saveConfigVO(config);
             }},
            {"EncryptFile", {docs() + "locked.doc"},
             [this] { TCryptBO().EncryptFile(docs() + "source.doc", docs() + "locked.doc", libraryRecord("new")); }},
            {"ChangeCryptPassword", {docs() + "locked.doc"},
             [this] { TCryptBO().ChangeCryptPassword(docs() + "locked.doc", "old", "new"); }},
            {"DecryptFile", {docs() + "out.doc"},
             [this] {
                 TCryptVO vo;
                 TCryptBO().DecryptFile(docs() + "locked.doc", docs() + "out.doc", &vo);
             }},
        };
    }

    // Pairs with restore by index. contents(files) followed by restore(files, bytes) puts every
    // file back as it was.
    QList<QByteArray> contents(const QStringList& files) const
    {
        QList<QByteArray> out;
        for (const QString& f : files)
            out << readFile(f);
        return out;
    }
    void restore(const QStringList& files, const QList<QByteArray>& bytes) const
    {
        for (qsizetype i = 0; i < files.size(); ++i)
            writeFile(files[i], bytes[i]);
    }
};

TEST_F(CrashConsistencyTest, AKillAtEveryStepLeavesEachFileOldOrNew)
{
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        // Taken afresh for each operation. This works because the previous operation's files were
        // restored at the end of its round.
        const QList<QByteArray> before = contents(op.files);
        op.run(); // what the files hold once it is done
        const QList<QByteArray> after = contents(op.files);
        // If a file did not change, the old-or-new check below would pass for any result, so this
        // is asserted first.
        for (qsizetype i = 0; i < before.size(); ++i)
            ASSERT_NE(before[i], after[i]) << op.files[i].toStdString();

        int kills = 0;
        // Round n kills the child at the n-th counted step. Once n exceeds the number of steps,
        // the child finishes, and that ends the loop.
        for (int step = 1;; ++step) {
            // Every round starts from the same old files, so a kill in one round does not shape
            // the next.
            restore(op.files, before);
            const ChildEnd end = runChild([&op, step](std::string&) {
                int seen = 0;
                // Removing what an earlier kill left is not counted: the kill points stay the same every round.
                win::SafeFile::setStepHook([&seen, step](const QString&, win::SafeFile::Step s) {
                    if (s != win::SafeFile::Step::Remove && ++seen == step)
                        ::kill(::getpid(), SIGKILL);
                    // Returning true lets each step go ahead; the hook only decides when to kill.
                    return true;
                });
                op.run();
                return 0;
            });
            // Read after the kill, before any other code could finish or repair the interrupted
            // operation.
            const QList<QByteArray> now = contents(op.files);
            for (qsizetype i = 0; i < now.size(); ++i)
                EXPECT_TRUE(now[i] == before[i] || now[i] == after[i])
                    << op.files[i].toStdString() << " is neither version after a kill at step " << step;
            // The library chosen must follow lib.dat: "Added" when lib.dat is already new, and
            // "SecretLib" while it is old, even if list.dat is already new.
            if (std::string(op.name) == "saveConfigVO") {
                // Between the renames the new list stands with the old lib.dat: still the library chosen before.
                auto bo = makeBO();
                EXPECT_EQ(bo->curLib()->name(), now[0] == after[0] ? QString("Added") : QString("SecretLib"))
                    << "after a kill at step " << step;
            }
            // A child that was not killed ran past every step, so its result must be exactly the
            // finished version.
            if (!end.killed) {
                ASSERT_EQ(end.exitCode, 0) << end.output;
                EXPECT_EQ(now, after);
                break;
            }
            ++kills;
            // 200 is a bound that keeps a looping operation from hanging the test.
            ASSERT_LT(step, 200) << "the operation never ends";
        }
        // Replacing one file takes at least creating, writing, syncing and renaming, so there are
        // at least four kill points.
        EXPECT_GE(kills, 4); // create, write, sync, rename at the least
        // The complete run removed what the killed ones left beside the files.
        for (const QString& file : op.files)
            EXPECT_EQ(temporaryFiles(QFileInfo(file).path()), QStringList()) << file.toStdString();
        // Later operations read these files, as DecryptFile reads locked.doc, so the SetUp state
        // is put back.
        restore(op.files, before);
    }
}

TEST_F(CrashConsistencyTest, AFailingStepOfEveryWriterIsReportedAndLeavesTheOldFile)
{
    using Step = win::SafeFile::Step;
    // Two more writers join the four operations. "first-run list" deletes list.dat, so getConfigVO
    // has to create it.
    const std::vector<Operation> extra = {
        {"clsRC4::EncryptFile", {docs() + "out.doc"},
         [this] { clsRC4().EncryptFile(docs() + "source.doc", docs() + "out.doc", "key"); }},
        {"first-run list", {data() + "list.dat"},
         [this] {
             QFile::remove(data() + "list.dat");
             makeBO()->getConfigVO();
         }},
    };
    std::vector<Operation> all = operations();
    all.insert(all.end(), extra.begin(), extra.end());
    for (const Operation& op : all) {
        // The hook returns false for this one step kind, which makes that step fail, and the
        // writer must then throw win::Error.
        for (Step failing : {Step::Create, Step::Write, Step::Sync, Step::Rename}) {
            SCOPED_TRACE(std::string(op.name) + " failing at step " + std::to_string(int(failing)));
            const QList<QByteArray> before = contents(op.files);
            win::SafeFile::setStepHook([failing](const QString&, Step s) { return s != failing; });
            EXPECT_THROW(op.run(), win::Error);
            // An empty hook is set before the checks, so the reads and restores below are not made
            // to fail.
            win::SafeFile::setStepHook({});
            // There was no list.dat to keep, so a failed first-run write must leave none at all.
            if (std::string(op.name) == "first-run list")
                EXPECT_FALSE(QFileInfo::exists(data() + "list.dat"));
            else
                EXPECT_EQ(contents(op.files), before);
            // The snapshot was taken before run removed list.dat, so this puts the file back for
            // the next step kind too.
            restore(op.files, before);
            for (const QString& file : op.files)
                EXPECT_EQ(temporaryFiles(QFileInfo(file).path()), QStringList());
        }
    }
}

// A really full disk: a tiny file system of its own in a private mount namespace of a child (needs root, as
// CI runs).
TEST_F(CrashConsistencyTest, AFullDiskIsAnErrorAndLeavesTheOldFile)
{
    // An empty folder under work() that becomes the mount point for the tiny file system inside
    // the child.
    const QString disk = work() + "small/";
    QDir().mkpath(disk);
    const ChildEnd end = runChild([this, &disk](std::string& out) {
        // Recursive private propagation keeps the tmpfs mount from reaching the parent's
        // namespace. Any failure exits with 77, and the parent turns that into a skip.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=256k") != 0)
            return 77;
        // Bytes an unprivileged writer may still use. If statvfs fails, the zeroed struct gives 0.
        auto freeBytes = [&disk] {
            struct statvfs st {};
            ::statvfs(QFile::encodeName(disk).constData(), &st);
            return qint64(st.f_bavail) * qint64(st.f_frsize);
        };
        // Fills the disk so that `room` bytes are left.
        auto fill = [&](qint64 room) {
            QFile::remove(disk + "filler");
            QFile filler(disk + "filler");
            filler.open(QIODevice::WriteOnly);
            filler.write(QByteArray(std::max<qint64>(0, freeBytes() - room), 'f'));
            filler.close();
        };
        // A writer passes only if it throws win::Error, leaves the target byte for byte as it was,
        // and leaves no temporary file on the disk. Each broken rule adds a line to out.
        auto check = [&out, &disk](const char* what, const std::function<void()>& run, const QString& target,
                                   const QByteArray& old) {
            bool raised = false;
            try {
                run();
            } catch (const win::Error&) {
                raised = true;
            }
            if (!raised)
                out += std::string(what) + ": success reported on a full disk\n";
            if (readFile(target) != old)
                out += std::string(what) + ": the old file was changed\n";
            if (!temporaryFiles(disk).isEmpty())
                out += std::string(what) + ": a temporary file was left\n";
        };

        // An encrypted document whose new form does not fit by a few bytes.
        TCryptBO crypt;
        // Built from a 3000-byte body while the disk still has room, so a complete old version
        // exists to protect.
        const QString locked = disk + "locked.doc";
        writeFile(disk + "small-plain.doc", patternBytes(3000, 8));
        crypt.EncryptFile(disk + "small-plain.doc", locked, libraryRecord("old"));
        QFile::remove(disk + "small-plain.doc");
        const QByteArray lockedOld = readFile(locked);
        // The 5000-byte source sits outside the tmpfs, so reading it takes no room; only the
        // encrypted result must fit in 4096 bytes.
        writeFile(docs() + "five.doc", patternBytes(5000, 9));
        fill(4096);
        check("EncryptFile", [&] { crypt.EncryptFile(docs() + "five.doc", locked, libraryRecord("new")); }, locked,
              lockedOld);
        // Zero room leaves nothing for the rewrite that a password change needs.
        fill(0);
        check("ChangeCryptPassword", [&] { crypt.ChangeCryptPassword(locked, "old", "new"); }, locked, lockedOld);
        const QString plain = disk + "plain.doc";
        // The filler is removed so the old plain file can be written, then the disk is filled
        // again before decrypting into it.
        QFile::remove(disk + "filler");
        writeFile(plain, "old plain");
        fill(0);
        check("DecryptFile", [&] { crypt.DecryptFile(locked, plain); }, plain, "old plain");

        // lib.dat and list.dat in a data folder on that disk.
        QFile::remove(disk + "filler");
        // The second folder function points the data folder at the small disk, so lib.dat and
        // list.dat are written there.
        TConfigBO bo(TConfigHostFolders{[this] { return programFolder(); }, [&disk](const QString&) { return disk; }});
        auto config = bo.getConfigVO();
        // The first save runs with free room and gives the old files that must survive the failing
        // save.
        bo.saveConfigVO(config);
        const QByteArray libOld = readFile(disk + "lib.dat");
        const QByteArray listOld = readFile(disk + "list.dat");
        // About 8000 added characters make the new files larger than the 4096 bytes left.
        config->setRibbonName(QString(2000, 'r'));
        config->libList()[0]->setRootFolder(QString(6000, 'x'));
        fill(4096);
        // check only compares list.dat, so lib.dat is compared separately below.
        check("saveConfigVO", [&] { bo.saveConfigVO(config); }, disk + "list.dat", listOld);
        if (readFile(disk + "lib.dat") != libOld)
            out += "saveConfigVO: lib.dat was changed\n";
        return 0;
    });
    // 77 is the child's signal that it could not set up the mount, so the test skips instead of
    // failing.
    if (end.exitCode == 77)
        GTEST_SKIP() << "no private mount namespace here (needs root)";
    ASSERT_EQ(end.exitCode, 0) << end.output;
    // Empty output means every check in the child passed.
    EXPECT_EQ(end.output, "");
}

// A new lock password written into a document's trailer where it stands (the walk's road): a kill before any of
// its steps leaves a document that reads under the old or the new password with its body intact, and the
// finished change is byte for byte the document a whole rewrite gives.
TEST_F(CrashConsistencyTest, AKillAtEveryStepOfATrailerWrittenInPlaceLeavesTheDocumentReadable)
{
    // Where the trailer's lock password begins, so that a body can put it across a page.
    const qint64 lockAt = win::toAnsi(libraryRecord("old").toXml()).indexOf("<o>") + 3;
    // Each case pairs a lock-password change with a body length. The lengths place the password
    // against a 4096-byte boundary.
    const struct
    {
        const char* what;
        const char* old;
        const char* fresh;
        qint64 body;
    } cases[] = {
        {"same length", "old", "new", 70000},
        {"longer", "old", "a much longer lock password", 70000},
        {"shorter by a little", "old-password", "password", 70000},
        {"shorter by much", "a much longer lock password", "old", 70000},
        {"across a page", "old", "newer", 2 * 4096 - lockAt - 2},
        {"end across a page", "old", "newer", 4096 - lockAt - 60},
    };
    TCryptBO crypt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = docs() + "inplace.doc";
        const QByteArray plain = patternBytes(c.body, 6);
        writeFile(docs() + "inplace-plain.doc", plain);
        QFile::remove(file);
        crypt.EncryptFile(docs() + "inplace-plain.doc", file, libraryRecord(c.old));
        const QByteArray before = readFile(file);
        // It tries to change the trailer where it stands. If writeTrailerChange reports that it
        // cannot, the file is closed first and then rewritten whole by ChangeCryptPassword.
        auto change = [&c, &file] {
            TCryptBO bo;
            win::InPlaceFile opened(file);
            if (!opened.open())
                throw win::pathFileAccessError(file, opened.errorString());
            TCryptVO vo;
            QByteArray tail;
            bo.readTrailer(opened, vo, tail);
            vo.openPassword = vo.decryptPassword = c.fresh;
            if (!bo.writeTrailerChange(opened, bo.trailerChange(vo, tail, opened.size()))) {
                opened.close();
                bo.ChangeCryptPassword(file, c.old, c.fresh);
            }
        };
        // The result of a whole rewrite is the reference that the in-place change must match once
        // it finishes.
        crypt.ChangeCryptPassword(file, c.old, c.fresh);
        const QByteArray rewritten = readFile(file);

        int kills = 0;
        for (int step = 1;; ++step) {
            // Each round starts again from the document under the old password.
            writeFile(file, before);
            const ChildEnd end = runChild([&change, step](std::string&) {
                int seen = 0;
                win::SafeFile::setStepHook([&seen, step](const QString&, win::SafeFile::Step s) {
                    if (s != win::SafeFile::Step::Remove && ++seen == step)
                        ::kill(::getpid(), SIGKILL);
                    return true;
                });
                change();
                return 0;
            });
            TCryptVO vo;
            // After any kill the document must still parse as encrypted, under one of the two
            // passwords, and decrypt to the exact body.
            ASSERT_EQ(crypt.trailerState(file, &vo), TCryptBO::TrailerState::Encrypted) << "kill at step " << step;
            EXPECT_TRUE(vo.openPassword == c.old || vo.openPassword == c.fresh) << "kill at step " << step;
            crypt.DecryptFile(file, docs() + "inplace-out.doc");
            ASSERT_EQ(readFile(docs() + "inplace-out.doc"), plain) << "kill at step " << step;
            if (!end.killed) {
                ASSERT_EQ(end.exitCode, 0) << end.output;
                // A run that finished must match the whole rewrite byte for byte, whichever path
                // change took.
                EXPECT_EQ(readFile(file), rewritten);
                break;
            }
            ++kills;
            // 50 is a bound that keeps a change that never ends from hanging the test.
            ASSERT_LT(step, 50) << "the change never ends";
        }
        // At least one kill shows the change ran through the hooked steps.
        EXPECT_GE(kills, 1);
    }
}
