// The local clone in the Changes tab: a real repository whose remote is a bare repository,
// reached through the pull request's GitHub address. Switching to the pull request's branch
// asks before it stashes, never loses changes, and shows what git said when it fails; the
// clone's unchanged files show beside the changed ones, and only files inside the clone open.

#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QImage>

#include "changes_test_support.h"
#include "fixture.h"
#include "git/runner.h"
#include "workspace/config/config.h"
#include "workspace/github_pr_page/overview/overview.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

using git::testing::TempDir;
using git::testing::TestRepo;

class ChangesLocalTest : public ChangesFixture {
protected:
    void SetUp() override {
        ChangesFixture::SetUp();
        ASSERT_EQ(git::run_git(remote_.str(), {"init", "-q", "--bare", "-b", "main"})->exit_code, 0);
        TestRepo producer;
        producer.write("docs/guide.md", "# Guide\n");
        producer.write("src/lib.rs", "fn old() {}\n");
        producer.commit_all("base");
        producer.git({"push", "-q", remote_.str(), "main"});
        producer.git({"checkout", "-q", "-b", "feature/rework-42"});
        producer.write("src/lib.rs", "fn new() {}\n");
        pr_head_ = producer.commit_all("the pull request");
        producer.git({"push", "-q", remote_.str(), "feature/rework-42"});

        // The pull request's head is that real commit.
        std::string details = test::generate_pr_fixture(small_).details;
        replace_all(details, head_, pr_head_);
        answer(42, "", 200, details);
        head_ = pr_head_;
        serve_files({{"src/lib.rs"}});
        serve_pair("src/lib.rs", "fn old() {}\n", "fn new() {}\n");

        clone_.git({"remote", "add", "origin", "https://github.com/acme/web.git"});
        clone_.git({"config", "url." + remote_.str() + ".insteadOf", "https://github.com/acme/web.git"});
        clone_.git({"fetch", "-q", "origin"});
        clone_.git({"checkout", "-q", "-b", "main", "origin/main"});
        publish_clone(false);
    }

    // What the Git page tells other pages about the repository it shows.
    void publish_clone(bool has_changes) {
        ActiveLocalRepo repo;
        repo.repo_path = clone_.root();
        repo.branch = clone_.git({"symbolic-ref", "--short", "HEAD"});
        repo.github_owner = "acme";
        repo.github_repo = "web";
        repo.head_sha = clone_.head();
        repo.has_changes = has_changes;
        ActiveLocalRepoStore::set(stores_, repo);
    }

    std::string branch() const { return clone_.git({"symbolic-ref", "--short", "HEAD"}); }

    // The Changes tab with the clone switched to the pull request's head and its unchanged files
    // asked for.
    GithubPrDetailsPage& open_clone_at_head() {
        auto& page = open_changes();
        page.changes().switch_to_pr_branch();
        settle();
        page.changes().set_show_unchanged_files(true);
        settle();
        return page;
    }

    TempDir remote_;
    TestRepo clone_;
    std::string pr_head_;
};

TEST_F(ChangesLocalTest, SwitchingBringsTheCloneToTheHeadAndShowsItsUnchangedFiles) {
    auto& page = open_changes();
    auto& c = page.changes();
    LocalProjectInfo clone = c.local_project();
    EXPECT_EQ(clone.state, LocalProjectState::OtherBranch);
    EXPECT_EQ(clone.branch, "main");
    c.set_show_unchanged_files(true); // not at the head: nothing
    EXPECT_FALSE(page.show_unchanged_files());

    c.switch_to_pr_branch();
    EXPECT_TRUE(c.checking_out_branch());
    settle();
    EXPECT_FALSE(c.checking_out_branch());
    EXPECT_EQ(c.local_project_error(), std::nullopt);
    EXPECT_EQ(branch(), "feature/rework-42");
    EXPECT_EQ(clone_.head(), pr_head_);
    EXPECT_EQ(c.local_project().state, LocalProjectState::AtPrHead);
    EXPECT_EQ(ActiveLocalRepoStore::get(stores_)->branch, "feature/rework-42");

    c.set_show_unchanged_files(true);
    settle();
    ASSERT_TRUE(page.show_unchanged_files());
    EXPECT_EQ(c.visible_entries(), (std::vector<std::string>{"docs/guide.md", "src/lib.rs"}));
    // Only the folders with changes start open.
    ASSERT_EQ(c.tree_items().size(), 2u);
    EXPECT_FALSE(c.tree_items()[0].expanded);
    EXPECT_TRUE(c.tree_items()[1].expanded);
    // A file chosen by path (the file search) is shown in the tree, its closed folder opened,
    // as a changed file is.
    const std::uint64_t reveal = c.tree_reveal_revision();
    c.choose_path("docs/guide.md");
    settle();
    EXPECT_EQ(c.selected_local_file(), "docs/guide.md");
    EXPECT_EQ(c.tree_selection(), std::optional<std::string>("docs/guide.md"));
    EXPECT_GT(c.tree_reveal_revision(), reveal);
    EXPECT_EQ(editor_text(), "# Guide\n");
}

