#pragma once

#include <QString>

// Puts a copy of the file `plain` at stem + suffix, never over a file that a viewer did not write there: when
// that name is taken, the copy goes under the first free name stem + " (2)" + suffix, " (3)", and so on. A file
// found under one of these names that holds exactly the same bytes is an earlier copy of the same document and
// is used as it stands. The copy is written whole beside its place first, readable by its owner only.
// Returns the path of the copy; throws win::Error (naming the path) when none can be written.
QString PlaceCopy(const QString& plain, const QString& stem, const QString& suffix);
