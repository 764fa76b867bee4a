// One operation that changes the repository at a time: one asked for meanwhile is refused with
// a sentence that names what runs, and never starts by itself once that is over.

#include <functional>

#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
using git::testing::TempDir;

// main one commit ahead of its file:// remote, which has a commit of its own that a fetch or
// pull would bring; a branch "side" at the pushed commit; an untracked new.txt.
struct AheadOfRemote {
    TempDir remote_dir;
    TempDir scratch;
    TestRepo repo;
    AheadOfRemote() {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", "-b", "main", remote_dir.str()});
        repo.git({"remote", "add", "origin", "file://" + remote_dir.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        repo.git({"branch", "side"});
        TestRepo other;
        other.git({"pull", "-q", remote_dir.str(), "main"});
        other.write("theirs.txt", "theirs\n");
        other.commit_all("theirs");
        other.git({"push", "-q", remote_dir.str(), "HEAD:refs/heads/theirs"});
        repo.write("g.txt", "local\n");
        repo.commit_all("local");
        repo.write("new.txt", "new\n");
    }
    // The remote's programs hang: a fetch or push never gets an answer.
    void hang_remote() {
        const std::string hang = "sleep 60; ";
        repo.git({"config", "remote.origin.uploadpack", hang + "git-upload-pack"});
        repo.git({"config", "remote.origin.receivepack", hang + "git-receive-pack"});
    }
    std::string remote_refs() const {
        return repo.git(
            {"--git-dir", remote_dir.str(), "for-each-ref", "--format=%(refname) %(objectname)"});
    }
    std::size_t head_moves() const {
        const std::string log = repo.git({"reflog", "--format=%H"});
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')) + 1;
    }
};

TEST_F(PageTest, AnOperationAskedForWhileAnotherRunsIsRefusedSayingWhatRunsAndNeverStartsLater) {
    struct Running {
        const char* name;
        std::function<void(AheadOfRemote&)> prepare;
        std::function<void(GitPage&)> start;
        // What the header says meanwhile; none where the operation's own control shows it.
        std::optional<std::string> header;
        // The words of the refusal.
        std::string running;
        // What the running operation itself leaves: HEAD's reflog entries it adds, the work
        // tree's status and the current branch.
        std::size_t head_moves;
        std::string status;
        std::string branch;
    };
    const Running running_cases[] = {
        {"a fetch from a remote that never answers", [](AheadOfRemote& fx) { fx.hang_remote(); },
         [](GitPage& p) { p.fetch(); }, std::nullopt, "Fetching", 0, "?? new.txt", "main"},
        {"a branch switch",
         {},
         [](GitPage& p) {
             p.switch_branch({"side", false});
         },
         "Switching to side",
         "Switching to side",
         1,
         "?? new.txt",
         "side"},
        {"a commit",
         {},
         [](GitPage& p) {
             p.set_commit_message("Running commit");
             p.commit();
         },
         "Committing",
         "Committing",
         1,
         "",
         "main"},
        {"stage all",
         {},
         [](GitPage& p) { p.stage_all(); },
         "Staging all changes",
         "Staging all changes",
         0,
         "A  new.txt",
         "main"},
    };
    struct Asked {
        const char* title; // the refusal's title
        std::function<void(GitPage&, const AheadOfRemote&)> ask;
    };
    const Asked asked_cases[] = {
        {"Push not started", [](GitPage& p, const AheadOfRemote&) { p.push(); }},
        {"Pull not started", [](GitPage& p, const AheadOfRemote&) { p.pull(); }},
        {"Fetch not started", [](GitPage& p, const AheadOfRemote&) { p.fetch(); }},
        {"Commit not started",
         [](GitPage& p, const AheadOfRemote&) {
             p.set_commit_message("Asked commit");
             p.commit();
         }},
        {"Amend not started", [](GitPage& p, const AheadOfRemote&) { p.amend_commit(); }},
        {"Undo last commit not started",
         [](GitPage& p, const AheadOfRemote&) { p.undo_last_commit(); }},
        {"Stage file not started",
         [](GitPage& p, const AheadOfRemote&) { p.stage_file("new.txt"); }},
        {"Stage all not started", [](GitPage& p, const AheadOfRemote&) { p.stage_all(); }},
        {"Restore all not started", [](GitPage& p, const AheadOfRemote&) { p.restore_all(); }},
        {"Switch branch not started",
         [](GitPage& p, const AheadOfRemote&) {
             p.switch_branch({"side", false});
         }},
        {"Merge not started",
         [](GitPage& p, const AheadOfRemote&) {
             p.merge_branch({"side", false});
         }},
        {"Rebase not started",
         [](GitPage& p, const AheadOfRemote&) {
             p.rebase_branch({"side", false});
         }},
        {"Update branch not started",
         [](GitPage& p, const AheadOfRemote& fx) {
             p.switch_to_pull_request_branch(fx.repo.root(), "theirs");
         }},
    };
    for (const auto& running : running_cases) {
        SCOPED_TRACE(running.name);
        AheadOfRemote fx;
        if (running.prepare) running.prepare(fx);
        const std::string remote_before = fx.remote_refs();
        const std::string tracking_before = fx.repo.git({"for-each-ref", "refs/remotes"});
        const std::size_t moves_before = fx.head_moves();
        GitPage& page = make_page(fx.repo.root());
        ASSERT_TRUE(page.can_push());
        GitPageTestAccess::set_git_idle_timeout(page, std::chrono::milliseconds(1000));
        notices_.clear();
        recorded_.breadcrumbs.clear();
        running.start(page);
        const auto op = page.mutating_operation();
        ASSERT_TRUE(op);
        EXPECT_EQ(page.running_operation_text(), running.header);

        for (const auto& asked : asked_cases) {
            SCOPED_TRACE(asked.title);
            notices_.clear();
            asked.ask(page, fx);
            EXPECT_EQ(page.mutating_operation(), op);
            ASSERT_EQ(notices_.size(), 1u);
            EXPECT_EQ(notices_[0].kind, NoticeKind::Info);
            EXPECT_EQ(notices_[0].title.toStdString(), asked.title);
            EXPECT_EQ(notices_[0].message.toStdString(),
                      running.running + " is still under way. Try again when it is done.");
        }
        EXPECT_TRUE(confirms_.empty());
        EXPECT_FALSE(page.pending_pr_branch());

        // The running one ends (the fetch when git gives up); nothing that was asked starts.
        settle();
        EXPECT_FALSE(page.mutating_operation());
        EXPECT_FALSE(page.running_operation_text());
        for (const auto& message : recorded_.messages()) {
            for (const char* kind :
                 {"Push", "Pull", "Merge", "Rebase", "Stage file", "Restore all"})
                EXPECT_NE(message, std::string(kind) + " started");
        }
        EXPECT_EQ(fx.remote_refs(), remote_before);
        EXPECT_EQ(fx.repo.git({"for-each-ref", "refs/remotes"}), tracking_before);
        EXPECT_EQ(fx.head_moves(), moves_before + running.head_moves);
        EXPECT_EQ(fx.repo.git({"status", "--porcelain"}), running.status);
        EXPECT_EQ(fx.repo.git({"branch", "--show-current"}), running.branch);
        EXPECT_FALSE(page.pending_pr_branch());
        page_.reset();
        settle();
    }
}

// A request to bring the pull request's branch up to date while that same update runs is what
// is under way already: no second update, no refusal. Any other operation refuses it.
TEST_F(PageTest, ARequestForThePullRequestBranchUnderUpdateIsTheUpdateUnderWay) {
    AheadOfRemote fx;
    GitPage& page = make_page(fx.repo.root());
    page.switch_to_pull_request_branch(fx.repo.root(), "theirs");
    ASSERT_EQ(page.mutating_operation(), Operation::UpdateBranch);
    notices_.clear();
    page.switch_to_pull_request_branch(fx.repo.root(), "theirs");
    EXPECT_TRUE(notices_.empty());
    EXPECT_EQ(page.pending_pr_branch(), "theirs");
    page.switch_to_pull_request_branch(fx.repo.root(), "side");
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Update branch not started"));
    EXPECT_EQ(notices_[0].message,
              QStringLiteral("Updating theirs is still under way. Try again when it is done."));
    // The branch under update is still the one the page names.
    EXPECT_EQ(page.pending_pr_branch(), "theirs");
}

} // namespace
} // namespace nubex::workspace::git_page
