/*
 * Drives the Git page through its command palette against real temporary repositories and compares
 * what the page shows with what git itself reports. A typical test builds a TestRepo, opens the
 * page with make_page, passes a command to run_command, lets the background work finish with
 * settle and then looks at both sides. run_command answers with a sentence when it refuses a
 * command and with nullopt when it accepts it; an accepted command can still fail later, which
 * lands in shown_. Questions wait in confirms_ until a test calls on_confirm, and notices_ and
 * recorded_ collect messages and reports. These collectors add up across commands, so a test that
 * runs several clears them in between.
 */
#include "git_page_test_support.h"
#include "core/utf8.h"
#include "git/runner.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace p = ui::palette;

// f.txt and g.txt committed as "base", then f.txt changed to `content` and stashed as `message`.
void stash_one(const TestRepo& repo, const std::string& content, const std::string& message) {
    repo.write("f.txt", "base\n");
    // g.txt is committed as well so that a caller can later change it alone and stash that: a
    // plain stash push takes tracked files only, and a stash on g.txt cannot collide with the one
    // on f.txt.
    repo.write("g.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", content);
    // Afterwards f.txt reads "base" again and the stash is stash@{0}. Git puts the branch in front
    // of the message, so "older work" is listed as "On main: older work".
    repo.git({"stash", "push", "-q", "-m", message});
}

// The one stash a palette lists, as the user picks it: its detail is the stash's commit id.
ui::PaletteStash only_stash(const std::vector<PaletteRequest>& opened, const TestRepo& repo) {
    // ASSERT macros need a function that returns void, so this one uses EXPECT and at(): with no
    // palette opened or no stash listed, at() throws and the test fails there instead of reading
    // past the end.
    const auto stashes = opened.at(0).stashes;
    EXPECT_EQ(stashes.size(), 1u);
    EXPECT_EQ(stashes.at(0).detail.toStdString(), repo.rev("stash@{0}"));
    return stashes.at(0);
}

// Keeps the palette's order, which the first-row test needs: the front of this list is the row it
// checks.
std::vector<QString> titles(const PaletteRequest& request) {
    std::vector<QString> out;
    for (const auto& row : request.rows) out.push_back(row.title);
    return out;
}

TEST_F(PageTest, ThePaletteOffersWhatTheLoadedStateAllowsAndReadsItsListsOffTheUiThread) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    repo.write("f.txt", "edited\n");
    GitPage& page = make_page(repo.root());
    std::vector<PaletteRequest> opened;
    // Connected by hand, so that the test can look between the call and settle(): the request must
    // not have been emitted yet when show_command_palette returns.
    QObject::connect(&page, &GitPage::palette_requested, &page,
                     [&](const PaletteRequest& r) { opened.push_back(r); });
    page.set_commit_message("Message");
    page.show_command_palette(false);
    EXPECT_TRUE(opened.empty()); // the lists are still being read
    settle();
    ASSERT_EQ(opened.size(), 1u);
    const auto rows = titles(opened[0]);
    // main has no upstream in this repository, so the push row carries its publish title. The
    // edited f.txt and the typed message are there for the rows that need changes or a message,
    // such as Commit.
    for (const char* expected : {"Commit", "Push (Publish branch)", "Amend", "Stage all", "Pull",
                                 "Fetch", "Stash", "Switch branch", "Delete branch",
                                 "Merge branch", "Open repository"})
        EXPECT_NE(std::find(rows.begin(), rows.end(), QString::fromLatin1(expected)), rows.end())
            << expected;
    EXPECT_EQ(std::find(rows.begin(), rows.end(), QStringLiteral("Rebase continue")), rows.end());
    // The two branches are main and feature. main is checked out and cannot be deleted, which
    // leaves one in the deletable list.
    ASSERT_EQ(opened[0].branches.size(), 2u);
    EXPECT_EQ(opened[0].deletable_branches.size(), 1u);
    EXPECT_TRUE(opened[0].stash_message.has_value());
}

// Every command of the palette either runs (a Git operation starts, a question is asked, the
// page or sidebar changes and reads the repository again) or answers why it does not; none
// closes the palette and does nothing.
// The subject of the commit HEAD is at in the page's repository.
std::string head_subject(const GitPage& page) {
    // Asks git instead of the page, so the answer does not depend on what the page has reloaded.
    // The page must have a repository selected. The newline git prints is trimmed, and a git that
    // could not be run gives an empty string, which matches neither subject the cases wait for.
    auto out = git::run_git(*page.selected_repository(), {"log", "-1", "--format=%s"});
    return out ? std::string(utf8::trim_whitespace(out->stdout_bytes)) : std::string();
}

