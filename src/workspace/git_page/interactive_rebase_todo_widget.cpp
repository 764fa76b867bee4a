#include "workspace/git_page/interactive_rebase_todo_widget.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/theme.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/interactive_rebase_todo_view.h"

namespace nubex::workspace::interactive_rebase_todo_view {

namespace {

// The order must match the enum's numeric values: a select's item index is used as an index into
// this array, and sync casts an action straight to an item index.
constexpr InteractiveRebaseActionOption OPTIONS[] = {InteractiveRebaseActionOption::Pick,
                                                     InteractiveRebaseActionOption::Squash,
                                                     InteractiveRebaseActionOption::Fixup,
                                                     InteractiveRebaseActionOption::Drop};

// The parent owns the label. Lines whose text changes are created empty and filled by sync.
kit::Label* small_line(const QString& text, QWidget* parent, bool muted) {
    auto* label = new kit::Label(text, parent);
    label->set_text_size_rem(0.875);
    if (muted) label->set_color_role(&kit::ThemeColors::muted_foreground);
    label->setWordWrap(true);
    return label;
}

} // namespace

InteractiveRebaseTodoWidget::InteractiveRebaseTodoWidget(InteractiveRebaseTodoView& view, QWidget* parent)
    : QWidget(parent), view_(&view) {
    setObjectName(QStringLiteral("interactive-rebase-todo-view"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(6);
    target_ = small_line(QString(), this, false);
    target_->setObjectName(QStringLiteral("interactive-rebase-target"));
    column->addWidget(target_);
    column->addWidget(small_line(
        QStringLiteral("Choose action/order for each commit before starting interactive rebase."), this, true));
    column->addWidget(small_line(QStringLiteral("Shortcuts: p pick, s squash, f fixup, d drop, space toggle move "
                                                "mode (use up/down while moving)."),
                                 this, true));
    scroll_ = new QScrollArea(this);
    kit::rehover_on_scroll(*scroll_);
    scroll_->setObjectName(QStringLiteral("interactive-rebase-rows"));
    scroll_->setWidgetResizable(true);
    // The id selector keeps the border on the scroll area itself; a bare rule would be inherited
    // by the widgets inside it.
    kit::follow_theme(*scroll_, [scroll = scroll_] {
        kit::set_style_sheet(
            *scroll,
            QStringLiteral("#interactive-rebase-rows { border: 1px solid %1; border-radius: 6px; }")
                .arg(kit::theme().colors().border.css()));
    });
    // Created without a parent because setWidget below hands its ownership to the scroll area.
    rows_ = new QWidget;
    rows_->setObjectName(QStringLiteral("interactive-rebase-list"));
    // Strong focus lets the list take the keyboard by click or Tab, and the filter on the next
    // line then sees its key presses.
    rows_->setFocusPolicy(Qt::StrongFocus);
    rows_->installEventFilter(this);
    rows_layout_ = new QVBoxLayout(rows_);
    rows_layout_->setContentsMargins(4, 4, 4, 4);
    rows_layout_->setSpacing(2);
    scroll_->setWidget(rows_);
    column->addWidget(scroll_, 1);
    message_ = small_line(QString(), this, false);
    message_->setObjectName(QStringLiteral("interactive-rebase-message"));
    column->addWidget(message_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new kit::Button(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("interactive-rebase-cancel"));
    submit_ = new kit::Button(QStringLiteral("Start interactive rebase"), this);
    submit_->setObjectName(QStringLiteral("interactive-rebase-submit"));
    submit_->set_variant(kit::ButtonVariant::Primary);
    buttons->addWidget(cancel_);
    buttons->addWidget(submit_);
    column->addLayout(buttons);

    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (view_) view_->cancel();
    });
    connect(submit_, &QAbstractButton::clicked, this, [this] {
        if (view_) view_->submit();
    });
    connect(&view, &InteractiveRebaseTodoView::changed, this, &InteractiveRebaseTodoWidget::sync);
    // The rows' and the message's colours follow a switch between light and dark.
    connect(&kit::theme(), &kit::Theme::changed, this, &InteractiveRebaseTodoWidget::sync);
    // The row widgets must exist before sync, which only fills in those already there.
    rebuild_rows();
    sync();
}

void InteractiveRebaseTodoWidget::focus_rows() {
    rows_->setFocus(Qt::OtherFocusReason);
}

void InteractiveRebaseTodoWidget::rebuild_rows() {
    // Deleting a widget also takes it out of its layout, so only the vector is left to clear.
    for (auto* w : row_widgets_) delete w;
    row_widgets_.clear();
    if (!view_) return;
    const auto count = view_->rows().size();
    if (count == 0) {
        auto* empty = small_line(QStringLiteral("No commits available"), rows_, true);
        empty->setObjectName(QStringLiteral("interactive-rebase-rows-empty"));
        empty->setAlignment(Qt::AlignCenter);
        rows_layout_->addWidget(empty);
        // The placeholder is kept with the rows so that a rebuild deletes it. sync does not
        // mistake it for a commit, since its loop also stops at the model's row count, here 0.
        row_widgets_.push_back(empty);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        auto* row = new QWidget(rows_);
        // Names carry the position; sync looks up the summary and aims its style sheet by them, so
        // both places must use the same pattern.
        row->setObjectName(QStringLiteral("interactive-rebase-row-%1").arg(i));
        // Asks Qt to paint the background that sync sets through the style sheet.
        row->setAttribute(Qt::WA_StyledBackground);
        row->installEventFilter(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(6, 2, 6, 2);
        auto* select = new QComboBox(row);
        select->setObjectName(QStringLiteral("interactive-rebase-row-action-%1").arg(i));
        select->setFixedWidth(130);
        // Click focus keeps the selects out of the Tab order, so Tab does not stop at each row.
        select->setFocusPolicy(Qt::ClickFocus);
        // The select is part of the list: the list's keys reach the editor through it too.
        select->installEventFilter(this);
        for (auto option : OPTIONS) select->addItem(QLatin1String(action_title(option)));
        // activated fires only for a choice made by the user, so setCurrentIndex in sync does not
        // come back here as an edit. The captured i is a position, and it reaches whichever commit
        // stands there now.
        connect(select, &QComboBox::activated, this, [this, i](int index) {
            if (view_ && index >= 0) view_->set_row_action(i, OPTIONS[index]);
        });
        auto* up = new kit::Button(QString(), row);
        up->setObjectName(QStringLiteral("interactive-rebase-row-up-%1").arg(i));
        up->set_icon_path(QStringLiteral("icons/arrow-up.svg"));
        up->set_button_size(kit::ButtonSize::XSmall);
        // Without focus of its own, the button leaves the keyboard with the list, and the
        // shortcuts go on working after a click.
        up->setFocusPolicy(Qt::NoFocus);
        // Set once, which is enough because the widget keeps its position and the model's row
        // count does not change.
        up->setEnabled(i != 0);
        // A row moved by its button stays the current row, in its new place.
        connect(up, &QAbstractButton::clicked, this, [this, i] {
            if (!view_) return;
            view_->move_row_up(i);
            // The button is disabled on row 0, so i - 1 cannot wrap. A click on row 2 swaps rows 1
            // and 2, then selects 1.
            view_->click_row(i - 1);
        });
        auto* down = new kit::Button(QString(), row);
        down->setObjectName(QStringLiteral("interactive-rebase-row-down-%1").arg(i));
        down->set_icon_path(QStringLiteral("icons/arrow-down.svg"));
        down->set_button_size(kit::ButtonSize::XSmall);
        down->setFocusPolicy(Qt::NoFocus);
        down->setEnabled(i + 1 != count);
        connect(down, &QAbstractButton::clicked, this, [this, i] {
            // move_row_down returns where the row ended up, so the selection follows it, or stays
            // at i if it could not move.
            if (view_) view_->click_row(view_->move_row_down(i));
        });
        // One line in the width left; a summary longer than that ends in "…".
        auto* summary = new kit::ElidedLabel(QString(), row);
        summary->setObjectName(QStringLiteral("interactive-rebase-row-summary-%1").arg(i));
        // A press on the text is a press on its row, whatever the label does with it.
        summary->installEventFilter(this);
        line->addWidget(select);
        line->addWidget(up);
        line->addWidget(down);
        line->addWidget(summary, 1);
        rows_layout_->addWidget(row);
        row_widgets_.push_back(row);
    }
    // Takes up the spare height, so a short list stays packed at the top.
    rows_layout_->addStretch(1);
}

void InteractiveRebaseTodoWidget::sync() {
    if (!view_) return;
    target_->setText(fw::to_qstring(view_->target_text()));
    const auto& rows = view_->rows();
    const bool dark = kit::theme().is_dark();
    // Bounded by both lists, since row i of the model is shown by widget i.
    for (std::size_t i = 0; i < rows.size() && i < row_widgets_.size(); ++i) {
        QWidget* row = row_widgets_[i];
        const auto& todo = rows[i];
        if (auto* select = row->findChild<QComboBox*>()) select->setCurrentIndex(static_cast<int>(todo.action));
        auto* summary = row->findChild<kit::ElidedLabel*>(QStringLiteral("interactive-rebase-row-summary-%1").arg(i));
        summary->set_text(fw::to_qstring(todo.short_id + "  " + todo.summary));
        const bool dropped = todo.action == InteractiveRebaseActionOption::Drop;
        summary->set_color(dropped ? std::optional(workspace::git_page::deleted_color(dark)) : std::nullopt);
        QString background = QStringLiteral("transparent");
        // Moving is tested first because the moving row is usually the selected one as well, and
        // its colour has to win. An empty optional equals no index, so neither colour shows when
        // nothing is moving or selected.
        if (view_->moving_row() == i) background = workspace::git_page::info_blue().css();
        else if (view_->selected_row() == i) background = kit::theme().colors().list_active.css();
        kit::set_style_sheet(
            *row,
            QStringLiteral("#interactive-rebase-row-%1 { background: %2; border-radius: 4px; }")
                .arg(i)
                .arg(background));
    }
    const auto message = view_->shown_message();
    message_->setVisible(message.has_value());
    message_->setText(message ? fw::to_qstring(*message) : QString());
    message_->set_color(workspace::git_page::deleted_color(dark));
    // Depends on validation alone, not on the shown message: after a refused start the button
    // stays enabled and the user can try again.
    submit_->setEnabled(!view_->validate());
}

bool InteractiveRebaseTodoWidget::eventFilter(QObject* watched, QEvent* event) {
    if (!view_) return QWidget::eventFilter(watched, event);
    auto* select = qobject_cast<QComboBox*>(watched);
    if (event->type() == QEvent::KeyPress && (watched == rows_ || select)) {
        // Consuming a handled key keeps it from the select, which would otherwise use arrows and
        // letters to change its own item.
        if (handle_key(static_cast<QKeyEvent*>(event))) return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched != rows_) {
        auto* pressed = qobject_cast<QWidget*>(watched);
        for (std::size_t i = 0; pressed && i < row_widgets_.size(); ++i) {
            // The press may land on the row or on a child such as its summary or select, so the
            // row is found by identity or ancestry.
            if (row_widgets_[i] != pressed && !row_widgets_[i]->isAncestorOf(pressed)) continue;
            view_->click_row(i);
            // A click on a row's select selects its row; the select keeps the focus.
            if (!select) rows_->setFocus(Qt::MouseFocusReason);
            break;
        }
    }
    // A press goes on to its widget after the row is selected, so a select still opens its popup.
    return QWidget::eventFilter(watched, event);
}

bool InteractiveRebaseTodoWidget::handle_key(QKeyEvent* event) {
    // Uses the model unchecked; eventFilter, the caller, has already returned if it is gone.
    const auto count = view_->rows().size();
    // The list's own keys: up and down move its selection and wrap; Escape clears it and goes
    // on to the editor, which leaves move mode.
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && count > 0 &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        const auto selected = view_->selected_row();
        std::size_t next = 0;
        // With three rows, Down from 2 or from no selection gives 0, and Up from 0 or from no
        // selection gives 2. The count test above keeps count - 1 from underflowing.
        if (event->key() == Qt::Key_Down) next = !selected || *selected + 1 >= count ? 0 : *selected + 1;
        else next = !selected || *selected == 0 ? count - 1 : *selected - 1;
        view_->on_list_select(next);
        return true;
    }
    // Combinations such as Ctrl+P are not the list's shortcuts and pass on unhandled.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    switch (event->key()) {
    case Qt::Key_Escape:
        view_->clear_selection();
        view_->leave_move_mode();
        return true;
    case Qt::Key_Space: view_->toggle_move_mode(); return true;
    case Qt::Key_P: view_->set_selected_action(InteractiveRebaseActionOption::Pick); return true;
    case Qt::Key_S: view_->set_selected_action(InteractiveRebaseActionOption::Squash); return true;
    case Qt::Key_F: view_->set_selected_action(InteractiveRebaseActionOption::Fixup); return true;
    case Qt::Key_D: view_->set_selected_action(InteractiveRebaseActionOption::Drop); return true;
    default: return false;
    }
}

} // namespace nubex::workspace::interactive_rebase_todo_view
