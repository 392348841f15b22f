/*
 * Connects COM add-ins to an application object and disconnects them when it quits. connectAll
 * reads the registered ProgIds, creates each object and passes it to connectAddIn, which adds a
 * COMAddIns entry, calls OnConnection and then the optional follow-up members, recording each
 * failure as text in failures instead of stopping. Connected add-ins are kept in m_loaded until
 * disconnectAll, which the application's quitting signal triggers, shuts them down in two passes.
 */
#include "office/AddInHost.h"

#include "Logging.h"
#include "com/Creation.h"
#include "com/Errors.h"
#include "office/COMAddIns.h"
#include "office/CustomTaskPane.h"
#include "office/OfficeApplication.h"
#include "office/RibbonHost.h"
#include "win/Registry.h"
#include "win/Swallowed.h"

namespace office {

// Returns false only when the object reports that the member does not exist; every other error is
// rethrown, and result is set only on success.
bool callOptional(const com::Object& object, const QString& name, QVariantList& args, QVariant* result)
{
    try {
        QVariant r = object.call(name, args);
        if (result)
            *result = r;
        return true;
    } catch (const win::Error& e) {
        if (e.number() == com::kErrMemberNotFound)
            return false;
        throw;
    }
}

AddInHost::AddInHost(OfficeApplication* app)
    : QObject(app), m_app(app), m_ribbon(app->ribbon()), m_factory(new CTPFactory(app))
{
    // Parented to the host, the factory is deleted with it.
    m_factory->setParent(this);
    connect(app, &OfficeApplication::quitting, this, &AddInHost::disconnectAll);
}

AddInHost::~AddInHost()
{
    // The strip stays with the application; the group of an add-in this host loaded does not.
    if (m_ribbon)
        m_ribbon->clear();
}

QString AddInHost::addInsKey(OfficeApplication* app)
{
    // Any kind other than Word or Excel is taken as PowerPoint.
    const QString name = app->kind() == AppKind::Word    ? QStringLiteral("Word")
                         : app->kind() == AppKind::Excel ? QStringLiteral("Excel")
                                                         : QStringLiteral("PowerPoint");
    return QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins").arg(name);
}

QStringList AddInHost::registeredAddIns() const
{
    QStringList result;
    // Both roots are read, current user first; a ProgId already taken from the first is skipped in
    // the second, compared without case.
    for (win::HKEY root : {win::HKEY_CURRENT_USER, win::HKEY_LOCAL_MACHINE}) {
        win::HKEY key = 0;
        if (win::RegOpenKeyEx(root, addInsKey(m_app), win::KEY_READ, &key) != win::ERROR_SUCCESS)
            continue;
        QString name;
        for (quint32 i = 0; win::RegEnumKeyEx(key, i, &name) == win::ERROR_SUCCESS; ++i) {
            win::HKEY sub = 0;
            if (win::RegOpenKeyEx(key, name, win::KEY_READ, &sub) != win::ERROR_SUCCESS)
                continue;
            QVariant behaviour;
            quint32 type = 0;
            quint32 size = 0;
            // Only subkeys whose LoadBehavior has the bit of value 2 set are kept; a subkey
            // without a readable value is left out.
            if (win::RegQueryValueEx(sub, QStringLiteral("LoadBehavior"), &type, &behaviour, &size) ==
                    win::ERROR_SUCCESS &&
                (behaviour.toUInt() & 2) && !result.contains(name, Qt::CaseInsensitive))
                result << name;
            win::RegCloseKey(sub);
        }
        win::RegCloseKey(key);
    }
    return result;
}

void AddInHost::connectAll()
{
    for (const QString& progId : registeredAddIns()) {
        com::Object object;
        try {
            object = com::createObject(progId);
        } catch (const win::Error& e) {
            failures << progId + QStringLiteral(": ") + e.description();
            // An object that cannot be created still gets an unconnected COMAddIns entry, with an
            // empty description.
            m_app->addIns()->add(progId, QString());
            continue;
        }
        connectAddIn(progId, QString(), object, kConnectStartup);
    }
}

void AddInHost::connectAddIn(const QString& progId, const QString& description, const com::Object& addIn,
                             int connectMode)
{
    // The entry is added before OnConnection so it is listed even when the connection fails.
    COMAddIn* entry = m_app->addIns()->add(progId, description);
    const com::Object app = com::Object::unowned(m_app);
    const QVariant custom = QVariantList();
    try {
        QVariantList args{QVariant::fromValue(app), connectMode, QVariant::fromValue(com::Object::unowned(entry)),
                          custom};
        addIn.call(QStringLiteral("OnConnection"), args);
    } catch (...) {
        // Kept in the host's list of add-in failures, as Office keeps them, with the add-in left unconnected.
        failures << progId + QStringLiteral(": ") + win::currentErrorDescription(QStringLiteral("connection failed"));
        return;
    }
    entry->setConnected(true);
    m_loaded << Loaded{entry, addIn};
    // The steps after the connection are each the add-in's own; one that fails does not undo the connection.
    auto step = [&](const QString& name, QVariantList args, QVariant* result = nullptr) {
        try {
            callOptional(addIn, name, args, result);
        } catch (...) {
            failures << progId + QStringLiteral(": ") + name + QStringLiteral(": ") + win::currentErrorDescription();
        }
    };
    step(QStringLiteral("OnAddInsUpdate"), {custom});
    step(QStringLiteral("OnStartupComplete"), {custom});
    if (m_app->majorVersion() >= 12) {
        step(QStringLiteral("CTPFactoryAvailable"), {QVariant::fromValue(com::Object::unowned(m_factory))});
        QVariant markup;
        const QString ribbonId = m_app->kind() == AppKind::Word ? QStringLiteral("Microsoft.Word.Document")
                                 : m_app->kind() == AppKind::Excel
                                     ? QStringLiteral("Microsoft.Excel.Workbook")
                                     : QStringLiteral("Microsoft.PowerPoint.Presentation");
        step(QStringLiteral("GetCustomUI"), {ribbonId}, &markup);
        // An empty or missing markup loads nothing; a ribbon error is recorded and the add-in
        // stays connected.
        if (!markup.toString().isEmpty()) {
            try {
                m_ribbon->load(markup.toString(), addIn);
            } catch (const win::Error& e) {
                failures << progId + QStringLiteral(": ribbon: ") + e.description();
            }
        }
    }
}

void AddInHost::disconnectAll()
{
    // Runs once: the quitting signal and a direct call do not shut the add-ins down twice.
    if (m_disconnected)
        return;
    m_disconnected = true;
    const QVariant custom = QVariantList();
    // Every add-in gets OnBeginShutdown before any gets OnDisconnection.
    for (const Loaded& loaded : m_loaded) {
        try {
            QVariantList args{custom};
            callOptional(loaded.object, QStringLiteral("OnBeginShutdown"), args);
        } catch (...) {
            win::logSwallowed(lcOffice(), "AddInHost::disconnectAll",
                              "an add-in that fails while the host shuts down does not stop the others");
        }
    }
    for (const Loaded& loaded : m_loaded) {
        try {
            QVariantList args{0, custom};
            // Called directly rather than through callOptional, so a missing OnDisconnection
            // member lands in the catch and is logged.
            loaded.object.call(QStringLiteral("OnDisconnection"), args);
        } catch (...) {
            win::logSwallowed(lcOffice(), "AddInHost::disconnectAll",
                              "an add-in that fails while the host shuts down does not stop the others");
        }
        // The entry is a QPointer and may already be gone.
        if (loaded.entry) {
            loaded.entry->setConnected(false);
            loaded.entry->setObject(QVariant());
        }
    }
    m_ribbon->clear();
    m_loaded.clear();
}

} // namespace office
