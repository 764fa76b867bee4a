// The keyboard after a question or an action goes back to where it was, or to the control that
// started it, never to an unrelated button where Space or Enter would act. The questions and
// actions of every page (the Git page's Fetch and force push, the pull request's composers and
// description, the issue sheet's description and comment, the home page's list dialog, the
// settings page's shortcut reset) are taken as the user takes them; then the keyboard is where
// it belongs, and Space there does nothing to another control.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>

#include "editor/editor.h"
#include "git/runner.h"
#include "kit/button.h"
#include "kit/dialog.h"
#include "kit/settings_view.h"
#include "kit/text_input.h"
#include "kit/widget_list.h"
#include "support/pr_changes_fixture.h"
#include "support/pr_fixtures.h"
#include "ui/github_url.h"
#include "workspace/git_page/git_file_list_widget.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_pr_page/changes/changes_model.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/navigation/navigation.h"
#include "workspace/services/page_commands.h"
#include "workspace_window.h"

namespace nubex::workspace::testing {
namespace {

using github_pr_page::GithubPrTab;

constexpr const char* FORBIDDEN = R"({"error":"Resource not accessible by integration"})";

class KeyboardAfterActionTest : public WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        test::PrFixtureOptions options;
        const test::PrFixture fixture = test::generate_pr_fixture(options);
        test::serve_pr_fixture(backend_, fixture, 42);
        test::serve_pr_changes_fixture(backend_, test::generate_pr_changes_fixture(options, fixture), 42);
        pr_details_ = fixture.details;
        serve_issue_5("bob", R"([{"id":301,"node_id":"C_1","body":"Seen it too.",)"
                             R"("created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-01T00:00:00Z",)"
                             R"("user":{"login":"mona"},"reactions":[]}])");
        sign_in_as_bob();
        settle();
    }

