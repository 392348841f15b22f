/*
 * Turns the configuration record into tag text and back, and checks whether a deciphered text is
 * whole. The settings go out through tagValues and toXml and come back through parseXml, which
 * looks up each tag by name with ReadTag, so tag order does not matter. The library list has its
 * own pair, toLibXml and parseLibXml, using elements lib1, lib2, ... inside liblist. clone copies
 * the settings through assignSettings and then clones each library. The two isWhole checks look
 * only at element structure through elementRun, never at the values.
 */
#include "TConfigVO.h"

#include "CStringBuilder.h"
#include "modString.h"
#include "win/Error.h"

#include <cmath>

using modString::MakeTag;
using modString::ReadTag;

namespace {

// Upper bound of the parseLibXml loop: elements past lib100 are never read.
constexpr int kMaxLibraries = 100;

bool readFlag(const QString& xml, const QString& tag)
{
    // Matching ignores case, so "True" and "TRUE" read as true; any other text reads as false.
    return ReadTag(xml, tag).toLower() == QLatin1String("true");
}

bool isDigit(QChar c)
{
    // Only ASCII digits count; QChar::isDigit would also accept digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The number that a text begins with: leading blanks, a sign, digits, a decimal part and an exponent; 0 when the
// text does not begin with one.
double leadingNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\r') ||
                     text[i] == QLatin1Char('\n')))
        ++i;
    const qsizetype start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(text[i]))
        ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text[i]))
            ++i, ++digits;
    }
    // A sign or a point with no digit, such as "-" or ".", is not a number and reads as 0.
    if (digits == 0)
        return 0;
    // The exponent is taken only when a digit follows it. "1e+x" keeps i before the 'e' and reads
    // as 1.
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            ++j;
        if (j < n && isDigit(text[j])) {
            while (j < n && isDigit(text[j]))
                ++j;
            i = j;
        }
    }
    bool ok = false;
    // Example: " 2.5e1x" gives the slice "2.5e1", which reads as 25.
    const double value = text.mid(start, i - start).toDouble(&ok);
    // toDouble refuses only a value beyond double's range; that is an overflow like any other too large value.
    return ok ? value : HUGE_VAL;
}

qint16 readLibIndex(const QString& text)
{
    // "2.5" becomes 2 and "3.5" becomes 4. A HUGE_VAL from leadingNumber falls outside the range
    // below and throws.
    const double rounded = std::nearbyint(leadingNumber(text)); // halves to even under the default rounding mode
    // The check runs after rounding. 32767.4 is kept as 32767, but 32767.5 rounds to 32768 and
    // throws.
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw win::Error(TConfigVO::kOverflowNumber,
                         QStringLiteral("Overflow: the library number \"%1\" does not fit.").arg(text));
    return static_cast<qint16>(rounded);
}

// Whether text[from, to) is a run of complete elements "<name>value</name>", each value ending at the first
// closing text of its own name, as ReadTag reads it. Collects the names and the value ranges when asked.
bool elementRun(const QString& text, qsizetype from, qsizetype to, QStringList* names = nullptr,
                QList<std::pair<qsizetype, qsizetype>>* values = nullptr)
{
    qsizetype at = from;
    while (at < to) {
        if (text[at] != QLatin1Char('<'))
            return false;
        qsizetype nameEnd = at + 1;
        // Names are ASCII letters, digits and '_' only. A blank or an attribute before '>' fails
        // the run.
        while (nameEnd < to && (text[nameEnd].isLetterOrNumber() || text[nameEnd] == QLatin1Char('_')) &&
               text[nameEnd].unicode() < 128)
            ++nameEnd;
        if (nameEnd == at + 1 || nameEnd >= to || text[nameEnd] != QLatin1Char('>'))
            return false;
        const QString name = text.mid(at + 1, nameEnd - at - 1);
        const QString close = QStringLiteral("</") + name + QLatin1Char('>');
        const qsizetype valueStart = nameEnd + 1;
        // The first closing text wins. In "<a><a>x</a></a>" the value is "<a>x", and the trailing
        // "</a>" then fails the run.
        const qsizetype closeAt = text.indexOf(close, valueStart);
        // The closing text must end inside the range, so an element cannot extend past `to`.
        if (closeAt < 0 || closeAt + close.size() > to)
            return false;
        if (names)
            names->append(name);
        if (values)
            values->append({valueStart, closeAt});
        at = closeAt + close.size();
    }
    return true;
}

} // namespace

QString TConfigVO::toLibXml() const
{
    CStringBuilder sb;
    sb.Append(QStringLiteral("<liblist>"));
    for (qsizetype i = 0; i < m_libList.size(); ++i)
        sb.Append(MakeTag(QStringLiteral("lib") + QString::number(i + 1), m_libList[i]->toXml()));
    sb.Append(QStringLiteral("</liblist>"));
    return sb.ToString();
}

