// Typed text is never lost by a way out of its composer. Every composer of the program (the
// pull request's Overview and Changes tabs and review form, the issue sheet, the dialog that
// creates a pull request), left in every way the window offers (Escape, the page keys and the
// title bar's tabs, Back, another pull request or issue, the title bar's refresh, quitting),
// either keeps the text where the user finds it again or asks first, in words that name what
// that way does (quitting, opening another, closing, cancelling); "Keep editing" then puts the
// keyboard back in the text.

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "api/json_writer.h"
#include "editor/editor.h"
#include "framework/strings.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/tab_bar.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "support/pr_fixtures.h"
#include "workspace/git_page/create_pull_request_dialog_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/github_repo_page/github_repo_page.h"
#include "workspace/github_repo_page/issue_sheet.h"
#include "workspace/github_repo_page/repo_page_lists.h"
#include "workspace/github_repo_page/repo_page_rules.h"
#include "workspace/services/page.h"
#include "workspace/services/workspace_api.h"
#include "workspace_window.h"

namespace nubex::workspace::testing {
namespace {

// The viewer's own comments, which they may edit: on the pull request's conversation, in its
// review thread on a.txt (the reply to alice's comment), and on issue 5.
constexpr std::uint64_t OWN_PR_COMMENT = 101;
constexpr std::uint64_t THREAD_HEAD = 201;
constexpr std::uint64_t OWN_THREAD_REPLY = 202;
constexpr std::uint64_t OWN_ISSUE_COMMENT = 301;
constexpr const char* FILE_BEFORE = "one\ntwo\nthree\nfour\n";
constexpr const char* FILE_AFTER = "one\nTWO\nthree\nfour\nfive\n";

// The conversation of pull request 42: bob's comment, and alice's thread on line 2 of a.txt
// with bob's reply.
std::string conversation() {
    const auto review_comment = [](std::uint64_t id, const std::string& reply_to,
                                   const char* login, const char* body) {
        const std::string n = std::to_string(id);
        return "{\"id\":" + n + ",\"node_id\":\"RC_" + n +
               "\",\"diff_hunk\":\"@@ -1,4 +1,5 @@\",\"path\":\"a.txt\",\"commit_id\":\"c0ffee\","
               "\"original_commit_id\":\"c0ffee\",\"in_reply_to_id\":" + reply_to +
               ",\"user\":{\"login\":\"" + login + "\",\"avatar_url\":null},\"body\":\"" + body +
               "\",\"created_at\":\"2026-03-01T10:00:00Z\",\"updated_at\":\"2026-03-01T10:00:00Z\","
               "\"start_line\":null,\"line\":2,\"side\":\"RIGHT\"}";
    };
    return "{\"conversation\":{\"pullRequest\":{\"node_id\":\"PR_node_42\",\"reactions\":[]},"
           "\"issue_comments\":[{\"node_id\":\"IC_101\",\"reactions\":[],\"id\":" +
           std::to_string(OWN_PR_COMMENT) +
           ",\"body\":\"First thoughts.\",\"created_at\":\"2026-03-01T09:00:00Z\","
           "\"updated_at\":\"2026-03-01T09:00:00Z\",\"user\":{\"login\":\"bob\",\"avatar_url\":null}}],"
           "\"reviews\":[],\"review_comments\":[" +
           review_comment(THREAD_HEAD, "null", "alice", "Why upper case?") + "," +
           review_comment(OWN_THREAD_REPLY, std::to_string(THREAD_HEAD), "bob", "It stands out.") + "]}}";
}

std::string file_text(const std::string& text) {
    api::JsonWriter w;
    w.value_text(text);
    return "{\"content\":" + w.take() + "}";
}

std::string issue(std::uint64_t number) {
    const std::string n = std::to_string(number);
    return "{\"issue\":{\"id\":" + std::to_string(9000 + number) + ",\"node_id\":\"I_" + n +
           "\",\"number\":" + n + ",\"title\":\"Issue " + n +
           "\",\"body\":\"The body\",\"state\":\"open\",\"created_at\":\"2026-01-01T00:00:00Z\","
           "\"updated_at\":\"2026-01-02T00:00:00Z\",\"labels\":[],\"comments\":[{\"id\":" +
           std::to_string(OWN_ISSUE_COMMENT) +
           ",\"node_id\":\"C_1\",\"body\":\"Seen it too.\",\"created_at\":\"2026-01-01T00:00:00Z\","
           "\"updated_at\":\"2026-01-01T00:00:00Z\",\"user\":{\"login\":\"bob\"},\"reactions\":[]}],"
           "\"user\":{\"login\":\"mona\"},\"repository\":{\"owner\":\"acme\",\"repo\":\"web\"},"
           "\"reactions\":[]}}";
}

// A composer: how to get to it and open it (as the user's clicks do) and the input it types in.
// `closes_with_escape`: Escape closes it (and with nothing typed, nothing is kept). `cancel`:
// its Cancel button, the user's own discard (none for the composers that are always open).
struct Composer {
    const char* name;
    std::function<void()> open;
    QString input;
    bool closes_with_escape = true;
    QString cancel = {};
};

class TypedTextTest : public WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        test::PrFixtureOptions options;
        for (const std::uint64_t number : {42u, 7u}) {
            options.number = number;
            test::serve_pr_fixture(backend_, test::generate_pr_fixture(options), number);
        }
        options.number = 42;
        backend_.on("GET", "/github/pr/42/conversation", {200, conversation()});
        backend_.on("GET", "/github/pr/42/files",
                    {200, R"({"files":[{"filename":"a.txt","status":"modified","patch":null,"previous_filename":null}]})"});
        backend_.on("GET", "/github/file?path=a.txt&ref=" + test::pr_base_sha(options),
                    {200, file_text(FILE_BEFORE)});
        backend_.on("GET", "/github/file?path=a.txt&ref=" + test::pr_head_sha(options),
                    {200, file_text(FILE_AFTER)});
        backend_.on("GET", "/github/repos/acme/web/issues/5", {200, issue(5)});
        backend_.on("GET", "/github/repos/acme/web/issues/6", {200, issue(6)});
        api::User bob;
        bob.github_login = "bob";
        auth_state::set_auth_state(stores_, auth_state::Authenticated{bob});
        settle();
    }

