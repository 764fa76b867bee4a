#pragma once

// The diff projection: a file's text and its three diffs (displayed, unstaged, staged) as inline or
// split display rows, with folded unchanged gaps and review-thread rows.
//
// All line fields are 0-based; `DiffHunk` starts are 1-based (0 for an empty side). Lines follow the
// document's line model: a line ends at LF, as Git counts lines.
//
// The editor view reads these rows under other names; the fields here are authoritative:
//   row kind (code)          here                                 view's name
//   Line (0)                 doc_line / status / unstaged /       line / change / side /
//                            staged / hunk_key / old_line         shaded / hunk / old_line
//   Pair (1)                 doc_line / old_line / old_text /     line / old_line / old_text /
//                            unstaged / staged / hunk_key         side / shaded / hunk
//   Removed (2)              old_line / text / unstaged /         old_line / old_text / side /
//                            staged / hunk_key (+ anchor_line)    shaded / hunk
//   Collapsed (3)            hidden_start / hidden_end            same (+ gap_start / gap_end here)
//   NoNewlineMarker (4)      hunk_key                             NoNewline: hunk
//   Thread (5)               comment_id / change_side / side /    thread_id / change / new_side /
//                            staged / hunk_key / first / label    shaded / hunk
// `status` 0/1/2 is the view's `change` (context / added / outside every hunk). `unstaged` 1/0/2
// is the view's `side` (unstaged hunk / staged hunk / not a change); `staged` is its `shaded`.
// Projection::doc_line_rows and row_doc_lines are the view's line-to-row and row-to-line tables.

#include "editor/core/review_comment.h"
#include "editor/core/rope.h"
#include "git/diff.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace nubex::editor {

using git::SharedText;

enum class RowStatus : std::uint8_t { Unchanged = 0, Added = 1, Outside = 2 };

struct LineRow {
    std::uint8_t status = 2;    // RowStatus
    std::uint8_t unstaged = 2;  // 1 unstaged change, 0 staged change, 2 not a change
    bool staged = false;
    std::uint64_t doc_line = 0;
    std::optional<SharedText> hunk_key;
    std::optional<std::uint64_t> old_line;  // absent for added lines
    bool operator==(const LineRow&) const = default;
};

// How a line of the old text ends: its CRs, then an LF unless it is the text's last line
// without one. The text of a row leaves them out; a change of the ending alone is shown by them.
struct LineBreak {
    std::uint32_t crs = 0;
    bool lf = true;
    bool operator==(const LineBreak&) const = default;
};

struct PairRow {
    bool unstaged = false;
    bool staged = false;
    std::uint64_t doc_line = 0;  // the added line
    std::uint64_t old_line = 0;  // the removed line
    std::optional<SharedText> hunk_key;
    SharedText old_text;
    LineBreak old_break;
    bool operator==(const PairRow&) const = default;
};

struct RemovedRow {
    bool unstaged = false;
    bool staged = false;
    std::uint64_t anchor_line = 0;  // document line before which it was removed
    std::uint64_t old_line = 0;
    std::optional<SharedText> hunk_key;
    SharedText text;
    LineBreak line_break;
    bool operator==(const RemovedRow&) const = default;
};

struct CollapsedRow {
    std::uint64_t gap_start = 0;  // the whole gap, end exclusive: the expansion key
    std::uint64_t gap_end = 0;
    std::uint64_t hidden_start = 0;  // the lines this row stands for
    std::uint64_t hidden_end = 0;
    bool operator==(const CollapsedRow&) const = default;
};

inline constexpr std::string_view NO_NEWLINE_TEXT = "\\ No newline at end of file";

struct NoNewlineMarkerRow {
    std::uint8_t unstaged = 2;
    bool staged = false;
    std::optional<SharedText> hunk_key;
    bool operator==(const NoNewlineMarkerRow&) const = default;
};

struct ThreadRow {
    std::uint8_t change_side = 2;  // 2 anchor is not a change; 0 new side; 1 old side
    std::uint8_t side = 1;         // the thread comment's CommentSide
    bool staged = false;
    bool first = false;
    std::uint64_t comment_id = 0;
    std::optional<SharedText> hunk_key;
    SharedText label;  // only on the first row
    bool operator==(const ThreadRow&) const = default;
};

// The variant index is the row kind code.
using DisplayRow =
    std::variant<LineRow, PairRow, RemovedRow, CollapsedRow, NoNewlineMarkerRow, ThreadRow>;

enum class RowKind : std::uint8_t {
    Line = 0, Pair = 1, Removed = 2, Collapsed = 3, NoNewlineMarker = 4, Thread = 5
};
inline RowKind row_kind(const DisplayRow& row) { return static_cast<RowKind>(row.index()); }
// The document line a Line or Pair row shows.
std::optional<std::uint64_t> row_doc_line(const DisplayRow& row);
// The hunk key field of a row (every kind but Collapsed has one), or null.
const std::optional<SharedText>* row_hunk_key(const DisplayRow& row);

