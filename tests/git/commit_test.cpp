/*
 * Checks commit, amend, undo and head_has_parent on real repositories, with a fresh TestRepo in
 * each test. Git commands build the starting state and read back the result, so the outcome is
 * judged by what git itself sees. The last test runs beside RewrittenFile, whose thread keeps
 * changing another file of the work tree while the commits are made.
 */
#include "fixture.h"
#include "git/commit.h"
#include "git/status.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;

TEST(Commit, CommitsTheIndexWithTheTrimmedMessageAndRefusesEmptyOnes) {
    TestRepo repo;
    EXPECT_EQ(commit(repo.root(), " \n\t").error().message(), "commit message is empty");
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    // Only the outer blanks go; the empty line between subject and body stays. %P prints nothing
    // for a first commit, so the expected string ends at the NUL.
    ASSERT_TRUE(commit(repo.root(), "  First line\n\nBody\n").has_value());
    // Ending in a newline, as git writes a message.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B%x00%P"}),
              std::string("First line\n\nBody\n") + '\0');
    EXPECT_EQ(repo.git({"rev-parse", "--abbrev-ref", "HEAD"}), "main");
    EXPECT_EQ(head_has_parent(repo.root())->value(), false);

    repo.write("b.txt", "b\n");
    repo.git({"add", "b.txt"});
    ASSERT_TRUE(commit(repo.root(), "second").has_value());
    EXPECT_EQ(head_has_parent(repo.root())->value(), true);
    EXPECT_EQ(repo.git({"log", "-1", "--format=%an <%ae>"}), "Test User <test@example.com>");
}

TEST(Commit, WithoutIdentityFailsAndChangesNothing) {
    TestRepo repo(/*with_identity=*/false);
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    const std::string index_before = repo.git({"ls-files", "-s"});
    auto r = commit(repo.root(), "msg");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().message(), "git user identity is not configured (set user.name and user.email)");
    EXPECT_NE(repo.git_raw({"rev-parse", "--verify", "-q", "HEAD"}).exit_code, 0);
    EXPECT_EQ(repo.git({"ls-files", "-s"}), index_before);
    // Three answers are told apart: no value without a commit, false for a first commit, true once
    // HEAD has a parent.
    EXPECT_FALSE(head_has_parent(repo.root())->has_value());
}

TEST(Commit, DuringAMergeHandsTheCommitToGit) {
    TestRepo repo;
    repo.start_conflicted_merge();
    EXPECT_EQ(commit(repo.root(), "resolve").error().message(), "merge has conflicts");
    repo.write("f.txt", "resolved\n");
    // Adding the file replaces its conflict entries in the index, which lets the next commit
    // through.
    repo.git({"add", "f.txt"});
    ASSERT_TRUE(commit(repo.root(), "  Merge other \n").has_value());
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s|%P"}).find("Merge other|"), 0u);
    // Three 40-digit hashes and two spaces, 122 characters: the commit and its two parents.
    EXPECT_EQ(repo.git({"rev-list", "--parents", "-n1", "HEAD"}).size(), 3 * 40 + 2);
    EXPECT_FALSE(repo.exists(".git/MERGE_HEAD"));
}

TEST(Commit, AmendAndUndo) {
    TestRepo repo;
    EXPECT_EQ(amend_head_commit(repo.root(), std::nullopt).error().message(), "read HEAD commit");
    EXPECT_EQ(undo_last_commit(repo.root()).error().message(), "read HEAD commit");
    repo.write("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    repo.git({"-c", "user.name=Someone Else", "commit", "-q", "-m", "original"});
    EXPECT_EQ(undo_last_commit(repo.root()).error().message(), "HEAD has no parent");

    // A blank message keeps the old one, where commit would refuse it.
    ASSERT_TRUE(amend_head_commit(repo.root(), std::string("  ")).has_value());
    // The author stays; the user who amends becomes the committer.
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s|%an|%cn"}), "original|Someone Else|Test User");
    ASSERT_TRUE(amend_head_commit(repo.root(), std::string("new")).has_value());
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "new");

    const std::string first = repo.head();
    repo.write("b.txt", "b\n");
    repo.git({"add", "b.txt"});
    repo.git({"commit", "-q", "-m", "second"});
    ASSERT_TRUE(undo_last_commit(repo.root()).has_value());
    EXPECT_EQ(repo.head(), first);
    // b.txt is still staged: undo moves HEAD and leaves the index alone, like git reset --soft.
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "b.txt");
}

// Another program keeps rewriting a tracked file (shorter, longer) while the test commits.
class RewrittenFile {
public:
    RewrittenFile(const TestRepo& repo, const std::string& rel) : path_(repo.abs(rel)) {
        content_.assign(std::size_t{4} << 20, 'x');
        for (std::size_t i = 79; i < content_.size(); i += 80) content_[i] = '\n';
        repo.write(rel, content_);
        // The thread starts last, when the members it reads are set and the file exists.
        writer_ = std::thread([this] {
            for (unsigned n = 0; !stop_; ++n) {
                // Truncating first means a reader can meet an empty or half-written file. The
                // sizes run from 512 KiB to 4 MiB in eight steps, then start over.
                std::ofstream out(path_, std::ios::trunc | std::ios::binary);
                out << std::string_view(content_).substr(0, content_.size() / 8 * (1 + n % 8));
            }
        });
    }
    ~RewrittenFile() {
        // The flag must be set before the join, or the loop would never end.
        stop_ = true;
        writer_.join();
    }

private:
    testing::fs::path path_;
    std::string content_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

TEST(Commit, SucceedsWhileAnotherProgramRewritesAFileOfTheWorkTree) {
    TestRepo repo;
    repo.write("a.txt", "0\n");
    repo.commit_all("base");
    // Declared after repo and so destroyed before it: the writer has stopped by the time the
    // repository goes, also when an ASSERT leaves the test early.
    RewrittenFile busy(repo, "busy.txt");
    // Each round once with a.txt staged alone (the busy file is no business of the commit) and
    // once with nothing staged, when the commit stages every change first, the busy file as it
    // happens to be read.
    for (int round = 1; round <= 15; ++round) {
        SCOPED_TRACE(round);
        repo.write("a.txt", std::to_string(round) + "\n");
        ASSERT_TRUE(stage_files(repo.root(), {"a.txt"}).has_value());
        const auto staged_only = commit(repo.root(), "staged " + std::to_string(round));
        ASSERT_TRUE(staged_only.has_value()) << staged_only.error().chain();
        EXPECT_EQ(repo.git({"diff-tree", "--no-commit-id", "--name-only", "-r", "HEAD"}), "a.txt");

        repo.write("a.txt", "all " + std::to_string(round) + "\n");
        const auto staged_all = stage_all(repo.root());
        ASSERT_TRUE(staged_all.has_value()) << staged_all.error().chain();
        const auto all = commit(repo.root(), "all " + std::to_string(round));
        ASSERT_TRUE(all.has_value()) << all.error().chain();
        // Only a.txt is compared, since what busy.txt held when it was staged cannot be foretold.
        EXPECT_EQ(repo.git({"show", "HEAD:a.txt"}), "all " + std::to_string(round));
    }
}

} // namespace
} // namespace nubex::git
