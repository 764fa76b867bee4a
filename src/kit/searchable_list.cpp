/*
 * Shows a delegate's rows in a list view under a search field and keeps the selected row in step
 * between the view, the delegate and listeners. Typed text goes trimmed to the delegate, then the
 * model is reset and a row is picked for the query. The model stores no rows, so after the
 * delegate's rows change, refresh() has to run. Input from the field comes as actions and signals,
 * input on the view through the event filter; both lead to the same selection and confirm methods.
 * The selection is held in `selected_` and in the view's selection model, and set_selected_index()
 * updates both.
 */
#include "kit/searchable_list.h"

#include "kit/icons.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"

#include "framework/dispatch.h"
#include "kit/input_actions.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPixmap>
#include <QHelpEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace nubex::kit {

// Passes the view's questions straight on to the delegate and caches nothing, so a row number
// means whatever the delegate holds there at that moment.
class SearchableList::Model final : public QAbstractListModel {
public:
    Model(ListDelegate& delegate, QObject* parent) : QAbstractListModel(parent), delegate_(delegate) {}

    int rowCount(const QModelIndex& parent) const override {
        // The list is flat: only the invalid root index has rows. A negative count from the
        // delegate is taken as zero.
        return parent.isValid() ? 0 : std::max(0, delegate_.items_count());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        switch (role) {
        case Qt::DisplayRole: return delegate_.item_text(index.row());
        case Qt::SizeHintRole: return QSize(0, row_height);
        case Qt::DecorationRole: {
            const QString path = delegate_.item_icon(index.row());
            if (path.isEmpty()) return {};
            // The icon is one rem in size; cut_row_text() subtracts the same size when it works
            // out the room for the text, so the two must change together.
            return render_icon(path, Theme::global().colors().muted_foreground.to_qcolor(),
                               Theme::global().rem_px(1));
        }
        default: return {};
        }
    }

    // Nothing stands between begin and end because the delegate has already changed its rows. The
    // reset also clears the view's current index and selection, which refresh() then puts back.
    void reset() {
        beginResetModel();
        endResetModel();
    }

    int row_height = 26;

private:
    ListDelegate& delegate_;
};

SearchableList::SearchableList(ListDelegate& delegate, QWidget* parent)
    : QWidget(parent), delegate_(delegate), search_(new TextInput(InputMode::SingleLine, this)),
      view_(new QListView(this)), model_(new Model(delegate, this)),
      skeleton_(new SkeletonRows(5, 16, this)),
      empty_(new Label(QStringLiteral("No matches"), this)) {
    setObjectName(QStringLiteral("searchable-list"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    search_->setObjectName(QStringLiteral("searchable-list-search"));
    search_->set_placeholder(QStringLiteral("Search..."));
    layout->addWidget(search_);
    view_->setObjectName(QStringLiteral("searchable-list-view"));
    view_->setModel(model_);
    // Holds because the size hint is the same for every row; the view can measure one row instead
    // of asking for all of them.
    view_->setUniformItemSizes(true);
    // Lays the rows out in batches and returns to the event loop in between, so a long list does
    // not block the window.
    view_->setLayoutMode(QListView::Batched);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setTextElideMode(Qt::ElideRight);
    // As tall as its rows (a host may cap it): a popup of five rows is not drawn for twenty.
    // Rows elide their text, so no horizontal scroll bar is ever needed or made room for.
    view_->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Two filters are needed: key presses go to the view itself, while mouse and tooltip events go
    // to its viewport.
    view_->installEventFilter(this);
    view_->viewport()->installEventFilter(this);
    // The hovered row is the one under the pointer, also when the rows move under a pointer
    // that stays still: a scroll, rows that a search replaced.
    view_->viewport()->setMouseTracking(true);
    rehover_on_scroll(*view_);
    layout->addWidget(view_, 1);
    skeleton_->hide();
    layout->addWidget(skeleton_, 1);
    empty_->setObjectName(QStringLiteral("searchable-list-empty"));
    empty_->set_text_size_rem(0.875);
    empty_->set_color_role(&ThemeColors::muted_foreground);
    empty_->setAlignment(Qt::AlignCenter);
    // As tall as one row, which is what shown_rows() counts for it when there are no rows.
    empty_->setFixedHeight(model_->row_height);
    empty_->hide();
    layout->addWidget(empty_);

    // The search input offers its keys to this list first.
    fw::on_action<input::MoveUp>(this, [this] { move_selection(-1); });
    fw::on_action<input::MoveDown>(this, [this] { move_selection(1); });
    fw::on_action<input::Escape>(this, [this] {
        delegate_.cancel();
        Q_EMIT cancelled();
    });
    // The delegate searches for the trimmed text; a text that trims to the last query (a space
    // typed after a word) changes nothing, so the highlight stays where it is.
    connect(search_, &TextInput::changed, this, [this](const QString& text) {
        const QString query = text.trimmed();
        if (query == last_query_) return;
        last_query_ = query;
        delegate_.perform_search(query);
        // refresh() first keeps the old row number in range, then the next line moves to the row
        // that fits the query. With row 4 selected and three rows left, row 2 is selected for a
        // moment, then the match.
        refresh();
        set_selected_index(row_for_query(query));
    });
    connect(search_, &TextInput::entered, this, [this](bool secondary) { confirm_selected(secondary); });
    // Connected after setModel(), which gives the view a new selection model. This catches the
    // moves the view makes by itself, such as a mouse press or Page Down. Moves from
    // set_selected_index() arrive here too; storing the row before notifying lets that method see
    // that the work is done.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid() || selected_ == current.row()) return;
                selected_ = current.row();
                delegate_.set_selected_index(selected_);
                Q_EMIT selection_changed(current.row());
            });
    // Calls the delegate from the constructor, so it must be able to answer items_count() by now.
    refresh();
}

