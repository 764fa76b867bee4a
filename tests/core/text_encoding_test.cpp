#include "core/text_encoding.h"

#include <gtest/gtest.h>

namespace nubex {
namespace {

TEST(TextEncoding, BytesAreReadInTheNamedEncodingOrNotAtAll) {
    struct Case {
        std::string_view bytes;
        const char* encoding;
        std::optional<std::string> utf8;
    };
    const Case cases[] = {
        {"Caf\xe9 cr\xe8me", "ISO-8859-1", "Caf\u00e9 cr\u00e8me"},
        {"Caf\xe9", "latin1", "Caf\u00e9"},
        {"\x80 price", "windows-1252", "\u20ac price"},
        {"\x93\xfa\x96\x7b", "Shift_JIS", "\u65e5\u672c"},
        {"d\xc3\xa9j\xc3\xa0", "UTF-8", "d\u00e9j\u00e0"},
        {"", "ISO-8859-1", ""},
        // Not valid in the encoding named: nothing is guessed.
        {"caf\xe9", "UTF-8", std::nullopt},
        {"\x82", "Shift_JIS", std::nullopt},
        // An encoding nobody knows.
        {"text", "no-such-encoding", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        EXPECT_EQ(text_encoding::to_utf8(c.bytes, c.encoding), c.utf8);
    }
}

} // namespace
} // namespace nubex