TEST_F(ChangesLocalTest, APictureOrBinaryFileOfTheCloneShowsAsAPreview) {
    auto& page = open_clone_at_head();
    auto& c = page.changes();
    ASSERT_TRUE(page.show_unchanged_files());
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    clone_.write("logo.png", png.toStdString());
    clone_.write("blob.bin", std::string("\x01\x00\x02\xff binary", 11));

    c.load_local_file("logo.png");
    settle();
    ASSERT_TRUE(c.file_preview());
    ASSERT_TRUE(c.file_preview()->image);
    EXPECT_EQ(c.file_preview()->image->size(), QSize(40, 20));
    EXPECT_EQ(c.file_error(), std::nullopt);
    EXPECT_FALSE(c.split_applicable());

    c.load_local_file("blob.bin");
    settle();
    ASSERT_TRUE(c.file_preview());
    EXPECT_FALSE(c.file_preview()->image); // "Binary file preview is not available."
    EXPECT_EQ(c.file_error(), std::nullopt);

    // A text file shows as text again.
    c.load_local_file("docs/guide.md");
    settle();
    EXPECT_FALSE(c.file_preview());
    EXPECT_EQ(editor_text(), "# Guide\n");

    // Text whose bytes stop being UTF-8 past its first kilobyte shows as text, read-only, the
    // bad bytes as U+FFFD: never an empty editor.
    const std::string lines(2000, 'a');
    clone_.write("notes.txt", lines + "\ncaf\xe9 au lait\n");
    c.load_local_file("notes.txt");
    settle();
    EXPECT_EQ(c.file_error(), std::nullopt);
    EXPECT_FALSE(c.file_preview());
    EXPECT_EQ(editor_text(), lines + "\ncaf\xef\xbf\xbd au lait\n");
    EXPECT_TRUE(c.diff_editor().read_only());
}

TEST_F(ChangesLocalTest, OnlyFilesInsideTheCloneOpen) {
    auto& page = open_clone_at_head();
    auto& c = page.changes();
    ASSERT_TRUE(page.show_unchanged_files());

    const auto root = std::filesystem::path(clone_.root());
    std::filesystem::create_directories(root.parent_path() / "outside");
    std::ofstream(root.parent_path() / "outside" / "secret.txt") << "not yours\n";
    std::filesystem::create_symlink(root.parent_path() / "outside", root / "escape");
    struct Case {
        std::string path;
        bool inside;
    };
    const Case cases[] = {{"src/lib.rs", true},       {"../outside/secret.txt", false},
                          {"/etc/hostname", false},    {"escape/secret.txt", false},
                          {"src/../../x", false},      {"src//lib.rs", false},
                          {"./src/lib.rs", false},     {"missing/new.rs", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.path);
        EXPECT_EQ(path_inside_clone(clone_.root(), k.path).has_value(), k.inside);
    }
    c.load_local_file("escape/secret.txt");
    settle();
    EXPECT_EQ(c.file_error(), "The file is not inside the local project");
    EXPECT_EQ(editor_text(), "");
}

