// A small in-process server for the tests: one class, and one further registry entry of its own.
#include "com/Creation.h"
#include "com/InprocServer.h"
#include "win/Registry.h"

#include <QFileInfo>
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
    // Besides the class every copy shares, each copy of the library (by its file name) registers a class and a
    // value of its own, so that what copies registered at once can be told apart.
    d.registerExtra = [](const QString& path) {
        const QString copy = QFileInfo(path).completeBaseName();
        win::HKEY key = 0;
        win::RegCreateKeyEx(win::HKEY_CURRENT_USER, kExtraKey, win::KEY_ALL_ACCESS, &key);
        win::RegSetValueEx(key, QStringLiteral("Path"), win::REG_SZ, path);
        win::RegSetValueEx(key, copy, win::REG_SZ, path);
        win::RegCloseKey(key);
        com::registerInprocServer(QStringLiteral("DossaraTest.") + copy, path);
    };
    d.unregisterExtra = [](const QString& path) {
        win::RegDeleteTree(win::HKEY_CURRENT_USER, kExtraKey);
        com::unregisterClass(QStringLiteral("DossaraTest.") + QFileInfo(path).completeBaseName());
    };
    return d;
}

} // namespace

DOSSARA_INPROC_SERVER(definition)

#include "TestServer.moc"
