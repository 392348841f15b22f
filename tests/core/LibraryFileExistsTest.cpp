/*
 * Two fixtures lay out a library with known entries, one in a local folder and one below /lib on a
 * test FtpServer, and then ask bo->FileExists whether a name is taken under "\\Reports\\". The
 * local library compares names with exact letter case, while the FTP library ignores case. Each
 * side also checks which paths and server states make the call raise win::Error.
 */
#include "FtpServer.h"
#include "LibraryFixture.h"
#include "TLibraryBO.h"
#include "TestEnv.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace testsupport;

// Whether a name is taken is asked of the storage before a save: anything there counts, also what the tree does
// not show, and a storage that cannot tell raises instead of answering "free".

class LibraryFileExistsLocalTest : public LibraryFixture
{
protected:
    LibraryFileExistsLocalTest()
    {
        QDir().mkpath(work() + "lib/Reports/Old");
        writeFile(work() + "lib/Reports/Budget.xls", "b");
        writeFile(work() + "lib/Reports/notes.txt", "n");
        writeFile(work() + "lib/Reports/.hidden.doc", "h");
        // A symbolic link to a file that does not exist; it still takes its name.
        QFile::link(work() + "elsewhere.doc", work() + "lib/Reports/dangling.doc");
        openLibrary([this](TConfigLibVO& l) {
            l.setName("Reports");
            l.setRootFolder(work() + "lib");
        });
        vo->setIsExcelLib(false); // Budget.xls is not shown, yet taken
        config->saveConfigVO(vo);
    }
};

TEST_F(LibraryFileExistsLocalTest, AnyEntryOfThatNameIsTaken)
{
    // Local names compare with exact case, so "budget.xls" is free beside "Budget.xls", while the
    // folder Old counts as taken.
    const std::pair<const char*, bool> cases[] = {
        {"Budget.xls", true}, {"notes.txt", true},    {".hidden.doc", true}, {"dangling.doc", true},
        {"Old", true},        {"Budget.xlsx", false}, {"budget.xls", false},
    };
    for (const auto& [name, taken] : cases)
        EXPECT_EQ(bo->FileExists(*lib, "\\Reports\\", name), taken) << name;
}

TEST_F(LibraryFileExistsLocalTest, StorageThatCannotTellRaises)
{
    // A missing parent folder, a name that climbs out with "..", an empty name and a parent of
    // "\\..\\" each raise.
    for (const auto& [parent, name] : {std::pair{"\\Missing\\", "A.doc"}, {"\\Reports\\", "..\\A.doc"},
                                       {"\\Reports\\", ""}, {"\\..\\", "A.doc"}}) {
        EXPECT_THROW(bo->FileExists(*lib, parent, name), win::Error) << parent << name;
    }
}

class LibraryFileExistsFtpTest : public LibraryFixture
{
protected:
    LibraryFileExistsFtpTest()
    {
        // The FTP library is rooted at /lib on the server, and Old is an empty folder.
        QDir().mkpath(server.disk("lib/Reports/Old"));
        writeFile(server.disk("lib/Reports/Budget.xls"), "b");
        writeFile(server.disk("lib/Reports/notes.txt"), "n");
        openLibrary([this](TConfigLibVO& l) {
            l.setName("Shared");
            l.setIsFtp(true);
            l.setFtpServer(server.address());
            l.setFtpUser(server.user());
            l.setFtpPassword(server.password());
            l.setRootFolder("/lib");
        });
    }
    FtpServer server;
};

TEST_F(LibraryFileExistsFtpTest, NamesAreComparedWithoutLetterCase)
{
    // Over FTP letter case is ignored, so BUDGET.XLS and old count as taken.
    const std::pair<const char*, bool> cases[] = {
        {"Budget.xls", true}, {"BUDGET.XLS", true}, {"notes.txt", true}, {"old", true}, {"Budget.xlsx", false},
    };
    for (const auto& [name, taken] : cases)
        EXPECT_EQ(bo->FileExists(*lib, "\\Reports\\", name), taken) << name;
}

TEST_F(LibraryFileExistsFtpTest, StorageThatCannotTellRaises)
{
    EXPECT_THROW(bo->FileExists(*lib, "\\Missing\\", "A.doc"), win::Error);
    EXPECT_THROW(bo->FileExists(*lib, "\\Reports\\", "../A.doc"), win::Error);
    // Once the server has stopped, even a name that exists raises instead of answering false.
    server.stop();
    EXPECT_THROW(bo->FileExists(*lib, "\\Reports\\", "Budget.xls"), win::Error);
}