// Each case builds its own remote, repository and page, brings them into the case's state, runs
// one command and judges it twice: by flags sampled right after run_command returns, and by the
// collectors, the repository and the page after settle(). A new palette command belongs in this
// table, in a state that allows it and, where it can be refused, in one that does not.
TEST_F(PageTest, EveryPaletteCommandRunsOrSaysWhyNot) {
    // Plain: main one commit ahead of its upstream, f.txt changed and open, a branch "side"
    // at the pushed commit, one stash. Staged: f.txt staged. Merge: f.txt conflicted, open with
    // its conflict. Rebase: stopped on f.txt, resolved and staged. Diverged: the pushed commit
    // amended. The busy states start a pull, a fetch or a commit that is still running.
    enum class State { Plain, Staged, Merge, Rebase, Diverged, Pulling, Fetching, Committing, NothingStaged };
    // Operation means a mutating operation was running when run_command returned, or the case's
    // own check holds after settling. Asks means exactly one question. Reloads means the page was
    // refreshing, loading its branches and had reloaded the editor, all at that same moment. Says
    // means the command was refused with the given sentence.
    enum class Outcome { Operation, Asks, Reloads, Says };
    struct Case {
        const char* name;
        State state;
        ui::GitPageCommand command;
        Outcome outcome;
        // Compared only for Outcome::Says; the other outcomes require that there is no answer.
        QString says = {};
        // An extra check made after settle(), skipped when empty and not reached by the Says
        // cases. For an Operation it can also take the place of the flag, so it must be false
        // before the command has done its work.
        std::function<bool(GitPage&)> also = {};
    };
    const auto q = [](const char* text) { return QString::fromUtf8(text); };
    const auto side = ui::PaletteBranch{QStringLiteral("side"), false};
    const QString pulling = q("Pulling is still under way. Try again when it is done.");
    const QString fetching = q("Fetching is still under way. Try again when it is done.");
    const QString committing = q("Committing is still under way. Try again when it is done.");
    std::size_t feedback_opened = 0;
    // Passed along with every case too, so the zero expected after the loop also shows that no
    // command of the table called it.
    const auto feedback = [&] { ++feedback_opened; };
    // Several commands refused in Plain come back in the state that allows them: unstage file in
    // Staged, both accept-all commands in Merge, rebase continue in Rebase, force push in
    // Diverged. SwitchRepository is left without a path here because the repository exists only
    // once the loop has made it; the loop fills it in.
    const Case cases[] = {
        {"switch to the same repository", State::Plain, p::SwitchRepository{}, Outcome::Reloads},
        {"switch branch", State::Plain, p::SwitchBranch{side}, Outcome::Operation},
        {"checkout detached", State::Plain, p::CheckoutDetached{q("HEAD~1")}, Outcome::Operation},
        {"commit", State::Plain, p::Commit{}, Outcome::Operation},
        {"rebase continue outside a rebase", State::Plain, p::RebaseContinue{}, Outcome::Says,
         q("Rebase continue is currently disabled.")},
        {"rebase skip outside a rebase", State::Plain, p::RebaseSkip{}, Outcome::Says, q("No rebase in progress.")},
        {"push", State::Plain, p::Push{}, Outcome::Operation},
        {"force push not offered", State::Plain, p::ForcePushWithLease{}, Outcome::Says,
         q("Force push command is currently disabled.")},
        // Both read HEAD's commit first (a pushed one is asked about): done once that is read.
        {"undo last commit", State::Plain, p::UndoLastCommit{}, Outcome::Operation, {},
         [](GitPage& page) { return head_subject(page) == "base"; }},
        {"amend", State::Plain, p::Amend{}, Outcome::Operation, {},
         [](GitPage& page) { return head_subject(page) == "Message"; }},
        {"stage file", State::Plain, p::StageFile{}, Outcome::Operation},
        {"unstage an unstaged file", State::Plain, p::UnstageFile{}, Outcome::Says,
         q("Unstage file command is currently disabled.")},
        {"accept all current without a conflict", State::Plain, p::AcceptAllCurrent{}, Outcome::Says,
         q("Accept all current conflicts is currently disabled.")},
        {"accept all incoming without a conflict", State::Plain, p::AcceptAllIncoming{}, Outcome::Says,
         q("Accept all incoming conflicts is currently disabled.")},
        {"create branch", State::Plain, p::CreateBranch{q("topic")}, Outcome::Operation},
        {"create pull request signed out", State::Plain, p::CreatePullRequest{}, Outcome::Says,
         q("Command not available.")},
        {"create branch from", State::Plain, p::CreateBranchFrom{q("topic"), side}, Outcome::Operation},
        // Its commit is on main: it goes without a question, once its tip is read.
        {"delete branch", State::Plain, p::DeleteBranch{side}, Outcome::Operation, {},
         [this](GitPage&) { return notices_.size() == 1 && notices_[0].title == QStringLiteral("Branch deleted"); }},
        {"merge branch", State::Plain, p::MergeBranch{side}, Outcome::Operation},
        {"abort merge without one", State::Plain, p::AbortMerge{}, Outcome::Says, q("No merge in progress.")},
        {"rebase branch", State::Plain, p::RebaseBranch{side}, Outcome::Operation},
        {"interactive rebase onto, with changes", State::Plain, p::InteractiveRebaseOnto{side}, Outcome::Says,
         q("Interactive rebase is currently disabled.")},
        {"interactive rebase of the branch's commits, with changes", State::Plain,
         p::InteractiveRebaseBranchCommits{side}, Outcome::Says, q("Interactive rebase is currently disabled.")},
        {"interactive rebase of the last commits, with changes", State::Plain, p::InteractiveRebaseLastCommits{2},
         Outcome::Says, q("Interactive rebase is currently disabled.")},
        {"abort rebase without one", State::Plain, p::AbortRebase{}, Outcome::Says, q("No rebase in progress.")},
        {"cherry pick", State::Plain, p::CherryPick{{q("side")}}, Outcome::Operation},
        {"stage all", State::Plain, p::StageAll{}, Outcome::Operation},
        {"unstage all", State::Plain, p::UnstageAll{}, Outcome::Operation},
        {"pull", State::Plain, p::Pull{}, Outcome::Operation},
        {"fetch", State::Plain, p::Fetch{}, Outcome::Operation},
        {"stash", State::Plain, p::Stash{std::nullopt, false}, Outcome::Operation},
        {"apply stash", State::Plain, p::ApplyStash{{q("stashed"), {}, 0}}, Outcome::Operation},
        {"drop stash", State::Plain, p::DropStash{{q("stashed"), {}, 0}}, Outcome::Asks},
        {"pop stash", State::Plain, p::PopStash{{q("stashed"), {}, 0}}, Outcome::Operation},
        {"open repository", State::Plain, p::OpenRepository{}, Outcome::Reloads, {},
         [this](GitPage&) { return platform_.folder_prompts() == 1; }},
        {"go to Git", State::Plain, p::GoToGit{}, Outcome::Reloads},
        {"go to GitHub", State::Plain, p::GoToGithub{}, Outcome::Reloads},
        {"open a repository from a URL", State::Plain, p::OpenGithubRepoTarget{{"o", "r", std::nullopt, std::nullopt, std::nullopt}}, Outcome::Reloads},
        {"open a pull request from a URL", State::Plain, p::OpenGithubPrTarget{{"o", "r", 1, false, std::nullopt}}, Outcome::Reloads},
        {"switch to the pull request's branch", State::Plain, p::SwitchToPrBranch{}, Outcome::Says,
         q("Command not available.")},
        {"toggle unchanged files", State::Plain, p::ToggleUnchangedFiles{}, Outcome::Says, q("Command not available.")},
        {"history in the sidebar", State::Plain, p::OpenHistoryInSidebar{}, Outcome::Reloads, {},
         [](GitPage& page) { return page.history_mode(); }},
        {"changes in the sidebar", State::Plain, p::OpenChangesInSidebar{}, Outcome::Reloads, {},
         [](GitPage& page) { return !page.history_mode(); }},
        {"go to Git Config", State::Plain, p::GoToGitConfig{}, Outcome::Reloads},
        {"go to Settings", State::Plain, p::GoToSettings{}, Outcome::Reloads},
        {"go to About", State::Plain, p::GoToAbout{}, Outcome::Reloads},

        {"unstage file", State::Staged, p::UnstageFile{}, Outcome::Operation},
        {"stage a staged file", State::Staged, p::StageFile{}, Outcome::Says, q("Stage file command is currently disabled.")},
        {"accept all current", State::Merge, p::AcceptAllCurrent{}, Outcome::Operation, {},
         [](GitPage& page) { return static_cast<TestEditor&>(*page.editor()).accepted == std::vector<bool>{false}; }},
        {"accept all incoming", State::Merge, p::AcceptAllIncoming{}, Outcome::Operation, {},
         [](GitPage& page) { return static_cast<TestEditor&>(*page.editor()).accepted == std::vector<bool>{true}; }},
        {"commit with a conflict left", State::Merge, p::Commit{}, Outcome::Says, q("Commit command is currently disabled.")},
        {"abort merge", State::Merge, p::AbortMerge{}, Outcome::Asks},
        {"rebase continue", State::Rebase, p::RebaseContinue{}, Outcome::Operation},
        {"rebase skip", State::Rebase, p::RebaseSkip{}, Outcome::Asks},
        {"push during a rebase", State::Rebase, p::Push{}, Outcome::Says, q("Push command is currently disabled.")},
        {"abort rebase", State::Rebase, p::AbortRebase{}, Outcome::Asks},
        {"force push", State::Diverged, p::ForcePushWithLease{}, Outcome::Asks},
        // Any Git command while an operation runs says what runs, and starts neither now nor later.
        {"pull while one runs", State::Pulling, p::Pull{}, Outcome::Says, pulling},
        {"push while a pull runs", State::Pulling, p::Push{}, Outcome::Says, pulling},
        {"fetch while one runs", State::Fetching, p::Fetch{}, Outcome::Says, fetching},
        {"push while a fetch runs", State::Fetching, p::Push{}, Outcome::Says, fetching},
        {"switch branch while a fetch runs", State::Fetching, p::SwitchBranch{side}, Outcome::Says,
         fetching},
        {"stash while a fetch runs", State::Fetching, p::Stash{std::nullopt, false}, Outcome::Says,
         fetching},
        {"commit while one runs", State::Committing, p::Commit{}, Outcome::Says, committing},
        {"amend while a commit runs", State::Committing, p::Amend{}, Outcome::Says, committing},
        {"undo while a commit runs", State::Committing, p::UndoLastCommit{}, Outcome::Says,
         committing},
        {"stage file while a commit runs", State::Committing, p::StageFile{}, Outcome::Says,
         committing},
        {"merge while a commit runs", State::Committing, p::MergeBranch{side}, Outcome::Says,
         committing},
        {"interactive rebase while a commit runs", State::Committing,
         p::InteractiveRebaseLastCommits{1}, Outcome::Says, committing},
        {"accept all current while a commit runs", State::Committing, p::AcceptAllCurrent{},
         Outcome::Says, q("Accept all current conflicts is currently disabled.")},
        // The commit is made again with its message and author, as git's amend without an edit
        // makes it: only its committer date is new.
        {"amend with nothing staged and no message", State::NothingStaged, p::Amend{}, Outcome::Operation, {},
         [](GitPage& page) {
             // Prints subject, author time and committer time. The untouched commit reads "local
             // 1700000000 1700000000", so the first comparison fails if nothing was amended. The
             // second fails if the amend lost the message or gave the commit a new author date.
             auto out = git::run_git(*page.selected_repository(), {"log", "-1", "--format=%s %at %ct"});
             return out && out->stdout_bytes != "local 1700000000 1700000000\n" &&
                    out->stdout_bytes.starts_with("local 1700000000 ");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        git::testing::TempDir remote;
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        // The path is an argument of git init, so the bare repository is created in the remote's
        // folder although git runs in the work repository. Its branch is named main to match the
        // one pushed next.
        repo.git({"init", "-q", "--bare", "-b", "main", remote.str()});
        repo.git({"remote", "add", "origin", "file://" + remote.str()});
        repo.git({"push", "-q", "-u", "origin", "main"});
        // Made before any state adds commits, so side stays at the pushed commit. In Plain that
        // makes it part of main, which is why deleting it there asks nothing.
        repo.git({"branch", "side"});
        repo.write("s.txt", "stashed\n");
        // A plain stash leaves untracked files out, so the new file is added first. No state
        // touches s.txt, so applying or popping this stash does not run into the edit of f.txt.
        repo.git({"add", "s.txt"});
        repo.git({"stash", "-q"});
        if (c.state == State::Merge) {
            // With true the merge is started as well and left stopped on f.txt. With false, as
            // other tests use it, the branches only diverge and the test starts the operation
            // itself.
            diverge_on_f(repo, true);
        } else if (c.state == State::Rebase) {
            // Both branches change f.txt from "base", side to "side" and main to "main", so
            // replaying main's commit on side must stop. The rebase exits with an error by design,
            // hence git_raw. Staging "resolved" afterwards leaves the rebase ready to continue.
            repo.git({"checkout", "-q", "side"});
            repo.write("f.txt", "side\n");
            repo.commit_all("on side");
            repo.git({"checkout", "-q", "main"});
            repo.write("f.txt", "main\n");
            repo.commit_all("on main");
            repo.git_raw({"rebase", "side"});
            repo.write("f.txt", "resolved\n");
            repo.git({"add", "f.txt"});
        } else {
            // The local commit touches g.txt only, so f.txt is free to carry the uncommitted edit,
            // and undoing the commit brings HEAD back to the one named "base".
            repo.write("g.txt", "g\n");
            // Made at another time than its amend, which then makes another commit.
            if (c.state == State::NothingStaged) repo.fix_commit_dates();
            repo.commit_all("local");
            if (c.state == State::Diverged) {
                // The first version of the commit is pushed before it is amended. The remote then
                // has one commit the branch lacks and the branch one the remote lacks, which only
                // a forced push can settle.
                repo.git({"push", "-q"});
                repo.write("g.txt", "g amended\n");
                repo.git({"commit", "-q", "-a", "--amend", "-m", "local, amended"});
            }
            // Written after the amend above, whose -a would have taken the edit into the commit.
            // NothingStaged keeps a clean tree, as its amend must have no changes to work with.
            if (c.state != State::NothingStaged) repo.write("f.txt", "edited\n");
            if (c.state == State::Staged) repo.git({"add", "f.txt"});
        }
        GitPage& page = make_page(repo.root());
        // The collectors belong to the fixture and still hold what the previous case left. Without
        // this, a count of one question or one notice would not be about the command under test.
        confirms_.clear();
        notices_.clear();
        shown_.clear();
        page.open_file("f.txt");
        // TestEditor records what the page asks of it: a bool in `accepted` for an accept-all,
        // false for current and true for incoming, and a count in `reloads`. Its `conflicts` flag
        // has to agree with f.txt, which still holds its conflict in the Merge state only.
        auto editor = std::make_shared<TestEditor>("f.txt");
        editor->conflicts = c.state == State::Merge;
        page.set_editor(editor);
        // An empty message makes the NothingStaged amend fall back on the commit's own. In the
        // other states the text is what the amend case later finds as HEAD's subject.
        page.set_commit_message(c.state == State::NothingStaged ? "" : "Message");
        // There must be no settle() between these calls and run_command: the busy states exist
        // only as long as the operation started here has not finished.
        if (c.state == State::Pulling) page.pull();
        if (c.state == State::Fetching) page.fetch();
        if (c.state == State::Committing) page.commit();
        // Counted after the editor is in place, so that a reload made while setting it up is not
        // taken for one the command caused.
        const int reloads_before = editor->reloads;
        ui::GitPageCommand command = c.command;
        if (auto* same = std::get_if<p::SwitchRepository>(&command)) same->repository = QString::fromStdString(repo.root());

        const PaletteAnswer answer = page.run_command(command, feedback);
        // Both samples have to be taken before settle(). Afterwards a finished operation has
        // cleared its flag and the reads are over, and every accepted command would look as if it
        // had done nothing.
        const bool operation = page.mutating_operation().has_value();
        const bool reloads = page.refreshing() && page.branches_loading() && editor->reloads > reloads_before;
        settle();
        // Runs what is still queued in the event loop, so that a question, a notice or a callback
        // put off until then is seen by this case and not by the next.
        QCoreApplication::processEvents();
        if (c.outcome == Outcome::Says) {
            EXPECT_EQ(answer, c.says);
            continue;
        }
        // The text after << is evaluated only when the comparison fails, and then there is an
        // answer to read.
        EXPECT_EQ(answer, std::nullopt) << answer->toStdString();
        switch (c.outcome) {
        // A command that reads a commit first may not have begun its operation when the flag was
        // sampled. What it has achieved after settling counts then.
        case Outcome::Operation: EXPECT_TRUE(operation || (c.also && c.also(page))); break;
        case Outcome::Asks: EXPECT_EQ(confirms_.size(), 1u); break;
        case Outcome::Reloads: EXPECT_TRUE(reloads); break;
        case Outcome::Says: break;
        }
        if (c.also) {
            EXPECT_TRUE(c.also(page));
        }
    }
    // "Send Feedback" opens its dialog once the palette's update is over.
    GitPage& page = *page_;
    // The page of the last case is used again. The count must still be 0 when run_command returns
    // and go to 1 with the next round of events; a direct call would open the dialog in the middle
    // of the palette's own update.
    EXPECT_EQ(page.run_command(p::SendFeedback{}, feedback), std::nullopt);
    EXPECT_EQ(feedback_opened, 0u);
    QCoreApplication::processEvents();
    EXPECT_EQ(feedback_opened, 1u);
}

// The palette opens on its first row, which Enter runs: in no state of the repository is that
// a row that drops, rewrites or publishes work. Those rows are still offered, further down.
TEST_F(PageTest, ThePalettesFirstRowNeverDropsRewritesOrPublishesWork) {
    // Compared by exact title. When the palette's wording changes, this list has to follow, or the
    // check that the first row is not in it would pass without meaning anything. Push appears
    // twice because its title depends on whether the branch has an upstream.
    const std::vector<QString> harmful = {"Rebase skip",
                                          "Push",
                                          "Push (Publish branch)",
                                          "Force push (with lease)",
                                          "Undo last commit",
                                          "Amend",
                                          "Accept all current conflicts",
                                          "Accept all incoming conflicts",
                                          "Pull",
                                          "Abort merge",
                                          "Abort rebase",
                                          "Drop stash",
                                          "Pop stash",
                                          "Delete branch"};
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> make; // from f.txt committed as "base" and pushed
        const char* message;                 // typed into the commit box; none: left as it is
        const char* first;
        std::vector<const char*> further; // harmful rows the state offers
    };
    // Adds one commit that is not pushed and leaves f.txt as it was, so a case can still edit or
    // stash f.txt on top of it.
    const auto commit_g = [](TestRepo& repo) {
        repo.write("g.txt", "g\n");
        repo.commit_all("local");
    };
    const auto stop_rebase = [](TestRepo& repo) {
        // This leaves topic checked out with a commit that collides with main's on f.txt, so the
        // rebase below stops and the repository stays in the middle of it.
        diverge_topic(repo);
        repo.git_raw({"rebase", "main"});
    };
    const Case cases[] = {
        {"clean and pushed", [](TestRepo&) {}, nullptr, "Git checkout detached", {"Pull"}},
        {"a commit to push",
         commit_g,
         nullptr,
         "Git checkout detached",
         {"Push", "Undo last commit", "Amend"}},
        {"rewritten after the push",
         [](TestRepo& repo) {
             // Only the message changes, yet that makes another commit. The branch and its
             // upstream now each have one the other lacks, so the force push is offered although
             // no file differs.
             repo.git({"commit", "-q", "--amend", "-m", "base, reworded"});
         },
         nullptr,
         "Git checkout detached",
         {"Force push (with lease)", "Amend"}},
        {"a new branch to publish",
         [&](TestRepo& repo) {
             // The remote exists but the new branch has no upstream, so the push row is the one
             // that publishes.
             repo.git({"checkout", "-q", "-b", "fresh"});
             commit_g(repo);
         },
         nullptr,
         "Git checkout detached",
         {"Push (Publish branch)"}},
        {"changes and a message",
         [](TestRepo& repo) { repo.write("f.txt", "edited\n"); },
         "Message",
         "Commit",
         {}},
        {"changes beside a commit to push",
         [&](TestRepo& repo) {
             // Committed before the edit is made, since commit_all would otherwise take the edit
             // in and leave no changes beside the commit.
             commit_g(repo);
             repo.write("f.txt", "edited\n");
         },
         "",
         "Git checkout detached",
         {"Push", "Undo last commit", "Amend"}},
        {"a rebase stopped on a conflict",
         stop_rebase,
         nullptr,
         "Stage all",
         {"Rebase skip", "Abort rebase"}},
        {"a rebase whose conflict is resolved",
         [&](TestRepo& repo) {
             stop_rebase(repo);
             // The same stop as in the case before, with the conflict now resolved and staged.
             // That moves the first row from Stage all to Rebase continue, while skip and abort
             // stay further down.
             repo.write("f.txt", "resolved\n");
             repo.git({"add", "f.txt"});
         },
         nullptr,
         "Rebase continue",
         {"Rebase skip", "Abort rebase"}},
        {"a rebase stopped at an edit",
         [&](TestRepo& repo) {
             commit_g(repo);
             repo.git({"-c", "sequence.editor=sed -i 1s/^pick/edit/", "rebase", "-i", "HEAD~1"});
         },
         nullptr,
         "Rebase continue",
         {"Rebase skip", "Abort rebase"}},
        {"a merge stopped on a conflict",
         [](TestRepo& repo) { diverge_on_f(repo, true); },
         nullptr,
         "Stage all",
         {"Abort merge"}},
        {"a merge whose conflict is resolved",
         [](TestRepo& repo) {
             // No message is typed in this case. The page fills one in for a merge it finds, and
             // that is enough for Commit to come first once the conflict is staged.
             diverge_on_f(repo, true);
             repo.write("f.txt", "resolved\n");
             repo.git({"add", "f.txt"});
         },
         nullptr,
         "Commit",
         {"Abort merge", "Push"}},
        {"a cherry-pick stopped on a conflict",
         [](TestRepo& repo) {
             // The branches only diverge here and main stays checked out, so it is the cherry-pick
             // of other that stops on f.txt. main has a commit the remote lacks, hence the Push
             // row.
             diverge_on_f(repo, false);
             repo.git_raw({"cherry-pick", "other"});
         },
         nullptr,
         "Stage all",
         {"Push"}},
        {"a detached HEAD",
         [](TestRepo& repo) {
             repo.git({"checkout", "-q", "--detach"});
         },
         nullptr,
         "Fetch",
         {"Pull", "Amend"}},
        {"a detached HEAD with changes",
         [](TestRepo& repo) {
             repo.git({"checkout", "-q", "--detach"});
             repo.write("f.txt", "edited\n");
         },
         "",
         "Stage all",
         {"Amend"}},
        {"a branch without commits",
         [](TestRepo& repo) {
             // An orphan checkout keeps the old files in the index and on disk. Both are emptied,
             // index first, so that the branch has no commit and there is also nothing to stage or
             // commit.
             repo.git({"checkout", "-q", "--orphan", "empty"});
             repo.git({"rm", "-q", "-r", "--cached", "."});
             repo.remove("f.txt");
         },
         nullptr,
         "Fetch",
         {"Pull"}},
        {"a stash to drop",
         [](TestRepo& repo) {
             // f.txt is tracked, so the plain stash takes the edit and leaves a clean tree. The
             // first row is then the same as without a stash, and the stash rows must come later.
             repo.write("f.txt", "stashed\n");
             repo.git({"stash", "-q"});
         },
         nullptr,
         "Git checkout detached",
         {"Drop stash", "Pop stash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithRemote with;
        TestRepo& repo = with.repo;
        c.make(repo);
        GitPage& page = make_page(repo.root());
        // Set after the page has loaded, so it replaces whatever the page filled in. An empty
        // string clears the box, while a null leaves it alone.
        if (c.message) page.set_commit_message(c.message);
        const auto opened = open_palette(page);
        ASSERT_EQ(opened.size(), 1u);
        const auto rows = titles(opened[0]);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front().toStdString(), c.first);
        // Independent of the expected title above: if a case is updated to a new first row, this
        // still fails when that row is one of the harmful ones.
        EXPECT_EQ(std::find(harmful.begin(), harmful.end(), rows.front()), harmful.end());
        for (const char* title : c.further)
            EXPECT_TRUE(palette_offers(opened[0], title)) << title;
        // The page is let go while its repository is still there, and settle() finishes what it
        // left running before the repository is destroyed at the end of this round.
        page_.reset();
        settle();
    }
}

// While a merge, cherry-pick, revert or rebase waits with its conflict resolved, the palette
// offers what git does there and nothing git refuses; the branch picker does not open and says
// why instead.
TEST_F(PageTest, WhileAnOperationWaitsThePaletteOffersOnlyWhatGitDoesThere) {
    // The rows checked in every state. A title of this list that a case does not name in `offered`
    // must be absent, so adding one here makes a demand on all the cases.
    const std::vector<const char*> asked = {"Amend",         "Undo last commit",
                                            "Switch branch", "Git checkout detached",
                                            "Pull",          "Stash",
                                            "Merge branch",  "Rebase branch",
                                            "Cherry pick",   "Rebase interactive"};
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> stop; // from f.txt "ours" on main and "theirs" on other
        const char* sentence;
        std::vector<const char*> offered; // of `asked`; the others are not
    };
    const Case cases[] = {
        {"merge",
         [](TestRepo& r) {
             r.git_raw({"merge", "other"});
         },
         "A merge is in progress: commit or abort it",
         {"Stash"}},
        {"cherry-pick",
         [](TestRepo& r) {
             r.git_raw({"cherry-pick", "other"});
         },
         "A cherry-pick is in progress: commit or abort it",
         {"Undo last commit", "Stash"}},
        {"revert",
         [](TestRepo& r) {
             // The revert is aimed at the commit that wrote "ours". As f.txt has since become
             // "ours again", git cannot take the older change back cleanly and stops.
             r.write("f.txt", "ours again\n");
             r.commit_all("ours again");
             r.git_raw({"revert", "--no-edit", "HEAD~1"});
         },
         "A revert is in progress: commit or abort it",
         {"Amend", "Undo last commit", "Pull", "Stash"}},
        {"rebase",
         [](TestRepo& r) {
             // Here other is checked out and replayed on main, so "theirs" collides with "ours"
             // and the branch under the rebase is not main.
             r.git({"checkout", "-q", "other"});
             r.git_raw({"rebase", "main"});
         },
         "A rebase is in progress: continue or abort it",
         {"Stash"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WithRemote with;
        TestRepo& repo = with.repo;
        diverge_on_f(repo, false);
        c.stop(repo);
        // Each operation stopped on f.txt, so the same resolution serves them all. Staging it
        // leaves no conflict but does not end the operation, which is the state under test.
        repo.write("f.txt", "resolved\n");
        repo.git({"add", "f.txt"});
        GitPage& page = make_page(repo.root());
        const auto opened = open_palette(page);
        ASSERT_EQ(opened.size(), 1u);
        for (const char* title : asked) {
            const bool offered =
                std::find_if(c.offered.begin(), c.offered.end(), [&](const char* o) {
                    // One side is wrapped in a string_view because comparing two const char
                    // pointers would compare addresses, not text.
                    return std::string_view(o) == title;
                }) != c.offered.end();
            // Compares both ways, so a missing row and an unexpected one fail alike. For the
            // merge, Stash must be there and the other nine titles must not.
            EXPECT_EQ(palette_offers(opened[0], title), offered) << title;
        }
        // With true only the branch picker is asked for. No request may come from it; the refusal
        // arrives as a notice built from the state's sentence and a common ending.
        EXPECT_TRUE(open_palette(page, true).empty());
        ASSERT_FALSE(notices_.empty());
        EXPECT_EQ(notices_.back().title, QStringLiteral("Switch branch not started"));
        EXPECT_EQ(notices_.back().message.toStdString(),
                  std::string(c.sentence) + " before switching branches.");
        page_.reset();
        settle();
    }
}

// Skipping drops the commit a rebase stands at: the question names it, and only its answer
// skips it, as `git rebase --skip` does on a copy.
TEST_F(PageTest, RebaseSkipAsksNamingTheCommitItDrops) {
    TestRepo repo;
    TestRepo copy;
    for (TestRepo* r : {&repo, &copy}) {
        // Fixed dates, set before the first commit, let both repositories produce the same commit
        // ids. The comparison of REBASE_HEAD between them depends on that.
        r->fix_commit_dates();
        // A failed ASSERT in the helper only returns from the helper. The wrapper makes it end
        // this test too, which could otherwise go on without a stopped rebase.
        ASSERT_NO_FATAL_FAILURE(stop_topic_rebase(*r, true, {"topic one", "topic two"}));
    }
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.rebase_in_progress());
    const std::string head = repo.head();
    // REBASE_HEAD is the commit git is trying to apply, while HEAD is where the rebase has got to.
    // The question must name the first, and both must stay put until it is answered.
    const std::string stopped = repo.rev("REBASE_HEAD");

    EXPECT_EQ(page.run_command(p::RebaseSkip{}), std::nullopt);
    settle();
    ASSERT_EQ(confirms_.size(), 1u);
    // Copied out, so the request stays usable when running its answer changes confirms_.
    const ConfirmRequest asked = confirms_[0];
    EXPECT_EQ(asked.title, "Skip this commit?");
    EXPECT_EQ(asked.message,
              stopped.substr(0, 7) +
                  " \u201Ctopic one\u201D is left out of topic, and the rebase goes on without "
                  "it. Only the reflog keeps it then.");
    EXPECT_TRUE(asked.danger);
    // Unanswered, nothing is skipped.
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(repo.head(), head);
    EXPECT_EQ(repo.rev("REBASE_HEAD"), stopped);

    asked.on_confirm();
    settle();
    copy.git_raw({"rebase", "--skip"});
    EXPECT_EQ(repo.rev("REBASE_HEAD"), copy.rev("REBASE_HEAD"));
    // Compares the subject and tree of each commit, so the check is about content and does not
    // depend on the dates of commits git makes anew.
    const std::vector<std::string> log = {"log", "--format=%s %T", "HEAD"};
    EXPECT_EQ(repo.git(log), copy.git(log));
    EXPECT_TRUE(page.rebase_in_progress()); // stopped again, on "topic two"
}

// A repository in a folder whose name is not UTF-8 is offered by the palette under its name with
// the byte escaped, and switching to it opens exactly that folder: its changes, its branch, and
// the same folder again from the recent list.
TEST_F(PageTest, ARepositoryWhoseFolderNameIsNotUtf8IsSwitchedToByItsBytes) {
    git::testing::TempDir dir;
    // The byte E9 followed by a space is not valid UTF-8, since E9 has to be followed by
    // continuation bytes. The space also ends the hex escape in the literal.
    const std::string odd = dir.str() + "/caf\xE9 repo";
    std::filesystem::create_directories(odd);
    const auto in_odd = [&](std::vector<std::string> args) {
        // The name and email are given on the command line because this repository is made by hand
        // and may have no identity to commit with. Git takes -c only before the subcommand, so the
        // options go in front.
        args.insert(args.begin(), {"-c", "user.name=T", "-c", "user.email=t@e"});
        const auto out = git::run_git(odd, args);
        ASSERT_TRUE(out && out->exit_code == 0)
            << (out ? out->stderr_bytes : out.error().message());
    };
    in_odd({"init", "-q", "-b", "main"});
    git::testing::write_file(odd + "/f.txt", "base\n");
    in_odd({"add", "f.txt"});
    in_odd({"commit", "-q", "-m", "base"});
    git::testing::write_file(odd + "/f.txt", "edited\n");
    // The page is opened on another repository, so the odd one can reach the palette only through
    // the recent list.
    EXPECT_TRUE(config::record_recent_repository(odd));
    TestRepo other;
    other.write("g.txt", "g\n");
    other.commit_all("other");
    GitPage& page = make_page(other.root());
    ASSERT_EQ(page.selected_repository(), other.root());

    const auto opened = open_palette(page);
    ASSERT_EQ(opened.size(), 1u);
    // The doubled backslash makes this four visible characters, \xE9, in place of the one byte.
    // The command carries this text, and the page has to find its way back to the folder's real
    // bytes from it.
    const QString shown = QString::fromStdString(dir.str() + "/caf\\xE9 repo");
    ASSERT_TRUE(std::find(opened[0].repositories.begin(), opened[0].repositories.end(), shown) !=
                opened[0].repositories.end());
    EXPECT_EQ(page.run_command(p::SwitchRepository{shown}, {}), std::nullopt);
    settle();
    EXPECT_EQ(page.selected_repository(), odd);
    EXPECT_FALSE(page.repository_unavailable());
    // f.txt was edited after the commit, so seeing it listed as changed shows that the odd folder
    // was really read and not just selected.
    EXPECT_EQ(paths(), std::vector<std::string>{"f.txt"});
    ASSERT_TRUE(page.head_status());
    EXPECT_EQ(page.head_status()->branch, "main");
    EXPECT_EQ(config::load_recent_repositories().front(), odd);
}

TEST_F(PageTest, TheDeleteBranchListLeavesOutTheCurrentBranchWhateverThePageHasLoaded) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"branch", "feature"});
    GitPage& page = make_page(repo.root());
    ASSERT_EQ(page.head_status()->branch, "main");
    // Switched outside the program: the page has not read it yet.
    repo.git({"checkout", "-q", "feature"});
    // The lists are read from git when the palette opens. feature therefore counts as the current
    // branch although the page still holds main, and of the two branches main is the one left to
    // delete.
    const auto opened = open_palette(page);
    ASSERT_EQ(opened.size(), 1u);
    ASSERT_EQ(opened[0].deletable_branches.size(), 1u);
    EXPECT_EQ(opened[0].deletable_branches[0].name, QStringLiteral("main"));
}

