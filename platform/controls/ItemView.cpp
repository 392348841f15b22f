/*
 * Loads a bitmap resource as an icon for the item views, raising an error instead of returning an
 * empty icon.
 */
#include "ItemView.h"

#include "win/Error.h"
#include "win/Resources.h"

#include <QPixmap>

namespace controls {

QIcon resourceIcon(int bitmapId)
{
    const QImage picture = win::LoadResPicture(bitmapId);
    if (picture.isNull())
        throw win::Error(kErrResourceNotFound, QStringLiteral("Resource with identifier %1 not found").arg(bitmapId));
    return QIcon(QPixmap::fromImage(picture));
}

} // namespace controls