void TConfigVO::parseLibXml(const QString& xml)
{
    TConfigLibList list;
    for (int i = 1; i <= kMaxLibraries; ++i) {
        auto lib = std::make_shared<TConfigLibVO>();
        lib->parseXml(ReadTag(xml, QStringLiteral("lib") + QString::number(i)));
        // A missing or nameless element ends the list. If lib3 is absent, lib4 and later are
        // dropped.
        if (lib->name().isEmpty())
            break;
        list.append(std::move(lib));
    }
    // m_libList is replaced only after the loop has finished building the new list.
    m_libList = std::move(list);
}

TagValues TConfigVO::tagValues() const
{
    const QString yes = QStringLiteral("true");
    TagValues out;
    out.append({QStringLiteral("productName"), m_productName});
    out.append({QStringLiteral("ribbonName"), m_ribbonName});
    // Flags are written only when true; parseXml reads any other value as false.
    if (m_isWordLib)
        out.append({QStringLiteral("isWordLib"), yes});
    if (m_isExcelLib)
        out.append({QStringLiteral("isExcelLib"), yes});
    if (m_isPowerPointLib)
        out.append({QStringLiteral("isPowerPointLib"), yes});
    out.append({QStringLiteral("libIndex"), QString::number(m_libIndex)});
    if (m_isFtp)
        out.append({QStringLiteral("isFtp"), yes});
    if (m_isCrypt)
        out.append({QStringLiteral("isCrypt"), yes});
    out.append({QStringLiteral("cryptPassword"), m_cryptPassword});
    // Written only when false. parseXml treats any non-empty value as false, so the flag survives
    // a round trip.
    if (!m_isRemindPassword)
        out.append({QStringLiteral("isRemindPassword"), QStringLiteral("False")});
    return out;
}

QString TConfigVO::toXml() const
{
    CStringBuilder sb;
    for (const auto& [tag, value] : tagValues())
        sb.Append(MakeTag(tag, value));
    return sb.ToString();
}

void TConfigVO::parseXml(const QString& xml)
{
    // The only read that can fail comes first, so that a failure leaves the record as it was.
    const qint16 libIndex = readLibIndex(ReadTag(xml, QStringLiteral("libIndex")));
    m_productName = ReadTag(xml, QStringLiteral("productName"));
    m_ribbonName = ReadTag(xml, QStringLiteral("ribbonName"));
    // An empty ribbon name falls back to "Library".
    if (m_ribbonName.isEmpty())
        m_ribbonName = QStringLiteral("Library");
    m_isWordLib = readFlag(xml, QStringLiteral("isWordLib"));
    m_isExcelLib = readFlag(xml, QStringLiteral("isExcelLib"));
    m_isPowerPointLib = readFlag(xml, QStringLiteral("isPowerPointLib"));
    m_libIndex = libIndex;
    m_isFtp = readFlag(xml, QStringLiteral("isFtp"));
    m_isCrypt = readFlag(xml, QStringLiteral("isCrypt"));
    m_cryptPassword = ReadTag(xml, QStringLiteral("cryptPassword"));
    m_isRemindPassword = ReadTag(xml, QStringLiteral("isRemindPassword")).isEmpty();
}

std::shared_ptr<TConfigVO> TConfigVO::clone() const
{
    auto copy = std::make_shared<TConfigVO>();
    // Each library is cloned, so the copy shares no library object with this record.
    copy->assignSettings(*this);
    for (const auto& lib : m_libList)
        copy->m_libList.append(lib->clone());
    return copy;
}

void TConfigVO::assignSettings(const TConfigVO& other)
{
    m_productName = other.m_productName;
    m_ribbonName = other.m_ribbonName;
    m_isWordLib = other.m_isWordLib;
    m_isExcelLib = other.m_isExcelLib;
    m_isPowerPointLib = other.m_isPowerPointLib;
    m_libIndex = other.m_libIndex;
    m_isFtp = other.m_isFtp;
    m_isCrypt = other.m_isCrypt;
    m_cryptPassword = other.m_cryptPassword;
    m_isRemindPassword = other.m_isRemindPassword;
}

bool TConfigVO::isWholeConfigText(const QString& text)
{
    // The readers find each tag wherever it stands and read a missing one as its default: any order, any subset.
    // An empty text holds no configuration at all.
    return !text.isEmpty() && elementRun(text, 0, text.size());
}

bool TConfigVO::isWholeLibListText(const QString& text)
{
    const QString open = QStringLiteral("<liblist>");
    const QString close = QStringLiteral("</liblist>");
    // The size check keeps the inner range from open.size() to text.size() - close.size() from
    // running backwards.
    if (!text.startsWith(open) || !text.endsWith(close) || text.size() < open.size() + close.size())
        return false;
    QList<std::pair<qsizetype, qsizetype>> values;
    if (!elementRun(text, open.size(), text.size() - close.size(), nullptr, &values))
        return false;
    // Each lib entry's value must itself be a run of elements. An empty entry such as
    // "<lib1></lib1>" passes.
    for (const auto& [start, end] : values)
        if (!elementRun(text, start, end))
            return false;
    return true;
}
