/*
 * Finds what lies under the pointer and turns presses, drags, wheel turns and heading fragments
 * into selections, copies, opened links and scrolling. A press goes through hit, which lays out
 * the spot first; on text it starts a dragging selection in state_, moves shift its head, and the
 * release either follows a link, when nothing was selected, or copies. Selections carry key_seed_,
 * so one made over another text is ignored. Layout references last only until the block is
 * invalidated, so code that invalidates returns at once, and code that lays out blocks places them
 * again before using positions.
 */
#include "markdown/markdown_view_parts.h"

#include "core/text_case.h"
#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/strings.h"
#include "image_store.h"
#include "kit/wheel.h"

#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace nubex::markdown {
namespace {

// How long copied_frame_ keeps its mark after a copy.
constexpr int COPIED_FEEDBACK_MS = 2000;
constexpr qreal WHEEL_STEP = 48; // pixels per wheel notch inside code blocks

// The UTF-16 offset nearest to `point` (layout coordinates) in a laid-out text.
int offset_at(const TextPiece& piece, QPointF point) {
    const QTextLayout& layout = *piece.layout;
    const int lines = layout.lineCount();
    // A text without lines has only the place before its start.
    if (lines == 0) return 0;
    QTextLine line = layout.lineAt(lines - 1);
    for (int i = 0; i < lines; ++i) {
        const QTextLine candidate = layout.lineAt(i);
        // The border between two lines lies halfway through the space between them: with one
        // ending at 20 and the next starting at 24, 21 belongs to the first and 22 to the second.
        // The last line takes everything below it.
        if (point.y() <
            candidate.y() + candidate.height() +
                (i + 1 < lines ? (layout.lineAt(i + 1).y() - candidate.y() - candidate.height()) / 2
                               : 1e9)) {
            line = candidate;
            break;
        }
    }
    // Picks the nearer edge of a character, so a point past its middle gives the offset after it.
    const int offset = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    return std::clamp(offset, 0, static_cast<int>(piece.text.size()));
}

const LinkSpan* link_at(const TextPiece& piece, int offset) {
    for (const LinkSpan& link : piece.links) {
        // The end is exclusive: a link from 3 to 7 answers for offsets 3 to 6.
        if (link.start <= offset && offset < link.end) return &link;
    }
    return nullptr;
}

// The piece's rectangle in block coordinates as it shows (a piece in a frame is scrolled and
// clipped by it).
QRectF shown_rect(const BlockLayout& layout, const TextPiece& piece, QPointF scroll) {
    const QRectF rect(piece.origin, piece.size);
    if (piece.frame < 0) return rect;
    // A piece scrolled wholly out of its frame gives an empty rectangle, which contains no point.
    return rect.translated(-scroll).intersected(layout.frames[piece.frame].viewport);
}

} // namespace

