#pragma once

#include "win/Registry.h"

#include <QString>
#include <QVariant>

namespace modRegistry {

// Reads a text or 32-bit number value of an open key into value. Returns the registry's result code
// (0 on success), -1 for a value of another type (value unchanged).
long QueryRegistryValue(win::HKEY key, const QString& valueName, QVariant& value);
// The user's documents folder as the shell records it, ending with a separator; "" when it cannot be read.
QString GetDocumentsFolder();

} // namespace modRegistry
