/*
 * Holds an editable text and keeps a table of syntax colours per line up to date from passes that
 * run on worker threads. A request advances a generation counter and returns a job stamped with
 * the new value. A whole-text job streams batches through its channel, which poll_full_highlight
 * moves into the table, while a viewport job returns one result for apply_viewport_result. Both
 * check the stamp against the counter first, so overtaken results are dropped. Whole-text colours
 * outrank viewport colours, and changed lines are queued as dirty for the painter.
 */
#include "editor/core/document.h"

#include "core/drawn_line.h"
#include "syntax/language_registry.h"
#include "syntax/lines.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

namespace nubex::editor {

namespace {

// Relaxed access is enough because no other data is published through this flag.
std::atomic<bool> g_indent_rainbow{false};

using Pieces = std::vector<std::vector<syntax::HighlightSpan>>;

// Adds the pieces of one span to the lines it covers, with offsets from each line's start.
void cut_span(const std::vector<syntax::LineBounds>& lines, std::uint64_t start, std::uint64_t end,
              syntax::HighlightClass cls, Pieces& out) {
    if (end <= start) return;
    // Finds the last line that starts at or before the byte. This needs lines sorted by start,
    // with the first one starting no later than the byte.
    auto line_of = [&](std::uint64_t byte) {
        const auto it = std::upper_bound(lines.begin(), lines.end(), byte,
                                         [](std::uint64_t b, const syntax::LineBounds& l) { return b < l.start; });
        return static_cast<std::size_t>(it - lines.begin()) - 1;
    };
    // Looking up end - 1 keeps a span that stops exactly at a line's start out of that line. With
    // lines [0, 3) and [4, 8), the span 2..6 becomes 2..3 in the first and 0..2 in the second.
    const std::size_t first = line_of(start), last = line_of(end - 1);
    for (std::size_t i = first; i <= last && i < lines.size(); ++i) {
        const std::uint64_t a = std::max(start, lines[i].start);
        const std::uint64_t b = std::min(end, lines[i].end);
        // A span that covers only the line break leaves nothing here and is dropped.
        if (b > a) out[i].push_back({a - lines[i].start, b - lines[i].start, cls});
    }
}

// Runs one highlight over `text`, cutting spans at lines. `check` runs before every span and after
// every source range and returns false to end the run quietly.
Status highlight_lines(const syntax::LanguageConfig& language, std::string_view text,
                       const std::vector<syntax::LineBounds>& lines, Pieces& out,
                       const std::function<bool(std::uint64_t)>& after_range,
                       const std::function<bool()>& before_span) {
    auto highlighter = syntax::new_highlighter(language);
    return syntax::highlight_ranges(
        highlighter, text,
        [&](std::uint64_t start, std::uint64_t end, std::optional<syntax::HighlightClass> cls) {
            if (cls) {
                if (!before_span()) return false;
                cut_span(lines, start, end, *cls, out);
            }
            // Runs after the span has been cut into its lines, so after_range may already hand
            // those lines on. Ranges without a class get here too and also mark progress.
            return after_range(end);
        });
}

} // namespace

void set_indent_rainbow(bool on) { g_indent_rainbow.store(on, std::memory_order_relaxed); }
bool indent_rainbow() { return g_indent_rainbow.load(std::memory_order_relaxed); }

// The shared state keeps the generation counter alive even if the document goes first. The
// language is a plain pointer and has to outlive the job.
FullHighlightJob::FullHighlightJob(Rope snapshot, const syntax::LanguageConfig* language,
                                   std::shared_ptr<HighlightState> state, std::uint64_t generation)
    : snapshot_(std::move(snapshot)), language_(language), state_(std::move(state)),
      generation_(generation), channel_(std::make_shared<FullPassChannel>()) {}

void FullHighlightJob::run() const {
    // Only what is drawn of a long line is highlighted.
    const std::string text = drawn_line::cut_long_lines(snapshot_.to_string());
    const auto lines = syntax::line_bounds(text);
    std::vector<std::uint64_t> ends;
    ends.reserve(lines.size());
    for (const auto& l : lines) ends.push_back(l.end);
    Pieces pieces(lines.size());
    std::size_t sent = 0;
    auto current = [&] { return state_->highlight_generation.load() == generation_; };
    // Moves the lines from `sent` up to `upto` into the channel in batches of at most
    // FLUSH_BATCH_LINES, so 450 waiting lines go out as 200, 200 and 50. An `upto` at or below
    // `sent` does nothing, so no line is sent twice. The lock is held only for the push, which
    // keeps the UI thread's wait short.
    auto send = [&](std::size_t upto) {
        while (sent < upto) {
            SpanBatch batch;
            batch.first_line = sent;
            const std::size_t end = std::min(upto, sent + FLUSH_BATCH_LINES);
            for (std::size_t i = sent; i < end; ++i)
                batch.lines.push_back(std::make_shared<const std::vector<syntax::HighlightSpan>>(
                    std::move(pieces[i])));
            sent = end;
            const std::lock_guard lock(channel_->lock);
            channel_->batches.push_back(std::move(batch));
        }
    };
    bool stopped = false;
    const Status run = highlight_lines(
        *language_, text, lines, pieces,
        [&](std::uint64_t end) {
            // The assignment records that the run was cut short, and its negation is the false
            // that ends it.
            if (!current()) return !(stopped = true);
            // Lines that end at or before this byte can get no further spans.
            send(static_cast<std::size_t>(std::upper_bound(ends.begin(), ends.end(), end) - ends.begin()));
            return true;
        },
        [&] {
            if (!current()) return !(stopped = true);
            return true;
        });
    // Sends the lines that no range has closed, such as trailing ones without spans. An overtaken
    // run skips this because its results would not be applied.
    if (!stopped && current()) send(lines.size());
    if (!run) {
        const std::lock_guard lock(channel_->lock);
        channel_->error = run.error().message();
    }
    // Must come last: the release store pairs with the acquire load in poll_full_highlight, so
    // whoever sees the flag also finds the last batch and the error.
    channel_->finished.store(true, std::memory_order_release);
}

ViewportHighlightJob::ViewportHighlightJob(std::string window_text, const syntax::LanguageConfig* language,
                                           std::uint64_t generation, std::uint64_t line_count,
                                           std::uint64_t first_line,
                                           std::optional<std::pair<std::uint64_t, std::uint64_t>> force)
    : text_(std::move(window_text)), language_(language), generation_(generation),
      line_count_(line_count), first_line_(first_line), force_(force) {}

// Works only on the job's own members and does not look at the generation counters, so an
// overtaken run still goes to its end and apply_viewport_result rejects what it returns. The
// request's data is copied into the result so that window lines can be mapped back to document
// lines.
ViewportResult ViewportHighlightJob::run() const {
    ViewportResult r;
    r.generation = generation_;
    r.line_count = line_count_;
    r.first_line = first_line_;
    r.force = force_;
    const auto lines = syntax::line_bounds(text_);
    Pieces pieces(lines.size());
    const Status run = highlight_lines(
        *language_, text_, lines, pieces, [](std::uint64_t) { return true; }, [] { return true; });
    if (!run) {
        r.spans = std::unexpected(run.error());
        return r;
    }
    std::vector<SpanList> out;
    out.reserve(pieces.size());
    for (auto& p : pieces) out.push_back(std::make_shared<const std::vector<syntax::HighlightSpan>>(std::move(p)));
    r.spans = std::move(out);
    return r;
}

// An empty `now` falls back to the real clock; passing one lets a caller control the times by
// which edits are grouped for undo.
Document::Document(std::string_view text, std::optional<std::string_view> language_name, Now now)
    : buffer_(text), line_ending_(dominant_line_ending(text)),
      now_(now ? std::move(now) : Now([] { return Clock::now(); })) {
    if (language_name) language_ = syntax::language_for_name(*language_name);
}

Result<std::string> Document::text_for_range(std::uint64_t start, std::uint64_t end) const {
    const Rope& r = rope();
    if (start > end || end > r.len_bytes())
        return fail("byte range " + std::to_string(start) + ".." + std::to_string(end) +
                    " is outside the text of " + std::to_string(r.len_bytes()) + " bytes");
    // An offset inside a character does not survive the trip to a character index and back: in a
    // text that starts with a two-byte character, byte 1 comes back as 0 or 2. The range check
    // above runs first so that only offsets within the text are converted.
    if (r.char_to_byte(r.byte_to_char(start)) != start || r.char_to_byte(r.byte_to_char(end)) != end)
        return fail("byte range " + std::to_string(start) + ".." + std::to_string(end) +
                    " splits a character");
    return r.slice_bytes(start, end);
}

HighlightRequests Document::initial_highlight() {
    HighlightRequests out;
    if (!language_) return out;
    const std::uint64_t lines = len_lines(), chars = len_chars();
    if (lines <= FULL_HIGHLIGHT_MAX_LINES && chars <= FULL_HIGHLIGHT_MAX_CHARS) {
        out.full = schedule_highlight();
    } else {
        out.viewport = highlight_window(0, lines == 0 ? 1 : std::min(lines, INITIAL_WINDOW_LINES),
                                        std::nullopt, WINDOW_MARGIN_LINES);
    }
    return out;
}

HighlightRequests Document::set_text(std::string_view text) {
    // Advanced before the text changes, so that a whole-text job still running on the old one
    // stops at its next check.
    state_->highlight_generation.fetch_add(1);
    buffer_ = TextBuffer(text);
    line_ending_ = dominant_line_ending(text);
    {
        const std::unique_lock spans(state_->spans_lock);
        state_->line_spans.clear();
        const std::unique_lock dirty(state_->dirty_lock);
        state_->dirty_lines.clear();
    }
    return initial_highlight();
}

// Neither generation counter moves here, so a running pass stays current until the caller requests
// another or cancels it.
Result<std::uint64_t> Document::edit(std::uint64_t start, std::uint64_t end, std::string_view text,
                                     bool join) {
    return buffer_.edit(start, end, text, now_(), join);
}

void Document::cancel_highlight() {
    state_->highlight_generation.fetch_add(1);
    state_->viewport_generation.fetch_add(1);
}

std::optional<FullHighlightJob> Document::schedule_highlight() {
    // Advanced even without a language, so viewport results still on their way are refused in
    // either case.
    state_->viewport_generation.fetch_add(1);
    if (!language_) return std::nullopt;
    const Rope snapshot = rope();
    const std::uint64_t lines = snapshot.len_lines();
    // fetch_add returns the old value, so the 1 is added to get the stamp the counter now holds:
    // from 4, both become 5.
    const std::uint64_t g = state_->highlight_generation.fetch_add(1) + 1;
    {
        const std::unique_lock spans(state_->spans_lock);
        // Resizing keeps the entries already there, so old colours stay visible until the new
        // batches replace them, and added lines start unhighlighted.
        state_->line_spans.resize(lines);
        const std::unique_lock dirty(state_->dirty_lock);
        state_->dirty_lines.clear();
    }
    return FullHighlightJob(snapshot, language_, state_, g);
}

std::optional<ViewportHighlightJob>
Document::highlight_window(std::uint64_t first, std::uint64_t end,
                           std::optional<std::pair<std::uint64_t, std::uint64_t>> force,
                           std::uint64_t margin) {
    // Any earlier viewport pass is cancelled, even when this request starts none.
    const std::uint64_t v = state_->viewport_generation.fetch_add(1) + 1;
    if (!language_) return std::nullopt;
    const Rope& r = rope();
    const std::uint64_t lines = r.len_lines();
    // The comparison keeps the unsigned subtraction from wrapping. With a margin of 100, lines
    // [50, 80) widen to [0, 180) and [250, 300) to [150, 400), cut at the line count.
    const std::uint64_t w0 = first > margin ? first - margin : 0;
    const std::uint64_t w1 = std::min(lines, end + margin);
    if (w0 >= w1) return std::nullopt;
    // A window that a whole-text pass coloured throughout needs no pass: its results would keep
    // those lines' colours anyway (see apply_viewport_result), and scrolling asks for one per frame.
    if (!force && colored_by_full_pass(w0, w1)) return std::nullopt;
    // The window's lines without their breaks' CR, as lines never hold it, and each only as far
    // as it is drawn: a line of megabytes is neither copied here nor highlighted.
    std::string window;
    for (std::uint64_t line = w0; line < w1; ++line) {
        // A break goes only between lines, so the window has no extra empty line at its end and
        // its line k stays document line w0 + k.
        if (line > w0) window += '\n';
        const std::uint64_t start = r.line_to_char(line);
        const std::uint64_t end = std::min<std::uint64_t>(r.line_end_char(line), start + drawn_line::MAX_CHARS);
        window += r.slice_chars(start, end);
    }
    return ViewportHighlightJob(std::move(window), language_, v, lines, w0, force);
}

// A table shorter than `end` counts as not coloured, which also keeps the iterators below within
// bounds.
bool Document::colored_by_full_pass(std::uint64_t first, std::uint64_t end) const {
    const std::shared_lock lock(state_->spans_lock);
    const auto& table = state_->line_spans;
    if (table.size() < end) return false;
    return std::all_of(table.begin() + static_cast<std::ptrdiff_t>(first),
                       table.begin() + static_cast<std::ptrdiff_t>(end),
                       [](const LineSpans& l) { return l.source == LineSpanSource::Full; });
}

bool Document::is_current(const FullHighlightJob& job) const {
    return state_->highlight_generation.load() == job.generation();
}

// An overtaken job is turned away before its channel is touched, so its leftover batches never
// reach the table. Otherwise the queue is swapped out under the channel's lock and applied after
// that lock is released, so the worker can go on sending meanwhile.
PassState Document::poll_full_highlight(const FullHighlightJob& job) {
    if (!is_current(job)) return PassState::Stale;
    const auto& channel = *job.channel();
    // Read the flag first: batches sent before it was set are then all in the queue.
    const bool finished = channel.finished.load(std::memory_order_acquire);
    std::deque<SpanBatch> batches;
    std::optional<std::string> error;
    {
        const std::lock_guard lock(job.channel()->lock);
        batches.swap(job.channel()->batches);
        if (finished) error = job.channel()->error;
    }
    if (!batches.empty()) apply_batches(std::move(batches));
    if (!finished) return PassState::Running;
    if (error) {
        std::cerr << "Syntax highlighting failed: " << *error << '\n';
        // Runs after the last batches were applied, so the partial colours of a failed run are
        // removed as well.
        clear_results();
    }
    return PassState::Finished;
}

bool Document::apply_batches(std::deque<SpanBatch> batches) {
    bool changed = false;
    {
        const std::unique_lock spans(state_->spans_lock);
        const std::unique_lock dirty(state_->dirty_lock);
        auto& table = state_->line_spans;
        for (auto& batch : batches) {
            for (std::size_t k = 0; k < batch.lines.size(); ++k) {
                const std::uint64_t line = batch.first_line + k;
                // Growing the table is left to the requests; a batch line beyond its present size
                // is skipped.
                if (line >= table.size()) continue;
                table[line] = LineSpans{std::move(batch.lines[k]), LineSpanSource::Full};
                state_->dirty_lines.push_back(line);
                changed = true;
            }
        }
        // One step covers all batches of this call. It is taken with the spans and dirty locks
        // held, so a reader who sees the new version and then asks for spans gets the new table.
        if (changed) bump_version();
    }
    return changed;
}

// Resetting the source along with the spans lets later viewport passes fill these lines without
// `force`. Every line is queued as dirty so that the painter drops its old colours.
void Document::clear_results() {
    const std::unique_lock spans(state_->spans_lock);
    const std::unique_lock dirty(state_->dirty_lock);
    for (std::size_t i = 0; i < state_->line_spans.size(); ++i) {
        state_->line_spans[i] = LineSpans{};
        state_->dirty_lines.push_back(i);
    }
    bump_version();
}

void Document::bump_version() {
    const std::unique_lock version(state_->version_lock);
    ++state_->spans_version;
}

bool Document::apply_viewport_result(const ViewportResult& result) {
    // Whole-text requests advance this counter too, so a result requested before one is refused
    // here.
    if (state_->viewport_generation.load() != result.generation) return false;
    if (!result.spans) {
        std::cerr << "Viewport highlighting failed: " << result.spans.error().message() << '\n';
        // A failed viewport pass leaves the colours already in the table, unlike a failed
        // whole-text pass.
        return false;
    }
    bool changed = false;
    const std::unique_lock spans(state_->spans_lock);
    auto& table = state_->line_spans;
    // The table only grows here. Shrinking is left to schedule_highlight and set_text.
    if (table.size() < result.line_count) table.resize(result.line_count);
    const std::unique_lock dirty(state_->dirty_lock);
    const auto& lines = *result.spans;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::uint64_t d = result.first_line + k;
        if (d >= table.size()) break;
        const bool forced = result.force && d >= result.force->first && d < result.force->second;
        // A window is highlighted without the text above it, so its colours can be less exact than
        // those of a whole-text pass and replace them only in the forced range.
        if (table[d].source == LineSpanSource::Full && !forced) continue;
        // Lines whose colours stay the same are not reported: the painter keeps their shapes.
        const bool same = table[d].spans && lines[k] && *table[d].spans == *lines[k];
        // Stored even when the colours are equal, because the source may change: a forced line
        // goes from Full to Viewport, and colored_by_full_pass then no longer counts it.
        table[d] = LineSpans{lines[k], LineSpanSource::Viewport};
        if (same) continue;
        state_->dirty_lines.push_back(d);
        changed = true;
    }
    if (changed) bump_version();
    return changed;
}

// Returns a copy whose shared pointer keeps the span list alive after the lock is released, even
// if a pass replaces the entry. A line beyond the table gives an empty, unhighlighted entry.
LineSpans Document::line_spans(std::uint64_t line) const {
    const std::shared_lock lock(state_->spans_lock);
    if (line >= state_->line_spans.size()) return {};
    return state_->line_spans[line];
}

std::size_t Document::line_span_count() const {
    const std::shared_lock lock(state_->spans_lock);
    return state_->line_spans.size();
}

std::uint64_t Document::spans_version() const {
    const std::shared_lock lock(state_->version_lock);
    return state_->spans_version;
}

// Empties the queue, so each entry is handed out once. A line changed by several passes since the
// last call can appear more than once.
std::vector<std::uint64_t> Document::take_dirty_lines() {
    const std::unique_lock lock(state_->dirty_lock);
    return std::exchange(state_->dirty_lines, {});
}

} // namespace nubex::editor
