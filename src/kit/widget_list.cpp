#include "kit/widget_list.h"

#include "kit/scroll_area.h"
#include "kit/wheel.h"

#include "kit/pointer_hover.h"
#include "kit/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QEvent>
#include <QResizeEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace nubex::kit {

WidgetList::WidgetList(QWidget* parent) : QAbstractScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(Theme::global().rem_px(2.5));
    offsets_.push_back(0);
    connect(qApp, &QApplication::focusChanged, this, &WidgetList::on_focus_changed);
    keep_wheel_at_limits(*this);
}

WidgetList::~WidgetList() {
    // The rows are destroyed after this body, and the focus leaving them must not reach a
    // half-destroyed list.
    disconnect(qApp, &QApplication::focusChanged, this, &WidgetList::on_focus_changed);
}

void WidgetList::set_delegate(WidgetListDelegate* delegate) {
    delegate_ = delegate;
    reset();
}

void WidgetList::reset() {
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it->widget) drop_widget(it->widget);
    }
    rows_.clear();
    keys_.clear();
    index_.clear();
    anchor_key_.clear();
    anchor_offset_ = 0;
    anchor_at_end_ = false;
    shown_.reset();
    laying_out_ = true;
    verticalScrollBar()->setValue(0);
    laying_out_ = false;
    reload();
}

int WidgetList::index_of_key(const QString& key) const { return index_.value(key, -1); }

void WidgetList::reload() {
    remember_anchor();
    std::vector<QString> keys;
    QHash<QString, int> index;
    const int n = delegate_ ? std::max(0, delegate_->row_count()) : 0;
    keys.reserve(n);
    index.reserve(n);
    for (int i = 0; i < n; ++i) {
        QString key = delegate_->row_key(i);
        // Keys must be unique; a repeated one gets its position so that rows never share a
        // widget.
        if (index.contains(key)) key += QLatin1Char('\x1f') + QString::number(i);
        index.insert(key, i);
        keys.push_back(std::move(key));
    }
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (index.contains(it.key())) {
            ++it;
            continue;
        }
        if (it->widget) drop_widget(it->widget);
        it = rows_.erase(it);
    }
    keys_ = std::move(keys);
    index_ = std::move(index);
    for (int i = 0; i < n; ++i) {
        Row& row = rows_[keys_[i]];
        if (row.widget) {
            delegate_->update_row(row.widget, i);
            row.height = measure(row.widget);
            row.measured = true;
        } else if (!row.measured) {
            row.height = std::max(1, delegate_->estimated_height(i));
        }
    }
    rebuild_offsets();
    restore_anchor();
    layout_rows();
}

void WidgetList::update_rows() {
    if (!delegate_) return;
    for (int i = 0; i < row_count(); ++i) {
        if (QWidget* widget = rows_.value(keys_[i]).widget) delegate_->update_row(widget, i);
    }
}

void WidgetList::set_max_row_width(int px) {
    if (px == max_row_width_) return;
    max_row_width_ = px;
    schedule_measure();
}

int WidgetList::row_width() const {
    const int view = viewport()->width();
    return max_row_width_ > 0 ? std::min(view, max_row_width_) : view;
}

int WidgetList::row_left() const { return (viewport()->width() - row_width()) / 2; }

int WidgetList::measure(QWidget* widget) const {
    const int width = row_width();
    int h = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    if (h < 0) h = widget->sizeHint().height();
    h = std::max(h, widget->minimumSizeHint().height());
    h = std::max(h, widget->minimumHeight());
    return std::clamp(h, 1, std::max(1, widget->maximumHeight()));
}

void WidgetList::rebuild_offsets() {
    offsets_.assign(keys_.size() + 1, 0);
    int y = 0;
    for (size_t i = 0; i < keys_.size(); ++i) {
        offsets_[i] = y;
        y += rows_.value(keys_[i]).height;
    }
    offsets_.back() = y;
    auto* bar = verticalScrollBar();
    const int view = viewport()->height();
    laying_out_ = true;
    bar->setPageStep(std::max(1, view));
    bar->setRange(0, std::max(0, y - view));
    laying_out_ = false;
}

std::optional<int> WidgetList::row_at(int y) const {
    const int content_y = y + verticalScrollBar()->value();
    if (keys_.empty() || content_y < 0 || content_y >= offsets_.back()) return std::nullopt;
    const auto end = offsets_.begin() + static_cast<std::ptrdiff_t>(keys_.size());
    const auto it = std::upper_bound(offsets_.begin(), end, content_y);
    return static_cast<int>(it - offsets_.begin()) - 1;
}

std::optional<WidgetList::Place> WidgetList::place() const {
    if (keys_.empty()) return std::nullopt;
    const int value = verticalScrollBar()->value();
    const auto row = row_at(0);
    const int i = row ? *row : (value <= 0 ? 0 : row_count() - 1);
    return Place{keys_[i], value - offsets_[i]};
}

