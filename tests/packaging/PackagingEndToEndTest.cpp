/*
 * End-to-end tests of the packaging tool and the viewers it writes. Each test writes a source
 * document and runs Deploy.exe with a request of tags, on standard input or the command line. It
 * then reads the result's data resources, or runs the result as a viewer with scripted typed
 * passwords. The fixture gives every test a work folder with opened/ and out/ and a fake opener
 * script. Viewers reach the opener through WIN_SHELL_OPENER and log their messages to
 * messages.log, which messages() reads back. viewer() must come before waitForItsProcesses(), and
 * waitForOpened() polls opened/ for what the opener copied. Some tests recompute the key
 * derivation and the tag with OpenSSL, and refused or damaged cases must leave no files behind,
 * the private temp folder included.
 */
#include "Crypt_U.h"
#include "OpenPassword.h"
#include "Settings.h"
#include "TestEnv.h"
#include "win/DataResources.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <unistd.h>

using testsupport::patternBytes;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

const QString kBin = QStringLiteral(DOSSARA_BIN_DIR "/");
// The exact line the viewer logs after each wrong password. Whole log lines are compared against
// it.
const QString kMessage5 = QStringLiteral("Password is incorrect, please re-enter!");

// A request to Deploy.exe, one string per tag. The defaults ask for a word viewer with password
// "pw", stubs from kBin, v "False", t "doc" and p "1111". s and e are empty until a test sets
// them.
struct Tags
{
    QString s, e, o = QStringLiteral("pw"), a = kBin, k = QStringLiteral("word"), v = QStringLiteral("False"),
                  t = QStringLiteral("doc"), p = QStringLiteral("1111");
    // Writes every tag as <name>value</name> in the fixed order s, e, o, a, k, v, t, p, with each
    // value inserted as it is. An empty tag still appears, as "<s></s>", and the defaults end with
    // "<t>doc</t><p>1111</p>".
    QString text() const
    {
        QString out;
        const std::pair<const char*, const QString*> all[] = {{"s", &s}, {"e", &e}, {"o", &o}, {"a", &a},
                                                              {"k", &k}, {"v", &v}, {"t", &t}, {"p", &p}};
        for (const auto& [tag, value] : all)
            out += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), *value);
        return out;
    }
};

// What a child process gave back. code stays -1 and err stays empty when the process could not be
// started.
struct Result
{
    int code = -1;
    QString err;
};

