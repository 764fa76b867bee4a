/*
 * Draws the laid-out markdown blocks with QPainter, limited to what the exposed area needs.
 * paintEvent has the exposed strip laid out, then calls paint_block with the painter moved to each
 * block's top, so the drawing below works in block coordinates. Items with a negative frame index
 * belong to the block itself; the others are drawn scrolled and clipped inside their frame's
 * viewport, with scrollbars and copy button on top. Icons and scaled pictures go through pixmap
 * caches in the view so that repaints can reuse them.
 */
#include "markdown/markdown_view_parts.h"

#include "kit/icons.h"
#include "kit/theme.h"
#include "markdown/image_store.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace nubex::markdown {
namespace {

constexpr qreal SCROLLBAR = 4;

// Multiplies the alpha the colour already has: alpha 0.5 with factor 0.4 gives 0.2.
QColor with_alpha(QColor color, qreal factor) {
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

// An invalid colour means that part is absent. The fill goes first so that it cannot cover the
// border.
void paint_shape(QPainter& painter, const ShapeItem& shape) {
    if (shape.fill.isValid()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape.fill);
        if (shape.radius > 0) {
            painter.drawRoundedRect(shape.rect, shape.radius, shape.radius);
        } else {
            painter.drawRect(shape.rect);
        }
    }
    if (!shape.border.isValid() || shape.sides == ShapeItem::NoSides) return;
    if (shape.sides == ShapeItem::AllSides) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(shape.border, shape.border_width));
        // The pen is centred on its path, so the path moves in by half the width to keep the
        // stroke inside: with width 2, a side from 0 to 100 is stroked along 1 to 99.
        const qreal half = shape.border_width / 2;
        painter.drawRoundedRect(shape.rect.adjusted(half, half, -half, -half), shape.radius,
                                shape.radius);
        return;
    }
    const QRectF r = shape.rect;
    const qreal b = shape.border_width;
    if (shape.sides & ShapeItem::Top)
        painter.fillRect(QRectF(r.left(), r.top(), r.width(), b), shape.border);
    if (shape.sides & ShapeItem::Bottom)
        painter.fillRect(QRectF(r.left(), r.bottom() - b, r.width(), b), shape.border);
    if (shape.sides & ShapeItem::Left)
        painter.fillRect(QRectF(r.left(), r.top(), b, r.height()), shape.border);
    if (shape.sides & ShapeItem::Right)
        painter.fillRect(QRectF(r.right() - b, r.top(), b, r.height()), shape.border);
}

