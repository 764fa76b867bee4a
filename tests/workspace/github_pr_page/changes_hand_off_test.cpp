// What the pull-request page hands to the local clone acts on the pull request's own branch
// only. A real clone of the pull request's repository (its remote a bare repository reached
// through the GitHub address), with the pull request from `changes` into `master`: the
// Overview's "Resolve conflicts" and "Update branch", the switch to the branch and a file of
// the clone opened in the Changes tab, each with the clone on the pull request's branch, on
// another branch, and busy with an operation of its own there or on the pull request's branch.
// A clone that is elsewhere is brought onto the branch first; a busy one is left as it is and
// the page says why in one sentence.

#include <functional>
#include <memory>

#include "changes_test_support.h"
#include "fixture.h"
#include "git/runner.h"
#include "workspace/github_pr_page/overview/overview.h"

namespace nubex::workspace::github_pr_page::testing {
namespace {

using git::testing::TempDir;
using git::testing::TestRepo;

const std::string MERGE_ON_MASTER = "The local clone is in the middle of a merge on master: "
                                    "finish or abort it before working on this pull request's "
                                    "branch.";
const std::string CHERRY_PICK_ON_CHANGES = "The local clone is in the middle of a cherry-pick on "
                                           "changes: finish or abort it before working on this "
                                           "pull request's branch.";
const std::string ON_MASTER = "The local clone is on master, not on this pull request's branch.";

class ChangesHandOffTest : public ChangesFixture {
  protected:
    void SetUp() override {
        ChangesFixture::SetUp();
        ASSERT_EQ(git::run_git(remote_.str(), {"init", "-q", "--bare", "-b", "master"})->exit_code,
                  0);
        TestRepo producer;
        producer.git({"checkout", "-q", "-b", "master"});
        producer.write("README.md", "# Web\n");
        producer.write("docs/guide.md", "# Guide\n");
        producer.commit_all("base");
        producer.git({"push", "-q", remote_.str(), "master"});
        producer.git({"checkout", "-q", "-b", "changes"});
        producer.write("README.md", "# Web, from changes\n");
        pr_head_ = producer.commit_all("the pull request");
        producer.git({"push", "-q", remote_.str(), "changes"});
        producer.git({"checkout", "-q", "-b", "other", "master"});
        producer.write("README.md", "# Web, from other\n");
        producer.commit_all("other");
        producer.git({"push", "-q", remote_.str(), "other"});
        producer.git({"checkout", "-q", "master"});
        producer.write("README.md", "# Web, from master\n");
        producer.commit_all("master moves on");
        producer.git({"push", "-q", remote_.str(), "master"});

        // Pull request 42 from `changes` into `master`, its head that real commit.
        std::string details = test::generate_pr_fixture(small_).details;
        replace_all(details, head_, pr_head_);
        replace_all(details, "\"head_ref_name\":\"feature/rework-42\"",
                    "\"head_ref_name\":\"changes\"");
        replace_all(details, "\"base_ref_name\":\"main\"", "\"base_ref_name\":\"master\"");
        ASSERT_NE(details.find("\"head_ref_name\":\"changes\""), std::string::npos);
        ASSERT_NE(details.find("\"base_ref_name\":\"master\""), std::string::npos);
        answer(42, "", 200, details);
        head_ = pr_head_;
        serve_files({{"README.md"}});
        serve_pair("README.md", "# Web\n", "# Web, from changes\n");
    }

    // A new clone of the repository, on `master`.
    void make_clone() {
        clone_ = std::make_unique<TestRepo>();
        clone_->git({"remote", "add", "origin", "https://github.com/acme/web.git"});
        clone_->git(
            {"config", "url." + remote_.str() + ".insteadOf", "https://github.com/acme/web.git"});
        clone_->git({"fetch", "-q", "origin"});
        clone_->git({"checkout", "-q", "-b", "master", "origin/master"});
    }

    // The readiness the Overview's conflicts row reads: "dirty" offers "Resolve conflicts",
    // "behind" offers "Update branch".
    void serve_mergeable_state(const std::string& state) {
        std::string readiness = test::generate_pr_fixture(small_).merge_readiness;
        replace_all(readiness, "\"mergeable_state\":\"clean\"",
                    "\"mergeable_state\":\"" + state + "\"");
        ASSERT_NE(readiness.find(state), std::string::npos);
        answer(42, "/merge-readiness", 200, readiness);
    }

