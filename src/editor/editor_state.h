#pragma once

// Records of the editor's state that its operations change together: the texts its diffs are
// computed from, a watch cycle's look at the disk, the find bar, the conflict scan and the
// queue of hunk actions.

#include "core/error.h"
#include "editor/core/conflicts.h"
#include "editor/core/file_io.h"
#include "editor/core/find.h"
#include "editor/core/line_map.h"
#include "editor/editor_types.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace nubex::editor {

// The Git texts the file's diffs are computed from.
struct DiffBase {
    std::optional<std::string> head;
    std::optional<std::string> index;      // the editor's copy; edits may withdraw hunks
    std::optional<std::string> repo_index; // the index as read: what a write expects there
};

// What a watch cycle found on disk: the file's and the index's times, whether the file is gone,
// and the file's text when it changed, with how its lines map from the text shown at
// `shown_revision` (when they differ).
struct WatchProbe {
    FileTimes times;
    bool file_missing = false;
    std::optional<Result<std::string>> text;
    std::optional<LineMap> lines;
    std::uint64_t shown_revision = 0;
};

// Where the caret, the selection and the view stood before the file's text was replaced by a
// newer version of it, in lines of the new text. The selection is placed at once; the rest waits
// for the rows of the new text's diff.
struct ReloadPlace {
    // The document line shown at the view's top (or the first one below it) and how far, in
    // rows, the top lay below that line's row.
    std::optional<std::pair<std::uint64_t, float>> top;
    // The scroll position the reload left: a scroll since then is the user's and stays.
    float scroll_row = 0.0f;
    // The lines that unfolded gaps of unchanged lines showed, sorted: they stay unfolded.
    std::vector<std::uint64_t> revealed;
    // An end of a selection over rows. One on a removed line is found again by that line's
    // number in the old text; `offset` is where it goes when that line is no longer shown.
    struct RowEnd {
        bool removed = false;
        std::uint64_t old_line = 0;
        std::uint64_t column = 0;
        std::uint64_t offset = 0;
    };
    // A selection that reached into removed lines, restored once their rows are built, unless
    // the document selection moved since (`selection`).
    std::optional<std::pair<RowEnd, RowEnd>> rows;
    Selection selection;
    // The diffs shown are still those of the old text.
    bool awaiting_diffs = true;
};

struct FindState {
    bool open = false;
    // The bar was opened once: its input exists from then on and takes texts from outside.
    bool input_made = false;
    std::string query;
    std::vector<FindMatch> matches;
    std::optional<std::size_t> current;
    std::uint64_t scroll_generation = 0;
    std::uint64_t generation = 0;
    // The match being unfolded: its document offset, selected once the rows show it.
    std::optional<std::uint64_t> reveal_offset;
    bool reveal_animate = false;
};

// The conflict regions of the last scan. The painter reads the shared snapshots; every swap
// happens under the lock.
struct ConflictSnapshots {
    mutable std::shared_mutex lock;
    std::shared_ptr<const std::vector<ConflictRegion>> regions =
        std::make_shared<const std::vector<ConflictRegion>>();
    std::shared_ptr<const std::unordered_map<std::uint64_t, ConflictLineKind>> line_kinds =
        std::make_shared<const std::unordered_map<std::uint64_t, ConflictLineKind>>();
    bool stale = true;
    std::uint64_t marker_lines = 0;
    std::optional<std::uint64_t> hovered;
};

// Hunk actions wait here and run one at a time.
struct HunkActionQueue {
    std::deque<HunkActionRequest> requests;
    bool in_flight = false;
    // The queue goes on once the diff's Git texts are read again.
    bool after_reload = false;
    // The queue goes on once the projection shows the texts read last.
    bool after_projection = false;
};

} // namespace nubex::editor
