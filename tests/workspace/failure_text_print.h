/*
 * Lets GoogleTest print a FailureText as its two strings when a comparison fails; the function has
 * to be in the type's own namespace to be found.
 */
#pragma once

#include <ostream>

#include "workspace/services/failure_text.h"

namespace nubex::workspace {
inline void PrintTo(const FailureText& t, std::ostream* os) {
    *os << "{\"" << t.text << "\", \"" << t.detail << "\"}";
}
} // namespace nubex::workspace
