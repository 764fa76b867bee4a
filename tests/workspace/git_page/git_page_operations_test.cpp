/*
 * Drives a GitPage against real test repositories and checks what its operations leave in the work
 * tree, the index and the history, and what the page shows, asks and records meanwhile. A test
 * typically prepares files and commits, makes a page on the repository, calls an operation, and
 * reads the outcome after settle(), since operations finish after the call that starts them
 * returns. The page's output lands in members of the fixture: failures in shown_, refusals to
 * start in notices_, questions in confirms_ and unsaved_, breadcrumbs and error reports in
 * recorded_. A question does nothing until the test calls its callback, so a test can check the
 * state before and after the answer. Where Git itself defines the right result, the test runs git
 * and compares.
 */
#include <filesystem>

#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// A repository with one commit: a.txt, b.txt.
struct TwoFiles {
    TestRepo repo;
    TwoFiles() {
        repo.write("a.txt", "a\n");
        repo.write("b.txt", "b\n");
        // The commit makes both files tracked, so a later write to one of them is a modification
        // and not an untracked file.
        repo.commit_all("base");
    }
};

// Searches the listed rows for the path. A path that is not listed records a test failure but
// still returns Unstaged, so the test runs on; a caller that expects Unstaged cannot pass by
// accident, because the failure is already recorded.
git::StageState stage_of(const GitPage& page, const std::string& path) {
    for (const auto& e : page.status_entries())
        if (e.path == path) return e.stage;
    ADD_FAILURE() << path << " is not listed";
    return git::StageState::Unstaged;
}

TEST_F(PageTest, StagingAndUnstagingAFileRecordTheirStepsAndReload) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(fx.repo.root());

    page.stage_file("a.txt");
    // The flag is read before settle(): it must be set by the call itself, while the work is still
    // under way.
    EXPECT_TRUE(page.operation_running(Operation::StageFile));
    settle();
    EXPECT_FALSE(page.operation_running(Operation::StageFile));
    EXPECT_EQ(stage_of(page, "a.txt"), git::StageState::Staged);
    EXPECT_NE(recorded_.breadcrumb("Stage file started"), nullptr);
    EXPECT_EQ(recorded_.breadcrumb("Stage file started")->at("file"), crash::JsonValue("a.txt"));
    EXPECT_NE(recorded_.breadcrumb("Stage file succeeded"), nullptr);

    // Started only after settle(), because a second operation is refused while one is running.
    page.unstage_file("a.txt");
    settle();
    EXPECT_EQ(stage_of(page, "a.txt"), git::StageState::Unstaged);
    EXPECT_NE(recorded_.breadcrumb("Unstage file succeeded"), nullptr);
    // Success is told by breadcrumbs and the reloaded rows alone; a notification here would mean
    // that something failed.
    EXPECT_TRUE(shown_.empty());
}

// A file only meant to be added (git add -N) is a change of the work tree: the commit of what is
// staged leaves it out, as git commit does, and with nothing staged the page's commit takes it
// with its text, as git commit -a does.
TEST_F(PageTest, AnIntentToAddIsCommittedOnlyWithItsTextAsGitCommitsIt) {
    // Brings a repository to the state under test. It runs once for the page's repository and once
    // for git's, so any difference at the end comes from the commit and not from the setup.
    const auto prepared = [](TestRepo& repo, bool stage_other) {
        repo.write("a.txt", "a\n");
        repo.commit_all("base");
        repo.write("ita.txt", "text\n");
        repo.git({"add", "-N", "ita.txt"});
        if (!stage_other) return;
        repo.write("a.txt", "edited\n");
        repo.git({"add", "a.txt"});
    };
    struct Case {
        const char* name;
        bool stage_other;
        // The git command line whose result the page's commit must match; it runs in the second
        // repository only.
        std::vector<std::string> git_commit;
    };
    for (const Case& c : {Case{"beside a staged file", true, {"commit", "-q", "-m", "Commit"}},
                          Case{"alone", false, {"commit", "-q", "-a", "-m", "Commit"}}}) {
        SCOPED_TRACE(c.name);
        TestRepo ours, theirs;
        prepared(ours, c.stage_other);
        prepared(theirs, c.stage_other);
        GitPage& page = make_page(ours.root());
        // Pins the starting point. With stage_other the rows are a.txt, staged, and ita.txt,
        // unstaged; without it ita.txt stands alone, which is the case where nothing is staged.
        ASSERT_EQ(git::testing::describe_status(page.status_entries()),
                  std::string(c.stage_other ? "a.txt Staged Modified\n" : "") + "ita.txt Unstaged Added\n");
        page.set_commit_message("Commit");
        page.commit();
        settle();
        theirs.git(c.git_commit);
        // Compares trees and not commit ids, which also depend on author and time. ls-tree -r
        // prints mode, blob id and path, so equal output means the same files with the same
        // content.
        EXPECT_EQ(ours.git({"ls-tree", "-r", "HEAD"}), theirs.git({"ls-tree", "-r", "HEAD"}));
        // The tree does not show what stayed behind in the index or work tree, so the status is
        // compared too: beside a staged file, ita.txt must still be waiting as intended to be
        // added.
        EXPECT_EQ(ours.git({"status", "--porcelain"}), theirs.git({"status", "--porcelain"}));
        EXPECT_TRUE(shown_.empty());
    }
}

