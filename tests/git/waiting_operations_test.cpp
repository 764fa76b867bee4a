// What the layer does while a merge, cherry-pick, revert or rebase waits in the work tree, its
// conflict resolved and staged, compared with git asked for the same in a copy of the same
// repository: what git refuses there is refused in a sentence that names the waiting operation
// and the way out of it, and changes nothing; what git does there is done as git does it, the
// waiting operation's own files included.

#include "git/branches.h"
#include "git/commit.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/remote.h"
#include "git/remote_repository.h"
#include "git/stash.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace nubex::git {
namespace {

using testing::TempDir;
using testing::TestRepo;
namespace fs = std::filesystem;

enum class Waiting { Merge, CherryPick, Revert, Rebase, InteractiveRebase, LayersRebase };

// f.txt "base" (tagged v1, branch elsewhere), then "theirs" and o.txt on other, "ours" and then
// "ours2" with m.txt on main, which tracks main of a bare origin; branch side adds s.txt. Then
// `waiting` stopped on f.txt's conflict (main merging other, picking other~1 or reverting
// main~1; other rebased onto main by git, interactively, or by the layer), resolved as
// "resolved" and staged.
void stop(const TestRepo& r, const fs::path& outside, Waiting waiting) {
    r.write("f.txt", "base\n");
    r.commit_all("base");
    r.git({"tag", "v1"});
    r.git({"branch", "elsewhere"});
    r.git({"checkout", "-q", "-b", "side"});
    r.write("s.txt", "s\n");
    r.commit_all("side");
    r.git({"checkout", "-q", "-b", "other", "main"});
    r.write("f.txt", "theirs\n");
    r.commit_all("theirs");
    r.write("o.txt", "o\n");
    r.commit_all("other two");
    r.git({"checkout", "-q", "main"});
    r.write("f.txt", "ours\n");
    r.commit_all("ours");
    r.write("f.txt", "ours2\n");
    r.write("m.txt", "m\n");
    r.commit_all("main two");
    const std::string origin = (outside / "origin.git").string();
    r.git({"init", "-q", "--bare", "-b", "main", origin});
    r.git({"remote", "add", "origin", origin});
    r.git({"push", "-q", "-u", "origin", "main"});
    r.git({"config", "pull.rebase", "false"});
    switch (waiting) {
    case Waiting::Merge:
        r.git_raw({"merge", "other"});
        break;
    case Waiting::CherryPick:
        r.git_raw({"cherry-pick", "other~1"});
        break;
    case Waiting::Revert:
        r.git_raw({"revert", "--no-edit", "main~1"});
        break;
    case Waiting::Rebase:
        r.git_raw({"rebase", "main", "other"});
        break;
    case Waiting::InteractiveRebase:
        r.git_raw({"-c", "sequence.editor=:", "rebase", "-i", "main", "other"});
        break;
    case Waiting::LayersRebase:
        r.git({"checkout", "-q", "other"});
        EXPECT_FALSE(rebase_onto(r.root(), {"main", false}));
        break;
    }
    r.write("f.txt", "resolved\n");
    r.git({"add", "f.txt"});
}

// A repository and the folder beside it that holds its origin.
struct Copy {
    TestRepo repo;
    TempDir outside;
};

// A fresh copy of the repository `stop` leaves, made once per waiting operation.
std::unique_ptr<Copy> stopped(Waiting waiting) {
    static std::map<Waiting, std::unique_ptr<Copy>> made;
    auto& original = made[waiting];
    if (!original) {
        original = std::make_unique<Copy>();
        original->repo.fix_commit_dates();
        stop(original->repo, original->outside.path(), waiting);
    }
    auto copy = std::make_unique<Copy>();
    copy->repo.fix_commit_dates();
    fs::remove_all(copy->repo.abs(".git"));
    const auto how = fs::copy_options::recursive | fs::copy_options::copy_symlinks;
    fs::copy(original->repo.root(), copy->repo.root(), how);
    fs::copy(original->outside.path(), copy->outside.path(), how);
    copy->repo.git({"remote", "set-url", "origin", (copy->outside.path() / "origin.git").string()});
    return copy;
}

// A copy's state, commit dates left out (the layer's own commits carry the time they were
// made), with the files of a waiting operation the general state does not list.
std::string state_of(const Copy& c) {
    std::string s = testing::undated_repo_state(c.repo, c.outside.path());
    for (const char* file : {"REVERT_HEAD", "MERGE_MSG", "sequencer"})
        if (fs::exists(c.repo.abs(".git") / file)) s += std::string("waiting: ") + file + "\n";
    return s;
}

// An interactive rebase that picks the last two commits again.
Status pick_last_two(const TestRepo& r) {
    const auto mode = InteractiveRebaseMode::last_commits(2);
    auto commits = list_interactive_rebase_commits(r.root(), mode);
    if (!commits) return std::unexpected(commits.error());
    std::vector<RebaseTodoEntry> todo;
    for (const auto& c : *commits)
        todo.push_back({c.id, InteractiveRebaseAction::Pick});
    return status_of(interactive_rebase(r.root(), mode, todo));
}

struct Op {
    const char* name;
    std::function<Status(const TestRepo&)> ours;
    std::vector<std::string> git;
    const char* doing; // in the refusal: "… it before <doing>."
};

TEST(WaitingOperations, WhatGitRefusesWhileAnOperationWaitsIsRefusedAndTheRestDoneAsGitDoesIt) {
    // The commits git makes for the layer (a stash, a pull) carry the date git's own do, for as
    // long as the test runs.
    struct FixedDates {
        FixedDates() {
            for (const char* name : {"GIT_AUTHOR_DATE", "GIT_COMMITTER_DATE"})
                ::setenv(name, "1700000000 +0000", 1);
        }
        ~FixedDates() {
            for (const char* name : {"GIT_AUTHOR_DATE", "GIT_COMMITTER_DATE"})
                ::unsetenv(name);
        }
    } fixed_dates;

    const Op amend{"amend",
                   [](const TestRepo& r) { return amend_head_commit(r.root(), "amended"); },
                   {"commit", "-q", "--amend", "-m", "amended"},
                   "amending the last commit"};
    const Op undo{"undo last commit",
                  [](const TestRepo& r) { return undo_last_commit(r.root()); },
                  {"reset", "-q", "--soft", "HEAD~1"},
                  "undoing the last commit"};
    const Op force_push{"force push",
                        [](const TestRepo& r) { return push_current_branch(r.root(), true); },
                        {"push", "-q", "--force-with-lease"},
                        "pushing"};
    const Op push{"push",
                  [](const TestRepo& r) { return push_current_branch(r.root(), false); },
                  {"push", "-q"},
                  "pushing"};
    const Op switch_{"switch",
                     [](const TestRepo& r) {
                         return checkout_branch(r.root(), {"elsewhere", false});
                     },
                     {"switch", "-q", "elsewhere"},
                     "switching branches"};
    const Op detach{"checkout detached",
                    [](const TestRepo& r) { return checkout_detached(r.root(), "v1"); },
                    {"switch", "-q", "--detach", "v1"},
                    "switching branches"};
    const Op create{"create branch",
                    [](const TestRepo& r) { return create_and_switch_branch(r.root(), "new"); },
                    {"switch", "-q", "-c", "new"},
                    "switching branches"};
    const Op pull_{"pull",
                   [](const TestRepo& r) { return status_of(pull(r.root())); },
                   {"pull", "-q"},
                   "pulling"};
    const Op stash{"stash",
                   [](const TestRepo& r) { return stash_push(r.root(), false, std::nullopt); },
                   {"stash", "push", "-q"},
                   ""};
    const Op interactive{"interactive rebase",
                         pick_last_two,
                         {"-c", "sequence.editor=:", "rebase", "-i", "HEAD~2"},
                         "starting an interactive rebase"};
    const Op merge{"merge",
                   [](const TestRepo& r) {
                       return status_of(merge_branch(r.root(), {"side", false}));
                   },
                   {"merge", "-q", "--no-edit", "side"},
                   "merging"};
    const Op rebase{"rebase",
                    [](const TestRepo& r) {
                        return status_of(rebase_onto(r.root(), {"side", false}));
                    },
                    {"rebase", "-q", "side"},
                    "rebasing"};
    const Op pick{"cherry-pick",
                  [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"side"})); },
                  {"cherry-pick", "side"},
                  "cherry-picking"};

    struct Row {
        Waiting waiting;
        const char* name;
        const char* sentence; // "A merge is in progress: commit or abort it"
        std::vector<const Op*> refused;
        std::vector<const Op*> done;
        // Refused by git too, which drops the waiting operation's files as it refuses; here they
        // stay.
        std::vector<const Op*> git_drops_state = {};
    };
    const std::vector<const Op*> rebase_refuses = {&force_push, &push,  &switch_,     &detach,
                                                   &create,     &pull_, &interactive, &merge,
                                                   &rebase,     &pick};
    const Row rows[] = {
        {Waiting::Merge,
         "merge",
         "A merge is in progress: commit or abort it",
         {&amend, &undo, &switch_, &detach, &create, &pull_, &interactive, &merge, &rebase, &pick},
         {&force_push, &push, &stash}},
        {Waiting::CherryPick,
         "cherry-pick",
         "A cherry-pick is in progress: commit or abort it",
         {&amend, &switch_, &detach, &create, &pull_, &interactive, &merge, &rebase, &pick},
         {&undo, &force_push, &push, &stash}},
        {Waiting::Revert,
         "revert",
         "A revert is in progress: commit or abort it",
         {&switch_, &detach, &create, &interactive, &merge, &rebase, &pick},
         {&amend, &undo, &force_push, &push, &pull_, &stash},
         {&merge}},
        {Waiting::Rebase,
         "rebase",
         "A rebase is in progress: continue or abort it",
         rebase_refuses,
         {&amend, &undo, &stash},
         {&merge}},
        {Waiting::InteractiveRebase,
         "interactive rebase",
         "A rebase is in progress: continue or abort it",
         rebase_refuses,
         {&amend, &undo, &stash},
         {&merge}},
        {Waiting::LayersRebase,
         "rebase of the layer",
         "A rebase is in progress: continue or abort it",
         rebase_refuses,
         {&amend, &undo, &stash}},
    };
    for (const Row& row : rows) {
        const auto run = [&row](const Op& op, bool refused) {
            SCOPED_TRACE(std::string(row.name) + ": " + op.name);
            auto ours = stopped(row.waiting);
            auto theirs = stopped(row.waiting);
            const Status done = op.ours(ours->repo);
            const GitOutput git_did = theirs->repo.git_raw(op.git);
            EXPECT_EQ(git_did.exit_code == 0, !refused) << "git: " << git_did.stderr_bytes;
            if (refused) {
                ASSERT_FALSE(done.has_value()) << "went ahead";
                EXPECT_EQ(done.error().message(),
                          std::string(row.sentence) + " before " + op.doing + ".");
                // A refusal changes nothing: where git changes its copy as it refuses, the copy
                // as it was is the one to compare with.
                const auto& drops = row.git_drops_state;
                if (std::find(drops.begin(), drops.end(), &op) != drops.end())
                    theirs = stopped(row.waiting);
            } else {
                EXPECT_TRUE(done.has_value()) << done.error().message();
            }
            EXPECT_EQ(state_of(*ours), state_of(*theirs));
        };
        for (const Op* op : row.refused)
            run(*op, true);
        for (const Op* op : row.done)
            run(*op, false);
    }
}

