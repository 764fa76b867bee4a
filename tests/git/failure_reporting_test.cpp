// An operation that git refuses is refused here too, with git's reason, and leaves the
// repositories as git leaves them; an operation that only stopped on conflicts succeeds.

#include "git/branches.h"
#include "git/commit.h"
#include "git/remote.h"
#include "git/remote_repository.h"
#include "git/stash.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::TwinCase;
namespace fs = std::filesystem;

// A clone of a bare repository by path whose pre-receive hook refuses every push, with one
// local commit to push.
void remote_with_refusing_hook(const TestRepo& repo, const fs::path& outside) {
    const std::string remote = (outside / "remote.git").string();
    repo.git({"init", "-q", "--bare", "-b", "main", remote});
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"remote", "add", "origin", remote});
    repo.git({"push", "-q", "-u", "origin", "main"});
    testing::write_file(outside / "remote.git/hooks/pre-receive", "#!/bin/sh\necho 'pushes are closed'\nexit 1\n");
    fs::permissions(outside / "remote.git/hooks/pre-receive", fs::perms::owner_all);
    repo.write("f.txt", "second\n");
    repo.commit_all("second");
}

// A stash of an edit and an untracked file, and a new untracked file of that name in the way;
// its name holds a word that once passed for a conflict.
void untracked_file_in_the_way(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "edited\n");
    repo.write("conflict.txt", "stashed\n");
    repo.git({"stash", "push", "-q", "--include-untracked"});
    repo.write("conflict.txt", "in the way\n");
}

// A stash whose edit conflicts with a later commit.
void conflicting_stash(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "stashed\n");
    repo.git({"stash", "push", "-q"});
    repo.write("f.txt", "committed\n");
    repo.commit_all("later");
}

// Two commits, a staged edit, and the index lock of another git process.
void index_locked(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "one\n");
    repo.commit_all("one");
    repo.write("f.txt", "two\n");
    repo.commit_all("two");
    repo.write("f.txt", "three\n");
    repo.git({"add", "f.txt"});
    testing::write_file(repo.abs(".git/index.lock"), "");
}

const std::string LOCKED = "the index is locked by another Git process";

TEST(FailureReporting, APushToARepositoryOnThisMachineRunsItsHooks) {
    testing::run_twin_cases({
        {"push to a path runs the remote's hooks", remote_with_refusing_hook,
         [](const TestRepo& r) { return push_current_branch(r.root(), false); }, {{"push", "-q"}},
         "The remote refused the push to origin/main (pre-receive hook declined)."},
    });
}

// A push the remote refuses says why in plain words, naming the branches; git's words, without
// its advice, stay under it as the detail.
TEST(FailureReporting, ARefusedPushSaysWhyInPlainWordsWithGitsWordsUnderIt) {
    struct Case {
        const char* name;
        bool fetched;  // the other commit was fetched before the push
        bool hook;     // the remote's hook refuses every push
        const char* reason;
        const char* detail; // a line of git's words under it
    };
    const Case cases[] = {
        {"commits on the remote not fetched", false, false,
         "origin/main has commits that main does not have. Pull them, then push again.",
         "main [rejected] (fetch first)"},
        {"commits on the remote fetched, not merged", true, false, "main is behind origin/main. Pull, then push again.",
         "main [rejected] (non-fast-forward)"},
        {"a hook that refuses", false, true, "The remote refused the push to origin/main (pre-receive hook declined).",
         "remote: pushes are closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir outside;
        TestRepo repo;
        if (c.hook) {
            remote_with_refusing_hook(repo, outside.path());
        } else {
            const std::string remote = (outside.path() / "remote.git").string();
            repo.git({"init", "-q", "--bare", "-b", "main", remote});
            repo.write("f.txt", "base\n");
            repo.commit_all("base");
            repo.git({"remote", "add", "origin", remote});
            repo.git({"push", "-q", "-u", "origin", "main"});
            TestRepo other;
            other.git({"pull", "-q", remote, "main"});
            other.write("g.txt", "theirs\n");
            other.commit_all("theirs");
            other.git({"push", "-q", remote, "HEAD:main"});
            if (c.fetched) repo.git({"fetch", "-q", "origin"});
            repo.write("f.txt", "ours\n");
            repo.commit_all("ours");
        }
        const auto pushed = push_current_branch(repo.root(), false);
        ASSERT_FALSE(pushed);
        EXPECT_EQ(pushed.error().message(), c.reason);
        ASSERT_NE(pushed.error().cause(), nullptr);
        const std::string words = pushed.error().cause()->message();
        EXPECT_NE(words.find(c.detail), std::string::npos) << words;
        EXPECT_EQ(words.find("hint:"), std::string::npos) << words;
    }
}

// f.txt changed on main ("ours") and on branch other ("theirs"), with a third branch to switch to.
void diverged(const TestRepo& repo) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "elsewhere"});
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("f.txt", "theirs\n");
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "ours\n");
    repo.commit_all("ours");
}

