/*
 * Builds a merge and a review trigger, each with a popover form, and keeps both in step with the
 * page's model. Input goes one way: a click, choice or keystroke calls a setter or an action on
 * the merge or people state. Display comes back the other way: the overview's changed signal or a
 * theme change runs sync, which rewrites the widgets from the model. The model's flag decides
 * whether a popover is open, and comparing before writing keeps the two directions from echoing
 * each other. Both forms must be built before the first sync, which uses their widgets without
 * null checks.
 */
#include "workspace/github_pr_page/overview/overview_actions.h"

#include "framework/strings.h"
#include "kit/button.h"
#include "kit/label.h"
#include "kit/popover.h"
#include "kit/radio_group.h"
#include "kit/spinner.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "ui/emoji_completion.h"
#include "ui/unsent_text_dialog.h"
#include "workspace/github_pr_page/overview/overview.h"
#include "workspace/github_pr_page/overview/overview_controls.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nubex::workspace::github_pr_page {

using api::GithubPullRequestMergeMethod;
using fw::to_qstring;

namespace {

// Gives the text of a method's radio row. There is no default case, so a compiler that warns about
// unhandled enumerators points here when one is added; a value outside the three gives an empty
// string.
QString method_label(GithubPullRequestMergeMethod m) {
    switch (m) {
    case GithubPullRequestMergeMethod::Merge:
        return QStringLiteral("Create a merge commit");
    case GithubPullRequestMergeMethod::Squash:
        return QStringLiteral("Squash and merge");
    case GithubPullRequestMergeMethod::Rebase:
        return QStringLiteral("Rebase and merge");
    }
    return {};
}

// Gives the object name of the same row. sync_merge uses both functions for each method, so a new
// enumerator needs a case in each of them, or its row has no name or no text.
QString method_id(GithubPullRequestMergeMethod m) {
    switch (m) {
    case GithubPullRequestMergeMethod::Merge:
        return QStringLiteral("pr-merge-method-merge");
    case GithubPullRequestMergeMethod::Squash:
        return QStringLiteral("pr-merge-method-squash");
    case GithubPullRequestMergeMethod::Rebase:
        return QStringLiteral("pr-merge-method-rebase");
    }
    return {};
}

} // namespace

