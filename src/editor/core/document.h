#pragma once

#include "core/error.h"
#include "editor/core/line_endings.h"
#include "editor/core/text_buffer.h"
#include "syntax/highlighter.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

namespace nubex::syntax {
class LanguageConfig;
}

namespace nubex::editor {

// A text with more lines or characters than these gets viewport passes only.
inline constexpr std::uint64_t FULL_HIGHLIGHT_MAX_LINES = 30000;
inline constexpr std::uint64_t FULL_HIGHLIGHT_MAX_CHARS = 2000000;
// End line of the first viewport pass of a large text.
inline constexpr std::uint64_t INITIAL_WINDOW_LINES = 300;
inline constexpr std::uint64_t WINDOW_MARGIN_LINES = 100;
// The view waits this long before it starts a whole-text job ...
inline constexpr std::chrono::milliseconds HIGHLIGHT_DEBOUNCE{150};
// ... and collects its streamed batches this often.
inline constexpr std::chrono::milliseconds HIGHLIGHT_POLL_INTERVAL{16};
inline constexpr std::size_t FLUSH_BATCH_LINES = 200;

enum class LineSpanSource : std::uint8_t { Unhighlighted = 0, Viewport = 1, Full = 2 };

// One line's spans; offsets are bytes from the line's first byte and never reach its break.
using SpanList = std::shared_ptr<const std::vector<syntax::HighlightSpan>>;

struct LineSpans {
    SpanList spans;
    LineSpanSource source = LineSpanSource::Unhighlighted;
};

// Consecutive lines of a whole-text pass, streamed to the UI thread.
struct SpanBatch {
    std::uint64_t first_line = 0;
    std::vector<SpanList> lines;
};

// Highlight results shared between the document, its running jobs and the painter.
// Lock order: spans, then dirty, then version. Written on the UI thread only.
struct HighlightState {
    mutable std::shared_mutex spans_lock;
    std::vector<LineSpans> line_spans;
    mutable std::shared_mutex dirty_lock;
    std::vector<std::uint64_t> dirty_lines;
    mutable std::shared_mutex version_lock;
    std::uint64_t spans_version = 0;
    // A whole-text request advances both; a viewport request advances the viewport counter.
    std::atomic<std::uint64_t> highlight_generation{0};
    std::atomic<std::uint64_t> viewport_generation{0};
};

// What a whole-text job hands to the UI thread while it runs.
struct FullPassChannel {
    std::mutex lock;
    std::deque<SpanBatch> batches;
    std::optional<std::string> error;
    std::atomic<bool> finished{false};
};

// A whole-text highlight of a text snapshot. `run` is for a worker thread; it stops quietly as
// soon as a newer whole-text request exists. Copies share the channel.
class FullHighlightJob {
public:
    FullHighlightJob(Rope snapshot, const syntax::LanguageConfig* language,
                     std::shared_ptr<HighlightState> state, std::uint64_t generation);
    void run() const;
    std::uint64_t generation() const { return generation_; }
    const std::shared_ptr<FullPassChannel>& channel() const { return channel_; }

private:
    Rope snapshot_;
    const syntax::LanguageConfig* language_;
    std::shared_ptr<HighlightState> state_;
    std::uint64_t generation_;
    std::shared_ptr<FullPassChannel> channel_;
};

struct ViewportResult {
    std::uint64_t generation = 0;
    std::uint64_t line_count = 0;  // of the text the request was made for
    std::uint64_t first_line = 0;  // document line of the window's first line
    std::optional<std::pair<std::uint64_t, std::uint64_t>> force;
    Result<std::vector<SpanList>> spans;  // one list per window line, or the run's error
};

// A highlight of a window of lines; `run` is for a worker thread.
class ViewportHighlightJob {
public:
    ViewportHighlightJob(std::string window_text, const syntax::LanguageConfig* language,
                         std::uint64_t generation, std::uint64_t line_count, std::uint64_t first_line,
                         std::optional<std::pair<std::uint64_t, std::uint64_t>> force);
    ViewportResult run() const;
    std::uint64_t generation() const { return generation_; }

private:
    std::string text_;
    const syntax::LanguageConfig* language_;
    std::uint64_t generation_;
    std::uint64_t line_count_;
    std::uint64_t first_line_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> force_;
};

// The jobs a request produced; the view runs them on its pools.
struct HighlightRequests {
    std::optional<FullHighlightJob> full;          // start after HIGHLIGHT_DEBOUNCE
    std::optional<ViewportHighlightJob> viewport;  // start at once
};

enum class PassState : std::uint8_t {
    Running,   // poll again after HIGHLIGHT_POLL_INTERVAL
    Finished,  // every batch applied (or the results cleared after a failure)
    Stale,     // a newer request overtook it; drop the job
};

// The editor's text model: the text with its edit history, the language found for the file and
// the per-line highlight table. The core has no executor: a request returns a job that the view
// runs on a worker, and the view hands the result back through `poll_full_highlight` or
// `apply_viewport_result`, which apply nothing a newer request has overtaken. All members run on
// the UI thread; the jobs share only immutable snapshots and the generation counters.
class Document {
public:
    using Now = std::function<Clock::time_point()>;

