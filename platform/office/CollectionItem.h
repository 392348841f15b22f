#pragma once

#include "win/Error.h"

#include <QList>
#include <QString>
#include <QVariant>

namespace office {

[[noreturn]] inline void noSuchMember()
{
    throw win::Error(win::kErrSubscriptOutOfRange, QStringLiteral("The requested member of the collection does not "
                                                                  "exist."));
}

// Item(index) of a collection: a text finds the member by name without regard to letter case, a number counts
// from 1.
template <class T, class NameOf> T* collectionItem(const QList<T*>& all, const QVariant& index, NameOf nameOf)
{
    if (index.typeId() == QMetaType::QString) {
        for (T* member : all) {
            if (nameOf(member).compare(index.toString(), Qt::CaseInsensitive) == 0)
                return member;
        }
    } else {
        const int i = index.toInt();
        if (i >= 1 && i <= all.size())
            return all[i - 1];
    }
    noSuchMember();
}

} // namespace office