TEST_F(ChangesLocalTest, ChangesAreStashedOnlyWhenTheUserAgrees) {
    clone_.write("docs/guide.md", "# Guide, edited\n");
    publish_clone(true);
    auto& page = open_changes();
    auto& c = page.changes();
    std::vector<std::pair<ConfirmDialogSpec, std::function<void()>>> asked;
    QObject::connect(&c, &GithubPrChanges::confirm_requested,
                     [&](const ConfirmDialogSpec& spec, std::function<void()> go) {
                         asked.emplace_back(spec, std::move(go));
                     });
    std::vector<std::pair<QString, QString>> told;
    QObject::connect(&page, &GithubPrDetailsPage::notification_requested,
                     [&](bool error, const QString& title, const QString& message) {
                         EXPECT_FALSE(error);
                         told.emplace_back(title, message);
                     });
    c.switch_to_pr_branch();
    settle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first.title, "Stash changes before switching branches?");
    EXPECT_EQ(branch(), "main"); // nothing until the user agrees
    EXPECT_EQ(clone_.read("docs/guide.md"), "# Guide, edited\n");
    EXPECT_TRUE(told.empty());
    asked[0].second();
    settle();
    EXPECT_EQ(branch(), "feature/rework-42");
    const std::string stashes = clone_.git({"stash", "list"});
    EXPECT_NE(stashes.find("WIP on main"), std::string::npos);
    // The window says a stash was made, and which.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].first, "Local changes stashed");
    EXPECT_EQ(told[0].second.toStdString(), "Saved as " + stashes.substr(0, stashes.find('\n')));
}

TEST(CanStashLocalChanges, OnlyChangesOutsideAMergeARebaseAndConflictsCanBeStashed) {
    const auto conflicted_merge = [](TestRepo& r) { r.start_conflicted_merge(); };
    const auto conflicted_rebase = [](TestRepo& r) {
        r.start_conflicted_merge();
        r.git({"merge", "--abort"});
        EXPECT_NE(r.git_raw({"rebase", "other"}).exit_code, 0);
    };
    // Conflicts resolved and staged: nothing is conflicted, yet the merge or rebase still runs.
    const auto resolved = [](const std::function<void(TestRepo&)>& conflicted) {
        return [conflicted](TestRepo& r) {
            conflicted(r);
            r.write("f.txt", "resolved\n");
            r.git({"add", "f.txt"});
        };
    };
    // A stash that stops on a conflict leaves conflicted files with no merge going on.
    const auto conflicted_stash = [](TestRepo& r) {
        r.write("f.txt", "base\n");
        r.commit_all("base");
        r.write("f.txt", "stashed\n");
        r.git({"stash", "push", "-q"});
        r.write("f.txt", "committed\n");
        r.commit_all("later");
        (void)r.git_raw({"stash", "pop"});
    };
    const auto edited = [](TestRepo& r) {
        r.write("f.txt", "base\n");
        r.commit_all("base");
        r.write("f.txt", "edited\n");
    };
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> make;
        bool has_changes;
        bool can_stash;
    };
    const Case cases[] = {
        {"edited", edited, true, true},
        {"nothing to stash", edited, false, false},
        {"merge in progress", conflicted_merge, true, false},
        {"rebase in progress", conflicted_rebase, true, false},
        {"merge with its conflicts resolved", resolved(conflicted_merge), true, false},
        {"rebase with its conflicts resolved", resolved(conflicted_rebase), true, false},
        {"conflicted files", conflicted_stash, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        c.make(repo);
        EXPECT_EQ(GithubPrChanges::can_stash_local_changes(repo.root(), c.has_changes), c.can_stash);
    }
    // A status that cannot be read does not stand in the way.
    TempDir not_a_repository;
    EXPECT_TRUE(GithubPrChanges::can_stash_local_changes(not_a_repository.str(), true));
}

TEST_F(ChangesLocalTest, AStillRunningCloneSearchIsDroppedWhenTheCloneIsActiveAndAChangeSearchesAgain) {
    TestRepo elsewhere; // no GitHub remote: it never matches
    const auto make_active = [this](const std::string& path) {
        ActiveLocalRepo repo;
        repo.repo_path = path;
        ActiveLocalRepoStore::set(stores_, repo);
    };
    // Another clone of the pull request's repository, opened before.
    TestRepo recent;
    recent.write("a.txt", "a\n");
    recent.commit_all("a");
    recent.git({"remote", "add", "origin", "git@github.com:Acme/Web.git"});
    EXPECT_TRUE(config::record_recent_repository(recent.root()));
    auto& page = open_changes(); // the clone is the active repository: no search
    auto& c = page.changes();
    EXPECT_FALSE(c.recent_local_project());
    EXPECT_FALSE(page.local_project_resolved());

    // The Git page moves to another repository: the clone is looked up among the recent ones.
    make_active(elsewhere.root());
    settle();
    ASSERT_TRUE(c.recent_local_project());
    EXPECT_EQ(c.recent_local_project()->repo_path, recent.root());
    EXPECT_EQ(c.local_project().state, LocalProjectState::OtherBranch);

    // A search under way is dropped when the clone becomes active: its answer never lands.
    c.resolve_local_project();
    EXPECT_FALSE(c.recent_local_project());
    publish_clone(false);
    settle();
    EXPECT_FALSE(c.recent_local_project());
    EXPECT_FALSE(page.local_project_resolved());
    EXPECT_EQ(c.local_project().path, clone_.root());
    // The Git page moves away again: the clone is looked up anew.
    make_active(elsewhere.root());
    settle();
    ASSERT_TRUE(c.recent_local_project());
    EXPECT_TRUE(page.local_project_resolved());
    EXPECT_EQ(c.local_project().path, recent.root());
}