// git neither amends nor moves HEAD back over conflicts left in the index, whether or not an
// operation waits for them.
TEST(WaitingOperations, AnAmendOrUndoOverConflictsLeftIsRefused) {
    const auto popped_onto_conflicts = [](const TestRepo& r, const fs::path&) {
        r.write("f.txt", "base\n");
        r.commit_all("base");
        r.write("f.txt", "stashed\n");
        r.git({"stash", "-q"});
        r.write("f.txt", "moved on\n");
        r.commit_all("move on");
        r.git_raw({"stash", "pop"});
    };
    const auto reverted_onto_conflicts = [](const TestRepo& r, const fs::path&) {
        r.write("f.txt", "base\n");
        r.commit_all("base");
        r.write("f.txt", "one\n");
        r.commit_all("one");
        r.write("f.txt", "two\n");
        r.commit_all("two");
        r.git_raw({"revert", "--no-edit", "HEAD~1"});
    };
    const auto amend = [](const TestRepo& r) { return amend_head_commit(r.root(), "amended"); };
    const auto undo = [](const TestRepo& r) { return undo_last_commit(r.root()); };
    const std::vector<std::string> git_amend = {"commit", "-q", "--amend", "-m", "amended"};
    const std::vector<std::string> git_undo = {"reset", "-q", "--soft", "HEAD~1"};
    testing::run_twin_cases({
        {"amend after a stash popped onto conflicts",
         popped_onto_conflicts,
         amend,
         {git_amend},
         "Resolve the conflicts before amending the last commit."},
        {"undo after a stash popped onto conflicts",
         popped_onto_conflicts,
         undo,
         {git_undo},
         "Resolve the conflicts before undoing the last commit."},
        {"amend during a revert stopped on conflicts",
         reverted_onto_conflicts,
         amend,
         {git_amend},
         "Resolve the conflicts before amending the last commit."},
        {"undo during a revert stopped on conflicts",
         reverted_onto_conflicts,
         undo,
         {git_undo},
         "Resolve the conflicts before undoing the last commit."},
    });
}

} // namespace
} // namespace nubex::git
