// The interactive rebase of the Git page: the todo editor's rows, moves and validation, and the
// rebase it starts on real repositories.

#include "git_page_test_support.h"
#include "support/small_disk.h"
#include "workspace/git_page/interactive_rebase_todo_view.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
using interactive_rebase_todo_view::InteractiveRebaseActionOption;
using interactive_rebase_todo_view::InteractiveRebaseTodoView;
using Action = InteractiveRebaseActionOption;

std::vector<git::RebaseCommit> commits(int n) {
    std::vector<git::RebaseCommit> out;
    for (int i = 0; i < n; ++i) {
        const std::string id(40, static_cast<char>('a' + i));
        out.push_back({id, id.substr(0, 7), "commit " + std::to_string(i)});
    }
    return out;
}

std::string order(const InteractiveRebaseTodoView& view) {
    std::string out;
    for (const auto& row : view.rows()) out += row.summary.back();
    return out;
}

TEST(TodoView, ValidatesTheFirstKeptCommitAndThatOneStays) {
    struct Case {
        std::vector<Action> actions;
        std::optional<std::string> message;
    };
    const std::string none_left = "At least one commit must stay in the interactive rebase todo.";
    const std::string first_pick = "The first non-dropped commit must use pick.";
    const Case cases[] = {
        {{Action::Pick, Action::Pick, Action::Pick}, std::nullopt},
        {{Action::Drop, Action::Drop, Action::Drop}, none_left},
        {{Action::Drop, Action::Squash, Action::Pick}, first_pick},
        {{Action::Drop, Action::Pick, Action::Fixup}, std::nullopt},
        {{Action::Pick, Action::Drop, Action::Squash}, std::nullopt},
        {{Action::Fixup, Action::Pick, Action::Pick}, first_pick},
    };
    for (const auto& c : cases) {
        InteractiveRebaseTodoView view(git::InteractiveRebaseMode::last_commits(3), commits(3), {}, {});
        for (std::size_t i = 0; i < c.actions.size(); ++i) view.set_row_action(i, c.actions[i]);
        EXPECT_EQ(view.validate(), c.message);
    }
    InteractiveRebaseTodoView empty(git::InteractiveRebaseMode::last_commits(0), {}, {}, {});
    EXPECT_EQ(empty.validate(), none_left);
}

TEST(TodoView, SubmitHandsOnEveryRowInOrderAndShowsARefusalUntilTheNextChange) {
    std::vector<git::RebaseTodoEntry> handed;
    std::optional<std::string> answer = "No repository selected.";
    InteractiveRebaseTodoView view(
        git::InteractiveRebaseMode::last_commits(3), commits(3),
        [&](const git::InteractiveRebaseMode&, const std::vector<git::RebaseTodoEntry>& todo) {
            handed = todo;
            return answer;
        },
        {});
    EXPECT_EQ(view.target_text(), "Target: HEAD~3");
    view.set_row_action(1, Action::Drop);
    view.set_row_action(2, Action::Fixup);
    view.submit();
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[1].action, git::InteractiveRebaseAction::Drop);
    EXPECT_EQ(handed[2].action, git::InteractiveRebaseAction::Fixup);
    EXPECT_EQ(handed[0].commit_id, std::string(40, 'a'));
    EXPECT_EQ(view.shown_message(), "No repository selected.");
    view.move_row_down(0);
    EXPECT_EQ(view.shown_message(), std::nullopt);

    // An invalid todo never reaches the page.
    handed.clear();
    for (std::size_t i = 0; i < 3; ++i) view.set_row_action(i, Action::Drop);
    view.submit();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(view.error_message(), "At least one commit must stay in the interactive rebase todo.");
}

