// Operations leave the repository in the state git leaves it in for the same request: a refusal
// changes nothing, a rebase step is skipped rather than the rebase dropped, submodules stay
// submodules, picked commits keep their author, and a checkout checks out what was asked.

#include "git/branches.h"
#include "git/commit.h"
#include "git/file_diff.h"
#include "git/hunk_apply.h"
#include "git/merge.h"
#include "git/status.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
namespace fs = std::filesystem;

// Both cases of the held-lock test expect this text, so a refusal for some other reason doesn't
// pass for the one they are about.
const std::string LOCKED = "the index is locked by another Git process";

// f.txt is committed with two lines, then its second line goes from "two" to "2" in the work tree
// and stays unstaged: a single hunk, which the hunk case below counts on.
void edited_and_locked(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "one\ntwo\n");
    repo.commit_all("base");
    repo.write("f.txt", "one\n2\n");
    // Git takes the index lock by creating this file, so an existing one, even empty, counts as
    // held. It has to come last, because the commit above writes the index itself.
    testing::write_file(repo.abs(".git/index.lock"), "");
}

// Branch topic edits f (which main edits too) and then adds g; topic is checked out.
void diverged_topic(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("f.txt", "topic\n");
    repo.commit_all("topic edit");
    // A commit after the conflicting one gives a skip something to go on with: without it,
    // skipping and ending the rebase early would be hard to tell apart.
    repo.write("g.txt", "g\n");
    repo.commit_all("add g");
    repo.git({"checkout", "-q", "main"});
    // Both branches now replace the one line "base", so replaying "topic edit" onto main stops on
    // a conflict, while "add g" touches another file and applies.
    repo.write("f.txt", "main\n");
    repo.commit_all("main edit");
    repo.git({"checkout", "-q", "topic"});
}

// A submodule sub (a repository outside) with a file, committed.
void with_submodule(const TestRepo& repo, const fs::path& outside) {
    const std::string lib = (outside / "lib").string();
    repo.git({"init", "-q", "-b", "main", lib});
    testing::write_file(outside / "lib/lib.txt", "lib\n");
    repo.git({"-C", lib, "add", "lib.txt"});
    // The identity is given for this one command, so the commit doesn't depend on what the new
    // repository has configured.
    repo.git({"-C", lib, "-c", "user.name=Lib", "-c", "user.email=lib@example.com", "commit", "-q", "-m", "lib"});
    repo.write("f.txt", "base\n");
    // Git refuses by default to clone a submodule from a local path, so the file protocol is
    // allowed for this command.
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", lib, "sub"});
    // The same URL in both twins, so that their commits are the same.
    repo.git({"config", "-f", ".gitmodules", "submodule.sub.url", "../lib"});
    // Adding the submodule wrote lib's absolute path to .gitmodules; committing after the edit
    // above records "../lib" instead.
    repo.commit_all("add sub");
}

// The submodule moved on and its new commit is staged in the outer repository.
void submodule_moved_and_staged(const TestRepo& repo, const fs::path& outside) {
    with_submodule(repo, outside);
    // An empty commit is enough here: the outer repository records the submodule as a commit id,
    // and that id changes even when no file does.
    repo.git({"-C", "sub", "-c", "user.name=Lib", "-c", "user.email=lib@example.com", "commit", "-q",
              "--allow-empty", "-m", "next"});
    repo.git({"add", "sub"});
}

// Branch other holds a commit by another author that edits f the way `edit` says.
void picked_from_another_author(const TestRepo& repo, const std::string& edit) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("f.txt", edit);
    repo.git({"add", "f.txt"});
    // --author sets the author alone and the committer stays the repository's own, so a pick that
    // took its author from the committer or the current user would show.
    repo.git({"commit", "-q", "--author", "Other Author <other@example.com>", "-m", "picked"});
    repo.git({"checkout", "-q", "main"});
}

