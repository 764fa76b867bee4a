#pragma once

// What a commit would take that the user did not mean to commit: files whose text, as the
// commit takes it, still holds the lines of a merge conflict. Read on the pool, right before
// the commit.

#include <string>
#include <string_view>
#include <vector>

namespace nubex::workspace::git_page {

// Whether `text` holds a whole conflict region ("<<<<<<<", "=======", ">>>>>>>" lines, as the
// editor finds them). A text with a NUL byte in its first 8000 bytes is binary and holds none.
bool holds_conflict_markers(std::string_view text);

// The files of the repository's changes whose text as the commit would take it holds conflict
// markers, in status order: the work tree's text of what the commit stages first (every change
// with `stage_all`, else the `stage_paths`), the index's text of what is staged already.
// Nothing when the status cannot be read: the commit then says what is wrong.
std::vector<std::string> files_with_conflict_markers(const std::string& repo, bool stage_all,
                                                     const std::vector<std::string>& stage_paths);

// "a.txt", "a.txt and b.txt", "a.txt, b.txt and c.txt", "a.txt, b.txt, c.txt and 2 more": the
// names as the page shows them, for a sentence.
std::string name_list(const std::vector<std::string>& paths);

} // namespace nubex::workspace::git_page