TEST_F(PageTest, PaletteCommandsAreRefusedAtOnceOrRunOnThePool) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());

    // These three are refused by the return value itself: there is nothing to commit and no
    // message, no rebase to skip in and no pull request whose branch could be switched to.
    EXPECT_EQ(page.run_command(p::Commit{}), QStringLiteral("Commit command is currently disabled."));
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), QStringLiteral("No rebase in progress."));
    EXPECT_EQ(page.run_command(p::SwitchToPrBranch{}), QStringLiteral("Command not available."));

    EXPECT_EQ(page.run_command(p::CreateBranch{QStringLiteral("topic")}), std::nullopt);
    // Looked at before settle(), while the accepted command is still running in the background;
    // the branch it makes shows up only after that.
    EXPECT_TRUE(page.operation_running(Operation::PaletteCommand));
    settle();
    EXPECT_EQ(page.head_status()->branch, "topic");

    repo.write("f.txt", "work in progress\n");
    // The file was written behind the page's back. Reloading brings the change into the loaded
    // state before the stash command is judged against it.
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::Stash{std::nullopt, false}), std::nullopt);
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    // The entry carries just the index 0 and no commit id. The tests further down pick a stash
    // from the palette, where the id is filled in and decides.
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "work in progress\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, AMergeSaysWhenItChangesNothing) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // old stays at the commit main is at, so git has nothing to merge. That counts as a success
    // with a notice, not as a failure, and the breadcrumb is recorded as for a merge that did
    // something.
    repo.git({"branch", "old"});
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("old"), false}}), std::nullopt);
    settle();
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Already up to date"));
    EXPECT_EQ(notices_[0].message, QStringLiteral("main already has every commit of old."));
    EXPECT_TRUE(shown_.empty());
    EXPECT_NE(recorded_.breadcrumb("Merge succeeded"), nullptr);
}