QString copied_text(const TextPiece& piece, int start, int end) {
    QString out;
    int from = start;
    // Padding holds the offsets of characters that are drawn but not copied, in ascending order.
    // In a text of four characters with padding at 2, copying it all joins characters 0 to 1 and
    // character 3.
    for (const int pad : piece.padding) {
        if (pad < start || pad >= end) continue;
        out += piece.text.mid(from, pad - from);
        from = pad + 1;
    }
    out += piece.text.mid(from, end - from);
    // Line breaks inside one piece are stored as U+2028, which other programs may not show as a
    // new line.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

QPointF MarkdownView::scroll_of(const BlockLayout& layout, int frame) const {
    if (frame < 0) return {};
    // Kept in the state under the frame's key rather than in the layout, so it outlasts a new
    // layout of the block.
    return state_.code_scroll(layout.frames[frame].key);
}

std::optional<std::size_t> MarkdownView::block_at(qreal y) const {
    if (blocks_.empty()) return std::nullopt;
    // Relies on positions in ascending order. With blocks at 0, 28 and 60, a y of 40 gives the
    // second; a gap belongs to the block above it, and a point past the end to the last block.
    auto it = std::upper_bound(blocks_.begin(), blocks_.end(), y,
                               [](qreal value, const TopBlock& top) { return value < top.y; });
    if (it == blocks_.begin()) return 0;
    return static_cast<std::size_t>(std::distance(blocks_.begin(), it) - 1);
}

std::optional<MarkdownView::Hit> MarkdownView::hit(QPointF point) {
    // Comes before block_at, since laying out this narrow band can move the blocks.
    ensure_laid_out(point.y() - 1, point.y() + 1);
    const auto index = block_at(point.y());
    if (!index || !blocks_[*index].layout) return std::nullopt;
    const BlockLayout& layout = *blocks_[*index].layout;
    Hit result;
    result.block = *index;
    result.local = point - QPointF(0, blocks_[*index].y);
    const QPointF p = result.local;
    for (std::size_t f = 0; f < layout.frames.size(); ++f) {
        const FrameItem& frame = layout.frames[f];
        const bool hovered =
            hovered_frame_ && hovered_frame_->first == *index && hovered_frame_->second == f;
        // The button counts only in the frame hovered_frame_ names, so a press elsewhere never
        // meets a button that is not marked as hovered.
        if (frame.copy_text && hovered && frame.copy_button.contains(p)) {
            result.kind = Hit::Kind::CopyButton;
            result.index = f;
            return result;
        }
    }
    const auto first_containing = [&p](const auto& items) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].rect.contains(p)) return i;
        }
        return std::nullopt;
    };
    // A picture in a scroll frame shows where the frame's scroll puts it, inside the frame.
    const auto picture_at = [&]() -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < layout.pictures.size(); ++i) {
            const PictureItem& picture = layout.pictures[i];
            QRectF shown = picture.rect;
            if (picture.frame >= 0)
                shown = shown.translated(-scroll_of(layout, picture.frame))
                            .intersected(layout.frames[picture.frame].viewport);
            if (shown.contains(p)) return i;
        }
        return std::nullopt;
    };
    // The order decides where parts overlap: toggles win over link areas, those over pictures, and
    // all three over text.
    const std::pair<Hit::Kind, std::optional<std::size_t>> areas[] = {
        {Hit::Kind::Toggle, first_containing(layout.toggles)},
        {Hit::Kind::LinkArea, first_containing(layout.link_areas)},
        {Hit::Kind::Picture, picture_at()},
    };
    for (const auto& [kind, index] : areas) {
        if (!index) continue;
        result.kind = kind;
        result.index = *index;
        return result;
    }
    for (std::size_t t = 0; t < layout.texts.size(); ++t) {
        const TextPiece& piece = layout.texts[t];
        const QPointF scroll = scroll_of(layout, piece.frame);
        if (!shown_rect(layout, piece, scroll).contains(p)) continue;
        // Reported as its own kind, so the press can be passed to the parent instead of starting a
        // selection.
        if (!piece.interactive) {
            result.kind = Hit::Kind::Inert;
            result.index = t;
            return result;
        }
        result.kind = Hit::Kind::Text;
        result.index = t;
        // Adding the scroll undoes the frame's shift: at x 30, scrolled by 100, with the piece
        // starting at 10, the text is asked at 120.
        result.offset = offset_at(piece, p + scroll - piece.origin);
        return result;
    }
    // Inside a block but on none of its parts; the block and the local point are filled in all the
    // same.
    return result;
}

