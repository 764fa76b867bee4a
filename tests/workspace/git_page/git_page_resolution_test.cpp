// Every operation of the page that stops on a conflict is concluded from the page whichever way
// the conflict was resolved, also when nothing is left to commit, and ends where git ends for the
// same steps, saying what it left out.

#include <regex>

#include "git/interactive_rebase.h"
#include "git/merge.h"
#include "git_page_test_support.h"
#include "twin.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
using git::testing::Twin;
namespace fs = std::filesystem;

// A twin's state without commit dates (the commit that ends a merge is made by git at the time
// it runs) and without the REBASE_HEAD that git leaves behind when a rebase ends on the commit
// it stopped at.
std::string comparable(std::string state) {
    if (state.find("in progress: rebase-merge") == std::string::npos)
        state = std::regex_replace(state, std::regex("in progress: REBASE_HEAD\n"), "");
    return std::regex_replace(state, std::regex("[0-9]{9,} [+-][0-9]{4}"), "<date>");
}

// The same, with other as main of a bare remote that main tracks, pulled with a merge or a
// rebase.
Twin::Setup pulling(bool rebase) {
    return [rebase](const git::testing::TestRepo& repo, const fs::path& outside) {
        repo.diverge("base\n", "ours\n", "theirs\n");
        const std::string origin = (outside / "origin.git").string();
        repo.git({"init", "-q", "--bare", "-b", "main", origin});
        repo.git({"remote", "add", "origin", origin});
        repo.git({"push", "-q", "origin", "other:main"});
        repo.git({"fetch", "-q", "origin"});
        repo.git({"branch", "-q", "-D", "other"});
        repo.git({"branch", "-q", "--set-upstream-to=origin/main", "main"});
        repo.git({"config", "pull.rebase", rebase ? "true" : "false"});
    };
}