    github_pr_page::GithubPrDetailsPage& pr_page() const {
        return static_cast<github_pr_page::GithubPrDetailsPage&>(view_->page(WorkspaceView::GithubPr));
    }
    github_repo_page::GithubRepoPage& repo_page() const {
        return static_cast<github_repo_page::GithubRepoPage&>(view_->page(WorkspaceView::GithubRepo));
    }
    std::string location() const { return navigation::current_location(stores_); }

    // The widget of that name on screen (rows and composers closed a moment ago wait hidden
    // for their deletion).
    template <typename T = QWidget> T* shown(const QString& id) const {
        for (T* w : root_->findChildren<T*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // A press where the user would press, on whatever lies on top there (a dialog's backdrop
    // over the title bar, say).
    void click_at(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        const QPoint at = widget->mapTo(root_, widget->rect().center());
        QWidget* top = root_->childAt(at);
        ASSERT_NE(top, nullptr);
        QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(root_, at));
        settle();
    }
    // Scrolls the list until the widget named `id` is built and shown.
    QWidget* reach(const QString& list_id, const QString& id) {
        if (auto* w = shown(id)) return w;
        auto* list = shown<kit::WidgetList>(list_id);
        if (!list) return nullptr;
        for (int i = 0; i < list->row_count(); ++i) {
            list->scroll_to_row(i);
            settle();
            if (auto* w = shown(id)) return w;
        }
        return nullptr;
    }
    QWidget* reach_on_overview(const QString& id) {
        return reach(QStringLiteral("github-pr-overview-list"), id);
    }
    // The open "Discard unsent text?" question, if any.
    kit::Dialog* question() const {
        kit::Dialog* top = root_->top_dialog();
        return top && top->objectName().endsWith(QStringLiteral("-unsent-dialog")) ? top : nullptr;
    }
    bool any_unsaved_edits() const {
        for (std::size_t i = 0; i < WorkspaceView::PAGE_COUNT; ++i)
            if (view_->page(static_cast<WorkspaceView::PageIndex>(i)).has_unsaved_edits()) return true;
        return false;
    }

    // ---- where the composers are ----------------------------------------------------------
    void show_pull_request(github_pr_page::GithubPrTab tab) {
        if (!location().starts_with("/github/acme/web/pull/42")) {
            ui::GithubPrTarget target{"acme", "web", 42, false, std::nullopt};
            GithubPrDetailsPageHandle::open_pull_request(stores_, target);
            settle();
        }
        if (pr_page().active_tab() != tab) pr_page().set_active_tab(tab);
        settle();
    }
    editor::Editor& diff_editor() const { return pr_page().changes().diff_editor(); }
    void show_issue_sheet() {
        const bool sheet = root_->has_sheet();
        if (navigation::page_kind_for_location(location()) != navigation::WorkspaceRoute::GithubRepo) {
            if (sheet) {
                // The sheet waits hidden with its page: going to its issue shows it again.
                navigation::navigate(stores_, github_repo_page::route_for_issue("acme", "web", 5));
            } else {
                GithubRepoPageHandle::open_repository(
                    stores_, ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5, std::nullopt});
            }
            settle();
        }
        if (!root_->has_sheet()) {
            repo_page().lists().open_issue("acme", "web", 5);
            settle();
        }
    }
    // Every composer of the program, opened as the user opens it.
    std::vector<Composer> composers() {
        using github_pr_page::GithubPrTab;
        // Clicks the Overview's button that opens the composer, unless it is open.
        const auto by_button = [this](const char* button, QString input) {
            return [this, button, input] {
                show_pull_request(GithubPrTab::Overview);
                if (!reach_on_overview(input)) click(reach_on_overview(QString::fromLatin1(button)));
            };
        };
        return {
            {"Overview comment", [this] {
                 show_pull_request(GithubPrTab::Overview);
                 reach_on_overview(QStringLiteral("pr-overview-issue-comment-input"));
             }, "pr-overview-issue-comment-input", false},
            {"Overview reply", by_button("pr-overview-reply-action-202", "pr-overview-reply-composer-input-202"),
             "pr-overview-reply-composer-input-202", true, "pr-overview-reply-composer-cancel-202"},
            {"Overview comment edit", by_button("pr-overview-comment-edit-0-101", "pr-overview-edit-input-101"),
             "pr-overview-edit-input-101", true, "pr-overview-edit-cancel-101"},
            {"description edit", by_button("pr-description-edit-42", "pr-description-edit-input-42"),
             "pr-description-edit-input-42", true, "pr-description-edit-cancel-42"},
            {"review body", [this] {
                 show_pull_request(GithubPrTab::Overview);
                 if (!shown(QStringLiteral("pr-review-body"))) click(shown(QStringLiteral("pr-review-button")));
             }, "pr-review-body", true, "pr-review-cancel"},
            {"diff comment", [this] {
                 show_pull_request(GithubPrTab::Changes);
                 editor::Editor& e = diff_editor();
                 ASSERT_TRUE(e.projection() && e.projection()->doc_line_rows.size() > 4 &&
                             e.projection()->doc_line_rows[4]);
                 if (e.new_comment_target()) return;
                 // A press and release on the line's gutter.
                 e.begin_line_selection(*e.projection()->doc_line_rows[4]);
                 e.end_line_selection();
                 settle();
             }, "review-comment-create-input", true, "review-comment-create-cancel"},
            {"thread reply", [this] {
                 show_pull_request(GithubPrTab::Changes);
                 if (!diff_editor().replying_to()) diff_editor().open_reply(OWN_THREAD_REPLY);
                 settle();
             }, "review-comment-reply-input-202", true, "review-comment-reply-cancel-202"},
            {"thread edit", [this] {
                 show_pull_request(GithubPrTab::Changes);
                 if (!diff_editor().editing_comment())
                     diff_editor().begin_comment_edit(OWN_THREAD_REPLY, "It stands out.");
                 settle();
             }, "review-comment-edit-input-202", true, "review-comment-edit-cancel-202"},
            {"issue comment", [this] {
                 show_issue_sheet();
                 reach(QStringLiteral("issue-sheet-thread"), QStringLiteral("issue-sheet-comment-input"));
             }, "issue-sheet-comment-input", false},
            {"issue comment edit", [this] {
                 show_issue_sheet();
                 if (shown(QStringLiteral("issue-sheet-comment-edit-input-301"))) return;
                 click(reach(QStringLiteral("issue-sheet-thread"), QStringLiteral("issue-sheet-comment-edit-301")));
             }, "issue-sheet-comment-edit-input-301", true, "issue-sheet-comment-edit-cancel-301"},
            {"create pull request", [this] { show_create_pull_request_dialog(); },
             "git-create-pull-request-title", true, "cancel-create-pull-request"},
        };
    }
    void show_create_pull_request_dialog() {
        if (shown(QStringLiteral("git-create-pull-request-dialog"))) return;
        if (location() != "/git") go_to("/git");
        auto& git = static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
        git_page::PullRequestTarget target;
        target.owner = "acme";
        target.repo = "web";
        target.branch = "feature";
        git_page::open_create_pull_request_dialog(*root_, stores_, stores_.get<WorkspaceApi>()->client,
                                                  QPointer<git_page::GitPage>(&git), target);
        settle();
    }
};