TEST_F(PageTest, AMergeWithConflictsFillsTheMessageAndReportsAnExpectedConflict) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, false);
    GitPage& page = make_page(repo.root());
    // The branch changed outside since the page last read it: the message names the branch the
    // merge went into.
    repo.git({"checkout", "-q", "-b", "side"});
    // Makes sure the page still holds the old branch. If it had already read side, the message
    // checked below would not show where the branch name comes from.
    ASSERT_EQ(page.head_status()->branch, "main");
    EXPECT_EQ(page.run_command(p::MergeBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    EXPECT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.commit_message(), "Merge branch 'other' into side");
    // A conflict is recorded as an expected outcome under the operation's key, and nothing goes to
    // shown_. The user gets the conflicted file opened and the message filled in.
    ASSERT_EQ(recorded_.expected.size(), 1u);
    EXPECT_EQ(std::get<0>(recorded_.expected[0]), "git.merge");
    EXPECT_EQ(page.selected_file(), "f.txt");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, RebaseAndSkipThatStopOnConflictsOpenTheFileFillTheMessageAndMarkForcePushAtTheEnd) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // topic gets two commits that each collide with main on f.txt. The rebase stops at "topic
    // one", the first skip moves on to "topic two", and the second skip has nothing left to apply
    // and ends the rebase.
    diverge_topic(repo, {"topic one", "topic two"});
    // The topic branch has an upstream, so a rewritten history waits for a force push.
    repo.git({"init", "-q", "--bare", remote.str()});
    repo.git({"remote", "add", "origin", remote.str()});
    // Both topic commits are on the remote. Once the rebase has dropped them, origin/topic holds
    // commits the local branch lacks, and that is what makes the force push pending.
    repo.git({"push", "-q", "-u", "origin", "topic"});
    GitPage& page = make_page(repo.root());

    struct Step {
        ui::GitPageCommand command;
        const char* breadcrumb;
        const char* key;
        const char* message; // the commit being applied where the rebase stopped
    };
    const Step stops[] = {
        {p::RebaseBranch{{QStringLiteral("main"), false}}, "Rebase has conflicts", "git.rebase", "topic one"},
        {p::RebaseSkip{}, "Skip rebase blocked by conflicts", "git.rebase.skip", "topic two"},
    };
    // A skip drops the commit the rebase stands at: it asks first.
    const auto confirm_skip = [&] {
        ASSERT_EQ(confirms_.size(), 1u);
        // The function is copied before the list is cleared, since clearing destroys the request
        // that holds it. The list is emptied before the call, so a question that came up during
        // the skip would be left for the next check to find.
        const auto confirm = confirms_.back().on_confirm;
        confirms_.clear();
        confirm();
        settle();
    };
    for (const auto& step : stops) {
        SCOPED_TRACE(step.breadcrumb);
        shown_.clear();
        // Starts the record afresh, so that the single expected entry and the breadcrumbs belong
        // to this step. It is not cleared after the last step, and the check after the loop reads
        // what the first skip left.
        recorded_ = {};
        EXPECT_EQ(page.run_command(step.command), std::nullopt);
        settle();
        if (std::holds_alternative<p::RebaseSkip>(step.command)) {
            ASSERT_NO_FATAL_FAILURE(confirm_skip());
        }
        EXPECT_TRUE(shown_.empty()); // a stop on a conflict is no failure
        EXPECT_TRUE(page.rebase_in_progress());
        EXPECT_FALSE(page.status_message());
        EXPECT_EQ(page.selected_file(), "f.txt");
        EXPECT_EQ(page.commit_message(), step.message);
        const auto* crumb = recorded_.breadcrumb(step.breadcrumb);
        ASSERT_NE(crumb, nullptr);
        EXPECT_EQ(crumb->at("file"), crash::JsonValue("f.txt"));
        ASSERT_EQ(recorded_.expected.size(), 1u);
        EXPECT_EQ(std::get<0>(recorded_.expected[0]), step.key);
        // The second element says what kind of outcome it was. A stop on a conflict must be filed
        // as expected, with nothing among the unexpected ones.
        EXPECT_EQ(std::get<1>(recorded_.expected[0]), "conflict");
        EXPECT_TRUE(recorded_.unexpected.empty());
        // The branch is not moved until the rebase ends, so there is no rewritten history to push
        // while it is stopped.
        EXPECT_FALSE(page.force_push_pending());
    }
    EXPECT_NE(recorded_.breadcrumb("Skip rebase started"), nullptr);

    // The last skip ends the rebase: the branch was rewritten and needs a force push.
    EXPECT_EQ(page.run_command(p::RebaseSkip{}), std::nullopt);
    settle();
    ASSERT_NO_FATAL_FAILURE(confirm_skip());
    EXPECT_TRUE(shown_.empty());
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_NE(recorded_.breadcrumb("Skip rebase succeeded"), nullptr);
    EXPECT_TRUE(page.force_push_pending());
    EXPECT_TRUE(page.can_force_push());
}

