#pragma once

#include <QString>

namespace modFile {

// Renames (moves) a file; never replaces an existing file; every error is ignored.
void RenameLocalFile(const QString& oldPath, const QString& newPath);
bool LocalFileExists(const QString& path);
bool LocalFolderExists(const QString& path);
// The text after the last path separator ("\" or "/"); the whole text when there is none.
QString GetFileNameOfPath(const QString& path);
// The text before the last "."; the whole text when there is none.
QString GetNameWithoutExtension(const QString& name);
// The text after the last "."; "" when there is none.
QString GetExtension(const QString& name);

} // namespace modFile
