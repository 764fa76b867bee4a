#pragma once

// How much of one line of text a view draws. A line of megabytes (a minified bundle, a data
// dump) would take the window's time and memory to shape, highlight and measure, so every text
// view draws a long line up to a fixed number of characters and writes after it how much was
// left out, as editors do. The text itself stays whole: only what is drawn is cut.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubex::drawn_line {

// The characters of one line that are drawn; what follows them is not shaped or highlighted.
inline constexpr std::size_t MAX_CHARS = 10000;

// The length in bytes of the drawn part of `line`: the whole line when it holds at most
// MAX_CHARS characters, else its first MAX_CHARS characters (a byte that is not UTF-8 counts
// as one character). Looks at no more than the drawn part.
std::size_t drawn_bytes(std::string_view line);

// The number of characters of `rest`, the part of a line after its drawn part.
std::uint64_t count_chars(std::string_view rest);

// What is written after a cut line: " … 5232887 more characters not shown".
std::string cut_note(std::uint64_t hidden_chars);

// `text` with each line (up to "\n") cut to its drawn part. Line breaks stay, and so does every
// byte offset of a drawn part within its line: a highlight of the result colours the drawn
// parts of `text` line by line. The same text when no line is too long.
std::string cut_long_lines(std::string_view text);

} // namespace nubex::drawn_line
