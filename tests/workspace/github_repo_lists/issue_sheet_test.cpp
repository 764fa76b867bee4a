// The issue details sheet against the fake backend: loading, the description and comment
// writes, reactions, links, and the rules that keep typed text and running writes safe.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QListView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include "api/client.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/stores.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/root.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "markdown/core/code_reference.h"
#include "markdown/markdown_view.h"
#include "repo_lists_test_support.h"
#include "support/fake_backend.h"
#include "ui/command_palette.h"
#include "ui/emoji_completion.h"
#include "ui/ui_test_support.h"
#include "ui/variable_list.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/github_repo_page_widget.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/issue_sheet_widget.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/github_repo_page/repo_page_rules.h"
#include "workspace/navigation/auth_state.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/failure_view.h"
#include "workspace/services/notices.h"
#include "workspace/services/workspace_api.h"

namespace nubex::workspace::github_repo_page {
namespace {

using test::FakeReply;

// Builds one comment as the backend sends it, by joining strings without escaping. A body must
// therefore arrive already escaped for JSON: a line break is written "\\n" in the C++ source, so
// that the reply holds a backslash and an n, and a bare quote would break the document. The login
// decides whose comment it is. The node id may stay empty, which the comment edit test uses as a
// reply that brings no node id.
std::string comment_json(std::uint64_t id, const std::string& login, const std::string& body,
                         const std::string& node_id = "") {
    return "{\"id\":" + std::to_string(id) + ",\"node_id\":\"" + node_id + "\",\"body\":\"" + body +
           "\",\"created_at\":\"2026-01-01T00:00:00Z\",\"updated_at\":\"2026-01-01T00:00:00Z\","
           "\"user\":{\"login\":\"" + login + "\"},\"reactions\":[]}";
}

// Wraps an issue in the backend's "issue" envelope. The id is 9000 plus the number, so issue 7 has
// id 9007, and the tests find the description's Edit button by that id
// ("issue-sheet-description-edit-9007"). The comments are objects already serialised by
// comment_json, and the body is as unescaped here as there. The payload names octo/app as its
// repository even when a test serves it under octo/other; the sheet is expected to go by the
// repository it was asked for.
std::string issue_json(std::uint64_t number, const std::vector<std::string>& comments,
                       const std::string& body = "The body") {
    std::string list;
    // The comma goes before every element but the first, so an empty vector gives "[]" and one
    // comment gives no stray comma.
    for (std::size_t i = 0; i < comments.size(); ++i) list += (i ? "," : "") + comments[i];
    return "{\"issue\":{\"id\":" + std::to_string(9000 + number) + ",\"node_id\":\"I_" + std::to_string(number) +
           "\",\"number\":" + std::to_string(number) + ",\"title\":\"Issue " + std::to_string(number) +
           "\",\"body\":\"" + body + "\",\"state\":\"open\",\"created_at\":\"2026-01-01T00:00:00Z\","
           "\"updated_at\":\"2026-01-02T00:00:00Z\",\"labels\":[],\"comments\":[" + list +
           "],\"user\":{\"login\":\"mona\"},\"repository\":{\"owner\":\"octo\",\"repo\":\"app\"},\"reactions\":[]}}";
}

// Signs a user in and serves two issues of octo/app: number 7 with three comments and number 8
// with none. Comments 1 and 3 carry the user's login in other letter cases and comment 2 is
// someone else's, so one issue covers both what may be edited and what may not. Requests wait in
// the executor until settle() runs it, which lets a test look at the state between starting a
// request and its result.
class IssueSheetTest : public test::RepoListsBackendTest {
protected:
    void SetUp() override {
        RepoListsBackendTest::SetUp();
        api::User user;
        user.id = "usr_ada";
        user.name = "Ada";
        user.github_login = "Ada";
        // The sheet tells own comments from others by this login. It is spelled "Ada" while the
        // comments say "ada" and "ADA", so an exact comparison would find no own comment at all.
        auth_state::set_auth_state(stores_, auth_state::Authenticated{user});
        backend_.on("GET", "/github/repos/octo/app/issues/7",
                    FakeReply(200, issue_json(7, {comment_json(1, "ada", "mine", "C_1"),
                                                  comment_json(2, "bob", "theirs", "C_2"),
                                                  comment_json(3, "ADA", "also mine", "C_3")})));
        backend_.on("GET", "/github/repos/octo/app/issues/8", FakeReply(200, issue_json(8, {})));
    }

