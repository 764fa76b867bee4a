#pragma once

// Where the lines of a text went when the whole text was replaced by a newer version of itself
// (another program wrote the file, a change was restored from the disk): the caret, the
// selection and the view follow their lines instead of starting over at the top.

#include "editor/core/rope.h"
#include "git/line_diff.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace nubex::editor {

class LineMap {
  public:
    // Compares the two texts line by line with the diff the program shows changes with. Lines
    // are the document's: a text of N line feeds has N + 1 lines.
    LineMap(std::string_view before, std::string_view after);

    // The line of the new text that `line` of the old one became. An unchanged line moves by
    // the lines added and removed above it. A line of a changed block goes to the line as far
    // into the block that replaced it, or to that block's last line when it is shorter; a line
    // of a block that was only removed goes to the line that now follows the removal.
    std::uint64_t map_line(std::uint64_t line) const;
    // Whether `line` of the old text is in the new one unchanged.
    bool kept(std::uint64_t line) const;
    // A character offset of `before` as one of `after`: its line mapped, its column kept (within
    // the new line, on a character boundary of a changed line).
    std::uint64_t map_offset(const Rope& before, const Rope& after, std::uint64_t offset) const;

  private:
    // The first change that does not end at or before `line`.
    std::vector<git::diff::LineChange>::const_iterator change_at(std::uint64_t line) const;

    std::vector<git::diff::LineChange> changes_;
    std::uint64_t after_lines_ = 1;
};

} // namespace nubex::editor