SearchableList::~SearchableList() = default;

void SearchableList::set_searchable(bool searchable) { search_->setVisible(searchable); }

void SearchableList::set_placeholder(const QString& placeholder) {
    search_->set_placeholder(placeholder);
}

void SearchableList::set_empty_text(const QString& text) { empty_->setText(text); }

// The view asks for size hints again only after the reset, so the new height is stored before it.
// The empty line follows to stay one row tall.
void SearchableList::set_row_height(int px) {
    model_->row_height = px;
    empty_->setFixedHeight(px);
    model_->reset();
    rehover_at_pointer(view_->viewport());
}

// Switches only what is visible. Rows that changed during the loading still need refresh(), since
// the model is not reset here.
void SearchableList::set_loading(bool loading) {
    loading_ = loading;
    show_parts();
}

// Exactly one of the view, the skeleton and the empty line is shown. Loading wins over both
// others, whether or not there are rows.
void SearchableList::show_parts() {
    // Rows only when there are some: an empty view would still take height from the search
    // field when a host sizes the list to its rows.
    const bool has_rows = delegate_.items_count() > 0;
    view_->setVisible(!loading_ && has_rows);
    skeleton_->setVisible(loading_);
    empty_->setVisible(!loading_ && !has_rows);
}

int SearchableList::shown_rows() const {
    return std::max(1, delegate_.items_count());
}

// Tooltips are shared by the whole application, so the visible one is hidden only if its text is
// the one this list showed last.
void SearchableList::refresh() {
    // The row a tooltip named may be gone or another row may stand there now.
    if (!shown_tip_.isEmpty() && QToolTip::isVisible() && QToolTip::text() == shown_tip_)
        QToolTip::hideText();
    shown_tip_.clear();
    const std::optional<int> keep = selected_;
    model_->reset();
    const int count = delegate_.items_count();
    // Cleared so that set_selected_index() sees a change even when the number stays the same:
    // another item may stand in that row now, and the delegate and listeners are told again. With
    // row 7 kept and three rows left, row 2 is selected.
    selected_.reset();
    if (keep && count > 0) set_selected_index(std::min(*keep, count - 1));
    show_parts();
    rehover_at_pointer(view_->viewport());
}

// An index outside the delegate's rows counts as no selection. Clearing tells the delegate, and
// only if a row was selected; selection_changed is not emitted, as it carries a row number.
void SearchableList::set_selected_index(std::optional<int> index) {
    const int count = delegate_.items_count();
    if (index && (*index < 0 || *index >= count)) index.reset();
    if (!index) {
        const bool changed = selected_.has_value();
        selected_.reset();
        view_->selectionModel()->clearSelection();
        if (changed) delegate_.set_selected_index(std::nullopt);
        return;
    }
    const QModelIndex mi = model_->index(*index, 0);
    view_->selectionModel()->setCurrentIndex(mi, QItemSelectionModel::ClearAndSelect);
    view_->scrollTo(mi);
    // Usually the currentChanged handler has already stored the row and notified, and this is
    // skipped. It is needed when the view's current index was that row already: clearSelection()
    // leaves the current index in place, so selecting the same row again sends no currentChanged.
    if (selected_ != index) {
        selected_ = index;
        delegate_.set_selected_index(selected_);
        Q_EMIT selection_changed(*index);
    }
}

