#include "DeployDocument.h"

#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "Settings.h"
#include "Utility_U.h"
#include "win/CodePage.h"
#include "win/DataResources.h"
#include "win/Error.h"

#include <QFileInfo>

namespace {

[[noreturn]] void refuse(const QString& what)
{
    throw win::Error(win::kErrInvalidArgument, what);
}

// Removes the temporary cipher copy however the packaging ends.
struct TempFile
{
    QString path;
    ~TempFile() { Utility_U::ForceDeleteFile(path); }
};

} // namespace

DeployRequest DeployRequest::fromTagText(const QString& text)
{
    // A quote would have ended the single quoted argument the tool is started with: the values around it
    // would not be the ones the caller meant.
    if (text.contains(QLatin1Char('"')))
        refuse(QStringLiteral("The tag text contains a double quote"));
    DeployRequest r;
    r.s = GetTagValue(text, QStringLiteral("s"));
    r.e = GetTagValue(text, QStringLiteral("e"));
    r.o = GetTagValue(text, QStringLiteral("o"));
    r.a = GetTagValue(text, QStringLiteral("a"));
    r.k = GetTagValue(text, QStringLiteral("k")).toLower();
    r.v = GetTagValue(text, QStringLiteral("v")).toLower() == QLatin1String("true");
    r.t = GetTagValue(text, QStringLiteral("t"));
    r.p = GetTagValue(text, QStringLiteral("p"));
    return r;
}

QString ViewerProgramFor(const QString& kind)
{
    if (kind == QLatin1String("excel"))
        return QStringLiteral("Sheetcase.exe");
    if (kind == QLatin1String("word"))
        return QStringLiteral("Docucase.exe");
    return QStringLiteral("Slidecase.exe");
}

QString PropertyText(const DeployRequest& r)
{
    return QStringLiteral("<k>") + r.k + QStringLiteral("</k><v>") +
           (r.v ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("</v><ext>") + r.t +
           QStringLiteral("</ext><o>") + OpenPassword::hash(r.o) + QStringLiteral("</o><p>") + r.p +
           QStringLiteral("</p>");
}

void DeployDocument(const DeployRequest& r)
{
    if (r.s.isEmpty())
        refuse(QStringLiteral("No source document (tag s) is given"));
    if (r.e.isEmpty())
        refuse(QStringLiteral("No viewer program to write (tag e) is given"));
    if (r.o.isEmpty())
        refuse(QStringLiteral("No open password (tag o) is given"));
    if (r.a.isEmpty())
        refuse(QStringLiteral("No program folder (tag a) is given"));
    const QFileInfo source(r.s);
    if (!source.isFile())
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: no such document").arg(r.s));
    const QString stub = r.a + ViewerProgramFor(r.k);
    if (!QFileInfo(stub).isFile())
        throw win::Error(win::kErrFileNotFound, QStringLiteral("%1: no such viewer program").arg(stub));

    const QString key = settings().packagingKeyText;
    QByteArray property = Crypt_U::CryptBytes(win::toAnsi(PropertyText(r)), key, true);
    property.append('\0');

    TempFile cipher{Utility_U::NewTempFileName(QStringLiteral(".tmp"))};
    Crypt_U::CryptFile(r.s, cipher.path, OpenPassword::documentKey(key, r.o), true);

    win::ResourceUpdate update(stub);
    update.update(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), win::LANG_NEUTRAL, property);
    update.updateFromFile(win::RT_RCDATA, QStringLiteral("MYFILE"), win::LANG_NEUTRAL, cipher.path);
    // One write beside e, renamed into place: e is the old file or the complete viewer, never a part of one.
    update.commitTo(r.e);
}
