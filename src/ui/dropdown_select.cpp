/*
 * Shows the current item on a trigger button and, from the first click, a popover with a
 * searchable list. sync() recomputes the trigger from the items and, when list_stale_ is set,
 * passes the items to the delegate and refreshes the list. The delegate holds the filtered rows,
 * the query and the highlight, which the list reads by row index. A choice runs through confirm(),
 * which closes the popover and then calls the owner. The trigger text comes from is_selected() at
 * a later sync(), so a choice alone does not change it.
 */
#include "ui/dropdown_select.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QListView>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "framework/dispatch.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/drop_shadow.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/text_input.h"
#include "kit/theme.h"

namespace nubex::ui {

DropdownSelectListDelegate::DropdownSelectListDelegate(std::vector<DropdownItem> items,
                                                       std::shared_ptr<DropdownOnChange> on_change)
    : items_(std::move(items)), on_change_(std::move(on_change)) {
    apply_query({}, nullptr);
}

void DropdownSelectListDelegate::set_items(std::vector<DropdownItem> items,
                                           std::shared_ptr<DropdownOnChange> on_change) {
    // A shared pointer rather than a raw one: apply_query() clears filtered_ and items_ is
    // replaced, so the old item might otherwise be destroyed before same_key() reads it.
    DropdownItem keep;
    // set_selected_index() stores what it is given unchecked, so the range is tested before the
    // index is used.
    if (selected_ && *selected_ >= 0 && *selected_ < items_count()) keep = filtered_[*selected_];
    items_ = std::move(items);
    on_change_ = std::move(on_change);
    // The argument is query_ itself, which apply_query() assigns. That works because trimmed()
    // builds its result first and the loop then reads query_.
    apply_query(query_, keep.get());
}

// Rebuilds the rows and chooses the highlight: the row with the key of `keep` if it is still
// listed, else the first row the owner marks as selected, else none.
void DropdownSelectListDelegate::apply_query(const QString& query, const DropdownSelectItem* keep) {
    query_ = query.trimmed();
    filtered_.clear();
    // Rows keep the order of items_ but are numbered anew: if A, B and C are given and the query
    // matches B and C, B becomes row 0 and C row 1.
    for (const auto& item : items_)
        if (item->matches(query_)) filtered_.push_back(item);
    // The old index counted rows of the previous filter, so it must go even when no new highlight
    // is found.
    selected_.reset();
    if (keep) {
        for (std::size_t i = 0; i < filtered_.size(); ++i) {
            if (filtered_[i]->same_key(*keep)) {
                selected_ = static_cast<int>(i);
                return;
            }
        }
    }
    for (std::size_t i = 0; i < filtered_.size(); ++i) {
        if (filtered_[i]->is_selected()) {
            selected_ = static_cast<int>(i);
            return;
        }
    }
}

QString DropdownSelectListDelegate::item_text(int index) const {
    if (index < 0 || index >= items_count()) return {};
    return filtered_[index]->item_label();
}

QString DropdownSelectListDelegate::item_icon(int index) const {
    if (index < 0 || index >= items_count()) return {};
    // The check mark follows the owner's current item, not the highlight, so moving through the
    // rows leaves it in place.
    return filtered_[index]->is_selected() ? QStringLiteral("icons/check.svg") : QString();
}

void DropdownSelectListDelegate::perform_search(const QString& query) {
    DropdownItem keep;
    if (selected_ && *selected_ >= 0 && *selected_ < items_count()) keep = filtered_[*selected_];
    apply_query(query, keep.get());
}

bool DropdownSelectListDelegate::item_is_named(int index, const QString& query) const {
    return index >= 0 && index < items_count() && filtered_[index]->is_named(query);
}

void DropdownSelectListDelegate::confirm(int index, bool) {
    selected_ = index;
    // Closing comes first, so the owner's callback already finds the popover dismissed, even if it
    // opens something else.
    if (dismiss) dismiss();
    if (index >= 0 && index < items_count()) {
        // The copied pointer keeps the item alive during the callback, which may call set_items()
        // and so empty filtered_.
        const DropdownItem chosen = filtered_[index];
        if (on_change_ && *on_change_) (*on_change_)(*chosen);
    }
}

void DropdownSelectListDelegate::cancel() {
    // The highlight is dropped here and comes back at the next opening through
    // restore_highlight().
    selected_.reset();
    if (dismiss) dismiss();
}

// ---------------------------------------------------------------------------------------------

DropdownSelect::DropdownSelect(const QString& id, QWidget* parent) : QWidget(parent), id_(id) {
    const auto& theme = kit::Theme::global();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    trigger_ = new kit::Button({}, this);
    trigger_->setObjectName(id);
    trigger_->set_variant(kit::ButtonVariant::Outline);
    outer->addWidget(trigger_);

    // The layout sits on the button itself, so the labels and the chevron are children drawn over
    // its face.
    auto* row = new QHBoxLayout(trigger_);
    row->setContentsMargins(theme.rem_px(0.5), 2, theme.rem_px(0.5), 2);
    row->setSpacing(theme.rem_px(0.5));
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    caption_ = new kit::Label({}, trigger_);
    caption_->setObjectName(QStringLiteral("dropdown-select-label"));
    caption_->set_text_size_rem(0.75);
    caption_->set_color_role(&kit::ThemeColors::muted_foreground);
    // Like the value, the caption is clipped by a narrow trigger instead of widening it.
    caption_->setMinimumWidth(0);
    // Ignored leaves the text's own width out of the layout, so a long caption cannot push the
    // trigger wider.
    caption_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    caption_->hide();
    value_ = new kit::Label({}, trigger_);
    value_->setObjectName(QStringLiteral("dropdown-select-value"));
    // Branch and repository names show as typed.
    kit::show_as_typed(*value_);
    value_->set_text_size_rem(0.875);
    value_->setMinimumWidth(0);
    // The value is cut to the trigger's width here, not by the label.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The filter catches the label's Resize, upon which show_value() cuts the text again for the
    // new width.
    value_->installEventFilter(this);
    column->addWidget(caption_);
    column->addWidget(value_);
    row->addLayout(column, 1);
    auto* chevron = new kit::Icon(QStringLiteral("icons/chevron-down.svg"), trigger_);
    chevron->set_icon_size(theme.rem_px(0.75));
    chevron->set_color_role(&kit::ThemeColors::muted_foreground);
    row->addWidget(chevron);
    // The children cover the button, so they let mouse events through; otherwise a click on the
    // text would not reach it.
    for (QWidget* child : {static_cast<QWidget*>(caption_), static_cast<QWidget*>(value_),
                           static_cast<QWidget*>(chevron)})
        child->setAttribute(Qt::WA_TransparentForMouseEvents);

    connect(trigger_, &QAbstractButton::clicked, this, [this] {
        if (disabled_) return;
        ensure_popover();
        if (popover_) popover_->toggle();
    });
    // list_stale_ starts true and disabled_ false, so this first pass creates delegate_, which
    // ensure_popover() needs.
    sync();
}

DropdownSelect::~DropdownSelect() {
    // The popover lives on the root; it must not call into a delegate that is gone.
    if (delegate_) delegate_->dismiss = nullptr;
    // The list in the popover was built on *delegate_, so the popover is deleted before the
    // members are. The QPointer is null if the root has already destroyed it, and deleting null
    // does nothing.
    delete popover_.data();
}

// The comparison is between shared pointers, not contents: newly made items with equal values
// count as a change and refresh the list.
void DropdownSelect::set_items(std::vector<DropdownItem> items) {
    // The same items again (an owner's render) leave the list as it is.
    list_stale_ = list_stale_ || items != items_;
    items_ = std::move(items);
    sync();
}
void DropdownSelect::set_placeholder(const QString& text) {
    placeholder_ = text;
    sync();
}
void DropdownSelect::set_search_placeholder(const QString& text) {
    search_placeholder_ = text;
    // sync() hands the placeholder to the list after its stale check, so without this flag an open
    // list would keep the old text.
    list_stale_ = true;
    sync();
}
void DropdownSelect::set_label(std::optional<QString> label) {
    label_ = std::move(label);
    sync();
}
void DropdownSelect::set_trigger_height(std::optional<int> px) {
    trigger_height_ = px;
    sync();
}
void DropdownSelect::set_on_change(DropdownOnChange on_change) {
    // An empty function is stored as a null pointer, which confirm() tests before calling.
    on_change_ = on_change ? std::make_shared<DropdownOnChange>(std::move(on_change)) : nullptr;
    list_stale_ = true;
    sync();
}
void DropdownSelect::set_width(int px) {
    width_ = px;
    sync();
}
void DropdownSelect::set_menu_width(int px) {
    menu_width_ = px;
    sync();
}
void DropdownSelect::set_disabled(bool disabled) {
    disabled_ = disabled;
    sync();
}
void DropdownSelect::set_searchable(bool searchable) {
    searchable_ = searchable;
    list_stale_ = true;
    sync();
}
void DropdownSelect::set_anchor(kit::Corner anchor) {
    anchor_ = anchor;
    sync();
}
void DropdownSelect::clear_query() {
    // Blanks alone make no query, but they are text the next typing would follow.
    const bool typed = list_ && !list_->search_input()->text().isEmpty();
    if (!delegate_ || (delegate_->query().isEmpty() && !typed)) return;
    if (list_) list_->clear_search();
    // Nothing is kept here, so the highlight goes to the owner's current item instead of the row
    // reached while searching.
    delegate_->apply_query({}, nullptr);
    if (!list_) return;
    // Read before the refresh, which carries the list's old row (a row of the filtered list)
    // over to the whole one.
    const std::optional<int> wanted = delegate_->selected_index();
    list_->refresh();
    list_->set_selected_index(wanted);
}
// Applying the same query with nothing to keep moves the highlight back to the owner's current
// item.
void DropdownSelect::restore_highlight() {
    if (!delegate_ || !list_) return;
    delegate_->apply_query(delegate_->query(), nullptr);
    list_->set_selected_index(delegate_->selected_index());
    // The opened panel settles its size over the next turns: the current row is brought into
    // view at each, until the user moves the list or it closes.
    revealing_ = true;
    reveal_turns_ = 0;
    reveal_highlight();
}
void DropdownSelect::reveal_highlight() {
    if (!revealing_ || !list_ || !list_->isVisible()) return;
    QListView* view = list_->list_view();
    const auto row = list_->selected_index();
    // With no highlighted row there is nothing to wait for, so the list just goes to its top.
    if (!row) return view->scrollToTop();
    const QModelIndex index = view->model()->index(*row, 0);
    // The list lays its rows out in batches, a turn each: a row not laid out yet has no place
    // to scroll to, so it is tried again after the next batch.
    if (!view->visualRect(index).isValid()) {
        // A batch is a hundred rows: the longest list the program shows is laid out well
        // within this many turns.
        if (++reveal_turns_ < 100) QTimer::singleShot(0, this, [this] { reveal_highlight(); });
        return;
    }
    // revealing_ stays true after the scroll, so a later Resize of the viewport brings the row
    // into view once more.
    view->scrollTo(index);
}
// Bypasses sync(): the list view and the trigger text take the mode directly, and a list not built
// yet gets it in ensure_popover().
void DropdownSelect::set_elide_mode(Qt::TextElideMode mode) {
    elide_mode_ = mode;
    if (list_) list_->list_view()->setTextElideMode(mode);
    show_value();
}

void DropdownSelect::set_notice(const QString& text) {
    notice_ = text;
    sync();
}

void DropdownSelect::set_open_key_context(const QString& context) {
    open_key_context_ = context;
    if (popover_) fw::set_key_context(popover_, fw::to_std(context));
}

QString DropdownSelect::value_text() const { return value_full_; }

void DropdownSelect::show_value() {
    // elidedText() returns the text unchanged when it fits, so comparing the two below tells
    // whether a tooltip is needed.
    const QString shown = value_->fontMetrics().elidedText(value_full_, elide_mode_, value_->width());
    value_->setText(shown);
    trigger_->set_tooltip(shown == value_full_ ? QString() : value_full_);
}

bool DropdownSelect::eventFilter(QObject* watched, QEvent* event) {
    if (watched == value_ && event->type() == QEvent::Resize) show_value();
    if (list_ && watched == list_->list_view()->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            reveal_highlight();
            break;
        // A wheel turn or a press means the user has taken over, so later resizes must not scroll
        // the list back.
        case QEvent::Wheel:
        case QEvent::MouseButtonPress:
            revealing_ = false;
            break;
        default:
            break;
        }
    }
    // The events are observed, not consumed: the base implementation returns false and the watched
    // widget still handles them.
    return QWidget::eventFilter(watched, event);
}

