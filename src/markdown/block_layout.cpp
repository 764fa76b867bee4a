/*
 * Turns parsed markdown into positioned texts, shapes, icons, toggles and scroll frames, all
 * appended to out_. blocks() stacks a sequence, block() picks the method for a block's kind, and
 * quotes, lists and details call back into them with a narrower width. These methods take a left
 * edge, a top and a width and return the height they used, which the caller adds to its running
 * position. Text is measured by text() before place() stores it, because its height decides where
 * the next thing goes. The counters nesting_, details_count_ and table_count_ are shared across
 * calls and feed indents and keys, so call order matters.
 */
#include "markdown/layouter.h"

#include "core/utf8.h"
#include "markdown/core/alerts.h"
#include "markdown/core/inline_images.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace nubex::markdown {
namespace {

// Added above a heading on top of the usual half-rem gap, except when the heading comes first in
// its sequence.
constexpr qreal HEADING_MARGIN = 10;
// Multiplied by the depth in blocks(), so a sequence at depth 2 asks for 24 px, in addition to
// whatever indent its left edge already holds.
constexpr qreal DEPTH_PADDING = 12;
constexpr qreal LIST_PADDING = 10;
constexpr qreal MARKER_GAP = 4;
constexpr qreal QUOTE_BORDER = 2;
constexpr qreal QUOTE_PADDING = 8;
// Nested lists, quotes and sections indent only while their content keeps this width (in
// rem): deeper levels go on at the same left edge, so text nested fifty deep still reads.
constexpr qreal NESTED_MIN_WIDTH_REM = 15;
constexpr qreal ICON_SIZE = 16;
// Lower bound of a column's measure, so an empty or very short column still weighs something when
// the table's width is shared out.
constexpr qreal MIN_COLUMN_WIDTH = 64;
// The widest column of a table that scrolls: longer cells wrap inside it.
constexpr qreal MAX_SCROLLED_COLUMN_WIDTH = 320;
// Table scroll offsets are kept by keys of their own, clear of the code blocks' keys.
constexpr std::uint64_t TABLE_KEY_BASE = std::uint64_t{1} << 32;
// Line heights are these factors times the font's pixel size, rounded to whole pixels.
constexpr qreal BODY_LINE_FACTOR = 1.5;
constexpr qreal HEADING_LINE_FACTOR = 1.25;

// One colour serves an alert's border, icon and title. The switch has no default, so a compiler
// can warn about a new kind that is left out; a value outside the enumeration gets an invalid
// QColor.
QColor alert_color(AlertKind kind) {
    switch (kind) {
    case AlertKind::Note:
        return QColor::fromHslF(0.58f, 0.8f, 0.55f);
    case AlertKind::Tip:
        return QColor::fromHslF(0.38f, 0.7f, 0.45f);
    case AlertKind::Important:
        return QColor::fromHslF(0.75f, 0.7f, 0.55f);
    case AlertKind::Warning:
        return QColor::fromHslF(0.12f, 0.8f, 0.5f);
    case AlertKind::Caution:
        return QColor::fromHslF(0.0f, 0.75f, 0.55f);
    }
    return {};
}

// Note and Important leave the switch and share the info icon, as would a value outside the
// enumeration.
QString alert_icon(AlertKind kind) {
    switch (kind) {
    case AlertKind::Tip:
        return QStringLiteral("icons/circle-check.svg");
    case AlertKind::Warning:
        return QStringLiteral("icons/triangle-alert.svg");
    case AlertKind::Caution:
        return QStringLiteral("icons/circle-x.svg");
    case AlertKind::Note:
    case AlertKind::Important:
        break;
    }
    return QStringLiteral("icons/info.svg");
}

// Builds the landmark id by lowering ASCII capitals only (adding 32 turns 'T', 84, into 't', 116),
// so the result does not depend on the locale. A title of "Tip" would give "markdown-alert-tip".
std::string alert_id(AlertKind kind) {
    std::string id = "markdown-alert-";
    for (const char c : alert_title(kind))
        id += static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
    return id;
}

// Searches through bold, emphasised and struck-out runs, so a link wrapped in any of them is found
// too. details() uses the answer to choose between a clickable summary text and a header that
// toggles as a whole.
bool summary_has_link(const Inlines& inlines) {
    for (const auto& run : inlines) {
        if (run.kind() == InlineKind::Link) return true;
        if (run.kind() == InlineKind::Strong || run.kind() == InlineKind::Emphasis ||
            run.kind() == InlineKind::Strikethrough) {
            if (summary_has_link(*run.children())) return true;
        }
    }
    return false;
}

// Decides the path of a run list: with a picture anywhere in it, the callers use mixed_inlines()
// or badge_row() rather than a single text piece.
bool any_image(const Inlines& inlines) {
    return std::any_of(inlines.begin(), inlines.end(), inline_contains_image);
}

// Counts UTF-8 code points by skipping continuation bytes, those of the form 10xxxxxx. An "é"
// stored as C3 A9 counts once; a separate combining mark counts as a character of its own.
qreal char_count(std::string_view text) {
    qreal n = 0;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

} // namespace

// A rough width for sizing table columns, reckoned from character counts without touching a font.
// It takes everything to stand on one line: even a hard line break counts as one character's
// width.
qreal estimate_inline_width(const Inlines& inlines) {
    qreal sum = 0;
    int positive = 0;
    for (const auto& run : inlines) {
        qreal width = 0;
        switch (run.kind()) {
        case InlineKind::Text:
            width = char_count(run.get<MarkdownInline::Text>()->text) * 7.2;
            break;
        case InlineKind::Code:
            width = char_count(run.get<MarkdownInline::Code>()->code) * 7.2 + 8;
            break;
        case InlineKind::Image:
            width = 56;
            break;
        case InlineKind::SoftBreak:
        case InlineKind::LineBreak:
            width = 7.2;
            break;
        case InlineKind::Link:
        case InlineKind::Strong:
        case InlineKind::Emphasis:
        case InlineKind::Strikethrough:
            width = estimate_inline_width(*run.children());
            break;
        }
        // Runs of no width, such as empty text, are left out of the count so that they add no gap
        // below.
        if (width > 0) {
            sum += width;
            ++positive;
        }
    }
    // Adds 4 px between neighbouring runs. Text "ab" (14.4) followed by code "x" (7.2 + 8 = 15.2)
    // gives 29.6 + 4 = 33.6; a single run gets no gap.
    return positive >= 2 ? sum + 4.0 * (positive - 1) : sum;
}

// The base that headings, markers, titles and cells start from and then alter. The line height is
// read back from the font, so sized_font() must set a pixel size: Qt reports -1 for a font sized
// in points. A 14 px font gets lines of 21 px.
TextStyle Layouter::body_style(bool centered) const {
    TextStyle style;
    style.font = sized_font(env_.ui_font, env_.rem * 0.875);
    style.color = env_.foreground;
    style.line_height = std::round(style.font.pixelSize() * BODY_LINE_FACTOR);
    style.align = centered ? Qt::AlignHCenter : Qt::AlignLeft;
    style.code_backgrounds = true;
    return style;
}

TextPiece Layouter::text(const Inlines& inlines, const TextStyle& style, qreal w) {
    FlattenOptions options;
    options.repository = env_.options->repository;
    options.hard_breaks = env_.options->hard_breaks;
    InlineText flat = flatten_inlines(inlines, options);
    // Links are resolved against the page's base. One a click cannot follow from here (a
    // relative path with no base to resolve it against) is still drawn as a link, but answers
    // no click; one to a scheme the program never opens (javascript:, file:) is text.
    const std::optional<std::string>& base =
        env_.options->link_base_url ? env_.options->link_base_url : env_.options->base_url;
    // From here two copies of the runs are kept: flat.runs decides what is drawn as a link,
    // clickable decides what answers a click. Both have the same indexes, so a change to one run
    // can be mirrored in the other.
    std::vector<StyleRun> clickable = flat.runs;
    for (std::size_t i = 0; i < flat.runs.size(); ++i) {
        StyleRun& run = flat.runs[i];
        if (!run.link) continue;
        // A link to a heading of this document stays a fragment: the view scrolls to it.
        if (is_fragment_link(*run.link)) {
            // Handled before the base is applied, since resolving "#usage" against a page address
            // would turn it into a full URL.
            run.link = std::string(utf8::trim_whitespace(*run.link));
            clickable[i].link = run.link;
            continue;
        }
        run.link = resolve_link_url(*run.link, base);
        clickable[i].link = run.link;
        // The check needs the resolved address, so it comes after resolve_link_url(). A live link
        // keeps both copies. Otherwise the click goes first, and the link's look goes too unless
        // the address is still relative.
        if (is_live_link(*run.link, env_.options->local_link_root)) continue;
        clickable[i].link.reset();
        if (!is_relative_link(*run.link)) run.link.reset();
    }
    // Click ranges are built from the second copy, while the piece below takes its looks from
    // flat.runs.
    flat.links = link_ranges(clickable);
    return make_text_piece(flat, style, w, env_);
}

// Stores a measured piece at its top left corner. The piece is moved away, so callers read its
// size beforehand. The id uses the number of texts stored so far: the sixth text, in block 3,
// becomes "markdown-text-3-5".
void Layouter::place(TextPiece piece, QPointF origin, int frame) {
    piece.origin = origin;
    piece.frame = frame;
    piece.id =
        "markdown-text-" + std::to_string(block_index_) + "-" + std::to_string(out_.texts.size());
    out_.texts.push_back(std::move(piece));
}

// Gives the indent actually granted. Outside any nesting it is the wanted one; inside, only the
// width beyond the minimum is given up. With a rem of 16 the minimum is 240: a wanted 20 px is
// granted in full at a width of 300, cut to 10 at 250 and to 0 at 230.
qreal Layouter::indent(qreal w, qreal wanted) const {
    if (nesting_ == 0) return wanted;
    return std::clamp(w - env_.rem * NESTED_MIN_WIDTH_REM, qreal(0), wanted);
}

// Gaps go between blocks only, so the returned height has no margin before the first or after the
// last. With a rem of 16, a heading that follows another block stands 8 + 10 = 18 px below it.
qreal Layouter::blocks(const Blocks& list, qreal x, qreal y, qreal w, std::size_t depth,
                       bool centered) {
    const qreal padding = depth > 0 ? indent(w, DEPTH_PADDING * static_cast<qreal>(depth)) : 0;
    x += padding;
    // Kept at 1 or more so that deep nesting in a narrow view does not hand a zero or negative
    // width to the text layout.
    w = std::max<qreal>(w - padding, 1);
    const qreal gap = env_.rem * 0.5;
    qreal cy = y;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0) cy += gap;
        if (i > 0 && list[i].kind() == BlockKind::Heading) cy += HEADING_MARGIN;
        cy += block(list[i], x, cy, w, depth, centered);
    }
    return cy - y;
}

