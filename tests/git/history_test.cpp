#include "fixture.h"
#include "git/history.h"
#include "git/stash.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using Strings = std::vector<std::string>;

TEST(History, ListsTopologicallyWithLabelsParentsAndSummaries) {
    TestRepo repo;
    EXPECT_TRUE(list_history(repo.root(), 10)->empty());
    auto empty_labels = history_ref_labels(repo.root());
    ASSERT_TRUE(empty_labels.has_value());
    EXPECT_FALSE(empty_labels->head_id.has_value());
    EXPECT_TRUE(empty_labels->branch_names.empty());
    EXPECT_TRUE(list_history("/definitely/not/a/repo", 0)->empty());

    repo.write("a", "1\n");
    const std::string root = repo.commit_all("root");
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("b", "1\n");
    const std::string side = repo.commit_all("side work");
    repo.git({"checkout", "-q", "main"});
    repo.write("c", "1\n");
    const std::string main_c = repo.commit_all("main work");
    repo.git({"merge", "-q", "--no-ff", "-m", "merge side", "side"});
    repo.git({"commit", "-q", "--allow-empty", "--allow-empty-message", "-m", ""});
    const std::string tip = repo.head();
    repo.git({"update-ref", "refs/remotes/origin/main", tip});
    repo.git({"symbolic-ref", "refs/remotes/origin/HEAD", "refs/remotes/origin/main"});

    auto rows = list_history(repo.root(), 100);
    ASSERT_TRUE(rows.has_value());
    ASSERT_EQ(rows->size(), 5u);
    EXPECT_EQ((*rows)[0].id, tip);
    EXPECT_EQ((*rows)[0].short_id, tip.substr(0, 7));
    EXPECT_EQ((*rows)[0].summary, "");
    // HEAD's label stands beside its branch's own; byte order puts it first.
    EXPECT_EQ((*rows)[0].labels, (Strings{"HEAD -> main", "main", "origin/main"}));
    EXPECT_EQ((*rows)[1].summary, "merge side");
    EXPECT_EQ((*rows)[1].parents, (Strings{main_c, side}));
    EXPECT_EQ((*rows)[1].author, "Test User");
    EXPECT_EQ(rows->back().id, root);
    EXPECT_TRUE(rows->back().parents.empty());
    EXPECT_EQ(list_history(repo.root(), 2)->size(), 2u);

    auto labels = history_ref_labels(repo.root());
    EXPECT_EQ(labels->branch_names, (Strings{"main", "origin/main", "side"}));
    EXPECT_EQ(labels->head_label, "HEAD -> main");

    repo.git({"checkout", "-q", "--detach", side});
    EXPECT_EQ((*list_history(repo.root(), 1))[0].labels, (Strings{"HEAD", "side"}));
}

TEST(Stash, PushListApplyPopDropAndTheDefaultMessage) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    const std::string head = repo.commit_all("Fix login");
    EXPECT_TRUE(list_stashes(repo.root())->empty());
    EXPECT_EQ(*default_stash_message(repo.root()), "WIP on main: " + head.substr(0, 7) + " Fix login");

    repo.write("f.txt", "one\n");
    ASSERT_TRUE(stash_push(repo.root(), false, std::string("  first  ")).has_value());
    repo.write("f.txt", "two\n");
    repo.write("new.txt", "untracked\n");
    ASSERT_TRUE(stash_push(repo.root(), true, std::string("   ")).has_value());
    EXPECT_FALSE(repo.exists("new.txt"));
    auto list = list_stashes(repo.root());
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].index, 0u);
    EXPECT_EQ((*list)[0].message, "WIP on main: " + head.substr(0, 7) + " Fix login");
    EXPECT_EQ((*list)[1].message, "On main: first");
    EXPECT_EQ((*list)[1].id, repo.rev("stash@{1}"));

    auto missing = stash_apply(repo.root(), 7);
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message().rfind("git stash apply failed: ", 0), 0u);
    EXPECT_GT(missing.error().message().size(), std::string("git stash apply failed: ").size());

    ASSERT_TRUE(stash_pop(repo.root(), 0).has_value());
    EXPECT_EQ(repo.read("f.txt"), "two\n");
    EXPECT_TRUE(repo.exists("new.txt"));
    // Applying the other stash on top conflicts; git reports it and the call succeeds.
    repo.git({"add", "-A"});
    repo.git({"commit", "-q", "-m", "two"});
    ASSERT_TRUE(stash_apply(repo.root(), 0).has_value());
    EXPECT_NE(repo.read("f.txt").find("<<<<<<<"), std::string::npos);

    ASSERT_TRUE(stash_drop(repo.root(), 0).has_value());
    EXPECT_TRUE(list_stashes(repo.root())->empty());
    EXPECT_EQ(stash_drop(repo.root(), 0).error().message(), "drop stash at index 0");

    repo.git({"reset", "-q", "--hard"});
    repo.git({"checkout", "-q", "--detach"});
    EXPECT_EQ(default_stash_message(repo.root())->rfind("WIP on HEAD: ", 0), 0u);
    EXPECT_TRUE(output_mentions_conflict("CONFLICT (content)"));
    EXPECT_TRUE(output_mentions_conflict("needs merge: Unmerged paths"));
    EXPECT_FALSE(output_mentions_conflict("all good"));
}

TEST(Stash, TheDefaultMessageIsLeftToGitAndATypedOneIsKept) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    const std::string head = repo.commit_all("Fix login");
    const std::string own = "WIP on main: " + head.substr(0, 7) + " Fix login";
    // The prompt's default message, as handed back unchanged, and a message the user typed.
    const std::pair<std::string, std::string> cases[] = {{"  " + own + "\n", own},
                                                          {"WIP on main: keep this", "On main: WIP on main: keep this"}};
    for (const auto& [given, listed] : cases) {
        SCOPED_TRACE(given);
        repo.write("f.txt", given);
        ASSERT_TRUE(stash_push(repo.root(), false, given).has_value());
        EXPECT_EQ((*list_stashes(repo.root()))[0].message, listed);
    }
}

TEST(Stash, NothingToStashIsAFailureWithGitsReason) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // git exits 0 with "No local changes to save": that is not an error.
    EXPECT_TRUE(stash_push(repo.root(), false, std::nullopt).has_value());
    TestRepo empty;
    auto r = stash_push(empty.root(), false, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message().rfind("git stash push failed: ", 0), 0u);
}

TEST(Stash, AStashRefusedDuringAMergeSaysWhatGitPrinted) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("f.txt", "other\n");
    repo.commit_all("other");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main");
    EXPECT_NE(repo.git_raw({"merge", "-q", "other"}).exit_code, 0);
    // git prints its refusal on standard output only.
    auto r = stash_push(repo.root(), true, std::nullopt);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "git stash push failed: f.txt: needs merge");
}

} // namespace
} // namespace nubex::git
