#include "workspace/github_pr_page/overview_header.h"

#include "core/utf8.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/label_chip.h"
#include "kit/popover.h"
#include "kit/radio_group.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "markdown/markdown_view.h"
#include "ui/emoji_completion.h"
#include "ui/github_rows.h"
#include "ui/reaction_bar.h"
#include "workspace/github_pr_page/overview_checks.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <chrono>

namespace nubex::workspace::github_pr_page {

using fw::to_qstring;
using api::GithubPullRequestMergeMethod;

namespace {

kit::Label* small_label(const QString& text, QWidget* parent, double rem = 0.8125) {
    auto* l = new kit::Label(text, parent);
    l->set_text_size_rem(rem);
    l->setWordWrap(true);
    return l;
}

kit::Label* heading(const QString& text, QWidget* parent) {
    auto* l = small_label(text, parent, 0.75);
    l->set_bold(true);
    l->set_color_role(&kit::ThemeColors::muted_foreground);
    return l;
}

kit::Button* button(const QString& id, const QString& label, QWidget* parent,
                    kit::ButtonVariant variant = kit::ButtonVariant::Secondary) {
    auto* b = new kit::Button(label, parent);
    b->setObjectName(id);
    b->set_variant(variant);
    b->set_button_size(kit::ButtonSize::Small);
    return b;
}

void show_error(kit::Label* label, const std::optional<std::string>& text) {
    label->setVisible(text.has_value());
    if (!text) return;
    label->setText(to_qstring(*text));
    label->set_color(kit::theme().danger_text());
}

// Replaces the widgets of a flow row with new ones; rows are rebuilt only when their content
// changed, so a click inside a chip never loses its widget mid-signal.
void clear_row(QWidget* row) {
    auto* layout = row->layout();
    while (auto* item = layout->takeAt(0)) {
        if (auto* w = item->widget()) w->deleteLater();
        delete item;
    }
}

QString method_label(GithubPullRequestMergeMethod m) {
    switch (m) {
    case GithubPullRequestMergeMethod::Merge: return QStringLiteral("Create a merge commit");
    case GithubPullRequestMergeMethod::Squash: return QStringLiteral("Squash and merge");
    case GithubPullRequestMergeMethod::Rebase: return QStringLiteral("Rebase and merge");
    }
    return {};
}

QString method_id(GithubPullRequestMergeMethod m) {
    switch (m) {
    case GithubPullRequestMergeMethod::Merge: return QStringLiteral("pr-merge-method-merge");
    case GithubPullRequestMergeMethod::Squash: return QStringLiteral("pr-merge-method-squash");
    case GithubPullRequestMergeMethod::Rebase: return QStringLiteral("pr-merge-method-rebase");
    }
    return {};
}

void set_text_if_changed(kit::TextInput* input, const std::string& text) {
    const QString q = to_qstring(text);
    if (input->text() != q) input->set_text(q);
}

} // namespace

OverviewHeader::OverviewHeader(PrOverview& overview, markdown::MarkdownViewOptions options,
                               QWidget* parent)
    : OverviewRow(parent), overview_(overview) {
    setObjectName(QStringLiteral("github-pr-overview-header"));
    auto* col = new QVBoxLayout(this);
    const int pad = kit::theme().rem_px(1);
    col->setContentsMargins(pad, pad, pad, pad / 2);
    col->setSpacing(kit::theme().rem_px(0.5));

    // Actions: merge, review, update branch, draft.
    auto* actions = new QHBoxLayout;
    merge_button_ = button(QStringLiteral("pr-merge-button"), QStringLiteral("Merge"), this,
                           kit::ButtonVariant::Primary);
    merge_button_->set_icon_path(QStringLiteral("icons/git-merge.svg"));
    review_button_ = button(QStringLiteral("pr-review-button"), QStringLiteral("Review"), this);
    review_button_->set_icon_path(QStringLiteral("icons/eye.svg"));
    update_branch_ = button(QStringLiteral("pr-update-branch"), QStringLiteral("Update branch"), this,
                            kit::ButtonVariant::Ghost);
    draft_toggle_ = button(QStringLiteral("pr-toggle-draft"), {}, this, kit::ButtonVariant::Ghost);
    branches_ = small_label({}, this, 0.875);
    branches_->setObjectName(QStringLiteral("pr-overview-branches"));
    actions->addWidget(branches_, 1);
    actions->addWidget(update_branch_);
    actions->addWidget(draft_toggle_);
    actions->addWidget(review_button_);
    actions->addWidget(merge_button_);
    col->addLayout(actions);
    build_merge_popover();
    build_review_popover();
    connect(update_branch_, &kit::Button::clicked, this, [this] { overview_.merge().update_branch(); });
    connect(draft_toggle_, &kit::Button::clicked, this, [this] {
        if (const auto& d = overview_.details()) overview_.merge().set_draft_state(!d->draft);
    });

    // Labels with their editor.
    col->addWidget(heading(QStringLiteral("Labels"), this));
    auto* labels_line = new QHBoxLayout;
    labels_row_ = new QWidget(this);
    new kit::FlowLayout(labels_row_, 4);
    labels_edit_ = button(QStringLiteral("pr-labels-edit-inline"), QStringLiteral("Edit labels"), this,
                          kit::ButtonVariant::Ghost);
    labels_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    labels_line->addWidget(labels_row_, 1);
    labels_line->addWidget(labels_edit_, 0, Qt::AlignTop);
    col->addLayout(labels_line);
    labels_error_ = small_label({}, this, 0.75);
    col->addWidget(labels_error_);
    labels_popover_ = new kit::Popover(labels_edit_, kit::Corner::TopRight);
    labels_popover_->setObjectName(QStringLiteral("pr-labels-popover"));
    auto* labels_content = new QWidget;
    auto* lc = new QVBoxLayout(labels_content);
    label_input_ = new kit::TextInput(kit::InputMode::SingleLine, labels_content);
    label_input_->setObjectName(QStringLiteral("pr-label-input"));
    label_input_->set_placeholder(QStringLiteral("Add a label..."));
    label_suggestions_ = new QWidget(labels_content);
    new kit::FlowLayout(label_suggestions_, 4);
    lc->addWidget(label_input_);
    lc->addWidget(label_suggestions_);
    labels_content->setMinimumWidth(280);
    labels_popover_->set_content(labels_content);
    connect(labels_edit_, &kit::Button::clicked, labels_popover_, &kit::Popover::toggle);
    connect(label_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_label_query(fw::to_std(t)); });
    connect(label_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().add_label(fw::to_std(label_input_->text())); });

    // Reviewers and assignees.
    auto* people = new QHBoxLayout;
    auto* reviewers_col = new QVBoxLayout;
    reviewers_col->addWidget(heading(QStringLiteral("Reviewers"), this));
    reviewers_row_ = new QWidget(this);
    new kit::FlowLayout(reviewers_row_, 4);
    reviewers_col->addWidget(reviewers_row_);
    reviewer_input_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    reviewer_input_->setObjectName(QStringLiteral("pr-reviewer-input"));
    reviewer_input_->set_placeholder(QStringLiteral("Request a reviewer..."));
    reviewers_col->addWidget(reviewer_input_);
    auto* assignees_col = new QVBoxLayout;
    assignees_col->addWidget(heading(QStringLiteral("Assignees"), this));
    assignees_row_ = new QWidget(this);
    new kit::FlowLayout(assignees_row_, 4);
    assignees_col->addWidget(assignees_row_);
    assignee_input_ = new kit::TextInput(kit::InputMode::SingleLine, this);
    assignee_input_->setObjectName(QStringLiteral("pr-assignee-input"));
    assignee_input_->set_placeholder(QStringLiteral("Assign someone..."));
    assignees_col->addWidget(assignee_input_);
    people->addLayout(reviewers_col, 1);
    people->addLayout(assignees_col, 1);
    col->addLayout(people);
    people_error_ = small_label({}, this, 0.75);
    col->addWidget(people_error_);
    connect(reviewer_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_reviewer_query(fw::to_std(t)); });
    connect(reviewer_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().request_reviewer(fw::to_std(reviewer_input_->text())); });
    connect(assignee_input_, &kit::TextInput::changed, this,
            [this](const QString& t) { overview_.people().set_assignee_query(fw::to_std(t)); });
    connect(assignee_input_, &kit::TextInput::entered, this,
            [this] { overview_.people().add_assignee(fw::to_std(assignee_input_->text())); });

    // Description.
    auto* description_head = new QHBoxLayout;
    description_head->addWidget(heading(QStringLiteral("Description"), this), 1);
    description_edit_ = button({}, {}, this, kit::ButtonVariant::Ghost);
    description_edit_->set_icon_path(QStringLiteral("icons/square-pen.svg"));
    description_edit_->set_tooltip(QStringLiteral("Edit description"));
    description_head->addWidget(description_edit_);
    col->addLayout(description_head);
    description_ = new markdown::MarkdownView(this);
    description_->setObjectName(QStringLiteral("pr-overview-description"));
    description_->set_options(std::move(options));
    col->addWidget(description_);
    description_editor_ = new CommentEditor(QStringLiteral("pr-description-edit"),
                                            QStringLiteral("Edit description..."),
                                            QStringLiteral("Save"), this);
    col->addWidget(description_editor_);
    description_reactions_ = new ui::ReactionBar(QStringLiteral("pr-overview-description"), this);
    description_reactions_->set_options(ui::github_reaction_options());
    PrConversation& conversation = overview_.conversation();
    description_reactions_->set_on_toggle([&conversation](const ui::ReactionToggle& t) {
        conversation.toggle_reaction(fw::to_std(t.subject_id), t.content, t.viewer_has_reacted);
    });
    col->addWidget(description_reactions_);
    connect(description_edit_, &kit::Button::clicked, this,
            [this] { overview_.conversation().start_description_edit(); });
    connect(description_editor_, &CommentEditor::edited, this, [this](const QString& t) {
        overview_.conversation().set_description_text(fw::to_std(t));
    });
    connect(description_editor_, &CommentEditor::submitted, this,
            [this] { overview_.conversation().save_description(); });
    connect(description_editor_, &CommentEditor::cancelled, this,
            [this] { overview_.conversation().cancel_description_edit(); });

    // Checks.
    auto* checks = new QWidget(this);
    checks->setObjectName(QStringLiteral("github-pr-overview-checks"));
    auto* cc = new QVBoxLayout(checks);
    cc->setContentsMargins(0, 0, 0, 0);
    auto* checks_head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    checks_verdict_ = small_label({}, checks, 0.875);
    checks_verdict_->set_bold(true);
    checks_counts_ = small_label({}, checks, 0.75);
    checks_counts_->set_color_role(&kit::ThemeColors::muted_foreground);
    texts->addWidget(checks_verdict_);
    texts->addWidget(checks_counts_);
    checks_head->addLayout(texts, 1);
    checks_toggle_ = button(QStringLiteral("github-pr-overview-checks-toggle"),
                            QStringLiteral("Details"), checks, kit::ButtonVariant::Ghost);
    checks_head->addWidget(checks_toggle_);
    cc->addLayout(checks_head);
    checks_rows_ = new QWidget(checks);
    new QVBoxLayout(checks_rows_);
    checks_rows_->layout()->setContentsMargins(0, 0, 0, 0);
    cc->addWidget(checks_rows_);
    col->addWidget(checks);
    connect(checks_toggle_, &kit::Button::clicked, this, [this] { overview_.toggle_checks(); });

    timeline_state_ = small_label({}, this, 0.8125);
    timeline_state_->setObjectName(QStringLiteral("github-pr-overview-timeline-state"));
    col->addWidget(timeline_state_);
}

