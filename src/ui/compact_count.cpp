#include "ui/compact_count.h"

#include <cstdio>

namespace nubex::ui {

namespace {

std::string one_decimal(double value, const char* unit) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.1f", value);
    std::string text(buffer);
    if (text.ends_with(".0")) text.resize(text.size() - 2);
    return text + unit;
}

} // namespace

std::string format_compact_count(std::uint64_t count) {
    if (count <= 999) return std::to_string(count);
    if (count <= 999'999) return one_decimal(static_cast<double>(count) / 1000.0, "k");
    return one_decimal(static_cast<double>(count) / 1'000'000.0, "M");
}

} // namespace nubex::ui
