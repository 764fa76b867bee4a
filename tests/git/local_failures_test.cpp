// What the file system refuses, a lock another Git process holds and a path Git never writes
// are said in one plain sentence that names the cause and the path, with the library's or git's
// words under it. On a disk filled to its last byte or mounted read-only, every operation that
// writes fails so and leaves the repository as git leaves it doing the same step there.

#include "git/branches.h"
#include "git/commit.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/hunk_apply.h"
#include "git/index_entry.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/remote.h"
#include "git/remote_repository.h"
#include "git/stash.h"
#include "git/status.h"
#include "support/small_disk.h"
#include "twin.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>

namespace nubex::git {
namespace {

using test::SmallDisk;
using testing::TestRepo;
using testing::TwinCase;
namespace fs = std::filesystem;

enum class Disk { Full, ReadOnly };

void make(const SmallDisk& disk, Disk how) {
    if (how == Disk::Full)
        disk.fill();
    else
        disk.make_read_only();
}

// A file of many lines: writing it again does not fit in what a full disk has left.
std::string long_text(const std::string& word) {
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += word + " " + std::to_string(i) + "\n";
    return text;
}

// main with f.txt (long), g.txt and enough other files that the index outgrows libgit2's write
// buffer of 8 KiB; branch other adds h.txt (long) and changes g.txt, main changes f.txt.
void two_branches(const TestRepo& r, const fs::path&) {
    for (int i = 0; i < 150; ++i)
        r.write("many/file" + std::to_string(i) + ".txt", std::to_string(i) + "\n");
    r.write("f.txt", long_text("base"));
    r.write("g.txt", "g\n");
    r.commit_all("base");
    r.git({"checkout", "-q", "-b", "other"});
    r.write("h.txt", long_text("other"));
    r.write("g.txt", "other\n");
    r.commit_all("other");
    r.git({"checkout", "-q", "main"});
    r.write("f.txt", long_text("main"));
    r.commit_all("main");
}

void three_commits(const TestRepo& r, const fs::path& outside) {
    two_branches(r, outside);
    r.write("g.txt", "main\n");
    r.commit_all("main again");
}

void edited(const TestRepo& r, const fs::path& outside) {
    two_branches(r, outside);
    r.write("f.txt", "edited\n");
}

void staged(const TestRepo& r, const fs::path& outside) {
    edited(r, outside);
    r.git({"add", "f.txt"});
}

void conflicted_merge(const TestRepo& r, const fs::path& outside) {
    two_branches(r, outside);
    r.git({"checkout", "-q", "other"});
    r.write("f.txt", long_text("theirs"));
    r.commit_all("theirs");
    r.git({"checkout", "-q", "main"});
    r.git_raw({"merge", "other"});
}

void resolved_merge(const TestRepo& r, const fs::path& outside) {
    conflicted_merge(r, outside);
    r.write("f.txt", long_text("resolved"));
    r.git({"add", "f.txt"});
}

void conflicted_rebase(const TestRepo& r, const fs::path& outside) {
    conflicted_merge(r, outside);
    r.git({"merge", "--abort"});
    r.git_raw({"rebase", "other"});
}

void resolved_rebase(const TestRepo& r, const fs::path& outside) {
    conflicted_rebase(r, outside);
    r.write("f.txt", "resolved\n");
    r.git({"add", "f.txt"});
}

void conflicted_pick(const TestRepo& r, const fs::path& outside) {
    conflicted_merge(r, outside);
    r.git({"merge", "--abort"});
    r.git_raw({"cherry-pick", "other"});
}

void stashed(const TestRepo& r, const fs::path& outside) {
    edited(r, outside);
    r.git({"stash", "push", "-q"});
}

// origin, a bare repository outside the work tree (on the same disk), has a commit main lacks.
void behind_origin(const TestRepo& r, const fs::path& outside) {
    two_branches(r, outside);
    const std::string origin = (outside / "origin.git").string();
    r.git({"init", "-q", "--bare", "-b", "main", origin});
    r.git({"remote", "add", "origin", origin});
    r.git({"push", "-q", "-u", "origin", "main"});
    r.git({"push", "-q", "origin", "other:refs/heads/topic"});
    r.git({"fetch", "-q", "origin", "refs/heads/topic:refs/remotes/origin/topic"});
    r.git({"checkout", "-q", "-b", "ahead"});
    r.write("g.txt", "ahead\n");
    r.commit_all("ahead");
    r.git({"push", "-q", "origin", "ahead:main"});
    r.git({"checkout", "-q", "main"});
    r.git({"branch", "-q", "-D", "ahead"});
}

Status done(const auto& result) {
    if (!result) return std::unexpected(result.error());
    return {};
}

struct DiskCase {
    const char* name;
    testing::Twin::Setup setup;
    std::function<Status(const TestRepo&)> ours;
    std::vector<std::vector<std::string>> git; // git's own commands for the same step
};

// The operations that write, each with git's own commands for the same step.
std::vector<DiskCase> writing_operations() {
    const auto at = [](const TestRepo& r, const std::string& rel) {
        return RepoFilePath{r.root(), r.abs(rel).string()};
    };
    return {
        {"stage a file",
         edited,
         [](const TestRepo& r) { return stage_files(r.root(), {"f.txt"}); },
         {{"add", "--", "f.txt"}}},
        {"stage all",
         edited,
         [](const TestRepo& r) { return stage_all(r.root()); },
         {{"add", "-A"}}},
        {"unstage a file",
         staged,
         [](const TestRepo& r) { return unstage_files(r.root(), {"f.txt"}); },
         {{"reset", "-q", "--", "f.txt"}}},
        {"unstage all",
         staged,
         [](const TestRepo& r) { return unstage_all(r.root()); },
         {{"reset", "-q"}}},
        {"restore a file",
         edited,
         [](const TestRepo& r) { return discard_file(r.root(), "f.txt"); },
         {{"checkout", "-q", "--", "f.txt"}}},
        {"stage a hunk",
         edited,
         [at](const TestRepo& r) {
             return stage_file_contents_if_unchanged(at(r, "f.txt"), "edited\n", long_text("main"));
         },
         {{"add", "--", "f.txt"}}},
        {"commit",
         staged,
         [](const TestRepo& r) { return commit(r.root(), "edit"); },
         {{"commit", "-q", "-m", "edit"}}},
        {"commit that concludes a merge",
         resolved_merge,
         [](const TestRepo& r) { return commit(r.root(), "merged"); },
         {{"commit", "-q", "-m", "merged"}}},
        {"amend",
         staged,
         [](const TestRepo& r) { return amend_head_commit(r.root(), "amended"); },
         {{"commit", "-q", "--amend", "-m", "amended"}}},
        {"undo the last commit",
         two_branches,
         [](const TestRepo& r) { return undo_last_commit(r.root()); },
         {{"reset", "-q", "--soft", "HEAD~"}}},
        {"merge",
         two_branches,
         [](const TestRepo& r) {
             return done(merge_branch(r.root(), {"other", false}));
         },
         {{"merge", "-q", "--no-edit", "other"}}},
        {"abort a merge",
         conflicted_merge,
         [](const TestRepo& r) { return abort_merge(r.root()); },
         {{"merge", "--abort"}}},
        {"rebase",
         two_branches,
         [](const TestRepo& r) {
             return done(rebase_onto(r.root(), {"other", false}));
         },
         {{"rebase", "other"}}},
        {"interactive rebase",
         three_commits,
         [](const TestRepo& r) {
             const auto mode = InteractiveRebaseMode::last_commits(2);
             return done(interactive_rebase(r.root(), mode,
                                            {{r.rev("HEAD~"), InteractiveRebaseAction::Pick},
                                             {r.head(), InteractiveRebaseAction::Squash}}));
         },
         {{"-c", "sequence.editor=sed -i 2s/^pick/squash/", "-c", "core.editor=:", "rebase", "-i",
           "HEAD~2"}}},
        {"continue a rebase",
         resolved_rebase,
         [](const TestRepo& r) { return done(continue_rebase(r.root())); },
         {{"-c", "core.editor=:", "rebase", "--continue"}}},
        {"continue a rebase with a new message",
         resolved_rebase,
         [](const TestRepo& r) { return done(continue_rebase(r.root(), {}, "reworded")); },
         {{"-c", "core.editor=:", "rebase", "--continue"}}},
        {"abort a rebase",
         conflicted_rebase,
         [](const TestRepo& r) { return abort_rebase(r.root()); },
         {{"rebase", "--abort"}}},
        {"cherry-pick",
         two_branches,
         [](const TestRepo& r) { return done(cherry_pick(r.root(), {r.rev("other")})); },
         {{"cherry-pick", "other"}}},
        {"abort a cherry-pick",
         conflicted_pick,
         [](const TestRepo& r) { return abort_cherry_pick(r.root()); },
         {{"cherry-pick", "--abort"}}},
        {"stash",
         edited,
         [](const TestRepo& r) { return stash_push(r.root(), false, std::nullopt); },
         {{"stash", "push", "-q"}}},
        {"apply a stash",
         stashed,
         [](const TestRepo& r) { return stash_apply(r.root(), 0); },
         {{"stash", "apply", "-q"}}},
        {"pop a stash",
         stashed,
         [](const TestRepo& r) { return stash_pop(r.root(), 0); },
         {{"stash", "pop", "-q"}}},
        {"create a branch",
         two_branches,
         [](const TestRepo& r) { return create_branch_at_head(r.root(), "topic"); },
         {{"branch", "topic"}}},
        {"switch branch",
         two_branches,
         [](const TestRepo& r) {
             return checkout_branch(r.root(), {"other", false});
         },
         {{"switch", "-q", "other"}}},
        {"switch to a new branch",
         two_branches,
         [](const TestRepo& r) { return create_and_switch_branch(r.root(), "topic"); },
         {{"switch", "-q", "-c", "topic"}}},
        {"switch to a branch of the remote",
         behind_origin,
         [](const TestRepo& r) {
             return checkout_branch(r.root(), {"origin/topic", true});
         },
         {{"switch", "-q", "topic"}}},
        {"fetch",
         behind_origin,
         [](const TestRepo& r) { return fetch_all_remotes(r.root()); },
         {{"fetch", "-q", "origin"}}},
        {"pull",
         behind_origin,
         [](const TestRepo& r) { return done(pull(r.root())); },
         {{"pull", "-q", "--no-rebase"}}},
    };
}

// Two repositories built by the same steps, each on a small disk of its own that is then made
// full or read-only: the layer takes the step in one, git in the other.
// Moves the work tree's files ten seconds back and lets git record them so. Otherwise whether a
// file was written in the same second as the index decides whether git must write the index
// again before anything else, and so which write a full disk refuses first: the outcome would
// follow the clock instead of the operation.
void settle_index(const TestRepo& r) {
    const auto before = fs::file_time_type::clock::now() - std::chrono::seconds(10);
    for (auto it = fs::recursive_directory_iterator(r.root()); it != fs::recursive_directory_iterator();
         ++it) {
        if (it->path().filename() == ".git") {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && !it->is_symlink()) fs::last_write_time(it->path(), before);
    }
    r.git_raw({"update-index", "-q", "--refresh"});
}

struct DiskTwin {
    DiskTwin(const DiskCase& c, Disk how)
        : ours(our_disk.path()), theirs(their_disk.path()), ours_outside(our_disk.path()),
          theirs_outside(their_disk.path()) {
        ours.fix_commit_dates();
        theirs.fix_commit_dates();
        c.setup(ours, ours_outside.path());
        c.setup(theirs, theirs_outside.path());
        settle_index(ours);
        settle_index(theirs);
        make(our_disk, how);
        make(their_disk, how);
    }
    SmallDisk our_disk;
    SmallDisk their_disk;
    TestRepo ours;
    TestRepo theirs;
    testing::TempDir ours_outside;
    testing::TempDir theirs_outside;
};

const Error& innermost(const Error& error) {
    const Error* e = &error;
    while (e->cause())
        e = e->cause();
    return *e;
}

// Each operation on such a disk: where git goes ahead (some steps free what they write over,
// git merge --abort), so does the layer; where git fails, the layer fails with the sentence
// `sentence` begins, the path on the disk in it and the system's or git's words (one of
// `words`) under it. Either way both repositories end alike.
void expect_as_git_on(Disk how, const std::string& sentence,
                      const std::vector<std::string>& words) {
    for (const DiskCase& c : writing_operations()) {
        SCOPED_TRACE(c.name);
        DiskTwin twin(c, how);
        const Status result = c.ours(twin.ours);
        bool git_went_ahead = true;
        for (const auto& command : c.git)
            git_went_ahead &= twin.theirs.git_raw(command).exit_code == 0;
        // A rebase git could not start leaves its folder without even where it starts:
        // `git rebase --abort` cannot read it and it must be removed by hand. The layer leaves
        // none, as git would have had its first write gone through.
        if (const auto half_made = twin.theirs.abs(".git/rebase-merge");
            !git_went_ahead && detail::is_unstarted_rebase_state(half_made))
            fs::remove_all(half_made);
        EXPECT_EQ(testing::repo_state(twin.ours, twin.ours_outside.path()),
                  testing::repo_state(twin.theirs, twin.theirs_outside.path()));
        if (git_went_ahead) {
            EXPECT_TRUE(result.has_value()) << result.error().chain();
            continue;
        }
        ASSERT_FALSE(result.has_value()) << "went ahead";
        const Error& error = result.error();
        EXPECT_TRUE(error.message().starts_with(sentence)) << error.chain();
        EXPECT_NE(error.message().find(twin.our_disk.path().string()), std::string::npos)
            << error.chain();
        // Where git does not say why ("couldn't write '….lock'"), its words stay all the same.
        const std::string& said = innermost(error).message();
        EXPECT_TRUE(
            said.find("couldn't write") != std::string::npos ||
            std::any_of(words.begin(), words.end(),
                        [&](const std::string& w) { return said.find(w) != std::string::npos; }))
            << error.chain();
    }
}

TEST(DiskFailures, EveryWritingOperationOnAFullDiskSaysSoAndNamesThePath) {
    NUBEX_IN_OWN_MOUNTS();
    expect_as_git_on(Disk::Full, "The disk is full: Git could not write",
                     {"No space left on device", "Out of diskspace"});
}

TEST(DiskFailures, EveryWritingOperationOnAReadOnlyDiskSaysSoAndNamesThePath) {
    NUBEX_IN_OWN_MOUNTS();
    expect_as_git_on(Disk::ReadOnly, "The disk is read-only: Git could not write",
                     {"Read-only file system"});
}

TEST(DiskFailures, ARestoreThatBroughtTheFileBackSucceedsThoughTheIndexCouldNotBeWritten) {
    NUBEX_IN_OWN_MOUNTS();
    // g.txt comes back in the disk's last page it already has; the index (its stat data) then
    // does not fit. git restores the file too, and fails.
    DiskCase c{"restore a short file",
               [](const TestRepo& r, const fs::path& outside) {
                   two_branches(r, outside);
                   r.write("g.txt", "x\n");
               },
               [](const TestRepo& r) { return discard_file(r.root(), "g.txt"); },
               {{"checkout", "-q", "--", "g.txt"}}};
    DiskTwin twin(c, Disk::Full);
    const Status restored = c.ours(twin.ours);
    EXPECT_TRUE(restored.has_value()) << restored.error().chain();
    EXPECT_EQ(twin.ours.read("g.txt"), "g\n");
    EXPECT_NE(twin.theirs.git_raw(c.git.front()).exit_code, 0);
    EXPECT_EQ(testing::repo_state(twin.ours, twin.ours_outside.path()),
              testing::repo_state(twin.theirs, twin.theirs_outside.path()));
    // A restore that could not bring the file back fails.
    DiskTwin longer({"restore a long file", edited, {}, {}}, Disk::Full);
    EXPECT_FALSE(discard_file(longer.ours.root(), "f.txt").has_value());
}

TEST(DiskFailures, ASwitchThatStopsPartWaySaysWhatItChangedAndHowToFinishOrUndoIt) {
    NUBEX_IN_OWN_MOUNTS();
    // The switch removes gone.txt first (giving its page back), then writes the long h.txt,
    // which does not fit: git leaves the work tree so as well.
    DiskCase c{"switch part-way",
               [](const TestRepo& r, const fs::path& outside) {
                   two_branches(r, outside);
                   r.write("gone.txt", "on main only\n");
                   r.commit_all("gone");
               },
               [](const TestRepo& r) {
                   return checkout_branch(r.root(), {"other", false});
               },
               {{"switch", "-q", "other"}}};
    DiskTwin twin(c, Disk::Full);
    const Status switched = c.ours(twin.ours);
    ASSERT_FALSE(switched.has_value());
    const std::string& said = switched.error().message();
    EXPECT_TRUE(said.starts_with("The disk is full: Git could not write '" +
                                 twin.ours.abs("h.txt").string() +
                                 "'. Switching to other stopped part-way: it had changed "))
        << said;
    EXPECT_NE(said.find("gone.txt"), std::string::npos) << said;
    EXPECT_NE(said.find(" and wrote part of h.txt."), std::string::npos) << said;
    EXPECT_TRUE(
        said.ends_with(". Do it again to finish it, or restore what it changed to undo it."))
        << said;
    EXPECT_NE(twin.theirs.git_raw(c.git.front()).exit_code, 0);
    EXPECT_EQ(testing::repo_state(twin.ours, twin.ours_outside.path()),
              testing::repo_state(twin.theirs, twin.theirs_outside.path()));
}

// The causes a test cannot bring about here (this machine runs as root, quotas are not set up)
// are said by the same rule from the words the system gives for them.
TEST(LocalFailureWords, APermissionOrAQuotaIsSaidWithThePathAndWhatWasDoneToIt) {
    struct Case {
        const char* said;
        const char* where;
        const char* sentence;
    };
    const Case cases[] = {
        {"failed to open '/r/.git/index' for reading: Permission denied", "",
         "Permission denied: Git could not read '/r/.git/index'."},
        {"could not remove '/r/f.txt': Operation not permitted", "",
         "Permission denied: Git could not remove '/r/f.txt'."},
        {"fatal: unable to write loose object file: Disk quota exceeded", "/r",
         "The disk quota is used up: Git could not write in '/r'."},
        {"error: unable to create file sub/f.txt: Disk quota exceeded", "/r",
         "The disk quota is used up: Git could not write '/r/sub/f.txt'."},
        {"error: could not write file for reasons of its own", "/r", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        EXPECT_EQ(detail::local_failure_reason(c.said, c.where).value_or(""), c.sentence);
    }
}

// Two commits on main, an edit staged, a stash and branch other one commit ahead; then `lock` (a
// path in .git) is made, as another Git process that holds it makes it.
testing::Twin::Setup with_lock(const std::string& lock) {
    return [lock](const TestRepo& r, const fs::path&) {
        r.write("f.txt", "one\n");
        r.commit_all("one");
        r.write("f.txt", "two\n");
        r.commit_all("two");
        r.git({"checkout", "-q", "-b", "other"});
        r.write("h.txt", "other\n");
        r.commit_all("other");
        r.git({"checkout", "-q", "main"});
        r.write("g.txt", "stashed\n");
        r.git({"add", "g.txt"});
        r.git({"stash", "push", "-q"});
        r.write("f.txt", "three\n");
        r.git({"add", "f.txt"});
        testing::write_file(r.abs(".git/" + lock), "");
    };
}

TEST(LockFailures, ALockAnotherGitProcessHoldsIsNamedWithWhatItGuards) {
    const std::string index = "the index is locked by another Git process ('";
    const std::string branch = "the branch main is locked by another Git process ('";
    testing::run_twin_cases({
        {"stash under the index lock",
         with_lock("index.lock"),
         [](const TestRepo& r) { return stash_push(r.root(), false, std::nullopt); },
         {{"stash", "push", "-q"}},
         index},
        {"stash apply under the index lock",
         with_lock("index.lock"),
         [](const TestRepo& r) { return stash_apply(r.root(), 0); },
         {{"stash", "apply", "-q"}},
         index},
        {"unstage under the index lock",
         with_lock("index.lock"),
         [](const TestRepo& r) { return unstage_files(r.root(), {"f.txt"}); },
         {{"reset", "-q", "--", "f.txt"}},
         index},
        {"switch under the index lock",
         with_lock("index.lock"),
         [](const TestRepo& r) {
             return checkout_branch(r.root(), {"other", false});
         },
         {{"switch", "-q", "other"}},
         index},
        {"commit under the branch's lock",
         with_lock("refs/heads/main.lock"),
         [](const TestRepo& r) { return commit(r.root(), "three"); },
         {{"commit", "-q", "-m", "three"}},
         branch},
        {"undo under the branch's lock",
         with_lock("refs/heads/main.lock"),
         [](const TestRepo& r) { return undo_last_commit(r.root()); },
         {{"reset", "-q", "--soft", "HEAD~"}},
         branch},
        {"merge under the branch's lock",
         [](const TestRepo& r, const fs::path& outside) {
             with_lock("refs/heads/main.lock")(r, outside);
             r.git({"checkout", "-q", "-b", "ahead"});
             r.write("h.txt", "h\n");
             r.commit_all("ahead");
             r.git({"checkout", "-q", "main"});
         },
         [](const TestRepo& r) {
             return done(merge_branch(r.root(), {"ahead", false}));
         },
         {{"merge", "-q", "ahead"}},
         branch},
    });
}

// Writes a tree of `entries` (mode, name, object id in hex) as git stores it, entries in git's
// order already, without git's checks of the names: what another program may have made.
std::string write_tree(const TestRepo& r, const fs::path& outside,
                       const std::vector<std::array<std::string, 3>>& entries) {
    std::string bytes;
    for (const auto& [mode, name, hex] : entries) {
        bytes += mode + " " + name + '\0';
        for (std::size_t i = 0; i < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    const fs::path file = outside / "tree";
    testing::write_file(file, bytes);
    const std::string id = r.git({"hash-object", "-t", "tree", "-w", "--literally", file.string()});
    fs::remove(file);
    return id;
}

// main, and branch other whose tree holds the file foobar under a folder named `folder`.
testing::Twin::Setup branch_holding(const std::string& folder) {
    return [folder](const TestRepo& r, const fs::path& outside) {
        r.write("f.txt", "x\n");
        r.commit_all("base");
        const std::string blob = r.git({"rev-parse", "HEAD:f.txt"});
        const std::string inner = write_tree(r, outside, {{"100644", "foobar", blob}});
        const std::string top =
            write_tree(r, outside, {{"40000", folder, inner}, {"100644", "f.txt", blob}});
        r.git({"branch", "other", r.git({"commit-tree", "-p", "HEAD", "-m", "odd", top})});
    };
}

// A tree may hold a path that Git never writes in a work tree: the switch is refused before
// anything is written, saying which path, as git refuses it.
TEST(InvalidPaths, ASwitchToATreeWithAPathGitNeverWritesNamesThatPath) {
    std::vector<TwinCase> cases;
    for (const char* folder : {".git", ".GIT", "..", "git~1", ".git."}) {
        cases.push_back({folder,
                         branch_holding(folder),
                         [](const TestRepo& r) {
                             return checkout_branch(r.root(), {"other", false});
                         },
                         {{"switch", "-q", "other"}},
                         "Git cannot write '" + std::string(folder) +
                             "/foobar' in a work tree: it is not a valid path there."});
    }
    testing::run_twin_cases(cases);
}

} // namespace
} // namespace nubex::git
