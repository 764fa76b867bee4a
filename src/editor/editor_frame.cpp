/*
 * Turns the editor's visible rows into frames: lists of rows, rectangles, colours and line numbers
 * for one pane's text or gutter. Both builders start from the same placement and visible range,
 * gather the rows, then add what is drawn behind them; the text frame also shapes its lines and
 * adds emphasis, indent guides, caret and selections. Shaped lines and per-projection tables live
 * in the editor's layout caches, so the tables are checked for staleness before they are read. The
 * hit tests go the other way, from a point to a row and a document offset, using a frame already
 * built.
 */
#include "editor/editor_frame.h"

#include "editor/core/boundaries.h"
#include "editor/editor.h"
#include "editor/editor_colors.h"
#include "editor/shaped_line.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>

namespace nubex::editor {

namespace {

// The document line a row shows in this pane (for conflict colours).
std::optional<std::uint64_t> conflict_line(const Editor& editor, std::uint64_t row) {
    // Without a projection, row and line numbers are the same. A row past the end gives no line in
    // either case, so row_decorations can ask about the row after the last one.
    const auto& p = editor.projection();
    if (!p) return row < editor.text().len_lines() ? std::optional(row) : std::nullopt;
    if (row >= p->rows.size()) return std::nullopt;
    const DisplayRow& r = p->rows[row];
    if (row_kind(r) != RowKind::Line && row_kind(r) != RowKind::Pair) return std::nullopt;
    return row_doc_line(r);
}

// Whether a row is an empty filler in this pane, because its content belongs to the other side. An
// added line is blank on the left, a removed one on the right, and a comment thread is blank on
// the side it was not written on. Inline shows both sides in one column, so nothing is blank
// there.
bool is_blank(const DisplayRow& row, EditorPane pane) {
    if (pane == EditorPane::Inline) return false;
    if (pane == EditorPane::Left) {
        if (const auto* l = std::get_if<LineRow>(&row)) return l->status == 1;
        if (const auto* t = std::get_if<ThreadRow>(&row))
            return is_right_side(static_cast<CommentSide>(t->side));
        return false;
    }
    if (std::holds_alternative<RemovedRow>(row)) return true;
    if (const auto* t = std::get_if<ThreadRow>(&row))
        return !is_right_side(static_cast<CommentSide>(t->side));
    return false;
}

// Whether a changed row comes from the first of the two hunk lists: its colours are fainter.
bool row_shaded(const DisplayRow& row) {
    if (const auto* r = std::get_if<RemovedRow>(&row)) return r->staged;
    if (const auto* p = std::get_if<PairRow>(&row)) return p->staged;
    if (const auto* l = std::get_if<LineRow>(&row)) return l->staged;
    if (const auto* t = std::get_if<ThreadRow>(&row)) return t->staged;
    return false;
}

// The diff background of a row without a conflict part.
std::optional<QColor> diff_background(const DisplayRow& row, EditorPane pane, bool dark) {
    if (const auto* r = std::get_if<RemovedRow>(&row))
        return pane != EditorPane::Right ? std::optional(removed_background(dark, r->staged))
                                         : std::nullopt;
    if (const auto* p = std::get_if<PairRow>(&row)) {
        if (pane == EditorPane::Left) return removed_background(dark, p->staged);
        if (pane == EditorPane::Right) return added_background(dark, p->staged);
        return std::nullopt;
    }
    if (const auto* l = std::get_if<LineRow>(&row))
        return l->status == 1 && pane != EditorPane::Left
                   ? std::optional(added_background(dark, l->staged))
                   : std::nullopt;
    // A thread row takes the background of the change it hangs on, so the coloured block is not
    // broken by the comment. A change side other than 0 or 1 leaves it plain.
    if (const auto* t = std::get_if<ThreadRow>(&row)) {
        if (t->change_side == 1 && pane != EditorPane::Right)
            return removed_background(dark, t->staged);
        if (t->change_side == 0 && pane != EditorPane::Left)
            return added_background(dark, t->staged);
    }
    return std::nullopt;
}

// Whether the row before or after, of kind `a`, continues the block that `b` belongs to. The start
// marker and the current lines form one group, all other kinds but the separator form the second.
// Only `a` is tested for being a separator, so the caller must not pass one as `b`.
bool same_conflict_group(std::optional<ConflictLineKind> a, ConflictLineKind b) {
    if (!a || *a == ConflictLineKind::Separator) return false;
    const bool a_current = *a == ConflictLineKind::StartMarker || *a == ConflictLineKind::Current;
    const bool b_current = b == ConflictLineKind::StartMarker || b == ConflictLineKind::Current;
    return a_current == b_current;
}

struct HunkColors {
    QColor top, bottom;
    int kind = 0; // 0 added only, 1 removed only, 2 both
};

// The hunk shapes of the projection, computed once per projection.
const std::unordered_map<std::string, HunkShape>& hunk_shapes(Editor& editor, const Projection& p) {
    // check_memos empties this table when the projection or the text changes, so a filled one
    // belongs to the current projection. It must have run earlier in the frame, as base_frame
    // does.
    auto& memo = editor.layout_caches().hunk_shapes;
    if (!memo.empty() || p.hunks.empty()) return memo;
    for (const auto& [key, hunk] : p.hunks) {
        HunkShape shape;
        bool first = true;
        for (const auto& line : hunk.lines) {
            if (line.kind == git::DiffLineKind::Context) continue;
            const bool removed = line.kind == git::DiffLineKind::Removed;
            if (first) shape.first_removed = removed;
            // Context lines are skipped above, so first and last mean the first and last changed
            // line, even when the hunk opens or closes with context.
            first = false;
            shape.last_removed = removed;
            (removed ? shape.removed : shape.added) = true;
        }
        // A hunk without changed lines gets no entry; row_decorations then finds no shape for its
        // rows and draws no border or change bar.
        if (!first) memo.emplace(key, shape);
    }
    return memo;
}

// Chooses the border colours for one pane. A hunk that both adds and removes is red at both ends
// on the left and green at both ends on the right, as each pane shows one side of it; inline it
// opens red and closes green, since both sides are in one column.
std::optional<HunkColors> hunk_colors(const HunkShape& s, EditorPane pane) {
    HunkColors c;
    c.kind = s.added && s.removed ? 2 : s.added ? 0 : 1;
    if (s.added && s.removed) {
        c.top = pane == EditorPane::Right ? hunk_border_green() : hunk_border_red();
        c.bottom = pane == EditorPane::Left ? hunk_border_red() : hunk_border_green();
    } else {
        c.top = s.first_removed ? hunk_border_red() : hunk_border_green();
        c.bottom = s.last_removed ? hunk_border_red() : hunk_border_green();
    }
    return c;
}

// The row's hunk key as text, for looking up shapes and comparing neighbours. A collapsed row
// gives none, so a hunk next to a fold gets its closing or opening border there.
std::optional<std::string> key_text(const DisplayRow& row) {
    if (std::holds_alternative<CollapsedRow>(row)) return std::nullopt;
    const auto* k = row_hunk_key(row);
    if (!k || !*k) return std::nullopt;
    return (*k)->str();
}

// What both the text and the gutter draw behind a row: backgrounds, separators, conflict and
// hunk borders, and the runs of blank rows to hatch.
void row_decorations(Editor& editor, PaneFrame& f, float x0, float width, float border_inset,
                     bool gutter) {
    const auto kinds = editor.conflict_line_kinds();
    const auto& p = editor.projection();
    static const std::unordered_map<std::string, HunkShape> none;
    const auto& shapes = p ? hunk_shapes(editor, *p) : none;
    const std::uint64_t lines = editor.text().len_lines();
    // The conflict part a row shows, or nothing when it shows no document line or lies past the
    // end. Neighbouring rows are asked about too, including ones outside the visible range.
    auto kind_of_row = [&](std::uint64_t row) -> std::optional<ConflictLineKind> {
        if (kinds->empty()) return std::nullopt;
        const auto line = conflict_line(editor, row);
        if (!line) return std::nullopt;
        const auto it = kinds->find(*line);
        return it == kinds->end() ? std::nullopt : std::optional(it->second);
    };
    std::optional<std::pair<float, float>> run;
    for (const FrameRow& fr : f.visible) {
        const float top = f.row_top(fr.row);
        const float lh = f.line_height;
        if (fr.blank) {
            // Blank rows that touch become one run, so the stripes cover them as one area. With
            // rows 20 px high, blank rows at 40 and 60 give the run 40 to 80, and one at 100
            // starts a second run. The tolerance absorbs float rounding in the row positions.
            if (run && std::abs(run->second - top) < 0.01f)
                run->second = top + lh;
            else {
                if (run) f.hatch_runs.push_back(*run);
                run = std::pair{top, top + lh};
            }
        }
        // The colour is the theme's, filled in by the caller.
        if (const auto* c = std::get_if<CollapsedRow>(&fr.display);
            c && c->hidden_start != 0 && c->hidden_end != lines)
            f.separators.push_back({QRectF(x0, top + lh / 2, width, 1), QColor()});
        const auto part = kind_of_row(fr.row);
        if (part) {
            if (*part != ConflictLineKind::Separator) {
                if (!fr.blank) {
                    if (auto bg = conflict_background(*part, editor.dark_mode()))
                        f.backgrounds.push_back({QRectF(x0, top, width, lh), *bg});
                }
                const QColor border = conflict_border(*part, editor.dark_mode());
                // The test for row 0 comes first because row - 1 would wrap around on an unsigned
                // number.
                if (fr.row == 0 || !same_conflict_group(kind_of_row(fr.row - 1), *part))
                    f.conflict_borders.push_back({QRectF(x0, top, width, 1), border});
                if (!same_conflict_group(kind_of_row(fr.row + 1), *part))
                    f.conflict_borders.push_back({QRectF(x0, top + lh - 1, width, 1), border});
                if (gutter && f.pane == EditorPane::Inline)
                    f.change_bars.push_back({QRectF(x0, top, 4, lh), border});
            }
            // A conflict row is finished here: it gets neither a diff background nor hunk borders,
            // which would be drawn over the conflict colours. This holds for separators too,
            // though they add nothing above.
            continue;
        }
        if (!fr.blank) {
            if (auto bg = diff_background(fr.display, f.pane, editor.dark_mode()))
                f.backgrounds.push_back({QRectF(x0, top, width, lh), *bg});
        }
        if (!p) continue;
        const auto key = key_text(fr.display);
        if (!key) continue;
        const auto shape = shapes.find(*key);
        if (shape == shapes.end()) continue;
        const auto hc = hunk_colors(shape->second, f.pane);
        if (gutter && f.pane == EditorPane::Inline)
            f.change_bars.push_back({QRectF(x0, top, 4, lh), change_bar_color(hc->kind)});
        // Reads the projection and not the visible rows, so a hunk that continues beyond the edge
        // of the view does not get a border at that edge.
        auto neighbour_key = [&](std::uint64_t r) -> std::optional<std::string> {
            if (r >= p->rows.size()) return std::nullopt;
            return key_text(p->rows[r]);
        };
        if (fr.row == 0 || neighbour_key(fr.row - 1) != key)
            f.hunk_borders.push_back(
                {QRectF(x0 + border_inset, top, width - border_inset, 1), hc->top});
        if (neighbour_key(fr.row + 1) != key)
            f.hunk_borders.push_back(
                {QRectF(x0 + border_inset, top + lh - 1, width - border_inset, 1), hc->bottom});
    }
    // A run is stored when the next one starts, so the last one is still pending after the loop.
    if (run) f.hatch_runs.push_back(*run);
}

// Turns the document's highlight spans for one line into colour runs in byte offsets of `text`.
// Offsets are clamped to the text because the spans may reach past it, and spans whose class has
// no colour are dropped, leaving the default text colour.
std::vector<ColorRun> syntax_runs(const Editor& editor, std::uint64_t line, const std::string& text,
                                  bool dark) {
    std::vector<ColorRun> runs;
    const LineSpans spans = editor.document().line_spans(line);
    if (!spans.spans) return runs;
    for (const auto& s : *spans.spans) {
        std::size_t a = std::min<std::size_t>(s.start, text.size());
        std::size_t b = std::min<std::size_t>(s.end, text.size());
        // A run must not end inside a UTF-8 character, so the end moves back to that character's
        // first byte. In "aé" (bytes 61 C3 A9) a span of 0 to 2 ends on A9, a continuation byte,
        // and is cut to 0 to 1.
        while (b > a && b < text.size() && (static_cast<unsigned char>(text[b]) & 0xC0) == 0x80)
            --b;
        if (b <= a) continue;
        const auto color = highlight_color(s.class_, dark);
        if (!color) continue;
        runs.push_back({a, b, *color});
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ColorRun& x, const ColorRun& y) { return x.start < y.start; });
    return runs;
}

// Shrinks a cache to the limit without touching the entries in `keep`, which are on screen. If
// those alone exceed the limit the cache stays above it. Frames hold shared pointers to their
// shaped lines, so erasing an entry does not invalidate a frame that uses it.
void evict(std::unordered_map<std::uint64_t, ShapedLinePtr>& cache,
           const std::vector<std::uint64_t>& keep, std::uint64_t centre) {
    if (cache.size() <= Editor::LAYOUT_CACHE_LIMIT) return;
    std::vector<std::uint64_t> keys;
    keys.reserve(cache.size());
    for (const auto& [k, v] : cache)
        if (std::find(keep.begin(), keep.end(), k) == keep.end()) keys.push_back(k);
    // The farthest from what is on screen go first.
    std::sort(keys.begin(), keys.end(), [centre](std::uint64_t a, std::uint64_t b) {
        // The smaller number is subtracted from the larger, as unsigned values would wrap. With
        // the centre at 100, key 40 is 60 away and key 130 is 30 away, so 40 is erased first.
        const auto da = a > centre ? a - centre : centre - a;
        const auto db = b > centre ? b - centre : centre - b;
        return da > db;
    });
    for (std::size_t i = 0; i < keys.size() && cache.size() > Editor::LAYOUT_CACHE_LIMIT; ++i)
        cache.erase(keys[i]);
}

// Converts a column in characters to a byte offset by stepping over whole UTF-8 characters: column
// 1 of "é=" is byte 2. A column past the end gives the text's size, which callers rely on for
// selected line breaks.
std::size_t byte_of_column(const std::string& text, std::uint64_t column) {
    std::size_t i = 0;
    while (column > 0 && i < text.size()) {
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
        --column;
    }
    return i;
}

// Adds a coloured band for each full two columns of leading white space. `c` is the column, `p`
// the byte reached and `u` the byte where the current unit began. Three spaces give one band over
// bytes 0 to 2; the odd third space gets none.
void indent_guides(PaneFrame& f, const FrameRow& fr, bool dark) {
    const float top = f.row_top(fr.row);
    std::uint64_t c = 0;
    std::size_t p = 0, u = 0, unit = 0;
    for (const char ch : fr.text) {
        if (ch == ' ') {
            ++c;
        } else if (ch == '\t') {
            // A tab advances to the next even column: from 0 or 1 to 2, from 2 to 4. A space
            // followed by a tab is therefore one unit and not two.
            c = (c / 2) * 2 + 2;
        } else {
            break;
        }
        ++p;
        if (c % 2 == 0 && u < p) {
            const float x0 = fr.shaped->x_at_byte(u), x1 = fr.shaped->x_at_byte(p);
            if (x0 < x1) {
                QColor color = indent_guide_color(unit, dark);
                f.indent_guides.push_back({QRectF(x0, top, x1 - x0, f.line_height), color});
                // The band's left edge is drawn again, one pixel wide and a little stronger, so
                // neighbouring units stay distinct.
                color.setAlphaF(std::min(color.alphaF() + 0.06f, 0.28f));
                f.indent_guides.push_back({QRectF(x0, top, 1, f.line_height), color});
            }
            ++unit;
            u = p;
        }
    }
}

// Draws from two kinds of selection. A row selection is held in row positions and can cover rows
// that are not document lines; while it exists the caret is its head. Otherwise caret and
// selection come from document offsets, mapped to rows through the projection.
void caret_and_selections(const Editor& editor, PaneFrame& f) {
    const QColor sel = selection_color(editor.dark_mode());
    const auto& rs = editor.row_selection();
    auto column_x = [&](const FrameRow& fr, std::uint64_t column) {
        return fr.shaped->x_at_byte(byte_of_column(fr.text, column));
    };
    if (rs) {
        if (const FrameRow* fr = f.find(rs->head.row); fr && fr->shaped)
            f.caret = QRectF(column_x(*fr, std::min(rs->head.column, measure(fr->text).chars)),
                             f.row_top(fr->row), 2, f.line_height);
    }
    if (rs && rs->anchor != rs->head) {
        RowPosition s = rs->anchor, e = rs->head;
        // The head may lie before the anchor when the selection was dragged upwards; the loop
        // below needs them in row order, then column order.
        if (std::pair{e.row, e.column} < std::pair{s.row, s.column}) std::swap(s, e);
        const std::uint64_t rows = editor.row_count();
        const std::uint64_t last = rows > 0 ? last_selected_row(s, e, rows) : 0;
        // Limited to the rows of this frame, so a selection over a huge text costs no more than
        // the visible part.
        for (std::uint64_t r = std::max(s.row, f.rows.first); r <= last && r < f.rows.end; ++r) {
            const FrameRow* fr = f.find(r);
            if (!fr || !fr->shaped) continue;
            const std::uint64_t chars = measure(fr->text).chars;
            const std::uint64_t from = r == s.row ? std::min(s.column, chars) : 0;
            const std::uint64_t to = (r == e.row && e.column <= chars) ? e.column : chars;
            float x0 = column_x(*fr, from), x1 = column_x(*fr, to);
            // A selected row with no text has no width; four pixels show that the selection runs
            // through it. The last row is left out, since the selection does not go on past it.
            if (x1 <= x0 && r < last) x1 = x0 + 4;
            if (x1 > x0)
                f.selections.push_back({QRectF(x0, f.row_top(r), x1 - x0, f.line_height), sel});
        }
        return;
    }
    const Rope& t = editor.text();
    const auto& p = editor.projection();
    auto row_of_line = [&](std::uint64_t line) -> std::optional<std::uint64_t> {
        if (!p) return line;
        if (line < p->doc_line_rows.size()) return p->doc_line_rows[line];
        return std::nullopt;
    };
    const Selection s = editor.selection();
    if (!rs) {
        // A reversed selection has its moving end at the start. The clamp keeps the offset valid
        // for the rope lookups below.
        const std::uint64_t caret =
            std::min(editor.selection_reversed() ? s.start : s.end, t.len_chars());
        const std::uint64_t line = t.char_to_line(caret);
        if (const auto row = row_of_line(line)) {
            if (const FrameRow* fr = f.find(*row); fr && fr->shaped)
                f.caret = QRectF(column_x(*fr, caret - t.line_to_char(line)), f.row_top(*row), 2,
                                 f.line_height);
        }
    }
    if (s.start >= s.end) return;
    const std::uint64_t len = t.len_chars();
    const std::uint64_t first = t.char_to_line(std::min(s.start, len)),
                        last = t.char_to_line(std::min(s.end, len));
    for (std::uint64_t line = first; line <= last; ++line) {
        const auto row = row_of_line(line);
        if (!row) continue;
        const FrameRow* fr = f.find(*row);
        if (!fr || !fr->shaped) continue;
        const std::uint64_t ls = t.line_to_char(line);
        // The line's end includes its line break. In "ab\ncd" with 1 to 4 selected, the first line
        // runs from column 1 to 3, that is "b" and the break, and the second from 0 to 1.
        const std::uint64_t le = line + 1 < t.len_lines() ? t.line_to_char(line + 1) : len;
        const std::uint64_t from = s.start > ls ? s.start - ls : 0;
        const std::uint64_t to = std::min(s.end, le) - ls;
        float x0 = column_x(*fr, from), x1 = column_x(*fr, to);
        // When the selection stops exactly at a line's start, `from` equals `to` and that line
        // gets no rectangle.
        if (x1 <= x0 && from < to) x1 = x0 + 4; // a selected line break
        if (x1 > x0)
            f.selections.push_back({QRectF(x0, f.row_top(*row), x1 - x0, f.line_height), sel});
    }
}

// Collects the rows of the frame and, when `shape` is set, their shaped lines. Lines of the
// document are cached by line number, so they survive a change of rows around them and both panes
// of a split share them. Removed text and markers have no document line and are cached by row
// number. Rows of other kinds are listed without a shaped line, which later steps test for.
void visible_frame_rows(Editor& editor, PaneFrame& f, bool shape, const FrameStyle& style) {
    auto& caches = editor.layout_caches();
    const std::uint64_t lines = editor.text().len_lines();
    std::vector<std::uint64_t> kept_lines, kept_rows;
    for (std::uint64_t r = f.rows.first; r < f.rows.end; ++r) {
        auto display = editor.display_row(r);
        if (!display) continue;
        FrameRow fr{r, *display, {}, {}, is_blank(*display, f.pane), {}, {}, {}};
        if (!fr.blank) fr.text = row_text_in_pane(editor, fr.display, f.pane);
        if (shape && !fr.blank) {
            const auto kind = row_kind(fr.display);
            // The left side of a pair shows the old text, so it must not use the slot of the new
            // line; it goes to the row cache below.
            const bool by_line =
                kind == RowKind::Line || (kind == RowKind::Pair && f.pane != EditorPane::Left);
            if (by_line) {
                const std::uint64_t line = *row_doc_line(fr.display);
                auto& slot = caches.lines[line];
                if (!slot) {
                    // A row may name a line at or past the end of the text; there are no highlight
                    // spans to ask for then.
                    const std::vector<ColorRun> runs =
                        line < lines ? syntax_runs(editor, line, fr.text, style.dark)
                                     : std::vector<ColorRun>{};
                    slot = std::make_shared<const ShapedLine>(
                        fr.text, style.font, style.text, runs, style.marks,
                        row_hidden_chars(editor, fr.display, f.pane), style.muted);
                }
                fr.shaped = slot;
                kept_lines.push_back(line);
            } else if (kind == RowKind::Pair || kind == RowKind::Removed ||
                       kind == RowKind::NoNewlineMarker) {
                auto& slot = caches.rows[r];
                if (!slot) {
                    const QColor color = kind == RowKind::NoNewlineMarker
                                             ? style.muted
                                             : removed_text_color(style.dark);
                    slot = std::make_shared<const ShapedLine>(
                        fr.text, style.font, color, std::vector<ColorRun>{}, style.marks,
                        row_hidden_chars(editor, fr.display, f.pane), style.muted);
                }
                fr.shaped = slot;
                kept_rows.push_back(r);
            }
        }
        f.visible.push_back(std::move(fr));
    }
    if (shape) {
        // The gutter passes no shaping and so keeps nothing here; evicting for it would throw away
        // lines the text pane is showing.
        evict(caches.lines, kept_lines, kept_lines.empty() ? 0 : kept_lines.front());
        evict(caches.rows, kept_rows, f.rows.first);
    }
}

// Drops the per-projection tables when the projection or the text changed since they were made.
void check_memos(Editor& editor) {
    // Compares the projection by address and the text by revision, so either one changing is
    // enough to drop the tables.
    auto& c = editor.layout_caches();
    if (c.memo_projection != editor.projection().get() ||
        c.memo_text_revision != editor.text_revision()) {
        c.clear_memos();
        c.memo_projection = editor.projection().get();
        c.memo_text_revision = editor.text_revision();
    }
}

// Fills in the placement shared by the text and the gutter frame, so that their rows line up. It
// reads the editor's line height and scroll position, hence any new row metrics must be reported
// before it is called.
void base_frame(Editor& editor, PaneFrame& f, EditorPane pane, float width, float height) {
    check_memos(editor);
    f.pane = pane;
    f.width = width;
    f.height = height;
    f.line_height = effective_line_height(editor.line_height());
    f.scroll_row = editor.scroll_row();
    f.x_offset = editor.horizontal_offset();
    const std::uint64_t n = editor.row_count();
    f.rows = visible_rows(n, f.line_height, height, editor.scroll_row());
    // Rows are placed from the same clamped position the visible range was taken from.
    f.scroll_row = clamp_scroll_row(editor.scroll_row(), n, rows_in_view(height, f.line_height));
}

} // namespace

