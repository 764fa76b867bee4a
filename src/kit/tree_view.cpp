/*
 * Shows a nested tree of items as one scrolling column by flattening its open part into `rows_`,
 * where a row's index times `row_height_` is its place in the content. Painting, hit testing and
 * scrolling are then arithmetic on indexes, and a hash table turns ids into indexes. `rows_`
 * points into `items_`, so a change to the items on show needs `relayout` before the rows are read
 * again. Clicks and keys end in `select_row` and `set_expanded`, which emit the signals after the
 * state has changed. The selection is kept as an id, so it outlives a rebuild.
 */
#include "kit/tree_view.h"

#include "kit/code_shaping.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <functional>
#include <string_view>

#include "framework/strings.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/wheel.h"

namespace nubex::kit {

namespace {

constexpr int PAD = 12;
constexpr int CHEVRON = 14;

// Writes a parent before its children, so an open item's descendants follow it directly at a
// greater depth; the Left and Right keys count on this order.
void flatten(std::vector<TreeItem>& items, int depth, std::vector<TreeRow>& out) {
    for (auto& item : items) {
        out.push_back({&item, depth, static_cast<int>(out.size())});
        if (item.expanded) flatten(item.children, depth + 1, out);
    }
}

// Searches collapsed branches as well, depth first. The pointer leads into the vectors, so it
// lasts only until the one holding the item is replaced.
TreeItem* find_in(std::vector<TreeItem>& items, const std::string& id) {
    for (auto& item : items) {
        if (item.id == id) return &item;
        if (TreeItem* found = find_in(item.children, id)) return found;
    }
    return nullptr;
}

// Opens every item on the way to `id`; true when it was found.
bool open_path_to(std::vector<TreeItem>& items, const std::string& id) {
    for (auto& item : items) {
        if (item.id == id) return true;
        if (open_path_to(item.children, id)) {
            // Runs while the recursion unwinds: only the ancestors open, not the item itself, and
            // a failed search changes nothing.
            item.expanded = true;
            return true;
        }
    }
    return false;
}

} // namespace

TreeView::TreeView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports moves only while a button is down, and the hover would not
    // follow the pointer.
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    row_height_ = std::max(24, theme().rem_px(1.625));
    keep_wheel_at_limits(*this);
}

TreeView::~TreeView() = default;

void TreeView::set_items(std::vector<TreeItem> items) {
    // This destroys the items `rows_` still points to, so `relayout` has to come before anything
    // reads a row.
    items_ = std::move(items);
    relayout();
    // Also drops a selection whose item is still in the tree but below a collapsed parent, and
    // does so without a signal.
    if (selected_ && !selected_row()) selected_.reset();
    viewport()->update();
}

void TreeView::relayout() {
    rows_.clear();
    flatten(items_, 0, rows_);
    index_rows();
    update_scroll_range();
}

