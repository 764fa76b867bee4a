/*
 * Shows a searchable, keyboard-driven list whose rows, heights and painting come from a delegate.
 * The state object holds the selection, the search and a pending scroll, and announces each
 * change; the view answers by running `sync`, which reads everything afresh from state and
 * delegate. Keys and clicks travel the other way, from the widgets into the state, which updates
 * the delegate and emits list events. The Qt model carries only a row count and heights, so the
 * rows' content is never copied into it.
 */
#include "ui/variable_list.h"

#include <vector>

#include <QAbstractListModel>
#include <QHelpEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/keymap.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"

namespace nubex::ui {

using namespace ui_variable_list;

QWidget* VariableListDelegate::render_empty(QWidget* parent) const {
    auto* label = new kit::Label(QStringLiteral("No items"), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

namespace {

constexpr int PLACEHOLDER_ROW_PX = 56;

// One placeholder row of a loading list, as tall as a list row: a title bar with a state pill
// at the row's far end, and under it two shorter bars.
QWidget* render_list_placeholder_row(QWidget* parent) {
    const auto& theme = kit::Theme::global();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("variable-list-placeholder-row"));
    row->setFixedHeight(PLACEHOLDER_ROW_PX);
    auto* lines = new QVBoxLayout(row);
    const int pad = theme.rem_px(0.5);
    lines->setContentsMargins(pad, 0, pad, 0);
    lines->setSpacing(theme.rem_px(0.25));
    // This stretch and the one at the end share the spare height, which centres the two lines in
    // the fixed row.
    lines->addStretch(1);
    auto* first = new QHBoxLayout;
    first->setSpacing(theme.rem_px(0.5));
    first->addWidget(new kit::Skeleton(220, 14, false, row), 0, Qt::AlignVCenter);
    first->addStretch(1);
    first->addWidget(new kit::Skeleton(50, 18, true, row), 0, Qt::AlignVCenter);
    lines->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(theme.rem_px(0.25));
    second->addWidget(new kit::Skeleton(200, 12, false, row), 0, Qt::AlignVCenter);
    second->addWidget(new kit::Skeleton(60, 12, false, row), 0, Qt::AlignVCenter);
    second->addStretch(1);
    lines->addLayout(second);
    lines->addStretch(1);
    return row;
}

} // namespace

// Six rows of 56 px make 336 px plus the padding. The closing stretch takes the remaining height,
// so the rows stay together at the top.
QWidget* VariableListDelegate::render_loading(QWidget* parent) const {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    const int pad = kit::Theme::global().rem_px(0.5);
    layout->setContentsMargins(pad, pad, pad, pad);
    layout->setSpacing(0);
    for (int i = 0; i < 6; ++i) layout->addWidget(render_list_placeholder_row(box));
    layout->addStretch(1);
    return box;
}

// ---------------------------------------------------------------------------------------------
// State

VariableListState::VariableListState(std::unique_ptr<VariableListDelegate> delegate,
                                     QObject* parent)
    : fw::Model(parent), delegate_(std::move(delegate)) {
    // A finished task stands in until the first search, so the member holds a task from the start.
    search_task_ = fw::ready_task();
}

VariableListState::~VariableListState() = default;

VariableListState& VariableListState::set_searchable(bool searchable) {
    searchable_ = searchable;
    notify();
    return *this;
}

// The one helper that changes the state's index and the delegate's copy together. It neither
// checks `selectable_` nor notifies; callers do both where they need it.
void VariableListState::set_selected(std::optional<int> index) {
    selected_index_ = index;
    delegate_->set_selected_index(index);
}

// Pulls the selection back into the rows that exist: index 7 with 5 items becomes 4, and with no
// items it becomes none. `sync` calls this and the notification may lead back to `sync`, so it
// must notify only on a real change; the second pass finds nothing to do and the cycle ends.
void VariableListState::clamp_selection() {
    if (!selected_index_) return;
    const int n = delegate_->items_count();
    const std::optional<int> wanted =
        n > 0 ? std::optional<int>(std::min(*selected_index_, n - 1)) : std::nullopt;
    if (wanted != selected_index_ && selectable_) {
        set_selected(wanted);
        notify();
    }
}

// Sets the selection from code even where `selectable_` is off. It requests no scroll, so the
// chosen row may lie outside the visible part.
void VariableListState::select_index(std::optional<int> index) {
    set_selected(index);
    notify();
}

void VariableListState::on_search_text_changed(const QString& text) {
    const QString query = text.trimmed();
    // The comparison uses trimmed text, so adding a space after the last finished query does not
    // search again.
    if (last_query_ && *last_query_ == query) return;
    search_loading_ = true;
    fw::Task<void> task = delegate_->perform_search(query);
    if (selectable_) {
        // The count is taken as soon as `perform_search` returns, which may be before the results
        // are in. `finish_search` clamps the selection again once they are.
        set_selected(delegate_->items_count() > 0 ? std::optional<int>(0) : std::nullopt);
        notify();
    }
    // Replacing the task drops (cancels) a search still pending.
    search_task_ = std::move(task).then(this, [this, query] { finish_search(query); });
}

// Runs when the delegate's search task completes. The request for row 0 brings the list back to
// its top, and the final notification lets the view show the search as no longer loading.
void VariableListState::finish_search(const QString& query) {
    pending_scroll_ = 0;
    last_query_ = query;
    clamp_selection();
    search_loading_ = false;
    notify();
}

void VariableListState::select_up() {
    const int n = delegate_->items_count();
    if (n == 0) return;
    // Moves up with wrap-around. With 5 items, row 3 goes to 2, while row 0 or no selection goes
    // to 4.
    const int row = (!selected_index_ || *selected_index_ <= 0) ? n - 1 : *selected_index_ - 1;
    if (selectable_) {
        set_selected(row);
        // Must be set before the notification, because `sync` takes the pending scroll while it
        // handles the change.
        pending_scroll_ = row;
        notify();
    }
    // The event goes out even if the list is not selectable. The selection then stays where it
    // was, and only the listener learns of the row.
    Q_EMIT list_event({VariableListEvent::Kind::Select, row});
    notify();
}

void VariableListState::select_down() {
    const int n = delegate_->items_count();
    if (n == 0) return;
    // The mirror of `select_up`: with 5 items, row 4 or no selection goes to 0, and row 1 goes to
    // 2.
    const int row = (!selected_index_ || *selected_index_ >= n - 1) ? 0 : *selected_index_ + 1;
    if (selectable_) {
        set_selected(row);
        pending_scroll_ = row;
        notify();
    }
    Q_EMIT list_event({VariableListEvent::Kind::Select, row});
    notify();
}

void VariableListState::confirm(bool secondary) {
    if (delegate_->items_count() == 0 || !selected_index_) return;
    // Copied because the delegate's `confirm` may change the selection. The event then still names
    // the row that was confirmed.
    const int row = *selected_index_;
    delegate_->set_selected_index(row);
    notify();
    delegate_->confirm(secondary);
    Q_EMIT list_event({VariableListEvent::Kind::Confirm, row});
    notify();
}

void VariableListState::cancel() {
    if (clear_selection_on_cancel_ && selectable_) {
        set_selected(std::nullopt);
        notify();
    }
    // The row is -1 because cancelling concerns no row.
    Q_EMIT list_event({VariableListEvent::Kind::Cancel, -1});
    notify();
}

// A click selects and confirms in one step, so the delegate has to know the index before its
// `confirm` is called. A list that is not selectable ignores row clicks altogether.
void VariableListState::click_row(int index, bool secondary) {
    if (!selectable_) return;
    selected_index_ = index;
    if (delegate_->items_count() > 0) {
        delegate_->set_selected_index(index);
        notify();
        delegate_->confirm(secondary);
        Q_EMIT list_event({VariableListEvent::Kind::Confirm, index});
        notify();
    }
}

std::optional<int> VariableListState::take_pending_scroll() {
    // Reading the request also clears it. Otherwise each later `sync` would scroll back to that
    // row and undo the user's own scrolling.
    return std::exchange(pending_scroll_, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// View

class VariableListModel final : public QAbstractListModel {
public:
    VariableListModel(VariableListState* state, QObject* parent)
        : QAbstractListModel(parent), state_(state) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        // Rows have no children, so a valid parent has none to report.
        return parent.isValid() ? 0 : rows_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rows_) return {};
        if (role == Qt::SizeHintRole)
            return QSize(0, state_->delegate().item_height(index.row()));
        if (role == Qt::AccessibleTextRole)
            return QStringLiteral("variable-list-item-%1").arg(index.row());
        return {};
    }

    // Takes the delegate's current rows; heights are asked again on every sync.
    void refresh(int count) {
        // A new count resets the model, with `rows_` changed between the begin and end calls as Qt
        // demands. With an unchanged count the layout signals make the view ask for heights again
        // without a reset. Nothing is sent for zero rows, where `index(rows_ - 1)` would be no
        // valid index.
        if (count != rows_) {
            beginResetModel();
            rows_ = count;
            endResetModel();
        } else if (rows_ > 0) {
            Q_EMIT layoutAboutToBeChanged();
            Q_EMIT layoutChanged();
            Q_EMIT dataChanged(index(0), index(rows_ - 1));
        }
    }

private:
    VariableListState* state_;
    int rows_ = 0;
};

namespace {

// The search bar's frame: a 1 px line in the theme's border colour along its bottom edge, in
// the pixel row its layout keeps free below the input.
class SearchBar final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The line sits at y = height - 1, the pixel that the bottom margin of 1 set in `sync`
        // leaves uncovered.
        p.fillRect(QRect(0, height() - 1, width(), 1), kit::theme().colors().border.to_qcolor());
    }
};

// The rows. The keys go to `focus_owner` (the list's state widget, which holds the key context);
// while it has the keyboard focus a ring in the theme's ring colour runs round the rows, so
// the list that takes Up, Down and Enter shows it. The hovered row is the one under the pointer:
// found at each move of the pointer, and again whenever the rows move under a pointer that
// stays still (a scroll, rows that grow, rows replaced).
class RowView final : public QListView {
public:
    RowView(VariableListState* state, QWidget* focus_owner, QWidget* parent)
        : QListView(parent), state_(state), focus_owner_(focus_owner) {
        // Focus changes happen on another widget and would not repaint the rows by themselves, so
        // they are watched here to draw or remove the ring.
        focus_owner_->installEventFilter(this);
        // Without tracking, Qt reports moves only while a mouse button is held, and hovering would
        // go unnoticed.
        viewport()->setMouseTracking(true);
        kit::rehover_on_scroll(*this);
    }
    using QListView::setViewportMargins;