// Restore on a submodule row says what it does to the submodule, and does it: the checkout goes
// back to the commit the repository records, and the row goes.
TEST_F(PageTest, RestoringASubmoduleChecksOutItsRecordedCommit) {
    TestRepo sub, top;
    sub.write("f.txt", "in the submodule\n");
    sub.commit_all("sub");
    top.write("top.txt", "top\n");
    // Git refuses by default to clone a submodule over the file protocol, and the source here is a
    // local folder, so the protocol is allowed for this one command.
    top.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.root(), "sm1"});
    top.commit_all("add the submodule");
    top.write("sm1/f.txt", "newer\n");
    // Committing inside sm1 moves its HEAD past the commit that top records, which is what makes
    // sm1 a modified row in top. The identity is given on the command line because a fresh clone
    // does not take over the local configuration of its source.
    top.git({"-C", top.root() + "/sm1", "-c", "user.name=T", "-c", "user.email=t@e", "commit", "-q",
             "-am", "newer"});
    GitPage& page = make_page(top.root());
    ASSERT_EQ(paths(), std::vector<std::string>{"sm1"});
    page.confirm_discard_file("sm1", git::ChangeKind::Modified);
    // An assertion that stops the test, as the next lines index into the list.
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Restore submodule?");
    EXPECT_EQ(confirms_[0].message,
              "Check out in sm1 the commit this repository records for it, discarding the "
              "changes to its files? Files it does not track stay.");
    confirms_[0].on_confirm();
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    // HEAD:sm1 names the commit id stored for the submodule in top's tree. Equality shows that the
    // checkout really moved back, and not merely that the row disappeared.
    EXPECT_EQ(top.git({"-C", top.root() + "/sm1", "rev-parse", "HEAD"}),
              top.git({"rev-parse", "HEAD:sm1"}));
    EXPECT_TRUE(shown_.empty());
}

// A rename is one row, and every operation on the row takes both its paths: no "D old.txt"
// stays behind staged, and nothing of it is left after a restore.
TEST_F(PageTest, ARenameRowIsStagedUnstagedAndRestoredWithBothItsPaths) {
    TestRepo repo;
    repo.write("old.txt", "a file long enough to be found again after its rename\n");
    repo.write("kept.txt", "kept\n");
    repo.commit_all("base");
    repo.git({"mv", "old.txt", "new.txt"});
    GitPage& page = make_page(repo.root());
    // Reads the rows anew at each call, so the same lambda serves after every step.
    const auto listed = [&] { return git::testing::describe_status(page.status_entries()); };
    ASSERT_EQ(listed(), "new.txt <- old.txt Staged Renamed\n");

    page.unstage_file("new.txt");
    settle();
    EXPECT_EQ(listed(), "new.txt <- old.txt Unstaged Renamed\n");
    // Nothing may remain in the index. Unstaging only new.txt would leave the deletion of old.txt
    // staged, and old.txt would be printed here.
    EXPECT_EQ(repo.git({"diff", "--cached", "--name-only"}), "");
    page.stage_file("new.txt");
    settle();
    EXPECT_EQ(listed(), "new.txt <- old.txt Staged Renamed\n");
    // Git reports a single R entry only if the index holds both halves of the rename; with new.txt
    // alone staged it would list an addition and an unstaged deletion.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "R  old.txt -> new.txt");

    // Only the new path is passed. The page has to find the old one itself, bring old.txt back and
    // remove new.txt.
    page.restore_file("new.txt", git::ChangeKind::Renamed);
    settle();
    EXPECT_EQ(listed(), "");
    EXPECT_TRUE(repo.exists("old.txt"));
    EXPECT_FALSE(repo.exists("new.txt"));

    // Restore all undoes a rename made in the work tree alone, staged and not.
    std::filesystem::rename(repo.abs("old.txt"), repo.abs("moved.txt"));
    // git mv also changes the index, while the plain rename above touches the disk alone. This
    // gives one staged and one unstaged rename for a single restore to undo.
    repo.git({"mv", "kept.txt", "kept2.txt"});
    page.reload_status();
    settle();
    ASSERT_EQ(listed(), "kept2.txt <- kept.txt Staged Renamed\nmoved.txt <- old.txt Unstaged Renamed\n");
    page.restore_all();
    settle();
    EXPECT_EQ(listed(), "");
    // Asks git as well as the page: an empty status means that neither the index nor the work tree
    // keeps a trace, untracked files included.
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

TEST_F(PageTest, ARunningOperationIsNeitherCancelledByReloadsNorByTheNextOperation) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    fx.repo.write("b.txt", "edited\n");
    GitPage& page = make_page(fx.repo.root());

    page.stage_file("a.txt");
    // A reload in the middle of the operation must not cancel it; the staged row and the single
    // success breadcrumb below prove that it ran to its end.
    page.reload_status();
    page.stage_file("b.txt"); // refused while the first runs
    // The first operation keeps its place; the refused call has not replaced it.
    EXPECT_EQ(page.mutating_operation(), Operation::StageFile);
    tick();
    settle();
    EXPECT_FALSE(page.mutating_operation());
    EXPECT_EQ(stage_of(page, "a.txt"), git::StageState::Staged);
    // The refused call is dropped, not queued: b.txt is still unstaged after everything has
    // settled.
    EXPECT_EQ(stage_of(page, "b.txt"), git::StageState::Unstaged);
    const auto messages = recorded_.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Stage file succeeded"), 1);
    // A refusal to start is a notice and not a failure, so it arrives in notices_ with its own
    // title.
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].title, QStringLiteral("Stage file not started"));
}

