#pragma once

#include "git/diff.h"

#include <cstdint>
#include <optional>

namespace nubex::editor {

// The side of a diff a review comment belongs to. Readers test bit 0 only; the host sends the
// sides to the server as "LEFT" and "RIGHT".
enum class CommentSide : std::uint8_t { Left = 0, Right = 1 };

inline bool is_right_side(CommentSide side) { return (static_cast<std::uint8_t>(side) & 1) != 0; }

// One review comment as the editor holds it. The strings are immutable and shared, so the records
// can be copied into projection inputs built on background tasks. Ids are unique within one list;
// replies may come before the comment they answer.
struct InlineReviewComment {
    std::optional<std::uint64_t> in_reply_to_id;  // none for a thread's first comment
    git::SharedText author_login;
    git::SharedText body;           // Markdown
    git::SharedText created_label;  // a relative time, formatted by the host
    std::uint64_t id = 0;
    // 0-based line on the comment's side: a document line on the right, an old-text line on the left.
    std::uint64_t line = 0;
    std::optional<git::SharedText> author_avatar_url;
    std::optional<git::SharedText> line_label;  // "L12" or "L12-15"
    CommentSide side = CommentSide::Right;
};

} // namespace nubex::editor
