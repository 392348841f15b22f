#include "TConfigVO.h"

#include "CStringBuilder.h"
#include "modString.h"
#include "win/Error.h"

#include <cmath>

using modString::MakeTag;
using modString::ReadTag;

namespace {

constexpr int kMaxLibraries = 100;

bool readFlag(const QString& xml, const QString& tag)
{
    return ReadTag(xml, tag).toLower() == QLatin1String("true");
}

bool isDigit(QChar c)
{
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
    if (digits == 0)
        return 0;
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
    const double value = text.mid(start, i - start).toDouble(&ok);
    // toDouble refuses only a value beyond double's range; that is an overflow like any other too large value.
    return ok ? value : HUGE_VAL;
}

qint16 readLibIndex(const QString& text)
{
    const double rounded = std::nearbyint(leadingNumber(text)); // halves to even under the default rounding mode
    if (!(rounded >= -32768.0 && rounded <= 32767.0))
        throw win::Error(TConfigVO::kOverflowNumber,
                         QStringLiteral("Overflow: the library number \"%1\" does not fit.").arg(text));
    return static_cast<qint16>(rounded);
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
        if (lib->name().isEmpty())
            break;
        list.append(std::move(lib));
    }
    m_libList = std::move(list);
}

QString TConfigVO::toXml() const
{
    const QString yes = QStringLiteral("true");
    CStringBuilder sb;
    sb.Append(MakeTag(QStringLiteral("productName"), m_productName));
    sb.Append(MakeTag(QStringLiteral("ribbonName"), m_ribbonName));
    if (m_isWordLib)
        sb.Append(MakeTag(QStringLiteral("isWordLib"), yes));
    if (m_isExcelLib)
        sb.Append(MakeTag(QStringLiteral("isExcelLib"), yes));
    if (m_isPowerPointLib)
        sb.Append(MakeTag(QStringLiteral("isPowerPointLib"), yes));
    sb.Append(MakeTag(QStringLiteral("libIndex"), QString::number(m_libIndex)));
    if (m_isFtp)
        sb.Append(MakeTag(QStringLiteral("isFtp"), yes));
    if (m_isCrypt)
        sb.Append(MakeTag(QStringLiteral("isCrypt"), yes));
    sb.Append(MakeTag(QStringLiteral("cryptPassword"), m_cryptPassword));
    if (!m_isRemindPassword)
        sb.Append(MakeTag(QStringLiteral("isRemindPassword"), QStringLiteral("False")));
    return sb.ToString();
}

void TConfigVO::parseXml(const QString& xml)
{
    // The only read that can fail comes first, so that a failure leaves the record as it was.
    const qint16 libIndex = readLibIndex(ReadTag(xml, QStringLiteral("libIndex")));
    m_productName = ReadTag(xml, QStringLiteral("productName"));
    m_ribbonName = ReadTag(xml, QStringLiteral("ribbonName"));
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
    copy->m_productName = m_productName;
    copy->m_ribbonName = m_ribbonName;
    copy->m_isWordLib = m_isWordLib;
    copy->m_isExcelLib = m_isExcelLib;
    copy->m_isPowerPointLib = m_isPowerPointLib;
    copy->m_libIndex = m_libIndex;
    for (const auto& lib : m_libList)
        copy->m_libList.append(lib->clone());
    copy->m_isFtp = m_isFtp;
    copy->m_isCrypt = m_isCrypt;
    copy->m_cryptPassword = m_cryptPassword;
    copy->m_isRemindPassword = m_isRemindPassword;
    return copy;
}