OverviewActions::OverviewActions(PrOverview& overview, QWidget* parent)
    : QWidget(parent), overview_(overview) {
    setObjectName(QStringLiteral("pr-overview-actions"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kit::theme().rem_px(0.5));
    merge_button_ = button(QStringLiteral("pr-merge-button"), QStringLiteral("Merge"), this,
                           kit::ButtonVariant::Primary);
    merge_button_->set_icon_path(QStringLiteral("icons/git-merge.svg"));
    review_button_ = button(QStringLiteral("pr-review-button"), QStringLiteral("Review"), this);
    review_button_->set_icon_path(QStringLiteral("icons/eye.svg"));
    // Both open a popover: the chevron after the label says so.
    for (kit::Button* trigger : {merge_button_, review_button_})
        trigger->set_trailing_icon_path(QStringLiteral("icons/chevron-down.svg"));
    row->addWidget(merge_button_);
    row->addWidget(review_button_);
    // The builders anchor their popovers to the two buttons and connect to them, so the buttons
    // have to exist by now.
    build_merge_popover();
    build_review_popover();
    connect(&overview_, &PrOverview::changed, this, &OverviewActions::sync);
    // The status line's colours are computed from the theme and set as plain values, so a theme
    // change has to run the sync again to replace them.
    connect(&kit::theme(), &kit::Theme::changed, this, &OverviewActions::sync);
    // The signals report only later changes; this call shows the state the model has now.
    sync();
}

void OverviewActions::sync() {
    sync_merge();
    sync_review();
}

void OverviewActions::build_merge_popover() {
    merge_popover_ = new kit::Popover(merge_button_, kit::Corner::TopRight);
    merge_popover_->setObjectName(QStringLiteral("pr-merge-popover"));
    // The content starts without a parent and is handed to the popover by set_content once it is
    // filled.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pr-merge-popover-content"));
    content->setFixedWidth(520);
    auto* col = new QVBoxLayout(content);
    auto* title = small_label(QStringLiteral("Merge pull request"), content, 0.875);
    title->setObjectName(QStringLiteral("pr-merge-popover-title"));
    title->set_weight(500);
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
    checking_ = new QWidget(content);
    auto* checking = new QHBoxLayout(checking_);
    checking->setContentsMargins(0, 0, 0, 0);
    checking->addWidget(new kit::Spinner(checking_));
    auto* checking_text =
        small_label(QStringLiteral("Checking merge readiness..."), checking_, 0.75);
    checking_text->set_color_role(&kit::ThemeColors::muted_foreground);
    checking->addWidget(checking_text, 1);
    // Built after the fields but inserted at index 1, so it stands right below the title and above
    // the hint and the methods.
    col->insertWidget(1, checking_);
    // Starts empty. sync_merge fills it with an error or the readiness message and hides it when
    // there is neither.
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
    // Handlers below capture this reference, so the merge state has to outlive their connections.
    // Where it is also the context object, Qt drops the connection when the state is destroyed;
    // the others end with this widget.
    PrMergeState& m = overview_.merge();
    // The click toggles only the model's flag. The popover itself is opened or closed by
    // sync_merge, which compares it with that flag.
    connect(merge_button_, &kit::Button::clicked, this,
            [this] { overview_.merge().set_popover_open(!overview_.merge().popover_open()); });
    // A popover closed by its trigger going tells the model while this widget is half destroyed:
    // its model is the context, not this widget.
    connect(merge_popover_, &kit::Popover::open_changed, &m, [&m](bool open) {
        // When sync_merge caused the change, the flag already agrees and nothing is written back.
        // When the popover closes by itself, open is false while the flag is still true, and the
        // model is told.
        if (open != m.popover_open()) m.set_popover_open(open);
    });
    connect(merge_methods_, &kit::RadioGroup::chosen, &m, &PrMergeState::choose_method);
    // Each edit goes straight to the model, because sync_merge writes the model's text back to the
    // field and would otherwise bring back an older one.
    connect(merge_title_, &kit::TextInput::changed, this,
            [&m](const QString& t) { m.set_commit_title(fw::to_std(t)); });
    connect(merge_message_, &kit::TextInput::changed, this,
            [&m](const QString& t) { m.set_commit_message(fw::to_std(t)); });
    connect(merge_cancel_, &kit::Button::clicked, &m, &PrMergeState::cancel_merge);
    // Nothing is checked at this connection; it relies on sync_merge disabling the button while
    // submit_disabled() holds.
    connect(merge_submit_, &kit::Button::clicked, &m, &PrMergeState::merge_pull_request);
}

void OverviewActions::build_review_popover() {
    // Same pattern as the merge form: the click toggles the model's flag, sync_review moves the
    // popover, and open_changed reports a close that came from the popover, with the model as
    // context.
    review_popover_ = new kit::Popover(review_button_, kit::Corner::TopRight);
    review_popover_->setObjectName(QStringLiteral("pr-review-popover"));
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pr-review-popover-content"));
    content->setFixedWidth(500);
    auto* col = new QVBoxLayout(content);
    auto* title = small_label(QStringLiteral("Submit review"), content, 0.875);
    title->setObjectName(QStringLiteral("pr-review-popover-title"));
    title->set_weight(500);
    col->addWidget(title);
    review_body_ = new kit::TextInput(kit::InputMode::MultiLine, content);
    review_body_->setObjectName(QStringLiteral("pr-review-body"));
    review_body_->set_placeholder(QStringLiteral("Add an overall review comment..."));
    review_body_->setFixedHeight(100);
    // The layout gets the emoji wrapper, while review_body_ keeps pointing to the input inside it,
    // which is what the handlers and sync_review read and write.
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
    connect(review_popover_, &kit::Popover::open_changed, &p, [&p](bool open) {
        if (open != p.review_popover_open()) p.set_review_popover_open(open);
    });
    connect(review_decisions_, &kit::RadioGroup::chosen, &p, &PrPeopleState::choose_review_event);
    connect(review_body_, &kit::TextInput::changed, this,
            [&p](const QString& t) { p.set_review_body(fw::to_std(t)); });
    // Cancel drops the review's text, after asking when there is some; Keep editing goes
    // back to the form.
    connect(review_cancel_, &kit::Button::clicked, this, [this] {
        // The callbacks may run after the people state is gone. A QPointer turns null when its
        // object is destroyed, so each callback tests it first, and neither captures this widget.
        QPointer<PrPeopleState> people(&overview_.people());
        ui::cancel_composer(
            review_cancel_, people->has_unsent_text(),
            [people] {
                if (people) people->cancel_review();
            },
            [people] {
                // Sets the flag again in case the popover closed while the question was shown; if
                // it is still open, sync_review finds both equal and leaves it alone.
                if (people) people->set_review_popover_open(true);
            });
    });
    connect(review_submit_, &kit::Button::clicked, &p, &PrPeopleState::submit_review);
    // Ctrl+Enter submits only what the enabled Submit review would.
    connect(review_body_, &kit::TextInput::entered, &p, [&p](bool secondary) {
        // The shortcut does not go through the button, so the button's disabled state does not
        // hold it back and the condition has to be tested here.
        if (secondary && !p.review_submit_disabled()) p.submit_review();
    });
}

// Rewrites the merge trigger and form from the model. It runs on every change, with the popover
// open or closed, so each step must be harmless when nothing differs.
void OverviewActions::sync_merge() {
    const PrMergeState& m = overview_.merge();
    const auto& details = overview_.details();
    // A draft cannot be merged: no trigger at all. Before the details arrive it is disabled.
    merge_button_->setVisible(!details || !details->draft);
    merge_button_->setEnabled(details.has_value());
    merge_button_->set_selected(m.popover_open());
    // The popover is touched only when it disagrees with the flag, so a sync caused by typing in
    // the form leaves it as it is.
    if (m.popover_open() != merge_popover_->is_open()) {
        if (m.popover_open())
            merge_popover_->open();
        else
            merge_popover_->close_popover();
    }
    const auto& r = m.readiness();
    merge_methods_->setVisible(m.methods_shown());
    merge_hint_->setVisible(m.methods_shown());
    fields_hint_->setVisible(m.commit_fields_shown());
    // Without a readiness result the group keeps its earlier rows; whether they are seen depends
    // on methods_shown() above.
    if (r) {
        std::vector<kit::RadioItem> items;
        std::optional<int> checked;
        for (std::size_t i = 0; i < r->available_methods.size(); ++i) {
            const auto method = r->available_methods[i];
            items.push_back({method_id(method), method_label(method), false, {}});
            // The checked value is a row number, not the enumerator. With the available methods
            // Squash and Rebase and Rebase chosen, it is 1. If the chosen method is not available,
            // it stays empty and no row is marked.
            if (method == m.merge_method()) checked = static_cast<int>(i);
        }
        merge_methods_->set_items(std::move(items));
        // Set after the items, because the number refers to a row of the new list.
        merge_methods_->set_checked(checked);
    }
    merge_title_->setVisible(m.commit_fields_shown());
    merge_message_->setVisible(m.commit_fields_shown());
    set_text_if_changed(merge_title_, m.commit_title());
    set_text_if_changed(merge_message_, m.commit_message());
    const bool dark = kit::theme().is_dark();
    // The spinner is for a check without an earlier result. While a result is being refreshed, the
    // old one stays in view instead.
    checking_->setVisible(m.readiness_loading() && !r);
    // At most one line is shown: the merge error first, then the readiness error, then the
    // readiness message. A merge that fails although the status is Ready therefore shows its error
    // and not the ready message.
    std::optional<std::pair<std::string, kit::Hsla>> line;
    if (m.merge_error())
        line = {{*m.merge_error(), kit::theme().danger_text()}};
    else if (m.readiness_error())
        line = {{*m.readiness_error(), kit::theme().danger_text()}};
    else if (r) {
        const bool ready = r->status == api::GithubPullRequestMergeReadinessStatus::Ready;
        // Ready is muted; every other status is orange, lighter on a dark theme (lightness 58
        // against 45) to stand out from the background.
        line = {{r->message, ready ? kit::theme().colors().muted_foreground
                                   : (dark ? kit::hsl_deg(30, 85, 58) : kit::hsl_deg(28, 90, 45))}};
    }
    merge_text_->setVisible(line.has_value());
    if (line) {
        merge_text_->setText(to_qstring(line->first));
        merge_text_->set_color(line->second);
    }
    // A disabled widget cannot keep the keyboard focus in Qt, so this goes through the helper,
    // which also gets the popover, rather than a plain setEnabled.
    set_enabled_keeping_focus(merge_submit_, !m.submit_disabled(), merge_popover_);
    merge_submit_->set_loading(m.merging());
    // Cancel is locked only while the merge is running; a merge that cannot be submitted can still
    // be cancelled.
    set_enabled_keeping_focus(merge_cancel_, !m.merging(), merge_popover_);
}

// Rewrites the review trigger and form from the model. Unlike the merge trigger, this one stays
// visible for a draft and is only disabled until the details arrive.
void OverviewActions::sync_review() {
    const PrPeopleState& p = overview_.people();
    const auto& details = overview_.details();
    review_button_->setEnabled(details.has_value());
    review_button_->set_selected(p.review_popover_open());
    if (p.review_popover_open() != review_popover_->is_open()) {
        if (p.review_popover_open()) {
            review_popover_->open();
            // Focus moves only on the step from closed to open. Doing it on every sync would pull
            // the focus out of the decision rows or the buttons at each change.
            review_body_->focus_input();
        } else {
            review_popover_->close_popover();
        }
    }
    const bool author = p.viewer_is_author();
    // The rows are set again on each sync because they depend on whether the viewer is the author:
    // then Approve and Request changes are disabled with a reason, and Comment stays available.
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
    // The enumerator's value serves as the row number, so the rows above must keep the order of
    // the enum.
    review_decisions_->set_checked(static_cast<int>(p.review_event()));
    set_text_if_changed(review_body_, p.review_body());
    show_error(review_text_, p.review_error());
    set_enabled_keeping_focus(review_submit_, !p.review_submit_disabled(), review_popover_);
    review_submit_->set_loading(p.submitting_review());
    set_enabled_keeping_focus(review_cancel_, !p.submitting_review(), review_popover_);
}

} // namespace nubex::workspace::github_pr_page
