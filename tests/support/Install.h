#pragma once

#include <QString>
#include <QStringList>

namespace testsupport {

// The install step of the README's main command (DossaraSetup) over a program folder, under the test's private
// home, registry root and bus scope. A test failure when it does not succeed.
void installProgramFolder(const QString& binFolder);

// A program folder of links to every file of binFolder except those named in `without`, with lib.dat and other
// files the test writes of its own. Returns the folder, ending with "/".
QString linkedProgramFolder(const QString& binFolder, const QString& target, const QStringList& without = {});

// A program at `path` that writes its arguments, one a line, to the file `record` once it has them all: a
// stand-in for a program that a deliverable starts.
void recordingProgram(const QString& path, const QString& record);
// What a recording program wrote, once it wrote it (empty after 20 s without it).
QByteArray recordedArguments(const QString& record);

} // namespace testsupport
