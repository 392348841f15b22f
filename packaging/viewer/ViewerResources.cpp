/*
 * Copies a named RT_RCDATA resource of the running module into a file. It streams the bytes
 * through a QIODevice adapter over win::SafeFile and commits the file only after the whole copy.
 */
#include "ViewerResources.h"

#include "win/DataResources.h"
#include "win/Error.h"
#include "win/SafeFile.h"

namespace ViewerResources {

void SaveResourceToFile(const QString& name, const QString& path)
{
    const win::DataResources own = win::DataResources::own();
    const auto entry = own.find(win::RT_RCDATA, name);
    // No such resource: return without creating or touching the file.
    if (!entry)
        return;
    win::SafeFile out(path);
    if (!out.open() || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(path, out.errorString()));
    // Through a buffer of one block at a time: the document is never held whole.
    struct Sink : QIODevice
    {
        win::SafeFile* file;
        qint64 readData(char*, qint64) override { return -1; }
        // Reports the whole block as written, or -1, which is how QIODevice marks a failed write.
        qint64 writeData(const char* data, qint64 size) override { return file->write(data, size) ? size : -1; }
    } sink;
    sink.file = &out;
    sink.open(QIODevice::WriteOnly);
    own.copyTo(*entry, sink);
    if (!out.commit())
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(path, out.errorString()));
}

} // namespace ViewerResources
