/*
 * Loads the library at the given path on each call, resolves its OpenPresentation export by name,
 * and turns a nonzero return code into a win::Error carrying the library's own number and
 * description.
 */
#include "openppt/OpenPpt.h"

#include "win/Error.h"

#include <QLibrary>

namespace openppt {

QVariant OpenPresentation(const QString& libraryPath, const QVariant& application, const QByteArray& fileName,
                          const QByteArray& password, qint32 a4, qint32 a5, qint32 a6)
{
    QLibrary library(libraryPath);
    auto function = reinterpret_cast<OpenPresentationFunction>(library.resolve(kOpenPresentationSymbol));
    // A missing file and a missing export both end here, with QLibrary's error text.
    if (!function)
        throw win::Error(win::kErrDllLoad, QStringLiteral("Error in loading DLL %1: %2").arg(libraryPath, library.errorString()));
    QVariant result;
    QString error;
    const qint32 rc = function(application, fileName, password, a4, a5, a6, &result, &error);
    if (rc != 0)
        throw win::Error(rc, error);
    return result;
}

} // namespace openppt
