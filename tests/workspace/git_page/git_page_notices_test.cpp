// The Git page's notices and failure notifications last as long as what they tell: one about a
// state of the repository (a stop on conflicts, a kept stash, nothing to amend) goes when that
// state ends, and every one goes when another repository is selected.

#include <functional>

#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace p = ui::palette;
using git::testing::TempDir;

class NoticeTest : public PageTest {
protected:
    // The identity of the one notice or failure notification titled `title` shown so far.
    std::optional<QString> shown(const QString& title) const {
        std::optional<QString> id;
        for (const auto& n : notices_)
            if (n.title == title) id = n.id;
        for (const auto& n : shown_)
            if (n.title == title) id = n.id;
        return id;
    }
    bool withdrawn(const QString& id) const {
        return std::find(withdrawn_.begin(), withdrawn_.end(), id) != withdrawn_.end();
    }
    // f.txt committed, then changed on main ("ours") and on branch other ("theirs").
    void conflicting_branches(TestRepo& repo) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        diverge_on_f(repo, false);
    }
    // A stash of an edit of f.txt that conflicts with the commit made after it.
    void conflicting_stash(TestRepo& repo) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.write("f.txt", "stashed\n");
        repo.git({"stash", "push", "-q"});
        repo.write("f.txt", "committed\n");
        repo.commit_all("later");
    }
    void resolve_f(GitPage& page, TestRepo& repo) {
        repo.write("f.txt", "resolved\n");
        repo.git({"add", "f.txt"});
        page.reload_status();
        settle();
    }
    void confirm_last() {
        ASSERT_FALSE(confirms_.empty());
        const auto confirm = confirms_.back().on_confirm;
        confirm();
        settle();
    }
    TempDir remote_;
    TestRepo other_repo_;
    TestRepo elsewhere_; // another repository, without changes
};

TEST_F(NoticeTest, ANoticeGoesWhenWhatItToldEndsAndNeverFollowsIntoAnotherRepository) {
    struct Case {
        const char* name;
        const char* title;
        // Brings the repository to where the page shows the notice.
        std::function<void(TestRepo&, GitPage&)> show;
        // Ends what it told, or leaves for another repository.
        std::function<void(TestRepo&, GitPage&)> end;
    };
    const auto pick_other = [this](TestRepo& repo, GitPage& page) {
        conflicting_branches(repo);
        page.reload_status();
        settle();
        (void)page.run_command(p::CherryPick{{QString::fromStdString(repo.rev("other"))}});
    };
    const auto pop_stash = [this](TestRepo& repo, GitPage& page) {
        conflicting_stash(repo);
        page.reload_status();
        settle();
        (void)page.run_command(p::PopStash{{QString(), QString::fromStdString(repo.rev("stash@{0}")), 0}});
    };
    const auto apply_stash = [this](TestRepo& repo, GitPage& page) {
        conflicting_stash(repo);
        page.reload_status();
        settle();
        (void)page.run_command(p::ApplyStash{{QString(), QString::fromStdString(repo.rev("stash@{0}")), 0}});
    };
    const auto pull_theirs = [this](TestRepo& repo, GitPage& page) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        repo.git({"init", "-q", "--bare", remote_.str()});
        repo.git({"remote", "add", "origin", remote_.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        other_repo_.git({"pull", "-q", remote_.str(), "main"});
        other_repo_.write("f.txt", "theirs\n");
        other_repo_.commit_all("theirs");
        other_repo_.git({"push", "-q", remote_.str(), "HEAD:main"});
        repo.write("f.txt", "ours\n");
        repo.commit_all("ours");
        page.reload_status();
        settle();
        page.pull();
    };
    const auto fetch_nowhere = [this](TestRepo& repo, GitPage& page) {
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        page.reload_status();
        settle();
        page.fetch();
    };
    const auto commit_it = [this](TestRepo& repo, GitPage& page) {
        resolve_f(page, repo);
        ASSERT_FALSE(page.commit_message().empty());
        page.commit();
        settle();
    };
    const auto other_repository = [this](TestRepo&, GitPage& page) {
        page.select_repository(elsewhere_.root());
        settle();
    };
    const Case cases[] = {
        {"a cherry-pick committed", "Cherry-pick stopped on conflicts", pick_other, commit_it},
        {"a cherry-pick aborted", "Cherry-pick stopped on conflicts", pick_other,
         [this](TestRepo&, GitPage& page) {
             page.abort_cherry_pick();
             confirm_last();
         }},
        {"a cherry-pick left for another repository", "Cherry-pick stopped on conflicts", pick_other,
         other_repository},
        {"a kept stash dropped", "Stash kept", pop_stash,
         [this](TestRepo& repo, GitPage& page) {
             resolve_f(page, repo);
             (void)page.run_command(p::DropStash{{QString(), QString::fromStdString(repo.rev("stash@{0}")), 0}});
             confirm_last();
         }},
        {"a kept stash dropped in a terminal", "Stash kept", pop_stash,
         [this](TestRepo& repo, GitPage& page) {
             repo.git({"stash", "drop", "-q"});
             page.reload_status();
             settle();
         }},
        {"a stash's conflicts resolved", "Stash applied with conflicts", apply_stash,
         [this](TestRepo& repo, GitPage& page) { resolve_f(page, repo); }},
        {"a pull's merge committed", "Pull stopped on conflicts", pull_theirs, commit_it},
        {"a failure left for another repository", "Fetch failed", fetch_nowhere, other_repository},
        {"a success left for another repository", "Stash dropped",
         [this](TestRepo& repo, GitPage& page) {
             repo.write("f.txt", "base\n");
             repo.commit_all("base");
             repo.write("f.txt", "stashed\n");
             repo.git({"stash", "push", "-q"});
             page.reload_status();
             settle();
             (void)page.run_command(p::DropStash{{QString(), QString::fromStdString(repo.rev("stash@{0}")), 0}});
             confirm_last();
         },
         other_repository},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        GitPage& page = make_page(repo.root());
        notices_.clear();
        shown_.clear();
        withdrawn_.clear();
        confirms_.clear();
        c.show(repo, page);
        settle();
        const auto id = shown(QLatin1String(c.title));
        ASSERT_TRUE(id);
        // What it tells still holds after the reads that follow.
        page.reload_status();
        settle();
        tick();
        EXPECT_FALSE(withdrawn(*id));
        c.end(repo, page);
        settle();
        EXPECT_TRUE(withdrawn(*id));
    }
}

} // namespace
} // namespace nubex::workspace::git_page

