#pragma once

#include <QString>

// The message table by number, as every caption and message box of the add-in, the pane control and the
// launcher loads it. Entries that name a built-in setting follow that setting.
QString LoadResString(int id);
