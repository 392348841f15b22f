/*
 * Turns form positions and sizes given in twips into whole-pixel Qt rectangles and sizes, and sets
 * a widget's geometry from them.
 */
#include "Twips.h"

#include <QWidget>

namespace controls {

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QSize twipsSize(int width, int height)
{
    return QSize(twipsToPixels(width), twipsToPixels(height));
}

void place(QWidget* control, int left, int top, int width, int height)
{
    control->setGeometry(twipsRect(left, top, width, height));
}

} // namespace controls
