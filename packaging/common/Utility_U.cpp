/*
 * Makes names and files in the private temporary folder; NewTempFileName draws random names with
 * RandomString and keeps the first one it can create exclusively.
 */
#include "Utility_U.h"

#include "win/Error.h"
#include "win/TempFolder.h"

#include <QFile>
#include <QRandomGenerator>

namespace Utility_U {

const QString kTempNameAlphabet = QStringLiteral("123456789ABCDEFGHIJKLMNPQRSTUVWXYZ_");

QString GetTempDirectory()
{
    const QString folder = win::privateTempFolder();
    if (folder.isEmpty())
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("The private temporary folder cannot be used"));
    return folder;
}

QString NewTempFileName(const QString& suffix)
{
    const QString folder = GetTempDirectory();
    // A name that already exists is drawn again, up to 1000 times; any other creation failure
    // throws at once with the file's error text.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString candidate = folder + QLatin1Char('$') + RandomString(10, kTempNameAlphabet) + suffix;
        QFile file;
        if (win::createFileExclusive(file, candidate))
            return candidate;
        if (QFile::exists(candidate))
            continue;
        throw win::Error(win::kErrPathFileAccess, QStringLiteral("%1: %2").arg(candidate, file.errorString()));
    }
    throw win::Error(win::kErrPathFileAccess, QStringLiteral("No free temporary file name in %1").arg(folder));
}

QString RandomString(int count, const QString& alphabet)
{
    // The system generator rather than a clock seed: two calls within one clock tick must not repeat a name.
    QString out;
    // An empty alphabet yields an empty string whatever the count, instead of drawing from
    // nothing.
    if (alphabet.isEmpty())
        return out;
    for (int i = 0; i < count; ++i)
        out.append(alphabet.at(QRandomGenerator::system()->bounded(int(alphabet.size()))));
    return out;
}

void ForceDeleteFile(const QString& path)
{
    // An empty path is skipped; the result of remove is not looked at.
    if (!path.isEmpty())
        QFile::remove(path);
}

} // namespace Utility_U