// Local x at an older commit, with an upstream of its own; origin/x and origin/y at main.
void remote_branches(const TestRepo& repo, const fs::path&) {
    repo.write("f.txt", "old\n");
    repo.commit_all("old");
    repo.git({"branch", "x"});
    repo.git({"branch", "same"});
    repo.write("f.txt", "new\n");
    repo.commit_all("new");
    // Nothing is fetched from this address. Adding the remote sets up its fetch refspec, which
    // maps origin/y to a remote's branch, so that --track can work; the refs below are written
    // directly.
    repo.git({"remote", "add", "origin", "/nowhere/origin"});
    repo.git({"update-ref", "refs/remotes/origin/x", "main"});
    repo.git({"update-ref", "refs/remotes/origin/y", "main"});
    repo.git({"update-ref", "refs/remotes/origin/same", "same"});
    repo.git({"config", "branch.x.remote", "origin"});
    // x follows a branch that is not origin/x, so a checkout that pointed x at origin/x would
    // change this setting.
    repo.git({"config", "branch.x.merge", "refs/heads/elsewhere"});
}

TEST(RepositoryState, RefusalsUnderAHeldIndexLockChangeNothing) {
    testing::run_twin_cases({
        {"discard under a held index lock", edited_and_locked,
         [](const TestRepo& r) { return discard_file(r.root(), "f.txt"); }, {{"checkout", "HEAD", "--", "f.txt"}},
         LOCKED},
        {"hunk to the work tree and index under a held index lock", edited_and_locked,
         [](const TestRepo& r) -> Status {
             const RepoFilePath file{r.root(), r.root() + "/f.txt"};
             auto diffs = diff::working_tree_diffs(file);
             // The message differs from LOCKED, so a setup without its one hunk can't be mistaken
             // for the expected refusal.
             if (!diffs || diffs->unstaged.hunks.size() != 1) return fail("expected one hunk");
             // The hunk is meant for the work tree and the index together; with the index locked,
             // the work tree must not be changed on its own.
             return diff::apply_hunk_as_patch(file, diffs->unstaged.hunks[0], true, ApplyLocation::Both);
         },
         {}, LOCKED},
    });
}

TEST(RepositoryState, SkippingARebaseStepGoesOnWithTheRebase) {
    testing::run_twin_cases({
        {"skip a rebase step", diverged_topic,
         [](const TestRepo& r) -> Status {
             auto started = rebase_onto(r.root(), {"main", false});
             // A rebase that finishes, or fails for another reason, ends the case here, since the
             // skip below needs one stopped on the conflict.
             if (started || started.error().message() != "rebase has conflicts") return fail("expected a stop");
             // The skip leaves out "topic edit" and replays "add g", so topic ends as main's
             // commits with "add g" on top.
             return status_of(skip_rebase(r.root()));
         },
         {{"rebase", "main"}, {"rebase", "--skip"}}, ""},
    });
}

TEST(RepositoryState, SubmodulesStaySubmodules) {
    testing::run_twin_cases({
        {"unstage a submodule", submodule_moved_and_staged,
         [](const TestRepo& r) { return unstage_files(r.root(), {"sub"}); }, {{"reset", "-q", "HEAD", "--", "sub"}},
         ""},
        {"stage a file inside a submodule",
         [](const TestRepo& r, const fs::path& o) {
             with_submodule(r, o);
             // The outer index holds a commit id at sub and can't hold files below it, so git add
             // refuses this path too.
             r.write("sub/new.txt", "new\n");
         },
         [](const TestRepo& r) { return stage_files(r.root(), {"sub/new.txt"}); }, {{"add", "sub/new.txt"}},
         "'sub/new.txt' is in submodule 'sub'"},
    });
}

TEST(RepositoryState, CherryPickedCommitsKeepTheirAuthor) {
    testing::run_twin_cases({
        {"cherry-pick", [](const TestRepo& r, const fs::path&) { picked_from_another_author(r, "picked\n"); },
         [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"other"})); }, {{"cherry-pick", "other"}}, ""},
        {"commit concluding a cherry-pick that stopped on conflicts",
         [](const TestRepo& r, const fs::path&) {
             picked_from_another_author(r, "theirs\n");
             // main and other now both change the line "base", so the pick stops instead of
             // applying.
             r.write("f.txt", "ours\n");
             r.commit_all("ours");
         },
         [](const TestRepo& r) -> Status {
             if (cherry_pick(r.root(), {"other"})) return fail("expected conflicts");
             r.write("f.txt", "resolved\n");
             if (auto staged = stage_files(r.root(), {"f.txt"}); !staged) return staged;
             // An ordinary commit concludes the pick, so the author has to come from the picked
             // commit that the stopped pick left recorded, not from the current user.
             return commit(r.root(), "picked");
         },
         [](const TestRepo& r) {
             // Run raw because git exits with an error when it stops on the conflict.
             r.git_raw({"cherry-pick", "other"});
             r.write("f.txt", "resolved\n");
             r.git({"add", "f.txt"});
             r.git({"commit", "-q", "-m", "picked"});
         },
         ""},
    });
}

