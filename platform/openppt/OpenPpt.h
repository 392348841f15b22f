#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// openppt.dll in the program folder: its function OpenPresentation opens a presentation saved with a document
// password in the running PowerPoint and makes its window the active one.
namespace openppt {

inline constexpr const char* kOpenPptLibrary = "openppt.dll";
inline constexpr const char* kOpenPresentationSymbol = "OpenPresentation";

// The exported function: (application, file name and password as ANSI text, 0, 0, -1) gives 0 and the presentation
// in *result, or an error number with its description in *error. No exception leaves the library.
using OpenPresentationFunction = qint32 (*)(const QVariant& application, const QByteArray& fileName,
                                            const QByteArray& password, qint32, qint32, qint32, QVariant* result,
                                            QString* error);

// Binds the function by name from the library at libraryPath and calls it. A missing library or function, like a
// failing call, is a win::Error of this call.
QVariant OpenPresentation(const QString& libraryPath, const QVariant& application, const QByteArray& fileName,
                          const QByteArray& password, qint32 a4 = 0, qint32 a5 = 0, qint32 a6 = -1);

} // namespace openppt
