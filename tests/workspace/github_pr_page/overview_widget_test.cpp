/*
 * Drives the whole Overview widget with mouse and keys against a scripted backend, and checks both
 * what is on screen and what PrOverview holds or has sent. The fixture fills a PrOverview with
 * records, shows an OverviewWidget on it inside a kit::Root, and finds the parts by object name.
 * Changes go either through the widget or straight into PrOverview, and settle() lets requests and
 * redrawing finish before anything is checked. The list creates rows as they are scrolled to, so a
 * test brings a row into view before it uses the row's controls. Answers are registered by method
 * and path ahead of the action that needs them.
 */
#include "workspace/github_pr_page/overview/overview_widget.h"

#include "workspace/github_pr_page/confirm_dialogs.h"
#include "workspace/github_pr_page/overview/overview_actions.h"
#include "workspace/github_pr_page/overview/overview_cards.h"

#include "core/drawn_line.h"
#include "framework/fake_platform.h"
#include "kit/avatar.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/label.h"
#include "kit/radio_group.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/theme.h"
#include "kit/widget_list.h"
#include "markdown/markdown_view.h"
#include "pr_test_support.h"

#include <QApplication>

#include <algorithm>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;

namespace {

constexpr const char* PR = test::PR_PATH;
constexpr const char* ISSUE_COMMENTS = test::ISSUE_COMMENTS_PATH;

// The pull request all tests start from. Its number 5 is part of object names such as
// "pr-description-edit-5". "MonaLisa" is asked for a review and is also the viewer, whom SetUp
// signs in as "monalisa", so comparisons of the two must ignore case. No state is set, and the
// tests treat the result as open.
api::GithubPullRequestDetails details() {
    api::GithubPullRequestDetails d;
    d.number = 5;
    d.node_id = "PR_5";
    d.title = "Add the Overview tab";
    d.head_sha = "shown-head";
    d.head_ref_name = "feature/overview";
    d.base_ref_name = "main";
    d.author.login = "octocat";
    d.body = "## Summary\n\nAdds the **Overview** tab.\n\n| part | state |\n|---|---|\n| timeline | done |\n| merge | done |\n\n```cpp\nint main() { return 0; }\n```\n";
    d.labels = {{"enhancement", "a2eeef"}, {"ui", "d4c5f9"}};
    d.requested_reviewers = {{"MonaLisa", std::nullopt}};
    d.assignees = {{"octocat", std::nullopt}};
    d.reactions = {{api::GithubReactionContent::Hooray, 3, false}};
    return d;
}

// Comments 100, 101 and 102, written at 10:00, 11:00 and 12:00. Only 101 is MonaLisa's, which
// makes it the one the viewer may edit or delete; the other two are octocat's.
std::vector<api::GithubPullRequestIssueComment> comments() {
    std::vector<api::GithubPullRequestIssueComment> out;
    const char* bodies[] = {"Looks great :tada: but see the table below.\n\n| a | b |\n|---|---|\n| 1 | 2 |",
                            "Could we keep the **scroll position** when a comment arrives?",
                            "Done in the last commit."};
    for (int i = 0; i < 3; ++i) {
        api::GithubPullRequestIssueComment c;
        c.id = 100 + i;
        c.node_id = "IC_" + std::to_string(100 + i);
        c.body = bodies[i];
        // The loop index is the last digit of the hour, so this makes valid times only for fewer
        // than ten comments.
        c.created_at = "2024-06-01T1" + std::to_string(i) + ":00:00Z";
        c.user = api::GithubPullRequestIssueCommentUser{i == 1 ? "MonaLisa" : "octocat", std::nullopt};
        c.reactions = {{api::GithubReactionContent::ThumbsUp, static_cast<std::uint64_t>(i + 1), false}};
        out.push_back(c);
    }
    return out;
}

// The times 08:30 and 11:30 put one commit before all the comments and the other between comments
// 101 and 102, so the timeline has to mix the two kinds.
std::vector<api::GithubPullRequestCommit> commits() {
    std::vector<api::GithubPullRequestCommit> out;
    for (int i = 0; i < 2; ++i) {
        api::GithubPullRequestCommit c;
        // One letter and 39 fixed characters make a sha of 40. Rows are named by its first seven,
        // so the first commit's row ends in "a1c2d3e".
        c.sha = std::string(i ? "b" : "a") + "1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b9c0";
        c.message = i ? "Keep the scroll position\n\nbody" : "Add the timeline";
        c.committed_at = i ? "2024-06-01T11:30:00Z" : "2024-06-01T08:30:00Z";
        c.author = api::GithubPullRequestCommitUser{"octocat", std::nullopt};
        out.push_back(c);
    }
    return out;
}

// Every comment lies on the same path and line; what sets them apart is the id, the author, the
// time and the comment they answer.
api::GithubPullRequestReviewComment review_comment(std::uint64_t id, std::optional<std::uint64_t> reply_to,
                                                   const std::string& login, const std::string& body,
                                                   const std::string& at) {
    api::GithubPullRequestReviewComment rc;
    rc.id = id;
    rc.node_id = "RC_" + std::to_string(id);
    rc.in_reply_to_id = reply_to;
    rc.path = "src/app/main.cpp";
    rc.line = 3;
    rc.body = body;
    rc.created_at = at;
    rc.user.login = login;
    return rc;
}

// Thread 300 (MonaLisa's) with a reply by octocat and a blank one by the viewer in other
// letter case; thread 400 (octocat's) without replies.
std::vector<api::GithubPullRequestReviewComment> threads() {
    // Reply 302 answers 301, not the head 300, so it appears under 300 only if the chain is
    // followed to its end. Reply 301 is the one comment here with a reaction, which lets a test
    // check that a change stays with that reply.
    auto r301 = review_comment(301, 300, "octocat", "Agreed.", "2024-06-01T12:40:00Z");
    r301.reactions = {{api::GithubReactionContent::ThumbsUp, 2, false}};
    return {review_comment(300, std::nullopt, "MonaLisa", "Why zero?", "2024-06-01T12:30:00Z"), r301,
            review_comment(302, 301, "MONALISA", "   ", "2024-06-01T12:50:00Z"),
            review_comment(400, std::nullopt, "octocat", "Typo here.", "2024-06-01T12:35:00Z")};
}

// Owns the model and the window. widget_ is a plain pointer into the window's widget tree, valid
// only while root_ lives. The helpers look widgets up again by name on each call, because rows and
// chips may be rebuilt whenever the data changes.
class OverviewWidgetTest : public test::BackendTest {
protected:
    // open() names the pull request before any of its data is set, and the widget is built on a
    // model that is already filled. Tests that change the data afterwards therefore also check
    // that the widget follows the model.
    void SetUp() override {
        overview_ = std::make_unique<PrOverview>(client());
        overview_->open(PrRef{"octo", "app", 5});
        overview_->set_details(details());
        overview_->set_commits(commits());
        overview_->conversation().set_conversation(comments(), {}, {});
        overview_->people().set_viewer_login("monalisa");
        widget_ = new OverviewWidget(*overview_, {});
        root_ = test::show_in_root(widget_, {1000, 700});
        settle();
    }
    // The window goes first, because its widgets were given a reference to overview_ and must not
    // outlive it. Events still queued are then handled while overview_ exists.
    void TearDown() override {
        root_.reset();
        QApplication::processEvents();
    }
    // Rows scrolled away linger hidden until their deletion runs: the widget on screen first.
    template <typename T = QWidget> T* find(const QString& name) {
        // Falls back to the first hidden match, so a result that is not null does not mean that
        // the widget is on screen; shown() asks that. Null means that the window has no widget of
        // that name and type at all, which some tests rely on.
        T* first = nullptr;
        for (auto* w : root_->findChildren<T*>(name)) {
            if (w->isVisible()) return w;
            if (!first) first = w;
        }
        return first;
    }
    bool shown(const QString& name) {
        auto* w = find(name);
        return w && w->isVisible();
    }
    // Those of `names` on screen, separated by spaces.
    std::string shown_of(const QStringList& names) {
        // The result keeps the order of `names`, not the order on screen, so an expected text has
        // to list its names in that same order.
        QStringList out;
        for (const auto& n : names)
            if (shown(n)) out << n;
        return out.join(QLatin1Char(' ')).toStdString();
    }
    void click(QWidget* w) {
        // A fatal check inside a helper leaves only the helper: on null the test itself is marked
        // as failed but goes on with its next line.
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        settle();
    }
    // Scrolls the row of `key` into view and returns it.
    QWidget* row(const QString& name) {
        // Walks the list from the top and settles after each step, since a row's widget may not
        // exist until the row has been scrolled to. It stops at the match, leaving that row in
        // view, and returns null after trying every row. Each call moves the scroll position, so
        // positions measured earlier no longer hold.
        auto* list = widget_->list();
        for (int i = 0; i < list->row_count(); ++i) {
            list->scroll_to_row(i);
            settle();
            if (auto* w = list->row_widget(i); w && w->objectName() == name) return w;
        }
        return nullptr;
    }
    void save_screenshot(const QString& name) {
        // The directory is created on demand; whether the picture could be written is not checked,
        // so a failed save does not fail a test.
        QDir().mkpath(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS));
        root_->grab().save(QStringLiteral(NUBEX_GITHUB_PR_ARTIFACTS "/") + name);
    }

    std::unique_ptr<PrOverview> overview_;
    // Declared after overview_ and so destroyed before it, which keeps the order of TearDown even
    // without the explicit reset.
    std::unique_ptr<kit::Root> root_;
    OverviewWidget* widget_ = nullptr;
};

} // namespace

