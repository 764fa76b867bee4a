// What the index and the work tree each hold for a path, as `git status` lists it: an intent to
// add (`git add -N`), a staged deletion of a file still on disk (`git rm --cached`), and the
// files of libgit2's own status fixture whose two sides differ.

#include "fixture.h"
#include "git/commit.h"
#include "git/status.h"

#include <gtest/gtest.h>

#include <functional>

namespace nubex::git {
namespace {

using testing::describe_status;
using testing::TestRepo;

// Each case is held against two texts. The porcelain text pins down the state that the steps
// really built, and only then is the status list compared, so a wrong expectation about git shows
// up before one about the list.
struct SidesCase {
    const char* name;
    std::function<void(const TestRepo&)> steps; // after a commit of f.txt holding "base\n"
    // Compared byte for byte, leading spaces included. Column one is the index against HEAD,
    // column two the work tree against the index, so " A" and "A " are different states.
    const char* porcelain;                      // what `git status --porcelain` says
    // One line per path. When both sides changed in different ways, the kinds of the two sides
    // follow in brackets after the overall one.
    const char* listed;                         // what the status list says
};

TEST(StatusSides, EachSideOfAPathReadsAsGitStatusListsIt) {
    const SidesCase cases[] = {
        {"intent to add",
         [](const TestRepo& r) {
             r.write("ita.txt", "text\n");
             // `-N` records the path without its content, so nothing counts as staged and the A
             // lands in column two.
             r.git({"add", "-N", "ita.txt"});
         },
         " A ita.txt\n", "ita.txt Unstaged Added\n"},
        {"intent to add, file since deleted",
         [](const TestRepo& r) {
             r.write("ita.txt", "text\n");
             r.git({"add", "-N", "ita.txt"});
             // The index entry outlives the file, so the work tree side now reads as a deletion,
             // not as an addition.
             r.remove("ita.txt");
         },
         " D ita.txt\n", "ita.txt Unstaged Deleted\n"},
        {"intent to add beside a staged file",
         [](const TestRepo& r) {
             r.write("ita.txt", "text\n");
             r.git({"add", "-N", "ita.txt"});
             r.write("f.txt", "staged\n");
             // A real staged change next to the intent: each path must keep its own side, and
             // neither turns into Both.
             r.git({"add", "f.txt"});
         },
         "M  f.txt\n A ita.txt\n", "f.txt Staged Modified\nita.txt Unstaged Added\n"},
        {"staged deletion, file still on disk (rm --cached)",
         [](const TestRepo& r) {
             r.git({"rm", "-q", "--cached", "f.txt"});
         },
         "D  f.txt\n?? f.txt\n", "f.txt Both Deleted (staged Deleted, unstaged Untracked)\n"},
        {"staged deletion, file on disk edited (staged_delete_modified_file)",
         [](const TestRepo& r) {
             r.git({"rm", "-q", "--cached", "f.txt"});
             // With no index entry there is nothing to compare the file with, so new content still
             // reads as untracked and the result equals that of the case before.
             r.write("f.txt", "edited\n");
         },
         "D  f.txt\n?? f.txt\n", "f.txt Both Deleted (staged Deleted, unstaged Untracked)\n"},
        {"staged deletion, then an intent to add",
         [](const TestRepo& r) {
             r.git({"rm", "-q", "--cached", "f.txt"});
             r.git({"add", "-N", "f.txt"});
         },
         "DA f.txt\n", "f.txt Both Deleted (staged Deleted, unstaged Added)\n"},
        {"staged edit, file since deleted (staged_changes_file_deleted)",
         [](const TestRepo& r) {
             r.write("f.txt", "staged\n");
             r.git({"add", "f.txt"});
             // The overall kind comes from the unstaged side here: Modified and Deleted give
             // Deleted.
             r.remove("f.txt");
         },
         "MD f.txt\n", "f.txt Both Deleted (staged Modified, unstaged Deleted)\n"},
        {"staged new file, since deleted (staged_new_file_deleted_file)",
         [](const TestRepo& r) {
             r.write("new.txt", "new\n");
             r.git({"add", "new.txt"});
             // HEAD never had this file, and here the staged side gives the overall kind: Added
             // and Deleted give Added, unlike the edited file above.
             r.remove("new.txt");
         },
         "AD new.txt\n", "new.txt Both Added (staged Added, unstaged Deleted)\n"},
        {"staged new file, since edited (staged_new_file_modified_file)",
         [](const TestRepo& r) {
             r.write("new.txt", "new\n");
             r.git({"add", "new.txt"});
             r.write("new.txt", "edited\n");
         },
         "AM new.txt\n", "new.txt Both Added (staged Added, unstaged Modified)\n"},
        {"staged edit, edited again (staged_changes_modified_file)",
         [](const TestRepo& r) {
             r.write("f.txt", "staged\n");
             r.git({"add", "f.txt"});
             // Both sides have the same kind, so the line carries no brackets.
             r.write("f.txt", "edited\n");
         },
         "MM f.txt\n", "f.txt Both Modified\n"},
        {"staged rename, new name since deleted",
         [](const TestRepo& r) {
             r.git({"mv", "f.txt", "g.txt"});
             // `git mv` has already staged the rename, so the index still pairs g.txt with f.txt
             // after the file is gone. The entry keeps its old name while the overall kind is
             // Deleted.
             r.remove("g.txt");
         },
         "RD f.txt -> g.txt\n", "g.txt <- f.txt Both Deleted (staged Renamed, unstaged Deleted)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new repository for each case, so no index entry or setting, such as core.ignorecase
        // below, reaches the next one.
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        c.steps(repo);
        // A mismatch here ends the whole test, the remaining cases included, since the list would
        // be judged against a state that is not the intended one.
        ASSERT_EQ(repo.git_raw({"status", "--porcelain"}).stdout_bytes, c.porcelain);
        auto entries = list_status_entries(repo.root());
        ASSERT_TRUE(entries.has_value()) << entries.error().chain();
        EXPECT_EQ(describe_status(*entries), c.listed);
        // The index read by libgit2 (a case-insensitive repository) tells the same.
        repo.git({"config", "core.ignorecase", "true"});
        auto insensitive = list_status_entries(repo.root());
        ASSERT_TRUE(insensitive.has_value()) << insensitive.error().chain();
        EXPECT_EQ(describe_status(*insensitive), c.listed);
    }
}

// Staging, unstaging and committing around an intent to add end where git's own steps end.
TEST(IntentToAdd, StageUnstageAndCommitAsGitDoes) {
    // Runs once for each repository, so both sides of a comparison start with ita.txt as the only
    // difference from HEAD.
    const auto prepared = [](TestRepo& repo) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.write("ita.txt", "text\n");
        repo.git({"add", "-N", "ita.txt"});
    };
    struct Step {
        const char* name;
        std::function<Status(const TestRepo&)> ours;
        // The outer list holds commands and the inner ones their arguments, hence the double
        // braces even for a single command.
        std::vector<std::vector<std::string>> theirs;
    };
    const Step steps[] = {
        {"stage",
         [](const TestRepo& r) { return stage_files(r.root(), {"ita.txt"}); },
         {{"add", "ita.txt"}}},
        {"unstage",
         [](const TestRepo& r) { return unstage_files(r.root(), {"ita.txt"}); },
         {{"restore", "--staged", "ita.txt"}}},
        {"unstage all", [](const TestRepo& r) { return unstage_all(r.root()); }, {{"reset", "-q"}}},
        {"stage all", [](const TestRepo& r) { return stage_all(r.root()); }, {{"add", "-A"}}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        // A new pair for each step: unstaging must start from the intent to add, not from what
        // staging made of it.
        TestRepo ours, theirs;
        prepared(ours);
        prepared(theirs);
        ASSERT_TRUE(step.ours(ours).has_value());
        for (const auto& args : step.theirs)
            theirs.git(args);
        EXPECT_EQ(ours.git({"status", "--porcelain"}), theirs.git({"status", "--porcelain"}));
        // Status letters do not show which content the index holds; this also compares mode, blob
        // id and stage number.
        EXPECT_EQ(ours.git({"ls-files", "--stage"}), theirs.git({"ls-files", "--stage"}));
    }

    // A commit leaves the intent to add out of its tree, as git's does; with nothing else staged
    // it is refused in git's words.
    TestRepo repo;
    prepared(repo);
    auto refused = commit(repo.root(), "only the intent");
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message(), "no changes added to commit");
    // git is asked for the same commit to show that the refusal above is its behaviour too.
    EXPECT_NE(repo.git_raw({"commit", "-m", "only the intent"}).exit_code, 0);
    repo.write("f.txt", "staged\n");
    repo.git({"add", "f.txt"});
    ASSERT_TRUE(commit(repo.root(), "with an intent beside").has_value());
    // The tree holds f.txt alone, while the next check shows that the intent is still in the index
    // after the commit.
    EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}), "f.txt");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), " A ita.txt");
    // An amend builds its tree from the index again, so the intent must be left out a second time.
    ASSERT_TRUE(amend_head_commit(repo.root(), std::nullopt).has_value());
    EXPECT_EQ(repo.git({"ls-tree", "--name-only", "HEAD"}), "f.txt");
}

} // namespace
} // namespace nubex::git