// Stands in for a picture without a pixmap. The pill keeps to the top of the rectangle and is at
// most 18 high, so a tall picture does not become a large coloured block.
void paint_placeholder(QPainter& painter, const QRectF& rect, const QString& label,
                       const QFont& font) {
    const QRectF pill(rect.topLeft(), QSizeF(rect.width(), std::min<qreal>(rect.height(), 18)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromHslF(220.0f / 360, 0.18f, 0.58f));
    painter.drawRoundedRect(pill, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(font);
    const QString text = label.trimmed().isEmpty() ? QStringLiteral("badge") : label.trimmed();
    painter.drawText(pill.adjusted(8, 0, -8, 0),
                     Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
}

} // namespace

// Layout has to come before the loop: a block without a layout is skipped, and its height is only
// an estimate until then.
void MarkdownView::paintEvent(QPaintEvent* event) {
    in_paint_ = true;
    const QRect exposed = event->rect();
    // QRect::bottom() is the last row inside, so one is added to get the end of the strip: top 100
    // with height 50 has bottom 149 and passes 100 and 150.
    ensure_laid_out(exposed.top(), exposed.bottom() + 1);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const TopBlock& top = blocks_[i];
        // Stopping here relies on blocks_ running from top to bottom.
        if (top.y > exposed.bottom()) break;
        if (top.y + top.height() < exposed.top() || !top.layout) continue;
        painter.save();
        painter.translate(0, top.y);
        paint_block(painter, i, QRectF(exposed).translated(0, -top.y));
        painter.restore();
    }
    in_paint_ = false;
}

// Call order is stacking order: the block's own shapes lie lowest, then the frames, then the text,
// icons and pictures outside frames. The block must already have a layout, which paintEvent
// checks.
void MarkdownView::paint_block(QPainter& painter, std::size_t index, const QRectF& exposed) {
    const BlockLayout& layout = *blocks_[index].layout;
    const auto paint_shapes = [&](int frame, const QRectF& area) {
        for (const ShapeItem& shape : layout.shapes) {
            if (shape.frame != frame) continue;
            // QRectF::intersects is false for a rectangle with no width or height, so hairline
            // shapes bypass the test.
            if (shape.rect.intersects(area) || shape.rect.height() <= 1 || shape.rect.width() <= 1)
                paint_shape(painter, shape);
        }
    };
    paint_shapes(-1, exposed);
    QFont pill_font = kit::theme().ui_font();
    pill_font.setPixelSize(std::max(1, kit::theme().rem_px(0.75)));
    const auto paint_pictures = [&](int frame, const QRectF& area) {
        for (const PictureItem& picture : layout.pictures) {
            if (picture.frame != frame || !picture.rect.intersects(area)) continue;
            // scaled_picture uses this whole-number size in its cache key, so widths of 99.8 and
            // 100.2 share one pixmap.
            const QSize size(static_cast<int>(std::lround(picture.rect.width())),
                             static_cast<int>(std::lround(picture.rect.height())));
            const QPixmap pixmap = scaled_picture(picture.address, size);
            if (pixmap.isNull()) {
                paint_placeholder(painter, picture.rect, picture.label, pill_font);
            } else {
                painter.drawPixmap(picture.rect.topLeft(), pixmap);
            }
        }
    };
    for (std::size_t f = 0; f < layout.frames.size(); ++f) {
        const FrameItem& frame = layout.frames[f];
        if (!frame.viewport.intersects(exposed)) continue;
        const QPointF scroll = scroll_of(layout, static_cast<int>(f));
        painter.save();
        // The clip is set before the translation so that it stays on the viewport while the
        // content moves under it.
        painter.setClipRect(frame.viewport, Qt::IntersectClip);
        painter.translate(-scroll);
        // Frame items keep their unscrolled positions, so the visible part is shifted to match: a
        // viewport from 0 to 300 scrolled by 40 shows content from 40 to 340.
        const QRectF visible = frame.viewport.intersected(exposed).translated(scroll);
        paint_shapes(static_cast<int>(f), visible);
        for (std::size_t t = 0; t < layout.texts.size(); ++t) {
            if (layout.texts[t].frame == static_cast<int>(f))
                paint_piece(painter, index, t, visible);
        }
        paint_pictures(static_cast<int>(f), visible);
        painter.restore();
        paint_frame_overlay(painter, index, f);
    }
    for (std::size_t t = 0; t < layout.texts.size(); ++t) {
        if (layout.texts[t].frame < 0) paint_piece(painter, index, t, exposed);
    }
    for (const IconItem& item : layout.icons) {
        if (!item.rect.intersects(exposed)) continue;
        const int size = static_cast<int>(std::lround(item.rect.width()));
        painter.drawPixmap(item.rect.topLeft(), icon(item.path, item.color, size));
    }
    paint_pictures(-1, exposed);
}

void MarkdownView::paint_piece(QPainter& painter, std::size_t block, std::size_t piece_index,
                               const QRectF& exposed) {
    const TextPiece& piece = blocks_[block].layout->texts[piece_index];
    const QRectF bounds(piece.origin, piece.size);
    // A piece with no width would fail the intersection test even when in view, so it is let
    // through.
    if (!bounds.intersects(exposed) && !(piece.size.width() <= 0)) return;
    const kit::ThemeColors& colors = kit::theme().colors();
    if (!piece.code_backgrounds.empty()) {
        const QColor background = kit::theme().is_dark()
                                      ? colors.muted.to_qcolor()
                                      : with_alpha(colors.muted_foreground.to_qcolor(), 0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(background);
        // Boxes, dots and arrows are stored relative to piece.origin. The boxes are painted before
        // the text, which they would otherwise cover.
        for (const QRectF& box : piece.code_backgrounds)
            painter.drawRoundedRect(box.translated(piece.origin), 6, 6);
    }
    QList<QTextLayout::FormatRange> selections;
    if (const auto part = selected_part(block, piece_index)) {
        QTextCharFormat selected;
        selected.setBackground(colors.selection.to_qcolor());
        // A format range takes a length, while selected_part gives an end: 3 and 8 become start 3,
        // length 5.
        selections.push_back({part->first, part->second - part->first, selected});
    }
    painter.setPen(piece.color);
    piece.layout->draw(&painter, piece.origin, selections, exposed);
    if (!piece.dots.empty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(with_alpha(colors.muted_foreground.to_qcolor(), 0.45));
        for (const QPointF& dot : piece.dots) {
            const QPointF centre = dot + piece.origin;
            if (exposed.contains(centre))
                painter.drawRoundedRect(QRectF(centre - QPointF(1, 1), QSizeF(2, 2)), 1, 1);
        }
    }
    if (!piece.arrows.empty()) {
        QFont font = kit::theme().ui_font();
        font.setPixelSize(kit::theme().mono_font().pixelSize());
        font.setWeight(QFont::Normal);
        painter.setFont(font);
        painter.setPen(with_alpha(colors.muted_foreground.to_qcolor(), 0.35));
        for (const QPointF& arrow : piece.arrows) {
            const QPointF centre = arrow + piece.origin;
            painter.drawText(QRectF(centre - QPointF(10, 10), QSizeF(20, 20)), Qt::AlignCenter,
                             QStringLiteral("\u2192"));
        }
    }
}

// Runs after the frame's clip and scroll are undone, so bars and button stay put while the content
// moves.
void MarkdownView::paint_frame_overlay(QPainter& painter, std::size_t block, std::size_t index) {
    const BlockLayout& layout = *blocks_[block].layout;
    const FrameItem& frame = layout.frames[index];
    const QPointF scroll = scroll_of(layout, static_cast<int>(index));
    const QColor bar = with_alpha(kit::theme().colors().muted_foreground.to_qcolor(), 0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(bar);
    const QRectF v = frame.viewport;
    // The half unit of tolerance ignores rounding differences and keeps the divisor below from
    // being zero.
    if (frame.content.width() > v.width() + 0.5) {
        // The bar is to the viewport as the viewport is to the content: 300 over 600 gives a
        // length of 150. At the full scroll of 300, x is left + 150 * 300 / 300, which puts the
        // bar's end at the right edge.
        const qreal length = v.width() * v.width() / frame.content.width();
        const qreal x =
            v.left() + (v.width() - length) * scroll.x() / (frame.content.width() - v.width());
        painter.drawRoundedRect(QRectF(x, v.bottom() - SCROLLBAR - 1, length, SCROLLBAR), 2, 2);
    }
    if (frame.content.height() > v.height() + 0.5) {
        const qreal length = v.height() * v.height() / frame.content.height();
        const qreal y =
            v.top() + (v.height() - length) * scroll.y() / (frame.content.height() - v.height());
        painter.drawRoundedRect(QRectF(v.right() - SCROLLBAR - 1, y, SCROLLBAR, length), 2, 2);
    }
    const bool hovered =
        hovered_frame_ && hovered_frame_->first == block && hovered_frame_->second == index;
    if (!frame.copy_text || !hovered) return;
    const kit::ThemeColors& colors = kit::theme().colors();
    painter.setBrush(colors.background.to_qcolor());
    painter.setPen(QPen(colors.border.to_qcolor(), 1));
    painter.drawRoundedRect(frame.copy_button.adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    const bool copied =
        copied_frame_ && copied_frame_->first == block && copied_frame_->second == index;
    const int size = 14;
    const QPointF at = frame.copy_button.center() - QPointF(size / 2.0, size / 2.0);
    painter.drawPixmap(
        at, icon(copied ? QStringLiteral("icons/check.svg") : QStringLiteral("icons/copy.svg"),
                 colors.foreground.to_qcolor(), size));
}

// The key includes the colour's alpha, so tints that differ only in opacity get separate pixmaps.
QPixmap MarkdownView::icon(const QString& path, const QColor& color, int size) {
    const std::string key = path.toStdString() + "|" + color.name(QColor::HexArgb).toStdString() +
                            "|" + std::to_string(size);
    const auto found = icon_cache_.find(key);
    if (found != icon_cache_.end()) return found->second;
    QPixmap pixmap = kit::render_icon(path, color, size, devicePixelRatioF());
    icon_cache_.emplace(key, pixmap);
    return pixmap;
}

// Returns a null pixmap when the store has no usable image, and paint_block then draws the
// placeholder. That result is not cached, so a later paint asks the store again.
QPixmap MarkdownView::scaled_picture(const std::string& address, const QSize& size) {
    const std::string key =
        address + "|" + std::to_string(size.width()) + "x" + std::to_string(size.height());
    const auto found = picture_cache_.find(key);
    if (found != picture_cache_.end()) return found->second;
    const QImage* image = ImageStore::global().image(address);
    if (!image || image->isNull()) return {};
    const qreal ratio = devicePixelRatioF();
    // Scaled to device pixels, then tagged with the ratio so it draws at its logical size: 100x50
    // at ratio 2 holds 200x100 pixels.
    QPixmap pixmap = QPixmap::fromImage(
        image->scaled(size * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    pixmap.setDevicePixelRatio(ratio);
    // Scaled pictures are kept per view; a body shows few, and they go with the view.
    if (picture_cache_.size() > 64) picture_cache_.clear();
    // Added after the possible clear, so the newest pixmap is kept: with 65 entries stored, the
    // next new one empties the cache and becomes its only entry.
    picture_cache_.emplace(key, pixmap);
    return pixmap;
}

} // namespace nubex::markdown
