/*
 * Exercises the change of a library's lock password, in which RunLockPasswordChange walks library
 * 1's documents and rewrites each trailer from kOld to kNew where the file stands, keeping the
 * enciphered body. A LockChangeJournal records the change while it is pending, so
 * IsLockPasswordAccepted takes both passwords and CompletePendingLockChange can finish the work
 * after a killed run or a torn trailer. Documents under another lock, damaged ends, names with
 * control characters, files other writers change mid-walk and leftovers of killed writers are each
 * named or removed. Kills are made in a probe process or a forked child, and the disk is checked
 * afterwards.
 */
#include "LockChangeFixture.h"
#include "PChangePassword.h"
#include "LockChangeRun.h"
#include "LockChangeJournal.h"

#include "Settings.h"
#include "clsRC4.h"
#include "controls/MessageBox.h"
#include "win/SafeFile.h"

#include <QProcess>
#include <QThread>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::patternBytes;
using testsupport::readFile;

namespace {

// Every test here runs with the batch size set to 3, and the message-box texts of the run are
// collected in answers.
class ReKey : public LockChangeFixture
{
protected:
    // With three documents per group, the 20-document library below spans seven groups. The size
    // is set through a static call, so the destructor puts back 4096 for the tests that follow.
    ReKey() { PChangePassword::setBatchSize(3); }
    ~ReKey() override { PChangePassword::setBatchSize(4096); }
    // A change from kOld to kNew over library 1, recorded as a run that was cut short leaves it.
    static PendingLockChange pending(const QString& name, const QString& rootFolder)
    {
        // Library 1 with both passwords of the fixture, under a name and root the caller picks; a
        // test that needs a different new password overwrites the field afterwards.
        PendingLockChange change;
        change.libNumber = 1;
        change.name = name;
        change.rootFolder = rootFolder;
        change.oldPassword = kOld;
        change.newPassword = kNew;
        return change;
    }
    // Gives the inode of a document under root(), or 0 when stat fails. An equal inode before and
    // after the run shows the trailer was written into the same file rather than into a
    // replacement.
    ino_t inode(const QString& relative) const
    {
        struct stat st
        {
        };
        return ::stat(QFile::encodeName(root() + relative).constData(), &st) == 0 ? st.st_ino : 0;
    }
    // A member, so every message box of the run, including the closing summary, is recorded for
    // the test to count and search.
    controls::MessageBoxAnswers answers;
};

} // namespace

