#pragma once

#include <QString>

namespace modSpecialFolder {

// The shell's documents folder, without a trailing separator; "" on failure.
QString GetMyDocumentsFolder();

} // namespace modSpecialFolder
