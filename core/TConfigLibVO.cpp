/*
 * Turns a library record into a tag text and back, and copies and compares records. tagValues
 * decides which fields appear and in what order; toXml only joins those pairs through MakeTag, so
 * both always agree, while parseXml reads every tag whether or not it was written.
 */
#include "TConfigLibVO.h"

#include "CStringBuilder.h"
#include "modString.h"

using modString::MakeTag;
using modString::ReadTag;

namespace {

bool readFlag(const QString& xml, const QString& tag)
{
    // Only the text "true", in any case, gives true; "yes", "1", an absent tag or any other text
    // reads as false.
    return ReadTag(xml, tag).toLower() == QLatin1String("true");
}

} // namespace

TagValues TConfigLibVO::tagValues() const
{
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    TagValues out;
    out.append({QStringLiteral("name"), m_name});
    if (m_isEncrypted) {
        out.append({QStringLiteral("isEncrypted"), yes});
        out.append({QStringLiteral("openPassword"), m_openPassword});
    } else {
        out.append({QStringLiteral("isEncrypted"), no});
    }
    if (m_isFtp) {
        out.append({QStringLiteral("isFtp"), yes});
        out.append({QStringLiteral("ftpServer"), m_ftpServer});
        out.append({QStringLiteral("ftpUser"), m_ftpUser});
        out.append({QStringLiteral("ftpPassword"), m_ftpPassword});
    } else {
        out.append({QStringLiteral("isFtp"), no});
    }
    // Written only when set: parseXml reads the missing tag as false, so the flag still
    // round-trips.
    if (m_isReadOnly)
        out.append({QStringLiteral("isReadOnly"), yes});
    out.append({QStringLiteral("rootFolder"), m_rootFolder});
    return out;
}

QString TConfigLibVO::toXml() const
{
    CStringBuilder sb;
    for (const auto& [tag, value] : tagValues())
        sb.Append(MakeTag(tag, value));
    return sb.ToString();
}

void TConfigLibVO::parseXml(const QString& xml)
{
    m_name = ReadTag(xml, QStringLiteral("name"));
    m_isFtp = readFlag(xml, QStringLiteral("isFtp"));
    m_ftpServer = ReadTag(xml, QStringLiteral("ftpServer"));
    m_ftpUser = ReadTag(xml, QStringLiteral("ftpUser"));
    m_ftpPassword = ReadTag(xml, QStringLiteral("ftpPassword"));
    m_isEncrypted = readFlag(xml, QStringLiteral("isEncrypted"));
    m_openPassword = ReadTag(xml, QStringLiteral("openPassword"));
    m_isReadOnly = readFlag(xml, QStringLiteral("isReadOnly"));
    m_rootFolder = ReadTag(xml, QStringLiteral("rootFolder"));
}

std::shared_ptr<TConfigLibVO> TConfigLibVO::clone() const
{
    auto copy = std::make_shared<TConfigLibVO>();
    // Only the record's fields are copied; the new object has no QObject parent.
    copy->assign(*this);
    return copy;
}

void TConfigLibVO::assign(const TConfigLibVO& other)
{
    m_name = other.m_name;
    m_isFtp = other.m_isFtp;
    m_ftpServer = other.m_ftpServer;
    m_ftpUser = other.m_ftpUser;
    m_ftpPassword = other.m_ftpPassword;
    m_isEncrypted = other.m_isEncrypted;
    m_openPassword = other.m_openPassword;
    m_isReadOnly = other.m_isReadOnly;
    m_rootFolder = other.m_rootFolder;
}

bool TConfigLibVO::samePlace(const TConfigLibVO& other) const
{
    // Name, flags and passwords are ignored. Two local libraries with root "D:/Docs" are the same
    // place; two FTP libraries must also share server and user, though their passwords may differ.
    if (m_isFtp != other.m_isFtp || m_rootFolder != other.m_rootFolder)
        return false;
    return !m_isFtp || (m_ftpServer == other.m_ftpServer && m_ftpUser == other.m_ftpUser);
}
