#include "ViewerStub.h"

#include "win/DataResources.h"
#include "win/Error.h"

#include <QFile>

namespace ViewerStub {

QString whyNotAStub(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    if (file.read(4) != QByteArray("\x7F"
                                   "ELF"))
        return QStringLiteral("not a program");
    try {
        const win::DataResources table = win::DataResources::read(path);
        for (const char* name : {"MYFILE", "MYPROPERTY"}) {
            const auto entry = table.find(win::RT_RCDATA, QLatin1String(name), kPlaceholderLanguage);
            if (!entry || entry->size != placeholder().size() || table.load(*entry) != placeholder())
                return QStringLiteral("no viewer placeholder %1").arg(QLatin1String(name));
        }
    } catch (const win::Error& e) {
        return e.description();
    }
    return {};
}

} // namespace ViewerStub