    // Gives a sheet that has finished loading and stands in no window, for tests of its state
    // alone. The load's own request is forgotten, so a test can count requests from zero and
    // compare the whole list exactly.
    std::unique_ptr<GithubIssueDetailsSheetView> open(std::uint64_t number = 7) {
        auto sheet = std::make_unique<GithubIssueDetailsSheetView>(stores_, &platform_, "octo", "app", number,
                                                                   std::nullopt);
        settle();
        backend_.clear_requests();
        return sheet;
    }
    // Opens issue `number` of octo/app in `root`'s sheet, as `page` opens it.
    GithubIssueDetailsSheetView* open_in(kit::Root& root, GithubRepoPage& page,
                                         std::uint64_t number) {
        // Unlike open(), this puts the sheet into a window, so its widgets exist and can be
        // clicked. The returned pointer is borrowed: the tests don't delete it, and it must not be
        // used once the root has closed or replaced the sheet.
        auto* sheet = new GithubIssueDetailsSheetView(stores_, &platform_, "octo", "app", number,
                                                      std::nullopt);
        open_issue_sheet(&root, sheet, page);
        settle();
        return sheet;
    }
    // Reads the comments in the order the sheet holds them, so comparing the result checks
    // positions as well as membership. The sheet must have an issue loaded, since issue() is
    // dereferenced without a check.
    static std::vector<std::uint64_t> comment_ids(const GithubIssueDetailsSheetView& sheet) {
        std::vector<std::uint64_t> out;
        for (const auto& c : sheet.issue()->comments) out.push_back(c.id);
        return out;
    }

};

TEST_F(IssueSheetTest, LoadsTheIssueAndNamesAnExpiredSignIn) {
    GithubIssueDetailsSheetView sheet(stores_, &platform_, "octo", "app", 7, std::nullopt);
    // The constructor starts the load itself, and the executor has not run yet, so the sheet is
    // caught here between asking and answering.
    EXPECT_TRUE(sheet.loading());
    settle();
    EXPECT_FALSE(sheet.loading());
    ASSERT_TRUE(sheet.issue());
    EXPECT_EQ(sheet.issue()->title, "Issue 7");
    EXPECT_EQ(sheet.web_url(), "https://github.com/octo/app/issues/7");
    // Own comments: the login compared ignoring ASCII case.
    EXPECT_EQ(sheet.own_comment_ids(), (std::set<std::uint64_t>{1, 3}));

    // A failed load ends the loading state too, but with an error in place of an issue. The status
    // picks the sentence: a 401 speaks of the ended session, where the 500 replies in other tests
    // speak of a problem at the server.
    backend_.on("GET", "/github/repos/octo/app/issues/9", FakeReply(401, "{}"));
    GithubIssueDetailsSheetView failed(stores_, &platform_, "octo", "app", 9, std::nullopt);
    settle();
    EXPECT_FALSE(failed.loading());
    ASSERT_TRUE(failed.load_error());
    EXPECT_EQ(failed.load_error()->text, "Couldn't load issue #9. Your session has ended. Sign in again.");
}

// Checks the order of the sheet's two kinds of work in both directions. A comment can't be posted
// while the issue loads, and a switch to another issue waits until a comment on its way has its
// result.
TEST_F(IssueSheetTest, CommentWorkWaitsForTheLoadAndALoadWaitsForTheWrite) {
    // While the issue loads no comment request starts, so the load is never cancelled.
    GithubIssueDetailsSheetView sheet(stores_, &platform_, "octo", "app", 7, std::nullopt);
    // The post is refused rather than queued: nothing is in flight right after the call, and after
    // the load the text still stands in the composer, to be sent by a second call.
    sheet.set_composer_draft("early");
    sheet.create_issue_comment();
    EXPECT_FALSE(sheet.comment_request_in_flight());
    settle();
    EXPECT_FALSE(sheet.loading());
    ASSERT_TRUE(sheet.issue());
    EXPECT_EQ(sheet.composer_draft(), "early");

    // A link to another issue while a comment is being sent: the comment reaches the server and
    // its result applies; then the sheet switches.
    backend_.on("POST", "/github/repos/octo/app/issues/7/comments", FakeReply(200, "{\"comment\":" + comment_json(40, "ada", "early") + "}"));
    // Drops the request of the first load, because the list compared at the end of this test is
    // exact and must begin with the comment's POST.
    backend_.clear_requests();
    sheet.create_issue_comment();
    EXPECT_TRUE(sheet.comment_request_in_flight());
    // The text is not sent until the server took it: leaving asks first.
    int asked = 0;
    // The signal passes two callbacks, one to drop the text and go on and one to stay. This
    // handler calls the first at once, inside the click below, so the sheet has leave to switch
    // while the POST is still unfinished.
    QObject::connect(&sheet, &GithubIssueDetailsSheetView::discard_confirmation_requested,
                     [&](GithubIssueDetailsSheetView::DiscardCause, const std::function<void()>& discard,
                         const std::function<void()>&) {
                         ++asked;
                         discard();
                     });
    // True means that the sheet took the link for itself. The answer comes at once although the
    // switch is put off, which is why the number is still 7 two lines further down.
    EXPECT_TRUE(sheet.on_markdown_link_click("https://github.com/octo/app/issues/8"));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(sheet.issue_number(), 7u);
    settle();
    // The order of the two requests is the point: the POST for issue 7 first, then the GET for
    // issue 8. Had the switch cancelled the write, the comment would be missing; had it not
    // waited, the two could come the other way round.
    EXPECT_EQ(requests(), (std::vector<std::string>{"POST /github/repos/octo/app/issues/7/comments",
                                                     "GET /github/repos/octo/app/issues/8"}));
    EXPECT_EQ(sheet.issue_number(), 8u);
    EXPECT_FALSE(sheet.loading());
    EXPECT_FALSE(sheet.comment_request_in_flight());
    EXPECT_EQ(sheet.composer_draft(), "");
}

// Two writes that the server refuses. A failed post leaves the composer exactly as typed, spaces
// included, and a failed delete undoes the removal that the sheet had already shown.
TEST_F(IssueSheetTest, AFailedSendKeepsTheTextAndADeleteComesBackInPlace) {
    auto sheet = open();
    backend_.on("POST", "/github/repos/octo/app/issues/7/comments", FakeReply(500, "{}"));
    sheet->set_composer_draft("  keep me  ");
    EXPECT_TRUE(sheet->has_unsent_text());
    sheet->create_issue_comment();
    settle();
    EXPECT_EQ(sheet->comment_error()->text, "Couldn't post the comment. The server ran into a problem.");
    EXPECT_EQ(sheet->composer_draft(), "  keep me  ");
    // What was sent is the trimmed text.
    ASSERT_EQ(backend_.requests().size(), 1u);
    // The quotation marks belong to the text searched for. An untrimmed body would read "  keep me
    // " inside its quotes, and this search would not match it.
    EXPECT_NE(backend_.requests()[0].body.find("\"keep me\""), std::string::npos);

    backend_.on("DELETE", "/github/repos/octo/app/issues/7/comments/3", FakeReply(500, "{}"));
    // The comment disappears before the server has answered, so the list reads 1, 2 while the
    // request runs. When the 500 comes back the comment is put in again and the list reads 1, 2,
    // 3.
    sheet->delete_issue_comment(3);
    EXPECT_EQ(comment_ids(*sheet), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_TRUE(sheet->comment_busy());
    // Nothing else starts while it runs.
    sheet->start_comment_edit(1);
    EXPECT_EQ(sheet->editing_comment_id(), std::nullopt);
    settle();
    EXPECT_EQ(comment_ids(*sheet), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(sheet->comment_error()->text, "Couldn't delete the comment. The server ran into a problem.");
}

// Follows an edit through its three outcomes: refused for another user's comment, closed without a
// request when the text is the same, and saved when it differs. What counts as a change is judged
// after trimming.
TEST_F(IssueSheetTest, EditingAnOwnCommentSavesOnlyAChangedText) {
    auto sheet = open();
    sheet->start_comment_edit(2); // someone else's
    EXPECT_EQ(sheet->editing_comment_id(), std::nullopt);
    sheet->start_comment_edit(1);
    ASSERT_EQ(sheet->editing_comment_id(), 1u);
    EXPECT_EQ(sheet->comment_edit_draft(), "mine");
    // Trimmed, "mine   " equals the body "mine", so there is nothing to save. Asking for the
    // update anyway closes the editor as a cancel would, and the empty request list below shows
    // that the server was not bothered.
    sheet->set_comment_edit_draft("mine   ");
    EXPECT_FALSE(sheet->can_save_comment_edit());
    sheet->update_issue_comment();
    EXPECT_EQ(sheet->editing_comment_id(), std::nullopt);
    settle();
    EXPECT_TRUE(backend_.requests().empty());

    backend_.on("PATCH", "/github/repos/octo/app/issues/7/comments/1", FakeReply(200, "{\"comment\":" + comment_json(1, "ada", "better") + "}"));
    sheet->start_comment_edit(1);
    // The surrounding spaces do not stand in the way of saving, because "better" still differs
    // from "mine" once trimmed. The editor stays open until the reply is in, and the body then
    // shown is the one from the reply.
    sheet->set_comment_edit_draft(" better ");
    EXPECT_TRUE(sheet->can_save_comment_edit());
    sheet->update_issue_comment();
    EXPECT_TRUE(sheet->comment_update_in_flight());
    sheet->cancel_comment_edit(); // does nothing while saving
    EXPECT_EQ(sheet->editing_comment_id(), 1u);
    settle();
    EXPECT_EQ(sheet->editing_comment_id(), std::nullopt);
    EXPECT_EQ(sheet->issue()->comments[0].body, "better");
    // The reply had no node id: the old one stays.
    EXPECT_EQ(sheet->issue()->comments[0].node_id, "C_1");
}

// Three toggles are made before the executor runs, so the first is still in flight when the second
// arrives. The single request and the untouched first comment show that the second is dropped, not
// queued behind it. The blank subject adds no request either.
TEST_F(IssueSheetTest, ReactionsGoToTheirSubjectOneToggleAtATime) {
    auto sheet = open();
    backend_.on("POST", "/github/repos/octo/app/issues/7/reactions",
                FakeReply(200, "{\"reactions\":[{\"content\":\"HEART\",\"count\":2,\"viewer_has_reacted\":true}]}"));
    sheet->toggle_issue_reaction("C_2", api::GithubReactionContent::Heart, false);
    sheet->toggle_issue_reaction("C_1", api::GithubReactionContent::Heart, false);
    sheet->toggle_issue_reaction("   ", api::GithubReactionContent::Heart, false);
    settle();
    EXPECT_EQ(backend_.requests().size(), 1u);
    // The reply carries no subject, so the sheet has to remember which one it asked for. C_2 is
    // the second comment and thus index 1; the count from the reply must land there and leave
    // index 0 empty.
    EXPECT_EQ(sheet->issue()->comments[1].reactions.size(), 1u);
    EXPECT_TRUE(sheet->issue()->comments[0].reactions.empty());
    // A result for an unknown subject changes nothing.
    sheet->apply_reaction_result("nobody", {});
    EXPECT_EQ(sheet->issue()->comments[1].reactions.size(), 1u);
}

// Sorts links into three groups: those the sheet follows itself, those it leaves to the Markdown
// viewer by returning false, and those that lead to another page, for which it asks to be closed.
TEST_F(IssueSheetTest, LinksStayInTheSheetOnlyForThisRepositorysIssues) {
    auto sheet = open();
    // The repository is matched ignoring letter case, so "OCTO/App" is still octo/app. The link
    // names the issue already shown, so it sets the comment to go to, 55 from the fragment, and no
    // new load begins, as the loading check shows.
    EXPECT_TRUE(sheet->on_markdown_link_click("https://github.com/OCTO/App/issues/7#issuecomment-55"));
    EXPECT_EQ(sheet->target_comment_id(), 55u);
    EXPECT_FALSE(sheet->loading());
    // Ctrl-click and unknown addresses are the viewer's (which opens only allowed schemes).
    EXPECT_FALSE(sheet->on_markdown_link_click("https://github.com/octo/app/issues/8", true));
    EXPECT_FALSE(sheet->on_markdown_link_click("javascript:alert(1)"));
    int closed = 0;
    QObject::connect(sheet.get(), &GithubIssueDetailsSheetView::close_requested, [&] { ++closed; });
    // A pull request opens on its page with this issue's repository as its origin.
    github_pr_page::GithubPrDetailsPage pull_request_page(stores_, platform_);
    // The handle in the stores is how the sheet reaches the pull-request page, so it must be set
    // before the link is clicked.
    stores_.set(GithubPrDetailsPageHandle{&pull_request_page});
    EXPECT_TRUE(sheet->on_markdown_link_click("https://github.com/other/lib/pull/3"));
    EXPECT_EQ(closed, 1);
    // For a pull request the sheet asks to be closed and keeps its own issue. The move shows in
    // the location and in the page's origin instead.
    EXPECT_EQ(sheet->issue_number(), 7u);
    EXPECT_EQ(navigation::current_location(stores_), "/github/other/lib/pull/3");
    EXPECT_EQ(pull_request_page.origin_ref(), (github_pr_page::GithubPrRef{"octo", "app"}));
    // The page is a local of this test while the stores belong to the fixture. Emptying the handle
    // first keeps the stores from holding a pointer to a page that is gone.
    stores_.set(GithubPrDetailsPageHandle{});
}

// What the sheet opens in the browser, and, where no browser could be opened, the notice that
// names the address so it can be opened by hand (as the repository page's own links do).
TEST_F(IssueSheetTest, AnAddressNoBrowserCouldOpenIsNamedInANotice) {
    auto sheet = open();
    NoticeBoard board;
    std::vector<Notice> notices;
    QObject::connect(&board, &NoticeBoard::posted, [&](const Notice& notice) { notices.push_back(notice); });
    // The board is a local as well, so the handle set here is emptied again at the end of the
    // test. Notices are collected through the signal, and the vector is cleared before each case
    // so that one case can't pass on another's notice.
    stores_.set(NoticeBoardHandle{&board});
    const std::string attachment = "https://github.com/user-attachments/assets/1234";
    const struct {
        const char* name;
        std::function<void()> open;
        std::string address;
    } cases[] = {
        {"Open on GitHub", [&] { sheet->open_on_github(); }, "https://github.com/octo/app/issues/7"},
        // Resolving fails against this backend: the link itself opens.
        {"an attachment", [&] { EXPECT_TRUE(sheet->on_markdown_link_click(attachment)); }, attachment},
    };
    // Every case runs twice, with the platform opening addresses and then refusing to. The two
    // results exclude each other: an address opened and no notice, or one notice whose copyable
    // text is the full address.
    for (const bool browser : {true, false}) {
        platform_.fail_open_urls(!browser);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (browser ? ", with a browser" : ", without one"));
            notices.clear();
            c.open();
            settle();
            if (browser) {
                // The list of opened addresses grows over the whole test, so its last entry is
                // compared and not its size.
                ASSERT_FALSE(platform_.opened_urls().empty());
                EXPECT_EQ(platform_.opened_urls().back(), c.address);
                EXPECT_TRUE(notices.empty());
            } else {
                ASSERT_EQ(notices.size(), 1u);
                EXPECT_EQ(notices[0].copy_text.toStdString(), c.address);
            }
        }
    }
    stores_.set(NoticeBoardHandle{});
}

// A link clicked in the sheet's Markdown, in the description or in a comment: a click follows it
// in the program (another issue of the repository loads in the sheet); a Ctrl+click leaves the
// sheet on its issue and opens the link in the browser.
TEST_F(IssueSheetTest, ACtrlClickOnALinkInTheSheetOpensItInTheBrowser) {
    const std::string link = "https://github.com/octo/app/issues/8";
    const std::string markdown = "See [eight](" + link + ")";
    // Replaces the fixture's issue 7 by one with the same link in the description and in a
    // comment, so each place can be clicked with and without Ctrl. Comment 1 is another user's
    // here, which does not matter for links.
    backend_.on("GET", "/github/repos/octo/app/issues/7",
                FakeReply(200, issue_json(7, {comment_json(1, "bob", markdown, "C_1")}, markdown)));
    const auto root = test::show_in_root(nullptr, {1200, 800});
    GithubRepoPage page(stores_, &platform_);
    struct Case {
        const char* name;
        QString holder; // the widget around the Markdown view
        Qt::KeyboardModifiers modifiers;
        bool browser;
    };
    const Case cases[] = {
        {"the description, Ctrl+click", QStringLiteral("issue-sheet-description"), Qt::ControlModifier, true},
        {"a comment, Ctrl+click", QStringLiteral("github-issue-comment-1"), Qt::ControlModifier, true},
        {"the description, click", QStringLiteral("issue-sheet-description"), Qt::NoModifier, false},
        {"a comment, click", QStringLiteral("github-issue-comment-1"), Qt::NoModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case opens the sheet afresh, because a plain click turns it to issue 8 and the next
        // case needs issue 7 again.
        GithubIssueDetailsSheetView* sheet = open_in(*root, page, 7);
        backend_.clear_requests();
        // The platform's list is not cleared between the cases, so each one compares against the
        // size it found: one more with Ctrl, the same without.
        const std::size_t opened_before = platform_.opened_urls().size();
        ASSERT_TRUE(root->has_sheet());
        auto* holder = root->sheet()->findChild<QWidget*>(c.holder);
        ASSERT_NE(holder, nullptr);
        auto* view = holder->findChild<markdown::MarkdownView*>();
        ASSERT_NE(view, nullptr);
        std::optional<QRect> rect;
        // Picks the text by the link it carries, not by its place. Should the Markdown not have
        // been read as a link, no item matches, the optional stays empty and the assertion below
        // stops the test before it clicks somewhere else.
        for (const auto& item : view->items())
            if (item.links == std::vector<std::string>{link}) rect = item.rect;
        ASSERT_TRUE(rect);
        // The link is the line's last word.
        QTest::mouseClick(view, Qt::LeftButton, c.modifiers, QPoint(rect->right() - 4, rect->center().y()));
        settle();
        // In both kinds of click the page keeps the same sheet object. Following a link changes
        // the issue inside that sheet and does not replace it, so the pointer stays good for the
        // checks below.
        ASSERT_EQ(page.issue_sheet(), sheet);
        if (c.browser) {
            ASSERT_EQ(platform_.opened_urls().size(), opened_before + 1);
            EXPECT_EQ(platform_.opened_urls().back(), link);
            EXPECT_EQ(sheet->issue_number(), 7u);
            EXPECT_EQ(count_requests("GET /github/repos/octo/app/issues/8"), 0u);
        } else {
            EXPECT_EQ(platform_.opened_urls().size(), opened_before);
            EXPECT_EQ(sheet->issue_number(), 8u);
        }
        root->close_sheet();
        settle();
    }
}

// Cuts the lines a permalink names out of a file's text. The cases cover a range that runs past
// the end, a line that does not exist, the empty last line and a range written backwards.
TEST(PermalinkSnippet, KeepsOnlyTheReferencedLinesCutAtTheEndOfTheFile) {
    const std::string twelve = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    struct Case {
        const char* anchor;
        std::string text;
        std::vector<std::string> lines;
        std::uint64_t end;
    };
    const Case cases[] = {{"L5-L200", twelve, {"5", "6", "7", "8", "9", "10", "11", "12"}, 12},
                          {"L20", twelve, {}, 0},
                          {"L3", "a\nb\n", {""}, 3},
                          {"L2-L1", "a\r\nb\n", {"a\r", "b"}, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.anchor);
        const auto reference =
            markdown::CodeReference::parse(std::string("https://github.com/octo/lib/blob/main/src/a.c#") + c.anchor);
        ASSERT_TRUE(reference);
        const auto snippet = permalink_snippet_from_file(*reference, c.text);
        // An empty list stands for "no snippet at all". The L3 case is different: its list has one
        // element, an empty string, so it goes on to the checks below.
        if (c.lines.empty()) {
            EXPECT_FALSE(snippet);
            continue;
        }
        ASSERT_TRUE(snippet);
        EXPECT_EQ(snippet->lines, c.lines);
        EXPECT_EQ(snippet->end_line, c.end);
        EXPECT_EQ(snippet->repository, "octo/lib");
        EXPECT_FALSE(snippet->file_text); // the whole file is not kept
    }
}

// A description with more permalinks than the sheet will fetch. It checks three limits together:
// how many fetches run at once, how many snippets one issue may have, and that a permalink
// repeated in a comment is not fetched again.
TEST_F(IssueSheetTest, PermalinksAreFetchedOnceEachAFewAtATimeAndUpToACap) {
    // A description with 50 distinct permalinks; a comment repeats the first one.
    std::string body;
    // The "\\n" is an escape for the JSON reply, so the description that the sheet reads has one
    // address on each of its 50 lines. All name different files and are therefore distinct
    // references.
    for (int i = 1; i <= 50; ++i) body += "https://github.com/octo/lib/blob/main/f" + std::to_string(i) + ".c#L1\\n";
    backend_.on("GET", "/github/repos/octo/app/issues/3",
                FakeReply(200, issue_json(3, {comment_json(1, "bob", "see https://github.com/octo/lib/blob/main/f1.c#L1")},
                                          body)));
    backend_.on("GET", "/github/file", FakeReply(200, "{\"content\":\"int x;\\n\"}"));
    GithubIssueDetailsSheetView sheet(stores_, &platform_, "octo", "app", 3, std::nullopt);
    // Stepped by hand rather than with settle(), so that the number of running fetches can be
    // checked before the loop below finishes what is left.
    executor_.run_until_idle();
    QCoreApplication::processEvents();
    executor_.run_until_idle();
    ASSERT_TRUE(sheet.issue());
    EXPECT_EQ(sheet.description_code_references().size(), 50u);
    EXPECT_LE(sheet.snippet_fetches_running(), GithubIssueDetailsSheetView::MAX_SNIPPET_FETCHES);
    // Each round lets the running fetches finish and the next ones start. The bound of 20 makes a
    // fetch that never ends fail the checks below instead of hanging the test.
    for (int i = 0; i < 20 && sheet.snippet_fetches_running() > 0; ++i) settle();
    std::size_t fetches = 0;
    for (const auto& r : backend_.requests()) fetches += r.path == "/github/file" ? 1 : 0;
    // Equality, not just an upper bound: with 50 references the cap must be reached, and the
    // comment's repeated link must not push the count one over it.
    EXPECT_EQ(fetches, GithubIssueDetailsSheetView::MAX_SNIPPETS_PER_ISSUE);
    EXPECT_EQ(sheet.snippet_fetches_running(), 0u);
    // The comment's permalink is the description's first: fetched once, shown in both.
    ASSERT_TRUE(sheet.code_snippets_for(sheet.comment_code_references(1)));
    EXPECT_EQ(sheet.code_snippets_for(sheet.description_code_references())->size(),
              GithubIssueDetailsSheetView::MAX_SNIPPETS_PER_ISSUE);
}

// The sheet may refuse to be dismissed. With text in the composer, dismiss_sheet() returns false,
// leaves the sheet up and shows a question; with an empty composer the same call closes it.
TEST_F(IssueSheetTest, DismissingTheSheetWithUnsentTextAsksFirst) {
    const auto root = test::show_in_root(nullptr, {1000, 700});
    GithubRepoPage page(stores_, &platform_);
    auto* sheet = open_in(*root, page, 7);
    ASSERT_TRUE(root->has_sheet());
    auto* composer = root->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
    ASSERT_NE(composer, nullptr);
    QTest::keyClicks(composer->editor(), QStringLiteral("half a thought"));
    settle();
    EXPECT_TRUE(sheet->has_unsent_text());
    EXPECT_FALSE(root->dismiss_sheet());
    EXPECT_TRUE(root->has_sheet());
    auto* dialog = root->findChild<kit::Dialog*>(QStringLiteral("issue-sheet-leave-unsent-dialog"));
    ASSERT_NE(dialog, nullptr);

    // Without text the sheet simply closes.
    composer->editor()->setFocus();
    // The question is left unanswered. Select all and Delete empty the composer, and that is
    // enough for the second dismissal to go through, so the rule looks at the text of the moment
    // and not at what was typed before.
    QTest::keyClick(composer->editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(composer->editor(), Qt::Key_Delete);
    settle();
    EXPECT_TRUE(root->dismiss_sheet());
    EXPECT_FALSE(root->has_sheet());
}

// Runs the same typing through both kinds of comment box. Each input must sit directly inside the
// widget that offers the emoji, since the test reaches the menu through the input's parent.
TEST_F(IssueSheetTest, TheCommentBoxesOfferEmojiAfterAColon) {
    const auto root = test::show_in_root(nullptr, {1000, 700});
    GithubRepoPage page(stores_, &platform_);
    open_in(*root, page, 7);
    auto* content = root->findChild<IssueSheetWidget*>();
    ASSERT_NE(content, nullptr);
    // The new-comment box, then the editor of an own comment.
    std::vector<kit::TextInput*> inputs{root->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"))};
    auto* edit = root->findChild<kit::Button*>(QStringLiteral("issue-sheet-comment-edit-1"));
    ASSERT_NE(edit, nullptr);
    // The editor of comment 1 exists only after its Edit button was pressed, so it is looked up
    // after settle() and added to the list then.
    edit->click();
    settle();
    inputs.push_back(root->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-edit-input-1")));
    for (auto* input : inputs) {
        ASSERT_NE(input, nullptr);
        auto* emoji = qobject_cast<ui::GithubEmojiInput*>(input->parentWidget());
        ASSERT_NE(emoji, nullptr);
        input->editor()->setFocus();
        // Selecting all first makes the typing replace what the box holds. The editor starts with
        // "mine" and the composer with nothing, yet both must end with the same text.
        QTest::keyClick(input->editor(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(input->editor(), QStringLiteral("nice :tada"));
        settle();
        ASSERT_TRUE(emoji->menu_visible());
        // With the menu open, Return takes the suggestion: ":tada" gives way to the character
        // U+1F389 and no line break is added, so the text ends right after it.
        QTest::keyClick(input->editor(), Qt::Key_Return);
        settle();
        EXPECT_EQ(input->text(), QStringLiteral("nice \U0001F389")) << input->objectName().toStdString();
    }
}

// The title belongs to the root and not to the sheet's content, so it has to be brought up to date
// when a link changes the issue inside the same sheet.
TEST_F(IssueSheetTest, TheTitleNamesTheIssueShownAlsoAfterALinkToAnotherIssue) {
    const auto root = test::show_in_root(nullptr, {1000, 700});
    GithubRepoPage page(stores_, &platform_);
    auto* sheet = open_in(*root, page, 7);
    EXPECT_EQ(root->sheet_title(), QStringLiteral("Issue #7"));
    ASSERT_TRUE(sheet->on_markdown_link_click("https://github.com/octo/app/issues/8"));
    settle();
    EXPECT_EQ(root->sheet_title(), QStringLiteral("Issue #8"));
}

// The width chosen by dragging is kept by the page, not by the sheet, so it survives closing the
// sheet and applies to the next issue. Without a drag the sheet is 850 pixels wide.
TEST_F(IssueSheetTest, TheSheetOpensAsWideAsTheUserLastDraggedItOnThePage) {
    const auto root = test::show_in_root(nullptr, {1600, 700});
    GithubRepoPage page(stores_, &platform_);
    open_in(*root, page, 7);
    ASSERT_TRUE(root->has_sheet());
    EXPECT_EQ(root->sheet()->width(), 850);
    auto* content = root->sheet()->findChild<QWidget*>(QStringLiteral("github-repo-issue-sheet-content"));
    ASSERT_NE(content, nullptr);
    EXPECT_NE(content->findChild<QWidget*>(QStringLiteral("github-issue-details-sheet-content")), nullptr);
    // The handle stands 16 px left of the sheet's frame, over the page, not inside the sheet.
    auto* handle = root->findChild<QWidget*>(QStringLiteral("github-repo-issue-sheet-resize-handle"));
    ASSERT_NE(handle, nullptr);
    EXPECT_FALSE(root->sheet()->isAncestorOf(handle));
    // Compares the handle in the root's coordinates, since it is not a child of the sheet. It is 6
    // pixels wide and begins 16 left of the frame, so 10 pixels stay free between the two, and it
    // is as tall as the sheet.
    EXPECT_EQ(QRect(handle->mapTo(root.get(), QPoint(0, 0)), handle->size()),
              QRect(root->sheet()->x() - 16, root->sheet()->y(), 6, root->sheet()->height()));
    // Sends a move as it comes during a drag: no button changes, but the left one is held. The
    // point is given in the root's coordinates and mapped to the handle anew at each call, because
    // the handle moves along with the sheet's edge.
    auto drag_to = [&](int root_x) {
        const QPoint global = root->mapToGlobal(QPoint(root_x, 300));
        QMouseEvent move(QEvent::MouseMove, QPointF(handle->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    };
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 300));
    drag_to(900); // 700 from the right edge
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 300));
    // The root is 1600 wide and the pointer was let go at 900, so the sheet takes the remaining
    // 700. The width follows the pointer's position; where on the handle the press fell makes no
    // difference.
    EXPECT_EQ(page.issue_sheet_width(), 700.0f);
    root->close_sheet();
    // The next issue opens at the chosen width; a drag past the bounds is kept within 600..1200.
    open_in(*root, page, 8);
    EXPECT_EQ(root->sheet()->width(), 700);
    // The handle is looked up again, since the earlier pointer belonged to the sheet that was
    // closed.
    handle = root->findChild<QWidget*>(QStringLiteral("github-repo-issue-sheet-resize-handle"));
    QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 300));
    // At 100 the width would be 1600 - 100 = 1500, so the upper bound of 1200 is stored. The lower
    // bound is tested by setting the width directly: 10 becomes 600, which shows that the setter
    // itself keeps the bounds.
    drag_to(100);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 300));
    EXPECT_EQ(page.issue_sheet_width(), 1200.0f);
    page.set_issue_sheet_width(10.0f);
    EXPECT_EQ(page.issue_sheet_width(), 600.0f);
}

// Guards the cost of long threads: of 400 comments, fewer than 40 may have widgets at one time,
// both at the top and at the end of the thread.
TEST_F(IssueSheetTest, ALongThreadBuildsOnlyTheRowsInViewAndReleasesThemWhenScrolledAway) {
    std::vector<std::string> comments;
    for (int i = 1; i <= 400; ++i) comments.push_back(comment_json(i, "bob", "comment " + std::to_string(i)));
    backend_.on("GET", "/github/repos/octo/app/issues/5", FakeReply(200, issue_json(5, comments)));
    const auto root = test::show_in_root(nullptr, {1000, 700});
    GithubRepoPage page(stores_, &platform_);
    open_in(*root, page, 5);
    // Rows scrolled away are let go after the current event.
    auto built = [&] {
        // A widget given up with deleteLater() is still found as a child until its deletion event
        // is delivered. Without this line the count would include rows that the list has already
        // let go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return root
            ->findChildren<QWidget*>(
                QRegularExpression(QStringLiteral("^github-issue-comment-\\d+$")))
            .size();
    };
    auto* content = root->findChild<IssueSheetWidget*>();
    ASSERT_NE(content, nullptr);
    kit::WidgetList* thread = content->thread();
    // One row for the description, 400 for the comments and one for the composer. Row 0 is the
    // description and the last row is the composer, which other tests rely on when they scroll.
    EXPECT_EQ(thread->row_count(), 402);
    EXPECT_GT(built(), 0);
    EXPECT_LT(built(), 40);
    ASSERT_NE(root->findChild<QWidget*>(QStringLiteral("github-issue-comment-1")), nullptr);

    // The end of the thread: the composer is built, the first comments are let go.
    thread->scroll_to_row(thread->row_count() - 1);
    settle();
    EXPECT_NE(content->composer(), nullptr);
    EXPECT_LT(built(), 40);
    EXPECT_NE(root->findChild<QWidget*>(QStringLiteral("github-issue-comment-400")), nullptr);
    EXPECT_EQ(root->findChild<QWidget*>(QStringLiteral("github-issue-comment-1")), nullptr);
}

// Looks for anything that sticks out of the sheet on the right, at three widths. The content is
// chosen to be hard to fit: a table of 40 columns and words of 600 and 500 letters without a
// space.
TEST_F(IssueSheetTest, TheThreadFollowsTheSheetsWidthAndAWideTableScrollsInsideIt) {
    std::string wide_table = "|";
    std::string rule = "|";
    for (int c = 0; c < 40; ++c) {
        wide_table += " column" + std::to_string(c) + " |";
        rule += "---|";
    }
    // The same 40 cells serve as the table's header and as its one body row, with the rule of
    // dashes between them. The blank line ends the table, so that the long word becomes a
    // paragraph of its own.
    const std::string body = wide_table + "\\n" + rule + "\\n" + wide_table + "\\n\\n" + std::string(600, 'x');
    backend_.on("GET", "/github/repos/octo/app/issues/6",
                FakeReply(200, issue_json(6, {comment_json(1, "bob", std::string(500, 'y'))}, body)));
    const auto root = test::show_in_root(nullptr, {1000, 700});
    GithubRepoPage page(stores_, &platform_);
    open_in(*root, page, 6);
    auto* content = root->findChild<IssueSheetWidget*>();
    ASSERT_NE(content, nullptr);
    // The width shrinks and then grows again, so a row that kept the size of an earlier round
    // would be caught either way.
    for (const int width : {850, 600, 980}) {
        SCOPED_TRACE(width);
        root->set_sheet_width(width);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        kit::WidgetList* thread = content->thread();
        QWidget* viewport = thread->viewport();
        ASSERT_LE(viewport->width(), width);
        // Every row, and what is inside it, ends within the sheet.
        for (int row = 0; row < thread->row_count(); ++row) {
            SCOPED_TRACE(row);
            thread->scroll_to_row(row);
            settle();
            // Rows are built as they come into view, so a row has a widget to measure only after
            // the list was scrolled to it.
            QWidget* widget = thread->row_widget(row);
            ASSERT_NE(widget, nullptr);
            EXPECT_EQ(widget->width(), viewport->width());
            for (QWidget* part : widget->findChildren<QWidget*>()) {
                if (!part->isVisible()) continue;
                SCOPED_TRACE(part->objectName().toStdString());
                // Maps the right edge of each visible part into the viewport, so parts nested at
                // any depth are measured on one scale. Hidden parts are skipped, as their geometry
                // need not be up to date.
                EXPECT_LE(part->mapTo(viewport, QPoint(part->width(), 0)).x(), viewport->width());
            }
        }
        // The name ends in the issue's id, 9000 + 6, not in its number.
        auto* edit = root->findChild<QWidget*>(QStringLiteral("issue-sheet-description-edit-9006"));
        ASSERT_NE(edit, nullptr);
        // The table is as wide as the view and scrolls inside it, not stretched to its columns.
        thread->scroll_to_row(0);
        settle();
        auto* view = root->findChild<markdown::MarkdownView*>(
            QStringLiteral("issue-sheet-description-view"));
        ASSERT_NE(view, nullptr);
        EXPECT_LT(view->height(), 600);
    }
}

// Every way the sheet can lose its issue while text typed on it is unsent: the user is asked,
// "Keep editing" changes nothing, and "Discard" leads where the route goes without the text.
class IssueSheetRoutesTest : public IssueSheetTest {
public:
    // These two are public for the lambdas of the route test, which get the fixture as an
    // IssueSheetRoutesTest&. A test is a class derived from the fixture, and C++ does not let it
    // reach protected members through a reference to the base.
    fw::GlobalStores& stores() { return stores_; }
    GithubRepoPage& page() { return *page_; }

protected:
    // Leaves every test at the same start: the repository page of octo/app on its Issues tab, with
    // issue 7 loaded in the sheet. The page must exist before its widget, and the repository must
    // be set before an issue of it is opened; each step is settled so that the next one finds it
    // done.
    void SetUp() override {
        IssueSheetTest::SetUp();
        page_ = std::make_unique<GithubRepoPage>(stores_, &platform_);
        root_ = test::show_in_root(new GithubRepoPageWidget(*page_), {1000, 700});
        page_->set_repository("octo", "app", RepoPageTarget{RepoPageTarget::Kind::Issues, std::nullopt, std::nullopt});
        settle();
        page_->lists().open_issue("octo", "app", 7);
        settle();
    }

public:
    // Asks the page each time, because a route can replace the sheet or close it, and then this
    // gives another pointer or null. Tests should call it again after settle() and not keep the
    // result, unless they mean to check that the sheet is the same object.
    GithubIssueDetailsSheetView* sheet() const { return page_->issue_sheet(); }

protected:
    // The open question, if any (a closed one may linger until its deletion).
    kit::Dialog* question() const {
        // Looks at the dialog on top, not at any child of that name. Another dialog on top gives
        // null here, so tests about other questions use top_dialog() themselves.
        kit::Dialog* top = root_->top_dialog();
        return top && top->objectName() == QStringLiteral("issue-sheet-leave-unsent-dialog") ? top : nullptr;
    }
    // Types into the composer's editor directly, wherever the focus is, and adds to the text
    // already there. A test that loops must therefore empty the composer before the next round, or
    // "for seven" would be typed twice into it.
    void type_comment(const QString& text) {
        ASSERT_TRUE(root_->has_sheet());
        auto* composer =
            root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
        ASSERT_NE(composer, nullptr);
        QTest::keyClicks(composer->editor(), text);
        settle();
    }
    // Presses a button of the open question: "dialog-cancel" is Keep editing and "dialog-confirm"
    // is Discard. An assertion that fails in here ends just this helper and not the calling test,
    // which then goes on to its own checks.
    void answer(const char* button) {
        ASSERT_NE(question(), nullptr);
        auto* pressed = question()->findChild<QAbstractButton*>(QString::fromLatin1(button));
        ASSERT_NE(pressed, nullptr);
        pressed->click();
        settle();
    }

