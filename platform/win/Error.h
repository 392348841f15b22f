#pragma once

#include "win/ErrorNumbers.h"
#include "win/ShownName.h"
#include "win/WinExport.h"

#include <QString>
#include <exception>
#include <string>

namespace win {

// An error with a number and a description, as the automation layer reports them.
class WIN_EXPORT Error : public std::exception
{
public:
    Error(qint32 number, QString description)
        : m_number(number), m_description(std::move(description)), m_what(m_description.toStdString())
    {
    }
    qint32 number() const noexcept { return m_number; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    qint32 m_number;
    QString m_description;
    std::string m_what;
};

// The error of a file that cannot be opened, read, written or renamed: its path and the system's reason.
inline Error pathFileAccessError(const QString& path, const QString& reason)
{
    return Error(kErrPathFileAccess, QStringLiteral("Path/File access error: %1: %2").arg(shownName(path), reason));
}

} // namespace win
