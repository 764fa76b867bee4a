#pragma once

// Bidirectional controls: the characters that reorder the text around them and show nothing
// themselves, so that code can read otherwise than it runs. Wherever code is shown they are
// written as marks instead.

#include <cstddef>
#include <string>
#include <string_view>

namespace nubex::utf8 {

// The embeddings and overrides (U+202A..U+202E), the isolates (U+2066..U+2069) and the marks
// U+200E, U+200F and U+061C.
bool is_bidi_control(char32_t c);
// How a character that shows nothing is written where it must be seen (as `visible` writes
// it): \u{202E}.
std::string code_point_mark(char32_t c);
// How many bidirectional controls `text` holds.
std::size_t count_bidi_controls(std::string_view text);
// `text` with each bidirectional control written as its mark and nothing else changed: code
// shown this way reads in the order it is stored.
std::string mark_bidi_controls(std::string_view text);

} // namespace nubex::utf8