// Twenty documents of four kinds over three folders, beside one under another lock, one plain
// workbook and one file whose extension has no kind.
TEST_F(ReKey, GivesEveryDocumentTheNewPasswordAndKeepsItsBody)
{
    QStringList documents;
    for (int i = 0; i < 20; ++i) {
        // For i = 5 this gives "Folder 2/Sub/doc5.xls", since 5 % 3 = 2 and 5 % 4 = 1.
        const QString name = QStringLiteral("Folder %1/Sub/doc%2.%3")
                                 .arg(i % 3)
                                 .arg(i)
                                 .arg(QStringList{"doc", "xls", "ppt", "docx"}[i % 4]);
        // Bodies grow by 97 bytes: doc0 holds 1000 bytes and doc19 holds 2843.
        encrypted(name, patternBytes(1000 + i * 97, i), kOld);
        documents << name;
    }
    encrypted("other.doc", "under another lock", "Xother");
    plain("plain.xls", "never encrypted: a plain workbook");
    plain("notes.doc.bak", "no kind");
    const QByteArray otherBefore = readFile(root() + "other.doc");
    // The enciphered body is the file less its trailer: cfgsize bytes plus the 16-byte length
    // field at the very end.
    const QMap<QString, qint64> sizes = [&] {
        QMap<QString, qint64> out;
        for (const QString& d : documents)
            out[d] = QFileInfo(root() + d).size() - trailer(d).cfgsize - 16;
        return out;
    }();
    QMap<QString, QByteArray> bodies;
    QMap<QString, ino_t> inodes;
    for (const QString& d : documents) {
        // The raw enciphered bytes are kept, so the run is shown to leave the body untouched and
        // not to re-encipher it.
        bodies[d] = readFile(root() + d).left(sizes[d]);
        inodes[d] = inode(d);
    }

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);

    for (int i = 0; i < documents.size(); ++i) {
        const QString& d = documents[i];
        SCOPED_TRACE(d.toStdString());
        // Both password fields take kNew, while the document password stays as encrypted() wrote
        // it.
        EXPECT_EQ(trailer(d).openPassword, kNew);
        EXPECT_EQ(trailer(d).decryptPassword, kNew);
        EXPECT_EQ(trailer(d).password, "DOCPASSWORDX");
        EXPECT_EQ(readFile(root() + d).left(sizes[d]), bodies[d]); // the enciphered body as it was
        EXPECT_EQ(body(d), patternBytes(1000 + i * 97, i));
        EXPECT_EQ(inode(d), inodes[d]); // the trailer was written where it stands
    }
    // Byte-for-byte equality shows the walk wrote nothing into a document whose lock it does not
    // hold.
    EXPECT_EQ(readFile(root() + "other.doc"), otherBefore);
    EXPECT_EQ(readFile(root() + "plain.xls"), "never encrypted: a plain workbook");
    EXPECT_EQ(readFile(root() + "notes.doc.bak"), "no kind");
    // A file name containing "~$" would be a copy or journal file left behind by the walk.
    EXPECT_FALSE(files().join(' ').contains("~$")) << files().join(' ').toStdString();
    EXPECT_EQ(library()->openPassword(), kNew);
    // Once the run completes, the journal file is gone, so nothing is left pending.
    EXPECT_FALSE(QFileInfo::exists(LockChangeJournal(*config).path()));
    // The document under another lock password is named, but does not hold the change back.
    ASSERT_EQ(answers.texts().size(), 1);
    // The summary box is the only box shown, and other.doc appears in it.
    EXPECT_TRUE(answers.texts()[0].contains("other.doc"));
}

TEST_F(ReKey, PendingChangeAcceptsBothPasswordsUntilItIsCompleted)
{
    encrypted("a.doc", "alpha", kOld);
    encrypted("b.xls", "beta", kNew); // re-keyed before the change was cut short
    LockChangeJournal journal(*config);
    // The journal is written by hand as a cut-short run would leave it: a.doc still old, b.xls
    // already new.
    journal.write(pending("Secret", work() + "lib"));

    // Owner only, and neither password readable in it.
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(journal.path()).constData(), &st), 0);
    // Read and write for the owner only, nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const QByteArray stored = readFile(journal.path());
    // Each password is checked both as plain UTF-8 bytes and as hex text.
    for (const QString& secret : {kOld, kNew}) {
        EXPECT_FALSE(stored.contains(secret.toUtf8()));
        EXPECT_FALSE(stored.contains(secret.toUtf8().toHex()));
    }
    // While the journal holds the change, either password opens library 1, and any other is
    // refused.
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kOld));
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kNew));
    EXPECT_FALSE(IsLockPasswordAccepted(*config, 1, "guess"));

    // Completing re-keys a.doc. b.xls already carries kNew and must come through with its body
    // still "beta", not wrapped a second time.
    ASSERT_EQ(CompletePendingLockChange(*config), LockChangeResult::Completed);
    EXPECT_EQ(trailer("a.doc").openPassword, kNew);
    EXPECT_EQ(trailer("b.xls").openPassword, kNew);
    EXPECT_EQ(body("b.xls"), "beta");
    EXPECT_EQ(library()->openPassword(), kNew);
    EXPECT_FALSE(journal.read().has_value());
    // With the journal cleared, only the new password is accepted.
    EXPECT_FALSE(IsLockPasswordAccepted(*config, 1, kOld));
    EXPECT_TRUE(answers.texts().isEmpty()) << answers.texts().join('|').toStdString();
}

