#pragma once

// The editor's review threads: the comments it shows and how they group into threads, the
// composers for a new comment, a reply and an edit with their drafts and requests in flight,
// and the host page's callbacks.

#include "editor/editor_types.h"
#include "markdown/core/code_preview.h"
#include "markdown/view_options.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace nubex::editor {

// The Markdown options comment bodies are drawn with; see Editor::set_comment_markdown_options.
using CommentMarkdownOptions = std::function<markdown::MarkdownViewOptions()>;

// A comment body's measured and estimated heights, kept while its text stays the same.
struct CommentBodyHeights {
    std::size_t text_hash = 0;
    std::map<std::pair<std::uint64_t, std::uint32_t>, float> heights; // (columns, line height bits)
    std::optional<std::pair<float, float>> measured;                  // (width, height) as drawn
};

struct ReviewState {
    std::vector<InlineReviewComment> comments;
    std::unordered_map<std::uint64_t, std::size_t> comment_index; // id -> first in `comments`
    std::vector<std::uint64_t> thread_order;
    std::unordered_map<std::uint64_t, std::uint64_t> thread_root_of;
    std::unordered_map<std::uint64_t, std::vector<std::uint64_t>> thread_comments;
    std::unordered_map<std::uint64_t, CommentBodyHeights> body_cache;
    std::unordered_map<std::uint64_t, markdown::CodeReferenceTable> thread_details;
    std::set<std::uint64_t> editable_comment_ids;
    std::set<std::uint64_t> collapsed_comment_ids;
    std::optional<std::uint64_t> pull_request_number;

    // The composers and the requests they sent.
    std::optional<std::uint64_t> editing_comment;
    std::optional<std::string> body_before_edit;
    std::optional<std::uint64_t> updating_comment;
    std::optional<std::pair<std::uint64_t, std::string>> update_error;
    std::optional<std::uint64_t> deleting_comment;
    std::optional<std::uint64_t> selection_anchor_row;
    std::optional<std::uint64_t> hovered_comment_row;
    std::optional<NewCommentTarget> new_comment_target;
    std::optional<std::string> new_comment_error;
    bool selecting_lines = false;
    bool new_comment_in_flight = false;
    std::optional<std::uint64_t> replying_to;
    std::optional<std::string> reply_error;
    bool reply_in_flight = false;
    std::string new_comment_draft;
    std::string reply_draft;
    std::string edit_draft;
    // What closed composers keep (Escape, another composer opening): the text comes
    // back when the same composer opens again, and counts as unsent until it is sent. A new
    // comment's text goes with the lines it was written on, a reply's with its thread (keyed by
    // the thread's first comment, so replies that arrive meanwhile leave it in the thread's
    // box), an edit's with its comment and the body it began from (kept, but not counted,
    // while the comment is not editable).
    std::vector<std::pair<NewCommentTarget, std::string>> kept_new_comments;
    std::map<std::uint64_t, std::string> kept_replies;
    std::map<std::uint64_t, std::pair<std::string, std::string>> kept_edits; // (text, body)
    // A composer opened and waits for its rows: once it is laid out it takes the keyboard, and
    // it is scrolled into view. A large file's rows are built on the pool, after the opening.
    bool composer_focus_pending = false;
    bool composer_reveal_pending = false;

    // The host page's callbacks.
    CreateCommentCallback on_create_comment;
    UpdateCommentCallback on_update_comment;
    DeleteCommentCallback on_delete_comment;
    LinkClickCallback on_link_click;
    AssetResolver asset_resolver;
    CommentMarkdownOptions comment_markdown_options;

    // The width comment bodies are drawn at in each pane (left, right, inline); 0 until drawn.
    std::array<float, 3> comment_widths{0.0f, 0.0f, 0.0f};
    std::uint64_t thread_scroll_generation = 0;
};

} // namespace nubex::editor