TEST(RepositoryState, CheckingOutARemoteBranchChecksOutWhatWasAsked) {
    // In the first case git detaches HEAD at origin/x, where f.txt is "new"; switching to the
    // local x would give "old". In the second, local and remote branch are at the same commit, so
    // the local one is checked out. In the third, a local y is created that tracks origin/y.
    testing::run_twin_cases({
        {"check out origin/x while a local x is elsewhere", remote_branches,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/x", true}); },
         {{"checkout", "-q", "origin/x"}}, ""},
        {"check out origin/same where the local same is", remote_branches,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/same", true}); },
         {{"checkout", "-q", "same"}}, ""},
        {"check out origin/y without a local y", remote_branches,
         [](const TestRepo& r) { return checkout_branch(r.root(), {"origin/y", true}); },
         {{"checkout", "-q", "-b", "y", "--track", "origin/y"}}, ""},
    });
}

TEST(RepositoryState, NamesThatAreNotUtf8AreWorkedOnByTheirExactBytes) {
    TestRepo repo;
    // A lone byte e9 is not valid UTF-8. The hex escape ends at the first character that is no hex
    // digit, here "." and below "w"; a letter from a to f would be taken into it.
    const std::string tracked = "caf\xe9.txt";
    const std::string untracked = "n\xe9w.txt";
    repo.write(tracked, "x\n");
    repo.commit_all("base");
    repo.write(tracked, "y\n");
    repo.write(untracked, "new\n");
    auto listed = list_status_entries(repo.root());
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].path, tracked);
    EXPECT_EQ((*listed)[1].path, untracked);

    // One file at a time stages what Stage all stages: the same name, byte for byte.
    ASSERT_TRUE(stage_files(repo.root(), {tracked}).has_value());
    ASSERT_TRUE(stage_files(repo.root(), {untracked}).has_value());
    // With -z git prints names as raw bytes, each ended by a NUL; without it, such a name would
    // come quoted with octal escapes.
    const std::string one_by_one = repo.git({"diff", "--cached", "--name-only", "-z"});
    ASSERT_TRUE(unstage_files(repo.root(), {tracked}).has_value());
    ASSERT_TRUE(unstage_files(repo.root(), {untracked}).has_value());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    ASSERT_TRUE(stage_all(repo.root()).has_value());
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only", "-z"}), one_by_one);
    // The length is spelled out because the literal holds NULs, at the first of which the string
    // would otherwise end: 8 bytes and a NUL, then 7 bytes and a NUL, make 17.
    EXPECT_EQ(one_by_one, std::string("caf\xe9.txt\0n\xe9w.txt\0", 17));
    ASSERT_TRUE(unstage_all(repo.root()).has_value());

    ASSERT_TRUE(stage_file_contents({repo.root(), repo.root() + "/" + tracked}, "z\n").has_value());
    // The staged text is "z\n"; the helper's output comes without the final newline, unlike what
    // read returns below.
    EXPECT_EQ(repo.git({"show", ":" + tracked}), "z");
    // Discarding has to reset the index as well as the file: if "z\n" stayed staged, the empty
    // status at the end would fail.
    ASSERT_TRUE(discard_file(repo.root(), tracked).has_value());
    EXPECT_EQ(repo.read(tracked), "x\n");
    ASSERT_TRUE(delete_untracked(repo.root(), untracked).has_value());
    EXPECT_FALSE(repo.exists(untracked));
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

} // namespace
} // namespace nubex::git
