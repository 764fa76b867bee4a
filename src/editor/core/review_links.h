#pragma once

// Links in comment texts that point at review comments.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace nubex::editor {

// (pull request number, comment id) of a link to a review comment on `host`'s web front end:
// "https://<host>/<owner>/<repo>/pull/<n>...#discussion_r<id>" or "...#r<id>".
std::optional<std::pair<std::uint64_t, std::uint64_t>>
parse_review_comment_link(std::string_view address, std::string_view host);

} // namespace nubex::editor
