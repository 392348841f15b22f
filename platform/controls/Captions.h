#pragma once

#include "controls/ControlsExport.h"

#include <QString>
#include <functional>

// Forms load their captions by number when they load. Which table answers is up to the program: the loader
// starts as the program's own string resources (win::LoadResString); a program whose table fills in values of
// its own sets its loader at start.
namespace controls {

using CaptionLoader = std::function<QString(int id)>;

// An empty loader puts the default back.
CONTROLS_EXPORT void setCaptionLoader(CaptionLoader loader);
CONTROLS_EXPORT QString loadCaption(int id);

} // namespace controls
