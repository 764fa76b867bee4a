#pragma once

// What the review threads read out of comment texts: links to other review comments, and the
// lines of a body that name a fetched code snippet.

#include "git/diff.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace nubex::editor {

// A fetched code snippet the host supplies for a code permalink written in a comment.
struct CodeSnippet {
    git::SharedText permalink;  // as written in the comment: the lookup key
    git::SharedText title;      // what the preview's header shows (path and lines)
    std::vector<git::SharedText> lines;
    bool operator==(const CodeSnippet&) const = default;
};

// A piece of a comment body: Markdown text, or a snippet drawn as an embedded preview.
using CommentBodySegment = std::variant<std::string, CodeSnippet>;

// Splits a body at the lines that name one of `snippets`: the line is the permalink, a Markdown
// link to it ("[text](permalink)") or the permalink in angle brackets. Lines between snippet
// lines are joined with "\n" into Markdown segments. Without snippets the body is one segment,
// unchanged.
std::vector<CommentBodySegment> split_comment_body(std::string_view body,
                                                   const std::vector<CodeSnippet>& snippets);

// (pull request number, comment id) of a link to a review comment on `host`'s web front end:
// "https://<host>/<owner>/<repo>/pull/<n>...#discussion_r<id>" or "...#r<id>".
std::optional<std::pair<std::uint64_t, std::uint64_t>>
parse_review_comment_link(std::string_view address, std::string_view host);

} // namespace nubex::editor