TEST(TodoView, MoveModeCarriesTheRowOneStepAtATimeAndAJumpPicksAnotherRow) {
    InteractiveRebaseTodoView view(git::InteractiveRebaseMode::last_commits(5), commits(5), {}, {});
    EXPECT_EQ(order(view), "01234");
    view.on_list_select(1);
    view.toggle_move_mode();
    EXPECT_EQ(view.moving_row(), 1u);
    view.on_list_select(2); // down
    view.on_list_select(3); // down
    EXPECT_EQ(order(view), "02314");
    EXPECT_EQ(view.moving_row(), 3u);
    EXPECT_EQ(view.selected_row(), 3u);
    view.on_list_select(2); // up
    EXPECT_EQ(order(view), "02134");
    EXPECT_EQ(view.moving_row(), 2u);
    // The up key on the top row wraps to the bottom: a jump, which moves nothing.
    view.on_list_select(4);
    EXPECT_EQ(order(view), "02134");
    EXPECT_EQ(view.moving_row(), 4u);
    // The last row cannot go further down; the selection returns to it.
    view.on_list_select(5 - 1 + 1 - 1); // same row: nothing
    view.leave_move_mode();
    EXPECT_FALSE(view.moving_row());
    // The buttons: row 0 up and the last row down change nothing.
    view.move_row_up(0);
    EXPECT_EQ(view.move_row_down(4), 4u);
    EXPECT_EQ(order(view), "02134");
    // Without a selection move mode stays off.
    view.clear_selection();
    view.toggle_move_mode();
    EXPECT_FALSE(view.moving_row());
}

class RebaseTest : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        repo_.write("base.txt", "base\n");
        repo_.commit_all("base");
        for (const char* name : {"one", "two", "three"}) {
            repo_.write(std::string(name) + ".txt", std::string(name) + "\n");
            repo_.commit_all(name);
        }
        // An upstream, so that a rewritten history asks for a force push.
        repo_.git({"init", "-q", "--bare", (remote_.path() / "origin.git").string()});
        repo_.git({"remote", "add", "origin", (remote_.path() / "origin.git").string()});
        repo_.git({"push", "-q", "-u", "origin", "main"});
        make_page(repo_.root());
    }
    InteractiveRebaseTodoView* open_todo(std::uint64_t n) {
        EXPECT_EQ(page_->prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(n)), std::nullopt);
        settle();
        return page_->interactive_rebase_view();
    }
    git::testing::TempDir remote_;
    TestRepo repo_;
};

TEST_F(RebaseTest, SquashingRunsTheConfirmedTodoAndMarksTheHistoryRewritten) {
    GitPage& page = *page_;
    auto* view = open_todo(3);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->rows().size(), 3u);
    EXPECT_EQ(view->rows()[0].summary, "one");
    view->set_row_action(1, Action::Squash);
    view->set_row_action(2, Action::Drop);
    view->submit();
    // The editor stays while the rebase runs and closes once it is done.
    EXPECT_EQ(page.interactive_rebase_view(), view);
    settle();
    EXPECT_FALSE(page.interactive_rebase_view());
    EXPECT_EQ(repo_.git({"rev-list", "--count", "HEAD"}), "2");
    EXPECT_TRUE(repo_.exists("two.txt"));
    EXPECT_FALSE(repo_.exists("three.txt"));
    EXPECT_TRUE(page.force_push_pending());
    EXPECT_FALSE(page.status_message());
    EXPECT_FALSE(page.rebase_in_progress());
}

TEST_F(RebaseTest, CancelLeavesTheRepositoryAsItWasAndChangesRefuseAtOnce) {
    GitPage& page = *page_;
    const std::string head = repo_.head();
    auto* view = open_todo(2);
    ASSERT_TRUE(view);
    view->set_row_action(1, Action::Drop);
    view->cancel();
    settle();
    EXPECT_FALSE(page.interactive_rebase_view());
    EXPECT_EQ(repo_.head(), head);
    EXPECT_EQ(repo_.git({"status", "--porcelain"}), "");

    // Any change in the working tree, an untracked file included, refuses.
    repo_.write("new.txt", "x\n");
    page.reload_status();
    settle();
    EXPECT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(2)),
              "Interactive rebase is currently disabled.");
    EXPECT_FALSE(page.interactive_rebase_view());
}

TEST_F(RebaseTest, AConflictStopsWithTheFileOpenAndTheStoppedCommitsSummary) {
    GitPage& page = *page_;
    repo_.write("one.txt", "changed by four\n");
    repo_.commit_all("four");
    auto* view = open_todo(4);
    ASSERT_TRUE(view);
    // Replaying "four" before "one" that created the file conflicts.
    view->move_row_up(3);
    view->move_row_up(2);
    view->move_row_up(1);
    EXPECT_EQ(view->rows()[0].summary, "four");
    view->submit();
    settle();
    EXPECT_FALSE(page.status_message());
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(page.selected_file(), "one.txt");
    EXPECT_EQ(page.commit_message(), "four");
}