    // The page outlives its view, which the root owns.
    std::unique_ptr<GithubRepoPage> page_;
    // Must stay declared after page_. Members are destroyed in reverse order, so the root goes
    // first and takes the widget with it while the page that the widget refers to is still alive.
    std::unique_ptr<kit::Root> root_;
};

TEST_F(IssueSheetRoutesTest, AClickOnAnotherIssuesRowBesideTheSheetOpensThatIssueAfterTheQuestion) {
    // The list's order fixes the rows used below: issue 7 is row 0 and issue 8 is row 1.
    backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open")}, 2, 1)));
    backend_.on("GET", "/github/repos/octo/app/issues?state=closed", FakeReply(200, test::issues_page({}, 0, 1)));
    page_->lists().load_issues();
    // Wide enough that the list shows beside the 850 px sheet.
    root_->resize(1700, 700);
    settle();
    auto* issues = root_->findChild<QWidget*>(QStringLiteral("github-repo-issues"));
    ASSERT_NE(issues, nullptr);
    // More than one list can exist under the issues widget, so the visible one is taken; clicking
    // in a hidden one would land nowhere.
    QListView* rows = nullptr;
    for (auto* list : issues->findChildren<ui::VariableList*>())
        if (list->isVisible()) rows = list->list_view();
    ASSERT_NE(rows, nullptr);
    const auto click_row = [&](int row) {
        // The row's left end: the sheet covers the rest of the window's width.
        const QRect rect = rows->visualRect(rows->model()->index(row, 0));
        const QPoint at = rows->viewport()->mapTo(root_.get(), QPoint(rect.left() + 40, rect.center().y()));
        // The press lands on the sheet's layer, which lies over the page beside the sheet.
        QWidget* layer = root_->childAt(at);
        ASSERT_NE(layer, nullptr);
        // Three coordinate systems meet here: the row's rectangle is in the list's viewport,
        // childAt() wants the root's coordinates, and the click wants those of the widget found
        // there. Sending the click to that topmost widget, not to the list, is what tests that it
        // gets through to the row.
        QTest::mouseClick(layer, Qt::LeftButton, Qt::NoModifier, layer->mapFrom(root_.get(), at));
        settle();
    };
    ASSERT_TRUE(root_->has_sheet());
    type_comment(QStringLiteral("for seven"));
    // Taken by reference and read again after each step, so the checks see the selection as it
    // changes.
    auto& open_list = page_->lists().issue_list(IssueStateTab::Open);
    ASSERT_EQ(open_list.selected_index(), 0);
    // Unsent text: asked first. "Keep editing" leaves issue 7 in the sheet, and the list
    // highlights its row again, not the row that was clicked.
    click_row(1);
    answer("dialog-cancel");
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 7u);
    EXPECT_EQ(open_list.selected_index(), 0);
    // "Discard" opens the issue that was clicked.
    click_row(1);
    answer("dialog-confirm");
    ASSERT_TRUE(root_->has_sheet());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 8u);
    // Without text the row opens at once.
    click_row(0);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 7u);
}

