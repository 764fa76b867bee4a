// The history tree of the Git page on real repositories: per-commit file lists loaded on
// demand, their failure and cancellation, pruning after a reload, selection and opening a
// commit's file.

#include <filesystem>

#include "editor/editor.h"
#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The labels of a commit row's children.
Strings child_labels(const GitPage& page, const std::string& commit_id) {
    for (const auto& item : page.history_tree().items()) {
        if (item.id != HISTORY_COMMIT_PREFIX + commit_id) continue;
        Strings out;
        for (const auto& child : item.children) out.push_back(child.label);
        return out;
    }
    ADD_FAILURE() << "no row for " << commit_id;
    return {};
}

class HistoryTest : public PageTest {
protected:
    // root: a.txt and b.txt; renamed: b.txt -> c.txt and a.txt changed; empty: no change.
    void SetUp() override {
        PageTest::SetUp();
        repo_.write("a.txt", "one\n");
        repo_.write("b.txt", "a file long enough to be found again after its rename\nline\nline\n");
        root_commit_ = repo_.commit_all("root");
        repo_.git({"mv", "b.txt", "c.txt"});
        repo_.write("a.txt", "two\n");
        renamed_ = repo_.commit_all("rename and change");
        repo_.git({"commit", "-q", "--allow-empty", "-m", "empty"});
        empty_ = repo_.head();
        make_page(repo_.root());
        page_->set_sidebar_mode(true);
        settle();
    }

    // Expands a commit and lets its load run to the end.
    void expand_and_load(const std::string& id) {
        page_->set_history_commit_expanded(id, true);
        settle();
    }

    TestRepo repo_;
    std::string root_commit_, renamed_, empty_;
};

TEST(HistoryFileBadge, ACopyAndATypeChangeShowTheRenameBadge) {
    using K = git::CommitFileChangeKind;
    const std::pair<K, git::ChangeKind> cases[] = {
        {K::Added, git::ChangeKind::Added},       {K::Deleted, git::ChangeKind::Deleted},
        {K::Modified, git::ChangeKind::Modified}, {K::Renamed, git::ChangeKind::Renamed},
        {K::Copied, git::ChangeKind::Renamed},    {K::TypeChange, git::ChangeKind::Renamed},
        {K::Conflicted, git::ChangeKind::Conflicted}};
    for (const auto& [commit_kind, shown] : cases) {
        SCOPED_TRACE(static_cast<int>(commit_kind));
        EXPECT_EQ(change_kind_of(commit_kind), shown);
    }
}

TEST_F(HistoryTest, ExpandingACommitLoadsItsFilesOnceThroughLoadingFiles) {
    GitPage& page = *page_;
    ASSERT_EQ(page.history_tree().items().size(), 3u);
    EXPECT_EQ(page.history_tree().items()[0].id, HISTORY_COMMIT_PREFIX + empty_);
    EXPECT_EQ(child_labels(page, renamed_), Strings{"Load files..."});

    page.set_history_commit_expanded(renamed_, true);
    EXPECT_EQ(child_labels(page, renamed_), Strings{"Load files..."}); // asked for, not started
    executor_.run_one_turn();
    EXPECT_EQ(child_labels(page, renamed_), Strings{"Loading files..."});
    settle();
    EXPECT_EQ(child_labels(page, renamed_), (Strings{"a.txt", "b.txt -> c.txt"}));
    const HistoryRow* renamed_row = page.history_tree().row("history-file:" + renamed_ + ":1");
    ASSERT_TRUE(renamed_row);
    EXPECT_EQ(renamed_row->file.path, "c.txt");
    EXPECT_EQ(change_kind_of(renamed_row->file.kind), git::ChangeKind::Renamed);
    EXPECT_TRUE(page.history_tree().items()[1].expanded);

    // Collapsing and expanding again does not load again.
    page.set_history_commit_expanded(renamed_, false);
    page.set_history_commit_expanded(renamed_, true);
    EXPECT_FALSE(page.history_tree().is_requested(renamed_));
    executor_.run_one_turn();
    EXPECT_FALSE(page.history_tree().is_loading(renamed_));
    EXPECT_EQ(executor_.pending_blocking(), 0u);

    expand_and_load(empty_);
    EXPECT_EQ(child_labels(page, empty_), Strings{"No files changed"});
    expand_and_load(root_commit_);
    EXPECT_EQ(child_labels(page, root_commit_), (Strings{"a.txt", "b.txt"}));
    EXPECT_EQ(page.history_tree().row("history-file:" + root_commit_ + ":0")->file.kind,
              git::CommitFileChangeKind::Added);
}

