// openppt.dll: opens a presentation with its document password in the PowerPoint it is given.
#include "openppt/OpenPpt.h"
#include "com/Object.h"
#include "win/CodePage.h"

// Exported unmangled so callers can resolve it by name; the three integer arguments are ignored.
extern "C" Q_DECL_EXPORT qint32 OpenPresentation(const QVariant& application, const QByteArray& fileName,
                                                 const QByteArray& password, qint32, qint32, qint32, QVariant* result,
                                                 QString* error)
{
    // Every exception becomes a return code, since none may leave the library.
    try {
        const com::Object app = com::toObject(application);
        if (app.isNull())
            throw win::Error(com::kErrObjectNotSet, QStringLiteral("Object variable not set"));
        *result = app.call(QStringLiteral("openWithPassword"), {win::fromAnsi(fileName), win::fromAnsi(password)});
        return 0;
    } catch (const win::Error& e) {
        *error = e.description();
        return e.number();
    } catch (...) {
        *error = QStringLiteral("OpenPresentation failed");
        // Anything but a win::Error reports a generic call-failed number with a fixed description.
        return com::kErrCallFailed;
    }
}
