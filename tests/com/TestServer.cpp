// A small in-process server for the tests: one class, and one further registry entry of its own.
#include "com/InprocServer.h"
#include "win/Registry.h"

#include <QObject>

namespace {

class Counter : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int Value READ value)
public:
    int value() const { return m_value; }
    Q_INVOKABLE int Increment() { return ++m_value; }

private:
    int m_value = 0;
};

const QString kExtraKey = QStringLiteral("Software\\DossaraTest\\Server");

com::ServerDefinition definition()
{
    com::ServerDefinition d;
    d.classes = {{QStringLiteral("DossaraTest.Counter"), [] { return com::Object::create<Counter>(); }}};
    d.registerExtra = [](const QString& path) {
        win::HKEY key = 0;
        win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kExtraKey, win::KEY_ALL_ACCESS, &key);
        win::RegSetValueEx(key, QStringLiteral("Path"), win::REG_SZ, path);
        win::RegCloseKey(key);
    };
    d.unregisterExtra = [](const QString&) { win::RegDeleteTree(win::HKEY_CURRENT_USER, kExtraKey); };
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)

#include "TestServer.moc"
