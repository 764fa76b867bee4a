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

// A merge, cherry-pick or rebase is under way: git's marks of one are in the repository.
bool operation_in_progress(const TestRepo& repo) {
    return repo.exists(".git/MERGE_HEAD") || repo.exists(".git/CHERRY_PICK_HEAD") ||
           repo.exists(".git/rebase-merge") || repo.exists(".git/rebase-apply");
}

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
             return status_of(rebase_onto(r.root(), {"feature", false}));
         },
         [](const TestRepo&) {
             return std::string("Rebasing onto feature needs your changes to g.txt and other.txt "
                                "committed or stashed first.");
         }},
        {"a rebase whose checkout of the branch would overwrite an untracked file",
         edit({{"new.txt", "mine\n"}}),
         [](const TestRepo& r) {
             return status_of(rebase_onto(r.root(), {"feature", false}));
         },
         [](const TestRepo&) {
             return std::string("Rebasing onto feature would overwrite the untracked file new.txt. "
                                "Move or remove it first.");
         }},
        {"a cherry-pick over an edit it would overwrite", edit({{"f.txt", "mine\n"}}),
         [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"feature"})); },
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
             return status_of(interactive_rebase(r.root(), onto, todo));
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
        EXPECT_FALSE(operation_in_progress(repo));
    }
}