bool WidgetList::show_place(const Place& place) {
    if (index_of_key(place.key) < 0) return false;
    anchor_key_ = place.key;
    anchor_offset_ = place.offset;
    anchor_at_end_ = false;
    restore_anchor();
    layout_rows();
    return true;
}

void WidgetList::remember_anchor() {
    if (keys_.empty()) return;
    const int value = verticalScrollBar()->value();
    const int maximum = verticalScrollBar()->maximum();
    anchor_at_end_ = maximum > 0 && value >= maximum;
    const auto row = row_at(0);
    const int i = row ? *row : (value <= 0 ? 0 : row_count() - 1);
    anchor_key_ = keys_[i];
    anchor_offset_ = value - offsets_[i];
}

void WidgetList::restore_anchor() {
    if (anchor_at_end_) {
        // The end stays in view: rows measured taller or shorter than estimated move what is
        // above it, not the view.
        laying_out_ = true;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        laying_out_ = false;
        return;
    }
    const int i = index_of_key(anchor_key_);
    if (i < 0) return;
    const int height = rows_.value(anchor_key_).height;
    const int target = offsets_[i] + std::clamp(anchor_offset_, 0, std::max(0, height - 1));
    laying_out_ = true;
    verticalScrollBar()->setValue(target);
    laying_out_ = false;
}

void WidgetList::layout_rows(bool scrolled) {
    if (laying_out_) return;
    laying_out_ = true;
    const int width = row_width();
    std::optional<std::pair<int, int>> shown;
    bool built_changed = false;
    // Building rows measures them; a measured height that differs from the estimate moves the
    // rows below, so the range is settled again. Each pass that moves rows has built at least
    // one row, so the passes end; a view kept at the end may take a pass per row it uncovers.
    for (int pass = 0; pass <= row_count(); ++pass) {
        shown.reset();
        const int top = verticalScrollBar()->value();
        const int bottom = top + viewport()->height();
        bool moved = false;
        for (int i = 0; i < row_count(); ++i) {
            const int row_top = offsets_[i];
            const int row_bottom = offsets_[i + 1];
            if (row_bottom <= top - overscan_) continue;
            if (row_top >= bottom + overscan_) break;
            Row& row = rows_[keys_[i]];
            if (!row.widget) {
                row.widget = delegate_->create_row(i);
                built_changed = true;
                row.widget->setParent(viewport());
                row.widget->installEventFilter(this);
                row.widget->resize(width, row.widget->height());
                const int h = measure(row.widget);
                moved = moved || h != row.height;
                row.height = h;
                row.measured = true;
            }
            if (row_bottom > top && row_top < bottom) {
                shown = shown ? std::pair{shown->first, i} : std::pair{i, i};
            }
        }
        if (!moved) break;
        laying_out_ = false;
        rebuild_offsets();
        restore_anchor();
        laying_out_ = true;
    }
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    QWidget* focus = QApplication::focusWidget();
    bool moved = scrolled;
    for (int i = 0; i < row_count(); ++i) {
        Row& row = rows_[keys_[i]];
        if (!row.widget) continue;
        const bool near = offsets_[i + 1] > top - overscan_ && offsets_[i] < bottom + overscan_;
        const bool has_focus = focus && (row.widget == focus || row.widget->isAncestorOf(focus));
        if (!near && !has_focus) {
            drop_widget(row.widget);
            row.widget = nullptr;
            built_changed = true;
            continue;
        }
        const QRect place(row_left(), offsets_[i] - top, width, row.height);
        moved = moved || (row.widget->geometry() != place && !row.widget->isHidden());
        row.widget->setGeometry(place);
        if (row.widget->isHidden()) row.widget->show();
    }
    laying_out_ = false;
    // Rows that moved under a pointer that stays still: the hover goes to what it is over now
    // (rows just shown have theirs from Qt).
    if (moved) rehover_at_pointer(viewport());
    if (built_changed) chain_tab_order();
    if (shown != shown_) {
        shown_ = shown;
        Q_EMIT rows_shown();
    }
}

void WidgetList::chain_tab_order() {
    // Rows are built in the order they scroll into view; Tab should still follow the rows
    // from top to bottom.
    QWidget* previous = nullptr;
    for (int i = 0; i < row_count(); ++i) {
        QWidget* row = rows_.value(keys_[i]).widget;
        if (!row) continue;
        const auto children = row->findChildren<QWidget*>();
        for (QWidget* w : children) {
            if (!(w->focusPolicy() & Qt::TabFocus)) continue;
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
        }
    }
}

void WidgetList::drop_widget(QWidget* widget) {
    widget->removeEventFilter(this);
    // Hiding a row that has the focus moves the focus on, maybe into another row; the list must
    // not scroll to it nor build rows while its rows are being replaced.
    const bool laying_out = std::exchange(laying_out_, true);
    widget->hide();
    laying_out_ = laying_out;
    // A row may be dropped from inside one of its own signals (its delete button, say).
    widget->deleteLater();
}

