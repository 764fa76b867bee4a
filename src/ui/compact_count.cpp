/*
 * Shortens a count by dividing it by a thousand or a million and keeping at most one decimal, with
 * a zero decimal dropped.
 */
#include "ui/compact_count.h"

#include "core/number_text.h"

namespace nubex::ui {

namespace {

std::string one_decimal(double value, const char* unit) {
    return number_text::format_decimal(value, 1, number_text::Zeros::Drop) + unit;
}

} // namespace

std::string format_compact_count(std::uint64_t count) {
    if (count <= 999) return std::to_string(count);
    if (count <= 999'999) return one_decimal(static_cast<double>(count) / 1000.0, "k");
    // No larger unit follows: 3,000,000,000 becomes "3000M".
    return one_decimal(static_cast<double>(count) / 1'000'000.0, "M");
}

} // namespace nubex::ui
