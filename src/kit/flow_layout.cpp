/*
 * One routine, `arrange`, walks the items row by row and serves both to measure and to place them,
 * so the height reported for a width follows the same wrapping as the real layout. Items that
 * report themselves empty, such as hidden widgets, take neither room nor spacing there.
 */
#include "kit/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace nubex::kit {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

// The preferred size is every item on one row.
QSize FlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        const QSize hint = item->sizeHint();
        width += (width ? spacing_ : 0) + hint.width();
        height = std::max(height, hint.height());
    }
    const QMargins m = contentsMargins();
    return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

QSize FlowLayout::minimumSize() const {
    int height = 0;
    for (const QLayoutItem* item : items_) height = std::max(height, item->minimumSize().height());
    const QMargins m = contentsMargins();
    // No item's width counts, so the parent can become narrower than a single item; `arrange` then
    // cuts that item to the row.
    return {m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QMargins m = contentsMargins();
    const QRect area = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = area.x();
    int y = area.y();
    int line_height = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        QSize hint = item->sizeHint();
        hint.setWidth(std::min(hint.width(), std::max(0, area.width())));
        // `QRect::right()` is x + width - 1, hence the + 1. At width 100 and spacing 4, items 40
        // and 50 wide end at 94 and share a row; a third, 30 wide, would end at 128 and wraps. The
        // first item of a row never wraps.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            x = area.x();
            y += line_height + spacing_;
            line_height = 0;
        }
        if (apply) item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + spacing_;
        line_height = std::max(line_height, hint.height());
    }
    return y + line_height - rect.y() + m.bottom();
}

void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setObjectName({});
            for (QObject* child : w->findChildren<QObject*>()) child->setObjectName({});
            // A layout item does not own its widget, so deleting the item alone would leave the
            // widget behind.
            w->deleteLater();
        }
        delete item;
    }
}

} // namespace nubex::kit
