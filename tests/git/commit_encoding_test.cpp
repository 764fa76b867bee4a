// Commits whose "encoding" header says their message and names are not UTF-8: every reader of a
// message reads them in that encoding, as git's own log does, and a cherry-pick writes them as
// UTF-8, as git's does.

#include "git/branches.h"
#include "git/commit.h"
#include "git/history.h"
#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git/stash.h"
#include "twin.h"

#include <gtest/gtest.h>

namespace nubex::git {
namespace {

using testing::TestRepo;
using testing::run_twin_cases;
namespace fs = std::filesystem;

// On branch other, two commits over main's "base": one in ISO-8859-1 by "José", one in
// Shift_JIS. Both change f.txt, which main changes too.
void encoded_commits(const TestRepo& repo, const fs::path& = {}) {
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "other"});
    const auto commit = [&](const char* encoding, const std::string& name, const std::string& message,
                            const std::string& content) {
        repo.write("f.txt", content);
        repo.write("msg", message);
        repo.git({"add", "f.txt"});
        repo.git({"-c", std::string("i18n.commitEncoding=") + encoding, "-c", "user.name=" + name, "commit", "-q",
                  "-F", "msg"});
        repo.remove("msg");
    };
    commit("ISO-8859-1", "Jos\xe9", "Caf\xe9 cr\xe8me\n\nLe d\xe9tail.\n", "latin1\n");
    commit("Shift_JIS", "Taro", "\x93\xfa\x96\x7b\x8c\xea\n", "sjis\n");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    repo.commit_all("main moves on");
}

const std::string LATIN1_SUMMARY = "Caf\u00e9 cr\u00e8me";
const std::string SJIS_SUMMARY = "\u65e5\u672c\u8a9e";

TEST(CommitEncoding, EveryReaderOfAMessageReadsItInTheEncodingTheCommitNames) {
    TestRepo repo;
    encoded_commits(repo);
    // What git's log shows, in UTF-8.
    ASSERT_EQ(repo.git({"log", "-2", "--format=%s|%an", "other"}), SJIS_SUMMARY + "|Taro\n" + LATIN1_SUMMARY + "|Jos\u00e9");

    const auto history_rows = [&] {
        repo.git({"checkout", "-q", "other"});
        auto rows = list_history(repo.root(), 2);
        repo.git({"checkout", "-q", "main"});
        EXPECT_TRUE(rows.has_value());
        std::string out;
        for (const auto& row : rows.value_or(std::vector<HistoryCommit>{})) out += row.summary + "|" + row.author + "\n";
        return out;
    };
    const std::string expected_rows = SJIS_SUMMARY + "|Taro\n" + LATIN1_SUMMARY + "|Jos\u00e9\n";
    EXPECT_EQ(history_rows(), expected_rows) << "read through libgit2";
    repo.git({"repack", "-q", "-a", "-d"});
    repo.git({"prune-packed"});
    EXPECT_EQ(history_rows(), expected_rows) << "read from the pack";

    auto tip = branch_tip(repo.root(), BranchInfo{"other", false});
    ASSERT_TRUE(tip.has_value()) << tip.error().message();
    EXPECT_EQ(tip->summary, SJIS_SUMMARY);

    repo.git({"checkout", "-q", "other"});
    auto listed = list_interactive_rebase_commits(repo.root(), InteractiveRebaseMode::last_commits(2));
    ASSERT_TRUE(listed.has_value()) << listed.error().message();
    ASSERT_EQ(listed->size(), 2u);
    EXPECT_EQ((*listed)[0].summary + "|" + (*listed)[1].summary, LATIN1_SUMMARY + "|" + SJIS_SUMMARY);

    auto stash_message = default_stash_message(repo.root());
    ASSERT_TRUE(stash_message.has_value()) << stash_message.error().message();
    EXPECT_EQ(*stash_message, "WIP on other: " + repo.rev("HEAD").substr(0, 7) + " " + SJIS_SUMMARY);

    // A rebase that stops on the ISO-8859-1 commit, and a cherry-pick of it that stops.
    ASSERT_NE(repo.git_raw({"rebase", "main"}).exit_code, 0);
    auto step = current_rebase_step(repo.root());
    ASSERT_TRUE(step.has_value() && *step) << (step ? "no step" : step.error().message());
    EXPECT_EQ((*step)->summary, LATIN1_SUMMARY);
    repo.git({"rebase", "--abort"});
    repo.git({"checkout", "-q", "main"});
    ASSERT_NE(repo.git_raw({"cherry-pick", "other~1"}).exit_code, 0);
    auto picking = current_cherry_pick(repo.root());
    ASSERT_TRUE(picking.has_value() && *picking) << (picking ? "none" : picking.error().message());
    EXPECT_EQ((*picking)->summary, LATIN1_SUMMARY);
}

TEST(CommitEncoding, ACherryPickWritesTheMessageAndAuthorAsUtf8AsGitDoes) {
    // Picked onto the base, where it applies cleanly.
    run_twin_cases({
        {"cherry-pick",
         [](const TestRepo& r, const fs::path& o) {
             encoded_commits(r, o);
             r.git({"reset", "-q", "--hard", "HEAD~1"});
         },
         [](const TestRepo& r) { return status_of(cherry_pick(r.root(), {"other~1"})); }, {{"cherry-pick", "other~1"}}, ""},
    });
    TestRepo repo;
    encoded_commits(repo);
    repo.git({"reset", "-q", "--hard", "HEAD~1"});
    ASSERT_TRUE(cherry_pick(repo.root(), {"other~1"}).has_value());
    const std::string raw = repo.git({"cat-file", "commit", "HEAD"});
    EXPECT_EQ(raw.find("\nencoding "), std::string::npos) << raw;
    EXPECT_NE(raw.find("author Jos\u00e9 <"), std::string::npos) << raw;
    EXPECT_EQ(repo.git({"log", "-1", "--format=%B"}), LATIN1_SUMMARY + "\n\nLe d\u00e9tail.");
}

// A new message typed for an amend is UTF-8 under a header that says so, and the author kept
// from the ISO-8859-1 commit reads as before: git's log shows what git's own amend gives.
TEST(CommitEncoding, AnAmendWithANewMessageKeepsItReadable) {
    const std::string message = "D\u00e9j\u00e0 vu";
    run_twin_cases({
        {"amend",
         [](const TestRepo& r, const fs::path& o) {
             encoded_commits(r, o);
             r.git({"checkout", "-q", "other~1"});
         },
         [&](const TestRepo& r) { return amend_head_commit(r.root(), message); },
         {{"commit", "-q", "--amend", "-m", message}}, ""},
    });
}

} // namespace
} // namespace nubex::git
