#include "DeployDocument.h"

#include "Crypt_U.h"
#include "GetTagValue.h"
#include "OpenPassword.h"
#include "Settings.h"
#include "Utility_U.h"
#include "ViewerStub.h"
#include "win/CodePage.h"
#include "win/DataResources.h"
#include "win/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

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

// Whether two paths name one file: the same device and inode (a hard link, a link, another spelling of the
// path). False when either does not exist.
bool sameFile(const QString& a, const QString& b)
{
    struct stat sa = {};
    struct stat sb = {};
    return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The folder that e would be written into.
QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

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

QString PropertyText(const DeployRequest& r, const QString& storedPassword)
{
    return QStringLiteral("<k>") + r.k + QStringLiteral("</k><v>") +
           (r.v ? QStringLiteral("True") : QStringLiteral("False")) + QStringLiteral("</v><ext>") + r.t +
           QStringLiteral("</ext><o>") + storedPassword + QStringLiteral("</o><p>") + r.p + QStringLiteral("</p>");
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
    // The viewer is written over whatever stands at e: never over the tool's own inputs.
    if (sameFile(r.e, r.s))
        refuse(QStringLiteral("%1: the viewer program to write is the source document").arg(r.e));
    if (sameFile(r.e, stub) || sameFile(folderOf(r.e), r.a))
        refuse(QStringLiteral("%1: the viewer program to write lies in the program folder %2").arg(r.e, r.a));
    const QString notAStub = ViewerStub::whyNotAStub(stub);
    if (!notAStub.isEmpty())
        refuse(QStringLiteral("%1 is not a viewer program (%2)").arg(stub, notAStub));

    const QString key = settings().packagingKeyText;
    const OpenPassword::Sealed password = OpenPassword::seal(r.o);
    QByteArray property = Crypt_U::CryptBytes(win::toAnsi(PropertyText(r, password.stored)), key, true);
    property.append('\0');

    TempFile cipher{Utility_U::NewTempFileName(QStringLiteral(".tmp"))};
    Crypt_U::CryptFile(r.s, cipher.path, OpenPassword::documentKey(key, password.secret), true);

    win::ResourceUpdate update(stub);
    update.update(win::RT_RCDATA, QStringLiteral("MYPROPERTY"), win::LANG_NEUTRAL, property);
    update.updateFromFile(win::RT_RCDATA, QStringLiteral("MYFILE"), win::LANG_NEUTRAL, cipher.path);
    // One write beside e, renamed into place: e is the old file or the complete viewer, never a part of one.
    update.commitTo(r.e);
}