TEST_F(PageTest, EveryConflictedOperationIsConcludedAsGitConcludesItAndSaysWhatItLeftOut) {
    // How the operation is concluded once its conflict is resolved.
    enum class Ends { ByCommit, ByContinue, ByItself };
    struct Op {
        const char* name;
        Twin::Setup setup;
        std::function<void(GitPage&, const git::testing::TestRepo&)> start;
        std::vector<std::string> git_start;
        std::string current, incoming; // the two sides' texts of f.txt
        Ends ends;
        const char* picked; // the subject of the commit a rebase or cherry-pick replays
    };
    const auto on_topic = [](const git::testing::TestRepo& repo, const fs::path&) {
        repo.diverge("base\n", "ours\n", "theirs\n");
        repo.git({"checkout", "-q", "other"});
    };
    const Op ops[] = {
        {"merge", [](const auto& r, const fs::path&) { r.diverge("base\n", "ours\n", "theirs\n"); },
         [](GitPage& page, const auto&) { page.merge_branch({"other", false}); },
         {"merge", "other"}, "ours\n", "theirs\n", Ends::ByCommit, nullptr},
        {"pull with a merge", pulling(false), [](GitPage& page, const auto&) { page.pull(); },
         {"pull"}, "ours\n", "theirs\n", Ends::ByCommit, nullptr},
        {"pull with a rebase", pulling(true), [](GitPage& page, const auto&) { page.pull(); },
         {"pull"}, "theirs\n", "ours\n", Ends::ByContinue, "ours"},
        {"rebase", on_topic, [](GitPage& page, const auto&) { page.rebase_branch({"main", false}); },
         {"rebase", "main"}, "ours\n", "theirs\n", Ends::ByContinue, "theirs"},
        {"interactive rebase", on_topic,
         [](GitPage& page, const auto& repo) {
             const auto mode = git::InteractiveRebaseMode::onto_branch({"main", false});
             ASSERT_EQ(page.run_interactive_rebase(mode, {{repo.rev("other"), git::InteractiveRebaseAction::Pick}}),
                       std::nullopt);
         },
         {"-c", "sequence.editor=:", "rebase", "-i", "main"}, "ours\n", "theirs\n", Ends::ByContinue,
         "theirs"},
        {"cherry-pick", [](const auto& r, const fs::path&) { r.diverge("base\n", "ours\n", "theirs\n"); },
         [](GitPage& page, const auto& repo) { page.cherry_pick_commits({repo.rev("other")}); },
         {"cherry-pick", "other"}, "ours\n", "theirs\n", Ends::ByCommit, "theirs"},
        {"stash pop",
         [](const auto& r, const fs::path&) {
             r.write("f.txt", "base\n");
             r.commit_all("base");
             r.write("f.txt", "stashed\n");
             r.git({"stash", "-q"});
             r.write("f.txt", "moved on\n");
             r.commit_all("move on");
         },
         [](GitPage& page, const auto& repo) { page.pop_stash({0, "stash", repo.rev("stash@{0}")}); },
         {"stash", "pop"}, "moved on\n", "stashed\n", Ends::ByItself, nullptr},
    };
    struct Resolution {
        const char* name;
        std::function<std::string(const Op&)> text;
    };
    const Resolution resolutions[] = {
        {"to the current side", [](const Op& op) { return op.current; }},
        {"to the incoming side", [](const Op& op) { return op.incoming; }},
        {"by hand", [](const Op&) { return std::string("by hand\n"); }},
    };
    for (const Op& op : ops) {
        for (const Resolution& resolution : resolutions) {
            SCOPED_TRACE(std::string(op.name) + ", resolved " + resolution.name);
            Twin twin(op.setup);
            GitPage& page = make_page(twin.ours.root());
            op.start(page, twin.ours);
            settle();
            ASSERT_EQ(paths(), std::vector<std::string>{"f.txt"});
            const std::string text = resolution.text(op);
            // Accept All Current (or Incoming, or an edit), saved, then "+".
            twin.ours.write("f.txt", text);
            twin.ours.git({"add", "f.txt"});
            page.reload_status();
            settle();
            const bool nothing_left = op.ends != Ends::ByItself && text == op.current;
            // The message names the remote a pull merged from, which is each twin's own.
            const auto in_theirs = [&twin](std::string m) {
                const std::string from = twin.ours_outside.str(), to = twin.theirs_outside.str();
                for (auto at = m.find(from); at != std::string::npos; at = m.find(from, at + to.size()))
                    m.replace(at, from.size(), to);
                return m;
            };
            const std::string message = page.commit_message();
            const auto notices = notices_.size();
            const auto asked = confirms_.size();
            if (op.ends == Ends::ByCommit) page.commit();
            if (op.ends == Ends::ByContinue) page.continue_rebase();
            settle();
            // A commit left with nothing of its own is skipped only once the user says so.
            if (nothing_left && op.picked) {
                ASSERT_EQ(confirms_.size(), asked + 1);
                EXPECT_EQ(confirms_.back().title, "Skip this commit?");
                EXPECT_EQ(confirms_.back().confirm_label, "Skip this commit");
                const auto skip = confirms_.back().on_confirm;
                skip();
                settle();
            } else {
                EXPECT_EQ(confirms_.size(), asked);
            }
            EXPECT_FALSE(page.merge_in_progress());
            EXPECT_FALSE(page.rebase_in_progress());
            EXPECT_FALSE(page.cherry_pick().has_value());

            // git, for the same steps.
            const auto& theirs = twin.theirs;
            theirs.git_raw(op.git_start);
            theirs.write("f.txt", text);
            theirs.git({"add", "f.txt"});
            if (op.ends == Ends::ByCommit && nothing_left && op.picked)
                theirs.git_raw({"cherry-pick", "--skip"});
            else if (op.ends == Ends::ByCommit)
                theirs.git_raw({"commit", "-m", in_theirs(message)});
            else if (op.ends == Ends::ByContinue)
                theirs.git_raw({"-c", "core.editor=:", "rebase", "--continue"});
            EXPECT_EQ(comparable(twin.our_state()), comparable(twin.their_state()));

            if (op.picked) {
                ASSERT_GT(notices_.size(), notices);
                const std::string said = notices_.back().message.toStdString();
                const std::string done = nothing_left ? "0 commits applied, 1 skipped: " + std::string(op.picked)
                                                      : std::string("1 commit applied.");
                EXPECT_NE(said.find(done), std::string::npos) << said;
            }
            page_.reset();
            settle();
        }
    }
}

