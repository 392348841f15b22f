#pragma once

#include <QString>

// Removes a folder with everything in it. The walk never leaves the folder: a link (to a folder or a file) is
// removed itself, never what it points to, and each folder is opened relative to its parent, so a folder swapped
// for a link during the walk is not followed either. Folders are made writable by their owner first (a
// read-only folder would keep its entries). It stops at the first entry it cannot remove and returns whether the
// folder itself is gone; false for a folder that does not exist, a relative path, "" and "/".
bool DeleteFolderTree(const QString& path);