// The bar counts pixels: 100 rows of 26 in a viewport 600 high give a maximum of 2600 - 600 =
// 2000. Rows that all fit give an empty range.
void TreeView::update_scroll_range() {
    const int total = static_cast<int>(rows_.size()) * row_height_;
    verticalScrollBar()->setRange(0, std::max(0, total - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(row_height_);
}

void TreeView::index_rows() {
    // The size stays a power of two, so that the mask can stand in for a modulo, and at least
    // twice the row count: 20 rows get 64 slots. The free slots are what ends a probe for an id
    // that is not there.
    std::size_t size = 16;
    while (size < rows_.size() * 2) size <<= 1;
    row_slots_.assign(size, -1);
    const std::size_t mask = size - 1;
    for (const auto& row : rows_) {
        std::size_t slot = std::hash<std::string_view>{}(row.item->id) & mask;
        // The first row with an id keeps it.
        while (row_slots_[slot] >= 0 && rows_[static_cast<std::size_t>(row_slots_[slot])].item->id != row.item->id)
            slot = (slot + 1) & mask;
        if (row_slots_[slot] < 0) row_slots_[slot] = row.index;
    }
}

std::optional<int> TreeView::index_of(const std::string& id) const {
    // Before the first `relayout` there are no slots, and the mask below would wrap round to the
    // largest value.
    if (row_slots_.empty()) return std::nullopt;
    const std::size_t mask = row_slots_.size() - 1;
    // Follows the same probe order as `index_rows`. Slots are never freed one by one, so the first
    // free slot proves that no visible row has the id.
    for (std::size_t slot = std::hash<std::string_view>{}(id) & mask; row_slots_[slot] >= 0; slot = (slot + 1) & mask) {
        const int index = row_slots_[slot];
        if (rows_[static_cast<std::size_t>(index)].item->id == id) return index;
    }
    return std::nullopt;
}

// Empty when nothing is selected, but also when the selected item is hidden below a collapsed
// parent.
std::optional<int> TreeView::selected_row() const {
    if (!selected_) return std::nullopt;
    return index_of(*selected_);
}

TreeItem* TreeView::find(const std::string& id) {
    return find_in(items_, id);
}

bool TreeView::select_item(const std::string& id) {
    const auto index = index_of(id);
    if (index) select_row(*index);
    return index.has_value();
}

void TreeView::set_selected_id(const std::optional<std::string>& id) {
    if (selected_ == id) return;
    selected_ = id;
    viewport()->update();
}

bool TreeView::reveal_item(const std::string& id) {
    if (!open_path_to(items_, id)) return false;
    // `open_path_to` only sets flags; until the rows are rebuilt, `index_of` would not find an
    // item that was hidden.
    relayout();
    const auto index = index_of(id);
    if (!index) return false;
    select_row(*index);
    reveal_selected();
    return true;
}

bool TreeView::is_expanded(const std::string& id) const {
    const auto index = index_of(id);
    return index && rows_[static_cast<std::size_t>(*index)].item->expanded;
}

void TreeView::clear_selection() {
    selected_.reset();
    viewport()->update();
}

void TreeView::select_row(int index) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    // A copy, because a handler of the signal below may replace the tree and destroy the item.
    const std::string id = rows_[static_cast<std::size_t>(index)].item->id;
    const bool changed = selected_ != id;
    selected_ = id;
    viewport()->update();
    if (changed) Q_EMIT selection_changed(id);
}

void TreeView::reveal_selected() {
    const auto index = selected_row();
    if (!index) return;
    // Scrolls as little as needed: a row above the view lands at its top, one below at its bottom.
    // Row 30 at height 26 ends at 806, so a view 600 high at 0 moves to 206.
    const int top = *index * row_height_;
    auto* bar = verticalScrollBar();
    if (top < bar->value()) bar->setValue(top);
    else if (top + row_height_ > bar->value() + viewport()->height())
        bar->setValue(top + row_height_ - viewport()->height());
}

void TreeView::set_expanded(int index, bool expanded) {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return;
    const std::string id = rows_[static_cast<std::size_t>(index)].item->id;
    // Rows hold const pointers, so the item to change is looked up again by id.
    TreeItem* item = find(id);
    if (!item || !has_children(*item) || item->expanded == expanded) return;
    // A lazy item whose provider returns nothing stays closed; its flag is cleared by then, so it
    // counts as a leaf from here on.
    if (expanded && !materialize(*item)) return;
    item->expanded = expanded;
    relayout();
    viewport()->update();
    Q_EMIT expansion_changed(id, expanded);
}

// Clears the flag whatever comes back, so the provider is not asked again, and keeps children that
// are already there. The provider must not replace the tree while it runs, as `item` refers into
// it.
bool TreeView::materialize(TreeItem& item) {
    if (item.lazy_children && item.children.empty() && children_provider_) item.children = children_provider_(item);
    item.lazy_children = false;
    return !item.children.empty();
}

// Unlike the overload-like `set_expanded`, this reaches items hidden by collapsed parents and does
// not emit `expansion_changed`.
bool TreeView::set_item_expanded(const std::string& id, bool expanded) {
    TreeItem* item = find(id);
    if (!item || !has_children(*item)) return false;
    if (item->expanded == expanded) return true;
    if (expanded && !materialize(*item)) return false;
    item->expanded = expanded;
    relayout();
    viewport()->update();
    return true;
}

bool TreeView::reveal_item(const std::vector<std::string>& ancestors, const std::string& id) {
    bool changed = false;
    // Each ancestor is a child of the one before, so it is looked up below that one only.
    std::vector<TreeItem>* level = &items_;
    for (const auto& ancestor_id : ancestors) {
        auto it = std::find_if(level->begin(), level->end(),
                               [&](const TreeItem& item) { return item.id == ancestor_id; });
        // An ancestor that is not a direct child of the level before is searched for in the whole
        // tree.
        TreeItem* item = it != level->end() ? &*it : find(ancestor_id);
        // Ancestors opened before a missing or childless one stay open, and the row may still turn
        // out to be visible.
        if (!item || !materialize(*item)) break;
        changed = changed || !item->expanded;
        item->expanded = true;
        level = &item->children;
    }
    if (changed) relayout();
    const auto index = index_of(id);
    if (!index) {
        // Ancestors may have opened although the row was not found; on the other path `select_row`
        // asks for the repaint.
        viewport()->update();
        return false;
    }
    select_row(*index);
    reveal_selected();
    return true;
}

void TreeView::set_children_provider(TreeChildrenProvider provider) { children_provider_ = std::move(provider); }

void TreeView::set_row_painter(TreeRowPainter painter) {
    painter_ = std::move(painter);
    viewport()->update();
}

void TreeView::set_row_height(int px) {
    // Hit testing, painting and paging divide by the height, so it must not reach zero.
    row_height_ = std::max(1, px);
    update_scroll_range();
    viewport()->update();
}

QRect TreeView::row_rect(const std::string& id) const {
    const auto index = index_of(id);
    if (!index) return {};
    return {0, *index * row_height_ - verticalScrollBar()->value(), viewport()->width(), row_height_};
}

// Only the height of the point counts. With the bar at 60 and rows of 26, y = 10 gives 70 / 26 =
// row 2. A negative y is refused first, since in a scrolled view it would hit a row above the
// visible part.
std::optional<int> TreeView::row_at(QPoint point) const {
    if (point.y() < 0) return std::nullopt;
    const int index = (point.y() + verticalScrollBar()->value()) / row_height_;
    if (index >= static_cast<int>(rows_.size())) return std::nullopt;
    return index;
}

QRect TreeView::chevron_rect(const TreeRow& row, const QRect& rect) const {
    const int x = PAD + row.depth * INDENT;
    return {x, rect.top() + (row_height_ - CHEVRON) / 2, CHEVRON, CHEVRON};
}

const QPixmap& TreeView::icon(const QString& path, const QColor& color, int size) {
    // The colour goes in with its alpha, so tints that differ only in opacity get their own
    // pixmaps.
    const QString key = path + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size);
    auto it = icons_.find(key);
    if (it == icons_.end()) it = icons_.insert(key, render_icon(path, color, size, devicePixelRatioF()));
    // The reference points into the hash, so use it before the next call, which may insert and
    // move the entries.
    return *it;
}

