/*
 * Tests reading and writing named data resources stored after an executable image. ResourceUpdate
 * collects entries from bytes, a file or a producer callback, and commit or commitTo writes them;
 * DataResources::read lists the entries, and find and load return one entry's bytes. Each test
 * starts from a copy of /bin/true, and the first checks that the image bytes themselves stay
 * unchanged. The failure cases are a throwing producer, a failing write, a cut or inconsistent
 * trailer, and damaged ELF header tables. Each must end in win::Error and leave the target as it
 * was.
 */
#include "win/DataResources.h"
#include "TestEnv.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace win;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Each test gets its own work() folder from IsolatedTest, so prog.exe and copy.exe are made fresh
// for every test.
class DataResourcesTest : public testsupport::IsolatedTest
{
protected:
    // A real executable image, so that the reader knows where the image ends.
    QString program()
    {
        // Owner read, write and execute are set so that the written file can be checked for its
        // execute bit afterwards.
        const QString path = work() + QStringLiteral("prog.exe");
        QFile::copy(QStringLiteral("/bin/true"), path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    }
    QByteArray data(const QString& path, const QString& name, std::optional<quint16> language = std::nullopt)
    {
        const DataResources table = DataResources::read(path);
        const auto entry = table.find(RT_RCDATA, name, language);
        return entry ? table.load(*entry) : QByteArray("<none>");
    }
};

} // namespace

// The first commit stores MYFILE and OTHER for language 2052. The second adds a neutral MYFILE
// from a 200000-byte file and replaces OTHER through the name other. That leaves three entries:
// MYFILE 2052, MYFILE neutral and OTHER 2052.
TEST_F(DataResourcesTest, AddReplaceKeepOthersAndLookUpNeutralFirst)
{
    const QString path = program();
    const QByteArray image = readFile(path);
    EXPECT_TRUE(DataResources::read(path).entries().empty());

    ResourceUpdate first(path);
    // QByteArray("Test", 5) keeps the terminating zero, so the stored entry is 5 bytes long, not
    // 4.
    first.update(RT_RCDATA, QStringLiteral("MYFILE"), 2052, QByteArray("Test", 5));
    first.update(RT_RCDATA, QStringLiteral("OTHER"), 2052, QByteArray(""));
    first.commit();

    const QString payload = work() + QStringLiteral("payload");
    writeFile(payload, testsupport::patternBytes(200000));
    ResourceUpdate second(path);
    second.updateFromFile(RT_RCDATA, QStringLiteral("MYFILE"), LANG_NEUTRAL, payload);
    second.update(RT_RCDATA, QStringLiteral("other"), 2052, QByteArray("new")); // names ignore letter case
    second.commit();

    const QByteArray now = readFile(path);
    EXPECT_EQ(now.left(image.size()), image); // the loaded image itself is unchanged
    EXPECT_EQ(DataResources::read(path).entries().size(), 3u);
    // With no language given, the neutral MYFILE wins over the 2052 one, so the 200000 file bytes
    // come back.
    EXPECT_EQ(data(path, QStringLiteral("myfile")), testsupport::patternBytes(200000));
    EXPECT_EQ(data(path, QStringLiteral("MYFILE"), 2052), QByteArray("Test", 5));
    EXPECT_EQ(data(path, QStringLiteral("OTHER")), QByteArray("new")); // no neutral entry: any language
    EXPECT_EQ(data(path, QStringLiteral("MISSING")), QByteArray("<none>"));
    // Rewriting the file must keep its execute permission.
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
}

// commitTo writes the updated image to copy.exe, replacing its old text, and reads nothing back
// into prog.exe.
TEST_F(DataResourcesTest, CommitToAnotherPathLeavesTheSourceAlone)
{
    const QString path = program();
    const QByteArray before = readFile(path);
    const QString copy = work() + QStringLiteral("copy.exe");
    writeFile(copy, "an older file");
    ResourceUpdate update(path);
    update.update(RT_RCDATA, QStringLiteral("A"), 0, "x");
    update.commitTo(copy);
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(data(copy, QStringLiteral("A")), QByteArray("x"));
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
}

// TAG and KEPT are stored first. The second update gives DATA and then replaces TAG, so the
// written order becomes KEPT, DATA, TAG. Producers run in that order, which is why TAG's producer
// finds seen already holding abcde.
TEST_F(DataResourcesTest, ProducersWriteInTheOrderGivenAndAThrowLeavesTheTarget)
{
    const QString path = program();
    ResourceUpdate first(path);
    first.update(RT_RCDATA, QStringLiteral("TAG"), 0, "old");
    first.update(RT_RCDATA, QStringLiteral("KEPT"), 0, "k");
    first.commit();

    // TAG is replaced after DATA is given: it moves behind it, so its producer sees DATA written.
    QByteArray seen;
    ResourceUpdate update(path);
    update.updateFromProducer(RT_RCDATA, QStringLiteral("DATA"), 0, [&seen](const ResourceUpdate::Writer& write) {
        // The empty block writes zero bytes, and DATA still comes out as the five bytes abcde.
        for (const char* block : {"ab", "", "cde"}) {
            write(block, qint64(std::strlen(block)));
            seen += block;
        }
    });
    update.updateFromProducer(RT_RCDATA, QStringLiteral("TAG"), 0,
                              [&seen](const ResourceUpdate::Writer& write) { write(seen.constData(), seen.size()); });
    const QString copy = work() + QStringLiteral("copy.exe");
    update.commitTo(copy);
    QStringList order;
    const DataResources written = DataResources::read(copy);
    for (const DataResource& e : written.entries())
        order << e.name;
    EXPECT_EQ(order, QStringList({"KEPT", "DATA", "TAG"}));
    EXPECT_EQ(data(copy, QStringLiteral("DATA")), QByteArray("abcde"));
    EXPECT_EQ(data(copy, QStringLiteral("TAG")), QByteArray("abcde"));

    writeFile(copy, "an older file");
    ResourceUpdate failing(path);
    // This producer writes one byte and then throws. The commit must pass the Error on and leave
    // copy.exe with its old text.
    failing.updateFromProducer(RT_RCDATA, QStringLiteral("DATA"), 0, [](const ResourceUpdate::Writer& write) {
        write("x", 1);
        throw Error(kErrPathFileAccess, QStringLiteral("the source cannot be read"));
    });
    EXPECT_THROW(failing.commitTo(copy), Error);
    EXPECT_EQ(readFile(copy), QByteArray("an older file"));
    // Hidden files are listed too, so any leftover temporary file, even a dot-file, would make
    // this list longer than the two images.
    EXPECT_EQ(QDir(work()).entryList(QDir::Files | QDir::Hidden), QStringList({"copy.exe", "prog.exe"}));
}