// The journal names a root, work() + "gone", that the configuration does not hold as a library.
TEST_F(ReKey, PendingChangeOfARemovedLibraryIsDropped)
{
    LockChangeJournal journal(*config);
    journal.write(pending("Gone", work() + "gone"));
    // Completion drops the record and reports Completed; the library's own password stays kOld.
    EXPECT_EQ(CompletePendingLockChange(*config), LockChangeResult::Completed);
    EXPECT_FALSE(journal.read().has_value());
    EXPECT_EQ(library()->openPassword(), kOld);
}

// A real process is killed mid-walk, and afterwards every document must read as old or new with
// its body intact.
TEST_F(ReKey, KilledHalfWayLeavesEveryDocumentOldOrNewAndTheNextRunCompletes)
{
    constexpr int kDocuments = 200;
    // For i = 3 this gives "F3/d3.doc"; odd numbers are .doc files and even ones .xls files.
    auto name = [](int i) { return QStringLiteral("F%1/d%2.%3").arg(i % 7).arg(i).arg(i % 2 ? "doc" : "xls"); };
    for (int i = 0; i < kDocuments; ++i)
        encrypted(name(i), patternBytes(4096 + i, i), kOld);

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Seven documents per batch and a 5 ms pause on each pass of the probe's message loop slow the
    // walk enough to catch it part way.
    probe.start(QStringLiteral(REKEY_PROBE_PATH), {programFolder(), "1", kOld, kNew, "7", "5"});
    ASSERT_TRUE(probe.waitForStarted());
    int changed = 0;
    // Polls every 5 ms, up to 2000 rounds, until at least 50 trailers carry kNew. The probe must
    // still be running then, or the kill would come too late.
    for (int round = 0; round < 2000 && changed < 50 && probe.state() == QProcess::Running; ++round) {
        QThread::msleep(5);
        changed = 0;
        for (int i = 0; i < kDocuments; ++i)
            changed += trailer(name(i)).openPassword == kNew;
    }
    ASSERT_EQ(probe.state(), QProcess::Running) << "the walk ended before it could be killed";
    probe.kill(); // SIGKILL
    probe.waitForFinished();

    // under[0] counts documents still old and under[1] those already new, indexed by the
    // comparison's bool.
    int under[2] = {0, 0};
    for (int i = 0; i < kDocuments; ++i) {
        const TCryptVO vo = trailer(name(i));
        ASSERT_TRUE(vo.openPassword == kOld || vo.openPassword == kNew) << name(i).toStdString();
        ++under[vo.openPassword == kNew];
        ASSERT_EQ(body(name(i)), patternBytes(4096 + i, i)) << name(i).toStdString(); // not wrapped twice
    }
    EXPECT_GE(under[1], 50);
    // At least one document still old shows the kill really landed before the end.
    EXPECT_GT(under[0], 0);
    // Still both passwords open the library; the record has kept the old one.
    EXPECT_EQ(library()->openPassword(), kOld);
    // A second configuration, built from the program folder, reads the library and the journal the
    // killed probe left.
    TConfigBO fresh(TConfigHostFolders{[this] { return programFolder(); }, {}});
    EXPECT_TRUE(IsLockPasswordAccepted(fresh, 1, kOld));
    EXPECT_TRUE(IsLockPasswordAccepted(fresh, 1, kNew));

    // Completing from that configuration finishes the rest, and the record then takes kNew.
    ASSERT_EQ(CompletePendingLockChange(fresh), LockChangeResult::Completed);
    for (int i = 0; i < kDocuments; ++i)
        ASSERT_EQ(trailer(name(i)).openPassword, kNew) << name(i).toStdString();
    // No "~$" file of the killed probe may survive the completing walk.
    EXPECT_FALSE(files().join(' ').contains("~$")) << "copies of the killed run are left";
    EXPECT_EQ(fresh.curLib()->openPassword(), kNew);
    EXPECT_FALSE(LockChangeJournal(fresh).read().has_value());
}