void TreeView::paint_chevron(QPainter& painter, const QRect& rect, const TreeRow& row) {
    if (!has_children(*row.item)) return;
    const QRect box = chevron_rect(row, rect);
    painter.drawPixmap(box.topLeft(),
                       icon(row.item->expanded ? QStringLiteral("icons/chevron-down.svg")
                                               : QStringLiteral("icons/chevron-right.svg"),
                            theme().colors().muted_foreground.to_qcolor(), CHEVRON));
}

QFont TreeView::row_font() const {
    // The rows are names (files, folders, branches): drawn as typed, without the UI font's
    // ligatures ("a->b" stays four characters).
    QFont font = typed_font(theme().ui_font());
    font.setPixelSize(theme().rem_px(0.8125));
    return font;
}

void TreeView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const auto& colors = theme().colors();
    painter.fillRect(viewport()->rect(), colors.sidebar.to_qcolor());
    painter.setFont(row_font());
    if (rows_.empty()) return;
    const int offset = verticalScrollBar()->value();
    const int first = offset / row_height_;
    // Includes a row cut off at the bottom: at offset 60, with rows of 26 and a view of 600, rows
    // 2 to 25 are painted, row 2 starting at -8.
    const int last = std::min(static_cast<int>(rows_.size()) - 1, (offset + viewport()->height()) / row_height_);
    const auto selected = selected_row();
    const int hovered = pointer_ ? row_at(*pointer_).value_or(-1) : -1;
    for (int i = first; i <= last; ++i) {
        const TreeRow& row = rows_[static_cast<std::size_t>(i)];
        const QRect rect(0, i * row_height_ - offset, viewport()->width(), row_height_);
        const bool is_selected = selected == i;
        const bool is_hovered = hovered == i;
        if (is_selected) {
            painter.fillRect(rect, (hasFocus() ? colors.list_active : colors.list_hover).to_qcolor());
        } else if (is_hovered) {
            painter.fillRect(rect, colors.list_hover.to_qcolor());
        }
        // Keeps pen, font or clip changes of a row painter from leaking into the next row.
        painter.save();
        if (painter_) {
            painter_(painter, rect, row, is_selected, is_hovered);
        } else {
            paint_chevron(painter, rect, row);
            painter.setPen(colors.sidebar_foreground.to_qcolor());
            // The label starts 6 pixels after the chevron's column, also on rows without one, so
            // siblings line up: at depth 2 that is 12 + 32 + 14 + 6 = 64.
            const int x = PAD + row.depth * INDENT + CHEVRON + 6;
            painter.drawText(rect.adjusted(x, 0, -PAD, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(fw::to_qstring(row.item->label), Qt::ElideRight,
                                                              rect.width() - x - PAD));
        }
        painter.restore();
    }
    // Where the keyboard is: a ring around the selected row, or around the view while no row
    // is selected.
    if (hasFocus()) {
        const QRectF ring = selected ? QRectF(0, *selected * row_height_ - offset,
                                              viewport()->width(), row_height_)
                                     : QRectF(viewport()->rect());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.ring.to_qcolor(), 1));
        const qreal radius = theme().radius();
        // A pen one pixel wide is centred on its path; the half-pixel inset puts it on whole
        // pixels inside the row.
        painter.drawRoundedRect(ring.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

void TreeView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The ring and the selected row's fill depend on the focus and are drawn on the viewport,
    // which therefore needs its own repaint.
    viewport()->update();
}

