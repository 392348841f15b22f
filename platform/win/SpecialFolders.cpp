/*
 * Maps a special-folder number to a folder from QStandardPaths. The all-users programs folder is
 * built from the first absolute entry of XDG_DATA_DIRS. Every known result is then cleaned and
 * stripped of trailing slashes.
 */
#include "SpecialFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace win {

QString SHGetSpecialFolderPath(int csidl)
{
    QString path;
    switch (csidl) {
    case CSIDL_PROGRAMS:
        path = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
        break;
    case CSIDL_PERSONAL:
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        break;
    case CSIDL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        break;
    case CSIDL_COMMON_PROGRAMS: {
        // Relative entries of $XDG_DATA_DIRS are not valid and are passed over.
        QString first = QStringLiteral("/usr/local/share");
        // With XDG_DATA_DIRS "share:/opt/share", "share" is skipped and the result is
        // /opt/share/applications. When the variable is unset or holds only relative entries,
        // /usr/local/share is used.
        for (const QString& dir : qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            if (QDir::isAbsolutePath(dir)) {
                first = dir;
                break;
            }
        }
        path = first + QStringLiteral("/applications");
        break;
    }
    case CSIDL_LOCAL_APPDATA:
        path = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        break;
    // Unknown numbers return an empty string at once, skipping the cleanup.
    default:
        return {};
    }
    path = QDir::cleanPath(path);
    // The size check keeps a root "/" from being chopped to an empty string.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace win
