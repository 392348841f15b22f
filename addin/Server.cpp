// Dossara.dll as an in-process server: the add-in class, and the Office "Addins" keys that make Word, Excel and
// PowerPoint load it at start-up.
#include "AddinNames.h"
#include "DossaraConnector.h"
#include "com/InprocServer.h"
#include "win/Error.h"
#include "win/Registry.h"

namespace {

QString addInKey(const QString& app)
{
    return QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins\\%2").arg(app, addin::kProgId);
}

// The parameter is ignored. Applications get their key in list order; the first key that cannot be
// created throws win::Error, and the applications after it get none.
void registerAddIns(const QString&)
{
    for (const QString& app : addin::kOfficeApps) {
        win::HKEY key = 0;
        const long rc = win::RegCreateKeyEx(win::HKEY_CURRENT_USER, addInKey(app), win::KEY_ALL_ACCESS, &key);
        if (rc != win::ERROR_SUCCESS)
            throw win::Error(static_cast<qint32>(rc), QStringLiteral("Cannot write the add-in key of %1").arg(app));
        // Bit 1 connected, bit 2 loaded at start-up.
        win::RegSetValueEx(key, QStringLiteral("LoadBehavior"), win::REG_DWORD, 3u);
        win::RegSetValueEx(key, QStringLiteral("FriendlyName"), win::REG_SZ, QStringLiteral("Dossara"));
        win::RegSetValueEx(key, QStringLiteral("Description"), win::REG_SZ,
                           QStringLiteral("Dossara document library"));
        win::RegCloseKey(key);
    }
}

// The return value of each deletion is not read, so every application is attempted in turn.
void unregisterAddIns(const QString&)
{
    for (const QString& app : addin::kOfficeApps)
        win::RegDeleteTree(win::HKEY_CURRENT_USER, addInKey(app));
}

// One class, made as a new DossaraConnector under the add-in ProgId; the two extra hooks carry the
// Addins key steps above.
com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes << com::ServerClass{addin::kProgId, [] { return com::Object::create<DossaraConnector>(); }};
    d.registerExtra = registerAddIns;
    d.unregisterExtra = unregisterAddIns;
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)
