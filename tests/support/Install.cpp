#include "Install.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace testsupport {

void installProgramFolder(const QString& binFolder)
{
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(binFolder + QStringLiteral("/DossaraSetup"), {binFolder});
    ASSERT_TRUE(setup.waitForStarted(30000));
    ASSERT_TRUE(setup.waitForFinished(180000));
    ASSERT_EQ(setup.exitCode(), 0) << setup.readAll().toStdString();
}

QString linkedProgramFolder(const QString& binFolder, const QString& target, const QStringList& without)
{
    QDir().mkpath(target);
    const QDir source(binFolder);
    for (const QString& name : source.entryList(QDir::Files | QDir::System)) {
        if (without.contains(name))
            continue;
        QFile::link(source.absoluteFilePath(name), QDir(target).filePath(name));
    }
    return QDir(target).absolutePath() + QLatin1Char('/');
}

} // namespace testsupport
