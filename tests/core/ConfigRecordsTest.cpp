/*
 * Tests the TConfigVO and TConfigLibVO records: how they read and write tag text with parseXml and
 * toXml, how the numbered library list goes through parseLibXml and toLibXml, access to properties
 * by name, and clone. Reading resets every field the text does not set. A flag reads true only for
 * "true" in any letter case. libIndex is rounded and range-checked to 16 bits, and an overflow
 * throws and leaves the whole record unchanged. The library list is read from lib1 upward and
 * stops at the first missing number, the first empty name, or after 100 entries. Writing leaves
 * out flags that are false and fields that a library's kind does not use.
 */
#include "TConfigLibVO.h"
#include "TConfigVO.h"
#include "win/Error.h"

#include <QVariant>
#include <gtest/gtest.h>

namespace {

// Builds one numbered library element; for example, lib(2, "b") gives
// "<lib2><name>b</name><rootFolder>/r2</rootFolder></lib2>".
QString lib(int i, const QString& name)
{
    return QStringLiteral("<lib%1><name>%2</name><rootFolder>/r%1</rootFolder></lib%1>").arg(i).arg(name);
}

} // namespace

TEST(TConfigVOTest, TextWithoutTagsReadsAsDefaults)
{
    // The three inputs are a null string, text without tags, and only an unknown tag.
    for (const QString& text : {QString(), QStringLiteral("not a tag text at all"), QStringLiteral("<x>1</x>")}) {
        TConfigVO vo;
        // Values set before parsing show that parseXml resets fields its text does not mention,
        // instead of keeping them.
        vo.setProductName("old");
        vo.setIsWordLib(true);
        vo.parseXml(text);
        EXPECT_EQ(vo.productName(), QString());
        // A missing ribbon name reads as "Library", and a missing reminder flag reads as true.
        EXPECT_EQ(vo.ribbonName(), QString("Library"));
        EXPECT_FALSE(vo.isWordLib() || vo.isExcelLib() || vo.isPowerPointLib() || vo.isFtp() || vo.isCrypt());
        EXPECT_EQ(vo.libIndex(), 0);
        EXPECT_EQ(vo.cryptPassword(), QString());
        EXPECT_TRUE(vo.isRemindPassword());
    }
}

