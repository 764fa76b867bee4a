// The one edit path every change of the text goes through (typing, input methods, Enter, the
// deletions, Cut, Paste, conflict resolutions), the undo history kept in step with the
// document's edit groups, and the operations the platform's text input calls.

#include "editor/editor.h"

#include "editor/cursor_blink.h"
#include "framework/strings.h"
#include "git/hunk_apply.h"

#include <QClipboard>
#include <QGuiApplication>

namespace nubex::editor {

namespace {

class SystemClipboard final : public Clipboard {
  public:
    // Qt answers with an empty string both when the clipboard holds no text and when its text is
    // empty, so the two cases come back alike as nullopt.
    std::optional<std::string> read_text() override {
        const QString text = QGuiApplication::clipboard()->text();
        if (text.isEmpty()) return std::nullopt;
        return fw::to_std(text);
    }
    void write_text(std::string_view text) override {
        QGuiApplication::clipboard()->setText(fw::to_qstring(text));
    }
};

// Built at first use and kept until the program ends, so the reference stays good for every
// command that falls back to it when clipboard_ is not set.
Clipboard& system_clipboard() {
    static SystemClipboard clipboard;
    return clipboard;
}

// Only '\n' counts, so CR LF is one break and a lone CR is none: "a\r\nb\n" gives 2.
std::uint64_t count_line_feeds(std::string_view s) {
    return static_cast<std::uint64_t>(std::count(s.begin(), s.end(), '\n'));
}

// Text the user adds keeps the document's line breaks: a CRLF file gets CR LF for Enter and for
// every break of a paste, so the edited lines and the new ones keep the file's ending.
std::string in_document_line_ending(const Document& document, std::string_view text) {
    // Most typed text has no break at all, and then the conversion is skipped.
    if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
    return with_line_ending(text, document.line_ending());
}

} // namespace

// What the shared editing handlers of the core need of this editor.
class EditorActionTarget final : public ActionTarget {
  public:
    // Keeps a plain reference to the editor, so a target must not outlive it; the commands below
    // build one on the stack for a single call.
    explicit EditorActionTarget(Editor& editor) : e_(editor) {}
    const Rope& text() const override { return e_.text(); }
    std::uint64_t head() const override { return e_.head(); }
    // The smaller offset comes first whichever way the selection is stored, so handlers can treat
    // the pair as a start and an end.
    std::pair<std::uint64_t, std::uint64_t> selection() const override {
        return {std::min(e_.selection_.start, e_.selection_.end),
                std::max(e_.selection_.start, e_.selection_.end)};
    }
    void clear_goal_column() override { e_.preferred_column_.reset(); }
    void extend_selection_to(std::uint64_t offset) override { e_.extend_selection_to(offset); }
    // Passing no range lets input_range choose what is replaced, and brings in the read-only and
    // removed-line checks, so the handlers need none of their own for this.
    void replace_selection(std::string_view text) override {
        e_.replace_text_in_range(std::nullopt, text);
    }
    bool caret_on_removed_row() const override { return e_.caret_on_removed_row(); }
    // The view follows the caret only when the move was made; on false nothing has scrolled.
    bool move_horizontally_in_rows(int delta) override {
        if (!e_.move_horizontally_in_rows(delta)) return false;
        e_.autoscroll_to_cursor(true);
        return true;
    }
    std::optional<std::string> selected_text() const override { return e_.selected_text(); }
    void drop_line_layouts_from(std::uint64_t line) override { e_.drop_line_layouts_from(line); }