class PackagingEndToEnd : public testsupport::IsolatedTest
{
protected:
    // Runs before every test body. The opener script backgrounds a subshell that waits 0.3 s,
    // copies its argument into OPENED_DIR as .part and then renames it to the file's base name. A
    // file under its final name in opened/ is therefore complete, and waitForOpened relies on
    // that.
    PackagingEndToEnd()
    {
        QDir().mkpath(opened());
        QDir().mkpath(out());
        // The fake opener reads the file only after the viewer has ended, as a slow application would.
        writeFile(work() + QStringLiteral("opener.sh"),
                  "#!/bin/sh\n(sleep 0.3; cp \"$1\" \"$OPENED_DIR/.part\" && "
                  "mv \"$OPENED_DIR/.part\" \"$OPENED_DIR/$(basename \"$1\")\") >/dev/null 2>&1 &\n");
        // Owner read, write and execute, so the viewer can run the script directly as its opener.
        QFile::setPermissions(work() + QStringLiteral("opener.sh"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString opened() const { return work() + QStringLiteral("opened/"); }
    QString out() const { return work() + QStringLiteral("out/"); }
    // The per-user temporary folder, named after the uid, under the test's temp root. leftInTemp()
    // lists its plain and hidden files so tests can require it to be empty.
    QString privateTemp() const { return tempRoot() + QStringLiteral("/winapp-%1/").arg(::getuid()); }
    QStringList leftInTemp() const { return QDir(privateTemp()).entryList(QDir::Files | QDir::Hidden); }

    // Starts the program, writes all of input and closes standard input, so a reader of it sees
    // end of input at once. If the program does not start within 30 s, the default Result (code
    // -1) is returned. Otherwise it waits up to 120 s; a timeout or a crash is recorded as a
    // failure, but the exit code and standard error are still returned.
    Result run(const QString& program, const QStringList& args, const QByteArray& input = {},
               const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
    {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(program, args);
        if (!p.waitForStarted(30000))
            return {};
        p.write(input);
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program.toStdString();
        return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardError())};
    }
    // Sends the request on standard input, with "-" as the only argument.
    Result deploy(const Tags& tags) { return run(kBin + QStringLiteral("Deploy.exe"), {"-"}, tags.text().toUtf8()); }

    // The read end from the newest viewer() call is closed only here, or when the next viewer()
    // call replaces it.
    ~PackagingEndToEnd() override
    {
        if (m_descendants >= 0)
            ::close(m_descendants);
    }

    // Runs a viewer and returns when it has ended. Every process it starts (the opener and what that leaves
    // running) inherits the write end of a pipe, so waitForItsProcesses can tell when the last of them ended.
    Result viewer(const QString& exe, const QStringList& typed)
    {
        int fds[2];
        // pipe2 with no flags leaves both ends inheritable. Only the read end is then made
        // close-on-exec, so it stays with the test while the write end passes to the viewer and
        // everything it starts.
        if (::pipe2(fds, 0) != 0 || ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        // A previous viewer's read end is closed before it is replaced, so each call watches only
        // its own viewer's descendants.
        if (m_descendants >= 0)
            ::close(m_descendants);
        m_descendants = fds[0];
        // The test closes its own write end only after the viewer has ended. From then on, only
        // the processes the viewer left running keep the pipe open.
        const Result r = runViewer(exe, typed);
        ::close(fds[1]);
        return r;
    }
    // After viewer(): true once no process the viewer started is left.
    bool waitForItsProcesses()
    {
        QElapsedTimer clock;
        clock.start();
        char buf[64];
        // Polls the read end in 100 ms steps for up to 30 s. read() returns 0 only once every
        // inherited copy of the write end is closed, that is, once every process holding one has
        // ended. On timeout the result is false, and without any earlier viewer() call poll gets
        // fd -1 and the loop runs the full 30 s.
        while (clock.elapsed() < 30000) {
            pollfd p{m_descendants, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0 && ::read(m_descendants, buf, sizeof buf) == 0)
                return true;
        }
        return false;
    }
    Result runViewer(const QString& exe, const QStringList& typed)
    {
        // The offscreen platform lets the viewer run with no display. The fake opener is used when
        // m_opener is empty, and the typed passwords are joined by newlines, so an empty list
        // gives an empty variable.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("WIN_SHELL_OPENER", m_opener.isEmpty() ? work() + QStringLiteral("opener.sh") : m_opener);
        env.insert("OPENED_DIR", opened());
        env.insert("VIEWER_MESSAGE_LOG", work() + QStringLiteral("messages.log"));
        env.insert("VIEWER_TYPED_PASSWORDS", typed.join(QLatin1Char('\n')));
        // The last run's log is removed first, so messages() sees only the lines of this run.
        QFile::remove(work() + QStringLiteral("messages.log"));
        return run(exe, {}, {}, env);
    }
    QStringList messages() const
    {
        const QString all = QString::fromUtf8(readFile(work() + QStringLiteral("messages.log")));
        // One entry per log line after trimming the whole text. A missing or empty log gives an
        // empty list, not a list holding one empty string.
        return all.isEmpty() ? QStringList() : all.trimmed().split(QLatin1Char('\n'));
    }
    // Polls opened/ every 20 ms for up to 30 s. It returns the file's bytes as soon as the file
    // exists, or nullopt on timeout; because the opener renames into place, an existing file is a
    // finished copy.
    std::optional<QByteArray> waitForOpened(const QString& name)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 30000) {
            if (QFileInfo::exists(opened() + name))
                return readFile(opened() + name);
            QThread::msleep(20);
        }
        return std::nullopt;
    }

    QString m_opener; // the program viewers hand their copy to; "" the fake opener above

private:
    // -1 until the first viewer() call; after that, the read end of the newest pipe.
    int m_descendants = -1;
};

// Runs a program with no input and returns its standard output followed by its standard error. A
// timeout is recorded as a failure, but the text read so far is still returned.
QString output(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    return QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
}

} // namespace

// For each of the three kinds, and for sizes 0, 511, 512 and 513 and one of just over 3 MiB, it
// packs a document. It then checks the packed layout and that the viewer hands the opener the very
// same bytes.
TEST_F(PackagingEndToEnd, EachKindAndSizeReachesTheOpenerByteForByte)
{
    struct Kind
    {
        const char* k;
        const char* stub;
        const char* ext;
    };
    // Each kind value pairs with its stub in the program folder and with the extension used for
    // both the source and t.
    const Kind kinds[] = {
        {"word", "Docucase.exe", "doc"}, {"excel", "Sheetcase.exe", "xls"}, {"ppt", "Slidecase.exe", "ppt"}};
    const qint64 sizes[] = {0, 511, 512, 513, 3 * 1024 * 1024 + 7};
    for (const Kind& kind : kinds) {
        const QString stub = kBin + QLatin1String(kind.stub);
        // Size of the stub's image. The packed file must begin with exactly these bytes of the
        // stub.
        const qint64 stubImage = win::DataResources::read(stub).imageSize();
        for (qint64 size : sizes) {
            SCOPED_TRACE(std::string(kind.k) + " " + std::to_string(size));
            const QString source = work() + QStringLiteral("source.%1").arg(QLatin1String(kind.ext));
            const QByteArray plain = patternBytes(size, unsigned(size) + 3);
            writeFile(source, plain);
            Tags tags;
            tags.s = source;
            tags.e = out() + QStringLiteral("Report.exe");
            tags.k = QLatin1String(kind.k);
            tags.t = QLatin1String(kind.ext);
            writeFile(tags.e, "an older viewer"); // replaced by the fresh copy
            const Result packed = deploy(tags);
            ASSERT_EQ(packed.code, 0) << packed.err.toStdString();
            // Deploy must leave nothing in the private temp folder, and its output must be
            // executable.
            EXPECT_TRUE(leftInTemp().isEmpty());
            EXPECT_TRUE(QFileInfo(tags.e).isExecutable());

            // A copy of the kind's stub: its image, its placeholders, and the language-0 entries beside them.
            EXPECT_EQ(readFile(tags.e).left(stubImage), readFile(stub).left(stubImage));
            const win::DataResources table = win::DataResources::read(tags.e);
            for (const char* name : {"MYFILE", "MYPROPERTY"}) {
                // Language 2052 holds the stub's placeholders, which must keep their five bytes
                // "Test" plus a zero. The packed data goes into language-neutral entries of the
                // same names.
                const auto placeholder = table.find(win::RT_RCDATA, QLatin1String(name), 2052);
                ASSERT_TRUE(placeholder);
                EXPECT_EQ(table.load(*placeholder), QByteArray("Test", 5));
                EXPECT_TRUE(table.find(win::RT_RCDATA, QLatin1String(name), win::LANG_NEUTRAL));
            }
            // The stored document is exactly as long as the source, including the empty one.
            EXPECT_EQ(table.find(win::RT_RCDATA, QStringLiteral("MYFILE"), 0)->size, size);

            // The copy is named after the viewer, so Report.exe gives Report.<ext>.
            const QString name = QStringLiteral("Report.%1").arg(QLatin1String(kind.ext));
            QFile::remove(opened() + name);
            QFile::remove(out() + name); // else this copy would go under a free name beside the last one
            // One typed password, "pw", the default o tag.
            const Result shown = viewer(tags.e, {QStringLiteral("pw")});
            EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
            // A correct first password logs nothing.
            EXPECT_TRUE(messages().isEmpty()) << messages().join(';').toStdString();
            const auto got = waitForOpened(name);
            ASSERT_TRUE(got);
            EXPECT_TRUE(*got == plain);
            // Both the copy handed to the opener and the copy written beside the viewer must equal
            // the source.
            EXPECT_TRUE(readFile(out() + name) == plain); // the copy beside the viewer stays
            EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
        }
    }
}