TEST_F(PageTest, AFailureIsReadAndReportedAsItsTextAloneWithoutLibgit2sClassCodeOrCauses) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(fx.repo.root());
    // Git takes the index by creating this file and fails if it already exists, so an empty file
    // is enough to make the write of the index fail.
    fx.repo.write(".git/index.lock", ""); // another git is at work
    page.stage_file("a.txt");
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    const std::string shown = shown_[0].message.toStdString();
    EXPECT_NE(shown.find("lock"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("class="), std::string::npos) << shown;
    EXPECT_EQ(shown.find("code="), std::string::npos) << shown;
    const auto* failed = recorded_.breadcrumb("Stage file failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(crash::to_json(failed->at("error")).find("class="), std::string::npos);
    // The report carries an error made from the breadcrumb's text: no causes or details.
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    // The second element of a report is its text. It must equal the breadcrumb's error, so that
    // the two can be matched and neither says more than the other.
    EXPECT_EQ(crash::JsonValue(std::get<1>(recorded_.unexpected[0])), failed->at("error"));
    EXPECT_EQ(std::get<1>(recorded_.unexpected[0]).find("code="), std::string::npos);
}

TEST_F(PageTest, PathsInTitlesAndQuestionsShowCharactersThatWouldHideOrDisguiseThem) {
    TwoFiles fx;
    // Holds a right-to-left override, U+202E, and a zero-width space, U+200B, as UTF-8 bytes. A \x
    // escape runs on through every hex digit that follows, and these end properly only because t
    // and z are not hex digits; text beginning with a to f or a digit would need the literal
    // split.
    const std::string disguised = "abc\xE2\x80\xAEtxt.exe\xE2\x80\x8Bzw.txt";
    const std::string broken = "new\nline.txt";
    fx.repo.write(disguised, "x\n");
    fx.repo.write(broken, "y\n");
    GitPage& page = make_page(fx.repo.root());
    // The rows keep the raw paths. Escaping belongs to the texts for the user; an escaped path
    // would no longer name the file on disk.
    EXPECT_EQ(paths(), (std::vector<std::string>{disguised, broken}));
    page.confirm_discard_file(disguised, git::ChangeKind::Untracked);
    page.confirm_discard_file(broken, git::ChangeKind::Untracked);
    ASSERT_EQ(confirms_.size(), 2u);
    EXPECT_EQ(confirms_[0].message, "Delete abc\\u{202E}txt.exe\\u{200B}zw.txt from disk?");
    EXPECT_EQ(confirms_[1].message, "Delete new\\nline.txt from disk?");
    // The callback must work on the raw path although the question showed an escaped one. The
    // first question is left unanswered, so its file must survive.
    confirms_[1].on_confirm();
    settle();
    EXPECT_FALSE(fx.repo.exists(broken));
    EXPECT_TRUE(fx.repo.exists(disguised));
}

TEST_F(PageTest, SelectingAnotherRepositoryCancelsItsOperationsAndClearsTheirFlags) {
    TwoFiles first;
    TwoFiles second;
    first.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(first.repo.root());
    // Two calls in a row, so that the switch below happens with an operation still running.
    page.stage_file("a.txt");
    page.stage_all();
    page.select_repository(second.repo.root());
    // Checked before settle(): the switch itself clears the flags and does not wait for the old
    // operation to end.
    EXPECT_FALSE(page.operation_running(Operation::StageFile));
    EXPECT_FALSE(page.mutating_operation());
    settle();
    // Even after everything has settled, the cancelled operation must not report success, as the
    // page now shows another repository.
    EXPECT_EQ(recorded_.breadcrumb("Stage file succeeded"), nullptr);
}

TEST_F(PageTest, AFailedOperationShowsItsMessageAndRootCauseAndReports) {
    TwoFiles fx;
    GitPage& page = make_page(fx.repo.root());
    // A path that leads out of the work tree cannot be staged. The operation starts and then
    // fails, so the whole path of a failure is covered: notification, breadcrumb and report.
    page.stage_file("../outside.txt");
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].id, QString::fromLatin1(OPERATION_NOTIFICATION_ID));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Failed to stage ../outside.txt"));
    EXPECT_FALSE(shown_[0].message.isEmpty());
    const auto* failed = recorded_.breadcrumb("Stage file failed");
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->at("file"), crash::JsonValue("../outside.txt"));
    ASSERT_EQ(recorded_.unexpected.size(), 1u);
    // The first element of a report names the operation.
    EXPECT_EQ(std::get<0>(recorded_.unexpected[0]), "git.stage_file");
    EXPECT_FALSE(page.mutating_operation());
}