// The row height is the font's own height rounded up, or 1.43 times its pixel size if that is
// more: a 14 px font gives at least 20. A font set in points has no pixel size in Qt, so it is
// converted at 96 dpi, 10 pt being about 13.3 px.
float row_height_for(const QFont& font) {
    const QFontMetricsF metrics(font);
    const float px = font.pixelSize() > 0 ? static_cast<float>(font.pixelSize())
                                          : static_cast<float>(font.pointSizeF() * 96.0 / 72.0);
    return std::max(std::ceil(static_cast<float>(metrics.height())), std::round(px * 1.43f));
}

// Searches by row number instead of indexing, because rows the editor could not supply are missing
// from `visible`. The pointer is valid until that vector changes.
const FrameRow* PaneFrame::find(std::uint64_t row) const {
    if (row < rows.first || row >= rows.end) return nullptr;
    for (const auto& r : visible)
        if (r.row == row) return &r;
    return nullptr;
}

PaneFrame build_text_frame(Editor& editor, EditorPane pane, float width, float height,
                           const FrameStyle& style, bool passive) {
    PaneFrame f;
    const float line_height = row_height_for(style.font);
    editor.report_row_metrics(line_height,
                              passive ? std::nullopt : std::optional(std::pair{width, height}));
    base_frame(editor, f, pane, width, height);
    editor.refresh_hover();
    // Lines whose highlighting changed are shaped again with their new colours.
    auto& caches = editor.layout_caches();
    // Must come before the rows are collected, or the frame would pick up the cached lines with
    // the old colours.
    for (const std::uint64_t line : editor.document().take_dirty_lines())
        caches.lines.erase(line);
    visible_frame_rows(editor, f, true, style);
    // Positions in the text frame are before the horizontal offset is applied. With an offset of
    // -30 in a 400 px pane the backgrounds are 430 wide, so they still reach the right edge.
    row_decorations(editor, f, 0, width - f.x_offset, 0, false);
    const QColor muted_line = [&] {
        QColor c = style.muted;
        c.setAlphaF(0.35f);
        return c;
    }();
    for (auto& s : f.separators)
        s.color = muted_line;
    for (FrameRow& fr : f.visible) {
        if (!fr.shaped) continue;
        f.widest = std::max(f.widest, fr.shaped->width());
        if (fr.blank) continue;
        if (indent_rainbow()) indent_guides(f, fr, style.dark);
        // A line whose ending alone changed would look like the line it replaced: its ending is
        // named after its text.
        if (const auto ending = row_line_break_change(editor, fr.row, pane)) fr.line_break = *ending;
        // Emphasis is a comparison per changed row: kept until the rows or the text change.
        auto& memo = editor.layout_caches().emphasis[static_cast<std::size_t>(pane)];
        auto slot = memo.find(fr.row);
        if (slot == memo.end()) {
            // A row without emphasis is stored as an empty value, so the comparison is not
            // repeated for it in each frame. What is kept is whether the text was removed, not the
            // colour, which is looked up from the current theme below.
            std::optional<std::pair<ByteRanges, bool>> value;
            if (const auto e = row_emphasis(editor, fr.row, pane, style.dark))
                value = std::pair{e->ranges, e->color == removed_emphasis(style.dark)};
            slot = memo.emplace(fr.row, std::move(value)).first;
        }
        if (slot->second) {
            const bool removed = slot->second->second;
            const QColor color =
                removed ? removed_emphasis(style.dark) : added_emphasis(style.dark);
            fr.emphasis_backdrop = emphasis_backdrop(style.dark, removed, row_shaded(fr.display));
            for (const auto& [a, b] : slot->second->first) {
                const float x0 = fr.shaped->x_at_byte(a), x1 = fr.shaped->x_at_byte(b);
                if (x0 < x1) {
                    const QRectF rect(x0, f.row_top(fr.row), x1 - x0, f.line_height);
                    f.emphasis.push_back({rect, color});
                    fr.emphasis.push_back(rect);
                }
            }
        }
    }
    // Reported before the fallback width is set, so the editor learns the measured width and not
    // the placeholder of an empty frame.
    if (!passive) editor.report_content_width(f.widest);
    if (f.visible.empty()) f.widest = 800;
    if (!passive) {
        caret_and_selections(editor, f);
    }
    return f;
}