TEST_F(PackagingEndToEnd, APackagedViewerNeedsNothingOfTheBuildAndRunsFromAnyFolder)
{
    // Parent of the program folder. No library that ldd resolves may lie under it.
    const QString build = QFileInfo(QStringLiteral(DOSSARA_BIN_DIR)).absolutePath();
    // File names in the program folder. None of them may appear as a NEEDED library.
    const QStringList ours = QDir(kBin).entryList(QDir::Files);
    writeFile(work() + QStringLiteral("memo.doc"), "the memo");
    for (const char* k : {"word", "excel", "ppt"}) {
        SCOPED_TRACE(k);
        Tags tags;
        tags.s = work() + QStringLiteral("memo.doc");
        tags.e = out() + QStringLiteral("Memo.exe");
        tags.k = QLatin1String(k);
        ASSERT_EQ(deploy(tags).code, 0);

        // Only libraries of the system: none of the program folder's, no search path, nothing under the build.
        const QString dynamic = output(QStringLiteral("readelf"), {QStringLiteral("-d"), tags.e});
        // At least one NEEDED line is required, so an empty or failed dump does not pass as "no
        // bad entries".
        ASSERT_TRUE(dynamic.contains(QLatin1String("(NEEDED)"))) << dynamic.toStdString();
        EXPECT_FALSE(dynamic.contains(QLatin1String("PATH)"))) << dynamic.toStdString(); // RPATH, RUNPATH
        // Captures the bracketed library name of each NEEDED line, such as "libc.so.6" from
        // "(NEEDED) Shared library: [libc.so.6]".
        const QRegularExpression needed(QStringLiteral("\\(NEEDED\\).*\\[(.*)\\]"));
        for (auto it = needed.globalMatch(dynamic); it.hasNext();)
            EXPECT_FALSE(ours.contains(it.next().captured(1))) << it.peekNext().captured(1).toStdString();
        const QString resolved = output(QStringLiteral("ldd"), {tags.e});
        // ldd must resolve every library, and none of them from under the build.
        EXPECT_FALSE(resolved.contains(build)) << resolved.toStdString();
        EXPECT_FALSE(resolved.contains(QLatin1String("not found"))) << resolved.toStdString();

        // Handed to someone else: a folder of its own, far from the program folder.
        QTemporaryDir elsewhere;
        const QString moved = elsewhere.path() + QStringLiteral("/Memo.exe");
        ASSERT_TRUE(QFile::copy(tags.e, moved));
        // Removes the copy the last kind opened, so waitForOpened cannot find a stale one.
        QFile::remove(opened() + QStringLiteral("Memo.doc"));
        const Result shown = viewer(moved, {QStringLiteral("pw")});
        EXPECT_EQ(shown.code, 0) << shown.err.toStdString();
        const auto got = waitForOpened(QStringLiteral("Memo.doc"));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, QByteArray("the memo"));
        // The opener and everything it started must have ended before the next kind runs.
        ASSERT_TRUE(waitForItsProcesses());
    }
}

