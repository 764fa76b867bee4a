/*
 * Builds the dialog that creates or edits a saved pull-request list and keeps its controls in step
 * with the model. An input reports its change to the model, and the model's changed signal runs
 * the sync, which writes the state back into the controls and rebuilds the chips, the suggestion
 * buttons and the review items. Texts and the checkbox are written back only where they differ
 * from the model, so a report does not come round again. The opening function creates the model
 * first, because the view holds it by reference, and puts the view into the dialog as its body. A
 * second, smaller dialog asks before a saved list is deleted.
 */
#include "workspace/github_page/tab_dialog_widget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "framework/executor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/pointer_hover.h"
#include "kit/root.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/confirm_dialog.h"
#include "ui/dropdown_select.h"
#include "workspace/github_page/github_page.h"

namespace nubex::workspace::github_page {

namespace {

using Field = GithubPullRequestTabDialog::Field;

// In pixels. The review select's width is derived from it as well, so the two change together.
constexpr int DIALOG_WIDTH = 680;
// The limit itself counts as low: an area 950 px high still gets the relative height, one of 951
// px does not.
constexpr int FULL_HEIGHT_UP_TO = 950;

// The fixed texts of one token field. The prefix starts the object names of the field's input,
// remove buttons and suggestion buttons, for example "github-tab-repo-input", so changing it
// renames them all.
struct FieldText {
    const char* label;
    const char* placeholder;
    const char* prefix;
};

// The members point at string literals, so the returned struct can be copied and kept freely. A
// new field needs its case here, its entry in FIELDS and room in the arrays of five that are
// indexed by the enum.
FieldText field_text(Field field) {
    switch (field) {
    case Field::Repos: return {"Repositories", "Add repositories...", "github-tab-repo"};
    case Field::Labels: return {"Labels", "Add labels...", "github-tab-label"};
    case Field::Authors: return {"Authors", "Add authors...", "github-tab-author"};
    case Field::Assignees: return {"Assignees", "Add assignees...", "github-tab-assignee"};
    case Field::RequestedReviewers:
        return {"Requested Reviewers", "Add requested reviewers...", "github-tab-reviewer"};
    }
    // Reached only by a value outside the enum, since the five fields return above; it gives that
    // path a result too.
    return {"", "", ""};
}

// The review-state select's items; the dialog holds which one is chosen.
class ReviewItem final : public ui::DropdownSelectItem {
public:
    // The index must be below the size of REVIEW_STATUS_ITEMS, because the label is read from that
    // array without a check; sync passes 0 to 4.
    ReviewItem(std::size_t index, bool selected) : index_(index), selected_(selected) {}
    bool is_selected() const override { return selected_; }
    QString trigger_label() const override { return item_label(); }
    // Ignores case, and an empty query matches. The select below is set not to be searchable.
    bool matches(const QString& query) const override {
        return item_label().contains(query, Qt::CaseInsensitive);
    }
    // Two items are the same choice when their indexes agree, whatever their selected flags say.
    // Sync makes new objects on every run, so comparing addresses would never find the earlier
    // item again. An item of another class gives a null cast and so false.
    bool same_key(const DropdownSelectItem& other) const override {
        const auto* o = dynamic_cast<const ReviewItem*>(&other);
        return o && o->index_ == index_;
    }
    QString item_label() const override {
        return fw::to_qstring(GithubPullRequestTabDialog::REVIEW_STATUS_ITEMS[index_]);
    }
    std::size_t index() const { return index_; }

private:
    std::size_t index_;
    bool selected_;
};

// The parent owns the returned label, so callers just place it in a layout.
kit::Label* group_label(const QString& text, QWidget* parent) {
    auto* label = new kit::Label(text, parent);
    label->set_text_size_rem(0.875);
    return label;
}


// The frame of the tab dialog: 680 px wide, no padding and no minimum height; 85 % of the
// area's height when the window is at most 950 px high, else as tall as its content.
void tab_dialog_frame(kit::Dialog& dialog, const QSize& area) {
    dialog.set_padding(0);
    dialog.set_minimum_height(0);
    // An area 900 px high gives 0.85 and so 765 px; one 1000 px high gives no relative height.
    dialog.set_relative_height(area.height() <= FULL_HEIGHT_UP_TO ? std::optional<double>(0.85)
                                                                   : std::nullopt);
    dialog.set_width(DIALOG_WIDTH);
}

} // namespace

// Creates the controls from top to bottom and leaves their changing parts blank for the first
// sync. The model is kept as a reference and is read by sync and by the input handlers, so it has
// to be alive whenever one of them runs.
GithubPullRequestTabDialogWidget::GithubPullRequestTabDialogWidget(GithubPullRequestTabDialog& dialog,
                                                                   QWidget* parent)
    : QWidget(parent), dialog_(dialog) {
    setObjectName(QStringLiteral("github-home-pull-request-tab-dialog"));
    const auto& theme = kit::theme();
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* header_column = new QVBoxLayout(header);
    const int pad = theme.rem_px(1);
    header_column->setContentsMargins(pad, pad, pad, pad);
    header_column->setSpacing(theme.rem_px(0.25));
    title_ = new kit::Label(QString(), header);
    title_->setObjectName(QStringLiteral("github-tab-dialog-title"));
    title_->set_bold(true);
    header_column->addWidget(title_);
    auto* description =
        new kit::Label(QStringLiteral("Save a pull request list with reusable GitHub filters."), header);
    description->set_text_size_rem(0.875);
    description->set_color_role(&kit::ThemeColors::muted_foreground);
    header_column->addWidget(description);
    root->addWidget(header);

    // The body alone scrolls. Header and footer stay outside it, so the title and the buttons
    // remain in view when the frame is lower than the fields need.
    auto* scroll = new QScrollArea(this);
    kit::rehover_on_scroll(*scroll);
    scroll->setObjectName(QStringLiteral("github-home-pull-request-tab-dialog-scroll"));
    // Kept so that sync can scroll to the name input when an error appears.
    body_ = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The body shows the dialog's own background, also after a switch between light and dark.
    const auto body_background = [scroll] {
        kit::set_style_sheet(*scroll, QStringLiteral("QScrollArea, QScrollArea > QWidget > "
                                                     "QWidget#github-home-pull-request-tab-dialog-body"
                                                     " { background: %1; }")
                                          .arg(kit::theme().colors().popover.css()));
    };
    // Called once by hand, because the signal connected next reports later theme changes and not
    // the present colours. The scroll area is the connection's context, which ends the connection
    // with it; the lambda holds its bare pointer.
    body_background();
    connect(&kit::Theme::global(), &kit::Theme::changed, scroll, body_background);
    auto* body_widget = new QWidget(scroll);
    // The style sheet above selects the body by this name; renaming it here alone would lose the
    // background.
    body_widget->setObjectName(QStringLiteral("github-home-pull-request-tab-dialog-body"));
    auto* body = new QVBoxLayout(body_widget);
    body->setContentsMargins(pad, 0, pad, pad);
    body->setSpacing(theme.rem_px(0.75));

    auto* name_group = new QVBoxLayout();
    name_group->setSpacing(theme.rem_px(0.25));
    name_group->addWidget(group_label(QStringLiteral("Name"), body_widget));
    name_ = new kit::TextInput(kit::InputMode::SingleLine, body_widget);
    name_->setObjectName(QStringLiteral("github-tab-name"));
    name_->set_placeholder(QStringLiteral("List name"));
    // Set before the connection below is made, so filling in an edited list's name is not reported
    // back as a change by the user.
    name_->set_text(fw::to_qstring(dialog_.name_text()));
    connect(name_, &kit::TextInput::changed, this,
            [this](const QString& text) { dialog_.set_name_text(fw::to_std(text)); });
    name_group->addWidget(name_);
    body->addLayout(name_group);

    // FIELDS gives the order on screen. The slot in fields_ comes from the enum value, not from
    // this order.
    for (const Field field : GithubPullRequestTabDialog::FIELDS) build_token_field(field, body);

    auto* review_group = new QVBoxLayout();
    review_group->setSpacing(theme.rem_px(0.25));
    review_group->addWidget(group_label(QStringLiteral("Review"), body_widget));
    review_ = new ui::DropdownSelect(QStringLiteral("github-tab-review-status"), body_widget);
    review_->set_searchable(false);
    // The select is the body's last control: its list opens upwards, over the fields above,
    // rather than over the footer's buttons.
    review_->set_anchor(kit::Corner::BottomLeft);
    // With a pad of 16 px this is 680 - 32 - 24 = 624 px. The menu gets the same width as the
    // select.
    review_->set_width(DIALOG_WIDTH - 2 * pad - 24);
    review_->set_menu_width(DIALOG_WIDTH - 2 * pad - 24);
    // The cast holds because sync fills this select with ReviewItem objects and nothing else.
    // Another item class in the list would need a checked cast here.
    review_->set_on_change([this](const ui::DropdownSelectItem& item) {
        dialog_.select_review_status(static_cast<const ReviewItem&>(item).index());
    });
    review_group->addWidget(review_);
    body->addLayout(review_group);

    drafts_ = new QCheckBox(QStringLiteral("Include draft pull requests"), body_widget);
    drafts_->setObjectName(QStringLiteral("github-tab-include-drafts"));
    connect(drafts_, &QCheckBox::toggled, this, [this](bool on) { dialog_.set_include_drafts(on); });
    body->addWidget(drafts_);

    error_ = new kit::Label(QString(), body_widget);
    error_->setObjectName(QStringLiteral("github-tab-error"));
    error_->set_text_size_rem(0.75);
    // This colour is set as a value and not as a theme role, so the connection below has to set it
    // again when the theme changes.
    error_->set_color(kit::theme().danger_text());
    connect(&kit::Theme::global(), &kit::Theme::changed, error_,
            [label = error_] { label->set_color(kit::theme().danger_text()); });
    body->addWidget(error_);
    // Takes the spare height, so the fields stay together at the top when the body is taller than
    // they are.
    body->addStretch(1);
    scroll->setWidget(body_widget);
    root->addWidget(scroll, 1);

    auto* footer = new QWidget(this);
    auto* buttons = new QHBoxLayout(footer);
    buttons->setContentsMargins(pad, theme.rem_px(0.25), pad, pad);
    buttons->addStretch(1);
    cancel_ = new kit::Button(QStringLiteral("Cancel"), footer);
    cancel_->setObjectName(QStringLiteral("github-tab-cancel"));
    // Cancel bypasses the model: it closes the dialog on top of the root this view sits in and
    // submits nothing. Without a root it does nothing.
    connect(cancel_, &QAbstractButton::clicked, this, [this] {
        if (auto* root = kit::Root::of(this)) root->close_top_dialog();
    });
    buttons->addWidget(cancel_);
    submit_ = new kit::Button(QString(), footer);
    submit_->setObjectName(QStringLiteral("github-tab-submit"));
    submit_->set_variant(kit::ButtonVariant::Primary);
    // Holds a guarded pointer to the model, so a click that arrives after the model is gone does
    // nothing.
    connect(submit_, &QAbstractButton::clicked, this, [dialog = QPointer(&dialog_)] {
        if (dialog) dialog->submit();
    });
    buttons->addWidget(submit_);
    root->addWidget(footer);

    // From here on, a change in the model redraws the whole view, including changes that began in
    // one of its own inputs.
    connect(&dialog_, &GithubPullRequestTabDialog::changed, this,
            &GithubPullRequestTabDialogWidget::sync);
    // Fills the title, the submit label, the review items and the chips, which were created blank;
    // the signal alone would wait for the first change.
    sync();
}

// Null until build_token_field has run for the field, which the constructor does for all five.
kit::TextInput* GithubPullRequestTabDialogWidget::input(Field field) const {
    return fields_[static_cast<std::size_t>(field)].input;
}

// Creates the fixed parts of one field: label, chip row, input and suggestion row, with a spinner
// and a hint added for labels. The two rows stay empty here; sync_token_field fills them.
void GithubPullRequestTabDialogWidget::build_token_field(Field field, QVBoxLayout* body) {
    const auto& theme = kit::theme();
    const FieldText text = field_text(field);
    TokenField& f = fields_[static_cast<std::size_t>(field)];
    // The layout is already installed on the body widget, so this returns that widget and the new
    // controls become its children. A layout not yet installed would give null.
    QWidget* parent = body->parentWidget();
    auto* group = new QVBoxLayout();
    group->setSpacing(theme.rem_px(0.25));
    if (field == Field::Labels) {
        auto* line = new QHBoxLayout();
        line->addWidget(group_label(QString::fromLatin1(text.label), parent));
        line->addStretch(1);
        // Labels are the one field with this spinner; sync shows it while the filter options are
        // loading.
        labels_loading_ = new kit::Spinner(parent);
        labels_loading_->setObjectName(QStringLiteral("github-tab-labels-loading"));
        line->addWidget(labels_loading_);
        group->addLayout(line);
    } else {
        group->addWidget(group_label(QString::fromLatin1(text.label), parent));
    }
    f.chip_row = new QWidget(parent);
    f.chips = new kit::FlowLayout(f.chip_row, theme.rem_px(0.25));
    group->addWidget(f.chip_row);
    f.input = new kit::TextInput(kit::InputMode::SingleLine, parent);
    f.input->setObjectName(QString::fromLatin1(text.prefix) + QStringLiteral("-input"));
    f.input->set_placeholder(QString::fromLatin1(text.placeholder));
    // The field is captured by value, since the parameter is gone by the time the user types.
    connect(f.input, &kit::TextInput::changed, this,
            [this, field](const QString& t) { dialog_.set_input_text(field, fw::to_std(t)); });
    connect(f.input, &kit::TextInput::entered, this, [this, field](bool) { dialog_.press_enter(field); });
    group->addWidget(f.input);
    if (field == Field::Labels) {
        // Sync shows the hint while no repository is chosen and hides it with the first one.
        labels_hint_ = new kit::Label(QStringLiteral("Select at least one repository to load labels."), parent);
        labels_hint_->setObjectName(QStringLiteral("github-tab-labels-hint"));
        labels_hint_->set_text_size_rem(0.75);
        labels_hint_->set_color_role(&kit::ThemeColors::muted_foreground);
        group->addWidget(labels_hint_);
    }
    f.suggestion_row = new QWidget(parent);
    f.suggestions = new kit::FlowLayout(f.suggestion_row, theme.rem_px(0.25));
    group->addWidget(f.suggestion_row);
    body->addLayout(group);
}

// Writes the model's text, values and suggestions for one field. Chips and suggestion buttons are
// made anew on each run, so no pointer to one of them may be kept across a sync.
void GithubPullRequestTabDialogWidget::sync_token_field(Field field) {
    const auto& theme = kit::theme();
    TokenField& f = fields_[static_cast<std::size_t>(field)];
    const QString prefix = QString::fromLatin1(field_text(field).prefix);
    const QString typed = fw::to_qstring(dialog_.input_text(field));
    // While the user types, the model already holds the same text and the input is left alone,
    // with its cursor. When the model has emptied the text after Enter, the two differ and the
    // input is cleared here.
    if (f.input->text() != typed) f.input->set_text(typed);

    kit::clear_layout(f.chips);
    const auto& values = dialog_.values(field);
    for (const auto& value : values) {
        auto* chip = new QWidget(f.chip_row);
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(theme.rem_px(0.5), theme.rem_px(0.25), theme.rem_px(0.5),
                                theme.rem_px(0.25));
        row->setSpacing(theme.rem_px(0.25));
        auto* text = new kit::ElidedLabel(fw::to_qstring(value), chip);
        text->set_text_size_rem(0.875);
        row->addWidget(text);
        auto* remove = new kit::Button(QString(), chip);
        remove->setObjectName(prefix + QStringLiteral("-remove-") + fw::to_qstring(value));
        remove->set_icon_path(QStringLiteral("icons/close.svg"));
        remove->set_variant(kit::ButtonVariant::Ghost);
        remove->set_button_size(kit::ButtonSize::XSmall);
        // The value is copied into the handler, and again into the inner one. The model takes it
        // by reference while removing it from its own list, so a reference to the list's element
        // could not be used here.
        connect(remove, &QAbstractButton::clicked, this, [this, field, value] {
            change_field(field, [this, field, value] { dialog_.remove_value(field, value); });
        });
        row->addWidget(remove);
        f.chips->addWidget(chip);
    }
    // A hidden row takes neither height nor spacing in the group, so a field without chips has no
    // gap above its input.
    f.chip_row->setVisible(!values.empty());

    // Gathers the three kinds of suggestion as plain strings. The user list is returned by value,
    // so moving the logins out of it takes nothing from the model; the avatars are not shown here.
    std::vector<std::string> suggestions;
    if (field == Field::Repos) suggestions = dialog_.repository_suggestions();
    else if (field == Field::Labels) suggestions = dialog_.label_suggestions();
    else
        for (auto& user : dialog_.user_suggestions(field)) suggestions.push_back(std::move(user.login));
    kit::clear_layout(f.suggestions);
    for (const auto& value : suggestions) {
        auto* button = new kit::Button(fw::to_qstring(value), f.suggestion_row);
        button->setObjectName(prefix + QStringLiteral("-suggestion-") + fw::to_qstring(value));
        button->set_button_size(kit::ButtonSize::XSmall);
        button->set_variant(kit::ButtonVariant::Outline);
        // A click leaves the keyboard in the input the user is typing in.
        button->setFocusPolicy(Qt::NoFocus);
        // The result of add_suggestion is not used: when the value was not added, nothing changed
        // and there is nothing to draw.
        connect(button, &QAbstractButton::clicked, this, [this, field, value] {
            change_field(field, [this, field, value] { dialog_.add_suggestion(field, value); });
        });
        f.suggestions->addWidget(button);
    }
    f.suggestion_row->setVisible(!suggestions.empty());
}

void GithubPullRequestTabDialogWidget::change_field(Field field, const std::function<void()>& change) {
    // Moving the focus out of a button that is about to go would make the body scroll to
    // whatever takes the focus next; the input takes it first, where the body already shows it.
    input(field)->focus_input();
    change();
}

// Brings every control to the model's state and may run any number of times. Apart from the jump
// to the name input on a new error, it does not move the focus or the scroll position itself.
void GithubPullRequestTabDialogWidget::sync() {
    title_->setText(dialog_.is_editing() ? QStringLiteral("Edit Pull Request List")
                                         : QStringLiteral("Create Pull Request List"));
    const QString name = fw::to_qstring(dialog_.name_text());
    // Compared first for the same reason as the token inputs: an equal text is not written over
    // what the user is typing.
    if (name_->text() != name) name_->set_text(name);
    for (const Field field : GithubPullRequestTabDialog::FIELDS) sync_token_field(field);
    labels_loading_->setVisible(dialog_.loading_filter_options());
    labels_hint_->setVisible(dialog_.values(Field::Repos).empty());

    // An empty index equals no number, so then no item is marked as selected; index 1 marks
    // "Review required" alone.
    std::vector<ui::DropdownItem> items;
    for (std::size_t i = 0; i < GithubPullRequestTabDialog::REVIEW_STATUS_ITEMS.size(); ++i)
        items.push_back(std::make_shared<ReviewItem>(i, dialog_.review_status_index() == i));
    review_->set_items(std::move(items));

    if (drafts_->isChecked() != dialog_.include_drafts()) {
        // Without the blocker, setChecked would emit toggled and report the model's own value back
        // to it as a user's change.
        const QSignalBlocker block(drafts_);
        drafts_->setChecked(dialog_.include_drafts());
    }
    // Without an error the label is hidden and keeps its old text, which is replaced before it is
    // shown again.
    error_->setVisible(dialog_.error().has_value());
    if (dialog_.error()) {
        error_->setText(fw::to_qstring(*dialog_.error()));
    }
    // A new error is about the name: show that field and put the keyboard in it, wherever the
    // body was scrolled to.
    if (dialog_.error() && !error_shown_) {
        body_->ensureWidgetVisible(name_);
        name_->focus_input();
    }
    // Remembers the state for the next run, so the jump happens on the step from no error to an
    // error. While an error stands, later syncs leave the focus where the user put it, even if its
    // text changes; once it clears, the next one jumps again.
    error_shown_ = dialog_.error().has_value();
    // Cancel is off while submitting as well, because closing the dialog would drop the request
    // that is saving the list.
    cancel_->setEnabled(!dialog_.submitting());
    submit_->set_label(dialog_.is_editing() ? QStringLiteral("Save changes")
                                            : QStringLiteral("Create list"));
    submit_->setEnabled(!dialog_.submitting());
    submit_->set_loading(dialog_.submitting());
}

QPointer<kit::Dialog> open_tab_dialog(kit::Root& root, GithubPage& page,
                                      std::optional<GithubHomePullRequestTab> tab) {
    // Set inside the builder below, which captures by reference; it stays null if the builder did
    // not run, which is why it is tested afterwards.
    GithubPullRequestTabDialogWidget* view = nullptr;
    const kit::DialogHandle handle = root.open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("github-home-pull-request-tab-dialog-frame"));
        // The model belongs to the dialog: closing the dialog drops its requests.
        GithubPullRequestTabDialog* model = page.make_tab_dialog(std::move(tab), &dialog);
        // Created without a parent; set_body below places it in the dialog. The model has to exist
        // first.
        view = new GithubPullRequestTabDialogWidget(*model);
        dialog.set_frame(&tab_dialog_frame);
        // The root's size is the area the frame measures, so the 950 px limit applies to the whole
        // window content and not to the dialog.
        dialog.apply_frame(root.size());
        dialog.set_body(view);
        // The model asks to close and does not know the dialog. The dialog is the connection's
        // context and is also held by a guarded pointer.
        QObject::connect(model, &GithubPullRequestTabDialog::close_requested, &dialog,
                         [d = QPointer<kit::Dialog>(&dialog)] {
                             if (d) d->close_dialog();
                         });
    });
    if (view) {
        // Focus waits for the next frame, when the dialog just built here is drawn.
        fw::executor().post_next_frame(view, [view] { view->name_input()->focus_input(); });
    }
    // The caller gets a guarded pointer, which turns null once the dialog is destroyed, so it must
    // be tested before use.
    return handle;
}

QPointer<kit::Dialog> confirm_delete_pull_request_tab(kit::Root& root, GithubPage& page,
                                                      const GithubHomePullRequestTab& tab) {
    // Built before the dialog opens, so the question keeps the name the list had at that moment.
    const QString body = QStringLiteral("Delete \"") + fw::to_qstring(tab.name) +
                         QStringLiteral("\" from your saved GitHub home tabs?");
    return root.open_dialog([&](kit::Dialog& dialog) {
        dialog.setObjectName(QStringLiteral("github-home-delete-pr-tab-dialog"));
        ui::ConfirmDialog(QStringLiteral("Delete pull request list?"), body)
            .confirm_label(QStringLiteral("Delete"))
            .confirm_variant(kit::ButtonVariant::Danger)
            .cancel_label(QStringLiteral("Cancel"))
            .on_confirm([page = QPointer<GithubPage>(&page), id = tab.id] {
                // The handler owns a copy of the id and a guarded page pointer, since both the
                // caller's tab and the page may be gone when the user answers.
                if (page) page->delete_pull_request_tab(id);
                return true;
            })
            .into_dialog(dialog);
    });
}

} // namespace nubex::workspace::github_page
