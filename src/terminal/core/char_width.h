#pragma once

namespace nubex::terminal {

// Columns a character takes on the grid: 0 (combining and other zero-width characters), 1 or
// 2. It follows the C library's wcwidth under a UTF-8 locale, whatever the process's own
// locale, so the grid agrees with the shell's line editor. Characters wcwidth calls
// unprintable take one column.
int char_width(char32_t c);

} // namespace nubex::terminal
