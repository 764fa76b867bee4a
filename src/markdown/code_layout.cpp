/*
 * Lays out code blocks and code reference previews as scroll frames holding unwrapped text. Both
 * look up their highlighted runs by key; on a miss they draw plain runs, request a job if a
 * language is given, and list the key as waiting, so that a later layout can draw the colours.
 * Pieces are tied to their frame by its index in the output, taken before the frame is added. The
 * two free functions at the end each start an empty BlockLayout, which a Layouter fills and whose
 * height is set from the returned value.
 */
#include "markdown/layouter.h"

#include "core/drawn_line.h"
#include "markdown/code_block.h"
#include "markdown/core/content_hash.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace nubex::markdown {
namespace {

constexpr qreal MAX_FRAME_HEIGHT = 400;
constexpr qreal COPY_BUTTON = 24;
// Up to this size a preview's whole file is highlighted; above it only the shown lines are.
constexpr std::size_t MAX_WHOLE_FILE_HIGHLIGHT_BYTES = 150000;
constexpr std::size_t PREVIEW_KEY_EDGE_BYTES = 4096;

// Hashes the language hint, the length and at most the two ends of the text, so the cost of a key
// does not grow with the file. For 10000 bytes these are bytes 0 to 4096 and 5904 to 10000; a text
// of up to 4096 bytes is hashed whole.
std::uint64_t preview_highlight_key(const std::optional<std::string>& hint, std::string_view text) {
    ContentHasher hasher;
    hasher.optional_text(hint).number(text.size());
    hasher.text(text.substr(0, std::min(text.size(), PREVIEW_KEY_EDGE_BYTES)));
    if (text.size() > PREVIEW_KEY_EDGE_BYTES)
        hasher.text(text.substr(text.size() - PREVIEW_KEY_EDGE_BYTES));
    return hasher.finish();
}

// The runs of line `index` of `text`, clipped to the line, shifted to start at 0 and cut at
// `length`, with gaps filled by plain code runs.
std::vector<StyleRun> line_runs(std::string_view text, const std::vector<StyleRun>& runs,
                                std::size_t index, std::size_t length) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < index; ++i) {
        const std::size_t nl = text.find('\n', start);
        // The text has fewer lines than `index`, so the row is drawn plain; the blanks only supply
        // the length.
        if (nl == std::string_view::npos) return plain_code_runs(std::string(length, ' '));
        start = nl + 1;
    }
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::vector<StyleRun> out;
    RunStyle code;
    code.code = true;
    std::size_t cursor = 0;
    for (const StyleRun& run : runs) {
        if (run.end <= start || run.start >= end) continue;
        // With a line at 10 to 20, a run at 8 to 14 and a length of 5, this gives 0 to 4, and the
        // rest, 4 to 5, is filled as plain code. `length` is shorter than the line when the line
        // was cut for drawing.
        const std::size_t a = std::min(std::max(run.start, start) - start, length);
        const std::size_t b = std::min(std::min(run.end, end) - start, length);
        if (a >= b) continue;
        // The gap filling relies on runs that come in order and do not overlap.
        if (cursor < a)
            out.push_back({cursor, a, std::nullopt, syntax::HighlightClass::None, code});
        out.push_back({a, b, std::nullopt, run.class_, code});
        cursor = b;
    }
    if (cursor < length)
        out.push_back({cursor, length, std::nullopt, syntax::HighlightClass::None, code});
    return out;
}

} // namespace