// A way out. `from` says whether it can be taken from the composer (none: from every one).
// `says`: how the question, where one is asked, ends: what that way does with the text.
struct WayOut {
    const char* name;
    std::function<void(const Composer&)> take;
    std::function<bool(const Composer&)> from = {};
    std::function<QString(const Composer&)> says = {};
};

bool in_dialog(const Composer& c) { return std::string_view(c.name) == "create pull request"; }
bool in_issue_sheet(const Composer& c) { return std::string_view(c.name).starts_with("issue"); }

// The question's text as written, without the breaks it allows in long words.
QString question_text(const kit::Dialog& dialog) {
    const auto* label = qobject_cast<const QLabel*>(dialog.body());
    return label ? QString(label->text()).remove(QChar(0x200B)) : QString();
}

TEST_F(TypedTextTest, EveryWayOutOfEveryComposerKeepsTheTextOrAsksFirst) {
    const std::vector<Composer> all = composers();
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        return [this, k, m](const Composer&) { press(k, m); };
    };
    const auto title_bar_tab = [this](int index) {
        return [this, index](const Composer&) {
            click_at(find<kit::TabBar>(QStringLiteral("workspace-primary-navigation"))->tab(index));
        };
    };
    int quits = 0;
    int stops = 0;
    // Escape closes the dialog, or the issue sheet, or else the composer; Cancel the dialog or
    // the composer.
    const auto closing = [](const Composer& c) {
        if (in_dialog(c)) return QStringLiteral("Closing the dialog discards its title and description.");
        if (in_issue_sheet(c)) return QStringLiteral("Leaving the issue discards it.");
        return QStringLiteral("Cancel discards it.");
    };
    const auto cancelling = [](const Composer& c) {
        return in_dialog(c) ? QStringLiteral("Closing the dialog discards its title and description.")
                            : QStringLiteral("Cancel discards it.");
    };
    const auto leaving = [](const Composer& c) {
        return in_issue_sheet(c) ? QStringLiteral("Leaving the issue discards it.") : QString();
    };
    const WayOut ways[] = {
        {"Escape", key(Qt::Key_Escape), {}, closing},
        // The user's own discard: it asks first (what Discard does is the next test's).
        {"Cancel", [this](const Composer& c) { click(shown(c.cancel)); },
         [](const Composer& c) { return !c.cancel.isEmpty(); }, cancelling},
        {"Ctrl+1", key(Qt::Key_1, Qt::ControlModifier)},
        {"Ctrl+2", key(Qt::Key_2, Qt::ControlModifier)},
        {"Ctrl+,", key(Qt::Key_Comma, Qt::ControlModifier)},
        // Over the dialog, a click on the title bar closes the dialog.
        {"the title bar's Git tab", title_bar_tab(0), {}, closing},
        {"the title bar's GitHub tab", title_bar_tab(1), {}, closing},
        {"Back", key(Qt::Key_BracketLeft, Qt::ControlModifier), {}, leaving},
        // The dialog covers every row and link it could come from.
        {"another pull request or issue", [this](const Composer& c) {
             if (in_issue_sheet(c))
                 repo_page().lists().open_issue("acme", "web", 6);
             else
                 GithubPrDetailsPageHandle::open_pull_request(
                     stores_, ui::GithubPrTarget{"acme", "web", 7, false, std::nullopt});
             settle();
         }, [](const Composer& c) { return !in_dialog(c); },
         [](const Composer& c) {
             return in_issue_sheet(c) ? QStringLiteral("Opening issue #6 discards it.")
                                      : QStringLiteral("Opening pull request #7 discards it.");
         }},
        {"the title bar's refresh", [this](const Composer&) {
             click_at(find<QWidget>(QStringLiteral("workspace-global-refresh")));
         }, {}, closing},
        {"quitting", [this, &quits, &stops](const Composer&) {
             // What the quit guard does with the window's close: it asks the pages in turn.
             Page* holding = nullptr;
             for (std::size_t i = 0; i < WorkspaceView::PAGE_COUNT && !holding; ++i) {
                 Page& page = view_->page(static_cast<WorkspaceView::PageIndex>(i));
                 if (page.has_unsaved_edits()) holding = &page;
             }
             EXPECT_NE(holding, nullptr) << "quitting would end the program without a question";
             if (holding) holding->settle_unsaved_edits([&quits] { ++quits; }, [&stops] { ++stops; });
             settle();
         }, {},
         [](const Composer& c) {
             return in_dialog(c) ? QStringLiteral("Quitting discards its title and description.")
                                 : QStringLiteral("Quitting discards it.");
         }},
    };

    int n = 0;
    for (const auto& c : all) {
        TearDown();
        SetUp();
        go_to("/github");
        for (const auto& way : ways) {
            if (way.from && !way.from(c)) continue;
            SCOPED_TRACE(std::string(c.name) + ", left by " + way.name);
            c.open();
            auto* input = shown<kit::TextInput>(c.input);
            ASSERT_NE(input, nullptr);
            input->focus_input();
            QTest::keyClick(input->editor(), Qt::Key_End, Qt::ControlModifier);
            const QString suffix = QStringLiteral(" kept %1").arg(++n);
            QTest::keyClicks(input->editor(), suffix);
            settle();
            const QString typed = input->text();
            const std::string before = location();
            quits = stops = 0;

            way.take(c);
            settle();
            if (std::string_view(way.name) == "Cancel") {
                EXPECT_NE(question(), nullptr) << "Cancel dropped typed text without a question";
            }
            if (kit::Dialog* asked = question()) {
                const QString text = question_text(*asked);
                EXPECT_TRUE(way.says) << "a question this table names no wording for: " << text.toStdString();
                if (way.says) {
                    const QString says = way.says(c);
                    EXPECT_TRUE(!says.isEmpty() && text.endsWith(says)) << text.toStdString();
                }
                click(asked->findChild<kit::Button*>(QStringLiteral("dialog-cancel")));
                settle();
                EXPECT_EQ(quits, 0);
                if (std::string_view(way.name) == "quitting") {
                    EXPECT_EQ(stops, 1);
                }
                // Kept editing: back where the text is, with the keyboard in it.
                EXPECT_EQ(location(), before);
                auto* back = shown<kit::TextInput>(c.input);
                ASSERT_NE(back, nullptr) << "the composer is not on screen after Keep editing";
                EXPECT_TRUE(back->has_input_focus());
                EXPECT_EQ(back->text(), typed);
            } else {
                EXPECT_EQ(quits, 0) << "quit without a question";
                if (std::string_view(way.name) == "Escape" && c.closes_with_escape) {
                    EXPECT_EQ(shown<kit::TextInput>(c.input), nullptr) << "Escape closes the composer";
                }
                // Where the user finds it again: the same pull request, issue or dialog, the
                // composer opened once more.
                c.open();
                auto* again = shown<kit::TextInput>(c.input);
                ASSERT_NE(again, nullptr);
                EXPECT_EQ(again->text(), typed);
            }

            // Nothing of this case is left for the next one.
            auto* left = shown<kit::TextInput>(c.input);
            ASSERT_NE(left, nullptr);
            left->focus_input();
            QTest::keyClick(left->editor(), Qt::Key_End, Qt::ControlModifier);
            for (int i = 0; i < suffix.size(); ++i)
                QTest::keyClick(left->editor(), Qt::Key_Backspace);
            settle();
            if (c.closes_with_escape) press(Qt::Key_Escape);
            EXPECT_FALSE(any_unsaved_edits());
            EXPECT_FALSE(question());
        }
    }
}