    // Runs git in `at` as the test's user; `may_fail` for a step that stops on a conflict.
    static void git(const std::filesystem::path& at, std::vector<std::string> args,
                    bool may_fail = false) {
        std::vector<std::string> all{"-c", "user.name=Test", "-c", "user.email=test@example.com"};
        all.insert(all.end(), args.begin(), args.end());
        const auto run = git::run_git(at.string(), all);
        ASSERT_TRUE(run && (may_fail || run->exit_code == 0)) << args.front();
    }
    // The repository "repo" of the test's folder, with a.txt committed on main; `prepare` then
    // brings it into the state a case needs, and the Git page opens it.
    void open_repository_after(const std::function<void(const std::filesystem::path&)>& prepare) {
        const auto dir = config::testing::ConfigFolder::root_ / "repo";
        std::filesystem::create_directories(dir);
        git(dir, {"init", "-q", "-b", "main"});
        std::ofstream(dir / "a.txt") << "one\n";
        git(dir, {"add", "a.txt"});
        git(dir, {"commit", "-q", "-m", "one"});
        prepare(dir);
        git_page().on_repository_selected(dir.string());
        go_to("/git");
    }
    // A merge (or a cherry-pick) of topic stopped on its conflict in a.txt.
    void open_stopped_repository(const char* command) {
        open_repository_after([command](const std::filesystem::path& dir) {
            git(dir, {"checkout", "-q", "-b", "topic"});
            std::ofstream(dir / "a.txt") << "topic\n";
            git(dir, {"commit", "-q", "-am", "topic"});
            git(dir, {"checkout", "-q", "main"});
            std::ofstream(dir / "a.txt") << "main\n";
            git(dir, {"commit", "-q", "-am", "main"});
            git(dir, {command, "topic"}, true);
        });
    }
    std::filesystem::path repo_dir() const { return config::testing::ConfigFolder::root_ / "repo"; }
    // The text of `name` in the repository's work tree.
    std::string work_file(const char* name) const {
        std::ifstream in(repo_dir() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Types into the editor of the file the page shows, with a click into it first.
    void type_into_editor(const QString& text) {
        QWidget* content = shown(QStringLiteral("editor-content"));
        ASSERT_NE(content, nullptr);
        content->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(content, text);
        settle();
    }
    // A repository whose main was pushed to its remote and then amended: it can force push.
    void open_diverged_repository() {
        const auto dir = config::testing::ConfigFolder::root_;
        std::filesystem::create_directories(dir / "remote.git");
        git(dir / "remote.git", {"init", "-q", "--bare", "-b", "main"});
        std::filesystem::create_directories(dir / "repo");
        git(dir / "repo", {"init", "-q", "-b", "main"});
        std::ofstream(dir / "repo" / "a.txt") << "one\n";
        git(dir / "repo", {"add", "a.txt"});
        git(dir / "repo", {"commit", "-q", "-m", "one"});
        git(dir / "repo", {"remote", "add", "origin", (dir / "remote.git").string()});
        git(dir / "repo", {"push", "-q", "-u", "origin", "main"});
        std::ofstream(dir / "repo" / "a.txt") << "two\n";
        git(dir / "repo", {"commit", "-q", "-a", "--amend", "-m", "two"});
        std::ofstream(dir / "repo" / "b.txt") << "new\n";
        git_page().on_repository_selected((dir / "repo").string());
        go_to("/git");
    }
    // The composer of a new comment on a line of the selected file, opened as a press and
    // release on the line's gutter opens it.
    void open_diff_composer() {
        show_pull_request(GithubPrTab::Changes);
        editor::Editor& e = pr_page().changes().diff_editor();
        ASSERT_TRUE(e.projection() && e.projection()->doc_line_rows.size() > 2 &&
                    e.projection()->doc_line_rows[1]);
        e.begin_line_selection(*e.projection()->doc_line_rows[1]);
        e.end_line_selection();
        settle();
        ASSERT_NE(shown(QStringLiteral("review-comment-create-input")), nullptr);
    }
    void show_issue_sheet() {
        GithubRepoPageHandle::open_repository(
            stores_, ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5, std::nullopt});
        settle();
    }

    git_page::GitPage& git_page() const {
        return static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
    }
    std::string location() const { return navigation::current_location(stores_); }
    // The widget of that name on screen (rows closed a moment ago wait hidden for deletion).
    QWidget* shown(const QString& id) const {
        for (QWidget* w : root_->findChildren<QWidget*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    // The first shown widget whose name starts with `prefix`.
    QWidget* shown_prefixed(const QString& prefix) const {
        for (QWidget* w : root_->findChildren<QWidget*>())
            if (w->isVisible() && w->objectName().startsWith(prefix)) return w;
        return nullptr;
    }
    // Scrolls the list until a widget that `found` finds is built and shown.
    QWidget* reach_by(const char* list_id, const std::function<QWidget*()>& found) {
        if (QWidget* w = found()) return w;
        for (auto* list : root_->findChildren<kit::WidgetList*>(QString::fromLatin1(list_id))) {
            if (!list->isVisible()) continue;
            for (int i = 0; i < list->row_count(); ++i) {
                list->scroll_to_row(i);
                settle();
                if (QWidget* w = found()) return w;
            }
        }
        return nullptr;
    }
    QWidget* reach(const char* list_id, const QString& id) {
        return reach_by(list_id, [this, id] { return shown(id); });
    }
    QWidget* reach_prefix(const char* list_id, const QString& prefix) {
        return reach_by(list_id, [this, prefix] { return shown_prefixed(prefix); });
    }
    // Writes a reply to the first review thread on the Overview in its composer; `id_` is the
    // comment the thread's Reply follows.
    void write_reply() {
        show_pull_request(GithubPrTab::Overview);
        const QString action = QStringLiteral("pr-overview-reply-action-");
        QWidget* reply = reach_prefix("github-pr-overview-list", action);
        ASSERT_NE(reply, nullptr);
        id_ = reply->objectName().mid(action.size());
        click(reply);
        type_into(QStringLiteral("pr-overview-reply-composer-input-") + id_, QStringLiteral("Agreed"));
    }
    // Types into the input named `id` as the user does, after a click into it.
    void type_into(const QString& id, const QString& text) {
        auto* input = qobject_cast<kit::TextInput*>(shown(id));
        ASSERT_NE(input, nullptr) << id.toStdString();
        input->focus_input();
        QTest::keyClicks(input->editor(), text);
        settle();
    }
    // Where the keyboard is: the input whose editor has it, else the focus widget.
    QString keyboard() const {
        QWidget* focus = QApplication::focusWidget();
        if (!focus) return QStringLiteral("<none>");
        for (QWidget* w = focus; w; w = w->parentWidget())
            if (qobject_cast<kit::TextInput*>(w)) return w->objectName();
        return focus->objectName();
    }

    std::string pr_details_;
    QString id_; // the comment a case works on
    QString edit_button_;
};

struct Case {
    const char* name;
    std::function<void()> act;   // from the page on screen, as the user does it
    std::function<QString()> expected; // where the keyboard then is
};

TEST_F(KeyboardAfterActionTest, TheKeyboardGoesBackToWhereItWasOrToWhatStartedIt) {
    const auto named = [](const char* id) { return [id] { return QString::fromLatin1(id); }; };
    const Case cases[] = {
        // ---- the Git page -------------------------------------------------------------
        {"Fetch",
         [this] {
             open_diverged_repository();
             click(find(QStringLiteral("git-fetch-button")));
         },
         named("git-fetch-button")},
        {"the force-push question, answered",
         [this] {
             open_diverged_repository();
             click(find(QStringLiteral("commit-button-menu")));
             click(shown(QStringLiteral("commit-menu-force-push")));
             ASSERT_NE(root_->top_dialog(), nullptr);
             click(shown(QStringLiteral("dialog-confirm")));
         },
         named("commit-button-menu")},
        {"the force-push question, cancelled",
         [this] {
             open_diverged_repository();
             click(find(QStringLiteral("commit-button-menu")));
             click(shown(QStringLiteral("commit-menu-force-push")));
             ASSERT_NE(root_->top_dialog(), nullptr);
             press(Qt::Key_Escape);
         },
         named("commit-button-menu")},
        {"the force-push question asked by its key",
         [this] {
             open_diverged_repository();
             find(QStringLiteral("git-file-list"))->setFocus();
             press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
             ASSERT_NE(root_->top_dialog(), nullptr);
             press(Qt::Key_Return);
         },
         named("git-file-list")},
        {"the force-push question asked by the palette",
         [this] {
             open_diverged_repository();
             find(QStringLiteral("git-file-list"))->setFocus();
             press(Qt::Key_K, Qt::ControlModifier);
             QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Force push"));
             press(Qt::Key_Return);
             ASSERT_NE(root_->top_dialog(), nullptr);
             press(Qt::Key_Return);
         },
         named("git-file-list")},
        // ---- the pull request ---------------------------------------------------------
        {"a conversation comment refused",
         [this] {
             backend_.on("POST", "/github/repos/acme/web/issues/42/comments", {403, FORBIDDEN});
             show_pull_request(GithubPrTab::Overview);
             reach("github-pr-overview-list", QStringLiteral("pr-overview-issue-comment-input"));
             type_into(QStringLiteral("pr-overview-issue-comment-input"), QStringLiteral("Looks good"));
             click(shown(QStringLiteral("pr-overview-issue-comment-save")));
         },
         // Where it was: on Comment, which sends the text again.
         named("pr-overview-issue-comment-save")},
        {"a reply's composer cancelled",
         [this] {
             write_reply();
             click(shown(QStringLiteral("pr-overview-reply-composer-cancel-") + id_));
             // Typed text is dropped only when the user says so.
             if (kit::Dialog* question = root_->top_dialog())
                 click(question->findChild<QWidget*>(QStringLiteral("dialog-confirm")));
         },
         [this] { return QStringLiteral("pr-overview-reply-action-") + id_; }},
        {"a reply refused",
         [this] {
             backend_.on("POST", "/github/pr/42/comments/{id}/replies", {403, FORBIDDEN});
             write_reply();
             click(shown(QStringLiteral("pr-overview-reply-composer-save-") + id_));
         },
         // Back in the composer, the text kept to be sent again.
         [this] { return QStringLiteral("pr-overview-reply-composer-input-") + id_; }},
        {"an edit of one's comment cancelled",
         [this] {
             show_pull_request(GithubPrTab::Overview);
             QWidget* edit = reach_prefix("github-pr-overview-list", QStringLiteral("pr-overview-comment-edit-"));
             ASSERT_NE(edit, nullptr);
             edit_button_ = edit->objectName();
             click(edit);
             const QString id = edit_button_.section(QLatin1Char('-'), -1);
             click(shown(QStringLiteral("pr-overview-edit-cancel-") + id));
         },
         [this] { return edit_button_; }},
        {"the description saved",
         [this] {
             backend_.on("PATCH", "/github/pr/42", {200, pr_details_});
             show_pull_request(GithubPrTab::Overview);
             click(reach("github-pr-overview-list", QStringLiteral("pr-description-edit-42")));
             type_into(QStringLiteral("pr-description-edit-input-42"), QStringLiteral(" more"));
             click(shown(QStringLiteral("pr-description-edit-save-42")));
         },
         named("pr-description-edit-42")},
        {"the description's editor cancelled",
         [this] {
             show_pull_request(GithubPrTab::Overview);
             click(reach("github-pr-overview-list", QStringLiteral("pr-description-edit-42")));
             click(shown(QStringLiteral("pr-description-edit-cancel-42")));
         },
         named("pr-description-edit-42")},
        {"a diff comment refused",
         [this] {
             backend_.on("POST", "/github/pr/42/comments", {403, FORBIDDEN});
             open_diff_composer();
             type_into(QStringLiteral("review-comment-create-input"), QStringLiteral("Why?"));
             click(shown(QStringLiteral("review-comment-create-save")));
         },
         named("review-comment-create-input")},
        {"a diff composer cancelled",
         [this] {
             open_diff_composer();
             click(shown(QStringLiteral("review-comment-create-cancel")));
         },
         named("editor-content")},
        // ---- the repository page's issue sheet ----------------------------------------
        {"an issue's description saved",
         [this] {
             backend_.on("PATCH", "/github/repos/acme/web/issues/5",
                         {200, R"({"issue":{"id":9005,"node_id":"I_5","number":5,"title":"Issue 5",)"
                               R"("body":"The body, more","state":"open",)"
                               R"("created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-03T00:00:00Z",)"
                               R"("labels":[],"user":{"login":"bob"},"reactions":[]}})"});
             show_issue_sheet();
             click(reach("issue-sheet-thread", QStringLiteral("issue-sheet-description-edit-9005")));
             type_into(QStringLiteral("issue-sheet-description-input"), QStringLiteral(", more"));
             click(shown(QStringLiteral("issue-sheet-description-save-9005")));
         },
         named("issue-sheet-description-edit-9005")},
        {"an issue comment refused",
         [this] {
             backend_.on("POST", "/github/repos/acme/web/issues/5/comments", {403, FORBIDDEN});
             show_issue_sheet();
             reach("issue-sheet-thread", QStringLiteral("issue-sheet-comment-input"));
             type_into(QStringLiteral("issue-sheet-comment-input"), QStringLiteral("Me too"));
             click(shown(QStringLiteral("issue-sheet-comment-create")));
         },
         named("issue-sheet-comment-input")},
        // ---- the home page ---------------------------------------------------------------
        {"the new list's dialog cancelled",
         [this] {
             go_to("/github");
             click(shown(QStringLiteral("github-home-manage-tabs-tab")));
             click(shown(QStringLiteral("github-home-manage-add-pr-tab")));
             ASSERT_NE(root_->top_dialog(), nullptr);
             click(shown(QStringLiteral("github-tab-cancel")));
         },
         named("github-home-manage-add-pr-tab")},
        {"a list deleted after its question",
         [this] {
             go_to("/github");
             click(shown(QStringLiteral("github-home-manage-tabs-tab")));
             click(shown(QStringLiteral("github-home-manage-delete-pr-tab1")));
             ASSERT_NE(root_->top_dialog(), nullptr);
             click(shown(QStringLiteral("dialog-confirm")));
         },
         // The card now in its place.
         named("github-home-manage-edit-pr-tab0")},
        // ---- the settings page --------------------------------------------------------
        {"a recorded shortcut reset",
         [this] {
             go_to("/settings");
             find<kit::SettingsView>(QStringLiteral("app-settings"))->set_current_page(1);
             settle();
             click(shown(QStringLiteral("settings-shortcut-edit-push_changes")));
             press(Qt::Key_P, Qt::AltModifier);
             ASSERT_NE(shown(QStringLiteral("settings-shortcut-reset-push_changes")), nullptr);
             click(shown(QStringLiteral("settings-shortcut-reset-push_changes")));
         },
         named("settings-shortcut-edit-push_changes")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.act();
        settle();
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_EQ(keyboard().toStdString(), c.expected().toStdString());
        // Space acts on nothing else: no other page, no terminal, no dialog.
        const std::string at = location();
        const bool terminal = git_page().terminal_visible();
        if (QWidget* focus = QApplication::focusWidget(); focus && !qobject_cast<kit::TextInput*>(focus->parentWidget())) {
            QTest::keyClick(focus, Qt::Key_Space);
            settle();
            EXPECT_EQ(location(), at);
            EXPECT_EQ(git_page().terminal_visible(), terminal);
        }
    }
}


// A question of the program as the user meets it.
struct Question {
    const char* name;
    std::function<void()> prepare;      // the page and its data, once
    std::function<void()> ask;          // the question asked, from the page, as the user does
    std::function<QString()> asked_from; // where the keyboard was when it was asked
    // Its answers in the order Tab goes through them, from the safe one it opens on; the second
    // is the answer that acts.
    std::vector<const char*> answers;
    std::function<bool()> acted;        // whether that answer did its work
};

// Every question of the program opens with the keyboard on its safe answer (its focus ring on);
// Tab goes round its answers and nowhere else; Return acts on the answer that has the keyboard
// and Escape cancels; after it closed the keyboard is back where it was, or, when that is gone,
// on a control of the page that is shown, never nowhere.
TEST_F(KeyboardAfterActionTest, EveryQuestionOpensOnItsSafeAnswerAndGivesTheKeyboardBack) {
    const auto named = [](const char* id) { return [id] { return QString::fromLatin1(id); }; };
    const std::vector<const char*> two{"dialog-cancel", "dialog-confirm"};
    const auto click_named = [this](const char* id) { return [this, id] { click(shown(QString::fromLatin1(id))); }; };
    const auto restore_row = [this] {
        auto* list = find<git_page::GitFileListWidget>(QStringLiteral("git-file-list"));
        ASSERT_NE(list, nullptr);
        const git_page::RowPosition first{0, 0};
        QTest::mouseMove(list->viewport(), list->row_rect(first).center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->discard_button_rect(first).center());
        settle();
    };
    const Question questions[] = {
        // ---- the Git page -------------------------------------------------------------
        {"Restore file?",
         [this] { open_repository_after([](const auto& dir) { std::ofstream(dir / "a.txt") << "changed\n"; }); },
         restore_row, named("git-file-list"), two, [this] { return work_file("a.txt") == "one\n"; }},
        {"Restore all files?",
         [this] { open_repository_after([](const auto& dir) { std::ofstream(dir / "a.txt") << "changed\n"; }); },
         click_named("restore-all-button"), named("restore-all-button"), two,
         [this] { return work_file("a.txt") == "one\n"; }},
        {"Abort merge?", [this] { open_stopped_repository("merge"); }, click_named("abort-merge-button"),
         named("abort-merge-button"), two,
         [this] { return !std::filesystem::exists(repo_dir() / ".git" / "MERGE_HEAD"); }},
        {"Abort cherry-pick?", [this] { open_stopped_repository("cherry-pick"); },
         click_named("abort-cherry-pick-button"), named("abort-cherry-pick-button"), two,
         [this] { return !std::filesystem::exists(repo_dir() / ".git" / "CHERRY_PICK_HEAD"); }},
        {"Mark conflicts as resolved?", [this] { open_stopped_repository("merge"); },
         click_named("stage-all-button"), named("stage-all-button"), two,
         [this] {
             const auto conflicted = git::run_git(repo_dir().string(), {"diff", "--name-only", "--diff-filter=U"});
             return conflicted && conflicted->stdout_bytes.empty();
         }},
        {"Force push to origin/main?", [this] { open_diverged_repository(); },
         [this] {
             find(QStringLiteral("git-file-list"))->setFocus();
             press(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier);
         },
         named("git-file-list"), two,
         [this] {
             const auto tip = git::run_git((config::testing::ConfigFolder::root_ / "remote.git").string(),
                                           {"log", "-1", "--format=%s", "main"});
             return tip && tip->stdout_bytes == "two\n";
         }},
        {"Unsaved changes",
         [this] {
             open_repository_after([](const auto& dir) {
                 std::ofstream(dir / "a.txt") << "changed\n";
                 std::ofstream(dir / "b.txt") << "new\n";
             });
             git_page().open_file("a.txt");
             settle();
             type_into_editor(QStringLiteral("typed "));
         },
         [this] {
             auto* list = find<git_page::GitFileListWidget>(QStringLiteral("git-file-list"));
             ASSERT_NE(list, nullptr);
             QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->row_rect({0, 1}).center());
             settle();
         },
         named("git-file-list"), {"dialog-cancel", "dialog-confirm", "git-unsaved-discard"},
         [this] { return work_file("a.txt").starts_with("typed "); }},
        {"Save over the changes on disk?",
         [this] {
             open_repository_after([](const auto& dir) { std::ofstream(dir / "a.txt") << "changed\n"; });
             git_page().open_file("a.txt");
             settle();
             type_into_editor(QStringLiteral("typed "));
             std::ofstream(repo_dir() / "a.txt") << "written by another program\n";
         },
         [this] { press(Qt::Key_S, Qt::ControlModifier); }, named("editor-content"), two,
         [this] { return work_file("a.txt").starts_with("typed "); }},
        // ---- the home page -------------------------------------------------------------
        {"Delete pull request list?",
         [this] {
             go_to("/github");
             click(shown(QStringLiteral("github-home-manage-tabs-tab")));
         },
         click_named("github-home-manage-delete-pr-tab1"), named("github-home-manage-delete-pr-tab1"), two,
         [this] { return shown(QStringLiteral("github-home-manage-delete-pr-tab1")) == nullptr; }},
        // ---- the pull request ---------------------------------------------------------
        {"Delete comment? (conversation)",
         [this] {
             backend_.on("DELETE", "/github/repos/acme/web/issues/42/comments/{id}", {204, ""});
             backend_.on("DELETE", "/github/pr/42/comments/{id}", {204, ""});
             show_pull_request(GithubPrTab::Overview);
         },
         [this] {
             QWidget* remove = reach_prefix("github-pr-overview-list", QStringLiteral("pr-overview-comment-delete-"));
             ASSERT_NE(remove, nullptr);
             edit_button_ = remove->objectName();
             click(remove);
         },
         [this] { return edit_button_; }, two, [this] { return shown(edit_button_) == nullptr; }},
        {"Discard unsent text? (a reply's composer)", [this] { write_reply(); },
         [this] { click(shown(QStringLiteral("pr-overview-reply-composer-cancel-") + id_)); },
         // Kept: the keyboard goes back to the text.
         [this] { return QStringLiteral("pr-overview-reply-composer-input-") + id_; }, two,
         [this] { return shown(QStringLiteral("pr-overview-reply-composer-input-") + id_) == nullptr; }},
        // ---- the repository page's issue sheet ----------------------------------------
        {"Delete comment? (issue)",
         [this] {
             serve_issue_5("bob", R"([{"id":301,"node_id":"C_1","body":"Mine.",)"
                                  R"("created_at":"2026-01-01T00:00:00Z","updated_at":"2026-01-01T00:00:00Z",)"
                                  R"("user":{"login":"bob"},"reactions":[]}])");
             backend_.on("DELETE", "/github/repos/acme/web/issues/5/comments/301", {204, ""});
             show_issue_sheet();
             ASSERT_NE(reach("issue-sheet-thread", QStringLiteral("issue-sheet-comment-delete-301")), nullptr);
         },
         click_named("issue-sheet-comment-delete-301"), named("issue-sheet-comment-delete-301"), two,
         [this] { return shown(QStringLiteral("issue-sheet-comment-delete-301")) == nullptr; }},
    };
    const auto answer_has_keyboard = [](const char* answer) {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->objectName() == QString::fromLatin1(answer);
    };
    for (const auto& q : questions) {
        SCOPED_TRACE(q.name);
        TearDown();
        SetUp();
        q.prepare();
        // Return on the safe answer, after Tab went round the answers.
        q.ask();
        ASSERT_EQ(root_->dialog_count(), 1);
        kit::Dialog* question = root_->top_dialog();
        for (const char* answer : q.answers) {
            EXPECT_TRUE(answer_has_keyboard(answer)) << answer << " has not the keyboard but " << keyboard().toStdString();
            EXPECT_TRUE(question->isAncestorOf(QApplication::focusWidget()));
            press(Qt::Key_Tab);
        }
        EXPECT_TRUE(answer_has_keyboard(q.answers.front())) << "Tab went beyond the answers";
        press(Qt::Key_Return);
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_EQ(keyboard().toStdString(), q.asked_from().toStdString()) << "after Return";
        if (q.acted) {
            EXPECT_FALSE(q.acted()) << "the safe answer acted";
        }
        // Escape.
        q.ask();
        ASSERT_EQ(root_->dialog_count(), 1);
        press(Qt::Key_Escape);
        EXPECT_EQ(root_->dialog_count(), 0);
        EXPECT_EQ(keyboard().toStdString(), q.asked_from().toStdString()) << "after Escape";
        // Tab to the answer that acts, and Return.
        const QString from = q.asked_from();
        q.ask();
        ASSERT_EQ(root_->dialog_count(), 1);
        press(Qt::Key_Tab);
        ASSERT_TRUE(answer_has_keyboard(q.answers[1]));
        press(Qt::Key_Return);
        settle();
        EXPECT_EQ(root_->dialog_count(), 0);
        if (q.acted) {
            EXPECT_TRUE(q.acted()) << "the answer did not act";
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
        EXPECT_TRUE(focus->isVisible() && focus->isEnabled() && root_->isAncestorOf(focus))
            << keyboard().toStdString();
        if (QWidget* before = shown(from); before && before->isEnabled()) {
            EXPECT_EQ(keyboard().toStdString(), from.toStdString()) << "after the answer that acts";
        }
    }
}

} // namespace
} // namespace nubex::workspace::testing