TEST_F(OverviewWidgetTest, TheListShowsHeaderTimelineAndComposerInOrder) {
    auto* list = widget_->list();
    // Two fixed rows, the header and the composer, plus five timeline entries: three comments and
    // two commits.
    ASSERT_EQ(list->row_count(), 2 + 5);
    EXPECT_EQ(list->row_widget(0)->objectName(), QStringLiteral("github-pr-overview-header"));
    EXPECT_NE(row(QStringLiteral("github-pr-overview-timeline-commit-a1c2d3e")), nullptr);
    EXPECT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-0-101")), nullptr);
    EXPECT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
}

TEST_F(OverviewWidgetTest, CommentingFromTheComposerAddsARowAndAFailureKeepsTheText) {
    // The refusal comes first, so that the second half can send the same text again without typing
    // it.
    backend_.on("POST", ISSUE_COMMENTS, {500, R"({"error":"GitHub is down"})"});
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    auto* input = find<kit::TextInput>(QStringLiteral("pr-overview-issue-comment-input"));
    ASSERT_NE(input, nullptr);
    input->focus_input();
    QTest::keyClicks(input->editor(), QStringLiteral("Ship it :rocket:"));
    settle();
    auto* send = find<kit::Button>(QStringLiteral("pr-overview-issue-comment-save"));
    // The button is enabled only once there is text to send; a click on a disabled one would send
    // nothing and the checks after it would mislead.
    ASSERT_TRUE(send->isEnabled());
    click(send);
    // The message is put together from what was tried, the server's own text with a full stop
    // added, and the HTTP status on a line of its own.
    EXPECT_EQ(overview_->conversation().issue_comment_error(),
              "Couldn't add the comment. GitHub is down.\nHTTP 500 Internal Server Error");
    EXPECT_EQ(input->text(), QStringLiteral("Ship it :rocket:"));

    // Registering the same method and path again replaces the refusal, so the second click on the
    // unchanged composer succeeds.
    backend_.on("POST", ISSUE_COMMENTS,
                {201, R"({"comment":{"node_id":"IC_200","id":200,"body":"Ship it :rocket:",)"
                      R"("created_at":"2024-06-02T10:00:00Z","updated_at":"2024-06-02T10:00:00Z",)"
                      R"("user":{"login":"octocat","avatar_url":null}}})"});
    click(send);
    // The new comment 200 adds a sixth timeline row without the conversation being loaded again,
    // and only now is the input emptied.
    EXPECT_EQ(widget_->list()->row_count(), 2 + 6);
    EXPECT_EQ(input->text(), QString());
    EXPECT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-0-200")), nullptr);
}

TEST_F(OverviewWidgetTest, DeletingAsksFirstAndARefusalBringsTheCommentBack) {
    backend_.on("DELETE", std::string(ISSUE_COMMENTS) + "/101", {403, R"({"error":"Forbidden"})"});
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-0-101")), nullptr);
    // Only the signed-in user's comments (MonaLisa's, whatever the case) can be changed.
    EXPECT_FALSE(find(QStringLiteral("pr-overview-comment-delete-0-100"))->isVisible());
    click(find(QStringLiteral("pr-overview-comment-delete-0-101")));
    auto* dialog = root_->top_dialog();
    ASSERT_NE(dialog, nullptr);
    // The dialog's buttons are told apart by their label here. If none matched, click() would fail
    // on the null pointer.
    kit::Button* confirm = nullptr;
    for (auto* b : dialog->findChildren<kit::Button*>()) {
        if (b->label() == QStringLiteral("Delete")) confirm = b;
    }
    click(confirm);
    // Still seven rows: the refused comment 101 is back in the list, not just missing from an
    // error message.
    EXPECT_EQ(widget_->list()->row_count(), 2 + 5);
    // For a 403 the message uses a sentence of its own and not the server's word "Forbidden"; the
    // 500 in the composer test did pass on the server's text.
    EXPECT_EQ(overview_->conversation().issue_comment_error(),
              "Couldn't delete the comment. GitHub did not give access to this.\nHTTP 403 Forbidden");
    EXPECT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-0-101")), nullptr);
}

TEST_F(OverviewWidgetTest, CheckRowsOpenOnlyWebLinksThroughThePlatformAndFailuresComeFirst) {
    fw::FakePlatformServices platform;
    overview_->set_platform(&platform);
    QStringList notes;
    QObject::connect(overview_.get(), &PrOverview::notification, widget_,
                     [&](bool, const std::string& title, const std::string&) {
                         // Only the titles are collected, since the title alone tells whether
                         // opening a link was refused.
                         notes << QString::fromStdString(title);
                     });
    api::GithubPullRequestChecksSummary checks;
    checks.total_checks = 2;
    checks.successful_checks = 1;
    checks.failed_checks = 1;
    checks.overall_state = api::GithubCheckState::Failure;
    api::GithubPullRequestCheckRun ok;
    ok.id = 1;
    ok.name = "build";
    ok.state = api::GithubCheckState::Success;
    ok.details_url = "https://ci.example/build/1";
    api::GithubPullRequestLegacyStatus bad;
    bad.id = 2;
    bad.context = "third-party ci";
    bad.state = api::GithubCheckState::Failure;
    // Has a scheme that must never reach the platform. Clicking this row is expected to give a
    // notification and to leave the list of opened addresses empty.
    bad.target_url = "javascript:alert(document.cookie)";
    bad.created_at = bad.updated_at = "2024-06-01T10:00:00Z";
    checks.other_checks = {ok};
    checks.legacy_statuses = {bad};
    overview_->set_checks(checks);
    // The checks are part of the header row, so that row must be on screen before its toggle can
    // be clicked.
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    click(find(QStringLiteral("github-pr-overview-checks-toggle")));
    auto* failed = find(QStringLiteral("github-pr-overview-check-row-legacy-status-2"));
    auto* passed = find(QStringLiteral("github-pr-overview-check-row-check-run-1"));
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(passed, nullptr);
    // The successful check was put into the summary first and the failed one second, in another
    // list, so the failure on top shows that the rows are sorted by state. Both positions are
    // mapped to the same widget to make them comparable.
    EXPECT_LT(failed->mapTo(widget_, QPoint()).y(), passed->mapTo(widget_, QPoint()).y());

    click(failed);
    EXPECT_TRUE(platform.opened_urls().empty());
    EXPECT_EQ(notes, QStringList{QStringLiteral("Could not open link")});
    click(passed);
    // Exactly one address: the click on the failed row added none, before or after.
    EXPECT_EQ(platform.opened_urls(), std::vector<std::string>{"https://ci.example/build/1"});
}