qreal Layouter::code_block(const MarkdownBlock::CodeBlock& code, qreal x, qreal y, qreal w) {
    // Numbers the code blocks within one top-level block. The count is part of the frame's key, so
    // blocks must be visited in the same order on each layout for a scroll offset to find its
    // block again.
    const std::uint64_t n = code_count_++;
    InlineText display;
    // Only what is drawn of a long line is laid out and highlighted.
    DrawnCode drawn = drawn_code(code_display_text(code));
    display.text = std::move(drawn.text);
    // Made from the block as written; the drawn text follows from the block alone, so the key
    // stands for it too.
    const std::uint64_t key = code_block_key(code);
    // There are three cases: stored runs are used, a stored empty result is drawn plain without
    // asking again, and no result at all leads to a request.
    if (const std::vector<StyleRun>* runs = env_.code_cache->get(key); runs && !runs->empty()) {
        display.runs = *runs;
    } else {
        if (!runs && code.language && !display.text.empty()) {
            // Languages are resolved by the job, so no grammar is built on this thread.
            env_.code_cache->request(key, display.text, code.language);
            // Listed even if a job for the key is already under way, since this layout waits for
            // it as well.
            out_.waiting_highlights.push_back(key);
        }
        display.runs = plain_code_runs(display.text);
    }
    // Must follow the request and the copying of the runs: both work on the text without notes,
    // and the notes shift the offsets.
    write_cut_notes(display, drawn.notes);
    TextStyle style;
    style.font = env_.mono_font;
    style.color = env_.foreground;
    style.line_height = std::round(style.font.pixelSize() * 1.5);
    style.wrap = false;
    style.indentation_guides = true;
    TextPiece piece = make_text_piece(display, style, 0, env_);
    // An empty block still gets the height of one line.
    const qreal text_height = std::max(piece.size.height(), style.line_height);
    // Allows 8 pixels for each character of the longest line, notes included, plus 26 for the
    // space at the sides, 14 left and 12 right: 100 characters need at least 826.
    const qreal min_width =
        std::ceil(static_cast<qreal>(longest_line_chars(display.text)) * 8 + 26);
    const QSizeF content(std::max(piece.size.width() + 26, min_width), text_height + 16);
    // A text 399 high makes a content of 415 with its 8 pixels above and below, so the frame stays
    // at 400 and scrolls.
    const qreal height = std::min(content.height(), MAX_FRAME_HEIGHT);
    const QRectF frame(x, y, w, height);

    const int frame_index = static_cast<int>(out_.frames.size());
    FrameItem item;
    item.viewport = frame;
    item.content = content;
    item.key = element_key(env_.base_id, block_index_, n);
    item.id =
        "markdown-code-block-scroll-" + std::to_string(element_key(env_.base_id, block_index_, n));
    // The code as written, with its tabs, trailing blanks and the parts of long lines that are not
    // drawn.
    item.copy_text = code.code;
    // Placed from the frame and not from the content, so a wide text does not move it. With a rem
    // of 16 it spans from 32 to 8 pixels before the right edge.
    item.copy_button = QRectF(frame.right() - env_.rem * 0.5 - COPY_BUTTON,
                              frame.top() + env_.rem * 0.5, COPY_BUTTON, COPY_BUTTON);
    item.copy_id =
        "markdown-code-block-copy-" + std::to_string(element_key(env_.base_id, block_index_, n));
    out_.frames.push_back(std::move(item));
    out_.shapes.push_back({frame, env_.muted, {}, ShapeItem::NoSides, 1, env_.rem * 0.375});
    place(std::move(piece), QPointF(x + 12 + 2, y + 8), frame_index);
    return height;
}