// Two openers that fail: a path with no program and the false command, which runs and exits
// non-zero. Each time the viewer still exits 0, logs exactly one message naming the copy it kept,
// and leaves that copy with the source bytes.
TEST_F(PackagingEndToEnd, AnOpenerThatFailsIsReportedAndTheCopyIsKept)
{
    writeFile(work() + QStringLiteral("plan.doc"), "the plan");
    const std::pair<const char*, QString> openers[] = {{"missing", work() + QStringLiteral("no-such-opener")},
                                                       {"failing", QStringLiteral("false")}};
    for (const char* k : {"word", "ppt"}) {
        Tags tags;
        tags.s = work() + QStringLiteral("plan.doc");
        tags.e = out() + QStringLiteral("Plan.exe");
        tags.k = QLatin1String(k);
        ASSERT_EQ(deploy(tags).code, 0);
        for (const auto& [what, program] : openers) {
            SCOPED_TRACE(std::string(k) + " " + what);
            // Removes the last round's copy, so the message must name a copy this run wrote.
            QFile::remove(out() + QStringLiteral("Plan.doc"));
            // m_opener stays set for the rest of this test. Each test gets a fresh fixture, so
            // other tests are unaffected.
            m_opener = program;
            const Result r = viewer(tags.e, {QStringLiteral("pw")});
            EXPECT_EQ(r.code, 0);
            ASSERT_EQ(messages().size(), 1);
            EXPECT_TRUE(messages().first().contains(QLatin1String("could not be opened")))
                << messages().first().toStdString();
            EXPECT_TRUE(messages().first().contains(out() + QStringLiteral("Plan.doc")))
                << messages().first().toStdString();
            EXPECT_EQ(readFile(out() + QStringLiteral("Plan.doc")), QByteArray("the plan"));
            EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
        }
    }
}

TEST_F(PackagingEndToEnd, PropertyTextHoldsASlowCheckAndTheDocumentNeedsThePassword)
{
    writeFile(work() + QStringLiteral("book.xls"), "workbook bytes");
    // The packaging key from the compiled settings. The property text is ciphered with this key
    // alone.
    const QString key = compiledSettings().packagingKeyText;
    struct Case
    {
        const char* k;
        const char* v;
        const char* stub;
        const char* kText;
        const char* vText;
    };
    // Per row: k and v as typed, the stub expected, and the k and v expected in the property text.
    // The rows show k lower-cased ("EXCEL" to "excel", "chart" and "" unchanged) and v "True" for
    // any case of "true" and "False" otherwise, "" and "yes" included. "excel" selects the sheet
    // stub and "word" the document stub; the other three rows expect the slide stub.
    const Case cases[] = {{"EXCEL", "TrUe", "Sheetcase.exe", "excel", "True"},
                          {"Word", "", "Docucase.exe", "word", "False"},
                          {"ppt", "yes", "Slidecase.exe", "ppt", "False"},
                          {"chart", "true", "Slidecase.exe", "chart", "True"},
                          {"", "False", "Slidecase.exe", "", "False"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        Tags tags;
        tags.s = work() + QStringLiteral("book.xls");
        tags.e = out() + QStringLiteral("Book.exe");
        tags.k = QLatin1String(c.k);
        tags.v = QLatin1String(c.v);
        tags.t = QStringLiteral("xls");
        // A password with a space in it, different from the default, whose absence from the
        // deciphered text is checked below.
        tags.o = QStringLiteral("Open Sesame");
        // The command-line form, with the enclosing quotes of a raw command line.
        const Result packed =
            run(kBin + QStringLiteral("Deploy.exe"), {QLatin1Char('"') + tags.text() + QLatin1Char('"')});
        ASSERT_EQ(packed.code, 0) << packed.err.toStdString();

        const QString stub = kBin + QLatin1String(c.stub);
        const qint64 image = win::DataResources::read(stub).imageSize();
        EXPECT_EQ(readFile(tags.e).left(image), readFile(stub).left(image));

        const win::DataResources table = win::DataResources::read(tags.e);
        // The language-0 property resource ends with one zero byte, which is not part of the
        // ciphered text.
        QByteArray property = table.load(*table.find(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), 0));
        ASSERT_TRUE(property.endsWith('\0'));
        property.chop(1);
        const QString text = QString::fromLatin1(Crypt_U::CryptBytes(property, key, false));
        // The expected plain text, with nothing before or after it: k, v, ext taken from t, then o
        // turned into "PBKDF2-SHA256$cost$salt$check", then p. The salt is 16 bytes as 32 hex
        // digits and the check 32 bytes as 64. The tags s, e and a are not stored.
        const QRegularExpression layout(
            QStringLiteral(
                "^<k>%1</k><v>%2</v><ext>xls</ext><o>PBKDF2-SHA256\\$([0-9]+)\\$([0-9a-f]{32})\\$([0-9a-f]{64})</o>"
                "<p>1111</p>$")
                .arg(QLatin1String(c.kText), QLatin1String(c.vText)));
        const auto match = layout.match(text);
        ASSERT_TRUE(match.hasMatch()) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Open Sesame")));

        // Apart from the code under test: the check and the document key both come from one PBKDF2 run over
        // the password with the stored salt and cost, which is high enough to make each guess slow.
        const int cost = match.captured(1).toInt();
        // At least 100000 iterations.
        EXPECT_GE(cost, 100000);
        const QByteArray salt = QByteArray::fromHex(match.captured(2).toLatin1());
        const QByteArray password("Open Sesame");
        unsigned char master[32];
        // The 32-byte master key: PBKDF2-HMAC-SHA256 over the password with the stored salt and
        // cost. The call returns 1 on success.
        ASSERT_EQ(PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                                    reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), cost,
                                    EVP_sha256(), 32, master),
                  1);
        // Each subkey is HMAC-SHA256 of a label under the master key. The check, the document key
        // and the tag key are therefore three separate values from one PBKDF2 run.
        const auto hmac = [&](const char* label) {
            unsigned char out[32];
            unsigned int length = 0;
            HMAC(EVP_sha256(), master, 32, reinterpret_cast<const unsigned char*>(label), std::strlen(label), out,
                 &length);
            return QByteArray(reinterpret_cast<const char*>(out), int(length));
        };
        EXPECT_EQ(match.captured(3), QString::fromLatin1(hmac("open password check").toHex()));

        const QByteArray document = table.load(*table.find(win::RT_RCDATA, QStringLiteral("MYFILE"), 0));
        // The packaging key alone does not decipher the document. The key that does is the
        // packaging key text followed by the 64 hex digits of the "document key" subkey.
        EXPECT_NE(Crypt_U::CryptBytes(document, key, false), QByteArray("workbook bytes"));
        EXPECT_EQ(Crypt_U::CryptBytes(document, key + QString::fromLatin1(hmac("document key").toHex()), false),
                  QByteArray("workbook bytes"));

        // The tag: HMAC-SHA256 under a third key of the same run over the stored property resource, with its
        // length first, and the stored document.
        const QByteArray tagKey = hmac("document tag");
        QByteArray covered(8, '\0');
        // The covered bytes start with the stored property resource's length as 8 little-endian
        // bytes, zero byte included; a 199-character text gives 200.
        qToLittleEndian<quint64>(quint64(property.size() + 1), covered.data());
        // The zero chopped off above is put back, so the MAC covers the resource exactly as
        // stored, followed by the stored document.
        covered += property + '\0' + document;
        unsigned char expected[32];
        unsigned int length = 0;
        HMAC(EVP_sha256(), tagKey.constData(), int(tagKey.size()),
             reinterpret_cast<const unsigned char*>(covered.constData()), size_t(covered.size()), expected, &length);
        // MYTAG must hold all 32 bytes of the MAC.
        EXPECT_EQ(table.load(*table.find(win::RT_RCDATA, QStringLiteral("MYTAG"), 0)),
                  QByteArray(reinterpret_cast<const char*>(expected), 32));
    }
}