std::optional<TextPosition> MarkdownView::nearest_position(QPointF point) {
    ensure_laid_out(point.y() - 1, point.y() + 1);
    // A drag may leave the view. Clamping sends a point above it to the first block and one below
    // it to the last.
    const auto index =
        block_at(std::clamp<qreal>(point.y(), 0, std::max<qreal>(total_height_ - 1, 0)));
    if (!index) return std::nullopt;
    // The block under the pointer and its neighbours are laid out; beyond them only the blocks
    // already laid out are searched (a picture or a rule has no text to land on).
    const std::size_t first = *index > 0 ? *index - 1 : 0;
    // An exclusive end: for block 5 the search covers 4, 5 and 6.
    const std::size_t last = std::min(blocks_.size(), *index + 2);
    const qreal before = total_height_;
    for (std::size_t b = first; b < last; ++b)
        ensure_block(b);
    // The new layouts may have moved the blocks, and the distances below are measured from their
    // positions.
    place_blocks();
    if (total_height_ != before) geometry_changed();
    std::optional<TextPosition> best;
    qreal best_distance = 0;
    const auto search = [&](std::size_t b) {
        if (!blocks_[b].layout) return;
        const BlockLayout& layout = *blocks_[b].layout;
        const QPointF p = point - QPointF(0, blocks_[b].y);
        for (std::size_t t = 0; t < layout.texts.size(); ++t) {
            const TextPiece& piece = layout.texts[t];
            // Text that can't be selected or doesn't react must not become the end of a selection.
            if (!piece.selectable || !piece.interactive) continue;
            const QPointF scroll = scroll_of(layout, piece.frame);
            const QRectF rect = shown_rect(layout, piece, scroll);
            const qreal dy =
                p.y() < rect.top() ? rect.top() - p.y() : std::max<qreal>(0, p.y() - rect.bottom());
            const qreal dx = p.x() < rect.left() ? rect.left() - p.x()
                                                 : std::max<qreal>(0, p.x() - rect.right());
            // One pixel of height outweighs 9999 of width: a piece on the pointer's line but 300
            // to the side costs 300, one a pixel lower costs 10000.
            const qreal distance = dy * 10000 + dx; // the nearest line first, then along it
            // At equal distance the earlier piece stays.
            if (best && distance >= best_distance) continue;
            best_distance = distance;
            best = TextPosition{b, t, offset_at(piece, p + scroll - piece.origin)};
        }
    };
    for (std::size_t b = first; b < last; ++b)
        search(b);
    // Reached only when the neighbourhood holds no selectable text. It lays out nothing, so the
    // answer depends on what has been laid out already.
    if (!best) {
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            search(b);
    }
    return best;
}

std::optional<std::pair<TextPosition, TextPosition>> MarkdownView::selected_range() const {
    const auto selection = state_.selection();
    // Equal ends mean a click without a drag, which counts as no selection.
    if (!selection || selection->source != key_seed_ || selection->anchor == selection->head)
        return std::nullopt;
    // Dragging upwards leaves the head before the anchor; callers always get the two in text
    // order.
    return std::minmax(selection->anchor, selection->head);
}

std::optional<std::pair<int, int>> MarkdownView::selected_part(std::size_t block,
                                                               std::size_t piece) const {
    const auto range = selected_range();
    if (!range) return std::nullopt;
    // The block must be laid out already, as it is after ensure_block.
    const TextPiece& text = blocks_[block].layout->texts[piece];
    if (!text.selectable) return std::nullopt;
    const auto& [start, end] = *range;
    // Pairs compare by block, then by piece. For a selection from block 1, piece 0, offset 4 to
    // block 3, piece 1, offset 2, everything between the two pieces is taken whole; the first
    // counts from 4 and the last up to 2.
    const auto key = std::make_pair(block, piece);
    if (key < std::make_pair(start.block, start.piece) ||
        key > std::make_pair(end.block, end.piece))
        return std::nullopt;
    const int from = key == std::make_pair(start.block, start.piece) ? start.offset : 0;
    const int to = key == std::make_pair(end.block, end.piece) ? end.offset
                                                               : static_cast<int>(text.text.size());
    // An empty part is no part, so selected_text adds no separator for it.
    if (from >= to) return std::nullopt;
    return std::make_pair(from, to);
}

