/*
 * Builds the top row of the pull request overview and keeps it in step with the page's state. The
 * constructor creates the lasting widgets once and wires their signals; sync() then fills them
 * from the PrOverview, its conversation and its people state, and may run again at any time. Input
 * goes the other way: a click or typed text calls one of those state objects, and the row shows
 * the outcome at the next sync. What was last drawn is remembered in shown_description_ and in
 * "shown" properties, so a sync without changes rebuilds neither the body nor the chips.
 */
#include "workspace/github_pr_page/overview/overview_header.h"

#include "core/relative_time.h"
#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/code_shaping.h"
#include "kit/flow_layout.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/label_chip.h"
#include "kit/popover.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"
#include "ui/github_rows.h"
#include "ui/reaction_bar.h"
#include "workspace/github_pr_page/overview/overview_controls.h"
#include "workspace/github_pr_page/overview/overview_people_column.h"
#include "workspace/github_pr_page/overview/overview_status_box.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <chrono>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;

namespace {

// Measured against the clock at the moment of the call, so a text such as an age stays as it was
// until the next sync computes it again.
std::string relative(const std::string& timestamp) {
    return relative_time::format_relative_time(timestamp, std::chrono::system_clock::now());
}

// Starts empty: sync_meta() fills in the texts once the details are loaded, and only the bullets
// get theirs right away.
kit::Label* value(QWidget* parent, double rem = 0.875) {
    auto* l = new kit::Label({}, parent);
    l->set_text_size_rem(rem);
    return l;
}

// An icon without a text, so the tooltip is what names it. The caller connects the click, because
// the source and target buttons copy different fields.
kit::Button* copy_button(const QString& id, QWidget* parent) {
    auto* b = button(id, {}, parent, kit::ButtonVariant::Ghost);
    b->set_button_size(kit::ButtonSize::XSmall);
    b->set_icon_path(QStringLiteral("icons/copy.svg"));
    b->set_tooltip(QStringLiteral("Copy branch name"));
    return b;
}

} // namespace

// ---- header ----

