// In-process servers that stand in for the installed libraries in the uninstaller's tests, one source built
// three ways (STAND_IN): 1 an add-in class with its Office load entries, 2 a control class, 3 an Excel add-in that
// refuses to let any workbook close.
#include "com/InprocServer.h"
#include "win/Registry.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

namespace {

class StandIn : public QObject
{
    Q_OBJECT

public:
    Q_INVOKABLE void OnConnection(const com::Object& Application, int ConnectMode, const com::Object& AddInInst,
                                  const QVariant& custom)
    {
        m_application = Application;
        if (QObject* app = Application.local())
            connect(app, SIGNAL(WorkbookBeforeClose(QObject*, bool&)), this, SLOT(refuse(QObject*, bool&)));
    }
    Q_INVOKABLE void OnDisconnection(int RemoveMode, const QVariant& custom) { m_application = {}; }

public slots:
    void refuse(QObject*, bool& Cancel) { Cancel = true; }

private:
    com::Object m_application;
};

#if STAND_IN == 1
const char* const kProgId = "Dossara.DossaraConnector";
const QStringList kLoadedBy = {"Word", "Excel", "PowerPoint"};
#elif STAND_IN == 2
const char* const kProgId = "DossaraPane.ucLibraryPane";
const QStringList kLoadedBy;
#else
const char* const kProgId = "Test.RefuseClose";
const QStringList kLoadedBy = {"Excel"};
#endif

QString addInKey(const QString& app)
{
    return QStringLiteral("Software\\Microsoft\\Office\\%1\\Addins\\%2").arg(app, QLatin1String(kProgId));
}

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes = {{QString::fromLatin1(kProgId), [] { return com::Object::create<StandIn>(); }}};
    d.registerExtra = [](const QString&) {
        for (const QString& app : kLoadedBy) {
            win::HKEY key = 0;
            win::RegCreateKeyEx(win::HKEY_CURRENT_USER, addInKey(app), win::KEY_ALL_ACCESS, &key);
            win::RegSetValueEx(key, QStringLiteral("LoadBehavior"), win::REG_DWORD, STAND_IN == 1 ? 0 : 3);
            win::RegCloseKey(key);
        }
    };
    d.unregisterExtra = [](const QString&) {
        for (const QString& app : kLoadedBy)
            win::RegDeleteTree(win::HKEY_CURRENT_USER, addInKey(app));
    };
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)

#include "StandIn.moc"
