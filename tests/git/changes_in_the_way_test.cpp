// Operations that local changes stand in the way of refuse with a sentence that names the files in
// the way and says what to do, whether libgit2 or a spawned git refused, and change nothing. (A
// pull's refusal is tested with the pulls.)

#include "fixture.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/stash.h"

#include <gtest/gtest.h>

#include <functional>

namespace nubex::git {
namespace {

using testing::TestRepo;

// main: f.txt, g.txt, other.txt; feature: f.txt changed and new.txt added on top of it; side:
// the same changes from a commit of its own, so that merging it is a real merge.
void branches(const TestRepo& repo) {
    repo.write("f.txt", "base\n");
    repo.write("g.txt", "g\n");
    repo.write("other.txt", "other\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "feature"});
    repo.write("f.txt", "feature\n");
    repo.write("new.txt", "new on feature\n");
    repo.commit_all("feature change");
    repo.git({"checkout", "-q", "-b", "side", "main"});
    repo.write("g.txt", "g on side\n");
    repo.commit_all("side first");
    repo.write("f.txt", "feature\n");
    repo.write("new.txt", "new on feature\n");
    repo.commit_all("side second");
    repo.git({"checkout", "-q", "main"});
    repo.write("other.txt", "other on main\n");
    repo.commit_all("main moves on");
}

// A stash of an edit to f.txt, then another edit of f.txt in the work tree.
void stash_then_edit(const TestRepo& repo) {
    repo.write("f.txt", "base\n");
    repo.write("g.txt", "g\n");
    repo.commit_all("base");
    repo.write("f.txt", "stashed\n");
    repo.git({"stash", "-q"});
    repo.write("f.txt", "edited since\n");
}

struct Case {
    const char* name;
    std::function<void(const TestRepo&)> setup;
    std::function<Status(const TestRepo&)> run;
    std::function<std::string(const TestRepo&)> refusal;
};

TEST(ChangesInTheWay, EveryRefusalNamesTheFilesInTheWayAndChangesNothing) {
    const auto edit = [](std::vector<std::pair<std::string, std::string>> files) {
        return [files = std::move(files)](const TestRepo& repo) {
            branches(repo);
            for (const auto& [path, content] : files)
                repo.write(path, content);
        };
    };
    const auto merge = [](const char* branch) {
        return [branch](const TestRepo& r) -> Status {
            auto merged = merge_branch(r.root(), {branch, false});
            if (!merged) return std::unexpected(merged.error());
            return {};
        };
    };
    const std::vector<Case> cases = {
        {"a fast-forward over an edit it would overwrite",
         [](const TestRepo& r) {
             branches(r);
             r.git({"reset", "-q", "--hard", "HEAD~1"}); // main is behind feature only
             r.write("f.txt", "mine\n");
         },
         merge("feature"),
         [](const TestRepo&) {
             return std::string("Merging feature would overwrite your changes to f.txt. Commit or "
                                "stash them first.");
         }},
        {"a merge over an edit it would overwrite, an unrelated one left unnamed",
         edit({{"f.txt", "mine\n"}, {"other.txt", "unrelated\n"}}), merge("side"),
         [](const TestRepo&) {
             return std::string(
                 "Merging side would overwrite your changes to f.txt. Commit or stash them first.");
         }},
        {"a merge over a staged change and an untracked file",
         [](const TestRepo& r) {
             branches(r);
             r.write("f.txt", "staged\n");
             r.git({"add", "f.txt"});
             r.write("new.txt", "mine\n");
         },
         merge("side"),
         [](const TestRepo&) {
             return std::string(
                 "Merging side would overwrite your changes to f.txt. Commit or stash them first. "
                 "Merging side would overwrite the untracked file new.txt. Move or remove it "
                 "first.");
         }},
        {"a rebase over any edit of a tracked file",
         edit({{"other.txt", "mine\n"}, {"g.txt", "mine too\n"}}),
         [](const TestRepo& r) {
             return rebase_onto(r.root(), {"feature", false});
         },
         [](const TestRepo&) {
             return std::string("Rebasing onto feature needs your changes to g.txt and other.txt "
                                "committed or stashed first.");
         }},
        {"a cherry-pick over an edit it would overwrite", edit({{"f.txt", "mine\n"}}),
         [](const TestRepo& r) { return cherry_pick(r.root(), {"feature"}); },
         [](const TestRepo& r) {
             return "Cherry-picking " + r.rev("feature").substr(0, 7) +
                    " would overwrite your changes to f.txt. Commit or stash them first.";
         }},
        {"an interactive rebase over an edit", edit({{"other.txt", "mine\n"}}),
         [](const TestRepo& r) -> Status {
             const auto onto = InteractiveRebaseMode::onto_branch({"feature", false});
             auto commits = list_interactive_rebase_commits(r.root(), onto);
             if (!commits) return std::unexpected(commits.error());
             std::vector<RebaseTodoEntry> todo;
             for (const auto& c : *commits)
                 todo.push_back({c.id, InteractiveRebaseAction::Pick});
             return interactive_rebase(r.root(), onto, todo);
         },
         [](const TestRepo&) {
             return std::string("The interactive rebase needs your changes to other.txt committed "
                                "or stashed first.");
         }},
        {"a stash apply over an edit it would overwrite", stash_then_edit,
         [](const TestRepo& r) { return stash_apply(r.root(), 0); },
         [](const TestRepo&) {
             return std::string("Applying stash@{0} would overwrite your changes to f.txt. Commit "
                                "or stash them first.");
         }},
        {"a stash pop over an edit it would overwrite", stash_then_edit,
         [](const TestRepo& r) { return stash_pop(r.root(), 0); },
         [](const TestRepo&) {
             return std::string("Popping stash@{0} would overwrite your changes to f.txt. Commit "
                                "or stash them first.");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        c.setup(repo);
        const std::string head = repo.head();
        const std::string status = repo.git({"status", "--porcelain", "--untracked-files=all"});
        const std::string stashes = repo.git({"stash", "list"});
        const Status done = c.run(repo);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().message(), c.refusal(repo));
        EXPECT_EQ(done.error().cause(), nullptr);
        // Nothing moved: HEAD, the index, the work tree and the stashes are as they were.
        EXPECT_EQ(repo.head(), head);
        EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), status);
        EXPECT_EQ(repo.git({"stash", "list"}), stashes);
        EXPECT_FALSE(repo.exists(".git/MERGE_HEAD") || repo.exists(".git/CHERRY_PICK_HEAD") ||
                     repo.exists(".git/rebase-merge") || repo.exists(".git/rebase-apply"));
    }
}

} // namespace
} // namespace nubex::git
