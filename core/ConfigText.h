#pragma once

#include "TConfigVO.h"

#include <QString>

// What lib.dat and list.dat can carry. Their tag texts have no escaping and are stored in the configuration's
// code page, so a value holding "<" or ">" can open or end an element that a reader then finds, and a character
// outside the code page is stored as "?": neither reads back as it was written.
namespace configtext {

// The position of the first character of value that the files cannot carry; -1 when there is none.
qsizetype unstorableAt(const QString& value);
// The message of a field whose value holds such a character (the field named as its caption shows it);
// "" when the value can be stored.
QString unstorableFieldMessage(const QString& field, const QString& value);

// Throws win::Error (kErrUnstorableValue), naming the library and the field, when the texts that lib.dat and
// list.dat would get from vo do not read back to the same records: a value that a reader would cut, move into
// another field or change, or a library without a name, which ends the list on reading.
void checkReadsBack(const TConfigVO& vo);

} // namespace configtext
