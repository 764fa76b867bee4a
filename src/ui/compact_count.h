#pragma once

#include <cstdint>
#include <string>

namespace nubex::ui {

// A short label for a counter badge: 999, 1.5k, 12.3k, 2M (millions are the largest unit).
std::string format_compact_count(std::uint64_t count);

} // namespace nubex::ui