    std::optional<int> hovered() const { return hovered_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == focus_owner_ &&
            (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            viewport()->update();
        return QListView::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent* event) override {
        // The rows are painted first so that the ring lies on top of them.
        QListView::paintEvent(event);
        if (!focus_owner_->hasFocus()) return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kit::theme().colors().ring.to_qcolor(), 1));
        p.setBrush(Qt::NoBrush);
        const double radius = kit::theme().radius();
        // A 1 px pen is centred on its path. Moving the rectangle in by half a pixel makes each
        // straight side fill one whole pixel row or column, so the line is neither blurred nor cut
        // off at the edge.
        p.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }

    // Tooltips are answered here in full, with the text the delegate gives for the spot under the
    // pointer; an empty text hides one still showing. Moves only update the hovered row and then
    // go on to the base class, which passes mouse events to the item delegate.
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            const QModelIndex index = indexAt(help->pos());
            const QString text = index.isValid()
                                     ? state_->delegate().item_tooltip(index.row(), visualRect(index),
                                                                       help->pos())
                                     : QString();
            if (text.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), text, viewport());
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const QModelIndex index = indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
            set_hovered(index.isValid() ? std::optional<int>(index.row()) : std::nullopt);
        } else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide) {
            set_hovered(std::nullopt);
        }
        return QListView::viewportEvent(event);
    }