TEST_F(PageTest, FailureTextAddsTheRootCauseUnderTheOutermostMessage) {
    EXPECT_EQ(failure_text(Error("nothing to say")), "nothing to say");
    // Each context() wraps the error in a further outer message. Of the three messages here only
    // the outermost, "fetch remote origin", and the innermost, "could not resolve host", are kept;
    // "connect" in between is left out. An error with a single message is not printed twice.
    const Error chained = Error("could not resolve host").context("connect").context("fetch remote origin");
    EXPECT_EQ(failure_text(chained), "fetch remote origin\ncould not resolve host");
}

TEST_F(PageTest, RestoringFilesDiscardsTrackedChangesDeletesUntrackedOnesAndOpensTheFirst) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    fx.repo.write("new/deep/x.txt", "x\n");
    GitPage& page = make_page(fx.repo.root());

    // The change kind decides what restoring means: an untracked file has no recorded content to
    // go back to, so it is deleted.
    page.restore_file("new/deep/x.txt", git::ChangeKind::Untracked);
    settle();
    EXPECT_FALSE(fx.repo.exists("new/deep/x.txt"));
    EXPECT_EQ(recorded_.breadcrumb("Restore file succeeded")->at("delete"), crash::JsonValue(true));
    // With the untracked file gone, a.txt is the first row left, and the page selects it by
    // itself.
    EXPECT_EQ(page.selected_file(), "a.txt");

    fx.repo.write("b.txt", "edited\n");
    fx.repo.write("c.txt", "c\n");
    page.reload_status();
    settle();
    // Meets both kinds at once: a.txt and b.txt are tracked and go back to their committed text,
    // c.txt is untracked and is deleted.
    page.restore_all();
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    EXPECT_EQ(fx.repo.read("a.txt"), "a\n");
    EXPECT_FALSE(fx.repo.exists("c.txt"));
    EXPECT_NE(recorded_.breadcrumb("Restore all succeeded"), nullptr);
}

TEST_F(PageTest, DeletingAFolderThatHoldsARepositoryAsksAgain) {
    TwoFiles fx;
    TestRepo nested_source;
    nested_source.write("n.txt", "n\n");
    nested_source.commit_all("n");
    fs::create_directories(fx.repo.abs("vendor"));
    // The recursive copy takes the .git folder along, which makes vendor/lib a repository of its
    // own inside an untracked folder.
    fs::copy(nested_source.root(), fx.repo.abs("vendor/lib"), fs::copy_options::recursive);
    GitPage& page = make_page(fx.repo.root());

    // Calls the restore itself and not confirm_discard_file, so the question below does not come
    // from the usual confirmation but from the operation finding the nested repository.
    page.restore_file("vendor/", git::ChangeKind::Untracked);
    settle();
    // Nothing may be deleted until the question is answered.
    EXPECT_TRUE(fx.repo.exists("vendor/lib/n.txt"));
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].title, "Delete repository folder?");
    confirms_[0].on_confirm();
    settle();
    EXPECT_FALSE(fx.repo.exists("vendor"));
}

TEST_F(PageTest, ConfirmationsCarryTheirTexts) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(fx.repo.root());

    // None of these questions is answered, so the repository does not change between them. Their
    // order is the order of the table below.
    page.confirm_restore_all();
    page.confirm_discard_file("a.txt", git::ChangeKind::Modified);
    // No such file exists in the repository; the question is worded from the arguments alone.
    page.confirm_discard_file("dir/n\nl.txt", git::ChangeKind::Untracked);
    page.confirm_stage_file_resolving("a.txt");
    page.confirm_stage_all_dialog();
    // With an untracked file present, restoring all also deletes, and the question must say so.
    // The reload has to finish first, as the page words the question from the rows it knows.
    fx.repo.write("u.txt", "u\n");
    page.reload_status();
    settle();
    page.confirm_restore_all();

    struct Expected {
        const char* title;
        const char* message;
        const char* confirm;
        bool danger;
    };
    const Expected expected[] = {
        {"Restore all files?", "Discard all changes in the repository?", "Restore all", true},
        {"Restore file?", "Discard changes in a.txt?", "Restore", true},
        // A line feed in a name is shown, not dropped.
        {"Delete file?", "Delete dir/n\\nl.txt from disk?", "Delete", true},
        {"Mark conflicts as resolved?", "Stage a.txt and mark its merge conflicts as resolved?",
         "Stage", false},
        {"Mark conflicts as resolved?", "Stage all files and mark merge conflicts as resolved?",
         "Stage all", false},
        {"Restore all files?", "Discard all tracked changes and delete all untracked files?",
         "Restore all", true},
    };
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(confirms_.size(), std::size(expected));
    for (std::size_t i = 0; i < confirms_.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(confirms_[i].title, expected[i].title);
        EXPECT_EQ(confirms_[i].message, expected[i].message);
        EXPECT_EQ(confirms_[i].confirm_label, expected[i].confirm);
        EXPECT_EQ(confirms_[i].danger, expected[i].danger);
    }
}

