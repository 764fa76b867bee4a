/*
 * Builds on the workspace window fixture by filling its backend with replies and offering a list
 * of named functions that each bring up one page. Making the list shows nothing; a page appears
 * when its `show` is called. Pages shown in the same window share its state, such as the open
 * repository and the signed-in user. The functions capture the fixture, so the list must not
 * outlive the test.
 */
#pragma once

// The workspace window with every page it can show served: the backend's fixtures, pull request
// 42 of acme/web with its changes, issue 5, and a repository on the Git page. `every_page()`
// lists the pages a person reaches, each shown as a link or the keys show it.

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QTest>

#include "git/runner.h"
#include "support/pr_changes_fixture.h"
#include "support/pr_fixtures.h"
#include "ui/github_url.h"
#include "workspace/git_page/git_page.h"
#include "workspace/github_pr_page/github_pr_page.h"
#include "workspace/services/page_commands.h"
#include "workspace_window.h"

namespace nubex::workspace::testing {

class EveryPageWindow : public WorkspaceWindow {
  protected:
    void SetUp() override {
        WorkspaceWindow::SetUp();
        // load_fixtures returns an error text, empty on success. A failed ASSERT here ends SetUp,
        // and GoogleTest then skips the test body.
        ASSERT_EQ(backend_.load_fixtures(NUBEX_BACKEND_FIXTURES), "");
        test::PrFixtureOptions options;
        // The changes are generated from this same fixture and options and served under the same
        // number, so both describe one pull request.
        const test::PrFixture fixture = test::generate_pr_fixture(options);
        test::serve_pr_fixture(backend_, fixture, 42);
        test::serve_pr_changes_fixture(backend_,
                                       test::generate_pr_changes_fixture(options, fixture), 42);
        serve_issue_5();
    }

    git_page::GitPage& git_page() const {
        // The cast is unchecked and relies on the Git slot holding a GitPage.
        return static_cast<git_page::GitPage&>(view_->page(WorkspaceView::Git));
    }

    // A repository with a commit, a changed file and a new one, opened on the Git page.
    void open_repository() {
        const auto dir = config::testing::ConfigFolder::root_ / "repo";
        // Several pages open the repository in one window. Running the steps below again would
        // write the committed text back to a.txt, and `git commit` would fail with nothing to
        // commit.
        if (std::filesystem::exists(dir)) {
            git_page().on_repository_selected(dir.string());
            return go_to("/git");
        }
        std::filesystem::create_directories(dir);
        // Name and email are passed with each call, so the commit does not depend on a git
        // identity set up on the machine. ASSERT_TRUE needs a function that returns void, which
        // this lambda does.
        const auto git = [&dir](std::vector<std::string> args) {
            std::vector<std::string> all{"-c", "user.name=Test", "-c",
                                         "user.email=test@example.com"};
            all.insert(all.end(), args.begin(), args.end());
            const auto run = git::run_git(dir.string(), all);
            ASSERT_TRUE(run && run->exit_code == 0) << args.front();
        };
        git({"init", "-q", "-b", "main"});
        std::ofstream(dir / "a.txt") << "one\ntwo\nthree\n";
        git({"add", "a.txt"});
        git({"commit", "-q", "-m", "First commit"});
        // Written after the commit, so the working copy differs from it in one line: "two" became
        // "2". The other file is never added and stays untracked.
        std::ofstream(dir / "a.txt") << "one\n2\nthree\n";
        std::ofstream(dir / "new file with a long name that the list has to cut short.txt")
            << "x\n";
        git_page().on_repository_selected(dir.string());
        go_to("/git");
    }

    // Lets the page finish whatever its load started, real time and the test's clock alike.
    void let_it_settle() {
        // Five rounds give at least 300 ms of real time (5 x 60) and 500 ms on the test's clock (5
        // x 100). They alternate because work finished on one clock can start something on the
        // other.
        for (int i = 0; i < 5; ++i) {
            settle();
            QTest::qWait(60);
            executor_.advance(std::chrono::milliseconds(100));
        }
        // Handles what the last advance of the clock made due.
        settle();
    }

    // `name` is not copied, so it has to point to text that outlives the list; the string literals
    // below do.
    struct Page {
        const char* name;
        std::function<void()> show;
    };
    // The order matters when one window runs through the list: the page without a repository has
    // to come before the first call of open_repository(). Entries that need a signed-in user sign
    // in themselves, so they do not depend on an earlier entry.
    std::vector<Page> every_page() {
        return {
            {"Git page without a repository", [this] { go_to("/git"); }},
            {"Git page with a repository", [this] { open_repository(); }},
            {"Git page with a file's diff",
             [this] {
                 open_repository();
                 git_page().open_file("a.txt");
             }},
            {"Git page's history",
             [this] {
                 open_repository();
                 git_page().set_sidebar_mode(true);
             }},
            {"GitHub home, signed in",
             [this] {
                 sign_in_as_bob();
                 go_to("/github");
             }},
            {"pull request, Overview",
             [this] {
                 sign_in_as_bob();
                 show_pull_request(github_pr_page::GithubPrTab::Overview);
             }},
            {"pull request, Changes",
             [this] {
                 sign_in_as_bob();
                 show_pull_request(github_pr_page::GithubPrTab::Changes);
             }},
            {"repository page with an issue sheet",
             [this] {
                 sign_in_as_bob();
                 // Issue 5 is the one that SetUp serves through serve_issue_5().
                 GithubRepoPageHandle::open_repository(
                     stores_, ui::GithubRepoTarget{"acme", "web", ui::GithubRepoTab::Issues, 5,
                                                   std::nullopt});
                 settle();
             }},
            {"Settings", [this] { go_to("/settings"); }},
            {"About", [this] { go_to("/about"); }},
            {"Git Config", [this] { go_to("/git-config"); }},
        };
    }
};

} // namespace nubex::workspace::testing
