// A small in-process server built twice, as two modules of one process (the way the add-in and the pane control
// share OfficeHost). Each copy reaches the platform state only through the platform libraries it links.
#include "com/InprocServer.h"
#include "controls/MessageBox.h"
#include "controls/TreeView.h"
#include "win/CodePage.h"
#include "win/Registry.h"

#include <QObject>

namespace {

class ModuleProbe : public QObject
{
    Q_OBJECT
public:
    // A tree made by this module, owned by the caller.
    Q_INVOKABLE QObject* MakeTree() { return new controls::TreeView; }
    // Adds a node to a tree that another module made; false when this module does not know its type.
    Q_INVOKABLE bool AddNode(QObject* tree, const QString& key, const QString& text)
    {
        auto* view = qobject_cast<controls::TreeView*>(tree);
        if (!view)
            return false;
        view->Nodes().Add({}, 0, key, text, 0);
        return true;
    }
    Q_INVOKABLE qulonglong CreateKey(const QString& subKey)
    {
        win::HKEY key = 0;
        return win::RegCreateKeyEx(win::HKEY_CURRENT_USER, subKey, win::KEY_ALL_ACCESS, &key) == win::ERROR_SUCCESS
                   ? key
                   : 0;
    }
    // Writes through a handle that may have been opened in another module.
    Q_INVOKABLE int SetValue(qulonglong key, const QString& name, const QString& value)
    {
        return static_cast<int>(win::RegSetValueEx(key, name, win::REG_SZ, value));
    }
    Q_INVOKABLE int CloseKey(qulonglong key) { return static_cast<int>(win::RegCloseKey(key)); }
    Q_INVOKABLE QString CodePage() { return QString::fromLatin1(win::ansiCodePage()); }
    Q_INVOKABLE int AskYesNo(const QString& text)
    {
        return static_cast<int>(controls::MsgBox(text, controls::MsgButtons::YesNo, QStringLiteral("Module")));
    }
};

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes = {{QStringLiteral(MODULE_PROGID), [] { return com::Object::create<ModuleProbe>(); }}};
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)

#include "SharedModule.moc"