// Returns the block's own height without outer gaps, which belong to the caller. Lists are not
// passed the depth: their items start again at 0. Code blocks and tables are not told about
// centring.
qreal Layouter::block(const MarkdownBlock& b, qreal x, qreal y, qreal w, std::size_t depth,
                      bool centered) {
    switch (b.kind()) {
    case BlockKind::Paragraph:
        return inlines(b.get<MarkdownBlock::Paragraph>()->inlines, x, y, w, body_style(centered),
                       centered);
    case BlockKind::Heading:
        return heading(*b.get<MarkdownBlock::Heading>(), x, y, w, centered);
    case BlockKind::List:
        return list(*b.get<MarkdownBlock::List>(), x, y, w, centered);
    case BlockKind::CodeBlock:
        return code_block(*b.get<MarkdownBlock::CodeBlock>(), x, y, w);
    case BlockKind::BlockQuote:
        return quote(*b.get<MarkdownBlock::BlockQuote>(), x, y, w, depth, centered);
    case BlockKind::ThematicBreak:
        out_.shapes.push_back({QRectF(x, y, w, 1), env_.border, {}, ShapeItem::NoSides, 1, 0});
        out_.landmarks.push_back({"markdown-rule", QRectF(x, y, w, 1)});
        return 1;
    case BlockKind::Table:
        return table(*b.get<MarkdownBlock::Table>(), x, y, w);
    case BlockKind::Details:
        return details(*b.get<MarkdownDetails>(), x, y, w, depth, centered);
    case BlockKind::Div: {
        const auto& div = *b.get<MarkdownBlock::Div>();
        // Centring is inherited: once an outer div is centred, an inner one cannot turn it off.
        return blocks(div.blocks, x, y, w, depth, centered || div.centered);
    }
    }
    return 0;
}