// The issue list beside the sheet highlights the issue the sheet shows, whichever way the
// sheet came to show it, and no row when that issue is not listed.
TEST_F(IssueSheetRoutesTest, TheListHighlightsTheIssueTheSheetShows) {
    // The rows are 0 for issue 6, 1 for issue 7 and 2 for issue 8. Issue 7 is deliberately not the
    // first, so a selection that simply fell back to row 0 would be noticed.
    backend_.on(
        "GET", "/github/repos/octo/app/issues?state=open",
        FakeReply(200, test::issues_page({test::issue_json(6, "open"), test::issue_json(7, "open"),
                                          test::issue_json(8, "open")},
                                         3, 1)));
    backend_.on("GET", "/github/repos/octo/app/issues?state=closed",
                FakeReply(200, test::issues_page({}, 0, 1)));
    backend_.on("GET", "/github/repos/octo/app/issues/9", FakeReply(200, issue_json(9, {})));
    page_->lists().load_issues();
    settle();
    auto& open_list = page_->lists().issue_list(IssueStateTab::Open);
    struct Step {
        const char* name;
        std::function<void()> run;
        std::uint64_t shown;
        std::optional<int> row;
    };
    // The steps build on each other, so their order matters. Searching for "Issue 8" leaves one
    // row, which is why 8 moves from row 2 to row 0 and back. Neither the refresh nor the search
    // adds a Back stop: from 9 the first Back leads to 8 and the second to 7.
    const Step steps[] = {
        {"the lists loaded beside the sheet", [] {}, 7, 1},
        {"a link to #8",
         [this] { sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8"); }, 8, 2},
        {"a refresh", [this] { page_->refresh_repository(); }, 8, 2},
        {"a search that leaves #8 first",
         [this] { page_->lists().set_issue_search_text("Issue 8"); }, 8, 0},
        {"the search cleared", [this] { page_->lists().set_issue_search_text(""); }, 8, 2},
        {"a link to #9, not listed",
         [this] { sheet()->on_markdown_link_click("https://github.com/octo/app/issues/9"); }, 9,
         std::nullopt},
        {"Back to #8", [this] { navigation::navigate_back(stores_); }, 8, 2},
        {"Back to #7", [this] { navigation::navigate_back(stores_); }, 7, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.run();
        settle();
        // No text is typed in this test, so a question at any step would mean that the sheet took
        // something else for unsent text.
        EXPECT_EQ(question(), nullptr);
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->issue_number(), step.shown);
        EXPECT_EQ(open_list.selected_index(), step.row);
    }
}

// The issue the sheet holds, asked for again from elsewhere while text typed on it is unsent,
// is not left: it shows as it is, with the text, and nothing asks "Leaving the issue discards
// it". Another issue still asks.
TEST_F(IssueSheetRoutesTest, AskingForTheIssueTheSheetHoldsKeepsItsTextWithoutAsking) {
    backend_.on(
        "GET", "/github/repos/octo/app/issues?state=open",
        FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open")},
                                         2, 1)));
    page_->lists().load_issues();
    settle();
    struct Way {
        const char* name;
        std::function<void()> ask;
        std::optional<std::uint64_t> comment;
        bool from_home = true; // another page shows while it is asked for
    };
    // The first way spells the owner "OCTO", so the sheet must recognise its own repository
    // ignoring letter case. The second also names comment 3, which the sheet has to go to without
    // loading again. The third stays on the page, as a click in the list does.
    const Way ways[] = {
        {"from home or a deep link",
         [this] {
             GithubRepoPageHandle::open_repository(
                 stores_, ui::GithubRepoTarget{"OCTO", "app", ui::GithubRepoTab::Issues, 7, {}});
         },
         std::nullopt},
        {"a link to one of its comments from elsewhere",
         [this] {
             GithubRepoPageHandle::open_repository(
                 stores_, ui::GithubRepoTarget{"octo", "app", ui::GithubRepoTab::Issues, 7, 3});
         },
         3},
        {"its row in the list", [this] { page_->lists().open_issue("octo", "app", 7); },
         std::nullopt, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_EQ(sheet()->issue_number(), 7u);
        type_comment(QStringLiteral("for seven"));
        // Kept to compare pointers afterwards. A new sheet given the same text would pass the
        // check of the draft but not this one.
        const GithubIssueDetailsSheetView* before = sheet();
        // Another page shows meanwhile; the sheet waits hidden with its text.
        if (way.from_home) navigation::navigate(stores_, "/github");
        settle();
        way.ask();
        settle();
        EXPECT_EQ(question(), nullptr) << "asked about text that stays";
        ASSERT_EQ(sheet(), before);
        EXPECT_EQ(sheet()->composer_draft(), "for seven");
        if (way.comment) {
            EXPECT_EQ(sheet()->target_comment_id(), way.comment);
        }
        EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
        const auto route = repo_route_of(navigation::current_location(stores_));
        ASSERT_TRUE(route) << navigation::current_location(stores_);
        // The location must name issue 7 again as well. For the first two ways it had moved to the
        // home page, so showing the sheet alone would leave the route behind.
        EXPECT_EQ(route->issue, 7u);
        // Empties the composer for the next round, which types the same words again and expects
        // them once.
        sheet()->discard_drafts();
        settle();
    }
    // Another issue takes the sheet's place only once the user agreed.
    type_comment(QStringLiteral("for seven"));
    GithubRepoPageHandle::open_repository(
        stores_, ui::GithubRepoTarget{"octo", "app", ui::GithubRepoTab::Issues, 8, {}});
    settle();
    ASSERT_NE(question(), nullptr);
    answer("dialog-cancel");
    EXPECT_EQ(sheet()->issue_number(), 7u);
    EXPECT_EQ(sheet()->composer_draft(), "for seven");
}

// A sheet whose load failed does not hold its issue: asked for again in any way (its row, home
// or a link from elsewhere, its route), it loads the issue again and shows it, without a question.
TEST_F(IssueSheetRoutesTest, AFailedIssueLoadsAgainWhenItIsAskedForAgain) {
    struct Way {
        const char* name;
        std::function<void()> ask;
    };
    const Way ways[] = {
        {"its row", [this] { page_->lists().open_issue("octo", "app", 9); }},
        {"from home or a link elsewhere",
         [this] {
             navigation::navigate(stores_, "/github");
             settle();
             GithubRepoPageHandle::open_repository(
                 stores_, ui::GithubRepoTarget{"octo", "app", ui::GithubRepoTab::Issues, 9, {}});
         }},
        {"its route, as Back returns to it",
         [this] {
             navigation::navigate(stores_, "/github");
             settle();
             navigation::navigate(stores_, route_for_issue("octo", "app", 9));
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        // Set again in every round, since the round before left a good reply for issue 9 in its
        // place.
        backend_.on("GET", "/github/repos/octo/app/issues/9", FakeReply(500, "{}"));
        page_->lists().open_issue("octo", "app", 9);
        settle();
        ASSERT_NE(sheet(), nullptr);
        ASSERT_EQ(sheet()->issue_number(), 9u);
        ASSERT_TRUE(sheet()->load_error());
        // The server recovers before the issue is asked for again. The requests are cleared at
        // this point too, so that the count below covers the second load and leaves out the failed
        // one.
        backend_.on("GET", "/github/repos/octo/app/issues/9", FakeReply(200, issue_json(9, {})));
        backend_.clear_requests();
        way.ask();
        settle();
        EXPECT_EQ(question(), nullptr);
        ASSERT_NE(sheet(), nullptr);
        // Exactly one request: none would mean that the failed sheet was taken as holding the
        // issue, and two that the page and the route each started a load.
        EXPECT_EQ(count_requests("GET /github/repos/octo/app/issues/9"), 1u);
        EXPECT_FALSE(sheet()->load_error());
        ASSERT_TRUE(sheet()->issue());
        EXPECT_EQ(sheet()->issue()->title, "Issue 9");
        EXPECT_TRUE(root_->has_sheet());
        // The issue it holds now, asked for again, is not loaded again.
        page_->lists().open_issue("octo", "app", 9);
        settle();
        EXPECT_EQ(count_requests("GET /github/repos/octo/app/issues/9"), 1u);
        // Moves the sheet off issue 9 before the next round. A loaded issue is not fetched again,
        // so without this step the next round would never meet its 500 reply and would find no
        // error to recover from.
        page_->lists().open_issue("octo", "app", 7);
        settle();
    }
}

TEST_F(IssueSheetRoutesTest, ClosingTheSheetPutsTheFocusBackIntoTheIssueList) {
    backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open")}, 2, 1)));
    page_->lists().load_issues();
    settle();
    auto* issues = root_->findChild<QWidget*>(QStringLiteral("github-repo-issues"));
    ASSERT_NE(issues, nullptr);
    ui::VariableList* list = nullptr;
    for (auto* candidate : issues->findChildren<ui::VariableList*>())
        if (candidate->isVisible()) list = candidate;
    ASSERT_NE(list, nullptr);
    // The focus may be missing altogether, so it is checked before use. It counts wherever it is
    // inside the list, as the list's inner widgets can hold it.
    const auto focus_in_list = [&] { return QApplication::focusWidget() && list->isAncestorOf(QApplication::focusWidget()); };

    // Dismissed at once (Escape, the close button), and after "Discard" of unsent text.
    ASSERT_TRUE(root_->has_sheet());
    EXPECT_TRUE(root_->dismiss_sheet());
    settle();
    EXPECT_TRUE(focus_in_list());
    page_->lists().open_issue("octo", "app", 7);
    settle();
    type_comment(QStringLiteral("half"));
    // The refusal is expected here: the sheet stays until the question is answered. The focus must
    // then come back by this longer way as it did when the sheet closed at once, although a dialog
    // had the keys in between.
    EXPECT_FALSE(root_->dismiss_sheet());
    answer("dialog-confirm");
    EXPECT_FALSE(root_->has_sheet());
    EXPECT_TRUE(focus_in_list());
}

TEST_F(IssueSheetRoutesTest, AfterEscapeClosesTheSheetDownAndEnterGoOnInTheList) {
    ui::testing::install_keys();
    backend_.on("GET", "/github/repos/octo/app/issues?state=open",
                FakeReply(200, test::issues_page({test::issue_json(7, "open"), test::issue_json(8, "open")}, 2, 1)));
    page_->lists().load_issues();
    settle();
    page_->lists().open_issue("octo", "app", 7);
    settle();
    // Sends the key to whatever has the focus at that moment. Each step thus depends on where the
    // one before left the focus: if Escape did not hand it to the list, Down and Return would go
    // elsewhere and issue 8 would not open.
    const auto press = [this](Qt::Key key) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key);
        settle();
    };
    ASSERT_TRUE(root_->has_sheet());
    press(Qt::Key_Escape);
    ASSERT_FALSE(root_->has_sheet());
    // The list starts from issue 7 in row 0, the one the sheet just showed, so one Down reaches
    // issue 8 in row 1.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    ASSERT_TRUE(root_->has_sheet());
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 8u);
}