private:
    void set_hovered(std::optional<int> row) {
        // Moves within one row end here, so the delegate hears of a change of row and not of each
        // pointer step.
        if (row == hovered_) return;
        hovered_ = row;
        state_->delegate().hover_changed(row);
        viewport()->update();
    }

    VariableListState* state_;
    QWidget* focus_owner_;
    std::optional<int> hovered_;
};

// Paints the rows through the page's delegate and turns mouse releases into row clicks,
// after the row's own controls had their chance.
class RowPainter final : public QStyledItemDelegate {
public:
    RowPainter(VariableListState* state, RowView* view)
        : QStyledItemDelegate(view), state_(state), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        return QSize(0, state_->delegate().item_height(index.row()));
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // An empty selection compares unequal to any row number, so no separate check is needed.
        const bool selected = state_->selected_index() == index.row();
        const auto& colors = kit::Theme::global().colors();
        painter->save();
        // The selected colour wins over the hover colour when the pointer is on the selected row.
        if (selected) painter->fillRect(option.rect, colors.list_active.to_qcolor());
        else if (view_->hovered() == index.row())
            painter->fillRect(option.rect, colors.list_hover.to_qcolor());
        // The delegate paints over the background between `save` and `restore`, so a pen, font or
        // clip it sets does not carry over to the next row.
        state_->delegate().paint_item(*painter, option.rect, index.row(), selected);
        painter->restore();
    }

    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        const auto type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
            type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The page's delegate sees the event first, with the row's rectangle. Returning true
        // there, as for a control inside the row, keeps the release from also counting as a row
        // click.
        if (state_->delegate().item_mouse_event(index.row(), option.rect, *mouse)) return true;
        if (type == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton) {
            // Holding Ctrl makes it the secondary confirm, the same flag that the secondary-enter
            // key passes.
            state_->click_row(index.row(), mouse->modifiers().testFlag(Qt::ControlModifier));
            return true;
        }
        // Presses, double clicks and releases of other buttons count as handled here; plain moves
        // are left to the view.
        return type != QEvent::MouseMove;
    }

