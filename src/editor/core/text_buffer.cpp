/*
 * Applies edits to a rope and keeps them in groups for undo and redo. A new edit changes the rope
 * first; record_edits then adds it to the newest group or opens one, and drops the redo history.
 * Undo and redo move a whole group between the two stacks, reverting it backwards or applying it
 * forwards. The count of bidirectional controls follows each change by counting only the text that
 * came or went.
 */
#include "editor/core/text_buffer.h"

#include "core/bidi.h"

#include <utility>

namespace nubex::editor {

TextBuffer::TextBuffer(std::string_view text)
    : rope_(text), bidi_controls_(utf8::count_bidi_controls(text)) {}

// On "abcdefg", edit(2, 5, "xy") records Remove "cde" at 2, then Insert "xy" at 2, and leaves
// "abxyfg". The insertion's offset refers to the text after the removal.
Result<std::uint64_t> TextBuffer::edit(std::uint64_t start, std::uint64_t end,
                                       std::string_view text, Clock::time_point now, bool join) {
    if (start > end || end > rope_.len_chars())
        return fail("edit range " + std::to_string(start) + ".." + std::to_string(end) +
                    " is outside the text of " + std::to_string(rope_.len_chars()) + " characters");
    std::vector<Edit> edits;
    if (end > start) {
        // The text is copied out before apply deletes it, since undo puts it back from this
        // record.
        edits.push_back({Edit::Kind::Remove, start, rope_.slice_chars(start, end)});
        apply(edits.back());
    }
    if (!text.empty()) {
        // The rope may have replaced ill-formed UTF-8; record what it stored.
        const std::uint64_t before = rope_.len_chars();
        rope_.insert(start, text);
        const std::uint64_t added = rope_.len_chars() - before;
        edits.push_back({Edit::Kind::Insert, start, rope_.slice_chars(start, start + added)});
        bidi_controls_ += utf8::count_bidi_controls(edits.back().text);
    }
    return record_edits(std::move(edits), now, join);
}

namespace {

// Whether `next` goes on where `group` left the caret: an insertion there, a forward deletion
// from there or a deletion that ends there. An edit anywhere else is a jump, and starts its own
// undo step however soon it follows.
bool continues_group(const EditGroup& group, const std::vector<Edit>& next) {
    if (group.edits.empty() || next.empty()) return true;
    const Edit& last = group.edits.back();
    // After Insert "abc" at 4 the caret is at 7. A Backspace there records Remove of one character
    // at 6, and 6 + 1 matches the caret.
    const std::uint64_t caret =
        last.kind == Edit::Kind::Insert ? last.at + measure(last.text).chars : last.at;
    const Edit& first = next.front();
    if (first.at == caret) return true;
    return first.kind == Edit::Kind::Remove && first.at + measure(first.text).chars == caret;
}

} // namespace

std::uint64_t TextBuffer::record_edits(std::vector<Edit> edits, Clock::time_point now, bool join) {
    // A number is used up even when the edits join an older group, so group numbers can skip.
    const std::uint64_t number = next_edit_number_++;
    std::uint64_t group_number = number;
    const bool recent = group_interval_.count() != 0 && !undo_.empty() &&
                        now < undo_.back().time + group_interval_ && continues_group(undo_.back(), edits);
    if (!undo_.empty() && (join || recent)) {
        auto& g = undo_.back();
        for (auto& e : edits) g.edits.push_back(std::move(e));
        // Each joining edit extends the window: with a 300 ms interval, typing at 0, 200 and 400
        // ms stays one group.
        g.time = now;
        group_number = g.number;
    } else {
        undo_.push_back(EditGroup{std::move(edits), now, number});
    }
    // Undone edits hold offsets into the text as it was before this change, so they can no longer
    // be applied.
    redo_.clear();
    return group_number;
}

void TextBuffer::apply(const Edit& e) {
    const std::size_t controls = utf8::count_bidi_controls(e.text);
    if (e.kind == Edit::Kind::Insert) {
        rope_.insert(e.at, e.text);
        bidi_controls_ += controls;
    } else {
        rope_.remove(e.at, e.at + measure(e.text).chars);
        bidi_controls_ -= controls;
    }
}

void TextBuffer::revert(const Edit& e) {
    const std::size_t controls = utf8::count_bidi_controls(e.text);
    if (e.kind == Edit::Kind::Insert) {
        rope_.remove(e.at, e.at + measure(e.text).chars);
        bidi_controls_ -= controls;
    } else {
        rope_.insert(e.at, e.text);
        bidi_controls_ += controls;
    }
}

bool TextBuffer::undo() {
    if (undo_.empty()) return false;
    EditGroup g = std::move(undo_.back());
    undo_.pop_back();
    // A later edit's offset assumes the earlier ones are in place, so the newest is taken back
    // first.
    for (auto it = g.edits.rbegin(); it != g.edits.rend(); ++it) revert(*it);
    redo_.push_back(std::move(g));
    return true;
}

bool TextBuffer::redo() {
    if (redo_.empty()) return false;
    EditGroup g = std::move(redo_.back());
    redo_.pop_back();
    for (const auto& e : g.edits) apply(e);
    // Pushed directly, because record_edits would clear the redo groups that are still left.
    undo_.push_back(std::move(g));
    return true;
}

} // namespace nubex::editor