TEST_F(IssueSheetRoutesTest, TheThreadScrollsWithTheKeysOfAScrolledView) {
    // Fewer rows than the thread builds at once, each several lines tall: the whole thread is
    // built, so its scroll range is the thread's height.
    std::vector<std::string> comments;
    // Eight comments of eleven paragraphs each, written with escaped line breaks for the JSON
    // reply. With the description and the composer that makes ten rows.
    for (std::uint64_t id = 1; id <= 8; ++id) {
        std::string body = "Comment " + std::to_string(id);
        for (int line = 0; line < 10; ++line) body += "\\n\\nParagraph " + std::to_string(line);
        comments.push_back(comment_json(id, "bob", body, "C_" + std::to_string(id)));
    }
    backend_.on("GET", "/github/repos/octo/app/issues/9", FakeReply(200, issue_json(9, comments)));
    page_->lists().open_issue("octo", "app", 9);
    settle();
    // The sheet of issue 7 it replaced may wait for its deletion.
    auto* content = root_->sheet() ? root_->sheet()->findChild<IssueSheetWidget*>() : nullptr;
    ASSERT_NE(content, nullptr);
    QScrollBar* bar = content->thread()->verticalScrollBar();
    // The focus rests where the sheet put it as it opened; no input has it.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // The sheet itself may hold the focus as well as something inside it; both are accepted. What
    // matters is that the keys below start from there, without a click into the thread.
    ASSERT_TRUE(root_->sheet()->isAncestorOf(focus) || root_->sheet() == focus);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        settle();
    };
    ASSERT_EQ(bar->value(), 0);
    // Leaves room for a whole page from either end. With a shorter range Page Down from the top or
    // Page Up from the bottom would be cut off, and the exact values checked below would say
    // nothing about the step.
    ASSERT_GT(bar->maximum(), 2 * bar->pageStep());
    press(Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->pageStep());
    press(Qt::Key_End);
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), bar->maximum() - bar->pageStep());
    press(Qt::Key_Home);
    EXPECT_EQ(bar->value(), 0);
    press(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    press(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(bar->value(), 0);
    // In the comment box the keys move the cursor and leave the thread where it is.
    type_comment(QStringLiteral("abc"));
    auto* composer = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
    ASSERT_NE(composer, nullptr);
    // Read after the typing, so that any scrolling to bring the composer into view is already done
    // and just the effect of Home is measured.
    const int at = bar->value();
    QTest::keyClick(composer->editor(), Qt::Key_Home);
    settle();
    EXPECT_EQ(bar->value(), at);
}

TEST_F(IssueSheetRoutesTest, ClearingTheFiltersLeavesTheFocusInTheSearch) {
    ASSERT_TRUE(root_->dismiss_sheet());
    settle();
    // A chosen filter is what makes the Clear button enabled, and a disabled button could neither
    // take the focus nor be pressed.
    page_->lists().pick_issue_suggestion(FilterKind::Labels, "bug");
    settle();
    auto* clear = root_->findChild<QAbstractButton*>(QStringLiteral("github-repo-issue-filters-clear"));
    ASSERT_NE(clear, nullptr);
    ASSERT_TRUE(clear->isEnabled());
    clear->setFocus();
    // Pressed with Space while it has the focus. The button then disables itself, and Qt would
    // move the focus on from a disabled widget, so the page has to put it into the search
    // deliberately.
    QTest::keyClick(clear, Qt::Key_Space);
    settle();
    EXPECT_TRUE(page_->lists().issue_filters().labels.empty());
    // The button turns disabled; the keys go on in the search, not to another control.
    EXPECT_FALSE(clear->isEnabled());
    auto* search = root_->findChild<kit::TextInput*>(QStringLiteral("github-repo-issue-search"));
    ASSERT_NE(search, nullptr);
    EXPECT_TRUE(search->has_input_focus());
    // A Space comes first because on a button it would act as a press. The search text " crash",
    // with its leading space, shows that every key from the first one on went into the search.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("crash"));
    settle();
    EXPECT_EQ(page_->lists().issue_search_text(), " crash");
}

TEST_F(IssueSheetRoutesTest, EveryRouteAwayFromTheIssueAsksFirstWhenTextIsUnsent) {
    backend_.on("GET", "/github/repos/octo/app/issues/8", FakeReply(200, issue_json(8, {})));
    struct Route {
        const char* name;
        std::function<void(IssueSheetRoutesTest&)> go;
        // After "Discard": the repository the page shows and the issue the sheet shows (0: closed).
        std::string repo;
        std::uint64_t issue;
    };
    // Two routes lead to another repository and close the sheet; the third stays in octo/app and
    // turns the sheet to issue 8. None of them is a link, since a link keeps the typed comment
    // with its issue instead of asking.
    const Route routes[] = {
        {"the page is pointed at another repository",
         [](IssueSheetRoutesTest& t) { open_repository(t.stores(), "octo", "other", {}); }, "other", 0},
        {"the palette opens another repository",
         [](IssueSheetRoutesTest& t) {
             ui::GithubRepoTarget target;
             target.owner = "octo";
             target.repo = "other";
             (void)t.page().run_palette_command(ui::palette::OpenGithubRepoTarget{target});
         },
         "other", 0},
        {"another issue chosen in the list",
         [](IssueSheetRoutesTest& t) { t.page().lists().open_issue("octo", "app", 8); }, "app", 8},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.name);
        // Brings page and sheet back to issue 7, since the round before ended at another
        // repository or another issue.
        page_->repoint("octo", "app", RepoPageTarget{RepoPageTarget::Kind::Issues, 7, std::nullopt});
        settle();
        ASSERT_TRUE(root_->has_sheet());
        ASSERT_NE(sheet(), nullptr);
        ASSERT_EQ(sheet()->issue_number(), 7u);
        type_comment(QStringLiteral("for seven"));

        // Each route is taken twice with the same text. The first time the answer is Keep editing,
        // and the repository, the issue and the text must all be as before, which also makes them
        // fit for the second time with Discard.
        route.go(*this);
        settle();
        EXPECT_NE(question(), nullptr);
        answer("dialog-cancel");
        EXPECT_EQ(page_->repo(), "app");
        ASSERT_TRUE(root_->has_sheet());
        EXPECT_EQ(sheet()->issue_number(), 7u);
        EXPECT_EQ(sheet()->composer_draft(), "for seven");

        route.go(*this);
        settle();
        answer("dialog-confirm");
        EXPECT_EQ(page_->repo(), route.repo);
        EXPECT_EQ(root_->has_sheet(), route.issue != 0);
        if (route.issue) {
            ASSERT_NE(sheet(), nullptr);
            EXPECT_EQ(sheet()->issue_number(), route.issue);
            // The text typed on #7 never reaches #8: the composer starts empty there.
            EXPECT_EQ(sheet()->composer_draft(), "");
            // The draft in the sheet's state and the text in the input are two things, so the
            // widget is checked as well; the state alone could be empty while the box still showed
            // the old words.
            auto* content = root_->sheet()->findChild<IssueSheetWidget*>();
            ASSERT_NE(content, nullptr);
            ASSERT_NE(content->composer(), nullptr);
            EXPECT_TRUE(content->composer()->text().isEmpty());
        }
    }
}