std::string MarkdownView::selected_text() {
    const auto range = selected_range();
    if (!range) return {};
    const auto& [start, end] = *range;
    QString out;
    bool first = true;
    for (std::size_t b = start.block; b <= end.block && b < blocks_.size(); ++b) {
        // Blocks between the ends may have no layout yet, for example after a long scroll, and
        // their text is found only there.
        ensure_block(b);
        const BlockLayout& layout = *blocks_[b].layout;
        for (std::size_t t = 0; t < layout.texts.size(); ++t) {
            const auto part = selected_part(b, t);
            if (!part) continue;
            const TextPiece& piece = layout.texts[t];
            // The separator belongs to the piece that follows it, so the first piece taken adds
            // none.
            if (!first) out += piece.separator;
            first = false;
            out += copied_text(piece, part->first, part->second);
        }
    }
    const qreal before = total_height_;
    // Placed once after the loop; only texts were read until here, never positions.
    place_blocks();
    if (total_height_ != before) geometry_changed();
    return fw::to_std(out);
}

void MarkdownView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Forgets a picture pressed earlier, so that this press's release can't open it.
    pressed_picture_.reset();
    const auto found = hit(event->position());
    if (!found) {
        state_.set_selection(std::nullopt);
        update();
        return;
    }
    const BlockLayout& layout = *blocks_[found->block].layout;
    switch (found->kind) {
    case Hit::Kind::Inert:
        // Not anchored in the nearest other text (the next paragraph would be copied): the
        // parent takes the press, as a details header does for its summary.
        event->ignore();
        return;
    case Hit::Kind::CopyButton:
        copy_code(found->block, found->index);
        return;
    case Hit::Kind::Toggle: {
        const ToggleItem& toggle = layout.toggles[found->index];
        // A section the reader never touched has no stored state; its initial one then decides
        // what the click turns round.
        state_.set_details_open(toggle.key,
                                !state_.details_open(toggle.key, toggle.initially_open));
        // Selections number the pieces of a block, and opening or closing a section can change
        // that numbering.
        state_.set_selection(std::nullopt);
        // Frees the layout that `layout` and `toggle` refer to, so nothing may use them
        // afterwards.
        invalidate_block(found->block);
        return;
    }
    case Hit::Kind::LinkArea:
        // A code preview's header opens its permalink in the user's browser; the page's link
        // handler never sees it (it would take a file's address for its repository's).
        activate_link(layout.link_areas[found->index].target, LinkHandler(), options_.platform);
        return;
    case Hit::Kind::Picture:
        // Only noted here; the link opens on release. A picture without a link takes the press and
        // does nothing.
        if (layout.pictures[found->index].target)
            pressed_picture_ = layout.pictures[found->index].target;
        return;
    case Hit::Kind::Text: {
        const TextPosition at{found->block, found->index, found->offset};
        // Starts with both ends at one place, which counts as nothing selected until the pointer
        // moves to another offset.
        state_.set_selection(TextSelection{at, at, true, key_seed_});
        update();
        return;
    }
    case Hit::Kind::None:
        // Beside the text (right of a line's end, between blocks) a drag starts at the nearest
        // place; a plain click there clears the selection.
        if (const auto at = nearest_position(event->position())) {
            state_.set_selection(TextSelection{*at, *at, true, key_seed_});
        } else {
            state_.set_selection(std::nullopt);
        }
        update();
        return;
    }
}

void MarkdownView::mouseMoveEvent(QMouseEvent* event) {
    const auto selection = state_.selection();
    // A drag whose text has since been replaced is not continued: its positions belong to the old
    // blocks.
    if (selection && selection->dragging && selection->source == key_seed_ &&
        (event->buttons() & Qt::LeftButton)) {
        // Where no text can be found the head stays at its last place.
        if (const auto head = nearest_position(event->position())) {
            state_.set_selection(TextSelection{selection->anchor, *head, true, key_seed_});
            update();
        }
        return;
    }
    update_cursor(event->position());
}