TEST_F(DataResourcesTest, DamagedTrailerIsAnErrorAndAFailedWriteChangesNothing)
{
    const QString path = program();
    ResourceUpdate update(path);
    update.update(RT_RCDATA, QStringLiteral("A"), 0, testsupport::patternBytes(1000));
    update.commit();
    const QByteArray whole = readFile(path);

    {
        // While this object is in scope, the commit of B must throw, and after the scope ends
        // prog.exe must still hold the bytes from the first commit.
        testsupport::WriteFailure failure(QStringLiteral("prog.exe"), 100);
        ResourceUpdate again(path);
        again.update(RT_RCDATA, QStringLiteral("B"), 0, "y");
        EXPECT_THROW(again.commit(), Error);
    }
    EXPECT_EQ(readFile(path), whole);

    // Cutting 1, 20 or 500 bytes off the end damages the trailer. Both the reader and the
    // ResourceUpdate constructor must refuse the file.
    for (qsizetype cut : {1, 20, 500}) {
        writeFile(path, whole.left(whole.size() - cut));
        EXPECT_THROW(DataResources::read(path), Error) << cut;
        EXPECT_THROW(ResourceUpdate{path}, Error) << cut;
    }
    QByteArray outside = whole;
    outside[outside.size() - 33] = '\x01'; // the last entry's size reaches past the index
    writeFile(path, outside);
    EXPECT_THROW(DataResources::read(path), Error);
}

// The reader must not size its reads by what a damaged header claims: in a child whose address space allows
// little more than it already uses, each file must be refused with win::Error, not std::bad_alloc.
TEST_F(DataResourcesTest, DamagedElfHeaderTablesAreRefusedWithoutAllocatingTheirClaimedSize)
{
    // Each case writes its bytes at one offset of an otherwise zero 64-byte header, and the
    // descriptions name the table field being damaged.
    struct Case
    {
        const char* what;
        int at;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"program headers 0xffff x 0xffff", 0x36, QByteArray("\xff\xff\xff\xff", 4)},
        {"section headers 0xffff x 0xffff", 0x3A, QByteArray("\xff\xff\xff\xff", 4)},
        {"program table offset wraps around", 0x20, QByteArray("\x00\xff\xff\xff\xff\xff\xff\xff", 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An 8-byte identification and 56 zero bytes give the 64 bytes asserted below.
        QByteArray file("\x7f"
                        "ELF\x02\x01\x00\x00",
                        8);
        file.append(QByteArray(56, '\0'));
        file.replace(c.at, c.bytes.size(), c.bytes);
        // The wrap-around case also sets the bytes at 0x36, which the first case damages for its
        // own purpose.
        if (c.at == 0x20)
            file.replace(0x36, 4, QByteArray("\x38\x00\x0a\x00", 4));
        ASSERT_EQ(file.size(), 64);
        const QString path = work() + QStringLiteral("damaged.exe");
        writeFile(path, file);

        // The read runs in a child process, so that an allocation the size of a damaged count,
        // such as 0xffff times 0xffff, about 4.3e9 bytes, fails there rather than in the test
        // process.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
#if !defined(__SANITIZE_ADDRESS__)
            // Left out under AddressSanitizer, which reserves far more address space than this
            // limit would allow.
            long pages = 0;
            if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%ld", &pages) != 1)
                    pages = 0;
                std::fclose(statm);
            }
            // The limit is the pages in use times the page size, plus 256 MiB. For example, 5000
            // pages of 4096 bytes gives about 20 MB plus 256 MiB. That is far below what any of
            // the damaged tables claims.
            const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
#endif
            // The exit code reports the outcome: 0 is win::Error, 2 is bad_alloc, 3 means no
            // exception, and 4 is any other exception. _exit skips the exit handlers inherited
            // from the parent.
            int rc = 3;
            try {
                DataResources::read(path);
            } catch (const Error&) {
                rc = 0;
            } catch (const std::bad_alloc&) {
                rc = 2;
            } catch (...) {
                rc = 4;
            }
            ::_exit(rc);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A signal, such as a crash in the child, fails here instead of being read as an exit
        // code.
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "2: bad_alloc, 3: accepted, 4: another exception";
    }
}
