/*
 * Tells a document's kind from the first character after the last dot of its path; all three
 * public tests share one check.
 */
#include "POffice.h"

namespace {

bool kindIs(const QString& path, QChar letter)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot + 1 >= path.size())
        return false;
    // A dot inside a folder name is not an extension.
    if (path.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    // For example, "a/b.PPTX" gives ".P", lower-cased to ".p", so it counts as a presentation.
    return path.mid(dot, 2).toLower() == QString(QLatin1Char('.')) + letter;
}

} // namespace

bool IsExcelFile(const QString& path)
{
    return kindIs(path, QLatin1Char('x'));
}

bool IsWordFile(const QString& path)
{
    return kindIs(path, QLatin1Char('d'));
}

bool IsPowerPointFile(const QString& path)
{
    return kindIs(path, QLatin1Char('p'));
}
