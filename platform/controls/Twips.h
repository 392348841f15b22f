#pragma once

#include "controls/ControlsExport.h"

#include <QRect>
#include <QSize>

class QWidget;

// Places and sizes of the forms are given in twips, at 15 twips a pixel.
namespace controls {

constexpr int TwipsPerPixel = 15;

// Nearest whole pixel.
constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}
constexpr int pixelsToTwips(int pixels)
{
    return pixels * TwipsPerPixel;
}

CONTROLS_EXPORT QRect twipsRect(int left, int top, int width, int height);
CONTROLS_EXPORT QSize twipsSize(int width, int height);

// Puts a control at left,top inside its parent with the given size, all in twips.
CONTROLS_EXPORT void place(QWidget* control, int left, int top, int width, int height);

} // namespace controls