TEST(TConfigVOTest, FlagSpellings)
{
    struct Case
    {
        const char* value;
        bool expected;
    };
    // Any letter case of "true" counts as true. Surrounding spaces, "1", "yes" and an empty value
    // all read as false.
    const Case cases[] = {{"true", true},   {"TRUE", true}, {"True", true}, {"tRuE", true}, {" true", false},
                          {"true ", false}, {"1", false},   {"yes", false}, {"", false},    {"False", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        TConfigVO vo;
        QString text;
        for (const char* tag : {"isWordLib", "isExcelLib", "isPowerPointLib", "isFtp", "isCrypt"})
            text += QStringLiteral("<%1>%2</%1>").arg(tag, c.value);
        vo.parseXml(text);
        EXPECT_EQ(vo.isWordLib(), c.expected);
        EXPECT_EQ(vo.isExcelLib(), c.expected);
        EXPECT_EQ(vo.isPowerPointLib(), c.expected);
        EXPECT_EQ(vo.isFtp(), c.expected);
        EXPECT_EQ(vo.isCrypt(), c.expected);

        TConfigLibVO libVo;
        // TConfigLibVO's flags follow the same spelling rule.
        libVo.parseXml(QStringLiteral("<name>n</name><isFtp>%1</isFtp><isEncrypted>%1</isEncrypted>"
                                      "<isReadOnly>%1</isReadOnly>")
                           .arg(c.value));
        EXPECT_EQ(libVo.isFtp(), c.expected);
        EXPECT_EQ(libVo.isEncrypted(), c.expected);
        EXPECT_EQ(libVo.isReadOnly(), c.expected);
    }
}

TEST(TConfigVOTest, ReminderFlagIsStoredOnlyAsFalse)
{
    struct Case
    {
        const char* text;
        bool expected;
    };
    // A missing or empty reminder tag reads as true. Any other content, even "True", reads as
    // false, so the tag's presence with content is what turns the reminder off.
    const Case cases[] = {{"", true},
                          {"<isRemindPassword></isRemindPassword>", true},
                          {"<isRemindPassword>False</isRemindPassword>", false},
                          {"<isRemindPassword>True</isRemindPassword>", false},
                          {"<isRemindPassword>x</isRemindPassword>", false}};
    for (const Case& c : cases) {
        TConfigVO vo;
        vo.parseXml(c.text);
        EXPECT_EQ(vo.isRemindPassword(), c.expected) << c.text;
    }
    TConfigVO vo;
    vo.setIsRemindPassword(true);
    // toXml writes the reminder tag only when the flag is false, which matches how it is read
    // back.
    EXPECT_FALSE(vo.toXml().contains("isRemindPassword"));
    vo.setIsRemindPassword(false);
    EXPECT_TRUE(vo.toXml().endsWith("<isRemindPassword>False</isRemindPassword>"));
}

TEST(TConfigVOTest, LibIndexValues)
{
    struct Case
    {
        const char* value;
        qint16 expected;
    };
    // Leading spaces and a sign are accepted, and text after the number is ignored. Fractions
    // round half to even: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2 and .5 gives 0. "1e2" gives 100,
    // while "1e" and "0x10" stop reading after their leading digit.
    const Case cases[] = {{"2", 2},           {"", 0},      {"x", 0},         {"-3", -3},
                          {"+4", 4},          {" 7", 7},    {"7abc", 7},      {"2.5", 2},
                          {"3.5", 4},         {"-2.5", -2}, {"2.6", 3},       {"1e2", 100},
                          {"1e", 1},          {".5", 0},    {"32767", 32767}, {"-32768", -32768},
                          {"32767.4", 32767}, {"-", 0},     {"0x10", 0}};
    for (const Case& c : cases) {
        TConfigVO vo;
        vo.parseXml(QStringLiteral("<libIndex>%1</libIndex>").arg(c.value));
        EXPECT_EQ(vo.libIndex(), c.expected) << c.value;
    }
}

TEST(TConfigVOTest, LibIndexOutside16BitsIsAnOverflowAndChangesNothing)
{
    // Each value rounds to a number outside -32768..32767. For example, 32767.5 rounds half to
    // even to 32768.
    for (const char* value : {"32768", "-32769", "32767.5", "1e10", "1e999", "99999999999999999999"}) {
        SCOPED_TRACE(value);
        TConfigVO vo;
        vo.setProductName("kept");
        vo.setLibIndex(3);
        try {
            // productName comes before libIndex in the text, yet it is kept as "kept". So a failed
            // parse changes no field, not even those read before the error.
            vo.parseXml(QStringLiteral("<productName>new</productName><libIndex>%1</libIndex>").arg(value));
            ADD_FAILURE() << "no error";
        } catch (const win::Error& e) {
            // The overflow shows up as win::Error with TConfigVO::kOverflowNumber.
            EXPECT_EQ(e.number(), TConfigVO::kOverflowNumber);
        }
        EXPECT_EQ(vo.productName(), QString("kept"));
        EXPECT_EQ(vo.libIndex(), 3);
    }
}

TEST(TConfigVOTest, WritesElementsInOrderAndFlagsOnlyWhenSet)
{
    TConfigVO vo;
    // A default record already writes the reminder tag as False. So its flag starts false, unlike
    // a record read from empty text, where it reads true.
    EXPECT_EQ(vo.toXml(), QString("<productName></productName><ribbonName></ribbonName><libIndex>0</libIndex>"
                                  "<cryptPassword></cryptPassword><isRemindPassword>False</isRemindPassword>"));
    vo.setProductName("P");
    vo.setRibbonName("R");
    vo.setIsWordLib(true);
    vo.setIsExcelLib(true);
    vo.setIsPowerPointLib(true);
    vo.setLibIndex(-12);
    vo.setIsFtp(true);
    vo.setIsCrypt(true);
    vo.setCryptPassword("c<&>");
    vo.setIsRemindPassword(true);
    vo.libList().append(std::make_shared<TConfigLibVO>());
    const QString xml = vo.toXml();
    // The order of elements is fixed, and each flag appears only when it is true. The crypt
    // password "c<&>" is written as it is, without escaping.
    EXPECT_EQ(xml, QString("<productName>P</productName><ribbonName>R</ribbonName><isWordLib>true</isWordLib>"
                           "<isExcelLib>true</isExcelLib><isPowerPointLib>true</isPowerPointLib>"
                           "<libIndex>-12</libIndex><isFtp>true</isFtp><isCrypt>true</isCrypt>"
                           "<cryptPassword>c<&></cryptPassword>"));

    TConfigVO back;
    back.parseXml(xml);
    // Reading the written text back gives the same text. The library list is not part of toXml, so
    // the record read back has no libraries.
    EXPECT_EQ(back.toXml(), xml);
    EXPECT_TRUE(back.libList().isEmpty());
}

TEST(TConfigLibVOTest, WritesOnlyTheFieldsItsKindUses)
{
    TConfigLibVO local;
    local.setName("L");
    local.setOpenPassword("unused");
    local.setFtpServer("unused");
    local.setFtpUser("unused");
    local.setFtpPassword("unused");
    local.setRootFolder("/docs/l");
    // A local, unencrypted library writes only its name, both kind flags and its root. The open
    // password and the FTP fields are dropped, and isReadOnly is left out while false.
    EXPECT_EQ(
        local.toXml(),
        QString("<name>L</name><isEncrypted>false</isEncrypted><isFtp>false</isFtp><rootFolder>/docs/l</rootFolder>"));
    TConfigLibVO localBack;
    localBack.parseXml(local.toXml());
    // Fields left out of the text read back empty, so values set only in memory are lost across a
    // write and read.
    EXPECT_EQ(localBack.openPassword(), QString());
    EXPECT_EQ(localBack.ftpServer(), QString());
    EXPECT_EQ(localBack.ftpUser(), QString());
    EXPECT_EQ(localBack.ftpPassword(), QString());
    EXPECT_EQ(localBack.rootFolder(), QString("/docs/l"));

    TConfigLibVO ftp;
    ftp.setName("F");
    ftp.setIsEncrypted(true);
    ftp.setOpenPassword("pw");
    ftp.setIsFtp(true);
    ftp.setFtpServer("s");
    ftp.setFtpUser("u");
    ftp.setFtpPassword("p");
    ftp.setIsReadOnly(true);
    ftp.setRootFolder("/r");
    const QString xml = ftp.toXml();
    // An encrypted FTP library adds its open password, its three FTP fields and isReadOnly when
    // that flag is set.
    EXPECT_EQ(xml, QString("<name>F</name><isEncrypted>true</isEncrypted><openPassword>pw</openPassword>"
                           "<isFtp>true</isFtp><ftpServer>s</ftpServer><ftpUser>u</ftpUser><ftpPassword>p</ftpPassword>"
                           "<isReadOnly>true</isReadOnly><rootFolder>/r</rootFolder>"));
    TConfigLibVO back;
    back.setName("stale");
    back.parseXml(xml);
    EXPECT_EQ(back.toXml(), xml);
    // Parsing empty text resets every field, including the name read just before.
    back.parseXml(QString());
    EXPECT_EQ(back.name(), QString());
    EXPECT_FALSE(back.isFtp() || back.isEncrypted() || back.isReadOnly());
}

TEST(TConfigVOTest, LibraryListReading)
{
    struct Case
    {
        const char* what;
        QString xml;
        QStringList names;
    };
    // A "liblist" wrapper is optional. Reading starts at lib1 and stops at the first missing
    // number or the first empty name. The order of elements in the text does not matter, and lib10
    // is not taken for lib1.
    const Case cases[] = {
        {"no list", QString(), {}},
        {"two", "<liblist>" + lib(1, "a") + lib(2, "b") + "</liblist>", {"a", "b"}},
        {"gap after the first", lib(1, "a") + lib(3, "c"), {"a"}},
        {"no first", lib(2, "b"), {}},
        {"empty name ends the list", lib(1, "a") + lib(2, "") + lib(3, "c"), {"a"}},
        {"lib1 is not lib10", lib(10, "ten"), {}},
        {"order of elements does not matter", lib(2, "b") + lib(1, "a"), {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TConfigVO vo;
        // The library added before parsing is gone in every case, so parseLibXml replaces the
        // whole list.
        vo.libList().append(std::make_shared<TConfigLibVO>());
        vo.parseLibXml(c.xml);
        QStringList names;
        for (const auto& l : vo.libList())
            names << l->name();
        EXPECT_EQ(names, c.names);
    }
}

TEST(TConfigVOTest, EveryLibraryIsWrittenAndTheFirstHundredRead)
{
    TConfigVO vo;
    // An empty list still writes its wrapper.
    EXPECT_EQ(vo.toLibXml(), QString("<liblist></liblist>"));
    for (int i = 1; i <= 101; ++i) {
        auto l = std::make_shared<TConfigLibVO>();
        l->setName(QString::number(i));
        vo.libList().append(l);
    }
    // All 101 libraries are written, numbered from 1.
    const QString xml = vo.toLibXml();
    EXPECT_TRUE(xml.startsWith("<liblist><lib1><name>1</name>"));
    EXPECT_TRUE(xml.contains("<lib101><name>101</name>"));
    EXPECT_TRUE(xml.endsWith("</lib101></liblist>"));

    TConfigVO back;
    back.parseLibXml(xml);
    // Reading stops after 100 entries, so library 101 is dropped: the list holds names "1" to
    // "100".
    ASSERT_EQ(back.libList().size(), 100);
    EXPECT_EQ(back.libList().first()->name(), QString("1"));
    EXPECT_EQ(back.libList().last()->name(), QString("100"));
}

TEST(TConfigVOTest, PropertiesAreReachableByName)
{
    TConfigVO vo;
    for (const char* flag : {"isWordLib", "isExcelLib", "isPowerPointLib", "isFtp", "isCrypt", "isRemindPassword"}) {
        // Each name must be accepted by setProperty and read back through property.
        ASSERT_TRUE(vo.setProperty(flag, true)) << flag;
        EXPECT_EQ(vo.property(flag), QVariant(true)) << flag;
    }
    ASSERT_TRUE(vo.setProperty("libIndex", 7));
    EXPECT_EQ(vo.libIndex(), 7);
    ASSERT_TRUE(vo.setProperty("productName", "P"));
    EXPECT_EQ(vo.productName(), QString("P"));

    TConfigLibVO libVo;
    ASSERT_TRUE(libVo.setProperty("isEncrypted", true));
    ASSERT_TRUE(libVo.setProperty("isReadOnly", true));
    ASSERT_TRUE(libVo.setProperty("name", "n"));
    EXPECT_TRUE(libVo.isEncrypted() && libVo.isReadOnly());
    EXPECT_EQ(libVo.property("name"), QVariant(QString("n")));
}

TEST(TConfigVOTest, CloneCopiesTheLibrariesToo)
{
    TConfigVO vo;
    vo.setProductName("P");
    vo.setLibIndex(1);
    auto l = std::make_shared<TConfigLibVO>();
    l->setName("a");
    vo.libList().append(l);
    // clone copies each library as a new object, so renaming or adding libraries in the copy
    // leaves the original and its library untouched.
    const auto copy = vo.clone();
    copy->libList().first()->setName("changed");
    copy->libList().append(std::make_shared<TConfigLibVO>());
    EXPECT_EQ(vo.libList().size(), 1);
    EXPECT_EQ(l->name(), QString("a"));
    // The settings text still matches, because toXml leaves out the library list.
    EXPECT_EQ(copy->toXml(), vo.toXml());
}
