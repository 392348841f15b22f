#include "win/DataResources.h"
#include "TestEnv.h"
#include "win/Error.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace win;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class DataResourcesTest : public testsupport::IsolatedTest
{
protected:
    // A real executable image, so that the reader knows where the image ends.
    QString program()
    {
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

TEST_F(DataResourcesTest, AddReplaceKeepOthersAndLookUpNeutralFirst)
{
    const QString path = program();
    const QByteArray image = readFile(path);
    EXPECT_TRUE(DataResources::read(path).entries().empty());

    ResourceUpdate first(path);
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
    EXPECT_EQ(data(path, QStringLiteral("myfile")), testsupport::patternBytes(200000));
    EXPECT_EQ(data(path, QStringLiteral("MYFILE"), 2052), QByteArray("Test", 5));
    EXPECT_EQ(data(path, QStringLiteral("OTHER")), QByteArray("new")); // no neutral entry: any language
    EXPECT_EQ(data(path, QStringLiteral("MISSING")), QByteArray("<none>"));
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
}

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

TEST_F(DataResourcesTest, DamagedTrailerIsAnErrorAndAFailedWriteChangesNothing)
{
    const QString path = program();
    ResourceUpdate update(path);
    update.update(RT_RCDATA, QStringLiteral("A"), 0, testsupport::patternBytes(1000));
    update.commit();
    const QByteArray whole = readFile(path);

    {
        testsupport::WriteFailure failure(QStringLiteral("prog.exe"), 100);
        ResourceUpdate again(path);
        again.update(RT_RCDATA, QStringLiteral("B"), 0, "y");
        EXPECT_THROW(again.commit(), Error);
    }
    EXPECT_EQ(readFile(path), whole);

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