TEST_F(PackagingEndToEnd, PasswordDialogAllowsThreeWrongEntries)
{
    writeFile(work() + QStringLiteral("letter.doc"), "letter");
    Tags tags;
    tags.s = work() + QStringLiteral("letter.doc");
    tags.e = out() + QStringLiteral("Letter.exe");
    ASSERT_EQ(deploy(tags).code, 0);

    // Empty and wrong-case entries count as wrong; the fourth wrong one ends the viewer without a message.
    Result r = viewer(tags.e, {"", "PW", "pw ", "p"});
    EXPECT_EQ(r.code, 0);
    // Each of the first three wrong entries logs the message once. The fourth logs nothing more.
    EXPECT_EQ(messages(), QStringList(3, kMessage5));
    ASSERT_TRUE(waitForItsProcesses()); // nothing the viewer started is still running: nothing was handed over
    // No copy is written beside the viewer.
    EXPECT_FALSE(QFileInfo::exists(out() + QStringLiteral("Letter.doc")));
    EXPECT_TRUE(QDir(opened()).isEmpty());

    r = viewer(tags.e, {}); // Close at once
    EXPECT_EQ(r.code, 0);
    // Closing the dialog logs no message.
    EXPECT_TRUE(messages().isEmpty());

    // Three wrong entries and then the right one: three messages, and the document is still handed
    // over.
    r = viewer(tags.e, {"a", "b", "c", "pw"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(messages(), QStringList(3, kMessage5));
    const auto got = waitForOpened(QStringLiteral("Letter.doc"));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, QByteArray("letter"));
}

// The copy's name is e with its last four characters cut, then ".", then t. So "Plain.exe" with no
// t gives "Plain.", and "Sheet1234" with t "xls" gives "Sheet.xls". The source's own extension
// (.ppt) plays no part.
TEST_F(PackagingEndToEnd, CopyNameIsTheProgramPathLessFourCharactersAndTheExtension)
{
    writeFile(work() + QStringLiteral("deck.ppt"), "deck");
    struct Case
    {
        const char* k;
        const char* e;
        const char* t;
        const char* copy;
    };
    const Case cases[] = {{"word", "Plain.exe", "", "Plain."},
                          {"ppt", "Deck.exe", "", "Deck."},
                          {"excel", "Sheet1234", "xls", "Sheet.xls"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.e);
        Tags tags;
        tags.s = work() + QStringLiteral("deck.ppt");
        tags.e = out() + QLatin1String(c.e);
        tags.k = QLatin1String(c.k);
        tags.t = QLatin1String(c.t);
        ASSERT_EQ(deploy(tags).code, 0);
        EXPECT_EQ(viewer(tags.e, {"pw"}).code, 0);
        // The opener stores the copy under its base name, so the copy's name alone is enough to
        // find it.
        const auto got = waitForOpened(QLatin1String(c.copy));
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, QByteArray("deck"));
    }
}

