#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace testsupport {

// Sets an environment variable for the life of the object and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::optional<QByteArray>& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    QByteArray m_name;
    std::optional<QByteArray> m_old;
};

// A test with a home of its own: HOME, the XDG folders, the temporary folder and the registry root all point
// into one fresh temporary folder, removed afterwards; its running objects on the session bus are its own.
class IsolatedTest : public ::testing::Test
{
protected:
    IsolatedTest();
    ~IsolatedTest() override;
    QString home() const { return m_root.path() + QStringLiteral("/home"); }
    QString tempRoot() const { return m_root.path() + QStringLiteral("/tmp"); }
    QString registryRoot() const { return m_root.path() + QStringLiteral("/registry"); }
    // A folder for the test's own files, ending with "/".
    QString work() const { return m_root.path() + QStringLiteral("/work/"); }

private:
    QTemporaryDir m_root;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// Makes every replacement write of a file whose path contains `pathPart` fail once `failAfter` bytes were
// written (0: the first block fails). Undone on destruction.
class WriteFailure
{
public:
    WriteFailure(const QString& pathPart, qint64 failAfter);
    ~WriteFailure();
    int failures() const { return *m_failures; }

private:
    std::shared_ptr<int> m_failures;
};

// Whether the D-Bus session bus, over which running objects and other processes' windows travel, can be reached.
// A test that needs it asserts this first, so that without a bus it fails at once with a clear message instead
// of waiting for a peer that can never answer: ASSERT_TRUE(testsupport::sessionBusReachable()).
::testing::AssertionResult sessionBusReachable();

// The number of the win::Error that a call throws; 0 when it throws none.
qint32 errorOf(const std::function<void()>& call);

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);
QByteArray patternBytes(qint64 size, unsigned seed = 1);
// The id of a process that ran and is gone (a child that ended at once), for what dead writers leave behind.
qint64 goneProcessId();
// RC4 from keystream position 0 over the key text's ANSI bytes, apart from the services under test.
QByteArray rc4(QByteArray bytes, const QString& key);

} // namespace testsupport