TEST_F(PageTest, FailedPaletteCommandsAreTitledByWhatTheyDid) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    // The tag, the commit and the branch do not exist. The commit is given as a full 40-digit id,
    // which is well formed, so in each case it is git that fails and not a check made before it
    // runs.
    const std::pair<ui::GitPageCommand, const char*> cases[] = {
        {p::CheckoutDetached{QStringLiteral("no-such-tag")}, "Checkout failed"},
        {p::CherryPick{{QStringLiteral("0123456789abcdef0123456789abcdef01234567")}}, "Cherry-pick failed"},
        {p::RebaseBranch{{QStringLiteral("no-such-branch"), false}}, "Rebase failed"},
    };
    for (const auto& [command, title] : cases) {
        SCOPED_TRACE(title);
        shown_.clear();
        // nullopt means the command was accepted, not that it worked. The failure arrives after
        // settle(), as the one entry in shown_.
        EXPECT_EQ(page.run_command(command), std::nullopt);
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title.toStdString(), title);
    }
}

// Each palette command runs to its end, lets the page's busy state go after a success and
// after a failure, and leaves the repository and its file:// remote as git would.
TEST_F(PageTest, PaletteGitCommandsDoTheirWorkAndLetTheBusyStateGoEitherWay) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    const std::string base = repo.commit_all("base");
    repo.git({"init", "-q", "--bare", "-b", "main", remote.str()});
    repo.git({"remote", "add", "origin", "file://" + remote.str()});
    repo.git({"push", "-q", "-u", "origin", "main"});
    // The commit to pick adds a new file on a side branch, so picking it onto main later cannot
    // conflict.
    repo.git({"checkout", "-q", "-b", "side"});
    repo.write("picked.txt", "picked\n");
    const std::string picked = repo.commit_all("to pick");
    repo.git({"checkout", "-q", "main"});
    GitPage& page = make_page(repo.root());

    // Runs a command that is not refused (confirming its question when it asks one, which
    // `asks` expects) and waits for it; true when it showed no failure.
    const auto run = [&](const ui::GitPageCommand& command, bool asks = false) {
        shown_.clear();
        confirms_.clear();
        EXPECT_EQ(page.run_command(command), std::nullopt);
        settle();
        // An unexpected question fails the check here but is still confirmed below, so that the
        // following steps find the repository in the state they build on.
        EXPECT_EQ(confirms_.size(), asks ? 1u : 0u);
        if (!confirms_.empty()) {
            confirms_[0].on_confirm();
            settle();
        }
        EXPECT_FALSE(page.operation_running(Operation::PaletteCommand));
        EXPECT_FALSE(page.remote_operation_running());
        EXPECT_FALSE(page.mutating_operation().has_value());
        return shown_.empty();
    };
    const auto remote_has = [&](const std::string& branch) {
        // Asks the bare remote itself, not the local origin/ refs, which could be out of date.
        // With the full refs/heads/ name, no tag or other ref of that name can match.
        return git::run_git(remote.str(), {"rev-parse", "-q", "--verify", "refs/heads/" + branch})->exit_code == 0;
    };

    // A branch is made, published, deleted on the remote, refused while checked out, then deleted.
    ASSERT_TRUE(run(p::CreateBranch{QStringLiteral("topic")}));
    EXPECT_EQ(page.head_status()->branch, "topic");
    ASSERT_TRUE(run(p::Push{}));
    EXPECT_TRUE(remote_has("topic"));
    ASSERT_TRUE(run(p::DeleteBranch{{QStringLiteral("origin/topic"), true}}, true));
    EXPECT_FALSE(remote_has("topic"));
    // Creating topic also checked it out, and git does not delete a branch that is checked out.
    // Only the remote's copy is gone by now, so this has to fail, and the local branch survives
    // until main is switched to.
    EXPECT_FALSE(run(p::DeleteBranch{{QStringLiteral("topic"), false}}));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Delete branch failed"));
    page.switch_branch({"main", false});
    settle();
    // topic is at the same commit as main, so nothing would be lost and no question is expected.
    ASSERT_TRUE(run(p::DeleteBranch{{QStringLiteral("topic"), false}}));
    EXPECT_EQ(repo.git_raw({"rev-parse", "-q", "--verify", "refs/heads/topic"}).exit_code, 1);

    // Cherry-pick, then a detached checkout and back.
    ASSERT_TRUE(run(p::CherryPick{{QString::fromStdString(picked)}}));
    EXPECT_EQ(repo.read("picked.txt"), "picked\n");
    // base is the commit before the pick, so picked.txt has to vanish from the folder. With no
    // branch checked out, the page gives "HEAD" as the branch name.
    ASSERT_TRUE(run(p::CheckoutDetached{QString::fromStdString(base)}));
    EXPECT_EQ(page.head_status()->branch, "HEAD");
    EXPECT_FALSE(repo.exists("picked.txt"));
    page.switch_branch({"main", false});
    settle();

    // Stash push, apply, drop; applying a stash that is not there fails.
    repo.write("f.txt", "work in progress\n");
    page.reload_status();
    settle();
    ASSERT_TRUE(run(p::Stash{QStringLiteral("wip"), false}));
    EXPECT_EQ(repo.read("f.txt"), "base\n");
    // Applying leaves the stash in the list, which is why there is still one for the next step to
    // drop.
    ASSERT_TRUE(run(p::ApplyStash{{QString(), QString(), 0}}));
    EXPECT_EQ(repo.read("f.txt"), "work in progress\n");
    ASSERT_TRUE(run(p::DropStash{{QString(), QString(), 0}}, true));
    EXPECT_EQ(repo.git({"stash", "list"}), "");
    // The list is empty by now, so index 3 names no stash and the command fails only once it runs.
    EXPECT_FALSE(run(p::ApplyStash{{QString(), QString(), 3}}));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Apply stash failed"));

    // A rebase that stops on a conflict is skipped; another is aborted.
    repo.git({"checkout", "-q", "--", "f.txt"});
    repo.git({"checkout", "-q", "-b", "conflicting", base});
    repo.write("f.txt", "conflicting\n");
    repo.commit_all("conflicting");
    repo.git({"checkout", "-q", "main"});
    repo.write("f.txt", "main\n");
    const std::string main_tip = repo.commit_all("main");
    repo.git({"checkout", "-q", "conflicting"});
    page.reload_status();
    settle();
    // The result is not checked because the rebase is meant to stop on f.txt; the next line proves
    // that it did. The helper still checks that the busy state was let go.
    run(p::RebaseBranch{{QStringLiteral("main"), false}});
    ASSERT_TRUE(page.rebase_in_progress());
    ASSERT_TRUE(run(p::RebaseSkip{}, true));
    EXPECT_FALSE(page.rebase_in_progress());
    // The branch had one commit of its own and it was skipped, so the branch ends exactly at
    // main's tip.
    EXPECT_EQ(repo.head(), main_tip);
    // Puts the branch back at base with a new conflicting commit. The abort has to return to that
    // commit, which tells it apart from the skip above.
    repo.git({"reset", "-q", "--hard", base});
    repo.write("f.txt", "conflicting again\n");
    const std::string again = repo.commit_all("conflicting again");
    page.reload_status();
    settle();
    run(p::RebaseBranch{{QStringLiteral("main"), false}});
    ASSERT_TRUE(page.rebase_in_progress());
    ASSERT_TRUE(run(p::AbortRebase{}, true));
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_FALSE(page.operation_running(Operation::AbortRebase));
    EXPECT_EQ(repo.head(), again);
}

