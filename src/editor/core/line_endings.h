#pragma once

// The line breaks a file is written with. Lines end at LF everywhere in the editor; a CR before
// the LF stays in the text. What the user adds to a file takes the file's own break, so a save
// never mixes breaks the file did not already have.

#include <string>
#include <string_view>

namespace nubex::editor {

enum class LineEnding { Lf, CrLf };

// The break most lines of `text` end with; LF for a text without breaks and on a tie.
LineEnding dominant_line_ending(std::string_view text);

// `text` with every line break in it (CR LF, LF, or a CR alone) written as `ending`.
std::string with_line_ending(std::string_view text, LineEnding ending);

} // namespace nubex::editor