// A link leads on from the issue without asking: the comment being typed stays with the
// issue, and Back to it shows the text in its box again, ready to be posted.
TEST_F(IssueSheetRoutesTest, ALinkKeepsTheTypedCommentWithTheIssueAndBackShowsItAgain) {
    backend_.on("GET", "/github/repos/octo/other/issues/3", FakeReply(200, issue_json(3, {})));
    // The reply that lets the kept comment be posted in the second half of each round. Its id, 40,
    // is not used by the comments of the fixture.
    backend_.on("POST", "/github/repos/octo/app/issues/7/comments",
                FakeReply(200, "{\"comment\":" + comment_json(40, "ada", "for seven") + "}"));
    struct Link {
        const char* name;
        std::string url;
        // Where the link leads: the repository the page shows and the issue the sheet shows
        // (0: closed).
        std::string repo;
        std::uint64_t issue;
    };
    // One link for each kind of target: the same sheet with another issue, a sheet in another
    // repository, a repository without an issue, and a page of another kind. In the last two the
    // sheet closes, so the text has to be kept somewhere that outlives the sheet.
    const Link links[] = {
        {"another issue of the repository", "https://github.com/octo/app/issues/8", "app", 8},
        {"an issue of another repository", "https://github.com/octo/other/issues/3", "other", 3},
        {"another repository", "https://github.com/octo/other", "other", 0},
        {"a pull request", "https://github.com/octo/app/pull/3", "app", 0},
    };
    // The composer on screen (the one of a sheet closed a moment ago waits hidden for its deletion).
    const auto composer = [this]() -> kit::TextInput* {
        // Also searches for a visible input, not the first of that name, because a composer on its
        // way to deletion could still hold text and mislead the checks.
        if (!root_->has_sheet()) return nullptr;
        for (auto* input : root_->sheet()->findChildren<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input")))
            if (input->isVisible()) return input;
        return nullptr;
    };
    for (const auto& link : links) {
        SCOPED_TRACE(link.name);
        page_->repoint("octo", "app", RepoPageTarget{RepoPageTarget::Kind::Issues, 7, std::nullopt});
        settle();
        ASSERT_NE(sheet(), nullptr);
        ASSERT_EQ(sheet()->issue_number(), 7u);
        type_comment(QStringLiteral("for seven"));

        ASSERT_TRUE(sheet()->on_markdown_link_click(link.url));
        settle();
        EXPECT_EQ(question(), nullptr) << "asked, though the text stays with the issue";
        EXPECT_EQ(page_->repo(), link.repo);
        EXPECT_NE(navigation::current_location(stores_), route_for_issue("octo", "app", 7));
        ASSERT_EQ(root_->has_sheet(), link.issue != 0);
        if (link.issue) {
            ASSERT_NE(sheet(), nullptr);
            EXPECT_EQ(sheet()->issue_number(), link.issue);
            // The text typed on #7 is #7's alone.
            EXPECT_EQ(sheet()->composer_draft(), "");
            ASSERT_NE(composer(), nullptr);
            EXPECT_TRUE(composer()->text().isEmpty());
        }
        // Quitting now would drop the text: it asks.
        EXPECT_TRUE(page_->has_unsaved_edits());

        // Back must do more than show the issue: the text returns to the box without a question,
        // and the location names issue 7 again.
        page_->go_back();
        settle();
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(page_->repo(), "app");
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->issue_number(), 7u);
        EXPECT_EQ(navigation::current_location(stores_), route_for_issue("octo", "app", 7));
        ASSERT_NE(composer(), nullptr);
        EXPECT_EQ(composer()->text(), QStringLiteral("for seven"));

        // Posted as it would have been before the link; once sent, nothing comes back.
        backend_.clear_requests();
        auto* comment = root_->sheet()->findChild<QAbstractButton*>(QStringLiteral("issue-sheet-comment-create"));
        ASSERT_NE(comment, nullptr);
        ASSERT_TRUE(comment->isEnabled());
        comment->click();
        settle();
        // Exactly one request. It is the POST, so returning to the text and sending it did not
        // first need another load after the requests were cleared.
        ASSERT_EQ(backend_.requests().size(), 1u);
        EXPECT_EQ(backend_.requests()[0].method + " " + backend_.requests()[0].path,
                  "POST /github/repos/octo/app/issues/7/comments");
        EXPECT_NE(backend_.requests()[0].body.find("for seven"), std::string::npos);
        EXPECT_TRUE(composer()->text().isEmpty());
        EXPECT_FALSE(page_->has_unsaved_edits());
        // Makes the same trip once more after the post. A copy of the comment still kept for issue
        // 7 would be put back into the box by Back, so the check of the empty composer comes after
        // the return and not just after sending.
        ASSERT_TRUE(sheet()->on_markdown_link_click(link.url));
        settle();
        page_->go_back();
        settle();
        ASSERT_NE(composer(), nullptr);
        EXPECT_TRUE(composer()->text().isEmpty()) << "a posted comment came back";
    }
}

// A changed comment or description editor belongs to the issue as it was loaded: a link still
// asks about it, Keep editing stays, and Discard drops everything typed on the issue.
TEST_F(IssueSheetRoutesTest, ALinkStillAsksAboutAChangedEditor) {
    // Two kinds of text are typed on the issue: a new comment, which a link would keep without
    // asking, and a change to an existing comment, which it would not. The changed editor is what
    // brings up the question.
    type_comment(QStringLiteral("for seven"));
    auto* edit = root_->sheet()->findChild<QAbstractButton*>(QStringLiteral("issue-sheet-comment-edit-1"));
    ASSERT_NE(edit, nullptr);
    edit->click();
    settle();
    auto* input = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-edit-input-1"));
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input->editor(), QStringLiteral(" changed"));
    settle();

    // True although the question is still open and nothing has moved: the sheet has taken the
    // link, and the viewer must not open it as well.
    ASSERT_TRUE(sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8"));
    settle();
    answer("dialog-cancel");
    EXPECT_EQ(sheet()->issue_number(), 7u);
    EXPECT_EQ(sheet()->composer_draft(), "for seven");
    EXPECT_TRUE(sheet()->comment_edit_changed());

    ASSERT_TRUE(sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8"));
    settle();
    answer("dialog-confirm");
    EXPECT_EQ(sheet()->issue_number(), 8u);
    // Discard covers the composer too. Had the new comment been kept with issue 7, as it is when
    // no editor was changed, the page would still report unsaved edits here.
    EXPECT_FALSE(page_->has_unsaved_edits());
    page_->go_back();
    settle();
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 7u);
    EXPECT_EQ(sheet()->composer_draft(), "") << "discarded text came back";
}

// Quitting with a comment kept with an issue the sheet left asks; Keep editing opens that issue
// with its comment, Discard lets the program go.
TEST_F(IssueSheetRoutesTest, QuittingAsksAboutACommentKeptWithAnIssue) {
    // The page gets one callback for going on with quitting and one for staying. Counting both
    // shows which of them an answer runs, and that it runs once.
    int quits = 0;
    int stops = 0;
    // Leaves #7 by a link with its comment kept, then quits and answers the question.
    const auto link_then_quit = [&](const char* button) {
        ASSERT_TRUE(sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8"));
        settle();
        ASSERT_EQ(sheet()->issue_number(), 8u);
        ASSERT_TRUE(page_->has_unsaved_edits());
        // The sheet now shows issue 8 with an empty composer, so the question can't come from the
        // sheet. The page asks it about the comment it keeps, in a dialog with a name of its own.
        page_->settle_unsaved_edits([&quits] { ++quits; }, [&stops] { ++stops; });
        settle();
        kit::Dialog* asked = root_->top_dialog();
        ASSERT_NE(asked, nullptr);
        ASSERT_EQ(asked->objectName(), QStringLiteral("github-repo-kept-unsent-dialog"));
        asked->findChild<QAbstractButton*>(QString::fromLatin1(button))->click();
        settle();
    };
    type_comment(QStringLiteral("for seven"));
    // The lambda's assertions end just the lambda. Wrapped like this, a failure in it ends the
    // test too, before the checks below work on a state that was never reached.
    ASSERT_NO_FATAL_FAILURE(link_then_quit("dialog-cancel"));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(stops, 1);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 7u);
    EXPECT_EQ(sheet()->composer_draft(), "for seven");
    auto* content = root_->sheet()->findChild<IssueSheetWidget*>();
    ASSERT_NE(content, nullptr);
    ASSERT_NE(content->composer(), nullptr);
    EXPECT_TRUE(content->composer()->has_input_focus()) << "Keep editing left the keyboard elsewhere";

    // Nothing is typed again: the answer before brought the comment back into the sheet of issue
    // 7, and leaving by the link keeps it once more. This depends on the first half having ended
    // on issue 7 with its text.
    ASSERT_NO_FATAL_FAILURE(link_then_quit("dialog-confirm"));
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(page_->has_unsaved_edits());
}

TEST_F(IssueSheetRoutesTest, WithoutUnsentTextTheRoutesGoAtOnceAndAReloadKeepsTheDraft) {
    // Shows the other side of the rule: with nothing typed, the same link switches at once and
    // there is no dialog to answer.
    sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8");
    settle();
    EXPECT_EQ(question(), nullptr);
    EXPECT_EQ(sheet()->issue_number(), 8u);

    // A draft stays with its issue through a refresh of the page.
    type_comment(QStringLiteral("for eight"));
    backend_.clear_requests();
    page_->refresh_repository();
    settle();
    EXPECT_EQ(sheet()->issue_number(), 8u);
    EXPECT_EQ(sheet()->composer_draft(), "for eight");

    // Pointing the page at another repository is not a link, so the draft typed on issue 8 leads
    // to a question. Once it is discarded, the page changes and the sheet closes.
    open_repository(stores_, "octo", "else", {});
    settle();
    answer("dialog-confirm");
    EXPECT_EQ(page_->repo(), "else");
    EXPECT_FALSE(root_->has_sheet());
}