TEST_F(PageTest, ABranchDeletionThatWouldLoseWorkAsksFirstAndEveryDeletionGivesTheTip) {
    git::testing::TempDir remote;
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"init", "-q", "--bare", "-b", "main", remote.str()});
    repo.git({"remote", "add", "origin", remote.str()});
    repo.git({"branch", "merged"});
    repo.git({"checkout", "-q", "-b", "unmerged"});
    repo.write("u.txt", "u\n");
    const std::string unmerged = repo.commit_all("Unmerged work");
    repo.git({"checkout", "-q", "-b", "shared", "main"});
    repo.write("s.txt", "s\n");
    const std::string shared = repo.commit_all("Shared work");
    repo.git({"push", "-q", "origin", "main", "shared"});
    repo.git({"fetch", "-q", "origin"});
    repo.git({"checkout", "-q", "main"});
    // Forced, as main does not contain the commit. With the local branch gone, origin/shared is
    // the only ref here that still holds it, which is what the question's "on no other branch
    // here" reports.
    repo.git({"branch", "-D", "shared"});
    GitPage& page = make_page(repo.root());
    // The folder is a parameter because a remote branch has to be looked up in the remote itself,
    // while local ones are looked up in the work repository.
    const auto exists = [&](const std::string& dir, const std::string& ref) {
        return git::run_git(dir, {"rev-parse", "-q", "--verify", ref})->exit_code == 0;
    };

    struct Case {
        git::BranchInfo branch;
        std::string tip;
        std::string title;   // of the question; empty: none is asked
        std::string message; // of the question
        std::string notice;
        std::string ref; // in `dir`
        std::string dir;
    };
    const std::string unmerged_short = unmerged.substr(0, 7);
    const std::string shared_short = shared.substr(0, 7);
    // merged is at main's commit and goes without a question. unmerged and origin/shared each hold
    // a commit no other branch has, so they ask first. Every notice gives the first seven digits
    // of the old tip, from which the branch can be made again.
    const Case cases[] = {
        {{"merged", false}, repo.rev("merged"), "", "", "Deleted branch merged (was " + repo.rev("merged").substr(0, 7) + ").",
         "refs/heads/merged", repo.root()},
        {{"unmerged", false}, unmerged, "Delete branch unmerged?",
         "Its tip, " + unmerged_short + " \u201CUnmerged work\u201D, is on no other branch.",
         "Deleted branch unmerged (was " + unmerged_short + ").", "refs/heads/unmerged", repo.root()},
        {{"origin/shared", true}, shared, "Delete remote branch origin/shared?",
         "This deletes it on origin for everyone. Its tip is " + shared_short +
             " \u201CShared work\u201D, on no other branch here.",
         "Deleted remote branch origin/shared (was " + shared_short + ").", "refs/heads/shared", remote.str()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.branch.name);
        const auto run = [&] {
            confirms_.clear();
            notices_.clear();
            EXPECT_EQ(page.run_command(p::DeleteBranch{{QString::fromStdString(c.branch.name), c.branch.is_remote}}),
                      std::nullopt);
            settle();
        };
        run();
        if (!c.title.empty()) {
            // Cancelled: nothing goes. Asked again and confirmed: the branch goes.
            ASSERT_EQ(confirms_.size(), 1u);
            EXPECT_EQ(confirms_[0].title, c.title);
            EXPECT_EQ(confirms_[0].message, c.message);
            EXPECT_TRUE(confirms_[0].danger);
            EXPECT_TRUE(exists(c.dir, c.ref));
            EXPECT_TRUE(notices_.empty());
            run();
            ASSERT_EQ(confirms_.size(), 1u);
            confirms_[0].on_confirm();
            settle();
        } else {
            EXPECT_TRUE(confirms_.empty());
        }
        EXPECT_FALSE(exists(c.dir, c.ref));
        ASSERT_EQ(notices_.size(), 1u);
        EXPECT_EQ(notices_[0].kind, NoticeKind::Success);
        EXPECT_EQ(notices_[0].message.toStdString(), c.notice);
        EXPECT_TRUE(shown_.empty());
        EXPECT_FALSE(page.mutating_operation());
    }
}