TEST_F(ChangesLocalTest, ARefreshThatMovesTheHeadRepositoryDropsTheCloneSearchUnderWay) {
    TestRepo elsewhere; // no GitHub remote: it never matches
    ActiveLocalRepo active;
    active.repo_path = elsewhere.root();
    ActiveLocalRepoStore::set(stores_, active);
    TestRepo recent; // a clone of the pull request's first head repository
    recent.write("a.txt", "a\n");
    recent.commit_all("a");
    recent.git({"remote", "add", "origin", "git@github.com:acme/web.git"});
    EXPECT_TRUE(config::record_recent_repository(recent.root()));
    auto& page = open_changes();
    auto& c = page.changes();
    ASSERT_TRUE(c.recent_local_project());

    // The details are refreshed while a search runs: for the same head repository that search
    // answers, and its clone lands.
    page.refresh_details();
    c.resolve_local_project();
    settle();
    ASSERT_TRUE(c.recent_local_project());

    // The refreshed details name a fork as the head: the search for the old head repository is
    // dropped, and the one for the fork finds no clone.
    std::string moved = test::generate_pr_fixture(small_).details;
    replace_all(moved, test::pr_head_sha(small_), pr_head_);
    const std::string head_repository = R"("head_repository":{"owner":"acme","repo":"web"})";
    ASSERT_NE(moved.find(head_repository), std::string::npos);
    replace_all(moved, head_repository, R"("head_repository":{"owner":"mona","repo":"web-fork"})");
    answer(42, "", 200, moved);
    page.refresh_details();
    c.resolve_local_project();
    settle();
    ASSERT_TRUE(page.details());
    ASSERT_TRUE(page.details()->head_repository);
    EXPECT_EQ(page.details()->head_repository->owner, "mona");
    EXPECT_TRUE(page.local_project_resolved());
    EXPECT_FALSE(c.recent_local_project());
}

TEST_F(ChangesLocalTest, TheOverviewsBranchWorkBringsTheBranchIntoTheCloneAndOpensTheGitPage) {
    // Up to date with its base: no branch work, nothing happens.
    auto& page = open_changes();
    settle();
    EXPECT_TRUE(page.overview().local_clone_linked());
    page.overview().request_branch_work();
    settle();
    EXPECT_EQ(branch(), "main");

    // Behind its base: the clone switches to the pull request's branch and the Git page opens.
    std::string readiness = test::generate_pr_fixture(small_).merge_readiness;
    replace_all(readiness, "\"mergeable_state\":\"clean\"", "\"mergeable_state\":\"behind\"");
    ASSERT_NE(readiness.find("behind"), std::string::npos);
    answer(42, "/merge-readiness", 200, readiness);
    page.refresh();
    settle();
    ASSERT_TRUE(page.merge_readiness());
    page.overview().request_branch_work();
    EXPECT_TRUE(page.overview().local_clone_busy() || page.changes().checking_out_branch());
    settle();
    EXPECT_EQ(branch(), "feature/rework-42");
    EXPECT_EQ(clone_.head(), pr_head_);
    EXPECT_EQ(location(), "/git");
}

TEST_F(ChangesLocalTest, AFailedSwitchShowsWhyAndLosesNothing) {
    // The snapshot says clean, the tree is not: git's layer refuses.
    clone_.write("notes.txt", "mine\n");
    auto& page = open_changes();
    auto& c = page.changes();
    c.switch_to_pr_branch();
    settle();
    EXPECT_EQ(c.local_project_error(), "local changes detected");
    EXPECT_EQ(branch(), "main");
    EXPECT_EQ(clone_.read("notes.txt"), "mine\n");

    // The branch is gone from the server: git's own words.
    clone_.remove("notes.txt");
    ASSERT_EQ(git::run_git(remote_.str(), {"branch", "-D", "feature/rework-42"})->exit_code, 0);
    c.switch_to_pr_branch();
    settle();
    ASSERT_TRUE(c.local_project_error());
    EXPECT_NE(c.local_project_error()->find("couldn't find remote ref"), std::string::npos)
        << *c.local_project_error();
    EXPECT_EQ(branch(), "main");
}