TEST_F(PackagingEndToEnd, UnpackedStubsEndAtOnceWithoutAWindow)
{
    // No display can be reached: a program that made its application object, let alone a window, would abort.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Each stub is run as it is, with no packed document. It must exit 0 in an environment where
    // no display can be opened.
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    for (const char* stub : {"Docucase.exe", "Sheetcase.exe", "Slidecase.exe"}) {
        const Result r = run(kBin + QLatin1String(stub), {}, {}, env);
        EXPECT_EQ(r.code, 0) << stub << r.err.toStdString();
    }
}

TEST_F(PackagingEndToEnd, DamagedViewerEndsWithAClearMessage)
{
    writeFile(work() + QStringLiteral("a.doc"), "abc");
    Tags tags;
    tags.s = work() + QStringLiteral("a.doc");
    tags.e = out() + QStringLiteral("Cut.exe");
    ASSERT_EQ(deploy(tags).code, 0);
    const QByteArray whole = readFile(tags.e);
    // Cuts the last 7 bytes. The viewer must exit 1 with one message containing "damaged", and
    // must write no copy.
    writeFile(tags.e, whole.left(whole.size() - 7));
    const Result r = viewer(tags.e, {"pw"});
    EXPECT_EQ(r.code, 1);
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages().first().contains(QStringLiteral("damaged"))) << messages().first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(out() + QStringLiteral("Cut.doc")));
}

TEST_F(PackagingEndToEnd, AViewerChangedAfterPackagingSaysItIsDamagedAndWritesNothing)
{
    const QString key = compiledSettings().packagingKeyText;
    writeFile(work() + QStringLiteral("minutes.doc"), "the minutes as agreed");
    Tags tags;
    tags.s = work() + QStringLiteral("minutes.doc");
    tags.e = out() + QStringLiteral("Minutes.exe");
    ASSERT_EQ(deploy(tags).code, 0);
    // The intact viewer's bytes. Every case below starts again from them.
    const QByteArray packed = readFile(tags.e);

    // Changes in place keep the viewer's size; the others rewrite its resources.
    const auto flip = [&](const char* name, qint64 at, int mask) {
        const win::DataResources table = win::DataResources::read(tags.e);
        const auto entry = table.find(win::RT_RCDATA, QLatin1String(name), 0);
        ASSERT_TRUE(entry && at < entry->size);
        QByteArray bytes = readFile(tags.e);
        bytes[entry->offset + at] = char(bytes[entry->offset + at] ^ mask);
        writeFile(tags.e, bytes);
    };
    // Deciphers the stored property text with the packaging key, after dropping its trailing zero.
    const auto property = [&] {
        const win::DataResources table = win::DataResources::read(tags.e);
        QByteArray bytes = table.load(*table.find(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), 0));
        bytes.chop(1);
        return QString::fromLatin1(Crypt_U::CryptBytes(bytes, key, false));
    };
    // Replaces the language-0 property resource with the given text, ciphered with the packaging
    // key and zero-terminated like the original.
    const auto rewrite = [&](const QString& text) {
        win::ResourceUpdate update(tags.e);
        update.update(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), 0,
                      Crypt_U::CryptBytes(text.toLatin1(), key, true) + '\0');
        update.commit();
    };
    struct Case
    {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a document byte", [&] { flip("MYFILE", 5, 0x01); }},
        {"a tag byte", [&] { flip("MYTAG", 31, 0x80); }},
        // The property text's cipher key is built into every viewer: its bytes can be changed at will.
        {"the extension", [&] { flip("MYPROPERTY", property().indexOf(QStringLiteral("<ext>")) + 5, 'd' ^ 's'); }},
        {"the property text zeroed",
         [&] {
             const win::DataResources table = win::DataResources::read(tags.e);
             const auto entry = table.find(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), 0);
             // Zeroes the whole resource in place, keeping its size.
             writeFile(tags.e, readFile(tags.e).replace(entry->offset, entry->size, QByteArray(entry->size, '\0')));
         }},
        {"the cost raised",
         [&] {
             // The text stays well formed; only the cost differs from the packaged one.
             QString text = property();
             text.replace(QRegularExpression(QStringLiteral("SHA256\\$[0-9]+\\$")),
                          QStringLiteral("SHA256$100000000$"));
             rewrite(text);
         }},
        {"the tag left out",
         [&] {
             const win::DataResources table = win::DataResources::read(tags.e);
             win::ResourceUpdate update(tags.e, true);
             // Every resource entry read before is written back with its type, name, language and
             // bytes, except MYTAG.
             for (const win::DataResource& e : table.entries())
                 if (e.name != QLatin1String("MYTAG"))
                     update.update(e.type, e.name, e.language, table.load(e));
             update.commit();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile(tags.e, packed);
        c.change();
        // Makes sure each change really altered the file.
        ASSERT_NE(readFile(tags.e), packed);
        const Result r = viewer(tags.e, {"pw"});
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages().first().startsWith(QStringLiteral("This program is damaged")))
            << messages().first().toStdString();
        // Nothing the viewer started is still running, nothing was opened, out/ holds only the
        // viewer, and temp is empty.
        ASSERT_TRUE(waitForItsProcesses());
        EXPECT_TRUE(QDir(opened()).isEmpty());
        EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Minutes.exe")});
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
    }
    writeFile(tags.e, packed); // as packaged, it shows the document
    EXPECT_EQ(viewer(tags.e, {"pw"}).code, 0);
    const auto got = waitForOpened(QStringLiteral("Minutes.doc"));
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, QByteArray("the minutes as agreed"));
}

