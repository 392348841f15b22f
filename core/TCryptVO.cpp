/*
 * Turns the trailer record into its tag text and back. toXml writes the tags ct, lib (only when
 * true), p, t, o, d and a six-digit can field, and parseXml reads the same tags through
 * modString::ReadTag.
 */
#include "TCryptVO.h"

#include "modString.h"

using modString::ReadTag;

TCryptVO::TCryptVO() : createtime(modString::TodayText()) {}

QString TCryptVO::toXml() const
{
    // Built in one buffer: a lock change writes this record for every document of a library.
    QString xml;
    // The fixed part is the tag names plus "true" and the six digits: 9 (ct) + 15 (lib) + 4 × 7
    // (p, t, o, d) + 17 (can) = 69 characters, so 96 covers it and the variable fields are added
    // on top.
    xml.reserve(96 + createtime.size() + password.size() + protectPassword.size() + openPassword.size() +
                decryptPassword.size());
    auto tag = [&xml](QLatin1StringView name, QStringView value) {
        xml.append(QLatin1Char('<')).append(name).append(QLatin1Char('>')).append(value);
        xml.append(QLatin1String("</")).append(name).append(QLatin1Char('>'));
    };
    tag(QLatin1StringView("ct"), createtime);
    if (islibrary)
        tag(QLatin1StringView("lib"), u"true");
    tag(QLatin1StringView("p"), password);
    tag(QLatin1StringView("t"), protectPassword);
    tag(QLatin1StringView("o"), openPassword);
    tag(QLatin1StringView("d"), decryptPassword);
    // One digit per right, in the order canCopy, canFormat, canPrint, canSave, canSaveas,
    // canUpdate: copy and print alone give "101000".
    QChar can[6];
    qsizetype i = 0;
    for (bool right : {canCopy, canFormat, canPrint, canSave, canSaveas, canUpdate})
        can[i++] = right ? QLatin1Char('1') : QLatin1Char('0');
    tag(QLatin1StringView("can"), QStringView(can, 6));
    return xml;
}

void TCryptVO::parseXml(const QString& xml)
{
    createtime = ReadTag(xml, u"<ct>", u"</ct>");
    // Exactly "true": unlike the configuration flags, the trailer does not ignore letter case.
    islibrary = ReadTag(xml, u"<lib>", u"</lib>") == QLatin1String("true");
    password = ReadTag(xml, u"<p>", u"</p>");
    protectPassword = ReadTag(xml, u"<t>", u"</t>");
    openPassword = ReadTag(xml, u"<o>", u"</o>");
    decryptPassword = ReadTag(xml, u"<d>", u"</d>");
    const QString can = ReadTag(xml, u"<can>", u"</can>");
    bool* rights[] = {&canCopy, &canFormat, &canPrint, &canSave, &canSaveas, &canUpdate};
    for (qsizetype i = 0; i < 6; ++i)
        *rights[i] = i < can.size() && can.at(i) == QLatin1Char('1');
}