// Identity of one changed line of one diff. `text` views the diff line's shared text, so a key
// is valid while the hunks it was made from live.
struct LineKey {
    std::string_view text;
    std::uint64_t line = 0;  // added: its new index; removed: the running new index at it
    std::uint32_t occurrence = 0;
    std::uint8_t side = 0;  // 0 added, 1 removed
    bool operator==(const LineKey&) const = default;
};

struct LineKeyHash {
    std::size_t operator()(const LineKey& k) const;
};

struct ProjectedHunk {
    std::string key_text;
    std::vector<git::DiffLine> lines;
    std::uint64_t old_start = 0;  // 1-based
    std::uint64_t new_start = 0;
    std::uint64_t old_count = 0;
    std::uint64_t new_count = 0;
    SharedText key;
    SharedText content_key;
    bool unstaged = false;
};

using HunkTable = std::unordered_map<std::string, ProjectedHunk>;
using GapKey = std::pair<std::uint64_t, std::uint64_t>;
// Lines revealed at the top and the bottom of an unchanged gap.
using ExpansionMap = std::map<GapKey, std::pair<std::uint64_t, std::uint64_t>>;

enum class Layout : std::uint8_t { Inline = 0, Split = 1 };

// The built rows; never changed after building, shared by pointer.
struct Projection {
    std::optional<GapKey> leading_gap;
    std::optional<GapKey> trailing_gap;
    std::vector<DisplayRow> rows;
    std::vector<std::optional<std::uint64_t>> row_doc_lines;  // per row
    std::vector<std::optional<std::uint64_t>> doc_line_rows;  // per document line: first row
    std::vector<std::uint64_t> visible_doc_lines;             // sorted, unique
    HunkTable hunks;
};

namespace projection {

// Longest run of hidden unchanged lines that is still shown rather than folded.
inline constexpr std::uint64_t GAP_SHOW_MAX = 6;

SharedText hunk_key(const std::vector<LineKey>& keys);
SharedText content_key(const std::vector<git::DiffLine>& lines);

// `line_keys` views the texts of the walked hunks.
struct WalkResult {
    HunkTable hunks;
    std::unordered_map<LineKey, SharedText, LineKeyHash> line_keys;
};
WalkResult walk_hunks(const std::vector<git::DiffHunk>& hunks, bool unstaged);

void push_gap_rows(std::vector<DisplayRow>& rows, std::uint64_t start, std::uint64_t end,
                   std::uint64_t top, std::uint64_t bottom, std::int64_t old_offset,
                   std::uint64_t line_count, std::optional<GapKey>& leading_gap,
                   std::optional<GapKey>& trailing_gap);

void assign_hunk_key(std::vector<DisplayRow>& rows, const std::vector<std::size_t>& indices,
                     const SharedText& key);

Projection assemble(std::vector<DisplayRow> rows, std::uint64_t line_count, HunkTable hunks,
                    std::optional<GapKey> leading_gap, std::optional<GapKey> trailing_gap);

Projection plain_rows(std::uint64_t line_count);

Projection build_rows(std::uint64_t line_count, const git::TextDiff& displayed,
                      const git::TextDiff& unstaged, const git::TextDiff& staged,
                      const ExpansionMap& expansions, Layout layout);

// Measured comment body heights, by comment id.
using CommentHeights = std::unordered_map<std::uint64_t, float>;

// What a thread takes around its first comment's body (the header row above it and the
// padding), in pixels, with rows `line_height` tall.
float thread_frame_height(float line_height);

Projection layout_rows(Projection input, const std::vector<InlineReviewComment>& comments,
                       const std::set<std::uint64_t>& collapsed_comment_ids,
                       const CommentHeights& heights, float line_height, float comment_line_height);

// Row queries. `projection` may be null (no diff shown): then row i is document line i.
std::optional<DisplayRow> display_row(const Projection* projection, std::uint64_t row,
                                      std::uint64_t line_count);
std::uint64_t row_len(const Projection* projection, const Rope& text, std::uint64_t row);
struct RowPosition {
    std::uint64_t row = 0;
    std::uint64_t column = 0;  // characters
    bool operator==(const RowPosition&) const = default;
};
std::optional<RowPosition> offset_to_row_position(const Projection* projection, const Rope& text,
                                                  std::uint64_t offset);
std::uint64_t row_position_to_offset(const Projection* projection, const Rope& text,
                                     std::uint64_t row, std::uint64_t column);

} // namespace projection
} // namespace nubex::editor
