#pragma once

// The layout pass of one top-level block, shared by the files that lay out block kinds,
// inline content with pictures, and code. Internal to the viewer.

#include "markdown/block_layout.h"
#include "markdown/text_piece.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace nubex::markdown {

class Layouter {
  public:
    Layouter(const LayoutEnv& env, std::size_t block_index, BlockLayout& out)
        : env_(env), block_index_(block_index), out_(out) {}

    // Each lays its content out with the top-left at (x, y) within `w` and returns its height.
    qreal blocks(const Blocks& blocks, qreal x, qreal y, qreal w, std::size_t depth, bool centered);
    qreal block(const MarkdownBlock& block, qreal x, qreal y, qreal w, std::size_t depth,
                bool centered);
    qreal code_preview(const CodeReferenceSnippet& snippet, qreal x, qreal y, qreal w);

  private:
    qreal inlines(const Inlines& inlines, qreal x, qreal y, qreal w, const TextStyle& style,
                  bool centered);
    qreal heading(const MarkdownBlock::Heading& heading, qreal x, qreal y, qreal w, bool centered);
    qreal list(const MarkdownBlock::List& list, qreal x, qreal y, qreal w, bool centered);
    qreal quote(const MarkdownBlock::BlockQuote& quote, qreal x, qreal y, qreal w,
                std::size_t depth, bool centered);
    qreal table(const MarkdownBlock::Table& table, qreal x, qreal y, qreal w);
    // `frame`: the scroll frame of a table wider than its block, or -1.
    qreal table_cell(const Inlines& cell, qreal x, qreal y, qreal w, bool header, bool first,
                     int frame = -1);
    qreal details(const MarkdownDetails& details, qreal x, qreal y, qreal w, std::size_t depth,
                  bool centered);
    qreal code_block(const MarkdownBlock::CodeBlock& code, qreal x, qreal y, qreal w);

    // Inline content holding pictures: rows of text pieces and pictures that wrap, and
    // pictures that take a row of their own.
    qreal mixed_inlines(const Inlines& inlines, qreal x, qreal y, qreal w, const TextStyle& style,
                        bool centered);
    // A table cell's row of badge-sized pictures and text.
    qreal badge_row(const Inlines& inlines, qreal x, qreal y, qreal w, const TextStyle& style);

    // A picture as it is laid out: its address, state, size and click target.
    struct Picture {
        PictureItem item;
        QSizeF size;
    };
    enum class PictureForm { FullWidth, Inline, Badge };
    Picture picture(const MarkdownImage& image, PictureForm form, qreal max_width,
                    bool interactive);
    std::string display_address(const MarkdownImage& image, bool resolve_attachments);

    // How far a nested list, quote or section moves its content right within `w`: `wanted`,
    // or less where that would leave the content narrower than the least it keeps.
    qreal indent(qreal w, qreal wanted) const;
    // Counts the containers the content being laid out is nested in, for as long as it lives.
    struct Nested {
        explicit Nested(std::size_t& count) : count_(count) { ++count_; }
        ~Nested() { --count_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;
        std::size_t& count_;
    };

    TextStyle body_style(bool centered) const;
    TextPiece text(const Inlines& inlines, const TextStyle& style, qreal w);
    // Moves a piece into the layout at `origin`, naming it.
    void place(TextPiece piece, QPointF origin, int frame = -1);
    void place_picture(Picture picture, QPointF origin);

    const LayoutEnv& env_;
    std::size_t block_index_;
    BlockLayout& out_;
    std::uint64_t code_count_ = 0;
    std::uint64_t details_count_ = 0;
    std::uint64_t table_count_ = 0;
    std::size_t nesting_ = 0;
};

// The key of block `index`'s n-th element of a kind (code block scrolls, details sections) in
// a body whose elements are keyed from `base_id` (see LayoutEnv): what a section's open state
// and a code block's scroll offset are kept under.
inline std::uint64_t element_key(std::uint64_t base_id, std::size_t block_index, std::uint64_t n) {
    return (base_id + static_cast<std::uint64_t>(block_index) * 0x9E3779B97F4A7C15ull) * 1000003u +
           n;
}

// Pixels the text of inlines takes, estimated from character counts (table column shares).
qreal estimate_inline_width(const Inlines& inlines);

} // namespace nubex::markdown
