#include "CFtp.h"
#include "FtpServer.h"
#include "TestEnv.h"
#include "win/Process.h"

#include <gtest/gtest.h>

namespace {

bool loaded(const char* library)
{
    return testsupport::readFile("/proc/self/maps").contains(library);
}

} // namespace

// An Office host loading the add-in loads no FTP library with it: the add-in does not need them to load.
TEST(FtpModule, TheAddInNeedsNoFtpLibraryToLoad)
{
    win::StartOptions wait;
    wait.waitMs = 30000;
    const auto dynamic = win::StartProgram("readelf", {"--dynamic", DOSSARA_BIN_DIR "/Dossara.dll"}, wait);
    ASSERT_TRUE(dynamic.succeeded()) << dynamic.errorText.toStdString();
    QStringList needed;
    for (const QByteArray& line : dynamic.standardOutput.split('\n'))
        if (line.contains("(NEEDED)"))
            needed << QString::fromLatin1(line.mid(line.indexOf('[') + 1).chopped(1));
    EXPECT_TRUE(needed.contains("libQt6Core.so.6")) << needed.join(' ').toStdString();
    for (const QString& library : needed) {
        EXPECT_FALSE(library.contains("curl")) << library.toStdString();
        EXPECT_FALSE(library.contains("platform_inet")) << library.toStdString();
    }
}

// The FTP functions and libcurl come in with the first FTP call, which then works as it always did.
TEST(FtpModule, TheFirstFtpCallLoadsTheFtpLibraries)
{
    testsupport::FtpServer server;
    EXPECT_FALSE(loaded("libplatform_inet"));
    EXPECT_FALSE(loaded("libcurl"));
    CFtp ftp;
    EXPECT_TRUE(ftp.testFtp(server.address(), server.user(), server.password()));
    EXPECT_TRUE(loaded("libplatform_inet"));
    EXPECT_TRUE(loaded("libcurl"));
    EXPECT_FALSE(ftp.testFtp(server.address(), server.user(), "wrong password"));
}
