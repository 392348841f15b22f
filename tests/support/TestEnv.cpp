/*
 * Gives each test its own environment and small helpers. ScopedEnv sets or unsets one variable and
 * restores its earlier state when destroyed. IsolatedTest stacks several of them so that home,
 * temporary files, registry root and bus scope lie in the test's own folders. WriteFailure
 * installs a SafeFile fault hook that fails selected writes and counts the failures. The free
 * functions read and write files, map calls to win::Error numbers, give a pid of an ended process,
 * make repeatable bytes, check the session bus and apply RC4.
 */
#include "TestEnv.h"

#include "crypt/Rc4.h"
#include "win/CodePage.h"
#include "win/Error.h"
#include "win/SafeFile.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

ScopedEnv::ScopedEnv(const char* name, const std::optional<QByteArray>& value) : m_name(name)
{
    // Unset and set-but-empty are kept apart, so the destructor unsets a variable that was unset
    // before instead of leaving it empty.
    if (qEnvironmentVariableIsSet(name))
        m_old = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_old)
        qputenv(m_name.constData(), *m_old);
    else
        qunsetenv(m_name.constData());
}

IsolatedTest::IsolatedTest()
{
    QDir().mkpath(home());
    QDir().mkpath(tempRoot());
    QDir().mkpath(work());
    m_env.push_back(std::make_unique<ScopedEnv>("HOME", QFile::encodeName(home())));
    // These are unset so that the paths derived from them fall back to locations under the new
    // HOME.
    for (const char* name :
         {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "XDG_DOCUMENTS_DIR"})
        m_env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    m_env.push_back(std::make_unique<ScopedEnv>("TMPDIR", QFile::encodeName(tempRoot())));
    m_env.push_back(std::make_unique<ScopedEnv>("WIN_REGISTRY_ROOT", QFile::encodeName(registryRoot())));
    // Running objects and windows that a test registers on the shared session bus stay within that test. The
    // random part keeps a later test whose process reuses a pid apart from anything an earlier one left.
    static int s_tests = 0;
    m_env.push_back(std::make_unique<ScopedEnv>(
        "DOSSARA_COM_SCOPE", QByteArray("T") + QByteArray::number(QCoreApplication::applicationPid()) + "_" +
                                 QByteArray::number(++s_tests) + "_" +
                                 QByteArray::number(QRandomGenerator::global()->generate(), 16)));
    // Qt's test mode would move the standard paths to its own test folders. Keeping it off leaves
    // them derived from the HOME set above.
    QStandardPaths::setTestModeEnabled(false);
}

IsolatedTest::~IsolatedTest() = default;

WriteFailure::WriteFailure(const QString& pathPart, qint64 failAfter) : m_failures(std::make_shared<int>(0))
{
    // The lambda holds its own share of the counter, so each failure is counted in the same int
    // however the hook is stored.
    auto failures = m_failures;
    win::SafeFile::setFaultHook([pathPart, failAfter, failures](const QString& path, qint64 written, qint64 size) {
        // Writes to other paths always pass. Example: with failAfter 100, a write of 30 bytes
        // after 80 written reaches 110 and fails, while one of 20 reaches exactly 100 and passes.
        if (!path.contains(pathPart) || written + size <= failAfter)
            return true;
        ++*failures;
        return false;
    });
}

WriteFailure::~WriteFailure()
{
    win::SafeFile::setFaultHook({});
}

qint32 errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const win::Error& e) {
        return e.number();
    }
    // 0 when the call throws no win::Error; any other exception passes through.
    return 0;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        ADD_FAILURE() << "cannot write " << path.toStdString();
    // After a failed open the write does nothing; the failure has already been reported.
    f.write(data);
}

qint64 goneProcessId()
{
    // The child exits at once and is reaped. Its pid then belongs to no process until the system
    // hands it out again.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

QByteArray patternBytes(qint64 size, unsigned seed)
{
    QByteArray out(size, Qt::Uninitialized);
    // A linear congruential sequence: the same seed and size always give the same bytes. With seed
    // 0, x starts at 1 and the first step gives 1103527590; shifted right by 16 that is 16838, and
    // its low byte 198 becomes the first byte.
    unsigned x = seed * 2654435761u + 1;
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = static_cast<char>(x >> 16);
    }
    return out;
}

::testing::AssertionResult sessionBusReachable()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no D-Bus session bus can be reached ("
                                         << bus.lastError().message().toStdString()
                                         << "); run the tests under dbus-run-session, as scripts/test.sh does";
}

QByteArray rc4(QByteArray bytes, const QString& key)
{
    // The key is turned into bytes through the ANSI code page, so the stream depends on the key's
    // text as that code page encodes it.
    const QByteArray k = win::toAnsi(key);
    wincrypt::Rc4 stream(reinterpret_cast<const std::uint8_t*>(k.constData()), static_cast<std::size_t>(k.size()));
    stream.process(bytes.data(), static_cast<std::size_t>(bytes.size()));
    return bytes;
}

} // namespace testsupport
