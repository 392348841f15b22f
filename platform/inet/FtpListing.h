#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace inet {

constexpr quint32 FILE_ATTRIBUTE_READONLY = 0x01;
constexpr quint32 FILE_ATTRIBUTE_HIDDEN = 0x02;
constexpr quint32 FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr quint32 FILE_ATTRIBUTE_ARCHIVE = 0x20;
constexpr quint32 FILE_ATTRIBUTE_NORMAL = 0x80;

// One directory entry of a listing.
struct FindData
{
    quint32 attributes = 0;
    // The last-write time as the local time of day (a listing's own clock face; MLSD times, which are universal,
    // are turned into local time). Invalid when the listing gives none that can be read.
    QDateTime lastWriteTime;
    quint64 size = 0;
    QString fileName;
};

// One line of a LIST answer, Unix ("drwxr-xr-x 2 owner group 4096 Dec 15 10:59 name") or DOS
// ("12-15-26  10:59AM  <DIR>  name") form; nothing for lines that hold no entry ("total 8", blanks, noise).
// A time of day without a year belongs to the latest year that does not put it more than a day after `now`.
std::optional<FindData> parseListLine(const QString& line, const QDateTime& now);
// One line of an MLSD answer ("type=file;size=12;modify=20261215105900; name"); nothing for the entries of the
// folder itself and its parent (cdir, pdir) and for lines without facts.
std::optional<FindData> parseMlsdLine(const QString& line);
// A whole answer split into lines, in UTF-8 (a server that announced it) or else in the system's code page.
QList<FindData> parseListing(const QByteArray& body, bool mlsd, const QDateTime& now, bool utf8 = false);

} // namespace inet
