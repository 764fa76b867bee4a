#pragma once

// Plain records the editor model and its views share.

#include "editor/core/projection.h"
#include "editor/core/review_comment.h"
#include "git/diff.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace nubex::editor {

// The diffs an editor shows: HEAD (or a pull request's base) to the text, index to the text
// (unstaged), HEAD to index (staged). A pull request's set leaves the last two empty.
struct DiffSet {
    git::TextDiff displayed;
    git::TextDiff unstaged;
    git::TextDiff staged;
};

// Which side of the view an element draws. Element ids name them "left", "right", "inline".
enum class EditorPane : std::uint8_t { Left = 0, Right = 1, Inline = 2 };

inline const char* pane_name(EditorPane pane) {
    switch (pane) {
    case EditorPane::Left:
        return "left";
    case EditorPane::Right:
        return "right";
    case EditorPane::Inline:
        return "inline";
    }
    return "inline";
}

// True when a comment of `side` (or a thread row of that side) is drawn in `pane`.
inline bool pane_shows_side(EditorPane pane, CommentSide side) {
    return pane == EditorPane::Inline ||
           static_cast<std::uint8_t>(pane) == static_cast<std::uint8_t>(side);
}

using projection::RowPosition;

// A selection in display rows: the anchor stays, the head moves.
struct RowSelection {
    RowPosition anchor;
    RowPosition head;
    bool operator==(const RowSelection&) const = default;
};

// The last display row a row selection from `s` to `e` (s before e) takes, of `rows` (at least
// one): e's row, or the last row when e lies past it; one row fewer when e is at column 0 after
// s's row (a selection that ends at the start of a row does not take that row), unless that
// row is row 0. Copying and painting both take these rows.
inline std::uint64_t last_selected_row(const RowPosition& s, const RowPosition& e, std::uint64_t rows) {
    std::uint64_t last = std::min(rows - 1, e.row);
    if (e.column == 0 && s.row < e.row && last > 0) --last;
    return last;
}

// Characters [start, end) of the document; start <= end except while a row selection holds a
// caret inside removed lines (see Editor::set_row_selection).
struct Selection {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool operator==(const Selection&) const = default;
};

enum class ExpandDirection : std::uint8_t { Up = 0, Down = 1 };

// A button that reveals hidden unchanged lines, on the row next to the gap.
struct FoldButton {
    std::uint64_t row = 0;
    GapKey gap;
    ExpandDirection direction = ExpandDirection::Up;
    bool operator==(const FoldButton&) const = default;
};

// Where a hunk's first visible row is, so a page can put its hunk buttons there. `unstaged`:
// the hunk comes from the unstaged diff (stage, restore) or the staged one (unstage).
struct HunkAnchor {
    SharedText hunk;
    std::uint64_t row = 0;
    bool unstaged = false;
    bool operator==(const HunkAnchor&) const = default;
};

enum class HunkAction : std::uint8_t { Stage = 0, Unstage = 1, Restore = 2 };

struct HunkActionRequest {
    SharedText content_key;
    SharedText hunk_key;
    bool unstaged = false;
    HunkAction action = HunkAction::Stage;
};

// What the create callback receives for a new comment or a reply. Lines are 0-based; the host
// adds 1 for the server and adds the file path and commit.
struct NewReviewComment {
    std::optional<std::uint64_t> start_line;
    std::optional<std::uint64_t> in_reply_to_id;
    SharedText body;
    std::uint64_t line = 0;
    CommentSide side = CommentSide::Right;
    std::optional<CommentSide> start_side;
    bool operator==(const NewReviewComment&) const = default;
};

// The lines the new-comment composer is for; rows are the highlighted display rows.
struct NewCommentTarget {
    std::optional<std::uint64_t> start_line;
    std::uint64_t first_row = 0;
    std::uint64_t last_row = 0;
    std::uint64_t line = 0;
    CommentSide side = CommentSide::Right;
    std::optional<CommentSide> start_side;
    bool operator==(const NewCommentTarget&) const = default;
};

// The page's callbacks. The editor calls them inside its own operations and never waits; the
// page answers later through the finish operations, never from inside a callback.
using CreateCommentCallback = std::function<void(const NewReviewComment&)>;
using UpdateCommentCallback = std::function<void(std::uint64_t id, const SharedText& body)>;
using DeleteCommentCallback = std::function<void(std::uint64_t id)>;
using LinkClickCallback = std::function<bool(const std::string& address)>;
using AssetResolver = std::function<std::optional<std::string>(const std::string& address)>;

// Where the pointer is, as the element hit-tested it. Positions are in the element's pixels.
struct PointerHit {
    float x = 0;
    float y = 0;
    bool inside_text = false;            // inside the text area
    bool in_gutter_strip = false;        // in the gutter just left of the text area
    std::optional<std::uint64_t> row;    // the row under the point (inside only)
    std::optional<RowPosition> position; // row and column on the laid-out row
    std::optional<std::uint64_t> offset; // the document position, when the row has one
};

// Where the pointer last was over the editor, in the pixels of its pane's text area (x is
// negative over the gutter beside it): a frame that moves the rows finds again what lies under
// it.
struct PointerSpot {
    float x = 0;
    float y = 0;
    bool inside_text = false;
    bool in_gutter_strip = false;
    bool operator==(const PointerSpot&) const = default;
};

// A refusal or failure the user should read; shown above the text until dismissed or replaced.
struct EditorNotice {
    enum class Kind : std::uint8_t { Info, Error, ChangedOnDisk, DeletedOnDisk };
    Kind kind = Kind::Info;
    std::string text;
    bool operator==(const EditorNotice&) const = default;
};

} // namespace nubex::editor
