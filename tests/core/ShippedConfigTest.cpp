/*
 * Checks the configuration shipped in the program's binary folder, and the make_libdat tool that
 * writes configuration files from text sources. runTool starts the tool as a separate process on a
 * source and an output path, and returns its exit code together with what it wrote to standard
 * error. A good source must read back through TConfigBO::readConfigVO. A source the tool refuses
 * must exit with 1 and leave the earlier output untouched.
 */
#include "TConfigBO.h"
#include "TestEnv.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Binary folder path from the build's DOSSARA_BIN_DIR macro, with a trailing slash so file names
// append directly.
const QString kBin = QStringLiteral(DOSSARA_BIN_DIR "/");
// The tool lives in the tools folder next to the binary folder.
const QString kTool = QStringLiteral(DOSSARA_BIN_DIR "/../tools/make_libdat");

struct ToolRun
{
    int exitCode;
    QString errors;
};

// Waits up to 60 seconds; an abnormal end is reported as -1, so callers can tell it apart from the
// tool's own refusal code 1.
ToolRun runTool(const QString& source, const QString& output)
{
    QProcess p;
    p.start(kTool, {source, output});
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

class ShippedConfigTest : public testsupport::IsolatedTest
{
};

TEST_F(ShippedConfigTest, ProgramFolderHoldsTheProductConfiguration)
{
    // The program folder comes from the first callback; the second, left empty, is not needed to
    // read the shipped file.
    TConfigBO bo(TConfigHostFolders{[] { return kBin; }, {}});
    const auto config = bo.getConfigVO();
    EXPECT_EQ(config->productName(), QString("Dossara"));
    EXPECT_EQ(config->ribbonName(), QString("Library"));
    EXPECT_TRUE(config->isWordLib() && config->isExcelLib() && config->isPowerPointLib());
    EXPECT_TRUE(config->isFtp() && config->isCrypt());
    EXPECT_TRUE(config->isRemindPassword());
    EXPECT_EQ(config->libIndex(), 1);
    EXPECT_EQ(bo.getCaption(), QString("Dossara"));
    // The shipped file lists three libraries, and libIndex 1 makes the first of them current.
    ASSERT_EQ(config->libList().size(), 3);
    EXPECT_EQ(bo.curLib()->name(), QString("PublicLib"));
    // Loading the configuration also leaves list.dat in the data folder under the moved home.
    EXPECT_TRUE(QFileInfo::exists(home() + "/.local/share/Dossara/list.dat"));
}

TEST_F(ShippedConfigTest, ToolWritesTheSourceAndRefusesBadLines)
{
    const QString output = work() + "lib.dat";
    // The source exercises a comment line, a blank line, spaces around names and values, a
    // negative number, and a value that holds its own "=", which must survive as a=b.
    writeFile(work() + "good.txt", "# comment\n\n productName = Acme Docs \nribbonName=My Shelf\nisExcelLib = true\n"
                                   "libIndex = -2\nisRemindPassword = false\ncryptPassword = a=b\n");
    const ToolRun good = runTool(work() + "good.txt", output);
    ASSERT_EQ(good.exitCode, 0) << good.errors.toStdString();
    TConfigBO bo;
    const auto vo = bo.readConfigVO(output);
    ASSERT_TRUE(vo);
    EXPECT_EQ(vo->productName(), QString("Acme Docs"));
    EXPECT_EQ(vo->ribbonName(), QString("My Shelf"));
    EXPECT_TRUE(vo->isExcelLib());
    // Boolean properties the source does not name read back as false.
    EXPECT_FALSE(vo->isWordLib() || vo->isPowerPointLib() || vo->isFtp() || vo->isCrypt());
    EXPECT_EQ(vo->libIndex(), -2);
    EXPECT_FALSE(vo->isRemindPassword());
    EXPECT_EQ(vo->cryptPassword(), QString("a=b"));

    // Snapshot of the good output; no refused run may change it.
    const QByteArray written = readFile(output);
    struct Case
    {
        const char* source;
        const char* error;
    };
    // Each bad source pairs with a fragment of the expected message, which carries the 1-based
    // line number (":2:" for the second line). 40000 exceeds the 16-bit range that libIndex is
    // stored in, and the last value is refused with a code page message.
    const Case cases[] = {{"productName = x\nisWord = true\n", ":2: unknown property \"isWord\""},
                          {"isFtp = yes\n", ":1: isFtp must be true or false"},
                          {"libIndex = 40000\n", ":1: libIndex must be a number"},
                          {"objectName = x\n", ":1: unknown property"},
                          {"productName Acme\n", ":1: expected"},
                          {"productName = \xce\xa9\n", "code page"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        writeFile(work() + "bad.txt", c.source);
        const ToolRun bad = runTool(work() + "bad.txt", output);
        EXPECT_EQ(bad.exitCode, 1);
        EXPECT_TRUE(bad.errors.contains(c.error)) << bad.errors.toStdString();
        // A refused source leaves the previous output exactly as it was.
        EXPECT_EQ(readFile(output), written);
    }
    // A source file that does not exist also makes the tool exit with 1.
    EXPECT_EQ(runTool(work() + "missing.txt", output).exitCode, 1);
}