TEST_F(PackagingEndToEnd, BadRequestsAreRefusedAndNothingIsWritten)
{
    const QString source = work() + QStringLiteral("keep.doc");
    writeFile(source, "precious");
    const QString existing = out() + QStringLiteral("Old.exe");
    writeFile(existing, "old viewer");
    // A folder named like a viewer, for the "e is a folder" case.
    QDir().mkpath(out() + QStringLiteral("Folder.exe"));
    // A valid request whose e is the existing Old.exe. Each refused case must leave that file, and
    // the source, unchanged.
    auto base = [&] {
        Tags t;
        t.s = source;
        t.e = existing;
        return t;
    };
    struct Case
    {
        const char* what;
        std::function<void(Tags&)> change;
    };
    const Case cases[] = {
        {"missing source", [&](Tags& t) { t.s = work() + QStringLiteral("nothing.doc"); }},
        {"no source", [&](Tags& t) { t.s.clear(); }},
        {"e in a missing folder", [&](Tags& t) { t.e = out() + QStringLiteral("no/such/V.exe"); }},
        {"e is a folder", [&](Tags& t) { t.e = out() + QStringLiteral("Folder.exe"); }},
        {"no viewer stubs in a", [&](Tags& t) { t.a = work(); }},
        {"quote in the text", [&](Tags& t) { t.o = QStringLiteral("pa\"ss"); }},
        {"empty password", [&](Tags& t) { t.o.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tags tags = base();
        c.change(tags);
        const Result r = deploy(tags);
        EXPECT_NE(r.code, 0);
        // Standard error must be exactly one line starting "Deploy: ".
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Deploy: "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1);
        EXPECT_EQ(readFile(existing), QByteArray("old viewer"));
        EXPECT_EQ(readFile(source), QByteArray("precious"));
        EXPECT_TRUE(leftInTemp().isEmpty());
        // out/ must still hold exactly the two entries prepared above.
        EXPECT_EQ(QDir(out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList({"Folder.exe", "Old.exe"}));
    }
    // With no argument, or with two arguments and no standard input, Deploy must also refuse.
    for (const QStringList& args : {QStringList{}, QStringList{base().text(), base().text()}}) {
        const Result r = run(kBin + QStringLiteral("Deploy.exe"), args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Deploy: ")));
    }
}

// Every file below `folder` (links read through, linked folders not entered) with its bytes.
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    // Keyed by the paths the iterator yields, so the same file reached by two paths is stored
    // twice. Comparing two maps compares names and contents together.
    std::map<QString, QByteArray> files;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        files[path] = readFile(path);
    }
    return files;
}

TEST_F(PackagingEndToEnd, OwnInputsAndWhatIsNoViewerStubAreRefused)
{
    // A program folder of the test's own, so that a refusal that does not hold cannot spoil the real stubs.
    const QString prog = work() + QStringLiteral("prog/");
    QDir().mkpath(prog);
    for (const char* stub : {"Docucase.exe", "Sheetcase.exe", "Slidecase.exe"})
        ASSERT_TRUE(QFile::copy(kBin + QLatin1String(stub), prog + QLatin1String(stub)));
    const QString source = work() + QStringLiteral("keep.doc");
    writeFile(source, "precious");
    // Hard.exe is a second name of the source file itself, Soft.exe a symbolic link to it, and
    // progLink a symbolic link to the program folder.
    ASSERT_EQ(::link(QFile::encodeName(source).constData(), QFile::encodeName(out() + "Hard.exe").constData()), 0);
    ASSERT_TRUE(QFile::link(source, out() + QStringLiteral("Soft.exe")));
    ASSERT_TRUE(QFile::link(prog, work() + QStringLiteral("progLink")));
    // Makes folder a with only a read-and-execute Docucase.exe holding the given bytes. That is
    // the stub for the default k "word".
    const auto badStubs = [&](const char* folder, const QByteArray& bytes) {
        const QString a = work() + QLatin1String(folder) + QLatin1Char('/');
        QDir().mkpath(a);
        writeFile(a + QStringLiteral("Docucase.exe"), bytes);
        QFile::setPermissions(a + QStringLiteral("Docucase.exe"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return a;
    };
    const QString empty = badStubs("empty", {});
    const QString script = badStubs("script", "#!/bin/sh\nexit 0\n");
    // A real executable that has none of the placeholders.
    const QString plainProgram = badStubs("plain", readFile(QStringLiteral("/bin/true")));

    struct Case
    {
        const char* what;
        QString e;
        QString a;
    };
    // e names the source itself (directly, through "..", a hard link or a symbolic link), or a
    // stub, or any file in the program folder, directly or through a link. Otherwise a points at
    // something that is no viewer stub.
    const Case cases[] = {
        {"e is s", source, prog},
        {"e is s spelt another way", work() + QStringLiteral("out/../keep.doc"), prog},
        {"e is a hard link to s", out() + QStringLiteral("Hard.exe"), prog},
        {"e is a link to s", out() + QStringLiteral("Soft.exe"), prog},
        {"e is the stub", prog + QStringLiteral("Docucase.exe"), prog},
        {"e is another stub", prog + QStringLiteral("Sheetcase.exe"), prog},
        {"e is new in the program folder", prog + QStringLiteral("New.exe"), prog},
        {"e is in the program folder through a link", work() + QStringLiteral("progLink/New.exe"), prog},
        {"an empty stub", out() + QStringLiteral("V.exe"), empty},
        {"a script as the stub", out() + QStringLiteral("V.exe"), script},
        {"a program without the placeholders", out() + QStringLiteral("V.exe"), plainProgram},
    };
    // Every refusal must leave the whole work folder identical, file for file.
    const auto before = snapshot(work());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Tags tags;
        tags.s = source;
        tags.e = c.e;
        tags.a = c.a;
        const Result r = deploy(tags);
        // The exit code must be exactly 1, not just non-zero.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Deploy: "))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        EXPECT_TRUE(snapshot(work()) == before);
        EXPECT_TRUE(leftInTemp().isEmpty());
    }
    Tags good; // the same folder packs fine
    good.s = source;
    good.e = out() + QStringLiteral("Fine.exe");
    good.a = prog;
    EXPECT_EQ(deploy(good).code, 0);
}

TEST_F(PackagingEndToEnd, CopyThatCannotBeWrittenIsReportedAndTheViewerEnds)
{
    writeFile(work() + QStringLiteral("a.doc"), "abc");
    // No copy name fits in a folder entry (the temporary names of the viewer still do).
    const QString stem = QStringLiteral("Blocked").repeated(8);
    const QString ext = QString(200, QLatin1Char('x'));
    for (const char* k : {"word", "ppt"}) {
        SCOPED_TRACE(k);
        Tags tags;
        tags.s = work() + QStringLiteral("a.doc");
        tags.e = out() + stem + QStringLiteral(".exe");
        tags.k = QLatin1String(k);
        tags.t = ext;
        ASSERT_EQ(deploy(tags).code, 0);
        const Result r = viewer(tags.e, {"pw"});
        // The viewer still exits 0 and logs one message naming the copy.
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(messages().size(), 1);
        EXPECT_TRUE(messages().first().contains(stem + QLatin1Char('.'))) << messages().first().toStdString();
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
        ASSERT_TRUE(waitForItsProcesses());
        EXPECT_TRUE(QDir(opened()).isEmpty());
        // The viewer's file name alone. It must be the only file left in out/.
        EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList{tags.e.mid(out().size())});
    }
}

TEST_F(PackagingEndToEnd, CopyNeverReplacesAFileTheViewerDidNotWrite)
{
    writeFile(work() + QStringLiteral("report.doc"), "the packaged report");
    for (const char* k : {"word", "ppt"}) {
        SCOPED_TRACE(k);
        // Both folders are emptied for each kind, because this test depends on which names are
        // free.
        QDir(out()).removeRecursively();
        QDir(opened()).removeRecursively();
        QDir().mkpath(out());
        QDir().mkpath(opened());
        Tags tags;
        tags.s = work() + QStringLiteral("report.doc");
        tags.e = out() + QStringLiteral("Report.exe");
        tags.k = QLatin1String(k);
        ASSERT_EQ(deploy(tags).code, 0);
        writeFile(out() + QStringLiteral("Report.doc"), "the user's newer report");
        // With Report.doc taken by a file and Report (2).doc by a folder, the first free name in
        // the series is Report (3).doc.
        QDir().mkpath(out() + QStringLiteral("Report (2).doc")); // a folder takes a name as well

        ASSERT_EQ(viewer(tags.e, {"pw"}).code, 0);
        const auto first = waitForOpened(QStringLiteral("Report (3).doc"));
        ASSERT_TRUE(first);
        EXPECT_EQ(*first, QByteArray("the packaged report"));
        // The user's file keeps its own bytes.
        EXPECT_EQ(readFile(out() + QStringLiteral("Report.doc")), QByteArray("the user's newer report"));
        ASSERT_TRUE(waitForItsProcesses());

        // The copy the viewer wrote before holds the same bytes: it is opened again, no fourth name.
        QFile::remove(opened() + QStringLiteral("Report (3).doc"));
        ASSERT_EQ(viewer(tags.e, {"pw"}).code, 0);
        ASSERT_TRUE(waitForOpened(QStringLiteral("Report (3).doc")));
        ASSERT_TRUE(waitForItsProcesses());
        EXPECT_FALSE(QFileInfo::exists(out() + QStringLiteral("Report (4).doc")));

        // Once the user has changed that copy, it is theirs too.
        writeFile(out() + QStringLiteral("Report (3).doc"), "edited");
        ASSERT_EQ(viewer(tags.e, {"pw"}).code, 0);
        const auto again = waitForOpened(QStringLiteral("Report (4).doc"));
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, QByteArray("the packaged report"));
        EXPECT_EQ(readFile(out() + QStringLiteral("Report (3).doc")), QByteArray("edited"));
        EXPECT_TRUE(leftInTemp().isEmpty()) << leftInTemp().join(' ').toStdString();
    }
}
