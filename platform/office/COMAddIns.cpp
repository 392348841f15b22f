#include "office/COMAddIns.h"

#include "win/Error.h"

namespace office {

COMAddIn::COMAddIn(const QString& progId, const QString& description, QObject* parent)
    : QObject(parent), m_progId(progId), m_description(description)
{
}

QObject* COMAddIns::Item(const QVariant& index) const
{
    const auto all = list();
    if (index.typeId() == QMetaType::QString) {
        for (COMAddIn* a : all) {
            if (a->ProgId().compare(index.toString(), Qt::CaseInsensitive) == 0)
                return a;
        }
    } else {
        const int i = index.toInt();
        if (i >= 1 && i <= all.size())
            return all[i - 1];
    }
    throw win::Error(win::kErrSubscriptOutOfRange, QStringLiteral("The requested member of the collection does "
                                                                  "not exist."));
}

COMAddIn* COMAddIns::add(const QString& progId, const QString& description)
{
    auto* addIn = new COMAddIn(progId, description, this);
    m_items << addIn;
    return addIn;
}

QList<COMAddIn*> COMAddIns::list() const
{
    QList<COMAddIn*> result;
    for (const auto& a : m_items) {
        if (a)
            result << a;
    }
    return result;
}

} // namespace office