    // The language is fixed at creation; an unknown or absent name means no highlighting.
    // The view then runs the jobs of `initial_highlight()`.
    Document(std::string_view text, std::optional<std::string_view> language_name, Now now = {});

    const Rope& rope() const { return buffer_.rope(); }
    std::uint64_t len_bytes() const { return rope().len_bytes(); }
    std::uint64_t len_lines() const { return rope().len_lines(); }
    std::uint64_t len_chars() const { return rope().len_chars(); }
    bool has_highlighter() const { return language_ != nullptr; }
    // The break the loaded text mostly uses; new breaks typed or pasted into it take this one.
    LineEnding line_ending() const { return line_ending_; }

    // The text of a byte range; fails on a reversed range, one past the end, or one whose ends
    // are not character boundaries.
    [[nodiscard]] Result<std::string> text_for_range(std::uint64_t start, std::uint64_t end) const;

    // The passes a new or replaced text gets: whole-text for texts within the limits, otherwise
    // a viewport pass over the first INITIAL_WINDOW_LINES lines.
    HighlightRequests initial_highlight();
    // Replaces the whole text with an empty history and empties the highlight table.
    HighlightRequests set_text(std::string_view text);

    // Replaces characters [start, end) and records it for undo with the current time (`join`:
    // into the newest edit group whatever the time). Starts no highlighting; the editor decides
    // which passes follow. Fails, changing nothing, on a bad range.
    [[nodiscard]] Result<std::uint64_t> edit(std::uint64_t start, std::uint64_t end, std::string_view text,
                                             bool join = false);
    bool undo() { return buffer_.undo(); }
    bool redo() { return buffer_.redo(); }
    TextBuffer& buffer() { return buffer_; }
    // How many bidirectional controls the text holds.
    std::size_t bidi_controls() const { return buffer_.bidi_controls(); }

    // Makes every running pass stale, so it stops at its next check and applies nothing.
    void cancel_highlight();
    // Cancels both passes and requests a whole-text pass; absent without a highlighter.
    std::optional<FullHighlightJob> schedule_highlight();
    // Requests a viewport pass over lines [first, end) widened by `margin`; `force` names lines
    // whose whole-text results it may replace.
    std::optional<ViewportHighlightJob>
    highlight_window(std::uint64_t first, std::uint64_t end,
                     std::optional<std::pair<std::uint64_t, std::uint64_t>> force, std::uint64_t margin);

    // True while no newer whole-text request exists (checked after the debounce, before start).
    bool is_current(const FullHighlightJob& job) const;
    // Applies the batches the job has streamed so far; see PassState.
    PassState poll_full_highlight(const FullHighlightJob& job);
    // Applies a viewport result unless a newer viewport or whole-text request overtook it.
    // True when a line changed.
    bool apply_viewport_result(const ViewportResult& result);

    // Reads for the painter.
    LineSpans line_spans(std::uint64_t line) const;
    std::size_t line_span_count() const;
    std::uint64_t spans_version() const;
    std::vector<std::uint64_t> take_dirty_lines();

private:
    bool apply_batches(std::deque<SpanBatch> batches);
    void clear_results();
    void bump_version();
    // True when every line in [first, end) holds the colours of a whole-text pass.
    bool colored_by_full_pass(std::uint64_t first, std::uint64_t end) const;

    TextBuffer buffer_;
    LineEnding line_ending_ = LineEnding::Lf;
    const syntax::LanguageConfig* language_ = nullptr;
    std::shared_ptr<HighlightState> state_ = std::make_shared<HighlightState>();
    Now now_;
};

// Whether indentation guides are drawn in colours; process-wide, read by the painter.
void set_indent_rainbow(bool on);
bool indent_rainbow();

} // namespace nubex::editor