// Dropping a stash asks, naming it; the stash goes by its id, wherever newer stashes moved it,
// and the notice gives that id, with which it can still be applied.
TEST_F(PageTest, DroppingAStashAsksNamingItAndSaysWhatWasDropped) {
    TestRepo repo;
    stash_one(repo, "older\n", "older work");
    GitPage& page = make_page(repo.root());
    // Picked while it is stash@{0}. From here on the test keeps this entry as a user's open
    // palette would, although the list changes underneath it.
    const ui::PaletteStash older = only_stash(open_palette(page), repo);
    const std::string id = older.detail.toStdString();

    EXPECT_EQ(page.run_command(p::DropStash{older}), std::nullopt);
    // Checked before settle(): the question is already there when run_command returns.
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Drop stash@{0}?");
    EXPECT_EQ(confirms_[0].message,
              "Its changes, \u201COn main: older work\u201D (" + id.substr(0, 7) + "), are deleted with it.");
    EXPECT_EQ(confirms_[0].confirm_label, "Drop stash");
    EXPECT_TRUE(confirms_[0].danger);
    settle();
    EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), id); // asked, not dropped

    // A newer stash made since moves it to stash@{1}: that one goes, not the newer.
    repo.write("f.txt", "newer\n");
    repo.git({"stash", "push", "-q", "-m", "newer work"});
    const std::string newer = repo.rev("stash@{0}");
    // The newer stash took over stash@{0} and moved the picked one to stash@{1}. The question
    // named stash@{0}, but the drop goes by the id, and the notice gives the position the stash
    // really had.
    confirms_[0].on_confirm();
    settle();
    EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), newer);
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].kind, NoticeKind::Success);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Stash dropped"));
    EXPECT_EQ(notices_[0].message.toStdString(), "Dropped stash@{1} (was " + id + ").");
    // Dropping removes only the entry in the list. The commit stays in the repository until git
    // cleans up, so applying by the full id from the notice still works.
    EXPECT_EQ(repo.git({"stash", "apply", "-q", id}), ""); // what it takes to get it back
    EXPECT_TRUE(shown_.empty());

    repo.git({"checkout", "-q", "--", "f.txt"});
    // Gone already: nothing else is dropped, and the failure says so.
    notices_.clear();
    // The same answer is given a second time. Its id is no longer in the list, so the command must
    // fail and must not fall back on the position, where the newer stash now is.
    confirms_[0].on_confirm();
    settle();
    EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), newer);
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Drop stash failed"));
    EXPECT_EQ(shown_[0].message, QStringLiteral("The stash is no longer there."));
}