OverviewHeader::OverviewHeader(PrOverview& overview, markdown::MarkdownViewOptions options,
                               QWidget* parent)
    : OverviewRow(parent), overview_(overview) {
    setObjectName(QStringLiteral("github-pr-overview-header"));
    const auto& theme = kit::theme();
    auto* col = new QVBoxLayout(this);
    const int pad = theme.rem_px(1);
    // The bottom margin is half of the others, in whole pixels: a pad of 16 gives 8, a pad of 15
    // gives 7.
    col->setContentsMargins(pad, pad, pad, pad / 2);
    col->setSpacing(theme.rem_px(1));

    auto* top = new QHBoxLayout;
    top->setSpacing(theme.rem_px(1.5));
    // Each column is a widget of its own, so that Tab reads one column to its end before the
    // other instead of going across them row by row.
    auto* left_column = new QWidget(this);
    auto* block = new QVBoxLayout(left_column);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(theme.rem_px(0.5));

    // Author and repository.
    auto* author_row = row_layout();
    author_avatar_ = new kit::Avatar(this);
    author_avatar_->setObjectName(QStringLiteral("github-pr-overview-author-avatar"));
    author_avatar_->set_avatar_size(20);
    author_ = value(this);
    kit::show_as_typed(*author_);
    repository_ =
        button(QStringLiteral("open-pr-repo-details"), {}, this, kit::ButtonVariant::Ghost);
    repository_->set_button_size(kit::ButtonSize::XSmall);
    author_row->addWidget(author_avatar_);
    author_row->addWidget(author_);
    author_row->addWidget(repository_);
    author_row->addStretch(1);
    // The row's widgets were created with the header as parent. Adding the row to a layout
    // installed on left_column makes Qt move them into that column, which the column-wise Tab
    // order described above relies on.
    block->addLayout(author_row);
    connect(repository_, &kit::Button::clicked, this, [this] { overview_.open_repository(); });

    // Dates and size.
    auto* dates = row_layout();
    created_ = value(this);
    updated_ = value(this);
    // Painted in their own colours: the change size in green and red.
    additions_ = new kit::ElidedLabel({}, this);
    deletions_ = new kit::ElidedLabel({}, this);
    for (auto* l : {additions_, deletions_}) {
        l->set_text_size_rem(0.875);
        l->set_weight(500);
    }
    auto bullet = [this] {
        auto* dot = value(this);
        dot->setText(QStringLiteral("\u2022"));
        return dot;
    };
    dates->addWidget(caption(QStringLiteral("Created"), this));
    dates->addWidget(created_);
    dates->addWidget(bullet());
    dates->addWidget(caption(QStringLiteral("Updated"), this));
    dates->addWidget(updated_);
    dates->addWidget(bullet());
    dates->addWidget(additions_);
    dates->addWidget(deletions_);
    // Caption and time are both kept as members because sync_meta() shows or hides them as a pair.
    merged_label_ = caption(QStringLiteral("Merged"), this);
    merged_ = value(this);
    dates->addWidget(merged_label_);
    dates->addWidget(merged_);
    dates->addStretch(1);
    block->addLayout(dates);

    // Branches. A long name is cut in its middle (names of one project share their start and
    // often their end) and shows whole as its tooltip.
    auto* branches = row_layout();
    const auto branch_name = [this](const char* id) {
        auto* name = new kit::ElidedLabel({}, this);
        name->setObjectName(QLatin1String(id));
        name->set_text_size_rem(0.875);
        name->set_elide_mode(Qt::ElideMiddle);
        kit::show_as_typed(*name);
        return name;
    };
    source_ = branch_name("pr-overview-branch-source");
    target_ = branch_name("pr-overview-branch-target");
    auto* copy_source = copy_button(QStringLiteral("copy-pr-branch-source"), this);
    auto* copy_target = copy_button(QStringLiteral("copy-pr-branch-target"), this);
    auto* arrow = new kit::Icon(QStringLiteral("icons/arrow-right.svg"), this);
    arrow->set_icon_size(theme.rem_px(0.75));
    arrow->set_color_role(&kit::ThemeColors::muted_foreground);
    branches->addWidget(caption(QStringLiteral("Source"), this));
    branches->addWidget(source_);
    branches->addWidget(copy_source);
    branches->addWidget(arrow);
    branches->addWidget(caption(QStringLiteral("Target"), this));
    branches->addWidget(target_);
    branches->addWidget(copy_target);
    branches->addStretch(1);
    block->addLayout(branches);
    // Copies from the details at the time of the click, not from the label, so a name cut in its
    // middle is still copied whole. Without details the click does nothing.
    connect(copy_source, &kit::Button::clicked, this, [this] {
        if (const auto& d = overview_.details()) overview_.copy_text(d->head_ref_name);
    });
    connect(copy_target, &kit::Button::clicked, this, [this] {
        if (const auto& d = overview_.details()) overview_.copy_text(d->base_ref_name);
    });

    // Labels with their editor.
    labels_skeleton_ = new QWidget(this);
    {
        // Two placeholder pills that stand in for the labels row: sync_labels() shows one of the
        // two widgets and hides the other, depending on whether the label options are loading.
        auto* pills = row_layout(labels_skeleton_);
        for (int i = 0; i < 2; ++i)
            pills->addWidget(new kit::Skeleton(85, 17, true, labels_skeleton_));
        pills->addStretch(1);
    }
    block->addWidget(labels_skeleton_);
    // The chips and, after them, the button that opens the label editor.
    labels_row_ = new QWidget(this);
    new kit::FlowLayout(labels_row_, 4);
    // The name and text given here are only the first ones: sync_labels() switches both between an
    // "empty" and a filled form. The button itself is never recreated, so its connection to the
    // popover holds.
    labels_edit_ = button(QStringLiteral("pr-labels-edit-inline"), QStringLiteral("Edit labels"),
                          labels_row_, kit::ButtonVariant::Ghost);
    labels_edit_->set_button_size(kit::ButtonSize::XSmall);
    labels_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    labels_row_->layout()->addWidget(labels_edit_);
    block->addWidget(labels_row_);
    labels_error_ = small_label({}, this, 0.75);
    label_options_error_ = small_label({}, this, 0.75);
    block->addWidget(labels_error_);
    block->addWidget(label_options_error_);
    // The rows stay at the top when the people column beside them is taller.
    block->addStretch(1);
    // Hung from the labels row, whose left edge stays put: the edit button moves right with
    // every label added before it.
    labels_popover_ = new kit::Popover(labels_row_, kit::Corner::TopLeft);
    labels_popover_->setObjectName(QStringLiteral("pr-labels-popover"));
    // Created without a parent and handed to the popover by set_content() below. It is also a
    // place for the keyboard focus to wait while sync_labels() rebuilds chips or disables the
    // input.
    labels_content_ = new QWidget;
    auto* lc = new QVBoxLayout(labels_content_);
    label_chips_ = new QWidget(labels_content_);
    label_chips_->setObjectName(QStringLiteral("pr-labels-popover-chips"));
    new kit::FlowLayout(label_chips_, 4);
    label_input_ = new kit::TextInput(kit::InputMode::SingleLine, labels_content_);
    label_input_->setObjectName(QStringLiteral("pr-label-input"));
    label_input_->set_placeholder(QStringLiteral("Add a label..."));
    label_suggestions_ = new QWidget(labels_content_);
    new kit::FlowLayout(label_suggestions_, 4);
    lc->addWidget(label_chips_);
    lc->addWidget(label_input_);
    lc->addWidget(label_suggestions_);
    // The popover covers the error line under the labels: a refusal shows here as well.
    labels_popover_error_ = small_label({}, labels_content_, 0.75);
    labels_popover_error_->setObjectName(QStringLiteral("pr-labels-popover-error"));
    lc->addWidget(labels_popover_error_);
    labels_content_->setMinimumWidth(280);
    labels_popover_->set_content(labels_content_);
    connect(labels_edit_, &kit::Button::clicked, labels_popover_, &kit::Popover::toggle);
    // Closing needs no work here. On opening, the people state is told first and the input gets
    // the focus after that.
    connect(labels_popover_, &kit::Popover::open_changed, this, [this](bool open) {
        if (!open) return;
        overview_.people().labels_editor_opened();
        label_input_->focus_input();
    });
    // The people state owns the query and the input mirrors it: typing stores the text there, and
    // sync_labels() writes the stored query back into the input.
    connect(label_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_label_query(fw::to_std(t)); });
    // The focus is claimed before the label is added, since the add can make the labels uneditable
    // and a disabled input takes no focus. The text goes over as typed; nothing is trimmed or
    // checked for being empty here.
    connect(label_input_, &kit::TextInput::entered, this, [this] {
        label_input_->focus_input();
        overview_.people().add_label(fw::to_std(label_input_->text()));
    });
    // Stretch 1 here against 0 for the right column: spare width goes to the branches and labels,
    // while the people column stays as wide as its content asks for.
    top->addWidget(left_column, 1);

    // Reviewers and assignees, on the right.
    auto* right_column = new QWidget(this);
    auto* people = new QVBoxLayout(right_column);
    people->setContentsMargins(0, 0, 0, 0);
    people->setSpacing(theme.rem_px(0.75));
    people->setAlignment(Qt::AlignTop | Qt::AlignRight);
    // Both blocks are the same class; the flag is the only thing that sets the reviewers (true)
    // apart from the assignees (false).
    reviewers_ = new PeopleBlock(overview_, true, this);
    assignees_ = new PeopleBlock(overview_, false, this);
    user_options_error_ = small_label({}, this, 0.75);
    people_error_ = small_label({}, this, 0.75);
    // Long failure texts wrap within the column rather than widen it.
    user_options_error_->setMaximumWidth(PEOPLE_COLUMN_WIDTH);
    people_error_->setMaximumWidth(PEOPLE_COLUMN_WIDTH);
    for (QWidget* w : std::initializer_list<QWidget*>{reviewers_, assignees_, user_options_error_,
                                                      people_error_}) {
        people->addWidget(w, 0, Qt::AlignRight);
    }
    top->addWidget(right_column, 0, Qt::AlignTop);
    col->addLayout(top);

    // Description.
    auto* description = new QVBoxLayout;
    description->setSpacing(theme.rem_px(0.5));
    auto* description_head = new QHBoxLayout;
    description_head->addWidget(heading(QStringLiteral("Description"), this), 1);
    // Has no object name yet because the name carries the pull request's number, which is known
    // only once details are loaded; sync() sets it.
    description_edit_ = button({}, {}, this, kit::ButtonVariant::Ghost);
    description_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    description_edit_->set_tooltip(QStringLiteral("Edit description"));
    description_head->addWidget(description_edit_);
    description->addLayout(description_head);
    // The body and its reactions in a bordered, rounded block; the editor takes its place.
    description_view_ = new CardFrame(this);
    description_view_->setObjectName(QStringLiteral("pr-overview-description-view"));
    auto* view_column = new QVBoxLayout(description_view_);
    const int padding = theme.rem_px(0.75);
    view_column->setContentsMargins(padding, padding, padding, padding);
    view_column->setSpacing(theme.rem_px(0.5));
    description_ = row_markdown(description_view_);
    description_->setObjectName(QStringLiteral("pr-overview-description"));
    // This is the last use of the by-value parameter, so it can be moved from. Options that change
    // later arrive through set_markdown_options().
    description_->set_options(std::move(options));
    view_column->addWidget(description_);
    description->addWidget(description_view_);
    // The two callbacks ask the conversation each time they are called, so the editor keeps no
    // copy of the rules: the first says whether Save may run, the second whether there is changed
    // text that closing would affect. They hold a plain pointer, so the conversation has to
    // outlive this editor.
    description_editor_ = new CommentEditor(
        QStringLiteral("pr-description-edit"), QStringLiteral("Edit description..."),
        [c = &overview_.conversation()] { return c->can_save_description(); },
        [c = &overview_.conversation()] {
            return c->description_editing() && !c->description_unchanged();
        },
        this);
    description_editor_->set_error_text_size_rem(0.875);
    description->addWidget(description_editor_);
    description_reactions_ =
        new ui::ReactionBar(QStringLiteral("pr-overview-description-reaction"), description_view_);
    description_reactions_->set_options(ui::github_reaction_options());
    PrConversation& conversation = overview_.conversation();
    // Capturing the local reference by reference binds the lambda to the conversation itself, not
    // to the constructor's variable, so it stays valid after the constructor returns. The viewer's
    // present reaction is passed as the `remove` argument: a reaction already given is taken back,
    // one not given is added.
    description_reactions_->set_on_toggle([&conversation](const ui::ReactionToggle& t) {
        conversation.toggle_reaction(fw::to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    // The bar lives inside description_view_, so hiding that block during an edit hides the
    // reactions with it, without a step of their own in sync().
    view_column->addWidget(description_reactions_);
    col->addLayout(description);
    connect(description_edit_, &kit::Button::clicked, this,
            [this] { overview_.conversation().start_description_edit(); });
    connect(description_editor_, &CommentEditor::edited, this, [this](const QString& t) {
        overview_.conversation().set_description_text(fw::to_std(t));
    });
    connect(description_editor_, &CommentEditor::submitted, this,
            [this] { overview_.conversation().save_description(); });
    // Cancel and Escape stay separate signals because they end differently: the conversation drops
    // the typed text on Cancel and keeps a changed one on Escape. Joining them would lose text or
    // bring back text the user had given up.
    connect(description_editor_, &CommentEditor::cancelled, this,
            [this] { overview_.conversation().cancel_description_edit(); });
    connect(description_editor_, &CommentEditor::escaped, this,
            [this] { overview_.conversation().escape_description_edit(); });
    // The editor shows at the next sync; the focus goes into it then.
    connect(&overview_.conversation(), &PrConversation::focus_requested, this,
            [this](const QString& editor) {
                if (editor == QStringLiteral("description")) description_focus_pending_ = true;
            });

    // Colours chosen at a sync (the change size, the label chips, the status marks) follow a
    // theme switch.
    connect(&kit::theme(), &kit::Theme::changed, this, [this] { sync(nullptr, false, false); });

    status_ = new OverviewStatusBox(overview_, this);
    col->addWidget(status_);

    // From here down come the three widgets for the timeline's load state: errors, loading and
    // empty. They are built regardless of state, and the end of sync() decides which of them show.
    timeline_errors_ = small_label({}, this, 0.8125);
    timeline_errors_->setObjectName(QStringLiteral("github-pr-overview-timeline-errors"));
    col->addWidget(timeline_errors_);
    timeline_loading_ = new QWidget(this);
    timeline_loading_->setObjectName(QStringLiteral("github-pr-overview-timeline-loading"));
    auto* loading = new QHBoxLayout(timeline_loading_);
    loading->setContentsMargins(0, 0, 0, 0);
    loading->setSpacing(kit::theme().rem_px(0.5));
    loading->addWidget(new kit::Spinner(timeline_loading_));
    auto* loading_text =
        small_label(QStringLiteral("Loading timeline..."), timeline_loading_, 0.8125);
    loading_text->set_color_role(&kit::ThemeColors::muted_foreground);
    loading->addWidget(loading_text, 1);
    col->addWidget(timeline_loading_);
    timeline_empty_ = small_label(QStringLiteral("No timeline activity yet"), this, 0.8125);
    timeline_empty_->setObjectName(QStringLiteral("github-pr-overview-timeline-empty"));
    timeline_empty_->set_color_role(&kit::ThemeColors::muted_foreground);
    col->addWidget(timeline_empty_);
}

// Only the description's view is updated; the next sync is not needed for it.
void OverviewHeader::set_markdown_options(const markdown::MarkdownViewOptions& options) {
    description_->set_options(options);
}

// Asks the conversation, not the widget, whether an edit is open, so it can be true before a sync
// has made the editor visible. That is why focus requests wait in description_focus_pending_
// instead of calling this at once. False tells the caller that the focus was not moved.
bool OverviewHeader::focus_description_editor() {
    if (!overview_.conversation().description_editing()) return false;
    description_editor_->input()->focus_input();
    return true;
}

// The row reads all it needs from overview_ and ignores its three arguments, which is why the
// theme handler can pass a null entry. The order inside the description part matters: the edit
// button is enabled before focus may move to it, and the editor is shown and given its state
// before it is focused.
void OverviewHeader::sync(const TimelineEntry*, bool, bool) {
    const auto& details = overview_.details();
    const PrConversation& c = overview_.conversation();
    sync_meta();
    sync_labels();
    reviewers_->sync();
    assignees_->sync();
    const auto& loads = overview_.loads();
    show_error(user_options_error_, loads.user_options_error);
    show_error(people_error_, overview_.people().people_error());

    // Description and its reactions.
    if (details) {
        // The number is part of the name, so pull request 42 has "pr-description-edit-42".
        description_edit_->setObjectName(
            QStringLiteral("pr-description-edit-%1").arg(details->number));
        description_editor_->set_comment_id(details->number);
    }
    // A body of only white space is no description; any other is shown as written.
    std::string body = details && details->body ? *details->body : std::string();
    if (utf8::trim_whitespace(body).empty()) body = "No description provided.";
    const bool editing = c.description_editing();
    description_view_->setVisible(!editing);
    if (auto state = overview_.markdown_state("description"); description_->state() != state)
        description_->set_state(std::move(state));
    // Setting the same text again is skipped, so frequent syncs do not render the body anew. The
    // comparison uses the text as shown: going from a missing body to one of two spaces gives "No
    // description provided." both times and changes nothing.
    if (body != shown_description_) {
        shown_description_ = body;
        description_->set_markdown(body);
    }
    // Editing again would put the stored body back over the typed text.
    description_edit_->setEnabled(details && !editing && !c.conversation_locked());
    // A saved or cancelled edit hands the keyboard focus to the edit button before the box
    // goes, rather than letting Qt hand it to the window's next control.
    const QWidget* focused = window()->focusWidget();
    // The window's focus widget is asked instead of the application's, because it is still known
    // while the window is inactive. The check has to come before setVisible(false): hiding the
    // editor would already have moved the focus on.
    if (!editing && focused &&
        (focused == description_editor_ || description_editor_->isAncestorOf(focused)))
        description_edit_->setFocus(Qt::OtherFocusReason);
    description_editor_->setVisible(editing);
    // A closed editor is not updated; it gets the current text, saving flag and error when an edit
    // is open again.
    if (editing) {
        description_editor_->show_state(c.description_text(), c.description_saving(),
                                        c.description_error());
    }
    // After the state: the input that a save left disabled takes no focus until it is enabled.
    if (description_focus_pending_) focus_description_editor();
    // Cleared even when no editor was open to take the focus. Otherwise a request whose edit ended
    // before this sync would pull the focus into a later one.
    description_focus_pending_ = false;

    if (details) {
        description_reactions_->set_id(
            QStringLiteral("pr-overview-description-reaction-%1").arg(details->number));
        description_reactions_->set_subject_id(to_qstring(details->node_id));
        description_reactions_->set_reactions(ui::reaction_items(details->reactions));
    }
    // The conversation has a single pending flag for all its reactions, so a toggle on a comment
    // disables this bar as well.
    description_reactions_->set_disabled(c.reaction_pending());
    const auto& err = c.reaction_error();
    // The error is a pair of subject id and message, and it shows only where the id is the
    // description's own. With an error of {"B", "Failed"} and a description whose node id is "A",
    // this bar shows none.
    description_reactions_->set_error(details && err && err->first == details->node_id
                                          ? std::optional<QString>(to_qstring(err->second))
                                          : std::nullopt);

    status_->sync();

    // The timeline's load state under everything: failed loads, then loading or empty.
    QStringList errors;
    for (const auto& l : overview_.load_error_lines())
        errors << to_qstring(l);
    timeline_errors_->setVisible(!errors.isEmpty());
    timeline_errors_->setText(errors.join(QLatin1Char('\n')));
    timeline_errors_->set_color(kit::theme().danger_text());
    // An example of the two conditions below: with three commits listed and the conversation still
    // unknown, the loading line shows and the empty notice does not. With no entries, the notice
    // also waits until timeline_loading() is false, so it never claims "no activity" during a
    // load.
    const bool empty = overview_.timeline().empty();
    // Commits shown before the conversation is in are not the whole timeline.
    timeline_loading_->setVisible((empty && overview_.timeline_loading()) ||
                                  overview_.loads().conversation_unknown);
    timeline_empty_->setVisible(empty && !overview_.timeline_loading());
}

// Without details it returns early and leaves the texts of the last sync in place; it does not
// blank them.
void OverviewHeader::sync_meta() {
    const auto& details = overview_.details();
    if (!details) return;
    const auto& d = *details;
    author_avatar_->set_person(to_qstring(d.author.login),
                               to_qstring(d.author.avatar_url.value_or("")));
    author_->setText(to_qstring(d.author.login));
    repository_->set_label(to_qstring(d.repository.owner + "/" + d.repository.repo));
    created_->setText(to_qstring(relative(d.created_at)));
    updated_->setText(to_qstring(relative(d.updated_at)));
    // The signs are added here: 12 additions and 3 deletions read "+12" and "-3", and zero still
    // shows as "+0" or "-0".
    additions_->set_text(QStringLiteral("+") + QString::number(d.additions));
    deletions_->set_text(QStringLiteral("-") + QString::number(d.deletions));
    // The change size is never cut: the row keeps the width of its numbers.
    for (auto* l : {additions_, deletions_})
        l->setMinimumWidth(l->sizeHint().width());
    additions_->set_color(success_green());
    deletions_->set_color(kit::theme().danger_text());
    // The pair shows only when there is a merge time. The text is set under the same condition, so
    // a stale time from before stays hidden.
    merged_label_->setVisible(d.merged_at.has_value());
    merged_->setVisible(d.merged_at.has_value());
    if (d.merged_at) merged_->setText(to_qstring(relative(*d.merged_at)));
    source_->set_text(to_qstring(d.head_ref_name));
    target_->set_text(to_qstring(d.base_ref_name));
}

// Draws the labels twice, in the header and in the popover, and the suggestions once. Each of the
// three containers stores a list describing its content in a "shown" property and is rebuilt only
// when a newly computed list differs, because a rebuild replaces the widgets and with them any
// focus they hold.
void OverviewHeader::sync_labels() {
    const PrPeopleState& p = overview_.people();
    const auto& details = p.details();
    const bool loading = overview_.loads().label_options_loading;
    std::vector<api::GithubPullRequestLabel> labels =
        details ? details->labels : std::vector<api::GithubPullRequestLabel>{};
    const bool editable = p.labels_editable();
    labels_skeleton_->setVisible(loading);
    labels_row_->setVisible(!loading);
    // The list acts as a comparison key: a label "bug" with colour "ff0000" under the dark theme
    // gives ["bugff0000", "dark"]. A renamed, recoloured, added, removed or reordered label
    // changes it, and so does a theme switch. A label without a colour adds just its name.
    QStringList wanted;
    for (const auto& l : labels)
        wanted << to_qstring(l.name) + to_qstring(l.color.value_or(""));
    // A label's chip colours depend on the theme too.
    wanted << (kit::theme().is_dark() ? QStringLiteral("dark") : QStringLiteral("light"));
    // The header shows the chips; the popover shows them again with their remove buttons.
    if (labels_row_->property("shown").toStringList() != wanted) {
        labels_row_->setProperty("shown", wanted);
        // The edit button is taken out of the layout before the row is cleared, so that the same
        // button survives and goes back in behind the new chips. The popover's toggle is connected
        // to this very object.
        labels_row_->layout()->removeWidget(labels_edit_);
        clear_row(labels_row_);
        for (const auto& l : labels) {
            auto* chip = new kit::LabelChip(to_qstring(l.name), labels_row_);
            chip->set_colors(ui::github_rows::label_chip_colors(l.color));
            labels_row_->layout()->addWidget(chip);
        }
        labels_row_->layout()->addWidget(labels_edit_);
    }
    // Added only after the header's comparison, since just the popover's chips have remove buttons
    // that depend on it. When editing becomes unavailable, ["bugff0000", "dark", "1"] turns into
    // one ending in "0": the popover's chips are rebuilt and the header's stay.
    wanted << (editable ? QStringLiteral("1") : QStringLiteral("0"));
    if (label_chips_->property("shown").toStringList() != wanted) {
        label_chips_->setProperty("shown", wanted);
        // A remove button with the keyboard focus is about to go: the popover holds the focus
        // instead of Qt handing it to the window's next control, and gives it to the input
        // once that can take it.
        const QWidget* focused = QApplication::focusWidget();
        if (focused && label_chips_->isAncestorOf(focused))
            labels_content_->setFocus(Qt::OtherFocusReason);
        clear_row(label_chips_);
        for (const auto& l : labels) {
            auto* chip = new kit::LabelChip(to_qstring(l.name), label_chips_);
            chip->set_colors(ui::github_rows::label_chip_colors(l.color));
            // The remove button is present even when the labels cannot be edited; only its enabled
            // state follows `editable`.
            chip->set_removable(true);
            chip->remove_button()->setObjectName(QStringLiteral("pr-label-remove-") +
                                                 to_qstring(l.name));
            chip->set_remove_enabled(editable);
            // The handler needs its own copy of the name: `labels` is a local list that is gone by
            // the time the button is clicked.
            const std::string name = l.name;
            connect(chip, &kit::LabelChip::remove_clicked, this,
                    [this, name] { overview_.people().remove_label(name); });
            label_chips_->layout()->addWidget(chip);
        }
    }
    label_chips_->setVisible(!labels.empty());
    labels_edit_->setObjectName(labels.empty() ? QStringLiteral("pr-labels-edit-inline-empty")
                                               : QStringLiteral("pr-labels-edit-inline"));
    labels_edit_->set_label(labels.empty() ? QStringLiteral("Add labels")
                                           : QStringLiteral("Edit labels"));
    set_enabled_keeping_focus(labels_edit_, editable, labels_row_);
    // The second half of keeping the focus: if the row is holding it when the button can be used,
    // the button gets it back. The label input does the same below, with labels_content_ as the
    // holder.
    if (editable && labels_row_->hasFocus()) labels_edit_->setFocus(Qt::OtherFocusReason);
    // Nothing can be added while the names to choose from load, while a label request runs,
    // or on a closed or merged pull request.
    set_enabled_keeping_focus(label_input_, editable && !loading, labels_content_);
    if (label_input_->isEnabled() && labels_content_->hasFocus()) label_input_->focus_input();
    // The same refusal goes to both lines, while the third line reports a different failure: that
    // of loading the names to choose from.
    show_error(labels_error_, p.labels_error());
    show_error(labels_popover_error_, p.labels_error());
    show_error(label_options_error_, overview_.loads().label_options_error);
    // Typing has already stored its text through the `changed` signal, so the two differ here only
    // when the people state changed the query on its own.
    set_text_if_changed(label_input_, p.label_query());
    const auto suggestions = p.suggested_labels();
    QStringList suggested;
    for (const auto& s : suggestions)
        suggested << to_qstring(s);
    if (label_suggestions_->property("shown").toStringList() != suggested) {
        label_suggestions_->setProperty("shown", suggested);
        clear_row(label_suggestions_);
        // `s` is captured by value in the click handler, so each button keeps its own name after
        // the local list of suggestions is gone.
        for (const auto& s : suggestions) {
            auto* b = button(QStringLiteral("pr-label-suggestion-") + to_qstring(s), to_qstring(s),
                             label_suggestions_, kit::ButtonVariant::Outline);
            // The focus goes back to the input, so more labels can be typed at once; the
            // button goes with the suggestions rebuilt after the add.
            connect(b, &kit::Button::clicked, this, [this, s] {
                label_input_->focus_input();
                overview_.people().add_label(s);
            });
            label_suggestions_->layout()->addWidget(b);
        }
    }
}

} // namespace nubex::workspace::github_pr_page
