#include "core/bidi.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

TEST(Bidi, ControlsAreCountedAndWrittenAsMarksWithTheRestUnchanged) {
    struct Case {
        std::string_view input;
        std::size_t count;
        std::string_view marked;
    };
    const Case cases[] = {
        // A comment whose override and isolates make it read as other code.
        {"access := \"user\" // \xE2\x80\xAE } \xE2\x81\xA6if isAdmin\xE2\x81\xA9 \xE2\x81\xA6 "
         "begin "
         "admins only",
         4,
         "access := \"user\" // \\u{202E} } \\u{2066}if isAdmin\\u{2069} \\u{2066} begin admins "
         "only"},
        {"parse(\xE2\x80\xAEtxt.exe\xE2\x80\xAC)", 2, "parse(\\u{202E}txt.exe\\u{202C})"},
        // The marks LRM, RLM and ALM and the embeddings.
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAD", 6,
         "\\u{200E}\\u{200F}\\u{061C}\\u{202A}\\u{202B}\\u{202D}"},
        // Text that only looks alike stays: a zero-width space, a backslash, right-to-left
        // letters, a byte that is not UTF-8.
        {"a\xE2\x80\x8B"
         "b \\u{202E} \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xFF",
         0,
         "a\xE2\x80\x8B"
         "b \\u{202E} \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.input)));
        EXPECT_EQ(utf8::count_bidi_controls(c.input), c.count);
        EXPECT_EQ(utf8::mark_bidi_controls(c.input), c.marked);
    }
}

} // namespace
} // namespace nubex