TEST_F(PageTest, TheStageAllToggleUnstagesAsksOrStages) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    diverge_on_f(repo, true);
    // An untracked file beside the conflicted one, so that staging all has more than the conflict
    // to take in.
    repo.write("g.txt", "g\n");
    GitPage& page = make_page(repo.root());

    page.confirm_stage_all_resolving(); // a conflicted file: ask first
    ASSERT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(confirms_[0].confirm_label, "Stage all");
    confirms_[0].on_confirm();
    settle();
    for (const auto& e : page.status_entries()) EXPECT_EQ(e.stage, git::StageState::Staged);

    page.confirm_stage_all_resolving(); // all staged: unstage without asking
    settle();
    // Still the one question from the first call.
    EXPECT_EQ(confirms_.size(), 1u);
    EXPECT_EQ(stage_of(page, "g.txt"), git::StageState::Unstaged);
}

TEST_F(PageTest, AConflictedFileIsStagedWithoutAskingOnlyWhenItsSavedEditorHasNoConflictLeft) {
    struct Case {
        // Each case describes the open editor and which of the two questions the toggle must
        // bring: asks for marking the conflict as resolved, asks_to_save for saving first. With
        // both false, staging starts at once.
        const char* name;
        std::optional<std::string> editor_path;
        bool dirty;
        bool conflicts;
        bool asks;
        bool asks_to_save = false;
    };
    const Case cases[] = {
        {"no editor", std::nullopt, false, false, true},
        {"editor on another file", "other.txt", false, false, true},
        // The disk's copy is not what the editor shows: saving comes first.
        {"unsaved resolution", "f.txt", true, false, false, true},
        {"conflict regions left", "f.txt", false, true, true},
        {"resolved and saved", "f.txt", false, false, false},
    };
    // f.txt is committed and unchanged here, without any real conflict. What counts for the toggle
    // is the change kind passed to it and the state of the editor.
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    GitPage& page = make_page(repo.root());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One page and one fixture serve all cases, so questions from the case before have to be
        // removed.
        confirms_.clear();
        unsaved_.clear();
        std::shared_ptr<TestEditor> editor;
        if (c.editor_path) {
            editor = std::make_shared<TestEditor>(*c.editor_path);
            editor->dirty = c.dirty;
            editor->conflicts = c.conflicts;
        }
        page.set_editor(editor);
        page.row_stage_toggle("f.txt", false, git::ChangeKind::Conflicted);
        EXPECT_EQ(!confirms_.empty(), c.asks);
        EXPECT_EQ(!unsaved_.empty(), c.asks_to_save);
        // Read before settle(): staging runs exactly when neither question was asked.
        EXPECT_EQ(page.operation_running(Operation::StageFile), !c.asks && !c.asks_to_save);
        settle();
    }
    confirms_.clear();
    page.set_editor(nullptr);
    // The question belongs to conflicted files going into the index. Neither another change kind
    // nor a true second argument, for a row already staged, brings it up, even with no editor
    // open.
    page.row_stage_toggle("f.txt", false, git::ChangeKind::Modified);
    EXPECT_TRUE(confirms_.empty());
    page.row_stage_toggle("f.txt", true, git::ChangeKind::Conflicted);
    EXPECT_TRUE(confirms_.empty());
    settle();
}

TEST_F(PageTest, UnsavedEditsOfTheOpenFileAreNeverDroppedSilently) {
    TwoFiles first;
    TwoFiles second;
    first.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(first.repo.root());
    page.open_file("a.txt");
    auto editor = std::make_shared<TestEditor>("a.txt");
    editor->dirty = true;
    page.set_editor(editor);

    // The file leaves the status while its buffer holds edits: it stays open.
    first.repo.write("a.txt", "a\n");
    page.reload_status();
    settle();
    EXPECT_TRUE(page.status_entries().empty());
    // Compare the next test, where the editor is clean and the same reload closes the file.
    EXPECT_EQ(page.selected_file(), "a.txt");
    EXPECT_EQ(page.editor(), editor);
    // The page tells this state apart, as the open file no longer has a row.
    EXPECT_TRUE(page.selected_file_unchanged());

    // Switching the repository asks; Cancel stays, Save saves and switches.
    page.select_repository(second.repo.root());
    ASSERT_EQ(unsaved_.size(), 1u);
    EXPECT_EQ(unsaved_[0].path, "a.txt");
    unsaved_[0].answer(UnsavedChoice::Cancel);
    // Cancel leaves the page where it was. The same stored callback is then answered again with
    // Save, which must save once before the switch takes place.
    EXPECT_EQ(page.selected_repository(), first.repo.root());
    unsaved_[0].answer(UnsavedChoice::Save);
    EXPECT_EQ(editor->saves, 1);
    EXPECT_EQ(page.selected_repository(), second.repo.root());
    // The editor belonged to the old repository's file and must not be carried over.
    EXPECT_FALSE(page.editor());
    settle();

    // Opening another file asks too; Discard lets the edits go.
    second.repo.write("a.txt", "x\n");
    second.repo.write("b.txt", "y\n");
    page.reload_status();
    settle();
    page.open_file("a.txt");
    auto other = std::make_shared<TestEditor>("a.txt");
    other->dirty = true;
    page.set_editor(other);
    page.open_file("b.txt");
    ASSERT_EQ(unsaved_.size(), 2u);
    // The selection stays on a.txt until the question is answered.
    EXPECT_EQ(page.selected_file(), "a.txt");
    unsaved_[1].answer(UnsavedChoice::Discard);
    EXPECT_EQ(page.selected_file(), "b.txt");
    // Discard must move on without writing the edits to disk.
    EXPECT_EQ(other->saves, 0);
}

