#pragma once

// The view's private pieces shared by its source files. Internal to the viewer.

#include "markdown/block_layout.h"
#include "markdown/markdown_view.h"

#include <memory>

namespace nubex::markdown {

struct MarkdownView::TopBlock {
    const MarkdownBlock* block = nullptr;          // a block of one of the documents
    const CodeReferenceSnippet* preview = nullptr; // or a code preview
    std::unique_ptr<BlockLayout> layout;           // null until laid out at this width
    mutable int estimate_width = -1;
    mutable qreal estimate = 0;
    qreal y = 0; // top, in the view

    qreal height() const { return layout ? layout->height : estimate; }
};

// What is under the pointer.
struct MarkdownView::Hit {
    std::size_t block = 0;
    QPointF local; // block coordinates
    // `Inert`: text that takes no clicks (a list marker, a preview's line number); the press
    // goes on to the parent.
    enum class Kind { None, CopyButton, Toggle, LinkArea, Picture, Text, Inert } kind = Kind::None;
    std::size_t index = 0; // of the frame, toggle, link area, picture or text
    int offset = 0;        // texts: UTF-16 offset under the pointer
};

// The piece's text with its padding characters left out, from `start` to `end`.
QString copied_text(const TextPiece& piece, int start, int end);

} // namespace nubex::markdown