private:
    VariableListState* state_;
    RowView* view_;
};

} // namespace

VariableList::VariableList(VariableListState* state, QWidget* parent)
    : QWidget(parent), state_(state) {
    setObjectName(QStringLiteral("variable-list"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    root_ = new QWidget(this);
    root_->setObjectName(QStringLiteral("variable-list-state"));
    root_->setFocusPolicy(Qt::StrongFocus);
    fw::set_key_context(root_, "VariableList");
    // The list's keys are bound on the state widget: focusing the list (or tabbing to it)
    // focuses that.
    setFocusProxy(root_);
    outer->addWidget(root_);
    auto* column = new QVBoxLayout(root_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    search_bar_ = new SearchBar(root_);
    search_bar_->setObjectName(QStringLiteral("variable-list-search-bar"));
    auto* bar = new QVBoxLayout(search_bar_);
    search_ = new kit::TextInput(kit::InputMode::SingleLine, search_bar_);
    search_->set_placeholder(QStringLiteral("Search"));
    search_->set_clearable(true);
    search_->set_leading_icon(QStringLiteral("icons/search.svg"));
    search_->set_frameless(true);
    bar->addWidget(search_);
    column->addWidget(search_bar_);

    body_ = new QWidget(root_);
    auto* body_layout = new QVBoxLayout(body_);
    body_layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(body_);
    body_layout->addWidget(stack_);
    column->addWidget(body_, 1);

    auto* view = new RowView(state_, root_, stack_);
    view_ = view;
    view_->setObjectName(QStringLiteral("variable-list-virtual-list"));
    // The view takes no focus itself: the key context and the actions are on `root_`, and the
    // focus ring is drawn from that widget's focus.
    view_->setFocusPolicy(Qt::NoFocus);
    // The selection lives in the state and is painted by `RowPainter`. Qt's own selection would be
    // a second one beside it.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setMouseTracking(true);
    view_->setFrameShape(QFrame::NoFrame);
    model_ = new VariableListModel(state_, this);
    view_->setModel(model_);
    // Setting an item delegate does not hand over ownership; the painter is freed as a child of
    // the view it was built with.
    view_->setItemDelegate(new RowPainter(state_, view));
    stack_->addWidget(view_);

    using fw::Propagation;
    // Wraps a key action so that it does nothing while the delegate is loading and lets the key
    // travel on. Otherwise the action runs and the key stops here.
    auto handled = [this](auto fn) {
        return [this, fn]() -> Propagation {
            if (state_->delegate().loading()) return Propagation::Continue;
            fn();
            return Propagation::Stop;
        };
    };
    fw::on_action<VariableListSelectUp>(root_, handled([this] { state_->select_up(); }));
    fw::on_action<VariableListSelectDown>(root_, handled([this] { state_->select_down(); }));
    // Follows the same loading rule as `handled`, but is written out because it needs the action's
    // `secondary` flag.
    fw::on_action<VariableListConfirm>(root_, [this](const VariableListConfirm& a) {
        if (state_->delegate().loading()) return Propagation::Continue;
        state_->confirm(a.secondary);
        return Propagation::Stop;
    });
    // Cancel goes on to the enclosing popover or dialog as well.
    fw::on_action<VariableListCancel>(root_, [this]() {
        if (!state_->delegate().loading()) state_->cancel();
        return Propagation::Continue;
    });

    connect(search_, &kit::TextInput::changed, state_, &VariableListState::on_search_text_changed);
    connect(state_, &VariableListState::changed, this, &VariableList::sync);
    connect(state_, &VariableListState::focus_requested, this, [this] {
        if (state_->searchable()) search_->focus_input();
        else root_->setFocus(Qt::OtherFocusReason);
    });
    // No change has been announced yet, so the first fill is done by hand.
    sync();
}

VariableList::~VariableList() = default;

QRect VariableList::row_rect(int index) const { return view_->visualRect(model_->index(index)); }

// Brings all widgets in line with state and delegate, and can be run at any time. The order
// matters: the selection is clamped first, then the model gets its rows, then a page of the stack
// is chosen, and only then is the pending scroll carried out on rows that exist.
void VariableList::sync() {
    state_->clamp_selection();
    const VariableListDelegate& delegate = state_->delegate();
    const auto& display = state_->display;
    const bool loading = delegate.loading();

    search_bar_->setVisible(state_->searchable());
    if (state_->searchable() && state_->search_placeholder)
        search_->set_placeholder(*state_->search_placeholder);
    search_->set_loading(state_->is_search_loading());
    const auto& theme = kit::Theme::global();
    const int side = theme.rem_px(display.size == ControlSize::Small ? 0.375 : 0.5);
    search_bar_->layout()->setContentsMargins(side, 0, side, 1);
    if (search_->control_size() != display.size) search_->set_control_size(display.size);

    // The method is protected in Qt's scroll area. `RowView` makes it public, hence the cast.
    static_cast<RowView*>(view_)->setViewportMargins(display.insets);
    view_->setVerticalScrollBarPolicy(display.show_scrollbar ? Qt::ScrollBarAsNeeded
                                                             : Qt::ScrollBarAlwaysOff);
    body_->setMaximumHeight(display.max_height ? *display.max_height : QWIDGETSIZE_MAX);

    // While loading, the model is emptied as well, so the view does not ask the delegate for rows
    // that may be changing.
    const int count = loading ? 0 : delegate.items_count();
    model_->refresh(count);
    if (loading) {
        // Built on the first need and kept in the stack, as is the empty view below. Later syncs
        // show the same widget and do not call the delegate's render method again.
        if (!loading_) {
            loading_ = delegate.render_loading(stack_);
            stack_->addWidget(loading_);
        }
        stack_->setCurrentWidget(loading_);
    } else if (count == 0) {
        if (!empty_) {
            // The empty view keeps the list's scroll bar: a text taller than the list scrolls.
            auto* scroll = new QScrollArea(stack_);
            scroll->setObjectName(QStringLiteral("variable-list-empty-scroll"));
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setWidgetResizable(true);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setFocusPolicy(Qt::NoFocus);
            scroll->setWidget(delegate.render_empty(scroll));
            empty_ = scroll;
            stack_->addWidget(empty_);
        }
        static_cast<QScrollArea*>(empty_)->setVerticalScrollBarPolicy(
            display.show_scrollbar ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        stack_->setCurrentWidget(empty_);
    } else {
        stack_->setCurrentWidget(view_);
    }
    // The request is taken even if it cannot be met, so it does not linger. After a search without
    // results row 0 is pending, but 0 < 0 fails and nothing scrolls.
    if (const auto row = state_->take_pending_scroll(); row && *row < count)
        view_->scrollTo(model_->index(*row), QAbstractItemView::EnsureVisible);
    // Selection and hover are not part of the model, so a change in them reaches the screen only
    // through this repaint.
    view_->viewport()->update();
    // Rows that grew, shrank or were replaced moved under the pointer without a scroll.
    kit::rehover_at_pointer(view_->viewport());
}

// Binds the list's keys under the context name "VariableList", which must match the one the
// constructor sets on `root_`. Enter and secondary-enter share one action type and differ only in
// its flag.
void init() {
    struct Binding {
        const char* keystroke;
        std::unique_ptr<fw::Action> action;
    };
    std::vector<Binding> table;
    table.push_back({"escape", std::make_unique<VariableListCancel>()});
    table.push_back({"enter", std::make_unique<VariableListConfirm>(false)});
    table.push_back({"secondary-enter", std::make_unique<VariableListConfirm>(true)});
    table.push_back({"up", std::make_unique<VariableListSelectUp>()});
    table.push_back({"down", std::make_unique<VariableListSelectDown>()});
    std::vector<fw::KeyBinding> bindings;
    for (const auto& b : table) {
        auto binding = fw::KeyBinding::make(b.keystroke, *b.action, "VariableList");
        // A keystroke for which no binding could be made is skipped, and the others are still
        // added.
        if (binding) bindings.push_back(std::move(*binding));
    }
    fw::Keymap::global().add_bindings(std::move(bindings));
}

} // namespace nubex::ui