    // What the Git page tells other pages about the repository it shows, as it is now.
    void publish_clone() {
        ActiveLocalRepo repo;
        repo.repo_path = clone_->root();
        repo.branch = clone_->git({"rev-parse", "--abbrev-ref", "HEAD"});
        repo.github_owner = "acme";
        repo.github_repo = "web";
        repo.head_sha = clone_->head();
        repo.has_changes = !clone_->git({"status", "--porcelain"}).empty();
        ActiveLocalRepoStore::set(stores_, repo);
    }

    std::string branch() const { return clone_->git({"rev-parse", "--abbrev-ref", "HEAD"}); }

    TempDir remote_;
    std::unique_ptr<TestRepo> clone_;
    std::string pr_head_;
};

// Where the clone stands when a hand-off acts.
struct CloneState {
    const char* name;
    std::function<void(TestRepo&)> make;
};

// What a hand-off did.
enum class Outcome {
    OpensGitPage, // on the pull request's branch, the Git page shown
    Switches,     // onto the pull request's branch, no Git page
    Nothing,      // nothing to do: nothing changed, nothing said
    ShowsFile,    // the clone's file in the diff pane
    Refuses,      // nothing changed; the sentence said
};

TEST_F(ChangesHandOffTest, EveryHandOffActsOnlyOnThePullRequestsOwnBranch) {
    const CloneState on_pr_branch{"on the pull request's branch", [](TestRepo& r) {
                                      r.git({"checkout", "-q", "-B", "changes", "origin/changes"});
                                  }};
    const CloneState elsewhere{"on master", [](TestRepo& r) {
                                   r.git({"checkout", "-q", "master"});
                               }};
    const CloneState busy_elsewhere{
        "on master, merging other, README.md in conflict", [](TestRepo& r) {
            r.git({"checkout", "-q", "master"});
            EXPECT_NE(r.git_raw({"merge", "origin/other"}).exit_code, 0);
            EXPECT_TRUE(r.exists(".git/MERGE_HEAD"));
        }};
    const CloneState busy_on_pr_branch{
        "on the pull request's branch, picking other's commit", [](TestRepo& r) {
            r.git({"checkout", "-q", "-B", "changes", "origin/changes"});
            EXPECT_NE(r.git_raw({"cherry-pick", "origin/other"}).exit_code, 0);
            EXPECT_TRUE(r.exists(".git/CHERRY_PICK_HEAD"));
        }};

    struct HandOff {
        const char* name;
        std::string mergeable_state; // what the readiness says
        // The file hand-off: the Changes tab shows the clone's files while the clone is on the
        // pull request's head, then the clone moves underneath before a file is opened.
        bool opens_file = false;
        std::function<void(GithubPrDetailsPage&)> act;
    };
    const HandOff resolve{"Resolve conflicts", "dirty", false,
                          [](GithubPrDetailsPage& p) { p.overview().request_branch_work(); }};
    const HandOff update{"Update branch", "behind", false,
                         [](GithubPrDetailsPage& p) { p.overview().request_branch_work(); }};
    const HandOff switch_branch{"switch to the branch", "clean", false,
                                [](GithubPrDetailsPage& p) { p.switch_to_pr_branch(); }};
    const HandOff open_file{"open a file", "clean", true, [](GithubPrDetailsPage& p) {
                                p.changes().load_local_file("README.md");
                            }};

    struct Case {
        const HandOff& hand_off;
        const CloneState& clone;
        Outcome outcome;
        std::string sentence = {};
        // The Git page's snapshot of the clone is the one from before the clone moved (the
        // pull request's branch at its head), not what the clone is now.
        bool stale_snapshot = false;
    };
    const Case cases[] = {
        {resolve, on_pr_branch, Outcome::OpensGitPage},
        {resolve, elsewhere, Outcome::OpensGitPage},
        {resolve, busy_elsewhere, Outcome::Refuses, MERGE_ON_MASTER},
        {resolve, busy_elsewhere, Outcome::Refuses, MERGE_ON_MASTER, true},
        {resolve, busy_on_pr_branch, Outcome::Refuses, CHERRY_PICK_ON_CHANGES},
        {resolve, elsewhere, Outcome::Refuses, ON_MASTER, true},
        {update, on_pr_branch, Outcome::OpensGitPage},
        {update, elsewhere, Outcome::OpensGitPage},
        {update, busy_elsewhere, Outcome::Refuses, MERGE_ON_MASTER},
        {update, busy_on_pr_branch, Outcome::Refuses, CHERRY_PICK_ON_CHANGES},
        {switch_branch, on_pr_branch, Outcome::Nothing},
        {switch_branch, elsewhere, Outcome::Switches},
        {switch_branch, busy_elsewhere, Outcome::Refuses, MERGE_ON_MASTER},
        {switch_branch, busy_on_pr_branch, Outcome::Nothing},
        {open_file, on_pr_branch, Outcome::ShowsFile},
        {open_file, elsewhere, Outcome::Refuses, ON_MASTER},
        {open_file, busy_elsewhere, Outcome::Refuses, MERGE_ON_MASTER},
        {open_file, busy_on_pr_branch, Outcome::Refuses, CHERRY_PICK_ON_CHANGES},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.hand_off.name) + ", clone " + k.clone.name +
                     (k.stale_snapshot ? ", snapshot from before" : ""));
        navigation::navigate(stores_, "/github");
        serve_mergeable_state(k.hand_off.mergeable_state);
        make_clone();
        const bool moves_underneath = k.hand_off.opens_file || k.stale_snapshot;
        if (moves_underneath)
            on_pr_branch.make(*clone_);
        else
            k.clone.make(*clone_);
        publish_clone();
        auto& page = open_changes();
        std::vector<std::pair<bool, std::string>> told;
        QObject::connect(&page, &GithubPrDetailsPage::notification_requested,
                         [&](bool error, const QString&, const QString& message) {
                             told.emplace_back(error, message.toStdString());
                         });
        std::vector<std::string> asked;
        QObject::connect(&page.changes(), &GithubPrChanges::confirm_requested,
                         [&](const ConfirmDialogSpec& spec) { asked.push_back(spec.title); });
        if (k.hand_off.opens_file) {
            page.changes().set_show_unchanged_files(true);
            settle();
            ASSERT_TRUE(page.changes().local_project_ready());
        }
        if (moves_underneath) k.clone.make(*clone_);
        const std::string before = branch();
        const bool merging = clone_->exists(".git/MERGE_HEAD");
        const bool picking = clone_->exists(".git/CHERRY_PICK_HEAD");