// The first steps of a walk are replayed by hand on torn.doc, and the disk is made to keep only
// part of the trailer write.
TEST_F(ReKey, ATrailerTornByAPowerLossIsRepairedFromTheJournal)
{
    encrypted("torn.doc", patternBytes(9000, 3), kOld);
    encrypted("whole.doc", patternBytes(5000, 4), kOld);
    // What the walk journals before it writes a trailer, and a disk that kept only part of that write.
    TCryptBO crypt;
    win::InPlaceFile file(root() + "torn.doc");
    ASSERT_TRUE(file.open());
    TCryptVO vo;
    QByteArray tail;
    // The end must read as Encrypted for vo and tail to hold the current trailer.
    ASSERT_EQ(crypt.readTrailer(file, vo, tail), TCryptBO::TrailerState::Encrypted);
    vo.openPassword = vo.decryptPassword = QStringLiteral("a longer new password");
    // The change holds bodyLength, where the trailer starts, and newTail, the bytes to write
    // there.
    const TCryptBO::TrailerChange change = crypt.trailerChange(vo, tail, file.size());
    LockChangeJournal journal(*config);
    PendingLockChange pending = ReKey::pending("Secret", work() + "lib");
    pending.newPassword = vo.openPassword;
    journal.write(pending);
    // The intended trailer is journaled before the write, in the same order the walk uses, so a
    // torn write can be redone.
    journal.addTrailers({{root() + "torn.doc", change}});
    // All but the last 10 bytes of the new tail are written at the body's end, as a power loss
    // mid-write would leave them.
    ASSERT_TRUE(file.writeAt(change.bodyLength, change.newTail.left(change.newTail.size() - 10)));
    file.close();
    // The torn end no longer parses as an encrypted trailer.
    ASSERT_NE(crypt.trailerState(root() + "torn.doc"), TCryptBO::TrailerState::Encrypted);

    // Completion rewrites torn.doc's trailer from the journal and re-keys whole.doc the ordinary
    // way; any box text is printed if it fails.
    ASSERT_EQ(CompletePendingLockChange(*config), LockChangeResult::Completed) << answers.texts().join('|').toStdString();
    for (const auto& [name, content] : {std::pair{"torn.doc", patternBytes(9000, 3)}, {"whole.doc", patternBytes(5000, 4)}}) {
        EXPECT_EQ(trailer(name).openPassword, pending.newPassword) << name;
        EXPECT_EQ(body(name), content) << name;
    }
    // The journaled trailers are cleared once they have been written.
    EXPECT_TRUE(journal.trailers().empty());
    EXPECT_FALSE(journal.read().has_value());
}