void OverviewHeader::build_merge_popover() {
    merge_popover_ = new kit::Popover(merge_button_, kit::Corner::TopRight);
    merge_popover_->setObjectName(QStringLiteral("pr-merge-popover"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pr-merge-popover-content"));
    content->setFixedWidth(520);
    auto* col = new QVBoxLayout(content);
    auto* title = small_label(QStringLiteral("Merge pull request"), content, 0.875);
    title->set_bold(true);
    col->addWidget(title);
    merge_hint_ = small_label(QStringLiteral("Choose how GitHub should merge this pull request."),
                              content, 0.75);
    merge_hint_->set_color_role(&kit::ThemeColors::muted_foreground);
    col->addWidget(merge_hint_);
    merge_methods_ = new kit::RadioGroup(content);
    merge_methods_->setObjectName(QStringLiteral("pr-merge-method-group"));
    col->addWidget(merge_methods_);
    fields_hint_ = small_label(QStringLiteral("Leave the fields empty to let GitHub generate the "
                                              "default commit title and message."),
                               content, 0.75);
    fields_hint_->set_color_role(&kit::ThemeColors::muted_foreground);
    col->addWidget(fields_hint_);
    merge_title_ = new kit::TextInput(kit::InputMode::SingleLine, content);
    merge_title_->setObjectName(QStringLiteral("pr-merge-commit-title"));
    merge_title_->set_placeholder(QStringLiteral("Commit title (optional)"));
    merge_message_ = new kit::TextInput(kit::InputMode::MultiLine, content);
    merge_message_->setObjectName(QStringLiteral("pr-merge-commit-message"));
    merge_message_->set_placeholder(QStringLiteral("Commit message (optional)"));
    merge_message_->setFixedHeight(100);
    col->addWidget(merge_title_);
    col->addWidget(merge_message_);
    merge_text_ = small_label({}, content, 0.75);
    col->addWidget(merge_text_);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    merge_cancel_ = button(QStringLiteral("pr-merge-cancel"), QStringLiteral("Cancel"), content,
                           kit::ButtonVariant::Ghost);
    merge_submit_ = button(QStringLiteral("pr-merge-submit"), QStringLiteral("Merge pull request"),
                           content, kit::ButtonVariant::Primary);
    foot->addWidget(merge_cancel_);
    foot->addWidget(merge_submit_);
    col->addLayout(foot);
    merge_popover_->set_content(content);
    PrMergeState& m = overview_.merge();
    connect(merge_button_, &kit::Button::clicked, this, [this] {
        overview_.merge().set_popover_open(!overview_.merge().popover_open());
    });
    connect(merge_popover_, &kit::Popover::open_changed, this, [this](bool open) {
        if (open != overview_.merge().popover_open()) overview_.merge().set_popover_open(open);
    });
    connect(merge_methods_, &kit::RadioGroup::chosen, &m, &PrMergeState::choose_method);
    connect(merge_title_, &kit::TextInput::changed, this,
            [&m](const QString& t) { m.set_commit_title(fw::to_std(t)); });
    connect(merge_message_, &kit::TextInput::changed, this,
            [&m](const QString& t) { m.set_commit_message(fw::to_std(t)); });
    connect(merge_cancel_, &kit::Button::clicked, &m, &PrMergeState::cancel_merge);
    connect(merge_submit_, &kit::Button::clicked, &m, &PrMergeState::merge_pull_request);
}

void OverviewHeader::build_review_popover() {
    review_popover_ = new kit::Popover(review_button_, kit::Corner::TopRight);
    review_popover_->setObjectName(QStringLiteral("pr-review-popover"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pr-review-popover-content"));
    content->setFixedWidth(500);
    auto* col = new QVBoxLayout(content);
    auto* title = small_label(QStringLiteral("Submit review"), content, 0.875);
    title->set_bold(true);
    col->addWidget(title);
    review_body_ = new kit::TextInput(kit::InputMode::MultiLine, content);
    review_body_->setObjectName(QStringLiteral("pr-review-body"));
    review_body_->set_placeholder(QStringLiteral("Add an overall review comment..."));
    review_body_->setFixedHeight(100);
    col->addWidget(new ui::GithubEmojiInput(review_body_, content));
    review_decisions_ = new kit::RadioGroup(content);
    review_decisions_->setObjectName(QStringLiteral("pr-review-decision-group"));
    col->addWidget(review_decisions_);
    review_text_ = small_label({}, content, 0.75);
    col->addWidget(review_text_);
    auto* foot = new QHBoxLayout;
    foot->addStretch(1);
    review_cancel_ = button(QStringLiteral("pr-review-cancel"), QStringLiteral("Cancel"), content,
                            kit::ButtonVariant::Ghost);
    review_submit_ = button(QStringLiteral("pr-review-submit"), QStringLiteral("Submit review"),
                            content, kit::ButtonVariant::Primary);
    foot->addWidget(review_cancel_);
    foot->addWidget(review_submit_);
    col->addLayout(foot);
    review_popover_->set_content(content);
    PrPeopleState& p = overview_.people();
    connect(review_button_, &kit::Button::clicked, this, [this] {
        overview_.people().set_review_popover_open(!overview_.people().review_popover_open());
    });
    connect(review_popover_, &kit::Popover::open_changed, this, [this](bool open) {
        if (open != overview_.people().review_popover_open()) {
            overview_.people().set_review_popover_open(open);
        }
    });
    connect(review_decisions_, &kit::RadioGroup::chosen, &p, &PrPeopleState::choose_review_event);
    connect(review_body_, &kit::TextInput::changed, this,
            [&p](const QString& t) { p.set_review_body(fw::to_std(t)); });
    connect(review_cancel_, &kit::Button::clicked, &p, &PrPeopleState::cancel_review);
    connect(review_submit_, &kit::Button::clicked, &p, &PrPeopleState::submit_review);
}

void OverviewHeader::sync(const TimelineEntry*, bool, bool) {
    const auto& details = overview_.details();
    const PrConversation& c = overview_.conversation();
    if (details) {
        branches_->setText(to_qstring(details->head_ref_name + "  \u2192  " + details->base_ref_name));
        description_edit_->setObjectName(QStringLiteral("pr-description-edit-%1").arg(details->number));
    }
    sync_chips();

    // Description and its reactions.
    const std::string body = details && details->body ? *details->body : std::string();
    const bool editing = c.description_editing();
    description_->setVisible(!editing);
    if (body != shown_description_ || shown_description_.empty()) {
        shown_description_ = body;
        description_->set_markdown(body.empty() ? "*No description provided.*" : body);
    }
    description_editor_->setVisible(editing);
    if (editing) {
        description_editor_->show_state(c.description_text(), c.description_saving(),
                                        c.conversation_locked(), c.description_error());
    }
    description_edit_->setEnabled(details && !c.conversation_locked());
    if (details) {
        description_reactions_->set_subject_id(to_qstring(details->node_id));
        description_reactions_->set_reactions(ui::reaction_items(details->reactions));
    }
    description_reactions_->set_disabled(c.reaction_pending());
    const auto& err = c.reaction_error();
    description_reactions_->set_error(details && err && err->first == details->node_id
                                          ? std::optional<QString>(to_qstring(err->second))
                                          : std::nullopt);

    sync_merge();
    sync_review();
    sync_checks();

    // The timeline's load state under everything.
    QStringList lines;
    for (const auto& l : overview_.load_error_lines()) lines << to_qstring(l);
    if (overview_.timeline().empty()) {
        lines << (overview_.timeline_loading() ? QStringLiteral("Loading timeline...")
                                               : QStringLiteral("No timeline activity yet"));
    }
    timeline_state_->setVisible(!lines.isEmpty());
    timeline_state_->setText(lines.join(QLatin1Char('\n')));
    if (!overview_.load_error_lines().empty()) timeline_state_->set_color(kit::theme().danger_text());
    else timeline_state_->set_color_role(&kit::ThemeColors::muted_foreground);
}

void OverviewHeader::sync_chips() {
    const PrPeopleState& p = overview_.people();
    const auto& details = p.details();
    // Labels.
    std::vector<api::GithubPullRequestLabel> labels = details ? details->labels
                                                              : std::vector<api::GithubPullRequestLabel>{};
    const bool editable = p.labels_editable();
    QStringList wanted;
    for (const auto& l : labels) wanted << to_qstring(l.name) + to_qstring(l.color.value_or(""));
    wanted << (editable ? QStringLiteral("1") : QStringLiteral("0"));
    if (labels_row_->property("shown").toStringList() != wanted) {
        labels_row_->setProperty("shown", wanted);
        clear_row(labels_row_);
        for (const auto& l : labels) {
            auto* chip = new kit::LabelChip(to_qstring(l.name), labels_row_);
            chip->set_colors(ui::github_rows::label_chip_colors(l.color));
            chip->set_removable(true);
            chip->remove_button()->setObjectName(QStringLiteral("pr-label-remove-") + to_qstring(l.name));
            chip->set_remove_enabled(editable);
            const std::string name = l.name;
            connect(chip, &kit::LabelChip::remove_clicked, this,
                    [this, name] { overview_.people().remove_label(name); });
            labels_row_->layout()->addWidget(chip);
        }
    }
    labels_edit_->setObjectName(labels.empty() ? QStringLiteral("pr-labels-edit-inline-empty")
                                               : QStringLiteral("pr-labels-edit-inline"));
    labels_edit_->set_label(labels.empty() ? QStringLiteral("Add labels") : QStringLiteral("Edit labels"));
    labels_edit_->setEnabled(editable);
    show_error(labels_error_, p.labels_error());
    set_text_if_changed(label_input_, p.label_query());
    const auto suggestions = p.suggested_labels();
    QStringList suggested;
    for (const auto& s : suggestions) suggested << to_qstring(s);
    if (label_suggestions_->property("shown").toStringList() != suggested) {
        label_suggestions_->setProperty("shown", suggested);
        clear_row(label_suggestions_);
        for (const auto& s : suggestions) {
            auto* b = button(QStringLiteral("pr-label-suggestion-") + to_qstring(s), to_qstring(s),
                             label_suggestions_, kit::ButtonVariant::Outline);
            connect(b, &kit::Button::clicked, this, [this, s] { overview_.people().add_label(s); });
            label_suggestions_->layout()->addWidget(b);
        }
    }

    // People.
    auto people_row = [this](QWidget* row, const std::vector<api::GithubPullRequestFilterOptionUser>& users,
                             const QString& prefix, bool reviewers) {
        QStringList shown;
        for (const auto& u : users) shown << to_qstring(u.login);
        if (row->property("shown").toStringList() == shown && !shown.isEmpty()) return;
        row->setProperty("shown", shown);
        clear_row(row);
        if (users.empty()) {
            row->layout()->addWidget(small_label(reviewers ? QStringLiteral("No reviewers")
                                                           : QStringLiteral("No assignees"),
                                                 row, 0.8125));
            return;
        }
        for (const auto& u : users) {
            auto* chip = new kit::LabelChip(to_qstring(u.login), row);
            chip->set_avatar(to_qstring(u.login), to_qstring(u.avatar_url.value_or("")));
            chip->set_removable(true);
            chip->remove_button()->setObjectName(prefix + to_qstring(u.login));
            const std::string login = u.login;
            connect(chip, &kit::LabelChip::remove_clicked, this, [this, login, reviewers] {
                if (reviewers) overview_.people().remove_requested_reviewer(login);
                else overview_.people().remove_assignee(login);
            });
            row->layout()->addWidget(chip);
        }
    };
    static const std::vector<api::GithubPullRequestFilterOptionUser> none;
    people_row(reviewers_row_, details ? details->requested_reviewers : none,
               QStringLiteral("pr-reviewer-remove-"), true);
    people_row(assignees_row_, details ? details->assignees : none,
               QStringLiteral("pr-assignee-remove-"), false);
    set_text_if_changed(reviewer_input_, p.reviewer_query());
    set_text_if_changed(assignee_input_, p.assignee_query());
    reviewer_input_->setEnabled(!p.people_updating());
    assignee_input_->setEnabled(!p.people_updating());
    show_error(people_error_, p.people_error());
}

void OverviewHeader::sync_merge() {
    const PrMergeState& m = overview_.merge();
    const auto& details = overview_.details();
    merge_button_->setVisible(!details || !details->draft);
    merge_button_->setEnabled(details.has_value());
    merge_button_->set_selected(m.popover_open());
    update_branch_->setEnabled(details.has_value());
    update_branch_->set_loading(m.updating_branch());
    draft_toggle_->setVisible(details.has_value());
    draft_toggle_->set_label(details && details->draft ? QStringLiteral("Ready for review")
                                                       : QStringLiteral("Convert to draft"));
    draft_toggle_->set_loading(m.draft_updating());
    if (m.popover_open() != merge_popover_->is_open()) {
        if (m.popover_open()) merge_popover_->open();
        else merge_popover_->close_popover();
    }
    const auto& r = m.readiness();
    const bool methods_shown = r && !r->available_methods.empty() &&
                               (r->status == api::GithubPullRequestMergeReadinessStatus::Ready ||
                                r->status == api::GithubPullRequestMergeReadinessStatus::Blocked);
    merge_methods_->setVisible(methods_shown);
    merge_hint_->setVisible(methods_shown);
    fields_hint_->setVisible(m.commit_fields_shown());
    if (r) {
        std::vector<kit::RadioItem> items;
        std::optional<int> checked;
        for (std::size_t i = 0; i < r->available_methods.size(); ++i) {
            const auto method = r->available_methods[i];
            items.push_back({method_id(method), method_label(method), false, {}});
            if (method == m.merge_method()) checked = static_cast<int>(i);
        }
        merge_methods_->set_items(std::move(items));
        merge_methods_->set_checked(checked);
    }
    merge_title_->setVisible(m.commit_fields_shown());
    merge_message_->setVisible(m.commit_fields_shown());
    set_text_if_changed(merge_title_, m.commit_title());
    set_text_if_changed(merge_message_, m.commit_message());
    const bool dark = kit::theme().is_dark();
    std::optional<std::pair<std::string, kit::Hsla>> line;
    if (m.merge_error()) line = {{*m.merge_error(), kit::theme().danger_text()}};
    else if (m.readiness_error()) line = {{*m.readiness_error(), kit::theme().danger_text()}};
    else if (m.readiness_loading() && !r) line = {{"Checking merge readiness...", kit::theme().colors().muted_foreground}};
    else if (r) {
        const bool ready = r->status == api::GithubPullRequestMergeReadinessStatus::Ready;
        line = {{r->message, ready ? kit::theme().colors().muted_foreground
                                   : (dark ? kit::hsl_deg(30, 85, 58) : kit::hsl_deg(28, 90, 45))}};
    }
    merge_text_->setVisible(line.has_value());
    if (line) {
        merge_text_->setText(to_qstring(line->first));
        merge_text_->set_color(line->second);
    }
    merge_submit_->setEnabled(!m.submit_disabled());
    merge_submit_->set_loading(m.merging());
    merge_cancel_->setEnabled(!m.merging());
}

void OverviewHeader::sync_review() {
    const PrPeopleState& p = overview_.people();
    const auto& details = overview_.details();
    review_button_->setEnabled(details.has_value());
    review_button_->set_selected(p.review_popover_open());
    if (p.review_popover_open() != review_popover_->is_open()) {
        if (p.review_popover_open()) {
            review_popover_->open();
            review_body_->focus_input();
        } else {
            review_popover_->close_popover();
        }
    }
    const bool author = p.viewer_is_author();
    review_decisions_->set_items(
        {{QStringLiteral("pr-review-decision-comment"), QStringLiteral("Comment"), false, {}},
         {QStringLiteral("pr-review-decision-approve"), QStringLiteral("Approve"), author,
          author ? QStringLiteral("Pull request authors cannot approve their own pull requests.")
                 : QString()},
         {QStringLiteral("pr-review-decision-request-changes"), QStringLiteral("Request changes"),
          author,
          author ? QStringLiteral(
                       "Pull request authors cannot request changes on their own pull requests.")
                 : QString()}});
    review_decisions_->set_checked(static_cast<int>(p.review_event()));
    set_text_if_changed(review_body_, p.review_body());
    show_error(review_text_, p.review_error());
    review_submit_->setEnabled(!p.review_submit_disabled());
    review_submit_->set_loading(p.submitting_review());
    review_cancel_->setEnabled(!p.submitting_review());
}

void OverviewHeader::sync_checks() {
    const auto& checks = overview_.checks();
    api::GithubPullRequestChecksSummary empty;
    const auto& s = checks ? *checks : empty;
    checks_verdict_->setText(to_qstring(checks_verdict(s)));
    checks_counts_->setText(to_qstring(checks_counts(s)));
    const bool expanded = overview_.checks_expanded();
    checks_toggle_->set_label(expanded ? QStringLiteral("Hide") : QStringLiteral("Details"));
    checks_rows_->setVisible(expanded);
    if (!expanded) return;
    const auto rows = build_check_rows(s, std::chrono::system_clock::now());
    QStringList shown;
    for (const auto& r : rows) shown << to_qstring(r.id + r.duration.value_or(""));
    if (checks_rows_->property("shown").toStringList() == shown && !shown.isEmpty()) return;
    checks_rows_->setProperty("shown", shown);
    clear_row(checks_rows_);
    if (rows.empty()) {
        checks_rows_->layout()->addWidget(
            small_label(QStringLiteral("GitHub has not reported individual check details."), checks_rows_));
        return;
    }
    for (const auto& r : rows) {
        std::string text = r.name;
        if (r.duration) text += " - " + *r.duration;
        if (r.detail) text += " \u2022 " + *r.detail;
        const char* mark = r.state == api::GithubCheckState::Success   ? "\u2713 "
                           : r.state == api::GithubCheckState::Failure ? "\u2717 "
                                                                       : "\u2022 ";
        auto* row = button(QStringLiteral("github-pr-overview-check-row-") + to_qstring(r.id),
                           to_qstring(mark + text), checks_rows_, kit::ButtonVariant::Ghost);
        row->setEnabled(r.url.has_value());
        const auto url = r.url;
        // Third-party CI sends any text here: only the platform's URL opening, which takes
        // web and mail links alone, ever sees it.
        connect(row, &kit::Button::clicked, this, [this, url] {
            if (url) overview_.open_link(*url);
        });
        checks_rows_->layout()->addWidget(row);
    }
}

} // namespace nubex::workspace::github_pr_page