TEST_F(PageTest, ACommitsFilesWhoseNamesAreNotUtf8AreListedAndOpen) {
    TestRepo repo;
    const std::string latin1 = "caf\xe9.txt";
    repo.write("plain.txt", "p\n");
    repo.write(latin1, "du lait\n");
    const std::string commit = repo.commit_all("names");
    GitPage& page = make_page(repo.root());
    page.set_sidebar_mode(true);
    settle();
    page.set_history_commit_expanded(commit, true);
    settle();
    // As many as git shows, the name as its bytes (the tree draws it escaped).
    EXPECT_EQ(repo.git({"show", "--format=", "--name-only", "HEAD"}), "\"caf\\351.txt\"\nplain.txt");
    EXPECT_EQ(child_labels(page, commit), (Strings{latin1, "plain.txt"}));
    page.open_history_file(commit, latin1);
    settle();
    ASSERT_TRUE(page.editor());
    EXPECT_EQ(page.editor()->text_editor()->text().to_string(), "du lait\n");
}

TEST_F(HistoryTest, AFailedLoadGoesBackToLoadFilesAndLoadsOfSeveralCommitsRunSideBySide) {
    GitPage& page = *page_;
    // Two commits asked for at once both finish: neither cancels the other.
    page.request_history_commit_files(renamed_);
    page.request_history_commit_files(root_commit_);
    page.request_history_commit_files(root_commit_); // a second click: one load
    executor_.run_one_turn();
    EXPECT_TRUE(page.history_tree().is_loading(renamed_));
    EXPECT_TRUE(page.history_tree().is_loading(root_commit_));
    EXPECT_EQ(executor_.pending_blocking(), 2u);
    settle();
    EXPECT_EQ(child_labels(page, renamed_).size(), 2u);
    EXPECT_EQ(child_labels(page, root_commit_).size(), 2u);

    // The repository cannot be read while the load runs: "Load files..." again, no message.
    page.set_history_commit_expanded(empty_, true);
    executor_.run_one_turn();
    fs::rename(repo_.abs(".git"), repo_.abs("moved-git"));
    executor_.run_blocking_jobs();
    fs::rename(repo_.abs("moved-git"), repo_.abs(".git"));
    executor_.run_one_turn();
    EXPECT_EQ(child_labels(page, empty_), Strings{"Load files..."});
    EXPECT_FALSE(page.history_tree().is_loading(empty_));
    EXPECT_TRUE(shown_.empty());
    // The user can try again.
    page.request_history_commit_files(empty_);
    settle();
    EXPECT_EQ(child_labels(page, empty_), Strings{"No files changed"});
}

