#pragma once

#include <QString>

// Temporary files, forced deletion and random names of the packaging tool and the viewers.
namespace Utility_U {

extern const QString kTempNameAlphabet; // 35 characters: no "0", no "O"

// The user's private temporary folder (mode 0700), ending with "/". Throws win::Error when it cannot be made safe.
QString GetTempDirectory();
// folder + "$" + ten characters of the alphabet + suffix (appended as it stands). The file is created there,
// empty and exclusively (mode 0600), so no other process can take the name between the choice and the use.
// Throws win::Error when no file can be created.
QString NewTempFileName(const QString& suffix);
QString RandomString(int count, const QString& alphabet);
// Deletes the file; every failure is ignored.
void ForceDeleteFile(const QString& path);

} // namespace Utility_U
