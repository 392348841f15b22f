#pragma once

#include <QString>

// The value between "<tag>" and the first "</tag>" of the whole text; empty when the opening text is missing or
// the first closing text does not stand after it. Case-sensitive, no escaping.
QString GetTagValue(const QString& text, const QString& tag);
