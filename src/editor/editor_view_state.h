#pragma once

// What the editor keeps for drawing: the painter's caches between frames, the metrics the view
// measured, and the scroll position with its animation.

#include "editor/core/emphasis.h"
#include "editor/core/projection.h"
#include "framework/executor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace nubex::editor {

class ShapedLine;
using ShapedLinePtr = std::shared_ptr<const ShapedLine>;

// The changed lines of a hunk as its border and change-bar colours need them.
struct HunkShape {
    bool added = false;
    bool removed = false;
    bool first_removed = false;
    bool last_removed = false;
};

// What the painter keeps between frames; see EditorElement. Shaped rows live until the text,
// the projection or the theme says otherwise; the per-projection tables until either changes.
struct LayoutCaches {
    std::unordered_map<std::uint64_t, ShapedLinePtr> lines; // by document line
    std::unordered_map<std::uint64_t, ShapedLinePtr> rows;  // by display row (no document line)
    // Intra-line emphasis by display row, per pane (left, right, inline): ranges and whether
    // they are removed text.
    std::array<std::unordered_map<std::uint64_t, std::optional<std::pair<ByteRanges, bool>>>, 3>
        emphasis;
    std::unordered_map<std::string, HunkShape> hunk_shapes;
    const Projection* memo_projection = nullptr;
    std::uint64_t memo_text_revision = 0;
    void clear() {
        lines.clear();
        rows.clear();
        clear_memos();
    }
    void clear_memos() {
        for (auto& e : emphasis)
            e.clear();
        hunk_shapes.clear();
        memo_projection = nullptr;
    }
};

// The view's measurements as it last reported them, and where it is scrolled to.
struct ViewMetrics {
    float scroll_row = 0.0f;
    float line_height = 20.0f;
    float char_width = 7.8f;
    float wrap_char_width = 7.8f;
    float viewport_height = 800.0f;
    float viewport_width = 1200.0f;
    float content_width = 800.0f;
    // The widest row laid out since the last reset, 0 before any.
    float widest_row = 0.0f;
    float horizontal_offset = 0.0f;
    bool dark_mode = true;
    // Comment bodies wrap at this many columns of the comment font's average character.
    std::uint64_t wrap_columns = 72;
    float comment_line_height = 20.0f;
    float measured_composer_height = 0.0f; // 0 until the view measured a composer
    // Wheel gestures: the time of the last event and the axis the gesture is locked to.
    std::optional<fw::Executor::Clock::time_point> last_wheel_time;
    bool wheel_locked_vertical = false;

    // How far the content scrolls sideways: nothing while every row fits the view; else its
    // widest row (at least 800 px) with 200 px of room after it, less the view's width.
    float horizontal_extent() const {
        if (widest_row <= viewport_width) return 0.0f;
        return std::max(0.0f, content_width + 200.0f - viewport_width);
    }
    // A horizontal offset kept between the content's start (0) and its far end (-extent).
    float clamp_horizontal(float offset) const {
        return std::clamp(offset, -horizontal_extent(), 0.0f);
    }
};

// A smooth scroll under way: from `start` by `delta` rows to `target`. A newer animation of
// the same kind (a find's or a review thread's) moves the generation on and stops it.
struct ScrollAnimation {
    fw::Executor::Clock::time_point started;
    float start = 0;
    float delta = 0;
    float target = 0;
    std::uint64_t generation = 0;
    bool find = false;
};

} // namespace nubex::editor
