/*
 * Helpers for tests that install the product: they run the setup program over a program folder,
 * assemble such a folder from symbolic links to the build's files, and fake a program that records
 * its arguments. A test can then check how a deliverable started that program.
 */
#include "Install.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

namespace testsupport {

void installProgramFolder(const QString& binFolder)
{
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    // Output and errors are merged, so the message on a non-zero exit shows everything setup
    // printed.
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
        // A link is made even where the target folder already holds a file of that name only if
        // none exists; QFile::link does not replace an existing file.
        QFile::link(source.absoluteFilePath(name), QDir(target).filePath(name));
    }
    return QDir(target).absolutePath() + QLatin1Char('/');
}

void recordingProgram(const QString& path, const QString& record)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The script writes to "<record>.tmp" and then renames it. The record therefore appears
    // complete at once, and recordedArguments, which waits only for it to exist, never reads half
    // of it.
    file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1.tmp' && mv '%1.tmp' '%1'\n").arg(record).toUtf8());
    file.close();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QByteArray recordedArguments(const QString& record)
{
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms for up to 20 s.
    while (!QFileInfo::exists(record) && clock.elapsed() < 20000)
        QThread::msleep(20);
    QFile file(record);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace testsupport