// Six broken ends beside one sound document: only good.doc is changed, the rest are named once in
// the summary and left as they were.
TEST_F(ReKey, DamagedDocumentsAreNamedAndTheChangeCompletesForTheRest)
{
    // Documents whose end was written by this format and then broken.
    const QByteArray good = [this] {
        encrypted("good.doc", "a body", kOld);
        return readFile(root() + "good.doc");
    }();
    // A trailer field is enciphered with RC4 under the document key, so the forged length fields
    // below are stored as the format stores them.
    auto field = [](const QByteArray& text) {
        QByteArray bytes = text;
        clsRC4().EncryptByte(bytes, settings().documentKeyText);
        return bytes;
    };
    // tailSize is the trailer's cfgsize plus the 16-byte length field.
    const qint64 tailSize = trailer("good.doc").cfgsize + 16;
    const QByteArray body = good.left(good.size() - tailSize);
    // A well-formed trailer whose password field is empty, put after good.doc's body.
    const QByteArray noPassword = [&] {
        TCryptVO vo = trailer("good.doc");
        vo.password.clear();
        return body + TCryptBO().trailerBytes(vo);
    }();
    // Five files keep good.doc's bytes but swap the final 16-byte length field: too large,
    // negative, not a number, or the whole file's size, which leaves no room for a body (a
    // 200-byte file would carry "0000000000000200"). A sixth is four bytes, shorter than the field
    // itself.
    const QMap<QString, QByteArray> damaged{
        {"huge.doc", good.left(good.size() - 16) + field("9999999999999999")},
        {"negative.xls", good.left(good.size() - 16) + field("-000000000000123")},
        {"garbage.ppt", good.left(good.size() - 16) + field("not a length!!!!")},
        {"whole.doc", good.left(good.size() - 16) + field(QByteArray::number(good.size()).rightJustified(16, '0'))},
        {"short.xls", "tiny"},
        {"nop.doc", noPassword},
    };
    // plain() writes each value unchanged, so the forged bytes reach the disk as they are.
    for (auto it = damaged.begin(); it != damaged.end(); ++it)
        plain(it.key(), it.value());

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);

    EXPECT_EQ(trailer("good.doc").openPassword, kNew);
    // Each damaged file is compared whole, so even a partial write into it would show.
    for (auto it = damaged.begin(); it != damaged.end(); ++it)
        EXPECT_EQ(readFile(root() + it.key()), it.value()) << it.key().toStdString();
    // One summary box, containing "damaged" and every broken name, without good.doc.
    ASSERT_EQ(answers.texts().size(), 1);
    const QString summary = answers.texts()[0];
    EXPECT_TRUE(summary.contains("damaged")) << summary.toStdString();
    for (const QString& name : damaged.keys())
        EXPECT_TRUE(summary.contains(name)) << name.toStdString() << " is not named: " << summary.toStdString();
    EXPECT_FALSE(summary.contains("good.doc"));
    // The damaged documents do not hold the change back: the library takes kNew.
    EXPECT_EQ(library()->openPassword(), kNew);
}

// Names with control characters are walked under their own names and shown escaped in what the person reads.
TEST_F(ReKey, NamesWithControlCharactersAreWalkedAsTheyAreAndShownEscaped)
{
    // A newline inside a file name must not break the walk's listing of the folder.
    encrypted("new\nline.doc", "a body", kOld);
    plain("bad\nname.doc", "tiny"); // damaged: shorter than a length field

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);

    EXPECT_EQ(trailer("new\nline.doc").openPassword, kNew);
    EXPECT_EQ(readFile(root() + "bad\nname.doc"), "tiny");
    ASSERT_EQ(answers.texts().size(), 1);
    const QString summary = answers.texts()[0];
    // The newline is shown as \x0a in the box, and the raw control character never appears there.
    EXPECT_TRUE(summary.contains("bad\\x0aname.doc")) << summary.toStdString();
    EXPECT_FALSE(summary.contains("bad\nname.doc")) << summary.toStdString();
}

// Leftover "~$" files beside a document are removed when their writer's process is gone, and kept
// when it still runs.
TEST_F(ReKey, TheWalkRemovesWhatKilledWritersLeftBesideItsDocuments)
{
    encrypted("Sub/a.doc", "alpha", kOld);
    const qint64 gone = testsupport::goneProcessId();
    // dead carries the number of a process that is not running; live carries the parent process's
    // number, which runs for the whole test.
    const QString dead = QStringLiteral("~$a.doc.sf%1-AbCdEf").arg(gone);
    const QString live = QStringLiteral("~$a.doc.sf%1-AbCdEf").arg(::getppid());
    // The two "~$rk" names are removed as well: one without a process number and one with the gone
    // process's number.
    for (const QString& name : {dead, live, QStringLiteral("~$rk-a.doc"), QStringLiteral("~$rk%1-a.doc").arg(gone)})
        plain("Sub/" + name, "left behind");

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);

    // Only the document and the live writer's copy remain.
    EXPECT_EQ(files(), QStringList({"Sub/a.doc", "Sub/" + live}));
}