TEST_F(PageTest, AFileThatLeavesTheStatusClosesItsCleanEditor) {
    TwoFiles fx;
    fx.repo.write("a.txt", "edited\n");
    GitPage& page = make_page(fx.repo.root());
    int focus_requests = 0;
    // Counts requests for the focus: when its editor closes, the page must ask for it exactly
    // once.
    QObject::connect(&page, &GitPage::focus_page_requested, &page, [&] { ++focus_requests; });
    page.open_file("a.txt");
    page.set_editor(std::make_shared<TestEditor>("a.txt"));
    fx.repo.write("a.txt", "a\n");
    page.reload_status();
    settle();
    EXPECT_FALSE(page.selected_file());
    EXPECT_FALSE(page.editor());
    EXPECT_EQ(focus_requests, 1);
}

TEST_F(PageTest, BranchSwitchesReloadAfterSuccessAndAfterFailure) {
    TwoFiles fx;
    // feature points to the same commit as main, so switching to it cannot collide with anything;
    // diverged changes a.txt and will collide with a local edit of that file.
    fx.repo.git({"branch", "feature"});
    fx.repo.git({"checkout", "-q", "-b", "diverged"});
    fx.repo.write("a.txt", "diverged\n");
    fx.repo.commit_all("diverged");
    fx.repo.git({"checkout", "-q", "main"});
    GitPage& page = make_page(fx.repo.root());

    page.reload_status(); // a load running when the switch starts is dropped
    page.switch_branch({"feature", false});
    EXPECT_TRUE(page.operation_running(Operation::SwitchBranch));
    settle();
    EXPECT_FALSE(page.is_refreshing());
    EXPECT_EQ(page.head_status()->branch, "feature");

    // The edit is made on feature, where a.txt differs from the version in diverged, so a checkout
    // would have to overwrite it.
    fx.repo.write("a.txt", "local edit that the checkout would overwrite\n");
    page.reload_status();
    settle();
    page.switch_branch({"diverged", false});
    settle();
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].id, QString::fromLatin1(BRANCH_SWITCH_NOTIFICATION_ID));
    EXPECT_EQ(shown_[0].title, QStringLiteral("Failed to switch to diverged"));
    // The files in the way are named, and what to do about them; no libgit2 text.
    EXPECT_EQ(shown_[0].message, QStringLiteral("Switching to diverged would overwrite your changes "
                                                "to a.txt. Commit or stash them first."));
    // A failed switch must also finish its reload and release its flag, or the page would look
    // busy for good.
    EXPECT_FALSE(page.is_refreshing());
    EXPECT_FALSE(page.operation_running(Operation::SwitchBranch));
    EXPECT_EQ(page.head_status()->branch, "feature");

    // The generation counts status loads. This name stands for a detached HEAD and is no branch to
    // switch to, so the call must start neither an operation nor a load.
    const auto generation = page.status_load_generation();
    page.switch_branch({DETACHED_HEAD_NAME, false});
    EXPECT_EQ(page.status_load_generation(), generation);
    EXPECT_FALSE(page.operation_running(Operation::SwitchBranch));
}

// Refused over local changes, a rebase, a merge and a stash pop say which files are in the way
// and what to do, as a refused branch switch does, never libgit2's or git's own words.
TEST_F(PageTest, OperationsRefusedOverLocalChangesNameTheFilesInTheWay) {
    struct Case {
        const char* name;
        // Starts the operation; the rest of the loop is the same for all cases.
        std::function<void(GitPage&)> start;
        const char* title;
        const char* message;
    };
    const Case cases[] = {
        {"rebase", [](GitPage& page) { page.rebase_branch({"main", false}); }, "Rebase failed",
         "Rebasing onto main needs your changes to f.txt committed or stashed first."},
        {"merge", [](GitPage& page) { page.merge_branch({"main", false}, false, "Merge failed"); },
         "Merge failed", "Merging main would overwrite your changes to f.txt. Commit or stash them first."},
        {"stash pop", [](GitPage& page) { page.pop_stash({0, {}, {}}); }, "Pop stash failed",
         "Popping stash@{0} would overwrite your changes to f.txt. Commit or stash them first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.commit_all("base");
        diverge_topic(repo);
        // Stashes one edit of f.txt and then makes another. The stash gives the pop something to
        // apply, and the second edit stands in its way. The rebase and the merge meet the same
        // edit, so one setup serves all three.
        repo.write("f.txt", "stashed\n");
        repo.git({"stash", "-q"});
        repo.write("f.txt", "mine\n");
        GitPage& page = make_page(repo.root());
        // Drops notifications of the case before, as the fixture outlives each page made in the
        // loop.
        shown_.clear();
        c.start(page);
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title, QString::fromUtf8(c.title));
        EXPECT_EQ(shown_[0].message, QString::fromUtf8(c.message));
        // The refusal must come before anything is touched: the edit is still on disk.
        EXPECT_EQ(repo.read("f.txt"), "mine\n");
    }
}