// Edit on another comment while the open edit holds a change asks first: Keep editing goes
// back to the change, Discard opens the other comment's editor. An untouched edit gives way at
// once.
TEST_F(IssueSheetRoutesTest, ARefreshReloadsTheOpenIssueAroundEveryDraftInIt) {
    // Describes one place where a draft can live: how to put text there, how to read it back from
    // the sheet's state, and the input that should still show it. The text is the same in all
    // three, so the checks are too.
    struct Case {
        const char* draft;
        std::function<void()> type;
        std::function<std::string(const GithubIssueDetailsSheetView&)> kept;
        const char* input; // the editor that still holds the text
    };
    const Case cases[] = {
        {"the composer", [this] { type_comment(QStringLiteral("half a thought")); },
         [](const GithubIssueDetailsSheetView& s) { return s.composer_draft(); }, "issue-sheet-comment-input"},
        {"the description",
         [this] {
             sheet()->start_description_edit();
             sheet()->set_description_draft("half a thought");
         },
         [](const GithubIssueDetailsSheetView& s) { return s.description_draft(); }, "issue-sheet-description-input"},
        {"an own comment",
         [this] {
             sheet()->start_comment_edit(1);
             sheet()->set_comment_edit_draft("half a thought");
         },
         [](const GithubIssueDetailsSheetView& s) { return s.comment_edit_draft(); }, "issue-sheet-comment-edit-input-1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.draft);
        // Goes back to the reply with one comment, because the round before left the one with the
        // answer in place.
        backend_.on("GET", "/github/repos/octo/app/issues/7",
                    FakeReply(200, issue_json(7, {comment_json(1, "ada", "mine", "C_1")})));
        page_->repoint("octo", "app", RepoPageTarget{RepoPageTarget::Kind::Issues, 7, std::nullopt});
        settle();
        ASSERT_NE(sheet(), nullptr);
        c.type();
        settle();
        ASSERT_TRUE(sheet()->has_unsent_text());

        // Someone answered meanwhile: the refresh brings the answer and leaves the text alone.
        backend_.on("GET", "/github/repos/octo/app/issues/7",
                    FakeReply(200, issue_json(7, {comment_json(1, "ada", "mine", "C_1"),
                                                  comment_json(5, "bob", "an answer", "C_5")})));
        backend_.clear_requests();
        page_->refresh_repository();
        settle();
        // One request shows that the refresh did reach the issue. A refresh that skipped an issue
        // with unsent text would keep the text as well, but bring no answer.
        EXPECT_EQ(count_requests("GET /github/repos/octo/app/issues/7"), 1u);
        ASSERT_NE(sheet(), nullptr);
        ASSERT_TRUE(sheet()->issue());
        EXPECT_EQ(comment_ids(*sheet()), (std::vector<std::uint64_t>{1, 5}));
        EXPECT_EQ(c.kept(*sheet()), "half a thought");
        // Rows may be rebuilt by the reload, and an old editor can linger hidden, so the visible
        // one is looked for. The draft in the state and the text in this input are checked
        // separately.
        kit::TextInput* input = nullptr;
        for (auto* candidate : root_->sheet()->findChildren<kit::TextInput*>(QString::fromLatin1(c.input)))
            if (candidate->isVisible()) input = candidate;
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->text(), QStringLiteral("half a thought"));
        // Clears the draft of this case, so that the next one starts with its own kind of text
        // alone.
        sheet()->discard_drafts();
        settle();
    }
}

// A refresh pressed while a write runs reloads the issue once the write is in, in place: a
// failed write keeps its editor, its text and its failure on show, and the next Edit goes on
// from the text, not from the body the issue had.
TEST_F(IssueSheetRoutesTest, ARefreshDuringAWriteReloadsInPlaceOnceTheWriteIsIn) {
    // One kind of write: the request it makes and its good reply, how it is started, and where its
    // text, its editor and its failure are to be found. Each runs once with success and once with
    // a 500.
    struct Write {
        const char* name;
        const char* method;
        const char* path;
        std::string reply; // a success's body
        // Opens what the write sends from and types into it, then starts the write.
        std::function<void()> start;
        std::function<std::string(const GithubIssueDetailsSheetView&)> typed;
        const char* input;
        const char* error_view;
        const char* error_text;
        const char* text; // what `start` typed
    };
    const Write writes[] = {
        {"description save", "PATCH", "/github/repos/octo/app/issues/7",
         R"({"issue":{"id":9007,"number":7,"body":"a new body","updated_at":"2026-01-03T00:00:00Z"}})",
         [this] {
             sheet()->start_description_edit();
             sheet()->set_description_draft("a new body");
             // Settled between typing and saving so that the editor is on screen before the write
             // starts. The save itself is not settled, because the refresh has to arrive while it
             // is still pending.
             settle();
             sheet()->update_issue_description();
         },
         [](const GithubIssueDetailsSheetView& s) { return s.description_draft(); },
         "issue-sheet-description-input", "issue-sheet-description-error",
         "Couldn't save the description. The server ran into a problem.", "a new body"},
        {"comment post", "POST", "/github/repos/octo/app/issues/7/comments",
         "{\"comment\":" + comment_json(40, "ada", "a new comment") + "}",
         [this] {
             type_comment(QStringLiteral("a new comment"));
             sheet()->create_issue_comment();
         },
         [](const GithubIssueDetailsSheetView& s) { return s.composer_draft(); },
         "issue-sheet-comment-input", "issue-sheet-comment-error",
         "Couldn't post the comment. The server ran into a problem.", "a new comment"},
        {"comment edit", "PATCH", "/github/repos/octo/app/issues/7/comments/1",
         "{\"comment\":" + comment_json(1, "ada", "a new comment") + "}",
         [this] {
             sheet()->start_comment_edit(1);
             sheet()->set_comment_edit_draft("a new comment");
             settle();
             sheet()->update_issue_comment();
         },
         [](const GithubIssueDetailsSheetView& s) { return s.comment_edit_draft(); },
         "issue-sheet-comment-edit-input-1", "issue-sheet-comment-edit-error-1",
         "Couldn't save the comment. The server ran into a problem.", "a new comment"},
    };
    const auto visible = [this](const char* id) -> QWidget* {
        for (auto* candidate : root_->sheet()->findChildren<QWidget*>(QString::fromLatin1(id)))
            if (candidate->isVisible()) return candidate;
        return nullptr;
    };
    for (const auto& w : writes) {
        for (const bool succeeds : {true, false}) {
            SCOPED_TRACE(std::string(w.name) + (succeeds ? " succeeds" : " fails"));
            backend_.on("GET", "/github/repos/octo/app/issues/7",
                        FakeReply(200, issue_json(7, {comment_json(1, "ada", "mine", "C_1")})));
            page_->repoint("octo", "app",
                           RepoPageTarget{RepoPageTarget::Kind::Issues, 7, std::nullopt});
            settle();
            ASSERT_NE(sheet(), nullptr);
            ASSERT_TRUE(sheet()->issue());
            backend_.on(w.method, w.path,
                        succeeds ? FakeReply(200, w.reply) : FakeReply(500, "{}"));
            // Someone answered meanwhile: the refresh brings the answer.
            backend_.on(
                "GET", "/github/repos/octo/app/issues/7",
                FakeReply(200, issue_json(7, {comment_json(1, "ada", "mine", "C_1"),
                                              comment_json(5, "bob", "an answer", "C_5")})));
            // The reply with the extra comment is in place before this, but it is not asked for
            // until the refresh. That makes comment 5 the sign that the issue was loaded again
            // after the write began.
            w.start();
            backend_.clear_requests();
            // Nothing has run yet: the refresh comes while the write is on its way.
            page_->refresh_repository();
            settle();
            // One of each: the refresh neither cancels the write nor sends it twice, and it is not
            // dropped because a write was running, but put off until that has finished.
            EXPECT_EQ(count_requests(std::string(w.method) + " " + w.path), 1u);
            EXPECT_EQ(count_requests("GET /github/repos/octo/app/issues/7"), 1u);
            ASSERT_NE(sheet(), nullptr);
            ASSERT_TRUE(sheet()->issue());
            EXPECT_FALSE(sheet()->loading());
            EXPECT_FALSE(sheet()->comment_busy());
            // Asks just for comment 5 and not for the exact list, since the three writes may leave
            // different comments around it.
            EXPECT_TRUE(std::ranges::any_of(sheet()->issue()->comments, [](const auto& c) {
                return c.id == 5;
            })) << "the refresh did not reload the issue";
            if (succeeds) {
                EXPECT_FALSE(sheet()->has_unsent_text());
                EXPECT_EQ(visible(w.error_view), nullptr);
                // After a success there should be nothing left to drop; the call makes sure that
                // the next round starts clean even if a check above has failed.
                sheet()->discard_drafts();
                settle();
                continue;
            }
            EXPECT_TRUE(sheet()->has_unsent_text());
            EXPECT_EQ(w.typed(*sheet()), w.text);
            // A missing or hidden input gives null from the helper, and the cast of null is null
            // again, so one assertion covers a closed editor and a widget of the wrong type.
            auto* input = qobject_cast<kit::TextInput*>(visible(w.input));
            ASSERT_NE(input, nullptr) << "the editor closed";
            EXPECT_EQ(input->text(), QString::fromLatin1(w.text));
            auto* error = qobject_cast<FailureView*>(visible(w.error_view));
            ASSERT_NE(error, nullptr) << "the failure is not shown";
            EXPECT_EQ(error->text(), QString::fromLatin1(w.error_text));
            // Edit again goes on from the text that was typed.
            sheet()->start_description_edit();
            // Both editors are asked for, whichever write failed. For the one that is still open
            // this must change nothing: starting over from the issue's body would lose the text
            // that was not saved.
            sheet()->start_comment_edit(1);
            settle();
            EXPECT_EQ(w.typed(*sheet()), w.text);
            // The two calls above may have opened editors that this write had not used. Dropping
            // the drafts and cancelling both leaves none open for the next round.
            sheet()->discard_drafts();
            sheet()->cancel_description_edit();
            sheet()->cancel_comment_edit();
            settle();
        }
    }
}

TEST_F(IssueSheetRoutesTest, EditingAnotherCommentOverAChangedEditAsksFirst) {
    struct Case {
        const char* typed;  // at the end of comment 1's text
        const char* answer; // none: no question
        std::uint64_t editing;
    };
    // With nothing typed, Edit on comment 3 moves the editor there at once. With ", changed"
    // added, Keep editing leaves it on comment 1 and Discard moves it to comment 3.
    const Case cases[] = {{"", nullptr, 3}, {", changed", "dialog-cancel", 1}, {", changed", "dialog-confirm", 3}};
    const auto edit_input = [this](std::uint64_t id) -> kit::TextInput* {
        for (auto* input : root_->sheet()->findChildren<kit::TextInput*>(
                 QStringLiteral("issue-sheet-comment-edit-input-%1").arg(id)))
            if (input->isVisible()) return input;
        return nullptr;
    };
    const auto click_edit = [this](std::uint64_t id) {
        auto* edit = root_->sheet()->findChild<QAbstractButton*>(QStringLiteral("issue-sheet-comment-edit-%1").arg(id));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isVisible());
        QTest::mouseClick(edit, Qt::LeftButton);
        settle();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        ASSERT_TRUE(root_->has_sheet());
        click_edit(1);
        auto* first = edit_input(1);
        ASSERT_NE(first, nullptr);
        // The cursor goes to the end first, so the typed part is appended and the result is known:
        // "mine" and ", changed" give "mine, changed". In the first case the text to type is empty
        // and the edit stays as it was.
        QTest::keyClick(first->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(first->editor(), QString::fromLatin1(c.typed));
        settle();

        click_edit(3);
        // Any dialog is taken here, not just the one for leaving the issue. The case without a
        // question then fails on whatever dialog appears, and the others check its name.
        kit::Dialog* asked = root_->top_dialog();
        if (!c.answer) {
            EXPECT_EQ(asked, nullptr);
        } else {
            ASSERT_NE(asked, nullptr);
            EXPECT_EQ(asked->objectName(), QStringLiteral("issue-sheet-comment-edit-unsent-dialog"));
            auto* pressed = asked->findChild<QAbstractButton*>(QString::fromLatin1(c.answer));
            ASSERT_NE(pressed, nullptr);
            pressed->click();
            settle();
        }
        EXPECT_EQ(sheet()->editing_comment_id(), c.editing);
        if (c.editing == 1) {
            ASSERT_NE(edit_input(1), nullptr);
            EXPECT_EQ(edit_input(1)->text(), QStringLiteral("mine, changed"));
            EXPECT_TRUE(edit_input(1)->has_input_focus()) << "back at the change";
            EXPECT_TRUE(sheet()->has_unsent_text());
        } else {
            ASSERT_NE(edit_input(3), nullptr);
            // The editor must start from comment 3's own text. The discarded change to comment 1
            // must not be carried over, and an untouched editor does not count as unsent text.
            EXPECT_EQ(edit_input(3)->text(), QStringLiteral("also mine"));
            EXPECT_FALSE(sheet()->has_unsent_text());
        }
        // Closes the editor, so that the next case opens comment 1 from no edit at all and is not
        // asked a question too early.
        sheet()->cancel_comment_edit();
        settle();
    }
}