TEST_F(ReKey, ADocumentChangedBetweenTheReadingOfItsEndAndTheWritingIsNamedAndKeptAsItIs)
{
    encrypted("a.doc", "alpha", kOld);
    encrypted("b.doc", "beta", kOld);
    encrypted("c.doc", "gamma", kOld);
    // Once the walk has read the three ends and journals what it will write, other writers save b.doc (a new
    // file put in its place, of the same size) and add to c.doc where it stands.
    bool saved = false;
    // The hook runs at each SafeFile step. On the first Create of a path ending ".tails", after
    // the three ends have been read and the intended writes journaled, it saves b.doc and appends
    // to c.doc once. Returning true lets each step go on.
    win::SafeFile::setStepHook([&](const QString& path, win::SafeFile::Step step) {
        if (saved || step != win::SafeFile::Step::Create || !path.endsWith(".tails"))
            return true;
        saved = true;
        // writeWhole puts a new file of equal size and content in b.doc's place.
        EXPECT_TRUE(win::SafeFile::writeWhole(root() + "b.doc", readFile(root() + "b.doc")));
        QFile c(root() + "c.doc");
        EXPECT_TRUE(c.open(QIODevice::Append));
        // c.doc grows in place, so only its length changes.
        c.write("more");
        return true;
    });
    // The contents both files hold once the two writers are done.
    const QByteArray b = readFile(root() + "b.doc"), c = readFile(root() + "c.doc") + "more";

    // Two documents left unchanged make the run Incomplete rather than Completed.
    EXPECT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Incomplete);
    // The hook is cleared before the checks, so no later SafeFile write of the test triggers it.
    win::SafeFile::setStepHook({});

    ASSERT_TRUE(saved);
    EXPECT_EQ(trailer("a.doc").openPassword, kNew);
    // The walk writes nothing into either changed file.
    EXPECT_EQ(readFile(root() + "b.doc"), b);
    EXPECT_EQ(readFile(root() + "c.doc"), c);
    ASSERT_EQ(answers.texts().size(), 1);
    for (const char* name : {"b.doc: It was changed during the walk.", "c.doc: It was changed during the walk."})
        EXPECT_TRUE(answers.texts()[0].contains(name)) << answers.texts()[0].toStdString();
    // a.doc, re-keyed as planned, is not named.
    EXPECT_FALSE(answers.texts()[0].contains("a.doc"));
    // The change stays pending: both passwords open the library until a later walk has done the rest.
    EXPECT_EQ(library()->openPassword(), kOld);
    // The pending change keeps kNew accepted while the record still says kOld.
    EXPECT_TRUE(IsLockPasswordAccepted(*config, 1, kNew));
}

// Of the 400 documents, 40 are under another lock (i % 10 == 3), 40 are four-byte damaged files
// (== 7), 40 are already new (== 5) and 280 are old.
TEST_F(ReKey, AGroupOfManyDocumentsIsChangedWholeAndNamesEachDocumentLeftAlone)
{
    // One group large enough to be read and written on several threads, with every kind of document in it.
    PChangePassword::setBatchSize(4096);
    constexpr int kDocuments = 400;
    auto name = [](int i) { return QStringLiteral("F%1/d%2.doc").arg(i % 3).arg(i); };
    for (int i = 0; i < kDocuments; ++i) {
        if (i % 10 == 3)
            encrypted(name(i), patternBytes(700 + i, i), "Xother");
        else if (i % 10 == 7)
            plain(name(i), "tiny");
        else
            encrypted(name(i), patternBytes(700 + i, i), i % 10 == 5 ? kNew : kOld);
    }

    ASSERT_EQ(RunLockPasswordChange(*config, 1, kOld, kNew), LockChangeResult::Completed);

    ASSERT_EQ(answers.texts().size(), 1);
    const QString summary = answers.texts()[0];
    for (int i = 0; i < kDocuments; ++i) {
        SCOPED_TRACE(name(i).toStdString());
        // A name counts only when followed by CRLF, by ": " and a reason, or by the end of the
        // text, so one path found inside a longer one does not count.
        const bool named = summary.contains(root() + name(i) + "\r\n") || summary.endsWith(root() + name(i)) ||
                           summary.contains(root() + name(i) + ": ");
        if (i % 10 == 7) {
            EXPECT_EQ(readFile(root() + name(i)), "tiny");
            EXPECT_TRUE(named);
            continue;
        }
        EXPECT_EQ(trailer(name(i)).openPassword, i % 10 == 3 ? "Xother" : kNew);
        EXPECT_EQ(body(name(i)), patternBytes(700 + i, i));
        // Among the readable documents, only those under another lock are named; the ones already
        // new pass silently.
        EXPECT_EQ(named, i % 10 == 3);
    }
    EXPECT_EQ(library()->openPassword(), kNew);
}