// Cancel is the user's own discard: with text typed it asks first and Discard drops the text,
// so that nothing asks about it later and the composer opens again as it first opened (empty,
// or with the stored text); with nothing typed it closes without a question.
TEST_F(TypedTextTest, CancelAsksThenDropsWhatItCancels) {
    for (const auto& c : composers()) {
        if (c.cancel.isEmpty()) continue;
        TearDown();
        SetUp();
        go_to("/github");
        SCOPED_TRACE(c.name);
        c.open();
        auto* input = shown<kit::TextInput>(c.input);
        ASSERT_NE(input, nullptr);
        const QString opened = input->text();
        click(shown(c.cancel));
        EXPECT_EQ(question(), nullptr) << "asked with nothing typed";
        EXPECT_EQ(shown<kit::TextInput>(c.input), nullptr) << "Cancel closes the composer";

        c.open();
        input = shown<kit::TextInput>(c.input);
        ASSERT_NE(input, nullptr);
        input->focus_input();
        QTest::keyClick(input->editor(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(input->editor(), QStringLiteral(" dropped"));
        settle();
        click(shown(c.cancel));
        kit::Dialog* asked = question();
        ASSERT_NE(asked, nullptr) << "Cancel dropped typed text without a question";
        EXPECT_EQ(asked->title(), QStringLiteral("Discard unsent text?"));
        click(asked->findChild<kit::Button*>(QStringLiteral("dialog-confirm")));
        EXPECT_EQ(question(), nullptr);
        EXPECT_EQ(shown<kit::TextInput>(c.input), nullptr) << "Discard closes the composer";
        EXPECT_FALSE(any_unsaved_edits());

        if (!in_dialog(c)) {
            if (in_issue_sheet(c))
                repo_page().lists().open_issue("acme", "web", 6);
            else
                GithubPrDetailsPageHandle::open_pull_request(
                    stores_, ui::GithubPrTarget{"acme", "web", 7, false, std::nullopt});
            settle();
            EXPECT_EQ(question(), nullptr) << "asked about text that Cancel dropped";
        }
        c.open();
        auto* again = shown<kit::TextInput>(c.input);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), opened) << "cancelled text came back";
    }
}

} // namespace
} // namespace nubex::workspace::testing