qreal Layouter::inlines(const Inlines& runs, qreal x, qreal y, qreal w, const TextStyle& style,
                        bool centered) {
    if (any_image(runs)) return mixed_inlines(runs, x, y, w, style, centered);
    TextPiece piece = text(runs, style, w);
    // Height and width are read before the piece is moved into place().
    const qreal height = piece.size.height();
    const qreal offset = centered ? std::max<qreal>(0, (w - piece.size.width()) / 2) : 0;
    // The offset applies only to a left-aligned style. A centred style already asks for centring
    // through its alignment, and shifting the piece as well would count it twice.
    place(std::move(piece), QPointF(x + (style.align == Qt::AlignLeft ? offset : 0), y));
    return height;
}

qreal Layouter::heading(const MarkdownBlock::Heading& heading, qreal x, qreal y, qreal w,
                        bool centered) {
    TextStyle style = body_style(centered);
    // The size, in rem, and the weight for level 4 and deeper; the three top levels replace them.
    qreal size = 1.125;
    int weight = QFont::Medium;
    if (heading.level == 1) {
        size = 1.875;
        weight = QFont::Bold;
    } else if (heading.level == 2) {
        size = 1.5;
        weight = QFont::Bold;
    } else if (heading.level == 3) {
        size = 1.25;
        weight = QFont::DemiBold;
    }
    style.font = sized_font(env_.ui_font, env_.rem * size, weight);
    // Must follow the new font, because body_style() worked out its line height from the body
    // size. A 24 px heading gets lines of 30 px.
    style.line_height = std::round(style.font.pixelSize() * HEADING_LINE_FACTOR);
    return inlines(heading.inlines, x, y, w, style, centered);
}