void MarkdownView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    if (pressed_picture_) {
        // Copied and cleared before the link is opened, since that can run the page's own handler.
        const std::string target = *pressed_picture_;
        pressed_picture_.reset();
        const auto found = hit(event->position());
        // Released anywhere but on a picture, the press opens nothing.
        if (found && found->kind == Hit::Kind::Picture)
            activate_link(target, options_.on_link_click, options_.platform,
                          event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    const auto selection = state_.selection();
    if (!selection || !selection->dragging || selection->source != key_seed_) return;
    // Falls back on the last head the drag reached when no text is near.
    const TextPosition head = nearest_position(event->position()).value_or(selection->head);
    // No longer dragging, so later moves only update the cursor.
    const TextSelection finished{selection->anchor, head, false, key_seed_};
    state_.set_selection(finished);
    update();
    // Both ends at one place make this a click rather than a drag.
    if (finished.anchor == finished.head) {
        const auto found = hit(event->position());
        // The nearest text can lie some way off. Asking for a direct hit on that same piece keeps
        // a click in the empty space beside a link from following it.
        if (!found || found->kind != Hit::Kind::Text || found->block != head.block ||
            found->index != head.piece)
            return;
        const TextPiece& piece = blocks_[found->block].layout->texts[found->index];
        if (const LinkSpan* link = link_at(piece, found->offset))
            follow_link(link->target, event->modifiers().testFlag(Qt::ControlModifier));
        return;
    }
    const std::string text = selected_text();
    // An empty result leaves the clipboard's contents in place.
    if (!text.empty() && options_.platform) options_.platform->write_to_clipboard(text);
}

void MarkdownView::follow_link(const std::string& target, bool control_held) {
    // A heading of this document: the view scrolls to it; nothing is opened.
    if (is_fragment_link(target)) {
        // "#usage" is passed on as "usage"; blanks around the target go first, so that exactly the
        // "#" is cut.
        const std::string_view trimmed = utf8::trim_whitespace(target);
        (void)scroll_to_anchor(trimmed.substr(1));
        return;
    }
    activate_link(target, options_.on_link_click, options_.platform, control_held);
}

std::optional<int> MarkdownView::anchor_top(std::string_view fragment) {
    // Decoded and then lowered, so "Caf%C3%A9" looks for "café".
    const QString decoded = QUrl::fromPercentEncoding(
        QByteArray(fragment.data(), static_cast<qsizetype>(fragment.size())));
    const std::string wanted = text_case::to_lower(fw::to_std(decoded));
    std::unordered_map<std::string, int> seen;
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        // Previews have no block and are passed over like any block that is not a heading.
        const MarkdownBlock* block = blocks_[i].block;
        const auto* heading = block ? block->get<MarkdownBlock::Heading>() : nullptr;
        if (!heading) continue;
        std::string slug = heading_slug(inlines_plain_text(heading->inlines));
        // Counted under the slug without its number: of three headings with the slug "usage", the
        // first keeps it and the others become "usage-1" and "usage-2".
        const int repeat = seen[slug]++;
        if (repeat > 0) slug += "-" + std::to_string(repeat);
        if (slug != wanted) continue;
        // Blocks above are laid out first: their real heights move this one.
        for (int pass = 0; pass < 8; ++pass) {
            // If the heading was estimated at 900 and real heights push it to 1000, blocks between
            // the two may still be estimates, so the next pass covers them. The loop ends once the
            // position holds, or after eight passes.
            const qreal y = blocks_[i].y;
            ensure_laid_out(0, y + 1);
            if (blocks_[i].y == y) break;
        }
        return static_cast<int>(std::floor(blocks_[i].y));
    }
    return std::nullopt;
}

