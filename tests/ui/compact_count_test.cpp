/*
 * Checks compact labels with at most one decimal: 1049 gives "1k", 1051 gives "1.1k".
 */
#include "ui/compact_count.h"

#include <gtest/gtest.h>

namespace nubex::ui {
namespace {

TEST(CompactCount, Table) {
    // The unit is chosen before rounding, so 999'950 becomes "1000k" and only 1'000'000 moves on
    // to "1M".
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0"},           {999, "999"},          {1000, "1k"},         {1500, "1.5k"},
        {12345, "12.3k"},   {999'949, "999.9k"},   {999'950, "1000k"},   {999'999, "1000k"},
        {1049, "1k"},       {1051, "1.1k"},        {10'000'000, "10M"},
        {1'000'000, "1M"},  {2'000'000, "2M"},     {2'500'000, "2.5M"},  {4'294'967'295, "4295M"},
    };
    for (const auto& [count, label] : cases) EXPECT_EQ(format_compact_count(count), label) << count;
}

} // namespace
} // namespace nubex::ui
