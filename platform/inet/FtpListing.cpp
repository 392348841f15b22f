/*
 * Turns an FTP directory listing into FindData entries: parseListing splits the reply into lines,
 * decodes each, and passes it to the MLSD parser or to parseListLine, which takes the DOS form for
 * a line starting with a digit and the Unix form otherwise. Lines matching no form give nothing
 * and are dropped.
 */
#include "FtpListing.h"

#include "win/CodePage.h"

#include <QRegularExpression>

namespace inet {

namespace {

// Gives 1 to 12 for a month abbreviation in any case and 0 otherwise, since indexOf gives -1 for
// an unknown name: "Dec" gives 11 + 1 = 12.
int monthNumber(const QString& name)
{
    static const QStringList months = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(months.indexOf(name.toLower())) + 1;
}

std::optional<FindData> parseUnix(const QString& line, const QDateTime& now)
{
    // Owner and group are matched lazily so that the size is the number right before the month, whatever the
    // owner and group look like (or whether they are there at all).
    static const QRegularExpression re(
        QStringLiteral("^([-dlbcpsD])([-rwxsStTlL]{9})\\S*\\s+\\d+\\s+(?:.*?\\s+)?(\\d+)\\s+"
                       "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{1,2}):(\\d{2})\\s(.*)$|"
                       "^([-dlbcpsD])([-rwxsStTlL]{9})\\S*\\s+\\d+\\s+(?:.*?\\s+)?(\\d+)\\s+"
                       "([A-Za-z]{3})\\s+(\\d{1,2})\\s+(\\d{4})\\s(.*)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    // Group 1 is empty only when the year alternative matched; then base 8 moves kind,
    // permissions, size, month and day to groups 9 to 13, with the year in 14 and the name in 15.
    const bool withTime = !m.captured(1).isEmpty();
    const int base = withTime ? 0 : 8;
    const QChar kind = m.captured(base + 1).at(0);
    const QString perms = m.captured(base + 2);
    const int month = monthNumber(m.captured(base + 4));
    if (month == 0)
        return std::nullopt;
    const int day = m.captured(base + 5).toInt();
    QString name = withTime ? m.captured(8) : m.captured(15);

    FindData data;
    data.size = m.captured(base + 3).toULongLong();
    if (withTime) {
        const QTime time(m.captured(6).toInt(), m.captured(7).toInt());
        int year = now.date().year();
        QDateTime when(QDate(year, month, day), time);
        // A yearless date goes in the current year, or the one before if that lands more than a
        // day after now: with now in early January, "Dec 15" becomes last December.
        if (when.isValid() && when > now.addDays(1))
            when = QDateTime(QDate(year - 1, month, day), time);
        data.lastWriteTime = when;
    } else {
        data.lastWriteTime = QDateTime(QDate(m.captured(14).toInt(), month, day), QTime(0, 0));
    }
    if (kind == QLatin1Char('l')) {
        const qsizetype arrow = name.indexOf(QLatin1String(" -> "));
        if (arrow > 0)
            name.truncate(arrow);
    }
    if (name.isEmpty())
        return std::nullopt;
    data.fileName = name;
    if (kind == QLatin1Char('d') || kind == QLatin1Char('D'))
        data.attributes = FILE_ATTRIBUTE_DIRECTORY;
    else
        data.attributes = FILE_ATTRIBUTE_NORMAL;
    // The second permission character is the owner's write bit; without it NORMAL gives way to
    // READONLY, and a folder keeps DIRECTORY as well.
    if (perms.at(1) != QLatin1Char('w'))
        data.attributes = (data.attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
    return data;
}

std::optional<FindData> parseDos(const QString& line)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{2})-(\\d{2})-(\\d{2}|\\d{4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)\\s+(.+)$"));
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return std::nullopt;
    // Dates are month-day-year; two-digit years below 70 become 20xx, so 05 gives 2005 and 85
    // gives 1985.
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 70 ? 2000 : 1900;
    int hour = m.captured(4).toInt();
    const QString half = m.captured(6).toLower();
    // 01:30PM becomes 13:30 and 12:05AM becomes 00:05; without a marker the hour is taken as
    // given.
    if (half == QLatin1String("pm") && hour < 12)
        hour += 12;
    else if (half == QLatin1String("am") && hour == 12)
        hour = 0;
    FindData data;
    data.lastWriteTime = QDateTime(QDate(year, m.captured(1).toInt(), m.captured(2).toInt()),
                                   QTime(hour, m.captured(5).toInt()));
    if (m.captured(7) == QLatin1String("<DIR>")) {
        data.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data.attributes = FILE_ATTRIBUTE_NORMAL;
        data.size = m.captured(7).toULongLong();
    }
    data.fileName = m.captured(8);
    return data;
}

} // namespace

std::optional<FindData> parseListLine(const QString& line, const QDateTime& now)
{
    if (line.isEmpty())
        return std::nullopt;
    if (line.at(0).isDigit())
        return parseDos(line);
    return parseUnix(line, now);
}

std::optional<FindData> parseMlsdLine(const QString& line)
{
    // The facts end at the first space, which must follow a ';'; the name is everything after it,
    // inner spaces included.
    const qsizetype space = line.indexOf(QLatin1Char(' '));
    if (space <= 0 || line.at(space - 1) != QLatin1Char(';'))
        return std::nullopt;
    FindData data;
    data.fileName = line.mid(space + 1);
    if (data.fileName.isEmpty())
        return std::nullopt;
    QString type;
    QString perm;
    bool hasPerm = false;
    for (const QString& fact : line.left(space).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        if (key == QLatin1String("type")) {
            type = value.toLower();
        } else if (key == QLatin1String("size")) {
            data.size = value.toULongLong();
        } else if (key == QLatin1String("modify")) {
            // Only the first 14 characters are parsed, dropping fractional seconds; the value is
            // read as UTC, and an unreadable one leaves the time invalid.
            QDateTime utc = QDateTime::fromString(value.left(14), QStringLiteral("yyyyMMddHHmmss"));
            if (utc.isValid()) {
                utc.setTimeSpec(Qt::UTC);
                data.lastWriteTime = utc.toLocalTime();
            }
        } else if (key == QLatin1String("perm")) {
            perm = value.toLower();
            hasPerm = true;
        }
    }
    if (type == QLatin1String("cdir") || type == QLatin1String("pdir"))
        return std::nullopt;
    if (type == QLatin1String("dir")) {
        data.attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else {
        data.attributes = FILE_ATTRIBUTE_NORMAL;
        // Read-only only when a perm fact is given and grants neither write nor append; with no
        // perm fact the file stays NORMAL.
        if (hasPerm && !perm.contains(QLatin1Char('w')) && !perm.contains(QLatin1Char('a')))
            data.attributes = FILE_ATTRIBUTE_READONLY;
    }
    return data;
}

QList<FindData> parseListing(const QByteArray& body, bool mlsd, const QDateTime& now, bool utf8)
{
    QList<FindData> entries;
    // Dropping a trailing '\r' after splitting on '\n' handles CRLF and LF alike; the empty piece
    // after a final line break parses to nothing.
    for (QByteArray line : body.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = utf8 ? QString::fromUtf8(line) : win::fromAnsi(line);
        std::optional<FindData> entry = mlsd ? parseMlsdLine(text) : parseListLine(text, now);
        if (entry)
            entries.append(std::move(*entry));
    }
    return entries;
}

} // namespace inet
