#include "ConfigText.h"

#include "TConfigBO.h"
#include "win/CodePage.h"
#include "win/Error.h"

namespace configtext {
namespace {

// The most libraries a list is read back with; the ones after them are written but not read.
constexpr qsizetype kReadLibraries = 100;

QString readBack(const QString& text)
{
    return win::fromAnsi(win::toAnsi(text));
}

// The tag of the first element whose tag or value differs; "" when they are the same.
QString firstDifference(const TagValues& written, const TagValues& read)
{
    for (qsizetype i = 0; i < written.size(); ++i)
        if (i >= read.size() || written[i] != read[i])
            return written[i].first;
    return read.size() > written.size() ? read[written.size()].first : QString();
}

[[noreturn]] void refuse(const QString& what)
{
    throw win::Error(TConfigBO::kErrUnstorableValue,
                     QStringLiteral("The configuration was not saved: %1. Nothing was changed; correct the value "
                                    "and save again.")
                         .arg(what));
}

QString libraryField(const TConfigLibVO& lib, qsizetype number, const QString& tag)
{
    return QStringLiteral("the value of \"%1\" of library %2 (\"%3\") would not read back as it is, as it holds a "
                          "character that the configuration cannot store")
        .arg(tag)
        .arg(number)
        .arg(lib.name());
}

} // namespace

qsizetype unstorableAt(const QString& value)
{
    const QString back = readBack(value);
    for (qsizetype i = 0; i < value.size(); ++i)
        if (value[i] == QLatin1Char('<') || value[i] == QLatin1Char('>') || i >= back.size() ||
            back[i] != value[i])
            return i;
    return -1;
}

QString unstorableFieldMessage(const QString& field, const QString& value)
{
    const qsizetype at = unstorableAt(value);
    if (at < 0)
        return QString();
    // A character outside the basic plane is two code units: name it whole.
    const qsizetype length = value[at].isHighSurrogate() && at + 1 < value.size() ? 2 : 1;
    const QString character = value.mid(at, length);
    if (character == QLatin1String("<") || character == QLatin1String(">"))
        return QStringLiteral("\"%1\" cannot hold the character \"%2\": the configuration would read the value "
                              "back cut or changed. Please remove it.")
            .arg(field, character);
    return QStringLiteral("\"%1\" cannot hold the character \"%2\": the configuration's code page (%3) has no such "
                          "character. Please remove it.")
        .arg(field, character, QString::fromLatin1(win::ansiCodePage()));
}

void checkReadsBack(const TConfigVO& vo)
{
    TConfigVO settings;
    settings.parseXml(readBack(vo.toXml()));
    // The reader gives an empty ribbon label its default: that is the value read back, not a change.
    TConfigVO expected;
    expected.assignSettings(vo);
    if (expected.ribbonName().isEmpty())
        expected.setRibbonName(QStringLiteral("Library"));
    if (const QString tag = firstDifference(expected.tagValues(), settings.tagValues()); !tag.isEmpty())
        refuse(QStringLiteral("the value of \"%1\" would not read back as it is, as it holds a character that the "
                              "configuration cannot store")
                   .arg(tag));

    TConfigVO list;
    list.parseLibXml(readBack(vo.toLibXml()));
    const TConfigLibList& libraries = vo.libList();
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        const TConfigLibVO& lib = *libraries[i];
        if (lib.name().isEmpty())
            refuse(QStringLiteral("library %1 has no name, and a library without a name ends the list when it is "
                                  "read")
                       .arg(i + 1));
        TConfigLibVO own;
        own.parseXml(readBack(lib.toXml()));
        QString tag = firstDifference(lib.tagValues(), own.tagValues());
        // Past the libraries a list is read with, each library need only read back on its own.
        if (tag.isEmpty() && i < kReadLibraries)
            tag = i < list.libList().size() ? firstDifference(lib.tagValues(), list.libList()[i]->tagValues())
                                            : QStringLiteral("name");
        if (!tag.isEmpty())
            refuse(libraryField(lib, i + 1, tag));
    }
}

} // namespace configtext