// Aborting a merge or going on with a rebase that an edit stands in the way of says so, naming
// the file, where the user looks for the outcome: the notification of the abort, the commit
// area of the continue. The operation stays in progress and the edit stays.
TEST_F(PageTest, AbortAndContinueRefusedOverAnEditNameTheFile) {
    {
        SCOPED_TRACE("abort merge");
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.write("g.txt", "base\n");
        repo.commit_all("base");
        repo.git({"checkout", "-q", "-b", "other"});
        // other changes both files and main changes only f.txt. So f.txt conflicts, while g.txt is
        // taken from other without a conflict.
        repo.write("f.txt", "theirs\n");
        repo.write("g.txt", "theirs\n");
        repo.commit_all("theirs");
        repo.git({"checkout", "-q", "main"});
        repo.write("f.txt", "ours\n");
        repo.commit_all("ours");
        repo.git_raw({"merge", "other"}); // f.txt conflicts, g.txt is merged and staged
        // An edit on top of the merged and staged g.txt. Aborting would put the old g.txt back and
        // lose this text, which is why it must be refused.
        repo.write("g.txt", "mine\n");
        GitPage& page = make_page(repo.root());
        ASSERT_TRUE(page.merge_in_progress());
        shown_.clear();
        page.abort_merge();
        ASSERT_EQ(confirms_.size(), 1u);
        confirms_[0].on_confirm();
        settle();
        ASSERT_EQ(shown_.size(), 1u);
        EXPECT_EQ(shown_[0].title, QStringLiteral("Abort merge failed"));
        EXPECT_EQ(shown_[0].message,
                  QStringLiteral("Aborting the merge would overwrite your changes "
                                 "to g.txt. Commit or stash them first."));
        EXPECT_TRUE(page.merge_in_progress());
        EXPECT_EQ(repo.read("g.txt"), "mine\n");
    }
    {
        SCOPED_TRACE("continue rebase");
        TestRepo repo;
        repo.write("f.txt", "base\n");
        repo.write("g.txt", "base\n");
        repo.commit_all("base");
        diverge_topic(repo);
        // The rebase is meant to stop at the conflict in f.txt, so a non-zero exit code is the
        // expected result here.
        ASSERT_NE(repo.git_raw({"rebase", "main"}).exit_code, 0);
        repo.write("f.txt", "resolved\n");
        repo.git({"add", "f.txt"});
        // f.txt is resolved and staged, so this unstaged edit of a tracked file is the only thing
        // left in the way.
        repo.write("g.txt", "mine\n");
        GitPage& page = make_page(repo.root());
        ASSERT_TRUE(page.rebase_in_progress());
        shown_.clear();
        page.continue_rebase();
        settle();
        // The outcome goes to the status message of the commit area, and the check on shown_ below
        // makes sure that it is not told twice.
        EXPECT_EQ(page.status_message(), "Continue rebase failed: Continuing the rebase needs your "
                                         "changes to g.txt committed or stashed first.");
        EXPECT_TRUE(shown_.empty());
        EXPECT_TRUE(page.rebase_in_progress());
        EXPECT_EQ(repo.read("g.txt"), "mine\n");
    }
}

TEST_F(PageTest, TheOpenRepositoryPromptIsOneAtATimeAndSelectsTheChosenFolder) {
    TwoFiles fx;
    GitPage& page = make_page();
    page.open_repository();
    EXPECT_EQ(platform_.folder_prompts(), 1u);
    EXPECT_EQ(platform_.folder_prompt_title(), "Select a repository");
    // With no repository shown it starts where the program was started.
    EXPECT_EQ(platform_.folder_prompt_start(), "");
    // Asking again while it is open brings it to the front; its answer still counts.
    page.open_repository();
    EXPECT_EQ(platform_.folder_prompts(), 1u);
    EXPECT_EQ(platform_.folder_prompt_raises(), 1u);
    ASSERT_TRUE(platform_.answer_folder_prompt(fx.repo.root()));
    settle();
    EXPECT_EQ(page.selected_repository(), fx.repo.root());
    // The list puts the latest repository first.
    EXPECT_EQ(config::load_recent_repositories().front(), fx.repo.root());
    const auto* changed = recorded_.breadcrumb("Selected repository changed");
    ASSERT_NE(changed, nullptr);
    // No repository was selected before, so there is nothing to name as the one left.
    EXPECT_FALSE(changed->contains("from_repo_name"));
    EXPECT_TRUE(changed->contains("to_repo_hash"));

    // The same folder again (spelled with a trailing separator) changes nothing.
    recorded_.breadcrumbs.clear();
    // Paths are compared as places and not as text. If the slash made a difference, the page would
    // reload and record a change.
    page.select_repository(fx.repo.root() + "/");
    EXPECT_TRUE(recorded_.breadcrumbs.empty());
    // Once answered, the next request opens a new prompt, beside the repository shown.
    page.open_repository();
    EXPECT_EQ(platform_.folder_prompts(), 2u);
    EXPECT_EQ(platform_.folder_prompt_start(),
              std::filesystem::path(fx.repo.root()).parent_path().string());
}