TEST_F(RebaseTest, ABranchThatMovedAfterTheTodoWasMadeFailsTheRebaseAndRewritesNothing) {
    GitPage& page = *page_;
    repo_.git({"branch", "target", "HEAD~2"});
    ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::onto_branch({"target", false})),
              std::nullopt);
    settle();
    auto* view = page.interactive_rebase_view();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->rows().size(), 2u);
    // The target gains a commit that does not touch HEAD's commits: the list would still match.
    repo_.git({"checkout", "-q", "target"});
    repo_.write("elsewhere.txt", "x\n");
    repo_.commit_all("elsewhere");
    repo_.git({"checkout", "-q", "main"});
    const std::string head = repo_.head();
    view->submit();
    settle();
    EXPECT_EQ(repo_.head(), head);
    ASSERT_TRUE(page.status_message());
    EXPECT_EQ(*page.status_message(), "Interactive rebase failed: target moved since the todo was made");
    // The editor it was started from stays open and says so.
    ASSERT_EQ(page.interactive_rebase_view(), view);
    EXPECT_EQ(view->shown_message(), page.status_message());
}

// On a disk that is full to its last byte the rebase cannot start: the editor stays open with
// the disk's sentence, and nothing is rebased.
TEST_F(PageTest, AnInteractiveRebaseOnAFullDiskSaysSoInTheEditorItWasStartedFrom) {
    NUBEX_IN_OWN_MOUNTS();
    test::SmallDisk disk;
    TestRepo repo(disk.path());
    for (const char* name : {"one", "two", "three"}) {
        repo.write(std::string(name) + ".txt", std::string(name) + "\n");
        repo.commit_all(name);
    }
    const std::string head = repo.head();
    GitPage& page = make_page(repo.root());
    ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::last_commits(2)), std::nullopt);
    settle();
    auto* view = page.interactive_rebase_view();
    ASSERT_TRUE(view);
    view->set_row_action(1, Action::Squash);
    disk.fill();
    view->submit();
    settle();
    ASSERT_EQ(page.interactive_rebase_view(), view);
    const std::string said = view->shown_message().value_or("");
    EXPECT_TRUE(said.starts_with("Interactive rebase failed: The disk is full: Git could not write '" +
                                 disk.path().string()))
        << said;
    EXPECT_EQ(repo.head(), head);
    EXPECT_FALSE(page.rebase_in_progress());
}

TEST_F(RebaseTest, TheFailureAlertGoesWithTheNextReadThatFindsNoRebaseAndWithAnotherRepository) {
    GitPage& page = *page_;
    // A refusal shows at once and goes with the next read of the repository.
    repo_.write("new.txt", "x\n");
    page.reload_status();
    settle();
    page.start_interactive_rebase(git::InteractiveRebaseMode::last_commits(2), {});
    ASSERT_EQ(page.status_message(), "Interactive rebase is currently disabled.");
    page.reload_status();
    settle();
    EXPECT_FALSE(page.status_message());

    // A failed rebase outlives the reload it starts itself, then goes with the next one.
    repo_.remove("new.txt");
    repo_.git({"branch", "target", "HEAD~2"});
    page.reload_status();
    settle();
    ASSERT_EQ(page.prepare_interactive_rebase(git::InteractiveRebaseMode::onto_branch({"target", false})),
              std::nullopt);
    settle();
    ASSERT_TRUE(page.interactive_rebase_view());
    repo_.git({"update-ref", "refs/heads/target", "HEAD~1"});
    page.interactive_rebase_view()->submit();
    settle();
    ASSERT_TRUE(page.status_message());
    tick();
    page.reload_status();
    settle();
    EXPECT_FALSE(page.status_message());

    // Another repository starts without the alert of the one left.
    repo_.write("new.txt", "x\n");
    page.reload_status();
    settle();
    page.start_interactive_rebase(git::InteractiveRebaseMode::last_commits(2), {});
    ASSERT_TRUE(page.status_message());
    TestRepo other;
    other.write("o.txt", "o\n");
    other.commit_all("other");
    page.select_repository(other.root());
    EXPECT_FALSE(page.status_message());
    settle();
    EXPECT_FALSE(page.status_message());
}

} // namespace
} // namespace nubex::workspace::git_page
