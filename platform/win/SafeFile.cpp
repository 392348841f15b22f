#include "SafeFile.h"

namespace win {
namespace {
SafeFile::FaultHook g_hook;
}

SafeFile::SafeFile(const QString& path) : m_file(path) {}

SafeFile::~SafeFile()
{
    cancel();
}

bool SafeFile::open()
{
    if (!m_file.open(QIODevice::WriteOnly)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool SafeFile::write(const char* data, qint64 size)
{
    if (m_failed)
        return false;
    if (g_hook && !g_hook(m_file.fileName(), m_written, size)) {
        m_failed = true;
        m_error = QStringLiteral("Write failed");
        m_file.cancelWriting();
        return false;
    }
    if (m_file.write(data, size) != size) {
        m_failed = true;
        m_error = m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    m_written += size;
    return true;
}

bool SafeFile::setPermissions(QFileDevice::Permissions permissions)
{
    if (!m_file.isOpen() || !m_file.setPermissions(permissions)) {
        m_error = m_file.errorString();
        return false;
    }
    return true;
}

bool SafeFile::commit()
{
    if (m_failed || !m_file.isOpen())
        return false;
    if (!m_file.commit()) {
        m_error = m_file.errorString();
        m_failed = true;
        return false;
    }
    return true;
}

void SafeFile::cancel()
{
    if (m_file.isOpen()) {
        m_file.cancelWriting();
        m_file.commit(); // discards the temporary file
    }
}

QString SafeFile::errorString() const
{
    return m_error;
}

void SafeFile::setFaultHook(FaultHook hook)
{
    g_hook = std::move(hook);
}

bool SafeFile::writeWhole(const QString& path, const QByteArray& data, QString* error)
{
    SafeFile f(path);
    const bool ok = f.open() && f.write(data) && f.commit();
    if (!ok && error)
        *error = f.errorString();
    return ok;
}

} // namespace win