// Each item is laid out against its own marker's width, so the content beside "10." starts further
// right than beside "9.".
qreal Layouter::list(const MarkdownBlock::List& list, qreal x, qreal y, qreal w, bool centered) {
    TextStyle marker_style = body_style(false);
    // Markers stay out of selection and clicks, and do not wrap, which is why a width of 0 can be
    // passed when they are made.
    marker_style.selectable = false;
    marker_style.interactive = false;
    marker_style.wrap = false;
    const qreal item_gap = env_.rem * 0.25;
    const qreal block_gap = env_.rem * 0.5;
    qreal cy = y;
    for (std::size_t i = 0; i < list.items.size(); ++i) {
        if (i > 0) cy += item_gap;
        const MarkdownListItem& item = list.items[i];
        std::string marker;
        if (list.ordered) {
            // Numbering runs on from the list's start: the third item of a list starting at 4 is
            // "6.". The numbers written on later items play no part.
            marker = std::to_string(list.start.value_or(1) + i) + ".";
        } else if (!item.checked) {
            marker = "\u2022";
        } else {
            marker = *item.checked ? "[x]" : "[ ]";
        }
        TextPiece marker_piece = make_plain_piece(marker, marker_style, 0, env_);
        const qreal marker_width = marker_piece.size.width() + MARKER_GAP;
        const qreal marker_height = marker_piece.size.height();
        // The marker stands just left of the item's content, in the list's padding, or hanging
        // into the margin around it once the list no longer indents.
        const qreal content_x = x + indent(w, LIST_PADDING + marker_width);
        const qreal content_w = std::max<qreal>(w - (content_x - x), 1);
        place(std::move(marker_piece), QPointF(content_x - marker_width, cy));
        // Comes after the indent above, so an item's own indent is judged by the nesting around
        // the list, and only its contents by the deeper level.
        const Nested nested(nesting_);
        qreal item_y = cy;
        // Stacks the blocks itself instead of calling blocks(), so headings inside an item do not
        // get the extra heading margin.
        for (std::size_t k = 0; k < item.blocks.size(); ++k) {
            if (k > 0) item_y += block_gap;
            item_y += block(item.blocks[k], content_x, item_y, content_w, 0, centered);
        }
        // An item is at least as tall as its marker, so an empty item still takes up a line and
        // the next marker does not land on it.
        cy = std::max(item_y, cy + marker_height);
    }
    return cy - y;
}