QWidget* WidgetList::row_widget(int index) const {
    if (index < 0 || index >= row_count()) return nullptr;
    return rows_.value(keys_[index]).widget;
}

QRect WidgetList::row_rect(int index) const {
    if (index < 0 || index >= row_count()) return {};
    return {row_left(), offsets_[index] - verticalScrollBar()->value(), row_width(),
            offsets_[index + 1] - offsets_[index]};
}

std::optional<std::pair<int, int>> WidgetList::shown_rows() const { return shown_; }

int WidgetList::content_height() const { return offsets_.back(); }

void WidgetList::scroll_to_row(int index, ScrollHint hint) {
    if (index < 0 || index >= row_count()) return;
    auto* bar = verticalScrollBar();
    // Rows measured on the way move the target, so settle on it again until it stays put.
    for (int pass = 0; pass < 4; ++pass) {
        const int top = offsets_[index];
        const int bottom = offsets_[index + 1];
        const int view = viewport()->height();
        int value = bar->value();
        if (hint == ScrollHint::Top || bottom - top >= view || top < value) {
            value = top;
        } else if (bottom > value + view) {
            value = bottom - view;
        }
        value = std::clamp(value, bar->minimum(), bar->maximum());
        if (value == bar->value()) return;
        bar->setValue(value);
    }
}

QSize WidgetList::sizeHint() const { return {400, 300}; }

bool WidgetList::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) schedule_measure();
    return QAbstractScrollArea::eventFilter(watched, event);
}

bool WidgetList::viewportEvent(QEvent* event) {
    // A row widget without a layout of its own asks its parent, the viewport, to lay out again
    // when its size hint changes.
    if (event->type() == QEvent::LayoutRequest) schedule_measure();
    // The scroll bar coming or going narrows or widens the viewport without resizing the list:
    // the rows follow the viewport's width.
    if (event->type() == QEvent::Resize && viewport()->width() != width_) schedule_measure();
    return QAbstractScrollArea::viewportEvent(event);
}

void WidgetList::schedule_measure() {
    if (measure_pending_) return;
    measure_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            measure_pending_ = false;
            measure_built_rows();
        },
        Qt::QueuedConnection);
}

void WidgetList::measure_built_rows() {
    remember_anchor();
    width_ = viewport()->width();
    bool changed = false;
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (!it->widget) continue;
        const int h = measure(it->widget);
        changed = changed || h != it->height;
        it->height = h;
    }
    if (changed) {
        rebuild_offsets();
        restore_anchor();
    }
    layout_rows();
    if (QWidget* focused = focus_to_show_) {
        if (focused->hasFocus() && viewport()->isAncestorOf(focused))
            keep_in_view(focused);
        else
            focus_to_show_.clear();
    }
}

void WidgetList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    remember_anchor();
    if (viewport()->width() != width_) {
        width_ = viewport()->width();
        for (auto it = rows_.begin(); it != rows_.end(); ++it) {
            if (it->widget) it->height = measure(it->widget);
        }
    }
    rebuild_offsets();
    restore_anchor();
    layout_rows();
}

void WidgetList::scrollContentsBy(int, int dy) {
    if (laying_out_) return;
    // Scrolled by the user: the focused control no longer pulls the view back to it.
    if (!showing_focus_) focus_to_show_.clear();
    remember_anchor();
    // The built rows move with what is already drawn of them; only the strip scrolled into
    // view, and rows built or moved by a new measurement, are painted again.
    viewport()->scroll(0, dy);
    layout_rows(true);
}

void WidgetList::on_focus_changed(QWidget* old, QWidget* now) {
    if (!now || !viewport()->isAncestorOf(now) || laying_out_) return;
    // Keeps the focused control in view when the keyboard moves into a row out of sight. A
    // press that focused it, or a control that went (a row rebuilding its buttons hands the
    // focus on to the next one), leaves the rows where they are: what lies under the pointer
    // stays there.
    if (QGuiApplication::mouseButtons() != Qt::NoButton || (old && !old->isVisible())) return;
    focus_to_show_ = now;
    keep_in_view(now);
}

void WidgetList::keyPressEvent(QKeyEvent* event) {
    if (scroll_by_key(*this, *event))
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void WidgetList::keep_in_view(QWidget* now) {
    const QRect area = QRect(now->mapTo(viewport(), QPoint(0, 0)), now->size());
    const int view = viewport()->height();
    auto* bar = verticalScrollBar();
    showing_focus_ = true;
    if (area.top() < 0) {
        bar->setValue(bar->value() + area.top());
    } else if (area.bottom() > view && area.height() <= view) {
        bar->setValue(bar->value() + area.bottom() - view + 1);
    }
    showing_focus_ = false;
}

} // namespace nubex::kit
