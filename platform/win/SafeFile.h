#pragma once

#include "win/WinExport.h"

#include <QSaveFile>
#include <QString>
#include <functional>

namespace win {

// Writes the whole new content of a file beside it and renames it into place on commit, so that the file
// on disk is at every moment the complete old one or the complete new one. The file may be the one being read.
class WIN_EXPORT SafeFile
{
public:
    explicit SafeFile(const QString& path);
    ~SafeFile();
    bool open();
    bool write(const char* data, qint64 size);
    bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
    // Permissions the file gets when it is renamed into place (by default those of the file it replaces).
    bool setPermissions(QFileDevice::Permissions permissions);
    bool commit();
    void cancel();
    QString errorString() const;

    // Tests make writes fail: the hook sees the path and how many bytes were written before this block, and
    // answers false to fail the block. Nothing of the failed write reaches the target.
    using FaultHook = std::function<bool(const QString& path, qint64 written, qint64 size)>;
    static void setFaultHook(FaultHook hook);

    // Replaces the file with data in one step; false (file untouched) on any failure.
    static bool writeWhole(const QString& path, const QByteArray& data, QString* error = nullptr);

private:
    QSaveFile m_file;
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_error;
};

} // namespace win