// main: a.txt, b.txt, c.txt; topic: a commit that changes a.txt and b.txt, then one that
// changes c.txt and adds n.txt; main then changes a.txt, so the first commit conflicts with it.
void diverged(const TestRepo& repo) {
    repo.write("a.txt", "a\n");
    repo.write("b.txt", "b\n");
    repo.write("c.txt", "c\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "topic"});
    repo.write("a.txt", "a on topic\n");
    repo.write("b.txt", "b on topic\n");
    repo.commit_all("topic first");
    repo.write("c.txt", "c on topic\n");
    repo.write("n.txt", "n on topic\n");
    repo.commit_all("topic second");
    repo.git({"checkout", "-q", "main"});
    repo.write("a.txt", "a on main\n");
    repo.commit_all("main moves on");
}

enum class Runner { Libgit2, Git };

// topic rebased onto main, stopped on the conflict in a.txt: by libgit2 (rebase_onto) or by git,
// whose rebase libgit2 cannot open, so that continuing, skipping and aborting run git.
void stopped_rebase(const TestRepo& repo, Runner runner) {
    diverged(repo);
    repo.git({"checkout", "-q", "topic"});
    if (runner == Runner::Libgit2)
        ASSERT_EQ(rebase_onto(repo.root(), {"main", false}).error().message(),
                  "rebase has conflicts");
    else
        ASSERT_NE(repo.git_raw({"rebase", "main"}).exit_code, 0);
}

// The same stop with a.txt resolved and staged, so that only `in_the_way` stands in the way.
void resolved_rebase(const TestRepo& repo, Runner runner) {
    stopped_rebase(repo, runner);
    repo.write("a.txt", "a resolved\n");
    repo.git({"add", "a.txt"});
}

// Ending or going on with a merge, a cherry-pick or a rebase that local changes stand in the
// way of says which files, in the words of the refusals above, whether git or libgit2 refused;
// the operation stays where it was and the files keep what the user wrote.
TEST(ChangesInTheWay, RefusalsToEndOrGoOnWithAnOperationNameTheFilesInTheWay) {
    struct InProgress {
        const char* name;
        std::function<void(const TestRepo&)> setup;
        std::function<Status(const TestRepo&)> run;
        const char* refusal;
        std::vector<std::pair<std::string, std::string>> in_the_way; // written after setup
    };
    const auto merge_stop = [](const TestRepo& r) {
        diverged(r);
        r.git({"checkout", "-q", "topic~1"});
        r.git({"checkout", "-q", "-b", "feature"});
        r.git({"checkout", "-q", "main"});
        ASSERT_FALSE(merge_branch(r.root(), {"feature", false}).has_value());
    };
    const auto pick_stop = [](const TestRepo& r) {
        diverged(r);
        ASSERT_FALSE(cherry_pick(r.root(), {"topic~1"}).has_value());
    };
    const auto rebase = [](Runner runner, bool resolved) {
        return [runner, resolved](const TestRepo& r) {
            resolved ? resolved_rebase(r, runner) : stopped_rebase(r, runner);
        };
    };
    const auto continue_ = [](const TestRepo& r) { return status_of(continue_rebase(r.root())); };
    const auto skip = [](const TestRepo& r) { return status_of(skip_rebase(r.root())); };
    const auto abort = [](const TestRepo& r) { return abort_rebase(r.root()); };
    const char* const edit_b =
        "Aborting the merge would overwrite your changes to b.txt. Commit or "
        "stash them first.";
    const char* const continue_over_c =
        "Continuing the rebase needs your changes to c.txt committed or stashed first.";
    const char* const continue_over_n = "Continuing the rebase would overwrite the untracked file "
                                        "n.txt. Move or remove it first.";
    const char* const skip_over_n =
        "Skipping the commit would overwrite the untracked file n.txt. Move or remove it first.";
    const char* const abort_over_n =
        "Aborting the rebase would overwrite the untracked file n.txt. Move or remove it first.";
    const InProgress cases[] = {
        // git: "Entry 'b.txt' not uptodate. Cannot merge."
        {"merge abort over an edit of a file the merge brought",
         merge_stop,
         [](const TestRepo& r) { return abort_merge(r.root()); },
         edit_b,
         {{"b.txt", "mine\n"}}},
        {"cherry-pick abort over an edit of a file the pick brought",
         pick_stop,
         [](const TestRepo& r) { return abort_cherry_pick(r.root()); },
         "Aborting the cherry-pick would overwrite your changes to b.txt. Commit or stash them "
         "first.",
         {{"b.txt", "mine\n"}}},
        // libgit2: "unstaged changes exist in workdir"; git: "You must edit all merge conflicts".
        {"libgit2 continue over an unstaged edit",
         rebase(Runner::Libgit2, true),
         continue_,
         continue_over_c,
         {{"c.txt", "mine\n"}}},
        {"git continue over an unstaged edit",
         rebase(Runner::Git, true),
         continue_,
         continue_over_c,
         {{"c.txt", "mine\n"}}},
        // The next commit adds n.txt; git says "Could not apply" after its refusal.
        {"libgit2 continue over an untracked file",
         rebase(Runner::Libgit2, true),
         continue_,
         continue_over_n,
         {{"n.txt", "mine\n"}}},
        {"git continue over an untracked file",
         rebase(Runner::Git, true),
         continue_,
         continue_over_n,
         {{"n.txt", "mine\n"}}},
        {"libgit2 skip over an untracked file",
         rebase(Runner::Libgit2, false),
         skip,
         skip_over_n,
         {{"n.txt", "mine\n"}}},
        {"git skip over an untracked file",
         rebase(Runner::Git, false),
         skip,
         skip_over_n,
         {{"n.txt", "mine\n"}}},
        // The branch as it was holds n.txt: libgit2's forced reset would overwrite it.
        {"libgit2 abort over an untracked file",
         rebase(Runner::Libgit2, false),
         abort,
         abort_over_n,
         {{"n.txt", "mine\n"}}},
        {"git abort over an untracked file",
         rebase(Runner::Git, false),
         abort,
         abort_over_n,
         {{"n.txt", "mine\n"}}},
    };
    for (const InProgress& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        c.setup(repo);
        ASSERT_TRUE(operation_in_progress(repo));
        for (const auto& [path, content] : c.in_the_way)
            repo.write(path, content);
        const Status done = c.run(repo);
        ASSERT_FALSE(done.has_value());
        EXPECT_EQ(done.error().message(), c.refusal);
        EXPECT_EQ(done.error().cause(), nullptr);
        EXPECT_TRUE(operation_in_progress(repo));
        for (const auto& [path, content] : c.in_the_way)
            EXPECT_EQ(repo.read(path), content) << path;
    }
}

// A commit of the rebase that libgit2 or git refused to apply over an untracked file, the first
// or a later one, is applied once the file is gone: it is not taken for one already applied, nor
// for one left with nothing to commit.
TEST(ChangesInTheWay, ARebaseStepRefusedOverAnUntrackedFileIsAppliedOnceItIsGone) {
    for (const Runner runner : {Runner::Libgit2, Runner::Git})
    for (const bool later : {false, true}) {
        SCOPED_TRACE(std::string(runner == Runner::Git ? "git, " : "libgit2, ") +
                     (later ? "a later commit" : "the first commit"));
        TestRepo repo;
        repo.write("a.txt", "a\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "topic"});
        if (later) {
            repo.write("a.txt", "a on topic\n");
            repo.commit_all("first");
        }
        repo.write("x.txt", "x on topic\n");
        repo.commit_all("adds x");
        repo.remove("x.txt");
        repo.commit_all("removes x");
        repo.git({"checkout", "-q", "main"});
        repo.write("m.txt", "m\n");
        repo.commit_all("main moves on");
        repo.git({"checkout", "-q", "topic"});
        repo.write("x.txt", "mine\n");

        if (runner == Runner::Libgit2) {
            const auto started = rebase_onto(repo.root(), {"main", false});
            ASSERT_FALSE(started.has_value());
            EXPECT_EQ(started.error().message(),
                      "Rebasing onto main would overwrite the untracked file x.txt. Move or remove "
                      "it first.");
        } else {
            ASSERT_NE(repo.git_raw({"rebase", "main"}).exit_code, 0);
        }
        ASSERT_TRUE(operation_in_progress(repo));
        EXPECT_EQ(repo.read("x.txt"), "mine\n");
        repo.remove("x.txt");
        const auto continued = continue_rebase(repo.root());
        ASSERT_TRUE(continued.has_value()) << continued.error().chain();
        EXPECT_FALSE(operation_in_progress(repo));
        EXPECT_EQ(repo.git({"log", "--format=%s", "main..HEAD"}),
                  later ? "removes x\nadds x\nfirst" : "removes x\nadds x");
        EXPECT_EQ(repo.git({"show", "--format=", "--name-status", "HEAD~1"}), "A\tx.txt");
        EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    }
}

} // namespace
} // namespace nubex::git