// After a branch switch the history shows the other branch: a file of a commit that only the
// branch left had is no longer shown, and one of a commit both have stays.
TEST_F(HistoryTest, AfterABranchSwitchAFileOfACommitTheHistoryLostIsNoLongerShown) {
    GitPage& page = *page_;
    repo_.git({"checkout", "-q", "-b", "feature"});
    repo_.write("feature.txt", "feature\n");
    const std::string feature = repo_.commit_all("feature work");
    page.reload_status();
    settle();
    struct Case {
        const char* name;
        std::string commit;
        const char* path;
        bool stays;
    };
    const Case cases[] = {{"a commit of the branch left", feature, "feature.txt", false},
                          {"a commit both branches have", renamed_, "a.txt", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        repo_.git({"checkout", "-q", "feature"});
        page.reload_status();
        settle();
        expand_and_load(c.commit);
        page.open_history_file(c.commit, c.path);
        settle();
        ASSERT_TRUE(page.history_file());
        ASSERT_TRUE(page.editor());
        page.switch_branch({"main", false});
        settle();
        ASSERT_EQ(page.head_status()->branch, "main");
        EXPECT_EQ(page.history_file().has_value(), c.stays);
        EXPECT_EQ(page.editor() != nullptr, c.stays);
        EXPECT_EQ(page.selected_file().has_value(), c.stays);
    }
}

// A load dropped at its start (its commit is not in the history the page has) leaves no request
// behind: once the commit is listed, "Load files..." loads its files.
TEST_F(HistoryTest, ALoadDroppedAtItsStartCanBeAskedForAgain) {
    GitPage& page = *page_;
    repo_.write("later.txt", "later\n");
    const std::string later = repo_.commit_all("later");
    page.request_history_commit_files(later);
    settle();
    EXPECT_FALSE(page.history_tree().is_requested(later));
    page.reload_status();
    settle();
    ASSERT_EQ(child_labels(page, later), Strings{"Load files..."});
    page.activate_history_row("history-hint:" + later);
    settle();
    EXPECT_EQ(child_labels(page, later), Strings{"later.txt"});
}

TEST_F(HistoryTest, AReloadDropsTheStateOfCommitsThatLeftAndKeepsTheRest) {
    GitPage& page = *page_;
    expand_and_load(renamed_);
    page.select_history_row("history-file:" + renamed_ + ":0");
    settle(); // the selected file opens
    ASSERT_TRUE(page.history_file());
    EXPECT_EQ(page.history_file()->path, "a.txt");

    // A load of the tip is running when the tip leaves the history.
    page.set_history_commit_expanded(empty_, true);
    executor_.run_one_turn();
    ASSERT_TRUE(page.history_tree().is_loading(empty_));
    repo_.git({"reset", "-q", "--hard", "HEAD~1"});
    page.reload_status();
    settle();
    EXPECT_EQ(page.history_tree().items().size(), 2u);
    EXPECT_FALSE(page.history_tree().is_loading(empty_));
    EXPECT_FALSE(page.history_tree().is_expanded(empty_));
    // The commit that stayed keeps its files, its expansion and the selected row.
    EXPECT_EQ(child_labels(page, renamed_), (Strings{"a.txt", "b.txt -> c.txt"}));
    EXPECT_TRUE(page.history_tree().items()[0].expanded);
    EXPECT_EQ(page.history_tree().selected_row(), "history-file:" + renamed_ + ":0");
    EXPECT_TRUE(page.history_file());

    // Rewriting that commit drops it too, with the open history file.
    repo_.write("a.txt", "three\n");
    repo_.git({"commit", "-q", "-a", "--amend", "-m", "rewritten"});
    page.reload_status();
    settle();
    EXPECT_FALSE(page.history_tree().files(renamed_));
    EXPECT_FALSE(page.history_tree().selected_row());
    EXPECT_FALSE(page.history_file());
    EXPECT_EQ(child_labels(page, repo_.head()), Strings{"Load files..."});
}

TEST_F(HistoryTest, SelectingAFileRowOpensItOnceOnTheNextCycle) {
    GitPage& page = *page_;
    expand_and_load(renamed_);
    page.select_history_row(HISTORY_COMMIT_PREFIX + renamed_);
    settle();
    EXPECT_FALSE(page.history_file()); // a commit row opens nothing

    const std::string row = "history-file:" + renamed_ + ":1";
    page.select_history_row(row);
    EXPECT_FALSE(page.history_file());
    executor_.run_one_turn();
    ASSERT_TRUE(page.history_file());
    EXPECT_EQ(*page.history_file(), (HistoryFile{renamed_, "c.txt"}));
    EXPECT_EQ(page.selected_file(), "c.txt");
    const auto* crumb = recorded_.breadcrumb("Opened history file in git page");
    ASSERT_TRUE(crumb);
    EXPECT_EQ(crumb->at("file"), "c.txt");
    EXPECT_EQ(crumb->at("history_commit"), renamed_);

    // The file already shown is not opened again, by selection or by a click.
    const auto opened = recorded_.messages().size();
    page.select_history_row(HISTORY_COMMIT_PREFIX + renamed_);
    page.select_history_row(row);
    page.activate_history_row(row);
    settle();
    EXPECT_EQ(recorded_.messages().size(), opened);

    // Opening a working-tree file of the same path leaves the history file.
    page.open_file("c.txt");
    EXPECT_FALSE(page.history_file());
}

TEST_F(HistoryTest, RevealSelectsTheNewestCommitOnlyWhenNothingIsSelected) {
    GitPage& page = *page_;
    int reveals = 0;
    QObject::connect(&page, &GitPage::history_reveal_requested, &page, [&] { ++reveals; });
    page.set_sidebar_mode(false);
    page.set_sidebar_mode(true);
    settle();
    EXPECT_EQ(page.history_tree().selected_row(), HISTORY_COMMIT_PREFIX + empty_);
    EXPECT_EQ(reveals, 2); // at once and once more on the next cycle

    page.select_history_row(HISTORY_COMMIT_PREFIX + root_commit_);
    page.reveal_history_commit();
    EXPECT_EQ(page.history_tree().selected_row(), HISTORY_COMMIT_PREFIX + root_commit_);

    // Back to the changes before the second reveal runs: it does nothing.
    reveals = 0;
    page.set_sidebar_mode(true);
    page.set_sidebar_mode(false);
    settle();
    EXPECT_EQ(reveals, 1);
}

TEST_F(HistoryTest, AHistoryFileNeverReplacesUnsavedEditsWithoutAsking) {
    GitPage& page = *page_;
    repo_.write("a.txt", "edited\n");
    page.reload_status();
    settle();
    page.open_file("a.txt");
    auto editor = std::make_shared<TestEditor>("a.txt");
    page.set_editor(editor);
    editor->dirty = true;

    page.open_history_file(renamed_, "a.txt");
    ASSERT_EQ(unsaved_.size(), 1u);
    EXPECT_FALSE(page.history_file());
    EXPECT_EQ(page.editor(), editor);
    unsaved_.back().answer(UnsavedChoice::Cancel);
    EXPECT_FALSE(page.history_file());

    page.open_history_file(renamed_, "a.txt");
    unsaved_.back().answer(UnsavedChoice::Save);
    EXPECT_EQ(editor->saves, 1);
    EXPECT_EQ(page.history_file(), (HistoryFile{renamed_, "a.txt"}));
}

} // namespace
} // namespace nubex::workspace::git_page