// Lays out plain quotes and alerts alike; an alert adds a title row and uses the body found by
// detect_alert() in place of the quote's own blocks.
qreal Layouter::quote(const MarkdownBlock::BlockQuote& quote, qreal x, qreal y, qreal w,
                      std::size_t depth, bool centered) {
    const std::optional<Alert> alert = detect_alert(quote);
    const QColor color = alert ? alert_color(alert->kind) : env_.muted_foreground;
    const qreal inner_x = x + indent(w, QUOTE_BORDER + QUOTE_PADDING);
    const qreal inner_w = std::max<qreal>(w - (inner_x - x), 1);
    // The border stands left of the content, hanging into the margin once quotes no longer
    // indent.
    const qreal border_x = inner_x - QUOTE_BORDER - QUOTE_PADDING;
    const Nested nested(nesting_);
    qreal cy = y;
    if (alert) {
        TextStyle title = body_style(false);
        title.font = sized_font(env_.ui_font, env_.rem * 0.875, QFont::DemiBold);
        title.color = color;
        title.code_backgrounds = false;
        TextPiece piece =
            make_plain_piece(std::string(alert_title(alert->kind)), title, inner_w, env_);
        // Icon and title are each centred in the taller of the two: beside a title 21 px high, the
        // 16 px icon starts 2.5 px down.
        const qreal row = std::max<qreal>(ICON_SIZE, piece.size.height());
        out_.icons.push_back({QRectF(inner_x, cy + (row - ICON_SIZE) / 2, ICON_SIZE, ICON_SIZE),
                              alert_icon(alert->kind), color});
        const qreal text_x = inner_x + ICON_SIZE + env_.rem * 0.375;
        const qreal text_y = cy + (row - piece.size.height()) / 2;
        place(std::move(piece), QPointF(text_x, text_y));
        cy += row + env_.rem * 0.25;
    }
    cy += blocks(alert ? alert->body : quote.blocks, inner_x, cy, inner_w, depth + 1, centered);
    const QRectF frame(x, y, w, cy - y);
    // Added after the contents, since the border's height is known only then.
    out_.shapes.push_back(
        {QRectF(border_x, y, QUOTE_BORDER, cy - y), color, {}, ShapeItem::NoSides, 1, 0});
    out_.landmarks.push_back({alert ? alert_id(alert->kind) : "markdown-quote", frame});
    return cy - y;
}

