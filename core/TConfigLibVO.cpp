#include "TConfigLibVO.h"

#include "CStringBuilder.h"
#include "modString.h"

using modString::MakeTag;
using modString::ReadTag;

namespace {

bool readFlag(const QString& xml, const QString& tag)
{
    return ReadTag(xml, tag).toLower() == QLatin1String("true");
}

} // namespace

QString TConfigLibVO::toXml() const
{
    const QString yes = QStringLiteral("true");
    const QString no = QStringLiteral("false");
    CStringBuilder sb;
    sb.Append(MakeTag(QStringLiteral("name"), m_name));
    if (m_isEncrypted) {
        sb.Append(MakeTag(QStringLiteral("isEncrypted"), yes));
        sb.Append(MakeTag(QStringLiteral("openPassword"), m_openPassword));
    } else {
        sb.Append(MakeTag(QStringLiteral("isEncrypted"), no));
    }
    if (m_isFtp) {
        sb.Append(MakeTag(QStringLiteral("isFtp"), yes));
        sb.Append(MakeTag(QStringLiteral("ftpServer"), m_ftpServer));
        sb.Append(MakeTag(QStringLiteral("ftpUser"), m_ftpUser));
        sb.Append(MakeTag(QStringLiteral("ftpPassword"), m_ftpPassword));
    } else {
        sb.Append(MakeTag(QStringLiteral("isFtp"), no));
    }
    if (m_isReadOnly)
        sb.Append(MakeTag(QStringLiteral("isReadOnly"), yes));
    sb.Append(MakeTag(QStringLiteral("rootFolder"), m_rootFolder));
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