bool MarkdownView::scroll_to_anchor(std::string_view fragment) {
    const auto y = anchor_top(fragment);
    if (!y) return false;
    // Climbs to the nearest scroll area whose content holds this view.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this)) continue;
        // The area takes the view's new height once the layout requests posted now are handled.
        updateGeometry();
        // Set at once, the value would be held to the scroll range of the old height. Queued calls
        // can outlive their widgets, hence the guarded pointers.
        QMetaObject::invokeMethod(
            area,
            [area = QPointer<QScrollArea>(area), view = QPointer<MarkdownView>(this), top = *y] {
                if (!area || !view || !area->widget()) return;
                // The mapping happens in the queued call, because the view may have moved inside
                // the area's content by then.
                area->verticalScrollBar()->setValue(
                    view->mapTo(area->widget(), QPoint(0, top)).y());
            },
            Qt::QueuedConnection);
        return true;
    }
    // No scroll area was found, but the heading exists, so the answer is still true.
    Q_EMIT anchor_requested(*y);
    return true;
}

void MarkdownView::wheelEvent(QWheelEvent* event) {
    // Outside a frame the wheel goes on to the page around the view.
    event->ignore();
    const QPointF point = event->position();
    const auto index = block_at(point.y());
    // Unlike hit, the wheel lays out nothing: a block without a layout has no frame to scroll.
    if (!index || !blocks_[*index].layout) return;
    const BlockLayout& layout = *blocks_[*index].layout;
    const QPointF p = point - QPointF(0, blocks_[*index].y);
    for (const FrameItem& frame : layout.frames) {
        if (!frame.viewport.contains(p)) continue;
        // The furthest scroll in each direction: content 900 wide in a viewport of 600 can move by
        // 300, and content that fits by 0.
        const QPointF limit(std::max<qreal>(0, frame.content.width() - frame.viewport.width()),
                            std::max<qreal>(0, frame.content.height() - frame.viewport.height()));
        // Told which directions have at least a pixel to scroll; when it declines, the frame stays
        // still.
        if (!kit::keep_wheel(*event, limit.x() >= 1, limit.y() >= 1)) return;
        const QPointF step = -kit::wheel_movement(*event, WHEEL_STEP);
        const QPointF old = state_.code_scroll(frame.key);
        // From 280, a step of 48 with a limit of 300 stops at 300.
        const QPointF next(std::clamp(old.x() + step.x(), 0.0, limit.x()),
                           std::clamp(old.y() + step.y(), 0.0, limit.y()));
        // Only the drawing offset changes, so a repaint is enough; at the end of the range even
        // that is spared.
        if (next != old) {
            state_.set_code_scroll(frame.key, next);
            update();
        }
        return;
    }
}

void MarkdownView::leaveEvent(QEvent* event) {
    // No more moves arrive once the pointer is outside, so the frame would stay marked as hovered.
    if (hovered_frame_) {
        hovered_frame_.reset();
        update();
    }
    QWidget::leaveEvent(event);
}