// As git does, a folder inside a work tree stands for that work tree; a folder in none is shown
// with why, but not remembered.
TEST_F(PageTest, TheOpenRepositoryPromptOpensTheWorkTreeAChosenFolderBelongsTo) {
    TwoFiles fx;
    fx.repo.write("deep/er/x.txt", "x\n");
    git::testing::TempDir outside;
    const std::string plain = outside.str() + "/plain";
    std::filesystem::create_directories(plain);
    GitPage& page = make_page();
    struct Case {
        std::string chosen;
        std::string selected;
        bool remembered;
    };
    // The order matters: the repository is chosen twice, as a folder inside it and as its .git
    // folder, and must still be listed once. In between, a folder that is no repository is shown
    // without entering the list.
    const Case cases[] = {
        {fx.repo.root() + "/deep/er", fx.repo.root(), true},
        {plain, plain, false},
        {fx.repo.root() + "/.git", fx.repo.root(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        page.open_repository();
        ASSERT_TRUE(platform_.answer_folder_prompt(c.chosen));
        settle();
        EXPECT_EQ(page.selected_repository(), c.selected);
        const auto recent = config::load_recent_repositories();
        EXPECT_EQ(std::count(recent.begin(), recent.end(), c.selected), c.remembered ? 1 : 0);
        // The list holds the work tree, never the folder inside it that was picked.
        if (c.chosen != c.selected) {
            EXPECT_EQ(std::count(recent.begin(), recent.end(), c.chosen), 0);
        }
        if (!c.remembered) {
            EXPECT_EQ(page.repository_unavailable(), plain + " is not a Git repository");
        }
    }
}

TEST_F(PageTest, ThePageContextHoldsWhereTheUserStands) {
    GitPage& page = make_page();
    const auto empty = page.breadcrumb_context();
    // Without a repository only the two view settings are present; keys for a repository or a file
    // are left out, not sent empty.
    EXPECT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty.at("sidebar_mode"), crash::JsonValue("changes"));
    EXPECT_EQ(empty.at("diff_view"), crash::JsonValue("inline"));

    TwoFiles fx;
    fx.repo.write("a\nb.txt", "x\n");
    page.select_repository(fx.repo.root());
    settle();
    page.open_file("a\nb.txt");
    // A value given by the caller has precedence: branch must read "mine", whatever the page
    // itself would put there.
    page.record_breadcrumb("Probe", {{"branch", "mine"}});
    const auto& probe = recorded_.breadcrumbs.back().second;
    EXPECT_EQ(probe.at("branch"), crash::JsonValue("mine"));
    // The path is escaped in breadcrumbs too: the line feed arrives as a backslash and an n.
    EXPECT_EQ(probe.at("selected_file"), crash::JsonValue("a\\nb.txt"));
    EXPECT_TRUE(probe.contains("repo_hash"));
}

TEST_F(PageTest, TheMarkdownPreviewTurnsOnOnlyForMarkdownAndSvgFilesAndIsRecorded) {
    TestRepo repo;
    for (const char* name : {"README.md", "logo.svg", "main.c"}) repo.write(name, "x\n");
    repo.commit_all("base");
    // Rewritten after the commit, so that each file is listed as modified and can be opened.
    for (const char* name : {"README.md", "logo.svg", "main.c"}) repo.write(name, "y\n");
    GitPage& page = make_page(repo.root());
    struct Case {
        const char* file;
        bool previewable;
    };
    for (const Case c : {Case{"README.md", true}, Case{"logo.svg", true}, Case{"main.c", false}}) {
        SCOPED_TRACE(c.file);
        page.open_file(c.file);
        settle();
        // Breadcrumbs are looked up by name, so one left from the file before could be taken for
        // this one's.
        recorded_ = {};
        page.toggle_markdown_preview();
        EXPECT_EQ(page.markdown_preview(), c.previewable);
        EXPECT_EQ(page.diff_view_value(), c.previewable ? "markdown_preview" : "inline");
        if (c.previewable) {
            const auto* crumb = recorded_.breadcrumb("Toggled markdown preview");
            ASSERT_NE(crumb, nullptr);
            EXPECT_EQ(crumb->at("enabled"), crash::JsonValue(true));
            // Toggling back checks the way out as well, and lets the next file start with the
            // preview off.
            page.toggle_markdown_preview();
            EXPECT_FALSE(page.markdown_preview());
            EXPECT_EQ(recorded_.breadcrumbs.back().second.at("enabled"), crash::JsonValue(false));
        } else {
            EXPECT_EQ(recorded_.breadcrumb("Toggled markdown preview"), nullptr);
        }
    }
}

} // namespace
} // namespace nubex::workspace::git_page