// The returned height includes the margin of 8 above and below the outline, so the caller adds
// none for it.
qreal Layouter::code_preview(const CodeReferenceSnippet& snippet, qreal x, qreal y, qreal w) {
    const qreal margin = 8;
    const qreal top = y + margin;
    const QColor title_color = link_color(env_.dark);

    // Header: title and label; a press opens the permalink.
    TextStyle title_style;
    title_style.font = sized_font(env_.ui_font, env_.rem * 0.875, QFont::Medium);
    title_style.color = title_color;
    title_style.line_height = std::round(title_style.font.pixelSize() * 1.5);
    // Presses are left to the link area that covers the whole header.
    title_style.interactive = false;
    TextStyle label_style = title_style;
    label_style.font = sized_font(env_.ui_font, env_.rem * 0.75);
    label_style.color = env_.muted_foreground;
    label_style.line_height = std::round(label_style.font.pixelSize() * 1.5);
    // Leaves 12 pixels of padding and 1 of outline on each side, and stays positive in a very
    // narrow view.
    const qreal inner_w = std::max<qreal>(w - 24 - 2, 1);
    TextPiece title =
        make_plain_piece(snippet.repository + "/" + snippet.path, title_style, inner_w, env_);
    TextPiece label = make_plain_piece(code_preview_label(snippet), label_style, inner_w, env_);
    const qreal header_h = 8 + title.size.height() + label.size.height() + 8;
    const QRectF header(x + 1, top + 1, w - 2, header_h);
    QColor band = env_.accent;
    band.setAlphaF(band.alphaF() * 0.3f);
    out_.shapes.push_back({header, band, env_.border, ShapeItem::Bottom, 1, 0});
    // Read before the title is moved away, because the label's position needs it.
    const qreal title_h = title.size.height();
    place(std::move(title), QPointF(x + 13, top + 1 + 8));
    place(std::move(label), QPointF(x + 13, top + 1 + 8 + title_h));
    out_.link_areas.push_back({header, snippet.url, "markdown-code-reference-preview-header"});

    // Rows: line numbers and highlighted code, scrolling beyond 400 pixels.
    const std::optional<std::string> hint = language_hint_for_path(snippet.path);
    // Highlighting the whole file lets a comment or string that opens above the shown lines colour
    // them properly.
    const bool whole_file =
        snippet.file_text && snippet.file_text->size() <= MAX_WHOLE_FILE_HIGHLIGHT_BYTES;
    std::string joined;
    if (!whole_file) {
        for (std::size_t i = 0; i < snippet.lines.size(); ++i) {
            if (i > 0) joined += '\n';
            const std::string& line = snippet.lines[i];
            // Long lines are joined in their cut form, and each snippet line takes one line here,
            // so row r of the preview is line r of the joined text.
            joined.append(line, 0, drawn_line::drawn_bytes(line));
        }
    }
    // Only a view: `joined` has to live until the rows below are done.
    const std::string_view highlighted = whole_file ? std::string_view(*snippet.file_text) : joined;
    const std::uint64_t key = preview_highlight_key(hint, highlighted);
    const std::vector<StyleRun>* runs = env_.preview_cache->get(key);
    if (!runs && hint && !highlighted.empty()) {
        env_.preview_cache->request(key, std::string(highlighted), hint);
        out_.waiting_highlights.push_back(key);
    }
    const std::size_t first_index =
        whole_file ? std::max<std::uint64_t>(snippet.start_line, 1) - 1 : 0;

    TextStyle number_style;
    number_style.font = sized_font(env_.ui_font, env_.rem * 0.75, QFont::Medium);
    number_style.color = env_.muted_foreground;
    number_style.line_height = 0;
    number_style.wrap = false;
    number_style.interactive = false;
    number_style.selectable = false;
    TextStyle code_style;
    code_style.font = sized_font(env_.mono_font, env_.rem * 0.875);
    code_style.color = env_.foreground;
    code_style.wrap = false;
    code_style.indentation_guides = true;
    // A preview shows its lines' tabs as they are (a code block expands them to spaces).
    code_style.tab_arrows = true;

    const qreal scroll_top = top + 1 + header_h;
    const int frame_index = static_cast<int>(out_.frames.size());
    // A snippet without lines still shows one row, with its number and no code.
    const std::size_t rows = std::max<std::size_t>(snippet.lines.size(), 1);
    qreal cy = scroll_top + 8;
    qreal widest = 0;
    const qreal gap = env_.rem * 0.5;
    for (std::size_t r = 0; r < rows; ++r) {
        DrawnCode line = drawn_code(r < snippet.lines.size() ? snippet.lines[r] : std::string());
        InlineText cell;
        cell.text = std::move(line.text);
        cell.runs = runs && !runs->empty()
                        ? line_runs(highlighted, *runs, first_index + r, cell.text.size())
                        : plain_code_runs(cell.text);
        write_cut_notes(cell, line.notes);
        TextPiece number =
            make_plain_piece(std::to_string(snippet.start_line + r), number_style, 0, env_);
        TextPiece code = make_text_piece(cell, code_style, 0, env_);
        // The code font's height is the lower limit, so rows without text keep their height.
        // Number and code are both centred in the row.
        const qreal row_h = std::max(
            {number.size.height(), code.size.height(), QFontMetricsF(code_style.font).height()});
        const qreal number_w = number.size.width();
        widest = std::max(widest, number_w + gap + code.size.width());
        const qreal number_h = number.size.height();
        const qreal code_h = code.size.height();
        place(std::move(number), QPointF(x + 13, cy + (row_h - number_h) / 2), frame_index);
        place(std::move(code), QPointF(x + 13 + number_w + gap, cy + (row_h - code_h) / 2),
              frame_index);
        // Rows are 2 pixels apart, with nothing after the last one.
        cy += row_h + (r + 1 < rows ? 2 : 0);
    }
    // Three rows of 20 give a content height of 80: 60 for the rows, 4 between them and 8 at each
    // end.
    const qreal min_width = preview_content_min_width(snippet);
    // The content is at least as wide as its rows' characters need, and as the view.
    const QSizeF content(std::max(std::max(widest, min_width) + 24, w - 2), cy + 8 - scroll_top);
    const QRectF viewport(x + 1, scroll_top, w - 2, std::min(content.height(), MAX_FRAME_HEIGHT));
    FrameItem frame;
    frame.viewport = viewport;
    frame.content = content;
    // Built from the address and line range, not from the block's position, so the scroll offset
    // stays with the preview when blocks before it come or go. Previews of the same range share
    // it.
    const std::uint64_t hash = ContentHasher()
                                   .text(snippet.url)
                                   .number(snippet.start_line)
                                   .number(snippet.end_line)
                                   .finish();
    frame.key = hash;
    frame.id = "markdown-code-reference-preview-scroll-" + std::to_string(hash);
    out_.frames.push_back(std::move(frame));
    // The 2 extra pixels are the border above the header and the one below the rows.
    const QRectF outline(x, top, w, header_h + viewport.height() + 2);
    out_.shapes.push_back({outline, {}, env_.border, ShapeItem::AllSides, 1, env_.rem * 0.375});
    out_.landmarks.push_back({"markdown-code-reference-preview", outline});
    return outline.height() + 2 * margin;
}

BlockLayout layout_top_block(const MarkdownBlock& block, qreal width, std::size_t block_index,
                             const LayoutEnv& env) {
    BlockLayout out;
    Layouter layouter(env, block_index, out);
    // Starts at the block's own origin. A width below 1 is raised to 1, so the layout gets a
    // positive width even from a view that has no size yet.
    out.height = layouter.block(block, 0, 0, std::max<qreal>(width, 1), 0, false);
    return out;
}

BlockLayout layout_code_preview(const CodeReferenceSnippet& snippet, qreal width,
                                std::size_t block_index, const LayoutEnv& env) {
    BlockLayout out;
    Layouter layouter(env, block_index, out);
    out.height = layouter.code_preview(snippet, 0, 0, std::max<qreal>(width, 1));
    return out;
}

} // namespace nubex::markdown
