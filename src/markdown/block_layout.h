#pragma once

// The laid-out form of one top-level block of a Markdown view: everything it paints, in the
// block's own coordinates (its top-left at 0, 0), and the places that react to the pointer.
// Built on the UI thread for one width; rebuilt when the width, the theme, an open details
// section, a picture or a highlight changes. Internal to the viewer.

#include "markdown/core/code_preview.h"
#include "markdown/core/model.h"
#include "markdown/view_options.h"
#include "markdown/viewer_state.h"

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QTextLayout;

namespace nubex::markdown {

class CodeBlockHighlightCache;
class ImageStore;
struct InlineText;

struct LinkSpan {
    std::string target;
    int start = 0; // UTF-16 offsets of the piece's text
    int end = 0;
};

// One text element: a paragraph, heading, table cell, summary, list marker or code text.
struct TextPiece {
    TextPiece();
    ~TextPiece();
    TextPiece(TextPiece&&) noexcept;
    TextPiece& operator=(TextPiece&&) noexcept;

    QString text;
    std::unique_ptr<QTextLayout> layout;
    QPointF origin; // where the layout's top-left sits in the block
    QSizeF size;    // laid-out width and height
    QColor color;   // the text's own colour (runs may override it)
    std::vector<LinkSpan> links;
    std::vector<int> padding;             // offsets of characters drawn but never copied
    std::vector<QRectF> code_backgrounds; // layout coordinates
    std::vector<QPointF> dots;            // indentation dots, layout coordinates
    std::vector<QPointF> arrows;          // tab arrows (centre), layout coordinates
    int frame = -1;                       // the scroll frame it lives in, or -1
    bool selectable = true;               // takes part in selection (list markers do not)
    bool interactive = true;              // selects and opens links on click
    QChar separator = QLatin1Char('\n');  // goes before it in copied text
    std::string id;
};

struct ShapeItem {
    enum Sides : unsigned { NoSides = 0, Left = 1, Top = 2, Right = 4, Bottom = 8, AllSides = 15 };
    QRectF rect;
    QColor fill;   // invalid: none
    QColor border; // invalid: none
    unsigned sides = NoSides;
    qreal border_width = 1;
    qreal radius = 0;
    int frame = -1;
};

struct IconItem {
    QRectF rect;
    QString path;
    QColor color;
};

struct PictureItem {
    QRectF rect;
    std::string address;
    QString label;                     // shown in the placeholder while loading or failed
    std::optional<std::string> target; // a click opens it (interactive pictures only)
    std::string id;
    int frame = -1; // the scroll frame it lives in (a cell of a wide table), or -1
};

// A scroll area: a code block, the body of a code preview, or a table wider than its block.
struct FrameItem {
    QRectF viewport;       // block coordinates
    QSizeF content;        // size of the scrolled content; it starts at viewport's top-left
    std::uint64_t key = 0; // of its scroll offset in the view state
    std::string id;
    std::optional<std::string> copy_text; // code blocks: what the copy button copies
    QRectF copy_button;                   // block coordinates
    std::string copy_id;
};

struct ToggleItem {
    QRectF rect;
    std::uint64_t key = 0;
    bool initially_open = false;
    std::string id;
};

// A place that opens an address when pressed: the header of a code preview.
struct LinkArea {
    QRectF rect;
    std::string target;
    std::string id;
};

// A named box tests look for: tables, alerts, rules, details sections, previews.
struct Landmark {
    std::string id;
    QRectF rect;
};

struct BlockLayout {
    qreal height = 0;
    std::vector<ShapeItem> shapes;
    std::vector<TextPiece> texts; // in layout (reading) order
    std::vector<IconItem> icons;
    std::vector<PictureItem> pictures;
    std::vector<FrameItem> frames;
    std::vector<ToggleItem> toggles;
    std::vector<LinkArea> link_areas;
    std::vector<Landmark> landmarks;
    // What a later layout would draw differently: highlights not ready, pictures loading,
    // attachments not resolved.
    std::vector<std::uint64_t> waiting_highlights;
    std::vector<std::string> waiting_pictures;
    std::vector<std::string> waiting_attachments;
};

// What layout reads, gathered once per layout pass.
struct LayoutEnv {
    const MarkdownViewOptions* options = nullptr;
    MarkdownViewerState state;
    ImageStore* images = nullptr;
    CodeBlockHighlightCache* code_cache = nullptr;
    CodeBlockHighlightCache* preview_cache = nullptr;
    qreal rem = 16;
    bool dark = false;
    QFont ui_font;   // the theme's user-interface font
    QFont mono_font; // the theme's monospace font
    QColor foreground, muted_foreground, muted, border, accent, background, link;
    // What the keys of the body's elements start from: its state's view id times 0x9E3779B1,
    // mixed with its text (or, for a body parsed by its owner, that parse). Another text keys
    // its sections and code blocks afresh, so none takes the state another one left.
    std::uint64_t base_id = 0;
};

// Lays out one top-level block (or one code preview) at `width`. `block_index` names its
// elements and keys.
BlockLayout layout_top_block(const MarkdownBlock& block, qreal width, std::size_t block_index,
                             const LayoutEnv& env);
BlockLayout layout_code_preview(const CodeReferenceSnippet& snippet, qreal width,
                                std::size_t block_index, const LayoutEnv& env);

} // namespace nubex::markdown