// What the page started or asked for one pull request and is still running or open when
// another pull request is loaded is dropped: a switch or an update of the clone (its error, its
// files and its hand-off to the Git page never land, and its busy flag goes with it) and the
// questions before stashing (their answer does nothing: no stash, no switch, no Git page).
TEST_F(ChangesLocalTest, WhatOutlivesALoadOfAnotherPullRequestIsDropped) {
    std::string behind = test::generate_pr_fixture(small_).merge_readiness;
    replace_all(behind, "\"mergeable_state\":\"clean\"", "\"mergeable_state\":\"behind\"");
    // The clone on the pull request's branch, a commit behind its head (or at it).
    const auto on_pr_branch = [this](bool at_head, bool changes) {
        clone_.git({"checkout", "-q", "-b", "feature/rework-42",
                    at_head ? "origin/feature/rework-42" : "main"});
        if (changes) clone_.write("docs/guide.md", "# Guide, edited\n");
        publish_clone(changes);
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        // Starts the task or opens the question (whose answer it keeps).
        std::function<void(GithubPrChanges&)> start;
        bool asks = false;
    };
    const Case cases[] = {
        {"a switch that fails", [this] { clone_.write("notes.txt", "mine\n"); },
         [](GithubPrChanges& c) { c.switch_to_pr_branch(); }},
        {"an update that fails", [&] {
             on_pr_branch(false, false);
             clone_.write("notes.txt", "mine\n");
         }, [](GithubPrChanges& c) { c.start_update_to_pr_head(false, std::nullopt); }},
        {"an update that hands the branch to the Git page", [&] {
             answer(42, "/merge-readiness", 200, behind);
             on_pr_branch(false, false);
         }, [](GithubPrChanges& c) { c.open_pr_branch_in_git_page(); }},
        {"the question before stashing and switching", [this] {
             clone_.write("docs/guide.md", "# Guide, edited\n");
             publish_clone(true);
         }, [](GithubPrChanges& c) { c.switch_to_pr_branch(); }, true},
        {"the question before stashing and opening the Git page", [&] {
             answer(42, "/merge-readiness", 200, behind);
             on_pr_branch(true, true);
         }, [](GithubPrChanges& c) { c.open_pr_branch_in_git_page(); }, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        k.prepare();
        const std::string before = branch();
        auto& page = open_changes();
        auto& c = page.changes();
        std::vector<std::function<void()>> answers;
        QObject::connect(&c, &GithubPrChanges::confirm_requested,
                         [&](const ConfirmDialogSpec&, std::function<void()> go) {
                             answers.push_back(std::move(go));
                         });
        k.start(c);
        if (k.asks) {
            settle();
            ASSERT_EQ(answers.size(), 1u);
        } else {
            ASSERT_TRUE(c.checking_out_branch() || c.updating_to_head());
        }

        open(page, 7, PrOpenTarget{});
        EXPECT_FALSE(c.checking_out_branch());
        EXPECT_FALSE(c.updating_to_head());
        settle();
        if (k.asks) {
            answers.front()();
            settle();
        }
        EXPECT_EQ(page.pr_ref()->number, 7u);
        EXPECT_EQ(c.local_project_error(), std::nullopt);
        EXPECT_EQ(c.local_branch_error(), std::nullopt);
        EXPECT_FALSE(c.checking_out_branch());
        EXPECT_FALSE(c.updating_to_head());
        EXPECT_NE(location(), "/git") << "the Git page took the old pull request's branch";
        EXPECT_EQ(branch(), before);
        EXPECT_EQ(clone_.git({"stash", "list"}), "");

        // The clone as it was, for the next case.
        page_.reset();
        settle();
        clone_.git({"checkout", "-q", "-f", "main"});
        clone_.git({"reset", "-q", "--hard", "origin/main"});
        clone_.git({"clean", "-qfd"});
        (void)clone_.git_raw({"branch", "-q", "-D", "feature/rework-42"});
        clone_.git({"stash", "clear"});
        answer(42, "/merge-readiness", 200, test::generate_pr_fixture(small_).merge_readiness);
        navigation::navigate(stores_, "/github");
        publish_clone(false);
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
