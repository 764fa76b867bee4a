/*
 * Keeps the state in one heap block behind a shared pointer, so a write through one copy is read
 * by the others, and two states are equal only if they share the block. Looking up an absent key
 * gives a default and adds no entry.
 */
#include "markdown/viewer_state.h"

#include <atomic>
#include <unordered_map>

namespace nubex::markdown {
namespace {

// Starts at 1, so the first state gets id 1. Relaxed order suffices: the increment alone makes ids
// distinct, and no other data depends on it.
std::atomic<std::uint64_t> next_view_id{1};

} // namespace

struct MarkdownViewerState::Data {
    std::uint64_t view_id = next_view_id.fetch_add(1, std::memory_order_relaxed);
    std::unordered_map<std::uint64_t, bool> details_open;
    std::optional<TextSelection> selection;
    std::unordered_map<std::uint64_t, QPointF> code_scroll;
};

MarkdownViewerState::MarkdownViewerState() : data_(std::make_shared<Data>()) {}

std::uint64_t MarkdownViewerState::view_id() const {
    return data_->view_id;
}

// A stored false outranks `initially`: after set_details_open(7, false), details_open(7, true) is
// false.
bool MarkdownViewerState::details_open(std::uint64_t key, bool initially) const {
    const auto found = data_->details_open.find(key);
    return found == data_->details_open.end() ? initially : found->second;
}

void MarkdownViewerState::set_details_open(std::uint64_t key, bool open) {
    data_->details_open[key] = open;
}

std::optional<TextSelection> MarkdownViewerState::selection() const {
    return data_->selection;
}

void MarkdownViewerState::set_selection(std::optional<TextSelection> selection) {
    data_->selection = selection;
}

QPointF MarkdownViewerState::code_scroll(std::uint64_t key) const {
    const auto found = data_->code_scroll.find(key);
    return found == data_->code_scroll.end() ? QPointF() : found->second;
}

void MarkdownViewerState::set_code_scroll(std::uint64_t key, QPointF offset) {
    data_->code_scroll[key] = offset;
}

} // namespace nubex::markdown
