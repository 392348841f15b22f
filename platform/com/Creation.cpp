/*
 * Creates objects by class name in three tiers, and registers the classes behind them. Factories
 * installed by ClassFactory come first, then a registered server library asked through its
 * comCreateObject entry, then a registered program. The program is started detached with an
 * activation token in its environment, waited for until the bus name derived from that token has
 * an owner, and then asked for its running object. The factory list is one function-local static,
 * prepended by ClassFactory's constructor, pruned by its destructor and read by createObject.
 */
#include "Creation.h"

#include "Bus.h"
#include "Running.h"
#include "win/Registry.h"

#include <QCoreApplication>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QTimer>
#include <QUuid>
#include <cerrno>
#include <signal.h>

namespace com {
namespace {

// The id lets a destructor remove exactly its own entry, even when two factories share a ProgID.
struct Factory
{
    quint64 id;
    QString progId;
    std::function<Object()> create;
};

// A function-local static is built on first use, so a ClassFactory constructed during static
// initialization of another unit still finds a list.
QList<Factory>& factories()
{
    static QList<Factory> list;
    return list;
}

quint64 g_nextFactory = 1;

const QString kInproc = QStringLiteral("InprocServer32");
const QString kLocal = QStringLiteral("LocalServer32");
const QString kSingleInstance = QStringLiteral("SingleInstance");

[[noreturn]] void cannotCreate(const QString& progId, const QString& reason)
{
    throw Error(kErrCannotCreateObject, QStringLiteral("Cannot create an object of class %1: %2").arg(progId, reason));
}

// Yields a null QString when the key or value is missing or is not REG_SZ; createLocal's argument
// loop stops on that null. An empty valueName reads the key's default value.
QString defaultValue(const QString& keyPath, const QString& valueName = {})
{
    win::HKEY key = 0;
    if (win::RegOpenKeyEx(win::HKEY_CLASSES_ROOT, keyPath, win::KEY_READ, &key) != win::ERROR_SUCCESS)
        return {};
    QVariant data;
    quint32 type = 0;
    const long rc = win::RegQueryValueEx(key, valueName, &type, &data, nullptr);
    win::RegCloseKey(key);
    return rc == win::ERROR_SUCCESS && type == win::REG_SZ ? data.toString() : QString();
}

void writeKey(const QString& keyPath, const QList<std::pair<QString, QString>>& values)
{
    win::HKEY key = 0;
    if (win::RegCreateKeyEx(win::HKEY_CLASSES_ROOT, keyPath, win::KEY_ALL_ACCESS, &key) != win::ERROR_SUCCESS)
        throw Error(win::kErrPathFileAccess, QStringLiteral("Cannot write the registry key %1").arg(keyPath));
    // Stops writing at the first failure but still closes the key before throwing.
    long rc = win::ERROR_SUCCESS;
    for (const auto& [name, value] : values)
        if (rc == win::ERROR_SUCCESS)
            rc = win::RegSetValueEx(key, name, win::REG_SZ, value);
    win::RegCloseKey(key);
    if (rc != win::ERROR_SUCCESS)
        throw Error(win::kErrPathFileAccess, QStringLiteral("Cannot write the registry key %1").arg(keyPath));
}

// A program started detached is not our child; it counts as ended once it is gone or a zombie.
bool processAlive(qint64 pid)
{
    // Signal 0 only probes. EPERM means the process exists under another user, so it counts as
    // alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    // When the stat file cannot be read, the process is assumed alive rather than failing the
    // launch.
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The state field follows the last ')', because the command name may itself hold parentheses
    // or spaces. For "12 (a) b) Z", lastIndexOf finds the ')' before " Z", and close + 2 is 'Z'.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

Object createInproc(const QString& progId, const QString& path)
{
    QLibrary library(path);
    if (!library.load())
        cannotCreate(progId, QStringLiteral("its server %1 cannot be loaded (%2)").arg(path, library.errorString()));
    using CreateFunction = qint32 (*)(const QString&, Object*, QString*);
    const auto create = reinterpret_cast<CreateFunction>(library.resolve("comCreateObject"));
    if (!create)
        cannotCreate(progId, QStringLiteral("%1 is not an in-process server").arg(path));
    // The library stays loaded: its objects and their code may outlive this call.
    Object result;
    QString error;
    // A non-zero return is thrown as its own error number with the message the server filled in.
    const qint32 rc = create(progId, &result, &error);
    if (rc != 0)
        throw Error(rc, error);
    if (result.isNull())
        cannotCreate(progId, QStringLiteral("its server returned no object"));
    return result;
}

Object createLocal(const QString& progId, const QString& program)
{
    QStringList arguments;
    // Reads Argument1, Argument2, … until the first one missing, so a gap ends the list.
    for (int i = 1;; ++i) {
        const QString arg = defaultValue(progId + QLatin1Char('\\') + kLocal, QStringLiteral("Argument%1").arg(i));
        if (arg.isNull())
            break;
        arguments << arg;
    }
    if (!QCoreApplication::instance())
        cannotCreate(progId, QStringLiteral("no application object"));
    detail::Bus& bus = detail::Bus::instance();
    if (!bus.connected())
        cannotCreate(progId, QStringLiteral("no session bus"));

    const QString token = QUuid::createUuid().toString(QUuid::Id128);
    const QString name = detail::activationBusName(token);
    // The watcher exists before the program starts, so an early registration still wakes the loop.
    QDBusServiceWatcher watcher(name, bus.connection(), QDBusServiceWatcher::WatchForRegistration);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(detail::kActivationVariable), token);
    process.setProcessEnvironment(environment);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        cannotCreate(progId, QStringLiteral("%1 cannot be started (%2)").arg(program, process.errorString()));

    // No time-out: a program may take its time to come up; it only fails when it ends without registering.
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, &loop, &QEventLoop::quit);
    // Ending the process emits nothing here, so the 100 ms timer wakes the loop to recheck
    // liveness. Either wake-up leads back to the hasOwner test.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, &QEventLoop::quit);
    poll.start(100);
    while (!bus.hasOwner(name)) {
        if (!processAlive(pid))
            cannotCreate(progId, QStringLiteral("%1 ended before its object was registered").arg(program));
        loop.exec();
    }
    return bus.fetchRunning(name, progId);
}

} // namespace