// Commits whose changes the new base holds already are left out as git leaves them out, and the
// notice at the end names them; where a commit is stopped on because it became empty, the page
// asks to skip it as git stops on it.
TEST_F(PageTest, EveryRebaseAndCherryPickSaysWhichCommitsItLeftOutAsAlreadyThere) {
    struct Case {
        const char* name;
        Twin::Setup setup;
        std::function<void(GitPage&, const git::testing::TestRepo&)> start;
        git::testing::TwinCase::Steps theirs;
        const char* said;
    };
    const Case cases[] = {
        {"rebase", git::testing::partly_upstream,
         [](GitPage& page, const auto&) { page.rebase_branch({"up", false}); }, {{"rebase", "up"}},
         "Rebased main onto up: 1 commit applied, 2 left out as already there: add y and add x."},
        {"pull with a rebase", git::testing::partly_upstream_on_origin,
         [](GitPage& page, const auto&) { page.pull(); }, {{"pull"}},
         "Rebased main onto origin/main: 1 commit applied, 2 left out as already there: add y and add x."},
        {"interactive rebase", git::testing::partly_upstream,
         [](GitPage& page, const auto& repo) {
             const auto mode = git::InteractiveRebaseMode::onto_branch({"up", false});
             std::vector<git::RebaseTodoEntry> todo;
             for (const char* rev : {"main~2", "main~1", "main"})
                 todo.push_back({repo.rev(rev), git::InteractiveRebaseAction::Pick});
             ASSERT_EQ(page.run_interactive_rebase(mode, todo), std::nullopt);
         },
         [](const auto& r) {
             r.git_raw({"-c", "sequence.editor=:", "rebase", "-i", "up"});
             r.git_raw({"rebase", "--skip"});
         },
         "Rebased main onto up: 1 commit applied, 2 left out as already there: add y and add x."},
        {"cherry-pick", git::testing::partly_upstream,
         [](GitPage& page, const auto& repo) {
             repo.git({"checkout", "-q", "up"});
             page.reload_status();
             page.cherry_pick_commits({repo.rev("main~2"), repo.rev("main~1"), repo.rev("main")});
         },
         [](const auto& r) {
             const std::string picks[] = {r.rev("main~2"), r.rev("main~1"), r.rev("main")};
             r.git({"checkout", "-q", "up"});
             r.git_raw({"cherry-pick", picks[0], picks[1], picks[2]});
             r.git_raw({"cherry-pick", "--skip"});
             r.git_raw({"cherry-pick", "--skip"});
         },
         "Cherry-picked onto up: 1 commit applied, 2 left out as already there: add y and add x."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Twin twin(c.setup);
        GitPage& page = make_page(twin.ours.root());
        settle();
        const auto notices = notices_.size();
        c.start(page, twin.ours);
        settle();
        // A commit that became empty is stopped on; Continue asks to skip it, and skipping goes on.
        for (int stops = 0; page.rebase_in_progress() && stops < 3; ++stops) {
            const auto asked = confirms_.size();
            page.continue_rebase();
            settle();
            ASSERT_EQ(confirms_.size(), asked + 1);
            EXPECT_EQ(confirms_.back().title, "Skip this commit?");
            const auto skip = confirms_.back().on_confirm;
            skip();
            settle();
        }
        EXPECT_FALSE(page.rebase_in_progress());
        EXPECT_FALSE(page.cherry_pick().has_value());
        ASSERT_GT(notices_.size(), notices);
        EXPECT_EQ(notices_.back().kind, NoticeKind::Warning);
        EXPECT_EQ(notices_.back().message.toStdString(), c.said);
        c.theirs.run(twin.theirs);
        EXPECT_EQ(comparable(twin.our_state()), comparable(twin.their_state()));
        page_.reset();
        settle();
    }
}

// A branch one commit ahead of origin/main, rebased onto it, is up to date: the page says so as
// git does, the commit stays as it was, and the branch still needs a push, not a force push.
TEST_F(PageTest, ARebaseOntoACommitTheBranchHoldsSaysItIsUpToDateAndRewritesNothing) {
    WithRemote fx;
    const auto& repo = fx.repo;
    repo.write("f.txt", "local\n");
    const std::string local = repo.commit_all("local work");
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.can_push());
    const auto notices = notices_.size();
    page.rebase_branch({"origin/main", true});
    settle();
    EXPECT_EQ(repo.head(), local);
    ASSERT_GT(notices_.size(), notices);
    EXPECT_EQ(notices_.back().title, "Already up to date");
    EXPECT_EQ(notices_.back().message, "Current branch main is up to date.");
    EXPECT_TRUE(page.can_push());
    EXPECT_FALSE(page.can_force_push());
}

// main tracks origin/main one commit behind it, with two commits of its own (one, two); branch
// ahead is main with a third commit. Pulls rebase.
void two_ahead_of_origin(const git::testing::TestRepo& repo, const fs::path& outside) {
    repo.write("base.txt", "base\n");
    repo.commit_all("base");
    const std::string origin = (outside / "origin.git").string();
    repo.git({"init", "-q", "--bare", "-b", "main", origin});
    repo.git({"remote", "add", "origin", origin});
    repo.git({"push", "-q", "-u", "origin", "main"});
    repo.git({"config", "pull.rebase", "true"});
    for (const char* name : {"one", "two", "three"}) {
        repo.write(std::string(name) + ".txt", std::string(name) + "\n");
        repo.commit_all(name);
    }
    repo.git({"branch", "-q", "ahead"});
    repo.git({"reset", "-q", "--hard", "HEAD~1"});
}