// Apply and Pop act on the stash picked in the palette, by its id: a stash made meanwhile moves
// it to stash@{1}, and one that is gone is said to be, with nothing applied or dropped.
TEST_F(PageTest, ApplyingAndPoppingActOnThePickedStashWhereverItMoved) {
    struct Case {
        const char* name;
        bool pop;
        bool gone;
    };
    const Case cases[] = {{"apply", false, false},
                          {"pop", true, false},
                          {"apply of a dropped stash", false, true},
                          {"pop of a dropped stash", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        stash_one(repo, "picked\n", "picked work");
        GitPage& page = make_page(repo.root());
        const ui::PaletteStash picked = only_stash(open_palette(page), repo);

        // The newer stash changes g.txt and the picked one f.txt, so the content of the two files
        // tells which stash was applied.
        repo.write("g.txt", "newer\n");
        repo.git({"stash", "push", "-q", "-m", "newer work"});
        const std::string newer = repo.rev("stash@{0}");
        // The picked stash has moved to stash@{1}, so this removes it and leaves the newer one at
        // the index the picked entry remembers.
        if (c.gone) repo.git({"stash", "drop", "-q", "stash@{1}"});
        shown_.clear();
        // Both branches of the conditional are wrapped in the command type, as it needs a common
        // type for the two.
        const ui::GitPageCommand command = c.pop ? ui::GitPageCommand(p::PopStash{picked})
                                                 : ui::GitPageCommand(p::ApplyStash{picked});
        EXPECT_EQ(page.run_command(command), std::nullopt);
        settle();
        EXPECT_EQ(repo.read("g.txt"), "base\n"); // the newer stash is never applied
        if (c.gone) {
            ASSERT_EQ(shown_.size(), 1u);
            EXPECT_EQ(shown_[0].title, c.pop ? QStringLiteral("Pop stash failed")
                                             : QStringLiteral("Apply stash failed"));
            EXPECT_EQ(shown_[0].message, QStringLiteral("The stash is no longer there."));
            EXPECT_EQ(repo.read("f.txt"), "base\n");
            EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), newer);
            continue;
        }
        EXPECT_TRUE(shown_.empty());
        EXPECT_EQ(repo.read("f.txt"), "picked\n");
        // The list runs from the newest down. An apply keeps both, newer first and then the picked
        // one; a pop leaves only the newer.
        const std::string kept = c.pop ? newer : newer + "\n" + picked.detail.toStdString();
        EXPECT_EQ(repo.git({"stash", "list", "--format=%H"}), kept);
    }
}

TEST_F(PageTest, APopThatStopsOnConflictsKeepsTheStashSaysSoAndOpensTheFile) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.write("f.txt", "stashed\n");
    repo.git({"stash", "-q"});
    // The stash and this commit both change f.txt from "base", so the pop cannot merge them. Git
    // then leaves the stash in the list, which the page reports as a warning and not as a failure.
    repo.write("f.txt", "committed\n");
    repo.commit_all("committed");
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_TRUE(shown_.empty());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].kind, NoticeKind::Warning);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Stash kept"));
    EXPECT_NE(repo.git({"stash", "list"}), "");
    EXPECT_EQ(page.selected_file(), "f.txt");
    ASSERT_EQ(page.status_entries().size(), 1u);
    EXPECT_EQ(page.status_entries()[0].kind, git::ChangeKind::Conflicted);

    // A pop without conflicts says nothing and the stash goes.
    repo.git({"reset", "-q", "--hard"});
    repo.write("g.txt", "g\n");
    // Added first because an untracked file would not go into a plain stash.
    repo.git({"add", "g.txt"});
    repo.git({"stash", "-q"});
    notices_.clear();
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::PopStash{{QString(), QString(), 0}}), std::nullopt);
    settle();
    EXPECT_TRUE(notices_.empty());
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(repo.git({"stash", "list"}).find("stash@{1}"), std::string::npos);
}

TEST_F(PageTest, AbortingARebaseAsksOnlyWhenResolutionsOrEditsWouldGo) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_topic(repo);
    const std::string topic = repo.head();
    GitPage& page = make_page(repo.root());
    EXPECT_EQ(page.run_command(p::RebaseBranch{{QStringLiteral("main"), false}}), std::nullopt);
    settle();
    ASSERT_TRUE(page.rebase_in_progress());

    // The conflicted file, resolved or not, would be thrown away: the abort asks.
    repo.write("f.txt", "resolved\n");
    // The page judges what an abort would throw away from the status it has loaded, so the outside
    // edit is read in first.
    page.reload_status();
    settle();
    EXPECT_EQ(page.run_command(p::AbortRebase{}), std::nullopt);
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Abort rebase?");
    EXPECT_EQ(confirms_[0].confirm_label, "Abort rebase");
    // The question is left unanswered. The rebase and the resolved file must still be there after
    // all background work has finished.
    settle();
    EXPECT_TRUE(page.rebase_in_progress());
    EXPECT_EQ(repo.read("f.txt"), "resolved\n");

    // With nothing but an untracked file (which the abort keeps), nothing is lost: no question.
    repo.git({"reset", "-q", "--hard"});
    repo.write("notes.txt", "mine\n");
    page.reload_status();
    settle();
    confirms_.clear();
    page.abort_rebase();
    // Checked before settle() as well, since the earlier question was already there when the call
    // returned.
    EXPECT_TRUE(confirms_.empty());
    settle();
    EXPECT_FALSE(page.rebase_in_progress());
    EXPECT_EQ(repo.head(), topic);
    EXPECT_EQ(repo.read("notes.txt"), "mine\n");
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PageTest, CheckoutDetachedIsRefusedWhereItIsNotOfferedAndASwitchFailureIsTitledAsACommand) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    // The tag exists, so the refusal below comes from the merge in progress and not from a missing
    // target.
    repo.git({"tag", "v1"});
    diverge_on_f(repo, true);
    GitPage& page = make_page(repo.root());
    ASSERT_TRUE(page.merge_in_progress());
    EXPECT_EQ(page.run_command(p::CheckoutDetached{QStringLiteral("v1")}),
              QStringLiteral("Checkout detached is currently disabled."));
    // A refused command must not have started anything, so there is no operation to wait for and
    // the branch is unchanged.
    EXPECT_FALSE(page.mutating_operation());
    EXPECT_EQ(page.head_status()->branch, "main");

    // The conflicted file stands in the way of the switch.
    EXPECT_EQ(page.run_command(p::SwitchBranch{{QStringLiteral("other"), false}}), std::nullopt);
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Switch branch failed"));
    // The branch select's own switch names the branch.
    shown_.clear();
    // The same failure reached by another way in: the palette's command titles it by the command,
    // this call by the branch. A change to the shared switch has to keep both titles.
    page.switch_branch({"other", false});
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].title, QStringLiteral("Failed to switch to other"));
}

} // namespace
} // namespace nubex::workspace::git_page