        k.hand_off.act(page);
        settle();

        EXPECT_TRUE(asked.empty()) << asked.front();
        EXPECT_EQ(clone_->git({"stash", "list"}), "");
        // A clone busy with its own operation is left in it.
        EXPECT_EQ(clone_->exists(".git/MERGE_HEAD"), merging);
        EXPECT_EQ(clone_->exists(".git/CHERRY_PICK_HEAD"), picking);
        const bool on_git_page = location() == "/git";
        switch (k.outcome) {
        case Outcome::OpensGitPage:
            EXPECT_TRUE(on_git_page);
            EXPECT_EQ(branch(), "changes");
            EXPECT_EQ(clone_->head(), pr_head_);
            EXPECT_TRUE(told.empty());
            break;
        case Outcome::Switches:
            EXPECT_FALSE(on_git_page);
            EXPECT_EQ(branch(), "changes");
            EXPECT_TRUE(told.empty());
            break;
        case Outcome::Nothing:
            EXPECT_FALSE(on_git_page);
            EXPECT_EQ(branch(), before);
            EXPECT_TRUE(told.empty());
            break;
        case Outcome::ShowsFile:
            EXPECT_FALSE(on_git_page);
            EXPECT_EQ(page.changes().file_error(), std::nullopt);
            EXPECT_EQ(editor_text(), "# Web, from changes\n");
            break;
        case Outcome::Refuses:
            EXPECT_FALSE(on_git_page) << "the Git page opened on what is not the pull request's";
            EXPECT_EQ(branch(), before);
            if (k.hand_off.opens_file) {
                // Said where the file would show.
                EXPECT_EQ(page.changes().file_error(), k.sentence);
                EXPECT_EQ(editor_text(), "");
                EXPECT_TRUE(told.empty());
            } else {
                ASSERT_EQ(told.size(), 1u);
                EXPECT_TRUE(told[0].first);
                EXPECT_EQ(told[0].second, k.sentence);
                EXPECT_EQ(page.changes().local_project_error(), std::nullopt);
            }
            break;
        }
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::github_pr_page::testing