// A replay whose result keeps every commit the branch had (git leaves them as they were, or
// fast-forwards over them) keeps their ids as git does and needs a push, not a force push; one
// that takes a commit away needs a force push even where the upstream is still below it.
TEST_F(PageTest, AReplayThatKeepsTheBranchsCommitsKeepsTheirIdsAndNeedsNoForcePush) {
    using Start = std::function<void(GitPage&, const git::testing::TestRepo&)>;
    const auto interactive = [](git::InteractiveRebaseMode mode, std::vector<const char*> picks,
                                std::vector<const char*> drops = {}) -> Start {
        return [=](GitPage& page, const git::testing::TestRepo& repo) {
            std::vector<git::RebaseTodoEntry> todo;
            for (const char* rev : picks) todo.push_back({repo.rev(rev), git::InteractiveRebaseAction::Pick});
            for (const char* rev : drops) todo.push_back({repo.rev(rev), git::InteractiveRebaseAction::Drop});
            ASSERT_EQ(page.run_interactive_rebase(mode, todo), std::nullopt);
        };
    };
    struct Case {
        const char* name;
        Start start;
        git::testing::TwinCase::Steps theirs;
        const char* ends_at; // in the repository as it was before
        bool force_push;
    };
    const Case cases[] = {
        {"interactive rebase of the last two commits, unchanged",
         interactive(git::InteractiveRebaseMode::last_commits(2), {"main~1", "main"}),
         {{"-c", "sequence.editor=:", "rebase", "-i", "HEAD~2"}}, "main", false},
        {"interactive rebase onto the upstream it stands on, unchanged",
         interactive(git::InteractiveRebaseMode::onto_branch({"origin/main", true}), {"main~1", "main"}),
         {{"-c", "sequence.editor=:", "rebase", "-i", "origin/main"}}, "main", false},
        {"rebase onto a branch ahead of it",
         [](GitPage& page, const auto&) { page.rebase_branch({"ahead", false}); }, {{"rebase", "ahead"}},
         "ahead", false},
        {"pull with a rebase and nothing new upstream", [](GitPage& page, const auto&) { page.pull(); },
         {{"pull"}}, "main", false},
        {"interactive rebase that drops the last commit",
         interactive(git::InteractiveRebaseMode::last_commits(2), {"main~1"}, {"main"}),
         {{"-c", "sequence.editor=sed -i 2s/^pick/drop/", "rebase", "-i", "HEAD~2"}}, "main~1", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Twin twin(two_ahead_of_origin);
        const std::string expected = twin.ours.rev(c.ends_at);
        GitPage& page = make_page(twin.ours.root());
        settle();
        ASSERT_TRUE(page.can_push());
        c.start(page, twin.ours);
        settle();
        c.theirs.run(twin.theirs);
        EXPECT_FALSE(page.rebase_in_progress());
        EXPECT_EQ(twin.ours.head(), expected);
        EXPECT_EQ(twin.theirs.head(), expected);
        EXPECT_EQ(comparable(twin.our_state()), comparable(twin.their_state()));
        EXPECT_EQ(page.force_push_pending(), c.force_push);
        EXPECT_EQ(page.offers_force_push(), c.force_push);
        EXPECT_EQ(page.can_push(), !c.force_push);
        page_.reset();
        settle();
    }
}

// A merge started in a terminal that stopped on conflicts offers the message git prepared for
// it, once, and is committed from the page as git's own commit concludes it; what the user types
// over it stays through the next reads.
TEST_F(PageTest, AMergeStartedElsewhereIsCommittedWithTheMessageGitPreparedForIt) {
    Twin twin([](const auto& r, const fs::path&) { r.diverge("base\n", "ours\n", "theirs\n"); });
    for (const auto* repo : {&twin.ours, &twin.theirs}) repo->git_raw({"merge", "other"});
    GitPage& page = make_page(twin.ours.root());
    settle();
    ASSERT_TRUE(page.merge_in_progress());
    const std::string prepared = page.commit_message();
    EXPECT_EQ(prepared, "Merge branch 'other'");
    for (const char* typed : {"Merge other by hand", ""}) {
        page.set_commit_message(typed);
        page.reload_status();
        settle();
        EXPECT_EQ(page.commit_message(), typed);
    }
    page.set_commit_message(prepared);
    for (const auto* repo : {&twin.ours, &twin.theirs}) {
        repo->write("f.txt", "resolved\n");
        repo->git({"add", "f.txt"});
    }
    page.reload_status();
    settle();
    page.commit();
    settle();
    EXPECT_FALSE(page.merge_in_progress());
    twin.theirs.git({"-c", "core.editor=:", "commit", "-q"});
    EXPECT_EQ(comparable(twin.our_state()), comparable(twin.their_state()));
    EXPECT_EQ(twin.ours.git({"log", "-1", "--format=%B"}), "Merge branch 'other'");
}

// The page fills the commit box for the commit an operation waits for only when the box holds
// nothing of the user's: a message typed before a merge, pull, rebase or cherry-pick stopped on
// conflicts (from the page or in a terminal), or before an interactive rebase ended, stays.
TEST_F(PageTest, AMessageTypedInTheCommitBoxStaysWhenAnOperationStopsOrEnds) {
    const auto diverged = [](const auto& r, const fs::path&) {
        r.diverge("base\n", "ours\n", "theirs\n");
    };
    const auto on_topic = [](const auto& r, const fs::path&) {
        r.diverge("base\n", "ours\n", "theirs\n");
        r.git({"checkout", "-q", "other"});
    };
    const auto with_two_commits = [](const auto& r, const fs::path&) {
        r.write("f.txt", "one\n");
        r.commit_all("one");
        r.write("f.txt", "two\n");
        r.commit_all("two");
        r.write("f.txt", "three\n");
        r.commit_all("three");
    };
    const auto interactively = [](GitPage& page, const git::testing::TestRepo& repo,
                                  const char* onto) {
        const auto mode = git::InteractiveRebaseMode::onto_branch({onto, false});
        auto commits = git::list_interactive_rebase_commits(repo.root(), mode);
        ASSERT_TRUE(commits.has_value());
        std::vector<git::RebaseTodoEntry> todo;
        for (const auto& c : *commits)
            todo.push_back({c.id, git::InteractiveRebaseAction::Pick});
        if (todo.size() > 1) todo.back().action = git::InteractiveRebaseAction::Squash;
        ASSERT_EQ(page.run_interactive_rebase(mode, todo), std::nullopt);
    };
    struct Case {
        const char* name;
        Twin::Setup setup;
        std::function<void(GitPage&, const git::testing::TestRepo&)> start;
        bool stops; // on conflicts, waiting for a commit
    };
    const Case cases[] = {
        {"merge", diverged,
         [](GitPage& page, const auto&) {
             page.merge_branch({"other", false});
         },
         true},
        {"pull with a merge", pulling(false), [](GitPage& page, const auto&) { page.pull(); },
         true},
        {"pull with a rebase", pulling(true), [](GitPage& page, const auto&) { page.pull(); },
         true},
        {"rebase", on_topic,
         [](GitPage& page, const auto&) {
             page.rebase_branch({"main", false});
         },
         true},
        {"interactive rebase", on_topic,
         [interactively](GitPage& page, const auto& repo) { interactively(page, repo, "main"); },
         true},
        {"cherry-pick", diverged,
         [](GitPage& page, const auto& repo) { page.cherry_pick_commits({repo.rev("other")}); },
         true},
        {"merge in a terminal", diverged,
         [](GitPage&, const auto& repo) {
             repo.git_raw({"merge", "other"});
         },
         true},
        {"cherry-pick in a terminal", diverged,
         [](GitPage&, const auto& repo) {
             repo.git_raw({"cherry-pick", "other"});
         },
         true},
        {"rebase in a terminal", on_topic,
         [](GitPage&, const auto& repo) {
             repo.git_raw({"rebase", "main"});
         },
         true},
        {"interactive rebase that ends", with_two_commits,
         [interactively](GitPage& page, const auto& repo) {
             repo.git({"branch", "base", "main~2"});
             interactively(page, repo, "base");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Twin twin(c.setup);
        GitPage& page = make_page(twin.ours.root());
        page.set_commit_message("My own words");
        c.start(page, twin.ours);
        settle();
        page.reload_status();
        settle();
        EXPECT_EQ(page.merge_in_progress() || page.rebase_in_progress() ||
                      page.cherry_pick().has_value(),
                  c.stops);
        EXPECT_EQ(page.commit_message(), "My own words");
        page_.reset();
        settle();
    }
}

} // namespace
} // namespace nubex::workspace::git_page
