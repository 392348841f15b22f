#include "TCryptVO.h"

#include "CStringBuilder.h"
#include "modString.h"

using modString::MakeTag;
using modString::ReadTag;

TCryptVO::TCryptVO() : createtime(modString::TodayText()) {}

QString TCryptVO::toXml() const
{
    CStringBuilder sb;
    sb.Append(MakeTag(QStringLiteral("ct"), createtime));
    if (islibrary)
        sb.Append(MakeTag(QStringLiteral("lib"), QStringLiteral("true")));
    sb.Append(MakeTag(QStringLiteral("p"), password));
    sb.Append(MakeTag(QStringLiteral("t"), protectPassword));
    sb.Append(MakeTag(QStringLiteral("o"), openPassword));
    sb.Append(MakeTag(QStringLiteral("d"), decryptPassword));
    QString can;
    for (bool right : {canCopy, canFormat, canPrint, canSave, canSaveas, canUpdate})
        can.append(right ? QLatin1Char('1') : QLatin1Char('0'));
    sb.Append(MakeTag(QStringLiteral("can"), can));
    return sb.ToString();
}

void TCryptVO::parseXml(const QString& xml)
{
    createtime = ReadTag(xml, QStringLiteral("ct"));
    // Exactly "true": unlike the configuration flags, the trailer does not ignore letter case.
    islibrary = ReadTag(xml, QStringLiteral("lib")) == QLatin1String("true");
    password = ReadTag(xml, QStringLiteral("p"));
    protectPassword = ReadTag(xml, QStringLiteral("t"));
    openPassword = ReadTag(xml, QStringLiteral("o"));
    decryptPassword = ReadTag(xml, QStringLiteral("d"));
    const QString can = ReadTag(xml, QStringLiteral("can"));
    bool* rights[] = {&canCopy, &canFormat, &canPrint, &canSave, &canSaveas, &canUpdate};
    for (qsizetype i = 0; i < 6; ++i)
        *rights[i] = i < can.size() && can.at(i) == QLatin1Char('1');
}