TEST_F(OverviewWidgetTest, TheChecksHeaderOpensAndClosesTheListAsItsToggleDoes) {
    api::GithubPullRequestChecksSummary checks;
    checks.total_checks = 1;
    checks.successful_checks = 1;
    checks.overall_state = api::GithubCheckState::Success;
    api::GithubPullRequestCheckRun run;
    run.id = 1;
    run.name = "build";
    run.state = api::GithubCheckState::Success;
    checks.other_checks = {run};
    overview_->set_checks(checks);
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    auto* header = find(QStringLiteral("github-pr-overview-checks-header"));
    auto* toggle = find<kit::Button>(QStringLiteral("github-pr-overview-checks-toggle"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(toggle, nullptr);
    // The same click is made twice, first opening the list and then closing it. The model's flag,
    // the visible row and the toggle's label are compared each time, so a header that kept a state
    // of its own would be noticed.
    for (const bool open : {true, false}) {
        SCOPED_TRACE(open ? "open" : "close");
        click(header->findChild<kit::Label*>());  // the headline, away from the toggle
        EXPECT_EQ(overview_->checks_expanded(), open);
        EXPECT_EQ(shown(QStringLiteral("github-pr-overview-check-row-check-run-1")), open);
        EXPECT_EQ(toggle->label(), open ? QStringLiteral("Hide") : QStringLiteral("Details"));
    }
}

TEST_F(OverviewWidgetTest, TypingAReviewerOffersCandidatesButNotTheAuthorOrThoseAlreadyAsked) {
    // The answer is an empty object that names nobody, so hubot's appearance among the reviewers
    // below cannot have come from the response.
    backend_.on("POST", std::string(PR) + "/requested-reviewers", {201, "{}"});
    overview_->people().set_options(
        {{"MonaLisa", std::nullopt}, {"octocat", std::nullopt}, {"hubot", std::nullopt}}, {});
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    click(find(QStringLiteral("pr-reviewers-edit")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-reviewer-input"));
    ASSERT_NE(input, nullptr);
    input->focus_input();
    // The letter "o" occurs in all three logins, MonaLisa, octocat and hubot. The two that are not
    // offered were therefore left out because of who they are, not because the text failed to
    // match.
    QTest::keyClicks(input->editor(), QStringLiteral("o"));
    settle();
    EXPECT_EQ(find(QStringLiteral("pr-reviewer-suggestion-octocat")), nullptr);   // the author
    EXPECT_EQ(find(QStringLiteral("pr-reviewer-suggestion-MonaLisa")), nullptr);  // asked already
    click(find(QStringLiteral("pr-reviewer-suggestion-hubot")));
    EXPECT_EQ(count_requests(std::string("POST ") + PR + "/requested-reviewers"), 1u);
    // MonaLisa was there from the start and hubot is added after her, so the order of the requests
    // is kept.
    ASSERT_EQ(overview_->details()->requested_reviewers.size(), 2u);
    EXPECT_EQ(overview_->details()->requested_reviewers[1].login, "hubot");
    EXPECT_NE(find(QStringLiteral("pr-reviewer-remove-hubot")), nullptr);
    EXPECT_EQ(input->text(), QString());
}

TEST_F(OverviewWidgetTest, TheStatusBoxTellsTheReviewChecksAndConflictsOrWaitsOnASkeleton) {
    using S = api::GithubPullRequestReviewState;
    auto review = [](const char* login, S state) {
        api::GithubPullRequestReview r;
        // The id is the code of the login's first letter, which is enough to give reviewers with
        // different initials different ids.
        r.id = login[0];
        r.user = api::GithubPullRequestReviewUser{login, std::nullopt};
        r.state = state;
        r.submitted_at = "2024-06-01T12:00:00Z";
        return r;
    };
    // Takes the place of the fixture's shown(): isVisibleTo(widget_) looks only at hidden states
    // below widget_, so the answer does not depend on whether the window itself is visible.
    auto shown = [&](const char* id) {
        auto* w = find(QString::fromLatin1(id));
        return w && w->isVisibleTo(widget_);
    };
    // Collects the labels in the order they are found and skips the hidden ones, so a label kept
    // in the box but not in use does not appear in the expected lists.
    auto text = [&](const char* id) {
        QStringList out;
        for (auto* l : find(QString::fromLatin1(id))->findChildren<QLabel*>()) {
            if (l->isVisibleTo(widget_)) out << l->text();
        }
        return out;
    };
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);

    // Nobody asked, nothing known yet and the readiness loading: the skeleton alone.
    auto nobody = details();
    // With a requested reviewer there would be a review row to show, and the box would take the
    // place of the skeleton.
    nobody.requested_reviewers.clear();
    overview_->set_details(nobody);
    overview_->merge().set_readiness(std::nullopt, true, std::nullopt);
    settle();
    EXPECT_TRUE(shown("github-pr-overview-status-skeleton"));
    EXPECT_FALSE(shown("github-pr-overview-status"));

    // MonaLisa (the viewer) is asked: the banner; carol asked for changes, so that wins.
    overview_->set_details(details());
    overview_->conversation().set_conversation(comments(), {review("carol", S::ChangesRequested)}, {});
    api::GithubPullRequestMergeReadiness readiness;
    readiness.status = api::GithubPullRequestMergeReadinessStatus::Blocked;
    // Blocked because of conflicts, so the review row does not say "Review required" but goes by
    // the reviewers, and carol's request for changes outweighs the open request to MonaLisa.
    readiness.mergeable_state = " Dirty ";
    overview_->merge().set_readiness(readiness, false, std::nullopt);
    settle();
    EXPECT_TRUE(shown("github-pr-overview-review-requested"));
    EXPECT_FALSE(shown("github-pr-overview-status-skeleton"));
    EXPECT_EQ(text("github-pr-overview-review-status"),
              (QStringList{"Changes requested", "Some reviewers have requested changes."}));
    EXPECT_EQ(text("github-pr-overview-conflicts-status"),
              (QStringList{"Merge conflicts detected", "Resolve conflicts before continuing."}));
    // With a linked clone the row offers the work on the branch, by its name.
    overview_->set_local_clone(true, false);
    settle();
    auto* action = find<kit::Button>(QStringLiteral("github-pr-overview-conflicts-action"));
    // The button is looked up only after the clone is reported, because the row offers an action
    // only with a clone to work in.
    ASSERT_TRUE(action && action->isVisibleTo(widget_));
    EXPECT_EQ(action->label(), QStringLiteral("Resolve conflicts"));
    readiness.mergeable_state = "behind";
    overview_->merge().set_readiness(readiness, false, std::nullopt);
    settle();
    EXPECT_EQ(text("github-pr-overview-conflicts-status").value(0),
              QStringLiteral("Branch is out of date"));
    // The pointer fetched for the conflicts state is used again: the row changes the label of the
    // same button and does not build another.
    EXPECT_EQ(action->label(), QStringLiteral("Update branch"));
    // The reviewer chips carry each reviewer's state.
    EXPECT_EQ(find(QStringLiteral("github-pr-reviewer-MonaLisa"))->toolTip(),
              QStringLiteral("Awaiting requested review from MonaLisa"));
    EXPECT_EQ(find(QStringLiteral("github-pr-reviewer-carol"))->toolTip(),
              QStringLiteral("carol requested changes"));

    // Checks loading for the first time show their placeholder row inside the box; merged, the
    // review row goes and the conflict row says so.
    PrOverview::Loads loads;
    loads.checks_loading = true;
    overview_->set_loads(loads);
    // Both merged_at and the state are set, as for a pull request that was closed by merging. The
    // readiness still says "behind", yet the conflict row must report the merge.
    auto merged = details();
    merged.merged_at = "2024-06-02T10:00:00Z";
    merged.state = api::GithubPullRequestState::Closed;
    overview_->set_details(merged);
    settle();
    EXPECT_TRUE(shown("github-pr-overview-checks-loading"));
    EXPECT_FALSE(shown("github-pr-overview-review-status"));
    EXPECT_FALSE(shown("github-pr-overview-review-requested"));
    EXPECT_EQ(text("github-pr-overview-conflicts-status").value(0),
              QStringLiteral("Pull request successfully merged and closed"));
}

// A row or block shown again for another record (replies by position, the header after a
// refresh, a check that kept its id) shows only what that record has: no picture, text or
// state of the one before.
TEST_F(OverviewWidgetTest, AReusedRowShowsNothingOfTheRecordItShowedBefore) {
    // Each case shows a record that has something special, replaces it by one without, and checks
    // that nothing special stays behind. The picture's file name is what the final check looks
    // for, so it must not occur in any other record.
    const std::string picture = "https://avatars.example.test/octocat.png";
    auto with_picture = [&](api::GithubPullRequestReviewComment c) {
        c.user.avatar_url = picture;
        return c;
    };
    api::GithubPullRequestChecksSummary checks;
    checks.total_checks = 1;
    api::GithubPullRequestCheckRun run;
    run.id = 1;
    run.name = "build";
    run.started_at = "2024-06-01T12:00:00Z";
    run.completed_at = "2024-06-01T12:01:00Z";
    // Changes the shared `run` and returns a fresh summary around it. The id stays 1 in both
    // states, so the row keeps its name and can be used again. The times of the run are a minute
    // apart, which is the "1m" in the expected text.
    const auto check_run = [&](api::GithubCheckState state, const char* title) {
        auto summary = checks;
        run.state = state;
        run.title = title;
        summary.other_checks = {run};
        (state == api::GithubCheckState::Failure ? summary.failed_checks
                                                 : summary.successful_checks) = 1;
        return summary;
    };
    // An empty block name means the list's first row, the header. When no avatar has the given
    // name, any avatar in the block is taken, which is how the reply case finds its own. The text
    // "(no avatar)" can never equal the picture, so a missing widget fails the first comparison.
    const auto avatar_url = [&](const QString& block, const char* avatar) {
        auto* b = block.isEmpty() ? widget_->list()->row_widget(0) : find(block);
        auto* a = b ? b->findChild<kit::Avatar*>(QString::fromLatin1(avatar)) : nullptr;
        if (!a && b) a = b->findChild<kit::Avatar*>();
        return a ? a->url().toStdString() : std::string("(no avatar)");
    };
    // `shown` is run both before and after the change, so it must look its widgets up anew each
    // time and cope with the ones that are gone.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> after;
        std::function<std::string()> shown;
        std::string shown_before;
    };
    const QString first_reply = QStringLiteral("pr-overview-conversation-reply-300-301");
    const QString second_reply = QStringLiteral("pr-overview-conversation-reply-300-302");
    const Case cases[] = {
        {"a reply in the place of one deleted above it",
         [&] {
             // Reply 301 has a picture and 302 has none. Once 301 is gone, 302 moves into the
             // first position, where a row that is used again could still hold octocat's picture.
             overview_->conversation().set_conversation(
                 comments(), {},
                 {review_comment(300, std::nullopt, "MonaLisa", "Why zero?", "2024-06-01T12:30:00Z"),
                  with_picture(review_comment(301, 300, "octocat", "Agreed.", "2024-06-01T12:40:00Z")),
                  review_comment(302, 300, "hubot", "Me too.", "2024-06-01T12:50:00Z")});
             row(QStringLiteral("github-pr-overview-timeline-conversation-2-300"));
         },
         [&] {
             overview_->conversation().set_conversation(
                 comments(), {},
                 {review_comment(300, std::nullopt, "MonaLisa", "Why zero?", "2024-06-01T12:30:00Z"),
                  review_comment(302, 300, "hubot", "Me too.", "2024-06-01T12:50:00Z")});
         },
         [&] {
             // Reads reply 301 while it is on screen and 302 after that, so one function serves
             // both sides of the change.
             return find(first_reply) && find(first_reply)->isVisible()
                        ? avatar_url(first_reply, "")
                        : avatar_url(second_reply, "");
         },
         picture},
        {"the author of the pull request after a refresh",
         [&] {
             auto d = details();
             d.author.avatar_url = picture;
             overview_->set_details(d);
             widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
         },
         [&] { overview_->set_details(details()); },
         [&] { return avatar_url({}, "github-pr-overview-author-avatar"); }, picture},
        {"a check whose state and title changed",
         [&] {
             overview_->set_checks(check_run(api::GithubCheckState::Failure, "2 tests failed"));
             widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
             settle();
             // toggle_checks() flips the state, so it may be called only while the list is closed;
             // otherwise it would hide the row to be read.
             if (!overview_->checks_expanded()) overview_->toggle_checks();
         },
         [&] { overview_->set_checks(check_run(api::GithubCheckState::Success, "All good")); },
         [&] {
             auto* row = find(QStringLiteral("github-pr-overview-check-row-check-run-1"));
             QStringList texts;
             // A missing row gives an empty list and so an empty text, which makes the comparison
             // fail instead of reading through null.
             for (auto* l : row ? row->findChildren<kit::ElidedLabel*>() : QList<kit::ElidedLabel*>())
                 if (l->isVisibleTo(row)) texts << l->text();
             return texts.join(QLatin1Char('|')).toStdString();
         },
         "build|- 1m \u2022 2 tests failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.before();
        settle();
        // Proves that the special content was really shown. Without it, a case whose first record
        // never appeared would pass the checks that follow.
        ASSERT_EQ(c.shown(), c.shown_before);
        c.after();
        settle();
        EXPECT_NE(c.shown(), c.shown_before);
        // The text after the change is not fixed here; it only has to differ from the earlier one
        // and be free of the earlier picture.
        EXPECT_EQ(c.shown().find("octocat.png"), std::string::npos) << c.shown();
    }
}

TEST_F(OverviewWidgetTest, TheHeaderShowsDatesSizeLabelsAndPeopleOrTheirPlaceholders) {
    // Rows of chips are rebuilt: the ones taken out are hidden until they are deleted.
    auto shown = [&](const QString& id) {
        // Looks at all the widgets of that name: an old chip that waits for deletion and its
        // replacement can exist side by side, and one visible widget is enough.
        const auto all = root_->findChildren<QWidget*>(id);
        return std::any_of(all.begin(), all.end(), [&](QWidget* w) { return w->isVisibleTo(widget_); });
    };
    auto texts = [&](const char* id) {
        QStringList out;
        for (auto* l : find(QString::fromLatin1(id))->findChildren<QLabel*>()) {
            if (l->isVisibleTo(widget_)) out << l->text();
        }
        return out;
    };
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    auto* header = find(QStringLiteral("github-pr-overview-header"));
    ASSERT_NE(header, nullptr);
    EXPECT_FALSE(texts("github-pr-overview-header").contains(QStringLiteral("Merged")));
    EXPECT_TRUE(shown(QStringLiteral("pr-labels-edit-inline")));
    EXPECT_TRUE(shown(QStringLiteral("github-pr-reviewer-MonaLisa")));
    EXPECT_TRUE(shown(QStringLiteral("github-pr-assignee-octocat")));

    // Merged, no labels, nobody: the "Merged" pair, "Add labels" disabled, "No ..." texts.
    auto merged = details();
    // The state is left as it was, so merged_at alone has to bring the "Merged" pair and disable
    // the editing buttons.
    merged.merged_at = "2024-06-02T10:00:00Z";
    merged.labels.clear();
    merged.requested_reviewers.clear();
    merged.assignees.clear();
    overview_->set_details(merged);
    settle();
    EXPECT_TRUE(texts("github-pr-overview-header").contains(QStringLiteral("Merged")));
    auto* add = find<kit::Button>(QStringLiteral("pr-labels-edit-inline-empty"));
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->isEnabled());
    EXPECT_TRUE(texts("github-pr-overview-header").contains(QStringLiteral("No reviewers")));
    EXPECT_TRUE(texts("github-pr-overview-header").contains(QStringLiteral("No assignees")));
    // The button stays in the header but cannot be used, so a merged pull request still shows
    // where its reviewers would be changed.
    EXPECT_FALSE(find<kit::Button>(QStringLiteral("pr-reviewers-edit"))->isEnabled());

    // While the suggestions load, placeholders stand in for the labels and the people.
    overview_->set_details(details());
    // The people and labels are already known at this point. Loading the suggestions still
    // replaces them with placeholders, and they return once the flags are cleared.
    PrOverview::Loads loads;
    loads.label_options_loading = true;
    loads.user_options_loading = true;
    overview_->set_loads(loads);
    settle();
    EXPECT_FALSE(shown(QStringLiteral("pr-labels-edit-inline")));
    EXPECT_FALSE(shown(QStringLiteral("github-pr-reviewer-MonaLisa")));
    EXPECT_FALSE(texts("github-pr-overview-header").contains(QStringLiteral("No reviewers")));
    overview_->set_loads({});
    settle();
    EXPECT_TRUE(shown(QStringLiteral("pr-labels-edit-inline")));
    EXPECT_TRUE(shown(QStringLiteral("github-pr-reviewer-MonaLisa")));
}

// The description reads under a heading in small text of medium weight, in a bordered,
// rounded and padded block with its reactions; its editor takes the block's place and shows a
// refused save in small text in the danger colour.
TEST_F(OverviewWidgetTest, TheDescriptionSitsInABorderedBlockAndItsEditorSaysWhyASaveFailed) {
    // The refusal is registered up front but plays a part only at the end, when the editor's Save
    // is clicked.
    backend_.on("PATCH", PR, {422, R"({"error":"Body is too long"})"});
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    const auto& theme = kit::theme();
    auto* header = find(QStringLiteral("github-pr-overview-header"));
    ASSERT_NE(header, nullptr);
    kit::Label* heading = nullptr;
    for (auto* l : header->findChildren<kit::Label*>())
        if (l->text() == QStringLiteral("Description")) heading = l;
    ASSERT_NE(heading, nullptr);
    // The size is asked of the theme and not written as a pixel count, so the check holds whatever
    // the theme's base size is.
    EXPECT_EQ(heading->font().pixelSize(), theme.rem_px(0.875));
    EXPECT_EQ(heading->font().weight(), QFont::Medium);

    auto* block = find(QStringLiteral("pr-overview-description-view"));
    auto* body = find(QStringLiteral("pr-overview-description"));
    auto* reactions = find(QStringLiteral("pr-overview-description-reaction-5"));
    ASSERT_TRUE(block && body && reactions);
    ASSERT_TRUE(block->isVisible());
    EXPECT_TRUE(block->isAncestorOf(body));
    EXPECT_TRUE(block->isAncestorOf(reactions));
    const int padding = theme.rem_px(0.75);
    // The body and the reactions must fit into the block after it is shrunk by the padding on each
    // side, so either of them touching the border fails.
    for (QWidget* inside : {body, reactions}) {
        const QRect r(inside->mapTo(block, QPoint(0, 0)), inside->size());
        EXPECT_TRUE(block->rect().adjusted(padding, padding, -padding, -padding).contains(r))
            << inside->objectName().toStdString();
    }
    // A border along the edges that rounds off at the corners.
    const QImage picture = block->grab().toImage();
    const QColor border = theme.colors().border.to_qcolor();
    // The middle of the top and left edges must have the border's colour. The corner pixel must
    // not, as a rounded border leaves it out; a square one would paint it.
    EXPECT_EQ(picture.pixelColor(picture.width() / 2, 0).rgb(), border.rgb());
    EXPECT_EQ(picture.pixelColor(0, picture.height() / 2).rgb(), border.rgb());
    EXPECT_NE(picture.pixelColor(0, 0).rgb(), border.rgb());

    click(find(QStringLiteral("pr-description-edit-5")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-description-edit-input-5"));
    ASSERT_NE(input, nullptr);
    EXPECT_TRUE(input->isVisible());
    EXPECT_FALSE(block->isVisible());
    EXPECT_FALSE(reactions->isVisible());
    // A save needs a changed text, since the editor opens with the saved description and its
    // button is disabled until something differs.
    QTest::keyClicks(input->editor(), QStringLiteral(" More."));
    settle();
    click(find(QStringLiteral("pr-description-edit-save-5")));
    kit::Label* error = nullptr;
    // Searched only inside the editor's box, so the same text shown elsewhere in the header would
    // not satisfy the check.
    for (auto* l : find(QStringLiteral("pr-description-edit-box-5"))->findChildren<kit::Label*>())
        if (l->isVisible() && l->text().contains(QStringLiteral("Body is too long"))) error = l;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->font().pixelSize(), theme.rem_px(0.875));
    EXPECT_EQ(error->palette().color(QPalette::WindowText), theme.danger_text().to_qcolor());
}

// A refused deletion of a thread's comment brings the comment back and says why, as a refused
// deletion of a conversation comment does: no edit box is open to show the text in.
TEST_F(OverviewWidgetTest, ARefusedDeletionOfAThreadCommentBringsItBackAndSaysWhy) {
    backend_.on("DELETE", std::string(PR) + "/comments/301", {403, R"({"error":"Forbidden"})"});
    api::GithubPullRequestReviewComment root;
    root.id = 300;
    root.node_id = "RC_300";
    root.path = "src/app/main.cpp";
    root.diff_hunk = "@@ -1,2 +1,2 @@\n int a;\n+int b;";
    root.line = 2;
    root.body = "Why b?";
    root.created_at = "2024-06-01T12:30:00Z";
    root.user.login = "octocat";
    // The reply starts as a copy of the root, so it shares the path, the hunk and the line; the
    // fields that make it a comment of its own are then replaced.
    auto reply = root;
    reply.id = 301;
    reply.node_id = "RC_301";
    reply.in_reply_to_id = 300;
    reply.body = "Because of the test.";
    reply.created_at = "2024-06-01T12:40:00Z";
    reply.user.login = "MonaLisa";
    overview_->conversation().set_conversation(comments(), {}, {root, reply});
    settle();
    // Called on the model directly, past the confirmation dialog, because what matters here is
    // what happens after the refusal.
    overview_->conversation().delete_overview_comment(301, CommentKind::ReviewComment);
    settle();
    EXPECT_EQ(overview_->conversation().review_comments().size(), 2u);
    // Scrolls to the end of the list first, so that the composer's row exists and its labels can
    // be found.
    ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    bool said = false;
    // Accepts the message in any visible label of the window, so the test does not fix the place
    // where it appears, only that the user can read it.
    for (auto* l : root_->findChildren<kit::Label*>()) {
        said = said || (l->isVisible() &&
                        l->text() == QStringLiteral("Couldn't delete the comment. GitHub did not give "
                                                    "access to this.\nHTTP 403 Forbidden"));
    }
    EXPECT_TRUE(said);
}

TEST_F(OverviewWidgetTest, AThreadShowsTheCodeItIsAbout) {
    api::GithubPullRequestReviewComment rc;
    rc.id = 300;
    rc.node_id = "RC_300";
    rc.path = "src/app/main.cpp";
    // Below its "@@" line the hunk has six lines: context, a removal and additions. That is more
    // than the four shown at least, so leaving out the first two can be seen.
    rc.diff_hunk = "@@ -1,6 +1,7 @@\n int a;\n int b;\n-int c;\n+int c = 0;\n int d;\n+int e;";
    rc.line = 6;
    rc.body = "Why zero?";
    rc.created_at = "2024-06-01T12:30:00Z";
    rc.user.login = "MonaLisa";
    overview_->conversation().set_conversation(comments(), {}, {rc});
    settle();
    auto* thread = row(QStringLiteral("github-pr-overview-timeline-conversation-2-300"));
    ASSERT_NE(thread, nullptr);
    auto* code = thread->findChild<DiffHunkView*>(QStringLiteral("pr-overview-thread-code"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    // The "@@" line is left out; at least four lines, ending at the commented one.
    EXPECT_EQ(code->path(), QStringLiteral("src/app/main.cpp"));
    // Without a start_line the view takes the last four of the six lines, so it begins at the
    // removed "int c;" and keeps the leading signs.
    EXPECT_EQ(code->lines(), (std::vector<QString>{"-int c;", "+int c = 0;", " int d;", "+int e;"}));
    // A comment on lines 1 to 6 shows them all.
    rc.start_line = 1;
    // The comment keeps its id, so the same row and the same code view are updated, and `code` can
    // go on being used after each change below.
    overview_->conversation().set_conversation(comments(), {}, {rc});
    settle();
    EXPECT_EQ(code->lines().size(), 6u);
    EXPECT_EQ(code->lines().front(), QStringLiteral(" int a;"));
    // Bidirectional controls in the code show as marks, never reordering it.
    rc.diff_hunk += "\n+parse(\xE2\x80\xAEtxt.exe\xE2\x80\xAC);";
    rc.line = 7;
    overview_->conversation().set_conversation(comments(), {}, {rc});
    settle();
    // The characters U+202E and U+202C would make "txt.exe" read backwards on screen. They must
    // come out as visible escapes, while the rest of the line stays as written.
    EXPECT_EQ(code->lines().back(), QStringLiteral("+parse(\\u{202E}txt.exe\\u{202C});"));
    // A line of megabytes (a minified bundle) is kept only as far as a row can show it.
    rc.diff_hunk += "\n+var a=" + std::string(2 * 1024 * 1024, 'b');
    rc.line = 8;
    overview_->conversation().set_conversation(comments(), {}, {rc});
    settle();
    // The line added is two mebibytes long, but the view keeps exactly MAX_CHARS of it, counted
    // from the start, so its sign and first characters survive the cut.
    EXPECT_EQ(code->lines().back().size(), static_cast<qsizetype>(drawn_line::MAX_CHARS));
    EXPECT_TRUE(code->lines().back().startsWith(QStringLiteral("+var a=bbb")));
}

// Reacting rebuilds the bar's buttons: the keyboard focus stays on the bar and the list does
// not jump to some other control of a row further down.
TEST_F(OverviewWidgetTest, ReactingKeepsTheViewWhereItIsAndTheFocusOnTheBar) {
    // The answer makes the viewer one of those who reacted with HOORAY. Clicking that chip later
    // takes the reaction back, which is the DELETE refused below.
    backend_.on("POST", std::string(PR) + "/reactions",
                {200, R"({"reactions":[{"content":"HOORAY","count":4,"viewer_has_reacted":true}]})"});
    backend_.on("DELETE", std::string(PR) + "/reactions", {403, R"({"error":"Forbidden"})"});
    std::vector<api::GithubPullRequestIssueComment> many;
    // Thirty comments make the list much longer than the window, so a jump to some control further
    // down would change the scroll position. The ids and node ids are made unique, because the
    // three bodies repeat.
    for (int i = 0; i < 30; ++i) {
        api::GithubPullRequestIssueComment c = comments()[i % 3];
        c.id = 300 + i;
        c.node_id = "IC_" + std::to_string(300 + i);
        many.push_back(c);
    }
    overview_->conversation().set_conversation(many, {}, {});
    settle();
    auto* list = widget_->list();
    list->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    // Taken after the list has settled at the top; each comparison with it later shows that the
    // view did not move.
    const int top = list->verticalScrollBar()->value();
    const QString bar = QStringLiteral("pr-overview-description-reaction-5");

    // Through the picker: 🎉 is the sixth entry.
    click(find(bar + QStringLiteral("-add-reaction")));
    // Looked up after the click, when the picker is open and its entries can be found.
    auto* entry = find<kit::Button>(QStringLiteral("%1-picker-reaction-1-1").arg(bar));
    ASSERT_NE(entry, nullptr);
    click(entry);
    EXPECT_EQ(list->verticalScrollBar()->value(), top);
    auto* reactions = find(bar);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // Any control of the bar will do here, because the button that was clicked belonged to the
    // picker and the bar's own buttons have been rebuilt since.
    EXPECT_TRUE(reactions->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->objectName().toStdString();

    // A chip clicked (and its refusal) leaves the focus on the chip of the same reaction.
    auto* hooray = find<kit::Button>(bar + QStringLiteral("-reaction-0"));
    ASSERT_NE(hooray, nullptr);
    click(hooray);
    EXPECT_EQ(list->verticalScrollBar()->value(), top);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), bar + QStringLiteral("-reaction-0"));
}

// A refused change of the reviewers, the assignees or the labels shows the server's text in
// red inside the open popover, which covers the error line under the header where it also
// shows; the header's rows stay where they were beside the taller people column.
TEST_F(OverviewWidgetTest, ARefusedPeopleOrLabelChangeShowsItsMessageInTheOpenPopover) {
    // One row for each popover: the path that refuses, the button that opens it, its input, its
    // error label and the words that describe the attempt in the message.
    struct Case {
        const char* path;
        const char* trigger;
        const char* input;
        const char* message;
        const char* what;
    };
    const Case cases[] = {
        {"/requested-reviewers", "pr-reviewers-edit", "pr-reviewer-input", "pr-reviewers-popover-error",
         "request a review from carol"},
        {"/assignees", "pr-assignees-edit", "pr-assignee-input", "pr-assignees-popover-error",
         "assign carol"},
        {"/labels", "pr-labels-edit-inline", "pr-label-input", "pr-labels-popover-error",
         "add the label \"carol\""},
    };
    const QString refusal = QStringLiteral("Validation Failed: carol cannot be added here");
    // Counts the pixels whose red exceeds their green by more than 80. One such pixel is enough
    // for the check, so it tells red text from grey or black without fixing the exact shade or the
    // drawing of the letters.
    auto reddish = [](const QImage& image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += c.red() > c.green() + 80;
            }
        }
        return n;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        backend_.on("POST", std::string(PR) + c.path,
                    {422, R"({"error":")" + refusal.toStdString() + R"("})"});
        widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
        settle();
        auto* header = find(QStringLiteral("github-pr-overview-header"));
        auto* branch = find(QStringLiteral("pr-overview-branch-source"));
        ASSERT_NE(branch, nullptr);
        // Measured relative to the header before the popover opens, so scrolling cannot affect it
        // and only a shift of the header's rows would show.
        const int branch_y = branch->mapTo(header, QPoint(0, 0)).y();

        click(find(QString::fromLatin1(c.trigger)));
        auto* input = find<kit::TextInput>(QString::fromLatin1(c.input));
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(input->isVisible());
        input->focus_input();
        QTest::keyClicks(input->editor(), QStringLiteral("carol"));
        // Return sends the typed name without a suggestion being chosen, so "carol" reaches the
        // server although no candidates were set.
        QTest::keyClick(input->editor(), Qt::Key_Return);
        settle();
        auto* message = find<kit::Label>(QString::fromLatin1(c.message));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->isVisible());
        // For the first case this gives "Couldn't request a review from carol. Validation Failed:
        // carol cannot be added here." and then the status on the second line.
        EXPECT_EQ(message->text(), QStringLiteral("Couldn't %1. %2.\nHTTP 422 Unprocessable Entity")
                                       .arg(QString::fromLatin1(c.what), refusal));
        EXPECT_GT(reddish(message->grab().toImage()), 0);
        // The refused name stays in the input, so the user can correct it instead of typing it
        // again.
        EXPECT_EQ(input->text(), QStringLiteral("carol"));
        EXPECT_EQ(branch->mapTo(header, QPoint(0, 0)).y(), branch_y);
        // Escape closes the popover, which the next case needs: its button lies in the same header
        // and must be free to click.
        QTest::keyClick(input->editor(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(input->isVisible());
    }
}

// The labels popover lists the pull request's labels with their remove buttons (the header
// shows the chips alone). Removing one disables them while the request runs and rebuilds them
// after it: the keyboard focus of the clicked remove button stays in the popover, refused or
// done, instead of going to the window's first control.
TEST_F(OverviewWidgetTest, RemovingALabelKeepsTheFocusInTheLabelsPopover) {
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    auto* header = find(QStringLiteral("github-pr-overview-header"));
    // The popover exists in the window while it is still closed, so it can be fetched here and
    // used to tell its own buttons from those of the header.
    auto* popover = find(QStringLiteral("pr-labels-popover"));
    ASSERT_NE(header, nullptr);
    ASSERT_NE(popover, nullptr);
    for (auto* b : header->findChildren<kit::Button*>()) {
        if (popover->isAncestorOf(b)) continue;
        EXPECT_FALSE(b->objectName().startsWith(QStringLiteral("pr-label-remove-")));
    }
    click(find(QStringLiteral("pr-labels-edit-inline")));
    ASSERT_TRUE(popover->isVisible());
    // The refusal has to come first: it leaves the label in place, so the second round can remove
    // the same one. After the 200 the label is gone for good.
    for (const int status : {500, 200}) {
        SCOPED_TRACE(status);
        backend_.on("DELETE", std::string(PR) + "/labels",
                    {status, status == 200 ? std::string("{}") : std::string(R"({"error":"down"})")});
        // Fetched in each round, because the buttons are rebuilt after a request and the one from
        // the round before may no longer exist.
        auto* remove = find<kit::Button>(QStringLiteral("pr-label-remove-ui"));
        ASSERT_NE(remove, nullptr);
        ASSERT_TRUE(popover->isAncestorOf(remove));
        // Focus is put on the button as the Tab key would do, so the check afterwards is about
        // where the focus goes when this very button is disabled and replaced.
        remove->setFocus(Qt::TabFocusReason);
        click(remove);
        settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(popover->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->objectName().toStdString();
    }
    EXPECT_FALSE(shown(QStringLiteral("pr-label-remove-ui")));
}

// The label input takes text only while a label can be added; a refusal shown in the popover
// is gone when the popover opens again.
TEST_F(OverviewWidgetTest, TheLabelInputWaitsForItsNamesAndItsRequestAndAReopenedPopoverStartsClean) {
    widget_->list()->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
    settle();
    click(find(QStringLiteral("pr-labels-edit-inline")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-label-input"));
    ASSERT_TRUE(input && input->isVisible());
    EXPECT_TRUE(input->isEnabled());
    PrOverview::Loads loading;
    // The input must already be on screen, so that the test sees an open popover being disabled
    // and enabled again and not just how it starts.
    loading.label_options_loading = true;
    overview_->set_loads(loading);
    settle();
    EXPECT_FALSE(input->isEnabled());
    overview_->set_loads({});
    settle();
    ASSERT_TRUE(input->isEnabled());

    backend_.on("POST", std::string(PR) + "/labels", {422, R"({"error":"No such label"})"});
    input->focus_input();
    QTest::keyClicks(input->editor(), QStringLiteral("carol"));
    QTest::keyClick(input->editor(), Qt::Key_Return);
    // Runs only the work that is ready, so the view can react to the request being sent while its
    // answer is still outstanding. settle() would go on to the answer and the disabled input in
    // between could not be seen.
    while (executor_.run_one_turn() > 0) {}  // the view follows; the request still waits
    QCoreApplication::processEvents();
    EXPECT_FALSE(input->isEnabled());
    settle();
    EXPECT_TRUE(input->isEnabled());
    // A disabled widget loses the keyboard focus, so it has to be given back once the refusal has
    // arrived, or the user could not go on typing.
    EXPECT_TRUE(input->has_input_focus());
    auto* error = find<kit::Label>(QStringLiteral("pr-labels-popover-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    QTest::keyClick(input->editor(), Qt::Key_Escape);
    settle();
    click(find(QStringLiteral("pr-labels-edit-inline")));
    // Checked in the model as well as in the label, since a message that was only hidden could
    // come back with the next update.
    EXPECT_FALSE(overview_->people().labels_error());
    EXPECT_FALSE(error->isVisible());

    // A merged pull request takes no labels.
    auto merged = details();
    merged.merged_at = "2024-06-02T10:00:00Z";
    overview_->set_details(merged);
    settle();
    // The popover is still open from the step before, so the input is disabled under the user's
    // eyes once the merge becomes known.
    EXPECT_FALSE(input->isEnabled());
}

// The pictures are kept for people to look at; what they must show is checked: every row in the
// window, inside the centred column of 1100 px, on the theme's background, and the two themes
// drawn in their own colours.
TEST_F(OverviewWidgetTest, ScreenshotsInBothThemesShowTheColumnInTheThemesColours) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    // Opens a reply composer below comment 302, so that the lower picture and the check of the row
    // widths include one.
    overview_->conversation().start_reply(302);
    // Wider than the 1100 px of the column, which leaves a margin on both sides for the background
    // and centring checks.
    root_->resize(1400, 800);
    std::vector<QImage> tops;
    // The theme is shared by the whole process, so the loop changes it for everything; the end of
    // the test puts the light one back for the tests that follow.
    for (auto mode : {kit::ThemeMode::Light, kit::ThemeMode::Dark}) {
        kit::theme().set_mode(mode);
        kit::theme().apply(*qApp);
        settle();
        const QString name = mode == kit::ThemeMode::Dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(name.toStdString());
        auto* list = widget_->list();
        for (const bool top : {true, false}) {
            if (top)
                list->scroll_to_row(0, kit::WidgetList::ScrollHint::Top);
            else
                list->scroll_to_row(list->row_count() - 1);
            settle();
            save_screenshot(QStringLiteral("overview-%1-%2.png")
                                .arg(top ? QStringLiteral("top") : QStringLiteral("timeline"), name));
            const QImage shot = root_->grab().toImage();
            // Only the top view of each theme is kept, so the two pictures compared at the end
            // differ in theme and not in scroll position.
            if (top) tops.push_back(shot);
            // Beside the column, the page's own background.
            const QPoint beside = list->viewport()->mapTo(root_.get(), QPoint(4, 4));
            // The point lies four pixels inside the list's left and top edge, which is outside the
            // centred column at this window width.
            EXPECT_EQ(shot.pixelColor(beside).rgb(), kit::theme().colors().background.to_qcolor().rgb());
            // Every row shown lies in the window, in the centred column.
            const int view = list->viewport()->width();
            for (int i = 0; i < list->row_count(); ++i) {
                QWidget* row = list->row_widget(i);
                // Rows out of view may have no widget or a hidden one; they have no position worth
                // checking.
                if (!row || !row->isVisible()) continue;
                SCOPED_TRACE(row->objectName().toStdString());
                EXPECT_LE(row->width(), 1100);
                // Compares the gap on the left with the gap on the right and allows one pixel for
                // an odd remainder: a row of 1100 in a view of 1385 leaves 285, split into 142 and
                // 143.
                EXPECT_LE(std::abs(row->x() - (view - row->width() - row->x())), 1) << "not centred";
                const QRect in_root(row->mapTo(root_.get(), QPoint(0, 0)), row->size());
                EXPECT_GE(in_root.left(), 0);
                EXPECT_LE(in_root.right(), root_->width());
            }
        }
    }
    ASSERT_EQ(tops.size(), 2u);
    // Catches a switch that sets the mode but leaves the widgets drawn in the colours of the first
    // theme.
    EXPECT_NE(tops[0], tops[1]);
    kit::theme().set_mode(kit::ThemeMode::Light);
    kit::theme().apply(*qApp);
}

TEST_F(OverviewWidgetTest, EachReplyIsARowWithItsOwnActionsAndReplyingShowsProgressAndKeepsText) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    // Confirms that the second thread has a row as well: its Reply button is expected below,
    // together with the buttons of thread 300, so both must end up on screen.
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-400")), nullptr);
    QWidget* thread = row(QStringLiteral("github-pr-overview-timeline-conversation-2-300"));
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-conversation-reply-300-301")));
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-conversation-reply-300-302")));
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-reaction-300-301-reactions")));
    // Edit and delete only on the viewer's own comments (whatever the letter case); Reply only
    // under a thread's last comment: the last reply, or the head of a thread without replies.
    const QStringList actions = {
        "pr-overview-comment-edit-1-300", "pr-overview-comment-delete-1-300",
        "pr-overview-comment-reply-300",  "pr-overview-reply-edit-301",
        "pr-overview-reply-delete-301",   "pr-overview-reply-action-301",
        "pr-overview-reply-edit-302",     "pr-overview-reply-delete-302",
        "pr-overview-reply-action-302",   "pr-overview-comment-reply-400"};
    // The viewer is monalisa, so 300 and 302 can be edited and 301, octocat's, cannot. Reply is
    // offered under 302, the last of its thread, and under 400, which has no replies.
    EXPECT_EQ(shown_of(actions),
              "pr-overview-comment-edit-1-300 pr-overview-comment-delete-1-300 "
              "pr-overview-reply-edit-302 pr-overview-reply-delete-302 "
              "pr-overview-reply-action-302 pr-overview-comment-reply-400");

    click(find(QStringLiteral("pr-overview-reply-action-302")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-overview-reply-composer-input-302"));
    auto* save = find<kit::Button>(QStringLiteral("pr-overview-reply-composer-save-302"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(input->isVisible());
    EXPECT_TRUE(input->editor()->hasFocus());
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-composer-cancel-302")));
    // One composer at a time: no Reply anywhere while it is open; edits stay offered.
    EXPECT_EQ(shown_of(actions),
              "pr-overview-comment-edit-1-300 pr-overview-comment-delete-1-300 "
              "pr-overview-reply-edit-302 pr-overview-reply-delete-302");
    // Blanks alone do not enable the button. They are left in the input, which is why the text
    // that survives the failure below still starts with them.
    QTest::keyClicks(input->editor(), QStringLiteral("   "));
    settle();
    EXPECT_FALSE(save->isEnabled());
    QTest::keyClicks(input->editor(), QStringLiteral("On it"));
    settle();
    ASSERT_TRUE(save->isEnabled());

    // The reply goes to the comment whose button was clicked, 302, and not to the head of the
    // thread, 300.
    const std::string replies = std::string(PR) + "/comments/302/replies";
    backend_.on("POST", replies, {500, R"({"error":"GitHub is down"})"});
    // Clicked directly and not through click(), which would settle and let the answer arrive
    // before the state in between could be checked.
    QTest::mouseClick(save, Qt::LeftButton, {}, save->rect().center());
    while (executor_.run_one_turn() > 0) {}  // the view follows; the request still waits
    QCoreApplication::processEvents();
    // While the request is outstanding a progress line replaces the input, and every edit, delete
    // and reply button is gone, so nothing else can be written meanwhile.
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-replying")));
    EXPECT_FALSE(input->isVisible());
    EXPECT_EQ(shown_of(actions), "");  // nothing changes while a write runs
    settle();
    EXPECT_FALSE(shown(QStringLiteral("pr-overview-replying")));
    EXPECT_TRUE(input->isVisible());
    EXPECT_EQ(input->text(), QStringLiteral("   On it"));
    EXPECT_TRUE(input->editor()->hasFocus());  // back where the user was typing
    EXPECT_EQ(overview_->conversation().overview_reply_error(),
              "Couldn't send the reply. GitHub is down.\nHTTP 500 Internal Server Error");
    EXPECT_TRUE(save->isEnabled());

    // The answer names 302 as the comment replied to; that the new reply 303 then appears under
    // 300 shows that the thread is worked out again with it.
    backend_.on("POST", replies, {201, test::review_comment_json(303, 302, "On it", "monalisa",
                                                                 "2024-06-01T13:00:00Z")});
    click(save);
    // Counts the refused attempt and the successful one; a third request would mean that one click
    // had sent twice.
    EXPECT_EQ(count_requests("POST " + replies), 2u);
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-conversation-reply-300-303")));
    EXPECT_FALSE(input->isVisible());
    // Reply 303 is now the last of the thread, so the Reply button has moved to it from 302.
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-action-303")));
    EXPECT_FALSE(shown(QStringLiteral("pr-overview-reply-action-302")));
    EXPECT_FALSE(overview_->has_unsent_text());
    // The closed composer leaves the keyboard focus in the thread.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(thread->isAncestorOf(QApplication::focusWidget()));
}

TEST_F(OverviewWidgetTest, EditingAReplyReplacesItsBodyAndReactionsAndDeletingItMovesReplyUp) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-300")), nullptr);
    click(find(QStringLiteral("pr-overview-reply-edit-302")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-overview-reply-edit-input-302"));
    auto* save = find<kit::Button>(QStringLiteral("pr-overview-reply-edit-save-302"));
    ASSERT_NE(input, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(input->editor()->hasFocus());
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-edit-cancel-302")));
    EXPECT_FALSE(shown(QStringLiteral("pr-overview-reply-reaction-300-302-reactions")));
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-reaction-300-301-reactions")));
    // The editor opens with the comment's present text, and an unchanged text is not worth a
    // request.
    EXPECT_FALSE(save->isEnabled());  // nothing changed yet
    QTest::keyClicks(input->editor(), QStringLiteral("Done"));
    settle();
    ASSERT_TRUE(save->isEnabled());

    const std::string comment = std::string(PR) + "/comments/302";
    backend_.on("PATCH", comment, {200, test::review_comment_json(302, 301, "Done", "MONALISA")});
    click(save);
    // The new text must be in the request itself, because the scripted answer contains "Done"
    // whatever was sent.
    EXPECT_NE(last_body("PATCH", comment).find("Done"), std::string::npos);
    EXPECT_FALSE(input->isVisible());
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-reaction-300-302-reactions")));
    auto* reply = find(QStringLiteral("pr-overview-conversation-reply-300-302"));
    ASSERT_NE(reply, nullptr);
    bool done_shown = false;
    // The body is looked for in the parsed items of the reply's markdown views, so the new text
    // must have been rendered and not only stored.
    for (auto* body : reply->findChildren<markdown::MarkdownView*>()) {
        for (const auto& item : body->items()) done_shown |= item.text == "Done";
    }
    EXPECT_TRUE(done_shown);

    backend_.on("DELETE", comment, {204, ""});
    click(find(QStringLiteral("pr-overview-reply-delete-302")));
    ASSERT_NE(root_->top_dialog(), nullptr);
    kit::Button* confirm = nullptr;
    // Deleting a reply asks first as well; the dialog belongs to the window, so it is searched
    // from root_ and not from the row.
    for (auto* b : root_->top_dialog()->findChildren<kit::Button*>()) {
        if (b->label() == QStringLiteral("Delete")) confirm = b;
    }
    click(confirm);
    EXPECT_EQ(count_requests("DELETE " + comment), 1u);
    EXPECT_FALSE(shown(QStringLiteral("pr-overview-conversation-reply-300-302")));
    // With 302 gone, 301 is the last comment of the thread and takes over the Reply button,
    // although it belongs to someone else.
    EXPECT_TRUE(shown(QStringLiteral("pr-overview-reply-action-301")));
}

TEST_F(OverviewWidgetTest, AReactionOnAReplyChangesThatReplyOnly) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-300")), nullptr);
    // The count goes from the 2 of the test data to 3, so the chip's label tells whether the
    // answer was applied.
    backend_.on("POST", std::string(PR) + "/reactions",
                {200, R"({"reactions":[{"content":"THUMBS_UP","count":3,"viewer_has_reacted":true}]})"});
    auto* chip = find<kit::Button>(QStringLiteral("pr-overview-reply-reaction-300-301-reactions-reaction-0"));
    ASSERT_NE(chip, nullptr);
    click(chip);
    // The request must carry the node id of the reply that was clicked; the path is the same for
    // everything one can react to.
    EXPECT_NE(last_body("POST", std::string(PR) + "/reactions").find("RC_301"), std::string::npos);
    // Looked up again by name, since the bar rebuilds its buttons when the answer comes in.
    chip = find<kit::Button>(QStringLiteral("pr-overview-reply-reaction-300-301-reactions-reaction-0"));
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->label().contains(QStringLiteral("3")));
    // The head of the thread started without reactions, so a chip there would mean that the answer
    // had been applied to the wrong comment.
    EXPECT_EQ(find(QStringLiteral("pr-overview-root-reaction-2-300-reactions-reaction-0")), nullptr);
}

TEST_F(OverviewWidgetTest, EscapeInAReplyClosesItAndTheReplyWaitsForTheNextReplyToThatComment) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-300")), nullptr);
    // Returns the input and so cannot use a fatal check, which needs a function without a result;
    // the callers check for null themselves before they go on.
    const auto open_reply = [this](const QString& action, const QString& input_id) {
        click(find(action));
        auto* input = find<kit::TextInput>(input_id);
        EXPECT_TRUE(input && input->isVisible());
        return input;
    };
    const QString reply_302 = QStringLiteral("pr-overview-reply-composer-input-302");
    auto* input = open_reply(QStringLiteral("pr-overview-reply-action-302"), reply_302);
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input->editor(), QStringLiteral("Half a thought"));
    // Escape takes the composer off the screen but only puts the text aside: there is no reply
    // target any more, yet the text still counts as unsent.
    QTest::keyClick(input->editor(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(input->isVisible());
    EXPECT_FALSE(overview_->conversation().reply_target());
    // Leaving the pull request now asks first.
    EXPECT_TRUE(overview_->has_unsent_text());

    // Another thread's composer starts empty; the first thread's reply is back where it was.
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-400")), nullptr);
    // Drafts are kept for each comment, so the text meant for 302 must not turn up in the composer
    // for 400.
    auto* other = open_reply(QStringLiteral("pr-overview-comment-reply-400"),
                             QStringLiteral("pr-overview-reply-input-400"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->text(), QString());
    // Only one composer can be open at a time, and while it is, no Reply button is shown; this one
    // has to be closed before 302 can be answered again.
    click(find(QStringLiteral("pr-overview-reply-cancel-400")));
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-2-300")), nullptr);
    // The input is fetched afresh, as the row was scrolled away and back and its widgets may have
    // been replaced.
    input = open_reply(QStringLiteral("pr-overview-reply-action-302"), reply_302);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->text(), QStringLiteral("Half a thought"));
}

TEST_F(OverviewWidgetTest, AReplyComposerOpenedAtTheFootOfTheViewIsScrolledIntoIt) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    // The thread ends at the bottom edge of the view: its composer opens below it.
    auto* thread = row(QStringLiteral("github-pr-overview-timeline-conversation-2-400"));
    ASSERT_NE(thread, nullptr);
    auto* viewport = widget_->list()->viewport();
    // A condition for the test to mean anything: if there were room below the thread, the composer
    // would be visible without any scrolling.
    ASSERT_GE(thread->geometry().bottom(), viewport->height() - 2);
    click(find(QStringLiteral("pr-overview-comment-reply-400")));
    auto* input = find<kit::TextInput>(QStringLiteral("pr-overview-reply-input-400"));
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->has_input_focus());
    const QRect area(input->mapTo(viewport, QPoint(0, 0)), input->size());
    // The whole input must fit into the viewport, not just its first line, with both rectangles
    // measured in the viewport's coordinates.
    EXPECT_TRUE(viewport->rect().contains(area))
        << area.top() << ".." << area.bottom() << " of " << viewport->height();
}

// A composer closed with the mouse leaves the keyboard in the row of the control that opened
// it, not on the window's first control.
TEST_F(OverviewWidgetTest, AComposerClosedByMouseLeavesTheFocusInItsRow) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    settle();
    // Each row has the button that opens a composer, the one that closes it, and the end of the
    // row's name where the focus must stay. Replies and edits are covered for the head of a thread
    // as well as for a reply.
    const struct {
        const char* opener;
        const char* closer;
        const char* row;
    } cases[] = {
        {"pr-overview-reply-action-302", "pr-overview-reply-composer-cancel-302", "2-300"},
        {"pr-overview-comment-reply-400", "pr-overview-reply-cancel-400", "2-400"},
        {"pr-overview-reply-edit-302", "pr-overview-reply-edit-cancel-302", "2-300"},
        {"pr-overview-comment-edit-1-300", "pr-overview-edit-cancel-300", "2-300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        const QString row_id =
            QStringLiteral("github-pr-overview-timeline-conversation-") + QString::fromLatin1(c.row);
        ASSERT_NE(row(row_id), nullptr);
        auto* opener = find(QString::fromLatin1(c.opener));
        ASSERT_NE(opener, nullptr);
        click(opener);
        auto* closer = find<kit::Button>(QString::fromLatin1(c.closer));
        ASSERT_TRUE(closer && closer->isVisible());
        QTest::mouseClick(closer, Qt::LeftButton, {}, closer->rect().center());
        settle();
        // Read before row() scrolls through the list again, so that it is the focus as the closing
        // click left it.
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QWidget* thread = row(row_id);
        ASSERT_NE(thread, nullptr);
        EXPECT_TRUE(thread->isAncestorOf(focused)) << focused->objectName().toStdString();
    }
}

// Ctrl+Enter in a composer does what its Save (Comment, Submit review) button would: with a
// blank or unchanged text the button is disabled, and the key sends nothing and leaves the
// composer open with the text; with something to send it sends once.
TEST_F(OverviewWidgetTest, CtrlEnterSendsOnlyWhatTheEnabledSaveWouldAndLeavesTheComposerOpen) {
    overview_->conversation().set_conversation(comments(), {}, threads());
    // Not part of the widget the fixture builds. As a child of widget_ it can be reached by find()
    // and is deleted with the window.
    auto* actions = new OverviewActions(*overview_, widget_);
    actions->show();
    settle();
    // Scrolls the row into view and clicks the button in it.
    const auto open_by = [this](const char* row_name, const char* button) {
        // Returns a function that runs later, once its case is reached, because the row may not
        // exist while the table is being built. The names are kept as plain pointers and must be
        // texts that last, as literals do.
        return [this, row_name, button] {
            ASSERT_NE(row(QString::fromLatin1(row_name)), nullptr);
            click(find(QString::fromLatin1(button)));
        };
    };
    const auto composer_row = [this] {
        ASSERT_NE(row(QStringLiteral("github-pr-overview-composer")), nullptr);
    };
    const char* const header = "github-pr-overview-header";
    const char* const thread = "github-pr-overview-timeline-conversation-2-400";
    const char* const own_comment = "github-pr-overview-timeline-conversation-0-101";
    // A null request means that the key must send nothing and that the Save button has to be
    // disabled; otherwise it names the one request expected.
    struct Case {
        const char* composer;
        std::function<void()> open;
        const char* input;
        const char* save;
        const char* text; // typed over what the composer starts with; none: left as it opened
        const char* request;
    };
    // Kept in variables because the table stores only pointers into them, which must stay valid
    // until the last case has run.
    const std::string reply = "POST " + std::string(PR) + "/comments/400/replies";
    const std::string edit = "PATCH " + std::string(ISSUE_COMMENTS) + "/101";
    const std::string comment = "POST " + std::string(ISSUE_COMMENTS);
    const std::string description = "PATCH " + std::string(PR);
    const std::string review = "POST " + std::string(PR) + "/reviews";
    // Each composer appears with a text that must not be sent and with one that must. For an edit,
    // the unchanged text is as unfit to send as a blank one, so both are tried.
    const Case cases[] = {
        {"comment", composer_row, "pr-overview-issue-comment-input", "pr-overview-issue-comment-save", "   ", nullptr},
        {"comment", composer_row, "pr-overview-issue-comment-input", "pr-overview-issue-comment-save", "Thanks", comment.c_str()},
        {"reply", open_by(thread, "pr-overview-comment-reply-400"), "pr-overview-reply-input-400", "pr-overview-reply-save-400", "   ", nullptr},
        {"reply", open_by(thread, "pr-overview-comment-reply-400"), "pr-overview-reply-input-400", "pr-overview-reply-save-400", "On it", reply.c_str()},
        {"edit", open_by(own_comment, "pr-overview-comment-edit-0-101"), "pr-overview-edit-input-101", "pr-overview-edit-save-101",
         nullptr, nullptr},
        {"edit", open_by(own_comment, "pr-overview-comment-edit-0-101"), "pr-overview-edit-input-101", "pr-overview-edit-save-101", " ", nullptr},
        {"edit", open_by(own_comment, "pr-overview-comment-edit-0-101"), "pr-overview-edit-input-101", "pr-overview-edit-save-101", "Kept.", edit.c_str()},
        {"description", open_by(header, "pr-description-edit-5"), "pr-description-edit-input-5", "pr-description-edit-save-5",
         nullptr, nullptr},
        {"description", open_by(header, "pr-description-edit-5"), "pr-description-edit-input-5", "pr-description-edit-save-5",
         "Shorter.", description.c_str()},
        {"review", [this] { click(find(QStringLiteral("pr-review-button"))); }, "pr-review-body", "pr-review-submit", " ", nullptr},
        {"review", [this] { click(find(QStringLiteral("pr-review-button"))); }, "pr-review-body", "pr-review-submit", "Fine", review.c_str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.composer) + " \"" + (c.text ? c.text : "as opened") + "\"");
        // Clears what earlier cases sent, so the counts below belong to this case alone.
        backend_.clear_requests();
        c.open();
        auto* input = find<kit::TextInput>(QString::fromLatin1(c.input));
        ASSERT_NE(input, nullptr);
        ASSERT_TRUE(input->isVisible());
        input->editor()->setFocus();
        if (c.text) {
            // Selects and deletes everything first, as an editor opens with the saved text and a
            // composer may still hold a draft from an earlier case.
            QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(input->editor(), Qt::Key_Delete);
            QTest::keyClicks(input->editor(), QString::fromUtf8(c.text));
        }
        settle();
        const QString typed = input->text();
        const bool sends = c.request != nullptr;
        // Ties the key to the button: the table says whether something is sent, and the button
        // must agree before the key is pressed.
        EXPECT_EQ(find<kit::Button>(QString::fromLatin1(c.save))->isEnabled(), sends);
        QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
        settle();
        // Counts requests of any kind, so a key press that sent something to another path, or sent
        // twice, would be caught too.
        EXPECT_EQ(requests().size(), sends ? 1u : 0u);
        if (sends) {
            EXPECT_EQ(count_requests(c.request), 1u);
        } else {
            EXPECT_TRUE(input->isVisible()) << "the composer stays open";
            EXPECT_EQ(input->text(), typed);
            if (std::string_view(c.composer) == "review") {
                EXPECT_FALSE(overview_->people().review_error()) << "a refusal is no answer to a key";
            }
        }
        // Each case starts from a closed composer.
        if (auto* cancel = find<kit::Button>(QString::fromLatin1(c.save).replace(QStringLiteral("-save"), QStringLiteral("-cancel")));
            cancel && cancel->isVisible())
            click(cancel);
        // The popover is closed only if it is still open, since a review that was accepted may
        // have closed it already.
        if (std::string_view(c.composer) == "review" && overview_->people().review_popover_open())
            click(find(QStringLiteral("pr-review-cancel")));
        // The composer at the foot of the list is always there and has nothing to close, so its
        // draft is emptied through the model.
        overview_->conversation().set_comment_draft("");
        settle();
    }
}

// The Overview's Delete asks the page's deletion question, as its builder describes it, and
// only its Delete sends the request.
TEST_F(OverviewWidgetTest, DeletingACommentAsksThePagesDeletionQuestionFirst) {
    backend_.on("DELETE", std::string(ISSUE_COMMENTS) + "/101", {204, ""});
    // Taken from the builder and not written out, so the test follows the wording and checks only
    // that the Overview uses this very question.
    const ConfirmDialogSpec spec = delete_overview_comment_dialog();
    ASSERT_NE(row(QStringLiteral("github-pr-overview-timeline-conversation-0-101")), nullptr);
    // Cancel comes first and leaves the comment in place, so the second round can ask about the
    // same one and confirm.
    for (const char* answer : {"dialog-cancel", "dialog-confirm"}) {
        SCOPED_TRACE(answer);
        click(find(QStringLiteral("pr-overview-comment-delete-0-101")));
        kit::Dialog* dialog = root_->top_dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName().toStdString(), spec.id);
        EXPECT_EQ(dialog->title().toStdString(), spec.title);
        auto* body = qobject_cast<kit::Label*>(dialog->body());
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->text().toStdString(), spec.body);
        auto* confirm = dialog->findChild<kit::Button*>(QStringLiteral("dialog-confirm"));
        ASSERT_NE(confirm, nullptr);
        EXPECT_EQ(confirm->label().toStdString(), spec.confirm_label);
        // Checked in both rounds before the answer is given: opening the dialog sends nothing, and
        // in the second round it also proves that Cancel sent nothing.
        EXPECT_EQ(count_requests("DELETE " + std::string(ISSUE_COMMENTS) + "/101"), 0u);
        click(dialog->findChild<kit::Button*>(QString::fromLatin1(answer)));
    }
    EXPECT_EQ(count_requests("DELETE " + std::string(ISSUE_COMMENTS) + "/101"), 1u);
    // Two of the three comments are left, so the deletion took away 101 and only that many.
    EXPECT_EQ(overview_->conversation().issue_comments().size(), 2u);
}