Object createObject(const QString& progId)
{
    // Matching ignores case, and the newest factory wins because the constructor prepends.
    for (const Factory& f : factories())
        if (f.progId.compare(progId, Qt::CaseInsensitive) == 0) {
            Object object = f.create();
            if (object.isNull())
                cannotCreate(progId, QStringLiteral("its factory returned no object"));
            return object;
        }
    if (const QString path = inprocServerPath(progId); !path.isEmpty())
        return createInproc(progId, path);
    if (const QString program = localServerPath(progId); !program.isEmpty()) {
        if (defaultValue(progId + QLatin1Char('\\') + kLocal, kSingleInstance) == QLatin1String("1")) {
            // For a single-instance class, any Error from getObject is taken to mean none runs,
            // and the program is started instead.
            try {
                return getObject(progId);
            } catch (const Error&) {
                // none runs: start it
            }
        }
        return createLocal(progId, program);
    }
    cannotCreate(progId, QStringLiteral("the class is not registered"));
}

void registerInprocServer(const QString& progId, const QString& libraryPath)
{
    writeKey(progId + QLatin1Char('\\') + kInproc, {{QString(), libraryPath}});
}

void registerLocalServer(const QString& progId, const QString& program, const QStringList& arguments,
                         bool singleInstance)
{
    const QString keyPath = progId + QLatin1Char('\\') + kLocal;
    // Clearing the key first drops Argument values left by an earlier registration that had more
    // arguments.
    win::RegDeleteTree(win::HKEY_CLASSES_ROOT, keyPath);
    QList<std::pair<QString, QString>> values{{QString(), program}};
    if (singleInstance)
        values.append({kSingleInstance, QStringLiteral("1")});
    for (qsizetype i = 0; i < arguments.size(); ++i)
        values.append({QStringLiteral("Argument%1").arg(i + 1), arguments[i]});
    writeKey(keyPath, values);
}

void unregisterClass(const QString& progId)
{
    // An empty name would address HKEY_CLASSES_ROOT itself.
    if (progId.isEmpty())
        return;
    win::RegDeleteTree(win::HKEY_CLASSES_ROOT, progId);
}

QString inprocServerPath(const QString& progId)
{
    return progId.isEmpty() ? QString() : defaultValue(progId + QLatin1Char('\\') + kInproc);
}

QString localServerPath(const QString& progId)
{
    return progId.isEmpty() ? QString() : defaultValue(progId + QLatin1Char('\\') + kLocal);
}

ClassFactory::ClassFactory(const QString& progId, std::function<Object()> create) : m_id(g_nextFactory++)
{
    // Prepending makes a newer factory shadow an older one of the same ProgID until the newer one
    // is destroyed.
    factories().prepend(Factory{m_id, progId, std::move(create)});
}

ClassFactory::~ClassFactory()
{
    // Removal goes by id, so an older factory of the same ProgID becomes visible again.
    factories().removeIf([this](const Factory& f) { return f.id == m_id; });
}

} // namespace com