qreal Layouter::details(const MarkdownDetails& details, qreal x, qreal y, qreal w,
                        std::size_t depth, bool centered) {
    // The number is taken before the contents are laid out, so a details block nested in this one
    // gets a later number and a different key.
    const std::uint64_t key = element_key(env_.base_id, block_index_, details_count_++);
    const bool open = env_.state.details_open(key, details.open);
    const bool link_in_summary = summary_has_link(details.summary);
    TextStyle style = body_style(false);
    style.font = sized_font(env_.ui_font, env_.rem * 0.875, QFont::Medium);
    // Without a link the text leaves clicks to the toggle. With one the text must take them, and
    // the toggle shrinks to the icon below.
    style.interactive = link_in_summary;
    style.selectable = link_in_summary;
    const qreal gap = env_.rem * 0.5;
    const qreal text_x = x + ICON_SIZE + gap;
    const qreal text_w = std::max<qreal>(w - ICON_SIZE - gap, 1);
    const std::string toggle_id =
        "gfm-details-toggle-" + std::to_string(env_.state.view_id()) + "-" + std::to_string(key);
    qreal row = ICON_SIZE;
    QRectF toggle;
    if (!link_in_summary && any_image(details.summary)) {
        // Pictures show as pictures; the whole header row toggles.
        row = std::max<qreal>(ICON_SIZE, inlines(details.summary, text_x, y, text_w, style, false));
        toggle = QRectF(x, y, w, row);
    } else {
        // A summary holding a link shows its pictures as their alt text, so the link stays a link.
        TextPiece summary = text(details.summary, style, text_w);
        row = std::max<qreal>(ICON_SIZE, summary.size.height());
        const qreal summary_width = summary.size.width();
        const qreal summary_y = y + (row - summary.size.height()) / 2;
        place(std::move(summary), QPointF(text_x, summary_y));
        // Beside a link the toggle is the icon grown by 2 px on each side, 20 by 20. Otherwise it
        // reaches to the end of the text: with a rem of 16 and a summary 100 px wide, 16 + 8 + 100
        // = 124 px.
        toggle = link_in_summary ? QRectF(x, y + (row - ICON_SIZE) / 2, ICON_SIZE, ICON_SIZE).adjusted(-2, -2, 2, 2)
                                 : QRectF(x, y, ICON_SIZE + gap + summary_width, row);
    }
    const QRectF chevron(x, y + (row - ICON_SIZE) / 2, ICON_SIZE, ICON_SIZE);
    out_.icons.push_back({chevron,
                          open ? QStringLiteral("icons/chevron-down.svg")
                               : QStringLiteral("icons/chevron-right.svg"),
                          env_.foreground});
    out_.toggles.push_back({toggle, key, details.open, toggle_id});
    qreal cy = y + row;
    // An open block with nothing inside adds no gap and stays as tall as its header row.
    if (open && !details.blocks.empty()) {
        cy += gap;
        const Nested nested(nesting_);
        cy += blocks(details.blocks, x, cy, w, depth + 1, centered);
    }
    out_.landmarks.push_back({"markdown-details-" + std::to_string(key), QRectF(x, y, w, cy - y)});
    return cy - y;
}