// Each pass forks a child that runs the walk and is killed at a later SafeFile step, then the
// parent checks that no document is torn.
TEST_F(ReKey, AKillWhileAGroupIsWrittenOnThreadsLeavesEveryDocumentOldOrNew)
{
    // A group large enough to be written on several threads, killed at ever later steps (other threads being in
    // the middle of their writes), then walked to its end. The new lock is a little shorter than the old one:
    // each end takes a write and a cut.
    constexpr int kDocuments = 300;
    const QString old = kOld + "0";
    auto name = [](int i) { return QStringLiteral("F%1/d%2.doc").arg(i % 4).arg(i); };
    for (int i = 0; i < kDocuments; ++i)
        encrypted(name(i), patternBytes(900 + i, i), old);
    // check asserts that every document is old or new with its body intact, and returns how many
    // are new.
    auto check = [&](const char* when) {
        int changed = 0;
        for (int i = 0; i < kDocuments; ++i) {
            const TCryptVO vo = trailer(name(i));
            EXPECT_TRUE(vo.openPassword == kNew || vo.openPassword == old) << name(i).toStdString() << " " << when;
            EXPECT_EQ(body(name(i)), patternBytes(900 + i, i)) << name(i).toStdString() << " " << when;
            changed += vo.openPassword == kNew;
        }
        return changed;
    };
    int kills = 0;
    // Steps 1, 60, 180 and 400 kill the child at that count. Step 0 never matches, since ++seen is
    // at least 1, so the last pass runs to the end unless an earlier one already did.
    for (int step : {1, 60, 180, 400, 0}) {
        SCOPED_TRACE(step);
        const pid_t child = ::fork();
        if (child == 0) {
            // seen is atomic because the hook is called from the walk's several threads.
            std::atomic<int> seen{0};
            // Remove steps are not counted, so the step number counts only the walk's other file
            // operations.
            win::SafeFile::setStepHook([&seen, step](const QString&, win::SafeFile::Step s) {
                if (s != win::SafeFile::Step::Remove && ++seen == step)
                    ::kill(::getpid(), SIGKILL);
                return true;
            });
            PChangePassword::setBatchSize(4096);
            LockChangeJournal journal(*config);
            // The walk is driven document by document, the way RunLockPasswordChange would do it,
            // with the journal attached so each pass resumes what the killed ones left.
            PChangePassword walk(programFolder());
            walk.setJournal(&journal);
            for (int i = 0; i < kDocuments; ++i)
                walk.ChangeFilePassword(root() + name(i), old, kNew);
            // finish() writes whatever group is still open. _exit then ends the child without
            // running atexit handlers or static destructors it shares with the parent test
            // process.
            walk.finish();
            ::_exit(walk.unchanged().empty() ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        check("after the run");
        // A child that was not killed finished the walk, and must have exited 0 with nothing left
        // unchanged; no later step is tried.
        if (!WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        ++kills;
    }
    // At least three passes must end in a kill, or the test would not have cut any group short.
    EXPECT_GE(kills, 3);
    EXPECT_EQ(check("at the end"), kDocuments);
    // Once all documents are new, no journaled trailer is left outstanding.
    EXPECT_TRUE(LockChangeJournal(*config).trailers().empty());
}