void SearchableList::focus_search() { search_->focus_input(); }

// The blocked signal keeps the text change from starting a search. Forgetting the last query
// matters as well: otherwise typing the same word again would count as unchanged and never reach
// the delegate.
void SearchableList::clear_search() {
    const QSignalBlocker quiet(search_);
    search_->set_text(QString());
    last_query_.clear();
}

// With the default item_is_named(), rows "main-old" and "main" give row 1 for "main" but row 0 for
// "mai". An empty query takes row 0 without comparing names.
std::optional<int> SearchableList::row_for_query(const QString& query) const {
    const int count = delegate_.items_count();
    if (count == 0) return std::nullopt;
    if (!query.isEmpty()) {
        for (int i = 0; i < count; ++i)
            if (delegate_.item_is_named(i, query)) return i;
    }
    return 0;
}

void SearchableList::move_selection(int delta) {
    const int count = delegate_.items_count();
    if (count == 0) return;
    // With five rows and nothing selected, Down starts at row 0 and Up at row 4. The clamp stops
    // at the ends without wrapping: Down on row 4 gives 5, which becomes 4 again.
    int next = selected_ ? *selected_ + delta : (delta > 0 ? 0 : count - 1);
    next = std::clamp(next, 0, count - 1);
    set_selected_index(next);
}

void SearchableList::confirm_selected(bool secondary) {
    // The delegate may have dropped rows since the last refresh, so the stored row is checked
    // against the current count.
    if (!selected_ || *selected_ >= delegate_.items_count()) return;
    // Copied because confirm() may change the selection; the signal then still names the confirmed
    // row. The list must outlive that call, since it emits afterwards.
    const int index = *selected_;
    delegate_.confirm(index, secondary);
    Q_EMIT confirmed(index, secondary);
}

QString SearchableList::cut_row_text(int row) const {
    if (row < 0 || row >= delegate_.items_count()) return {};
    const QString text = delegate_.item_text(row);
    // Mirrors the space the style leaves beside the text: the focus frame margin plus one pixel on
    // both sides. In a 200 px row with a margin of 3, the text has 194 px; a 16 px icon with its
    // own margins takes 22 more and leaves 172.
    const int margin = view_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view_) + 1;
    int room = view_->visualRect(model_->index(row, 0)).width() - 2 * margin;
    if (!delegate_.item_icon(row).isEmpty()) room -= Theme::global().rem_px(1) + 2 * margin;
    return view_->fontMetrics().horizontalAdvance(text) > room ? text : QString();
}

bool SearchableList::eventFilter(QObject* watched, QEvent* event) {
    // Handled keys return true so that the view does not also act on them and move or activate a
    // second time. Other keys, such as Page Down, go on to the view.
    if (event->type() == QEvent::KeyPress && watched == view_) {
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
            move_selection(-1);
            return true;
        case Qt::Key_Down:
            move_selection(1);
            return true;
        case Qt::Key_Escape:
            delegate_.cancel();
            Q_EMIT cancelled();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            confirm_selected(key->modifiers().testFlag(Qt::ControlModifier));
            return true;
        default: break;
        }
    }
    if (watched == view_->viewport() && event->type() == QEvent::ToolTip) {
        // A row whose text is cut shows it whole as the tooltip.
        auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = view_->indexAt(help->pos());
        const QString tip = index.isValid() ? cut_row_text(index.row()) : QString();
        shown_tip_ = tip;
        if (tip.isEmpty()) QToolTip::hideText();
        else QToolTip::showText(help->globalPos(), tip, view_->viewport());
        // Consumed even without a tip, so no other tooltip handling runs for the rows.
        return true;
    }
    if (watched == view_->viewport() && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = view_->indexAt(mouse->position().toPoint());
        // The row under the pointer at release counts, not the one pressed. It is selected first
        // because confirm_selected() works on the stored selection, and the event still goes on to
        // the view.
        if (mouse->button() == Qt::LeftButton && index.isValid()) {
            set_selected_index(index.row());
            confirm_selected(mouse->modifiers().testFlag(Qt::ControlModifier));
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nubex::kit