// Ctrl+Enter in the sheet's editors does what their enabled Save or Comment would: nothing
// without something to send, the request with it. A posted comment leaves the keys in the
// composer, ready for the next one.
TEST_F(IssueSheetRoutesTest, CtrlEnterSendsFromEveryEditorOfTheSheetAndTheKeysStayInTheComposer) {
    backend_.on("POST", "/github/repos/octo/app/issues/7/comments",
                FakeReply(200, "{\"comment\":" + comment_json(4, "ada", "sent") + "}"));
    backend_.on("PATCH", "/github/repos/octo/app/issues/7/comments/1",
                FakeReply(200, "{\"comment\":" + comment_json(1, "ada", "mine, better") + "}"));
    backend_.on("PATCH", "/github/repos/octo/app/issues/7",
                FakeReply(200, R"({"issue":{"id":9007,"number":7,"body":"The body, better","updated_at":"2026-01-03T00:00:00Z"}})"));
    // One editor with one piece of typing. A null request means that Ctrl+Enter must send nothing,
    // and a null opener that the editor is there without pressing a button.
    struct Case {
        const char* editor;
        const char* opener; // the button that opens it; none: it is always there
        const char* input;
        const char* typed;  // at the end of what it starts with
        const char* request;
    };
    // For each editor, the case with nothing to send comes before the one that sends. The edits
    // then start from the fixture's texts, "mine" and "The body", before a successful save has
    // changed them.
    const Case cases[] = {
        {"composer", nullptr, "issue-sheet-comment-input", "   ", nullptr},
        {"composer", nullptr, "issue-sheet-comment-input", "sent", "POST /github/repos/octo/app/issues/7/comments"},
        {"comment edit", "issue-sheet-comment-edit-1", "issue-sheet-comment-edit-input-1", "  ", nullptr},
        {"comment edit", "issue-sheet-comment-edit-1", "issue-sheet-comment-edit-input-1", ", better",
         "PATCH /github/repos/octo/app/issues/7/comments/1"},
        {"description", "issue-sheet-description-edit-9007", "issue-sheet-description-input", " ", nullptr},
        {"description", "issue-sheet-description-edit-9007", "issue-sheet-description-input", ", better",
         "PATCH /github/repos/octo/app/issues/7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.editor) + " + \"" + c.typed + "\"");
        ASSERT_TRUE(root_->has_sheet());
        auto* content = root_->sheet()->findChild<IssueSheetWidget*>();
        ASSERT_NE(content, nullptr);
        if (c.opener) {
            auto* opener = root_->sheet()->findChild<QAbstractButton*>(QString::fromLatin1(c.opener));
            ASSERT_NE(opener, nullptr);
            opener->click();
            settle();
        } else {
            // The composer is the thread's last row and is built when it comes into view, so the
            // thread is scrolled to its end before the input is looked up.
            content->thread()->scroll_to_row(content->thread()->row_count() - 1);
            settle();
        }
        kit::TextInput* input = nullptr;
        for (auto* candidate : root_->sheet()->findChildren<kit::TextInput*>(QString::fromLatin1(c.input)))
            if (candidate->isVisible()) input = candidate;
        ASSERT_NE(input, nullptr);
        input->focus_input();
        QTest::keyClick(input->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(input->editor(), QString::fromLatin1(c.typed));
        settle();
        backend_.clear_requests();
        QTest::keyClick(input->editor(), Qt::Key_Return, Qt::ControlModifier);
        settle();
        // The whole list is compared. A second request, or one sent for mere spaces, fails as well
        // as a missing one.
        EXPECT_EQ(requests(), c.request ? std::vector<std::string>{c.request} : std::vector<std::string>{});
        if (std::string_view(c.editor) == "composer") {
            // Sent or not, the keys are still in the composer, not on the sheet's close button.
            ASSERT_NE(content->composer(), nullptr);
            EXPECT_TRUE(content->composer()->has_input_focus());
            if (c.request) {
                EXPECT_TRUE(content->composer()->text().isEmpty());
            }
        } else if (!c.request) {
            EXPECT_TRUE(input->isVisible()) << "nothing to send: the editor stays open";
            // Takes back what was typed, one Backspace for each character from the end, so that
            // the editor holds its first text again and can be closed without a question.
            QTest::keyClick(input->editor(), Qt::Key_End, Qt::ControlModifier);
            for (const char* ch = c.typed; *ch; ++ch)
                QTest::keyClick(input->editor(), Qt::Key_Backspace);
            settle();
            // Derives the Cancel button's name from that of the Edit button:
            // "issue-sheet-comment-edit-1" becomes "issue-sheet-comment-edit-cancel-1". The button
            // may be absent, and the two calls below close the editors directly in any case.
            auto* cancel = root_->sheet()->findChild<QAbstractButton*>(
                QString::fromLatin1(c.opener).replace(QStringLiteral("-edit"), QStringLiteral("-edit-cancel")));
            if (cancel) cancel->click();
            sheet()->cancel_comment_edit();
            sheet()->cancel_description_edit();
            settle();
        }
        // Holds for the first case too, although its three spaces are still in the composer:
        // spaces alone are not unsent text. The second case types after them, and "sent" is posted
        // and the box emptied.
        EXPECT_FALSE(sheet()->has_unsent_text());
    }
    // Posted with the Comment button: the keys go back to the composer too.
    auto* content = root_->sheet()->findChild<IssueSheetWidget*>();
    ASSERT_NE(content->composer(), nullptr);
    QTest::keyClicks(content->composer()->editor(), QStringLiteral("sent"));
    settle();
    auto* comment = root_->sheet()->findChild<QAbstractButton*>(QStringLiteral("issue-sheet-comment-create"));
    ASSERT_NE(comment, nullptr);
    QTest::mouseClick(comment, Qt::LeftButton);
    settle();
    // The requests were last cleared in the final round above, and that round sent a PATCH. The
    // one POST counted is therefore the button's.
    EXPECT_EQ(count_requests("POST /github/repos/octo/app/issues/7/comments"), 1u);
    ASSERT_NE(content->composer(), nullptr);
    EXPECT_TRUE(content->composer()->has_input_focus());
}

// Back from inside the sheet (the menu's Back and Ctrl+[ go to where the keys are) closes the
// sheet and goes back to the list it was opened from, then on to where the list was opened from;
// with unsent text it asks first, and "Keep editing" stays with the text.
TEST_F(IssueSheetRoutesTest, BackClosesTheSheetAndGoesBackAskingFirstAboutUnsentText) {
    // Sends Back to the widget with the focus, as the menu and the key would. The assertion on the
    // focus matters: from outside the sheet the action could take another way and the test would
    // pass without the sheet having handled it.
    const auto back_from_the_sheet = [this] {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(root_->sheet()->isAncestorOf(focus)) << focus->objectName().toStdString();
        fw::dispatch_action(focus, NavigateBack{});
        settle();
    };
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "with unsent text" : "without");
        // Builds the history anew in each round: the home page, then the list of issues, then
        // issue 7. The first Back must therefore end at the list and the one after it at the home
        // page.
        navigation::set_router_location(stores_, "/github");
        navigation::navigate(stores_, route_for_tab("octo", "app", RepoPageTab::Issues));
        if (!root_->has_sheet()) page_->lists().open_issue("octo", "app", 7);
        settle();
        ASSERT_TRUE(root_->has_sheet());
        auto* composer = root_->sheet()->findChild<kit::TextInput*>(QStringLiteral("issue-sheet-comment-input"));
        ASSERT_NE(composer, nullptr);
        composer->focus_input();
        if (typed) {
            type_comment(QStringLiteral("half"));
            // Keep editing is tried first and must undo nothing: sheet, location, text and focus
            // are as before. The same Back is then repeated below and answered with Discard.
            back_from_the_sheet();
            answer("dialog-cancel");
            EXPECT_TRUE(root_->has_sheet());
            EXPECT_EQ(navigation::current_location(stores_), route_for_issue("octo", "app", 7));
            EXPECT_EQ(sheet()->composer_draft(), "half");
            EXPECT_TRUE(composer->has_input_focus()) << "back at the text";
        }
        back_from_the_sheet();
        if (typed) answer("dialog-confirm");
        EXPECT_FALSE(root_->has_sheet());
        EXPECT_EQ(navigation::current_location(stores_), route_for_tab("octo", "app", RepoPageTab::Issues));
        page_->go_back();
        settle();
        EXPECT_EQ(navigation::current_location(stores_), "/github");
    }
}

// Every place is a Back stop: each issue the sheet showed, whichever repository it is in, and
// the list it was opened from.
TEST_F(IssueSheetRoutesTest, BackReturnsThroughEveryIssueTheSheetShowedAcrossRepositories) {
    // Serves an issue in a second repository, so that going back has to change the repository as
    // well as the issue.
    backend_.on("GET", "/github/repos/octo/other/issues/3", FakeReply(200, issue_json(3, {})));
    // Checks that everything that can name the place agrees: the page's repository and tab, the
    // sheet's repository and issue, the location and the title. A Back that restored some of these
    // and left others behind fails here.
    const auto expect_at = [this](const std::string& repo, std::uint64_t issue) {
        EXPECT_EQ(page_->repo(), repo);
        EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
        ASSERT_TRUE(root_->has_sheet());
        ASSERT_NE(sheet(), nullptr);
        EXPECT_EQ(sheet()->repo(), repo);
        EXPECT_EQ(sheet()->issue_number(), issue);
        EXPECT_EQ(navigation::current_location(stores_), route_for_issue("octo", repo, issue));
        EXPECT_EQ(root_->sheet_title(), QStringLiteral("Issue #%1").arg(issue));
    };
    // The list, then issue 7 chosen in it.
    navigation::navigate(stores_, route_for_tab("octo", "app", RepoPageTab::Issues));
    settle();
    EXPECT_FALSE(root_->has_sheet()) << "the route names no issue";
    page_->lists().open_issue("octo", "app", 7);
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("app", 7));
    ASSERT_TRUE(sheet()->on_markdown_link_click("https://github.com/octo/app/issues/8"));
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("app", 8));
    ASSERT_TRUE(sheet()->on_markdown_link_click("https://github.com/octo/other/issues/3"));
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("other", 3));

    // The stops come in the reverse order of the visits: issue 3 of octo/other gives way to issue
    // 8 of octo/app, then issue 7, then the list with no sheet.
    page_->go_back();
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("app", 8));
    page_->go_back();
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("app", 7));
    page_->go_back();
    settle();
    EXPECT_FALSE(root_->has_sheet());
    EXPECT_EQ(navigation::current_location(stores_), route_for_tab("octo", "app", RepoPageTab::Issues));

    // A sheet closed by the user leaves the route of the list, not of the issue.
    page_->lists().open_issue("octo", "app", 8);
    settle();
    ASSERT_NO_FATAL_FAILURE(expect_at("app", 8));
    // Closing the sheet by hand has to change the location as well; if it still named issue 8, the
    // route and the page would disagree about what is shown.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(root_->has_sheet());
    EXPECT_EQ(navigation::current_location(stores_), route_for_tab("octo", "app", RepoPageTab::Issues));
}

} // namespace
} // namespace nubex::workspace::github_repo_page
