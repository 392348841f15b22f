#pragma once

#include "Error.h"

#include <cstdio>
#include <exception>
#include <new>
#include <utility>

namespace win {

// Runs a program's main body so that no exception ends the program unreported: a win::Error or any other
// std::exception is written to standard error as one line "<program>: <what>" and gives exit code 1.
template <typename Body> int guardedMain(const char* program, Body&& body) noexcept
{
    // Plain text only: the report must not need memory when memory is what ran out.
    const auto report = [program](const char* what) {
        std::fprintf(stderr, "%s: %s\n", program, what);
        return 1;
    };
    try {
        return std::forward<Body>(body)();
    } catch (const std::bad_alloc&) {
        return report("out of memory");
    } catch (const std::exception& e) {
        return report(e.what()); // a win::Error's what() is its description
    } catch (...) {
        return report("unexpected failure");
    }
}

} // namespace win
