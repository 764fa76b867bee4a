#pragma once

// What a shown Markdown body keeps between layouts and between the views that show it: which
// details sections are open, the text selection and the scroll offsets of code blocks. Copies
// share one state; the owner (a page, a comment thread) keeps one per body. UI thread only.

#include <QPointF>

#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace nubex::markdown {

// A place in the text of a laid-out body: the top-level block, the text element within it (in
// layout order) and a UTF-16 offset into that element's text.
struct TextPosition {
    std::size_t block = 0;
    std::size_t piece = 0;
    int offset = 0;
    auto operator<=>(const TextPosition&) const = default;
};

struct TextSelection {
    TextPosition anchor; // where the press was
    TextPosition head;   // where the pointer is
    bool dragging = false;
    // The text the positions are in (the view's key of its source): a view showing another
    // text shows no selection, and a view built again for the same text shows it again.
    std::uint64_t source = 0;
    bool operator==(const TextSelection&) const = default;
};

class MarkdownViewerState {
  public:
    MarkdownViewerState();

    // Unique per state for the life of the process (states made later get larger numbers).
    std::uint64_t view_id() const;

    // The open flag of a details section, `initially` until it was toggled.
    bool details_open(std::uint64_t key, bool initially) const;
    void set_details_open(std::uint64_t key, bool open);

    std::optional<TextSelection> selection() const;
    void set_selection(std::optional<TextSelection> selection);

    // The scroll offset of the code block `key` (how far its content is moved up and left).
    QPointF code_scroll(std::uint64_t key) const;
    void set_code_scroll(std::uint64_t key, QPointF offset);

    bool operator==(const MarkdownViewerState& other) const { return data_ == other.data_; }

  private:
    struct Data;
    std::shared_ptr<Data> data_;
};

} // namespace nubex::markdown