QSize DropdownSelect::sizeHint() const { return {width_, QWidget::sizeHint().height()}; }

void DropdownSelect::sync() {
    // width_ is an upper limit here and the preferred width in sizeHint(), so a narrow row can
    // still shrink the control.
    setMaximumWidth(width_);
    setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    updateGeometry();
    if (trigger_height_) trigger_->setFixedHeight(*trigger_height_);
    else {
        // setFixedHeight() sets both the minimum and the maximum, so both are undone when the
        // fixed height is removed.
        trigger_->setMinimumHeight(0);
        trigger_->setMaximumHeight(QWIDGETSIZE_MAX);
        trigger_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    caption_->setVisible(label_.has_value());
    if (label_) caption_->setText(*label_);
    const DropdownSelectItem* current = nullptr;
    // If several items claim to be selected the first one wins, the same rule apply_query() uses
    // for the highlight.
    for (const auto& item : items_) {
        if (item->is_selected()) {
            current = item.get();
            break;
        }
    }
    value_full_ = current ? current->trigger_label() : placeholder_;
    show_value();
    value_->set_color_role(current ? &kit::ThemeColors::foreground : &kit::ThemeColors::muted_foreground);
    trigger_->setEnabled(!disabled_);
    if (disabled_) {
        if (popover_) popover_->close_popover();
        // Leaving here keeps list_stale_ set, so changes made while disabled reach the list at the
        // first sync() after enabling.
        return;
    }

    if (popover_) {
        popover_->set_anchor(anchor_);
        popover_->setFixedWidth(menu_width_);
    }
    if (notice_label_) {
        notice_label_->setText(notice_);
        notice_label_->setVisible(!notice_.isEmpty());
    }
    // Past this point the list is refreshed, which would disturb its scroll position, so an
    // unchanged list stops here.
    if (delegate_ && !list_stale_) return;
    list_stale_ = false;
    if (!delegate_) delegate_ = std::make_unique<DropdownSelectListDelegate>(items_, on_change_);
    else delegate_->set_items(items_, on_change_);
    if (list_) {
        // set_items() has just chosen the highlight. It is read before refresh(), which carries
        // over the old row, and put back last.
        const std::optional<int> wanted = delegate_->selected_index();
        list_->refresh();
        list_->set_searchable(searchable_);
        list_->set_placeholder(search_placeholder_);
        list_->set_selected_index(wanted);
    }
}

void DropdownSelect::ensure_popover() {
    // Repeated clicks find the popover already built and return at once.
    if (popover_ || !delegate_) return;
    popover_ = new kit::Popover(trigger_, anchor_);
    popover_->setObjectName(QStringLiteral("dropdown-select-popover:") + id_);
    popover_->setFixedWidth(menu_width_);
    if (!open_key_context_.isEmpty()) fw::set_key_context(popover_, fw::to_std(open_key_context_));
    new kit::DropShadow(popover_, kit::medium_shadow(), kit::Theme::global().radius());
    // The trigger is drawn selected while its panel is open.
    connect(popover_, &kit::Popover::open_changed, trigger_, [this](bool open) { trigger_->set_selected(open); });
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    notice_label_ = new kit::Label(notice_, content);
    notice_label_->setObjectName(QStringLiteral("dropdown-select-notice"));
    notice_label_->set_text_size_rem(0.75);
    notice_label_->setWordWrap(true);
    const int pad = kit::Theme::global().rem_px(0.5);
    notice_label_->setContentsMargins(pad, pad, pad, pad / 2);
    notice_label_->set_color_role(&kit::Theme::danger_text);
    notice_label_->setVisible(!notice_.isEmpty());
    column->addWidget(notice_label_);
    // The list is given the delegate object itself. sync() updates that object in place and does
    // not replace it, so the list stays attached to the current data.
    list_ = new kit::SearchableList(*delegate_, content);
    list_->setMaximumHeight(320);
    list_->list_view()->setTextElideMode(elide_mode_);
    kit::show_as_typed(*list_->list_view());
    column->addWidget(list_);
    popover_->set_content(content);
    // The lambda holds its own QPointer, so a dismissal after the popover is destroyed does
    // nothing.
    delegate_->dismiss = [popover = popover_] {
        if (popover) popover->close_popover();
    };
    connect(list_, &kit::SearchableList::cancelled, this,
            [this] { list_->set_selected_index(std::nullopt); });
    const std::optional<int> wanted = delegate_->selected_index();
    list_->refresh();
    list_->set_searchable(searchable_);
    list_->set_placeholder(search_placeholder_);
    list_->set_selected_index(wanted);
    // Wheel, press and resize events of a scroll area arrive at its viewport, so the filter goes
    // there and not on the view.
    list_->list_view()->viewport()->installEventFilter(this);
    // Keys that move the highlight, and the scroll bar, are the user's moves too.
    connect(list_, &kit::SearchableList::selection_changed, this, [this] { revealing_ = false; });
    connect(list_->list_view()->verticalScrollBar(), &QScrollBar::sliderPressed, this,
            [this] { revealing_ = false; });
    // The order matters: the query is cleared first so that restore_highlight() searches the whole
    // list, and it sets revealing_ last, after the highlight changes that would switch it off.
    connect(popover_, &kit::Popover::open_changed, list_, [this](bool open) {
        revealing_ = false;
        if (!open) return;
        clear_query();
        restore_highlight();
        // Without a search field the list itself must take the focus to receive the arrow keys.
        if (!searchable_) list_->list_view()->setFocus(Qt::PopupFocusReason);
    });
}

} // namespace nubex::ui