TEST(FailureReporting, ASwitchIsRefusedInPlainWordsWhileAnOperationWaits) {
    const auto to_elsewhere = [](const TestRepo& r) { return checkout_branch(r.root(), {"elsewhere", false}); };
    testing::run_twin_cases({
        {"during a merge", [](const TestRepo& r, const fs::path&) {
             diverged(r);
             r.git_raw({"merge", "other"});
         },
         to_elsewhere, {{"switch", "elsewhere"}},
         "A merge is in progress: commit or abort it before switching branches."},
        {"during a rebase", [](const TestRepo& r, const fs::path&) {
             diverged(r);
             r.git_raw({"rebase", "other"});
         },
         to_elsewhere, {{"switch", "elsewhere"}},
         "A rebase is in progress: continue or abort it before switching branches."},
        {"during a cherry-pick", [](const TestRepo& r, const fs::path&) {
             diverged(r);
             r.git_raw({"cherry-pick", "other"});
         },
         to_elsewhere, {{"switch", "elsewhere"}},
         "A cherry-pick is in progress: commit or abort it before switching branches."},
        {"to a commit during a rebase", [](const TestRepo& r, const fs::path&) {
             diverged(r);
             r.git_raw({"rebase", "other"});
         },
         [](const TestRepo& r) { return checkout_detached(r.root(), "elsewhere"); },
         {{"switch", "--detach", "elsewhere"}},
         "A rebase is in progress: continue or abort it before switching branches."},
    });
}

// A failure git reports says what went wrong in git's words, without the commands git advises
// typing ("hint:" lines).
TEST(FailureReporting, GitsWordsInAFailureLeaveItsAdviceOut) {
    testing::run_twin_cases({
        {"a pull over a stash popped onto conflicts",
         [](const TestRepo& r, const fs::path& o) {
             conflicting_stash(r, o);
             r.git_raw({"stash", "pop"});
         },
         [](const TestRepo& r) -> Status {
             auto pulled = pull(r.root());
             if (!pulled) return std::unexpected(std::move(pulled).error());
             return {};
         },
         {{"pull", "--no-rebase"}},
         "git pull failed: error: Pulling is not possible because you have unmerged files.\n"
         "fatal: Exiting because of an unresolved conflict."},
    });
}

TEST(FailureReporting, StashApplyAndPopFailUnlessTheyStoppedOnConflicts) {
    testing::run_twin_cases({
        {"stash apply blocked by an untracked file", untracked_file_in_the_way,
         [](const TestRepo& r) { return stash_apply(r.root(), 0); }, {{"stash", "apply"}},
         "Applying stash@{0} would overwrite the untracked file conflict.txt. Move or remove it first."},
        {"stash pop blocked by an untracked file", untracked_file_in_the_way,
         [](const TestRepo& r) { return stash_pop(r.root(), 0); }, {{"stash", "pop"}},
         "Popping stash@{0} would overwrite the untracked file conflict.txt. Move or remove it first."},
        {"stash apply that stops on conflicts", conflicting_stash,
         [](const TestRepo& r) { return stash_apply(r.root(), 0); }, {{"stash", "apply"}}, ""},
        {"stash pop that stops on conflicts", conflicting_stash,
         [](const TestRepo& r) { return stash_pop(r.root(), 0); }, {{"stash", "pop"}}, ""},
    });
}

TEST(FailureReporting, CommitAmendAndUndoRefuseUnderAHeldIndexLock) {
    testing::run_twin_cases({
        {"commit under a held index lock", index_locked,
         [](const TestRepo& r) { return commit(r.root(), "three"); }, {{"commit", "-q", "-m", "three"}}, LOCKED},
        {"amend under a held index lock", index_locked,
         [](const TestRepo& r) { return amend_head_commit(r.root(), "three"); },
         {{"commit", "-q", "--amend", "-m", "three"}}, LOCKED},
        // git reset --soft does not look at the lock; moving HEAD under a commit in progress is
        // refused here all the same, and nothing changes.
        {"undo under a held index lock", index_locked, [](const TestRepo& r) { return undo_last_commit(r.root()); },
         {}, LOCKED},
    });
}

} // namespace
} // namespace nubex::git