PaneFrame build_gutter_frame(Editor& editor, EditorPane pane, float width, float height,
                             const FrameStyle& style) {
    PaneFrame f;
    base_frame(editor, f, pane, width, height);
    visible_frame_rows(editor, f, false, style);
    // Inline borders start 4 px in, to the right of the change bar of that width.
    row_decorations(editor, f, 0, width, pane == EditorPane::Inline ? 4.0f : 0.0f, true);
    QColor muted_line = style.muted;
    muted_line.setAlphaF(0.35f);
    for (auto& s : f.separators)
        s.color = muted_line;
    for (const FrameRow& fr : f.visible) {
        std::optional<std::uint64_t> number;
        if (const auto* l = std::get_if<LineRow>(&fr.display)) {
            if (pane == EditorPane::Left) {
                if (l->old_line && l->status != 1) number = *l->old_line;
            } else {
                number = l->doc_line;
            }
        } else if (const auto* p = std::get_if<PairRow>(&fr.display)) {
            if (pane == EditorPane::Left)
                number = p->old_line;
            else if (pane == EditorPane::Right)
                number = p->doc_line;
        } else if (const auto* r = std::get_if<RemovedRow>(&fr.display)) {
            if (pane == EditorPane::Left) number = r->old_line;
        }
        f.numbers.emplace_back(fr.row, number ? std::to_string(*number + 1) : std::string());
    }
    return f;
}