void TreeView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void TreeView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // A taller viewport lowers the maximum, and the bar pulls its value down with it, so no gap
    // opens below the last row.
    update_scroll_range();
}

void TreeView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPoint point = event->position().toPoint();
    const auto index = row_at(point);
    if (!index) return;
    const TreeRow& row = rows_[static_cast<std::size_t>(*index)];
    const QRect rect(0, *index * row_height_ - verticalScrollBar()->value(), viewport()->width(), row_height_);
    // Id and state are copied before `select_row`, whose signal may leave `row` dangling.
    const std::string id = row.item->id;
    const bool expanded = row.item->expanded;
    const bool on_chevron =
        has_children(*row.item) &&
        (folder_click_toggles_ || chevron_rect(row, rect).adjusted(-4, -4, 4, 4).contains(point));
    if (on_chevron && folder_click_toggles_) return set_expanded(*index, !expanded);
    // The owner may rebuild the tree when the selection moves: look the row up again after.
    select_row(*index);
    if (on_chevron) {
        // Aims at the opposite of the state at the press, so if a handler has already switched the
        // row, this does nothing.
        if (const auto again = index_of(id)) set_expanded(*again, !expanded);
        return;
    }
    // Sent also for a row that was selected before, where `select_row` emits nothing.
    Q_EMIT activated(id);
}

void TreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // With folder clicks toggling, each press of the double click already did.
    if (folder_click_toggles_) return;
    const auto index = row_at(event->position().toPoint());
    if (!index) return;
    // Rows without children are ignored by `set_expanded`, so a double click on a leaf toggles
    // nothing.
    set_expanded(*index, !rows_[static_cast<std::size_t>(*index)].item->expanded);
}

void TreeView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // Repaints only when the pointer crosses into another row, or between a row and the empty
    // area.
    const bool moved_row = !pointer_ || row_at(*pointer_) != row_at(point);
    pointer_ = point;
    if (moved_row) viewport()->update();
}

bool TreeView::viewportEvent(QEvent* event) {
    // The rows' own area: a pointer on the scroll bar hovers no row, also while it drags it.
    if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
        pointer_.reset();
        viewport()->update();
    }
    // The base class turns viewport events into calls of `paintEvent`, `mousePressEvent` and the
    // like, so it has to get them all.
    return QAbstractScrollArea::viewportEvent(event);
}

void TreeView::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(rows_.size());
    const auto current = selected_row();
    const int page = std::max(1, viewport()->height() / row_height_);
    auto go = [&](int index) {
        // With no rows the upper bound would be -1, below the lower one, which `std::clamp` does
        // not allow.
        if (count == 0) return;
        select_row(std::clamp(index, 0, count - 1));
        reveal_selected();
    };
    switch (event->key()) {
    case Qt::Key_Down:
        go(current ? *current + 1 : 0);
        return;
    case Qt::Key_Up:
        go(current ? *current - 1 : count - 1);
        return;
    case Qt::Key_PageDown:
        go(current ? *current + page : 0);
        return;
    case Qt::Key_PageUp:
        go(current ? *current - page : 0);
        return;
    case Qt::Key_Home:
        go(0);
        return;
    case Qt::Key_End:
        go(count - 1);
        return;
    case Qt::Key_Right:
        if (!current) return;
        if (const TreeRow& row = rows_[static_cast<std::size_t>(*current)]; has_children(*row.item)) {
            // An open item's first child is the row right below it.
            if (!row.item->expanded) set_expanded(*current, true);
            else go(*current + 1);
        }
        return;
    case Qt::Key_Left: {
        if (!current) return;
        const TreeRow& row = rows_[static_cast<std::size_t>(*current)];
        if (row.item->expanded) {
            set_expanded(*current, false);
            return;
        }
        // The nearest row above with a smaller depth is the parent: with depths 0, 1, 2, 2, the
        // last row goes to the second. A top-level row finds none and stays.
        for (int i = *current - 1; i >= 0; --i) {
            if (rows_[static_cast<std::size_t>(i)].depth < row.depth) return go(i);
        }
        return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (!current) return;
        if (const TreeRow& row = rows_[static_cast<std::size_t>(*current)]; has_children(*row.item)) {
            set_expanded(*current, !row.item->expanded);
        } else {
            // Copied, since a handler may rebuild the tree while the signal is still being
            // delivered.
            const std::string id = row.item->id;
            Q_EMIT activated(id);
        }
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

} // namespace nubex::kit