  private:
    Editor& e_;
};

void Editor::refuse_typing_on_removed_line() {
    // A removed line is not in the file, so typed text has nowhere to go; the keys are never
    // dropped without saying why.
    static constexpr std::string_view WHY =
        "Removed lines are not part of the file: move the caret to a line of the file to type.";
    // The notice is set only when it is not already the one shown, so holding a key down does not
    // set it again on each repeat.
    if (!notice_ || notice_->text != WHY) set_notice(EditorNotice::Kind::Info, std::string(WHY));
}

bool Editor::caret_on_removed_row() const {
    const auto caret = row_caret_position();
    return caret && is_removed_row(caret->row);
}

// Layouts are cached by line number. When lines are added or removed at a line, the numbers of all
// later ones shift, so their entries would show another line's text and have to go too.
void Editor::drop_line_layouts_from(std::uint64_t line) {
    std::erase_if(caches_.lines, [line](const auto& entry) { return entry.first >= line; });
}

// Called after the edit, because it looks for markers in the new text; first_line and end_line are
// line numbers of that text, end_line exclusive. Once stale is set it stays set here, whatever the
// edit holds.
void Editor::mark_conflicts_stale(std::uint64_t first_line, std::uint64_t end_line) {
    const std::unique_lock lock(conflicts_.lock);
    // A text without any marker line stays without regions unless the edited lines now hold
    // one; this keeps typing in a large file from rescanning it on every key.
    if (!conflicts_.stale && conflicts_.marker_lines == 0 &&
        !lines_hold_marker(text(), first_line, end_line))
        return;
    conflicts_.stale = true;
}

// Makes one change and brings what depends on the text up to date. Whatever is measured on the old
// text (line numbers, visible rows, staged hunks) is taken before document_->edit. The selection
// and the undo entry are left to the caller, which gets the edit group for record_history. On
// nullopt the revisions, layouts and highlighting are untouched and text_changed is not emitted.
std::optional<Editor::EditResult> Editor::apply_edit(std::uint64_t start, std::uint64_t end,
                                                     std::string_view text_in, bool join,
                                                     std::uint64_t drop_layouts_from,
                                                     std::optional<std::uint64_t> unstage_through) {
    const Rope& t = text();
    const std::uint64_t l1 = t.char_to_line(start), l2 = t.char_to_line(end);
    const RowRange rows = visible_row_range();
    const auto [window_first, window_end] = doc_line_window(rows.first, rows.end);
    const std::uint64_t changed_end = std::max(l2, l1 + count_line_feeds(text_in)) + 1;
    // This has to run before the edit, since the projection maps rows to the line numbers of the
    // old text. unstage_through lets a caller extend the range beyond the last line replaced.
    unstage_edited_hunks(l1, unstage_through.value_or(l2));
    auto group = document_->edit(start, end, text_in, join);
    if (!group) return std::nullopt;
    // Only the first edit of a group stores the revision from before it; later edits that join the
    // group leave it alone, so record_history can still find where the group began.
    if (open_group_revision_.first != *group) open_group_revision_ = {*group, edit_revision_};
    // New numbers come from last_edit_revision_, which undo does not wind back. After revision 5
    // is undone to 4, the next edit gets 6, so two different texts do not share the number 5.
    edit_revision_ = ++last_edit_revision_;
    ++text_revision_;
    schedule_find_refresh();
    // Above either limit the whole document is not highlighted again on an edit; the lines in view
    // still are, just below.
    if (text().len_lines() <= FULL_HIGHLIGHT_MAX_LINES &&
        text().len_chars() <= FULL_HIGHLIGHT_MAX_CHARS) {
        if (auto job = document_->schedule_highlight()) start_full_highlight(std::move(*job));
    }
    // The window is made at least one line long, because doc_line_window answers {0, 0} when no
    // row in view has a document line.
    start_viewport_highlight(
        document_->highlight_window(window_first, std::max(window_end, window_first + 1),
                                    std::pair{l1, changed_end}, WINDOW_MARGIN_LINES));
    mark_conflicts_stale(l1, changed_end);
    // All bits set means that the caller names no line. Then an edit that adds or joins lines
    // drops every layout from its first line on, while one within a single line drops just that
    // line's, which keeps plain typing cheap.
    if (drop_layouts_from != ~std::uint64_t{0}) {
        drop_line_layouts_from(drop_layouts_from);
    } else if (text_in.find('\n') != std::string_view::npos || l1 != l2) {
        drop_line_layouts_from(l1);
    } else {
        caches_.lines.erase(l1);
    }
    Q_EMIT text_changed();
    return EditResult{start, *group};
}

// Each edit group has one undo entry. When the group is already listed, only its after state moves
// on and its before state stays, so one undo takes back the whole group. A new group is appended
// and clears the redo list, whose steps no longer fit the text.
void Editor::record_history(Selection before, std::uint64_t cursor, std::uint64_t group) {
    for (auto& entry : history_.undo) {
        if (entry.group == group) {
            entry.after = {cursor, cursor};
            entry.revision_after = edit_revision_;
            return;
        }
    }
    // A composition may have made several edits before it is recorded. Starting at revision 7,
    // three steps give 8, 9 and 10; the entry then holds 7 as its before and 10 as its after, not
    // 9 and 10.
    const std::uint64_t revision_before =
        open_group_revision_.first == group ? open_group_revision_.second : edit_revision_;
    history_.undo.push_back(EditRecord{{before.start, before.end},
                                       {cursor, cursor},
                                       group,
                                       revision_before,
                                       edit_revision_});
    history_.redo.clear();
}

// Call this once the selection is set, since the view scrolls to the caret it finds.
void Editor::after_text_edit() {
    autoscroll_to_cursor(false);
    repaint();
    recompute_diff();
}

// An explicit range wins, then the marked text of a running composition, then the selection. The
// result is in characters, in ascending order and clamped to the text, so a stale or reversed
// range from the platform cannot reach past the end.
std::pair<std::uint64_t, std::uint64_t> Editor::input_range(std::optional<Utf16Range> range) const {
    const std::uint64_t len = text().len_chars();
    Selection r = selection_;
    if (range) r = {offset_from_utf16(range->first), offset_from_utf16(range->second)};
    else if (marked_range_) r = *marked_range_;
    const std::uint64_t a = std::min(r.start, len), b = std::min(r.end, len);
    return {std::min(a, b), std::max(a, b)};
}

// Replaces text and ends any composition: typed characters, commits and the handlers' replacements
// arrive here. With nothing selected, a caret on a removed row is refused, as there is no place in
// the file for the text.
void Editor::replace_text_in_range(std::optional<Utf16Range> range, std::string_view typed) {
    if (read_only_) return;
    const std::string converted = in_document_line_ending(*document_, typed);
    const std::string_view new_text = converted;
    const bool empty_selection = selection_.start >= selection_.end;
    if (const auto caret = row_caret_position();
        caret && is_removed_row(caret->row) && empty_selection)
        return refuse_typing_on_removed_line();
    restart_blink();
    row_selection_.reset();
    const std::uint64_t len = text().len_chars();
    // Read before marked_range_ is cleared below, so that a commit replaces the marked text
    // instead of being added after it.
    const auto [start, end] = input_range(range);
    Selection before{std::min(std::min(selection_.start, selection_.end), len),
                     std::min(std::max(selection_.start, selection_.end), len)};
    // Committing a composition closes its edit group, which began before the first marked text.
    const bool committing = composition_.has_value();
    if (committing) before = composition_->second;
    // The fourth argument joins a commit to the group of its composition, so the marked steps and
    // the final text are undone together.
    const auto applied = apply_edit(start, end, new_text, committing, ~std::uint64_t{0});
    if (!applied) return;
    marked_range_.reset();
    // The length is that of the converted text, not of what was typed: a line feed turned into CR
    // LF moves the caret past both characters.
    const std::uint64_t cursor = std::min(text().len_chars(), start + measure(new_text).chars);
    selection_ = {cursor, cursor};
    selection_reversed_ = false;
    record_history(before, cursor, applied->group);
    composition_.reset();
    after_text_edit();
}

// Shows the text of a running composition. Each call replaces the previous marked text, which
// input_range picks when no range is given. No undo entry is made while the composition runs; that
// happens when it is committed, unmarked or emptied.
void Editor::replace_and_mark_text_in_range(std::optional<Utf16Range> range,
                                            std::string_view typed,
                                            std::optional<Utf16Range> selected) {
    if (read_only_) return;
    const std::string converted = in_document_line_ending(*document_, typed);
    const std::string_view new_text = converted;
    const bool empty_selection = selection_.start >= selection_.end;
    if (const auto caret = row_caret_position();
        caret && is_removed_row(caret->row) && empty_selection)
        return refuse_typing_on_removed_line();
    restart_blink();
    const std::uint64_t len = text().len_chars();
    const auto [start, end] = input_range(range);
    // Kept with the composition at its first step, so that undo restores the selection from before
    // any marked text was there.
    const Selection before{std::min(std::min(selection_.start, selection_.end), len),
                           std::min(std::max(selection_.start, selection_.end), len)};
    const bool continuing = composition_.has_value();
    const auto applied = apply_edit(start, end, new_text, continuing, ~std::uint64_t{0});
    if (!applied) return;
    // Every step of one composition joins one edit group, however slowly it is typed, so a
    // composed word is one undo step.
    if (!continuing) composition_ = std::pair{applied->group, before};
    const Rope inserted(new_text);
    const std::uint64_t chars = inserted.len_chars();
    if (chars > 0) {
        marked_range_ = Selection{start, std::min(start + chars, text().len_chars())};
        // Without a selection from the input method the caret goes to the end of the marked text.
        std::uint64_t a = chars, b = chars;
        if (selected) {
            // UTF-16 offsets into the new text; a count inside a surrogate pair rounds up.
            auto to_chars = [&](std::uint64_t u) {
                if (u >= inserted.len_utf16()) return chars;
                // In "a😀b" the offset 2 lies inside the pair. The character found is number 1,
                // which starts at offset 1, less than 2, so the result is character 2, after the
                // emoji.
                const std::uint64_t c = inserted.utf16_to_char(u);
                return inserted.char_to_utf16(c) < u ? std::min(c + 1, chars) : c;
            };
            a = to_chars(selected->first);
            b = to_chars(selected->second);
        }
        selection_ = {std::min(start + std::min(a, b), text().len_chars()),
                      std::min(start + std::max(a, b), text().len_chars())};
    } else {
        // composition_ is set whichever way this is reached, by an earlier step or just above, so
        // it can be read without a check.
        marked_range_.reset();
        selection_ = {start, start};
        // A composition given up: its group still needs its undo entry.
        record_history(composition_->second, start, composition_->first);
        composition_.reset();
    }
    selection_reversed_ = false;
    after_text_edit();
}

// Ends the composition but leaves its text in the document as ordinary text. The undo entry is
// made here, as no further edit follows that would do it.
void Editor::unmark_text() {
    marked_range_.reset();
    if (composition_) {
        record_history(composition_->second, head(), composition_->first);
        composition_.reset();
    }
}

// Returns the range the text was really taken from, since clamping, swapping or an offset inside a
// character can make it differ from the one asked for.
std::pair<std::string, Editor::Utf16Range> Editor::text_for_utf16_range(Utf16Range range) const {
    const std::uint64_t len = text().len_chars();
    std::uint64_t a = std::min(offset_from_utf16(range.first), len);
    std::uint64_t b = std::min(offset_from_utf16(range.second), len);
    if (b < a) std::swap(a, b);
    return {text().slice_chars(a, b), {offset_to_utf16(a), offset_to_utf16(b)}};
}

// The range is always ascending, so the flag is what carries the direction of the selection.
std::pair<Editor::Utf16Range, bool> Editor::selected_utf16_range() const {
    const std::uint64_t len = text().len_chars();
    const std::uint64_t a = std::min(std::min(selection_.start, selection_.end), len);
    const std::uint64_t b = std::min(std::max(selection_.start, selection_.end), len);
    return {{offset_to_utf16(a), offset_to_utf16(b)}, selection_reversed_};
}

std::optional<Editor::Utf16Range> Editor::marked_utf16_range() const {
    if (!marked_range_) return std::nullopt;
    const std::uint64_t len = text().len_chars();
    const std::uint64_t a = std::min(std::min(marked_range_->start, marked_range_->end), len);
    const std::uint64_t b = std::min(std::max(marked_range_->start, marked_range_->end), len);
    return Utf16Range{offset_to_utf16(a), offset_to_utf16(b)};
}

// Takes the fully staged hunks that an edit touches out of the index text held in memory. Both
// line numbers are inclusive. It needs the projection and the diff base; without either it does
// nothing.
void Editor::unstage_edited_hunks(std::uint64_t first_line, std::uint64_t last_line) {
    if (!projection_ || !diff_base_) return;
    // The keys are gathered first because the second loop calls recompute_diff as it goes; each
    // hunk is then looked up afresh by its key.
    std::vector<SharedText> keys;
    for (std::uint64_t line = first_line;
         line <= last_line && line < projection_->doc_line_rows.size(); ++line) {
        const auto row = projection_->doc_line_rows[line];
        if (!row || *row >= projection_->rows.size()) continue;
        const DisplayRow& r = projection_->rows[*row];
        std::optional<SharedText> key;
        // Rows that still have an unstaged part are passed over; only rows whose change is wholly
        // staged give a key, and a hunk spanning several edited lines gives it once.
        if (const auto* l = std::get_if<LineRow>(&r); l && l->unstaged == 0) key = l->hunk_key;
        if (const auto* p = std::get_if<PairRow>(&r); p && !p->unstaged) key = p->hunk_key;
        if (key && std::find(keys.begin(), keys.end(), *key) == keys.end()) keys.push_back(*key);
    }
    for (const auto& key : keys) {
        // Keys of hunks already withdrawn are remembered, so further typing in the same hunk does
        // not withdraw it twice.
        if (index_edit_keys_.contains(key.str())) continue;
        const auto it = projection_->hunks.find(key.str());
        if (it == projection_->hunks.end() || it->second.unstaged) continue;
        const ProjectedHunk& h = it->second;
        git::DiffHunk hunk{h.content_key.str(), h.lines,     h.old_start,
                           h.old_count,         h.new_start, h.new_count};
        // If the hunk cannot be applied to the index text, that text stays as it is and the key is
        // not remembered.
        auto withdrawn = git::diff::apply_hunk_to_text(diff_base_->index.value_or(""), hunk, true);
        if (!withdrawn) continue;
        diff_base_->index = std::move(*withdrawn);
        ++diff_base_serial_;
        index_text_modified_ = true;
        if (const auto rel = relative_path()) {
            // An index text equal to the head gives an empty staged diff, so "nothing staged"
            // stays distinct from "no diff known", which is what a failed diff or a missing path
            // leaves.
            const bool equal = diff_base_->head && *diff_base_->head == *diff_base_->index;
            if (equal) {
                staged_diff_ = git::TextDiff{{}, git::DiffKind::Staged};
            } else {
                auto d = git::diff::diff_texts(git::DiffKind::Staged, diff_base_->head,
                                               *diff_base_->index, *rel, false);
                staged_diff_ = d ? std::optional(std::move(*d)) : std::nullopt;
            }
        } else {
            staged_diff_.reset();
        }
        index_edit_keys_.insert(key.str());
        recompute_diff();
    }
}

std::pair<std::uint64_t, std::uint64_t> Editor::doc_line_window(std::uint64_t first_row,
                                                                std::uint64_t end_row) const {
    if (!projection_) return {first_row, end_row};
    std::vector<std::pair<std::uint64_t, std::uint64_t>> shown;
    for (std::uint64_t r = first_row; r < end_row && r < projection_->row_doc_lines.size(); ++r)
        if (const auto line = projection_->row_doc_lines[r]) shown.emplace_back(r, *line);
    if (shown.empty()) return {0, 0};
    // A shown row exists here, so end_row is above first_row and the unsigned subtraction cannot
    // wrap.
    const std::uint64_t middle = first_row + (end_row - first_row - 1) / 2;
    std::size_t best = 0;
    for (std::size_t i = 1; i < shown.size(); ++i) {
        const auto dist = [&](std::size_t k) {
            return shown[k].first > middle ? shown[k].first - middle : middle - shown[k].first;
        };
        if (dist(i) < dist(best)) best = i;
    }
    std::size_t lo = best, hi = best;
    // Neighbouring rows belong to the same run when their lines are equal or one apart, so two
    // rows showing the same line do not break it.
    while (lo > 0 && shown[lo - 1].second + 1 >= shown[lo].second &&
           shown[lo - 1].second <= shown[lo].second)
        --lo;
    while (hi + 1 < shown.size() && shown[hi + 1].second <= shown[hi].second + 1 &&
           shown[hi + 1].second >= shown[hi].second)
        ++hi;
    return {shown[lo].second, shown[hi].second + 1};
}

// --- Editing commands ------------------------------------------------------------------------

void Editor::run_action(void (*action)(ActionTarget&)) {
    EditorActionTarget target(*this);
    action(target);
}

// These commands do not test read_only_ themselves: the target's replace_selection ends in
// replace_text_in_range, which does.
void Editor::enter() { run_action(&action_enter); }
void Editor::tab() { run_action(&action_tab); }
void Editor::backspace() { run_action(&action_backspace); }
void Editor::delete_forward() { run_action(&action_delete); }
void Editor::backspace_word() { run_action(&action_backspace_word); }
void Editor::delete_word() { run_action(&action_delete_word); }
void Editor::backspace_all() { run_action(&action_backspace_all); }

void Editor::cut() {
    if (read_only_) return;
    EditorActionTarget t(*this);
    // A clipboard set on the editor takes the place of the system's for cut, copy and paste alike.
    action_cut(t, clipboard_ ? *clipboard_ : system_clipboard());
}

void Editor::copy() const {
    // The cast is needed because the target holds a non-const editor, while copying is offered on
    // a const one.
    EditorActionTarget t(const_cast<Editor&>(*this));
    action_copy(t, clipboard_ ? *clipboard_ : system_clipboard());
}

void Editor::paste() {
    // Returning here means that a read-only editor does not even read the clipboard.
    if (read_only_) return;
    EditorActionTarget t(*this);
    action_paste(t, clipboard_ ? *clipboard_ : system_clipboard());
}

void Editor::undo() {
    composition_.reset();
    if (history_.undo.empty()) return;
    // Read before undo_step, which works on the same history and may leave another entry at the
    // back.
    const std::uint64_t revision = history_.undo.back().revision_before;
    const auto restored = undo_step(history_, *document_);
    // Going back to an earlier text brings back its number: if an edit led from revision 4 to 5,
    // undo sets 4 and redo sets 5 again.
    if (restored) edit_revision_ = revision;
    after_history_step(restored);
}

void Editor::redo() {
    composition_.reset();
    if (history_.redo.empty()) return;
    const std::uint64_t revision = history_.redo.back().revision_after;
    const auto restored = redo_step(history_, *document_);
    if (restored) edit_revision_ = revision;
    after_history_step(restored);
}

// Brings the editor in line with a text that undo or redo has changed; with nullopt no step was
// made and everything stays.
void Editor::after_history_step(std::optional<std::pair<std::uint64_t, std::uint64_t>> restored) {
    if (!restored) return;
    selection_ = {restored->first, restored->second};
    selection_reversed_ = false;
    row_selection_.reset();
    restart_blink();
    marked_range_.reset();
    // A step does not say which lines it changed, so every layout is dropped and the conflicts are
    // marked stale without the marker test that apply_edit makes.
    caches_.lines.clear();
    {
        // Held only for the flag and let go at the end of the block, before the calls below run.
        const std::unique_lock lock(conflicts_.lock);
        conflicts_.stale = true;
    }
    text_did_change();
    run_highlight(HighlightRequests{document_->schedule_highlight(), std::nullopt});
    highlight_visible_lines(std::nullopt);
    autoscroll_to_cursor(true);
    repaint();
    recompute_diff();
}

} // namespace nubex::editor
