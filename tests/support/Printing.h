#pragma once

// Included into every source of every test program (by test_support), so that failures show texts as texts
// whichever headers a test includes.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}