// Finds what lies under a point in the pane. The result is filled in stages and returned as soon
// as one does not apply: first the row, then the position in rows, then the document offset. A
// caller must therefore expect a row without an offset.
PointerHit hit_test(const PaneFrame& f, const Editor& editor, float x, float y) {
    PointerHit hit;
    hit.x = x;
    hit.y = y;
    hit.inside_text = x >= 0 && x < f.width && y >= 0 && y < f.height;
    if (!hit.inside_text) return hit;
    // Scrolling is measured in rows, fractions included: at scroll row 10.5 with 20 px rows, y =
    // 30 gives 12.0, so row 12. A point below the last row counts as that row.
    const float r = f.scroll_row + y / f.line_height;
    if (r < 0) return hit;
    std::uint64_t row = static_cast<std::uint64_t>(std::floor(r));
    const std::uint64_t n = editor.row_count();
    if (n == 0)
        row = 0;
    else
        row = std::min(row, n - 1);
    hit.row = row;
    std::uint64_t hit_row = row;
    // The column needs a row that this frame holds, so the row is limited to the frame's last one;
    // hit.row keeps the row before this step.
    if (f.rows.end > 0 && hit_row >= f.rows.end) hit_row = f.rows.end - 1;
    const FrameRow* fr = f.find(hit_row);
    const float text_x = x - f.x_offset;
    std::uint64_t column = 0;
    if (fr && fr->shaped) column = char_count_before(fr->text, fr->shaped->byte_at_x(text_x));
    hit.position = RowPosition{hit_row, column};
    // The document position: a row that shows no document line has none.
    const Rope& t = editor.text();
    // An empty text has one possible offset, so it is given whatever row was hit.
    if (t.empty()) {
        hit.offset = 0;
        return hit;
    }
    std::optional<std::uint64_t> line;
    if (const auto& p = editor.projection()) {
        if (hit_row < p->row_doc_lines.size()) line = p->row_doc_lines[hit_row];
    } else {
        line = hit_row;
    }
    if (!line) return hit;
    // A row that stands for a line past the last one puts the caret at the end of the text.
    if (*line >= t.len_lines()) {
        hit.offset = t.len_chars();
        return hit;
    }
    if (!fr || !fr->shaped) return hit;
    hit.offset = t.line_to_char(*line) + column;
    return hit;
}

// Tests the strip left of the text, where x is negative in the text area's coordinates. The row
// comes from hit_test at x = 0, so text and gutter agree on it; position and offset are not
// copied, as a gutter hit names a row and no place in its text.
PointerHit gutter_hit(const PaneFrame& f, const Editor& editor, float x, float y) {
    PointerHit hit;
    hit.x = x;
    hit.y = y;
    hit.in_gutter_strip = x < 0 && x >= -editor.gutter_width() && y >= 0 && y <= f.height;
    if (hit.in_gutter_strip) hit.row = hit_test(f, editor, 0, y).row;
    return hit;
}

} // namespace nubex::editor