namespace nubex::workspace::git_page {
namespace {

// A warning about something done (a rebase that left a commit out) stays long enough to be read,
// then goes by itself instead of covering the page for good; one about a state (a stash kept
// over conflicts) stays while that state holds.
TEST_F(NoticeTest, AWarningAboutSomethingDoneGoesInTimeOneAboutAStateStaysWhileItHolds) {
    TestRepo repo;
    ASSERT_NO_FATAL_FAILURE(stop_topic_rebase(repo, false));
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), std::nullopt);
    settle();
    ASSERT_NO_FATAL_FAILURE(confirm_last());
    ASSERT_FALSE(page.rebase_in_progress());
    const auto finished = shown(QStringLiteral("Rebase finished"));
    ASSERT_TRUE(finished);
    EXPECT_EQ(notices_.back().kind, NoticeKind::Warning);

    conflicting_stash(elsewhere_);
    page.select_repository(elsewhere_.root());
    settle();
    // Another repository takes the rebase's notice away: show it again here, then the stash's.
    page.show_replay_summary({git::ReplaySummary::Kind::Rebase, "later", "main", 0,
                              {{"0123456789abcdef0123456789abcdef01234567", "Topic: greet", false}}});
    const QString summary = notices_.back().id;
    (void)page.run_command(p::PopStash{{QString(), QString::fromStdString(elsewhere_.rev("stash@{0}")), 0}});
    settle();
    const auto kept = shown(QStringLiteral("Stash kept"));
    ASSERT_TRUE(kept);

    executor_.advance(GitPage::WARNING_NOTICE_LIFETIME - std::chrono::seconds(1));
    settle();
    EXPECT_FALSE(withdrawn(summary));
    executor_.advance(std::chrono::seconds(1));
    settle();
    EXPECT_TRUE(withdrawn(summary));
    EXPECT_FALSE(withdrawn(*kept)); // its conflicts are still there
    executor_.advance(GitPage::WARNING_NOTICE_LIFETIME * 4);
    settle();
    EXPECT_FALSE(withdrawn(*kept));
}

} // namespace
} // namespace nubex::workspace::git_page