void MarkdownView::update_cursor(QPointF point) {
    std::optional<std::pair<std::size_t, std::size_t>> hovered;
    bool hand = false;
    if (const auto index = block_at(point.y()); index && blocks_[*index].layout) {
        const BlockLayout& layout = *blocks_[*index].layout;
        const QPointF p = point - QPointF(0, blocks_[*index].y);
        for (std::size_t f = 0; f < layout.frames.size(); ++f) {
            // The whole viewport counts as hovering, not just the button, and frames without text
            // to copy are left out.
            if (layout.frames[f].copy_text && layout.frames[f].viewport.contains(p))
                hovered = std::make_pair(*index, f);
        }
    }
    // Has to precede hit below, which recognises a copy button only in the frame named here.
    if (hovered != hovered_frame_) {
        hovered_frame_ = hovered;
        update();
    }
    if (const auto found = hit(point)) {
        // Fetched again from the block that was hit, since hit can lay out blocks and move them.
        const BlockLayout& layout = *blocks_[found->block].layout;
        switch (found->kind) {
        case Hit::Kind::CopyButton:
        case Hit::Kind::Toggle:
        case Hit::Kind::LinkArea:
            hand = true;
            break;
        case Hit::Kind::Picture:
            // The hand appears only where a click would open something.
            hand = layout.pictures[found->index].target.has_value();
            break;
        case Hit::Kind::Text:
            hand = link_at(layout.texts[found->index], found->offset) != nullptr;
            break;
        case Hit::Kind::None:
        case Hit::Kind::Inert:
            break;
        }
    }
    setCursor(hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void MarkdownView::copy_code(std::size_t block, std::size_t frame) {
    const FrameItem& item = blocks_[block].layout->frames[frame];
    // Without a platform nothing reaches the clipboard, so the frame isn't marked as copied
    // either.
    if (!item.copy_text || !options_.platform) return;
    options_.platform->write_to_clipboard(*item.copy_text);
    copied_frame_ = std::make_pair(block, frame);
    update();
    // Bound to the view, so the call is dropped if the view goes away first.
    QTimer::singleShot(COPIED_FEEDBACK_MS, this, [this] {
        copied_frame_.reset();
        update();
    });
}

std::vector<MarkdownItem> MarkdownView::items() {
    std::vector<MarkdownItem> out;
    const qreal before = total_height_;
    // Every block is laid out before the first rectangle is taken, since later layouts could not
    // move earlier blocks but a changed width drops them all.
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        ensure_block(b);
    place_blocks();
    if (total_height_ != before) geometry_changed();
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        const BlockLayout& layout = *blocks_[b].layout;
        const QPointF offset(0, blocks_[b].y);
        // Rounds outwards to whole pixels: edges at 10.4 and 20.2 become 10 and 21, so the result
        // covers the element fully.
        const auto rect = [&](const QRectF& r) { return r.translated(offset).toAlignedRect(); };
        for (const TextPiece& piece : layout.texts) {
            // Text rectangles are given as they show, scrolled and clipped by their frame; a piece
            // scrolled out of sight gets an empty one, but its text is listed in full.
            MarkdownItem item{
                MarkdownItem::Kind::Text,
                piece.id,
                rect(shown_rect(layout, piece, scroll_of(layout, piece.frame))),
                fw::to_std(copied_text(piece, 0, static_cast<int>(piece.text.size()))),
                {},
                false};
            // Taken from the links' spans, so a target split over several spans appears once for
            // each.
            for (const LinkSpan& link : piece.links)
                item.links.push_back(link.target);
            out.push_back(std::move(item));
        }
        for (const PictureItem& picture : layout.pictures) {
            out.push_back({MarkdownItem::Kind::Picture, picture.id, rect(picture.rect),
                           picture.address,
                           picture.target ? std::vector<std::string>{*picture.target}
                                          : std::vector<std::string>{},
                           ImageStore::global().image(picture.address) != nullptr});
        }
        for (const FrameItem& frame : layout.frames) {
            out.push_back({MarkdownItem::Kind::CodeBlock,
                           frame.id,
                           rect(frame.viewport),
                           frame.copy_text.value_or(""),
                           {},
                           false});
            // Listed whether or not the frame is hovered, although a click on the button counts
            // only while it is.
            if (frame.copy_text)
                out.push_back({MarkdownItem::Kind::CopyButton,
                               frame.copy_id,
                               rect(frame.copy_button),
                               *frame.copy_text,
                               {},
                               false});
        }
        for (const ToggleItem& toggle : layout.toggles)
            out.push_back(
                {MarkdownItem::Kind::DetailsToggle, toggle.id, rect(toggle.rect), {}, {}, false});
        for (const LinkArea& area : layout.link_areas)
            out.push_back({MarkdownItem::Kind::LinkArea,
                           area.id,
                           rect(area.rect),
                           area.target,
                           {area.target},
                           false});
        for (const Landmark& landmark : layout.landmarks)
            out.push_back(
                {MarkdownItem::Kind::Landmark, landmark.id, rect(landmark.rect), {}, {}, false});
    }
    return out;
}

} // namespace nubex::markdown
