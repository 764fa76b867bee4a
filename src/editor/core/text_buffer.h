#pragma once

#include "core/error.h"
#include "editor/core/rope.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace nubex::editor {

using Clock = std::chrono::steady_clock;

// Edits closer than this to the newest edit group join it when they go on where it left the
// caret, so one undo takes back a burst of typing but never edits made at two places.
inline constexpr std::chrono::milliseconds EDIT_GROUP_INTERVAL{300};

// One recorded change: `text` was inserted at, or removed from, character offset `at`.
struct Edit {
    enum class Kind : std::uint8_t { Insert, Remove };
    Kind kind = Kind::Insert;
    std::uint64_t at = 0;
    std::string text;
    bool operator==(const Edit&) const = default;
};

struct EditGroup {
    std::vector<Edit> edits;  // in the order made
    Clock::time_point time;   // of the newest edit
    std::uint64_t number = 0; // the edit number taken by the first edit
};

// The text and its undo and redo history.
class TextBuffer {
public:
    TextBuffer() = default;
    explicit TextBuffer(std::string_view text);

    const Rope& rope() const { return rope_; }
    // How many bidirectional controls the text holds (kept with every edit, undo and redo).
    std::size_t bidi_controls() const { return bidi_controls_; }

    // Replaces characters [start, end) with `text`: a removal, then an insertion at `start`,
    // each recorded. Fails, changing nothing, when the range is reversed or past the end.
    // The result is the number of the group that received the edits. With `join` the edits go
    // into the newest group whatever the time (the steps of one input-method composition).
    [[nodiscard]] Result<std::uint64_t> edit(std::uint64_t start, std::uint64_t end,
                                             std::string_view text, Clock::time_point now,
                                             bool join = false);

    // Records already applied edits (the grouping rule lives here).
    std::uint64_t record_edits(std::vector<Edit> edits, Clock::time_point now, bool join = false);

    // Reverts the newest group; false when there was nothing to undo.
    bool undo();
    // Applies the newest undone group again; false when there was nothing to redo.
    bool redo();

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    std::size_t undo_depth() const { return undo_.size(); }
    void set_group_interval(std::chrono::milliseconds interval) { group_interval_ = interval; }

private:
    void apply(const Edit& e);
    void revert(const Edit& e);

    std::deque<EditGroup> undo_;
    std::deque<EditGroup> redo_;
    std::chrono::milliseconds group_interval_ = EDIT_GROUP_INTERVAL;
    Rope rope_;
    std::size_t bidi_controls_ = 0;
    std::uint64_t next_edit_number_ = 0;
};

} // namespace nubex::editor