// Sizes the columns first, then lays out the rows from the top. Rows may differ in length: the
// longest one, header included, sets the number of columns.
qreal Layouter::table(const MarkdownBlock::Table& table, qreal x, qreal y, qreal w) {
    std::size_t columns = table.header.size();
    for (const auto& row : table.rows)
        columns = std::max(columns, row.size());
    columns = std::max<std::size_t>(columns, 1);
    std::vector<qreal> widths(columns, MIN_COLUMN_WIDTH);
    const auto measure = [&](const std::vector<Inlines>& row) {
        for (std::size_t j = 0; j < row.size(); ++j)
            widths[j] = std::max({widths[j], estimate_inline_width(row[j]) + 24, MIN_COLUMN_WIDTH});
    };
    measure(table.header);
    for (const auto& row : table.rows)
        measure(row);
    qreal total = 0;
    for (qreal& width : widths) {
        // A long cell wraps within a column of readable width rather than widening the table.
        width = std::min(width, MAX_SCROLLED_COLUMN_WIDTH);
        total += width;
    }
    // A table whose columns do not fit keeps their widths and scrolls sideways inside its frame;
    // one that fits shares the width by the columns' measures.
    const bool scrolls = total > w;
    const int frame_index = scrolls ? static_cast<int>(out_.frames.size()) : -1;
    const std::uint64_t n = table_count_;
    // The slot is reserved now because the cells need its index; its size and key are filled in
    // once the rows have given the height.
    if (scrolls) out_.frames.push_back({});
    const qreal content_w = scrolls ? total : w;
    std::vector<qreal> column_x(columns + 1, x);
    for (std::size_t j = 0; j < columns; ++j)
        column_x[j + 1] = column_x[j] + (total > 0 ? widths[j] / total : 1.0 / columns) * content_w;
    // Sets the last edge exactly, so rounding in the sums above leaves no sliver at the right.
    column_x[columns] = x + content_w;

    const QColor band = [&] {
        QColor c = env_.accent;
        // Scales the accent's own alpha, so an already translucent accent becomes fainter still.
        c.setAlphaF(c.alphaF() * 0.3f);
        return c;
    }();
    // Lays out the cells side by side and returns the height of the tallest. A short row is filled
    // up with empty cells, which still count towards its height.
    const auto row_cells = [&](const std::vector<Inlines>* cells, qreal top, bool header) {
        qreal height = 0;
        static const Inlines empty;
        for (std::size_t j = 0; j < columns; ++j) {
            const Inlines& cell = cells && j < cells->size() ? (*cells)[j] : empty;
            height = std::max(height, table_cell(cell, column_x[j], top, column_x[j + 1] - column_x[j],
                                                 header, j == 0, frame_index));
        }
        return height;
    };
    qreal cy = y;
    const auto row = [&](const std::vector<Inlines>* cells, bool header, bool banded) {
        const qreal top = cy;
        const std::size_t shape_index = out_.shapes.size();
        out_.shapes.push_back({}); // the row's background and borders, filled in below
        const qreal height = row_cells(cells, top, header);
        // Looked up by index after the cells are done, since shapes added meanwhile could have
        // moved the vector's storage. For the same reason this reference must not be used once the
        // separators below are added.
        ShapeItem& background = out_.shapes[shape_index];
        background.rect = QRectF(x, top, content_w, height);
        background.frame = frame_index;
        if (banded) background.fill = band;
        // The header has no top line of its own, as the table's outline already runs there.
        if (!header) {
            background.border = env_.border;
            background.sides = ShapeItem::Top;
        }
        // Separators stand between columns only, in the last pixel of the column to their left:
        // three columns get two.
        for (std::size_t j = 0; j + 1 < columns; ++j) {
            out_.shapes.push_back({QRectF(column_x[j + 1] - 1, top, 1, height),
                                   env_.border,
                                   {},
                                   ShapeItem::NoSides,
                                   1,
                                   0,
                                   frame_index});
        }
        cy += height;
    };
    row(&table.header, true, true);
    // The header is banded, so the first body row stays plain and the bands alternate from there.
    for (std::size_t r = 0; r < table.rows.size(); ++r)
        row(&table.rows[r], false, r % 2 == 1);
    const QRectF frame(x, y, w, cy - y);
    if (scrolls) {
        FrameItem& item = out_.frames[static_cast<std::size_t>(frame_index)];
        item.viewport = frame;
        item.content = QSizeF(content_w, cy - y);
        // Apart from the keys of code blocks, which share the scroll offsets' map.
        item.key = element_key(env_.base_id, block_index_, TABLE_KEY_BASE + n);
        item.id = "markdown-table-scroll-" + std::to_string(block_index_) + "-" + std::to_string(n);
    }
    // Spans the visible width w, not content_w, and is given no frame index, unlike the shapes of
    // the rows.
    out_.shapes.push_back({frame, {}, env_.border, ShapeItem::AllSides, 1, env_.rem * 0.375});
    out_.landmarks.push_back(
        {"markdown-table-" + std::to_string(block_index_) + "-" + std::to_string(table_count_++),
         frame});
    return cy - y;
}

qreal Layouter::table_cell(const Inlines& cell, qreal x, qreal y, qreal w, bool header,
                           bool first, int frame) {
    const qreal pad_x = env_.rem * 0.75;
    const qreal pad_y = env_.rem * 0.5;
    TextStyle style = body_style(false);
    if (header) style.font = sized_font(env_.ui_font, env_.rem * 0.875, QFont::Medium);
    const qreal inner_w = std::max<qreal>(w - 2 * pad_x, 1);
    // Notes where this cell's output begins: neither badge_row() nor place() is told the frame
    // here, so what they add is tagged with it afterwards.
    const std::size_t before = out_.texts.size();
    const std::size_t pictures_before = out_.pictures.size();
    qreal height = 0;
    if (any_image(cell)) {
        height = badge_row(cell, x + pad_x, y + pad_y, inner_w, style);
    } else {
        TextPiece piece = text(cell, style, inner_w);
        height = piece.size.height();
        place(std::move(piece), QPointF(x + pad_x, y + pad_y));
    }
    for (std::size_t t = before; t < out_.texts.size(); ++t)
        out_.texts[t].frame = frame;
    for (std::size_t i = pictures_before; i < out_.pictures.size(); ++i)
        out_.pictures[i].frame = frame;
    // Cells of one row copy as tab-separated text.
    if (!first && before < out_.texts.size()) out_.texts[before].separator = QLatin1Char('\t');
    // Includes the padding above and below: with a rem of 16, a line of 21 px makes a cell of 21 +
    // 16 = 37 px.
    return height + 2 * pad_y;
}

} // namespace nubex::markdown
