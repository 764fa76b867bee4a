// What staging and committing take: a file whose editor holds unsaved edits is asked about
// before its disk copy is taken, conflict-marker text is asked about before it is committed,
// and a conflict the editor shows resolved is staged by the commit or the continued rebase.

#include "git_page_test_support.h"
#include "workspace/git_page/commit_check.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;
namespace p = ui::palette;

// One whole conflict region. It ends in a newline, which the comparison with git's output further
// down has to drop.
constexpr const char* MARKED = "<<<<<<< HEAD\nours\n=======\ntheirs\n>>>>>>> other\n";

// f.txt and g.txt committed, then both changed on disk.
struct TwoEditedFiles {
    // f.txt has a different text in each place: "base" in HEAD and "on disk" in the work tree,
    // with "in the editor" added by the tests' save. The text found in a commit or the index thus
    // tells where it was taken from.
    TestRepo repo;
    TwoEditedFiles() {
        repo.write("f.txt", "base\n");
        repo.write("g.txt", "g\n");
        repo.commit_all("base");
        repo.write("f.txt", "on disk\n");
        repo.write("g.txt", "g edited\n");
    }
};

// Text counts as marked only when start, separator and end markers each begin a line, in that
// order. A lone ======= is ordinary Markdown, so treating it as a conflict would raise needless
// questions.
TEST(CommitCheck, ConflictMarkersAreWholeRegionsOfTextFiles) {
    struct Case {
        const char* name;
        std::string text;
        bool marked;
    };
    // The binary case builds its string with an explicit length of 1, because "\0" taken as a C
    // string would be empty and leave plain marked text.
    const Case cases[] = {
        {"a region", MARKED, true},
        {"a region after other lines, CRLF", "a\r\n<<<<<<< HEAD\r\nx\r\n=======\r\ny\r\n>>>>>>> b\r\n", true},
        {"a region with a base", "<<<<<<< a\nx\n||||||| base\nw\n=======\ny\n>>>>>>> b\n", true},
        {"a lone separator (Markdown underline)", "Title\n=======\ntext\n", false},
        {"a start marker with no end", "<<<<<<< HEAD\nx\n=======\ny\n", false},
        {"markers indented", "  <<<<<<< HEAD\nx\n  =======\ny\n  >>>>>>> b\n", false},
        {"binary", std::string("\0", 1) + MARKED, false},
        {"plain text", "hello\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(holds_conflict_markers(c.text), c.marked);
    }
}

// Up to three names are written out. Five become the first three and a count: a, b, c and 2 more.
TEST(CommitCheck, NamesAreListedForASentence) {
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"a.txt"}, "a.txt"},
        {{"a.txt", "b.txt"}, "a.txt and b.txt"},
        {{"a.txt", "b.txt", "c.txt"}, "a.txt, b.txt and c.txt"},
        {{"a", "b", "c", "d", "e"}, "a, b, c and 2 more"},
    };
    for (const auto& [paths, expected] : cases) EXPECT_EQ(name_list(paths), expected);
}

// Every way to stage or commit f.txt while its editor holds unsaved edits asks first; Cancel
// takes nothing, going on without them takes the disk's copy, Save takes the editor's text.
TEST_F(PageTest, EveryWayToStageOrCommitAFileWithUnsavedEditsAsksFirst) {
    using Run = std::function<void(GitPage&)>;
    struct Case {
        const char* name;
        // Puts "on disk" into the index beforehand, so the commit has something staged and need
        // not stage everything itself.
        bool staged_before; // f.txt's disk copy is staged before the edits
        Run run;
        // The label of the choice that goes on without saving; it names the action that was asked
        // for, so it differs between staging, committing and amending.
        const char* go_on;
        // Chooses where the result is read: a commit shows in HEAD, while staging alone changes
        // only the index.
        bool commits; // what counts is HEAD's f.txt, else the index's
    };
    // Sets a commit message before the wrapped action. The Amend rows do without it.
    const auto commit_with = [](Run run) {
        return [run](GitPage& page) {
            page.set_commit_message("Message");
            run(page);
        };
    };
    const Case cases[] = {
        {"the row's +", false, [](GitPage& page) { page.row_stage_toggle("f.txt", false, git::ChangeKind::Modified); },
         "Stage without saving", false},
        {"Stage file", false, [](GitPage& page) { page.stage_file("f.txt"); }, "Stage without saving", false},
        {"the header's Stage all", false, [](GitPage& page) { page.confirm_stage_all_resolving(); },
         "Stage without saving", false},
        {"the palette's Stage file", false, [](GitPage& page) { (void)page.run_command(p::StageFile{}); },
         "Stage without saving", false},
        {"the palette's Stage all", false, [](GitPage& page) { (void)page.run_command(p::StageAll{}); },
         "Stage without saving", false},
        {"Commit with nothing staged", false, commit_with([](GitPage& page) { page.commit(); }),
         "Commit without saving", true},
        {"the palette's Commit", false, commit_with([](GitPage& page) { (void)page.run_command(p::Commit{}); }),
         "Commit without saving", true},
        {"Commit of the staged file", true, commit_with([](GitPage& page) { page.commit(); }),
         "Commit without saving", true},
        {"Amend", true, [](GitPage& page) { page.amend_commit(); }, "Amend without saving", true},
        {"the palette's Amend", true, [](GitPage& page) { (void)page.run_command(p::Amend{}); },
         "Amend without saving", true},
    };
    for (const auto& c : cases) {
        // Each way is run once per answer on a new repository, because Save and Discard both
        // change it.
        for (const UnsavedChoice answer : {UnsavedChoice::Cancel, UnsavedChoice::Discard, UnsavedChoice::Save}) {
            SCOPED_TRACE(std::string(c.name) + ", answer " + std::to_string(static_cast<int>(answer)));
            TwoEditedFiles fx;
            TestRepo& repo = fx.repo;
            // Runs before the page is made, so the page's first read already finds f.txt staged.
            if (c.staged_before) repo.git({"add", "f.txt"});
            GitPage& page = make_page(repo.root());
            page.open_file("f.txt");
            auto editor = std::make_shared<TestEditor>("f.txt");
            editor->dirty = true;
            // Saving writes to disk as a real editor would, so an action that goes on after Save
            // finds the new text there.
            editor->on_save = [&repo] { repo.write("f.txt", "in the editor\n"); };
            page.set_editor(editor);
            unsaved_.clear();

            c.run(page);
            // Fatal because the lines below index the first element. Exactly one question is
            // expected, even where a commit both stages and commits the file.
            ASSERT_EQ(unsaved_.size(), 1u);
            EXPECT_EQ(unsaved_[0].path, "f.txt");
            // rfind with position 0 matches only at the start, so this checks the opening sentence
            // and leaves the rest of the question free.
            EXPECT_EQ(unsaved_[0].question.rfind("f.txt has unsaved changes. ", 0), 0u) << unsaved_[0].question;
            EXPECT_EQ(unsaved_[0].discard_label, c.go_on);
            EXPECT_FALSE(page.mutating_operation()); // nothing is taken before the answer
            unsaved_[0].answer(answer);
            settle();
            // The answer must be enough by itself. A second question would leave the action
            // waiting, so its title is reported as a failure.
            for (const auto& confirm : confirms_) ADD_FAILURE() << "asked: " << confirm.title;
            confirms_.clear();

            // In git's syntax HEAD:f.txt is the committed copy and :f.txt the one in the index.
            const std::string taken = c.commits ? repo.git({"show", "HEAD:f.txt"}) : repo.git({"show", ":f.txt"});
            // After Cancel the old copy must remain. For "Commit of the staged file" the index
            // holds "on disk", yet HEAD is what counts there, so "base" is expected; for "Stage
            // file" the index itself still holds "base".
            const char* expected = answer == UnsavedChoice::Save      ? "in the editor"
                                   : answer == UnsavedChoice::Discard ? "on disk"
                                   : c.commits || !c.staged_before    ? "base"
                                                                      : "on disk";
            EXPECT_EQ(taken, expected);
            // Counts saves as well as texts: Cancel and Discard must not write the editor's text
            // to disk.
            EXPECT_EQ(editor->saves, answer == UnsavedChoice::Save ? 1 : 0);
        }
    }
}

// The question depends on whether the unsaved file is among those taken, not merely on an editor
// being dirty. With g.txt staged, the commit takes only the index and leaves f.txt's disk change
// out as well.
TEST_F(PageTest, WithoutUnsavedEditsOfTheFileTakenNothingIsAsked) {
    TwoEditedFiles fx;
    TestRepo& repo = fx.repo;
    GitPage& page = make_page(repo.root());
    // The open file's edits are left out of staging another file, and of a commit of what is
    // staged when that file is not.
    auto editor = std::make_shared<TestEditor>("f.txt");
    editor->dirty = true;
    page.set_editor(editor);
    page.stage_file("g.txt");
    settle();
    page.set_commit_message("Only g");
    page.commit();
    settle();
    EXPECT_TRUE(unsaved_.empty());
    EXPECT_EQ(repo.git({"show", "HEAD:g.txt"}), "g edited");
    // f.txt is changed on disk too, so "base" here shows that the commit did not stage everything.
    EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), "base");
}

// A commit whose staged text holds conflict markers asks first, naming the files; Cancel commits
// nothing (and stages nothing), the confirmation commits.
TEST_F(PageTest, ACommitThatWouldTakeConflictMarkersAsksFirstNamingTheFiles) {
    // Where the marked texts lie when the action is asked for: in the index during a merge, only
    // in the work tree, in the index over an ordinary commit, or in the index at a rebase stop.
    enum class Fixture { StagedInMerge, OnDisk, StagedForAmend, StagedAtRebaseStop };
    struct Case {
        const char* name;
        Fixture fixture;
        std::function<void(GitPage&)> run;
        const char* title;
        const char* confirm;
    };
    const Case cases[] = {
        {"a merge's commit", Fixture::StagedInMerge, [](GitPage& page) { page.commit(); },
         "Commit with conflict markers?", "Commit anyway"},
        {"the palette's Commit", Fixture::StagedInMerge, [](GitPage& page) { (void)page.run_command(p::Commit{}); },
         "Commit with conflict markers?", "Commit anyway"},
        {"a commit that stages everything", Fixture::OnDisk, [](GitPage& page) { page.commit(); },
         "Commit with conflict markers?", "Commit anyway"},
        {"Amend", Fixture::StagedForAmend, [](GitPage& page) { page.amend_commit(); },
         "Amend with conflict markers?", "Amend anyway"},
        {"Continue", Fixture::StagedAtRebaseStop, [](GitPage& page) { page.continue_rebase(); },
         "Continue with conflict markers?", "Continue anyway"},
    };
    for (const auto& c : cases) {
        // The cancelled run simply never calls on_confirm; the checks made before that point are
        // the same for both.
        for (const bool confirmed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (confirmed ? ", confirmed" : ", cancelled"));
            TestRepo repo;
            if (c.fixture == Fixture::StagedAtRebaseStop) {
                stop_topic_rebase(repo, false);
            } else {
                repo.write("f.txt", "base\n");
                repo.commit_all("base");
            }
            // Leaves a merge under way with f.txt in conflict, so the commit asked for below is
            // the merge's own.
            if (c.fixture == Fixture::StagedInMerge) diverge_on_f(repo, true);
            repo.write("f.txt", MARKED);
            repo.write("g.txt", MARKED);
            // Without this add, nothing is staged and the commit would have to stage everything.
            // Its question must then come before the index is touched. In the merge case the add
            // also replaces f.txt's conflict entries.
            if (c.fixture != Fixture::OnDisk) repo.git({"add", "f.txt", "g.txt"});
            const std::string head = repo.head();
            // write-tree gives one hash for the whole index, so an equal hash later means no
            // staged content changed. It fails while entries are unmerged, hence after the add.
            const std::string index = repo.git({"write-tree"});
            GitPage& page = make_page(repo.root());
            page.set_commit_message("Message");
            confirms_.clear();

            c.run(page);
            settle();
            ASSERT_EQ(confirms_.size(), 1u);
            EXPECT_EQ(confirms_[0].title, c.title);
            EXPECT_EQ(confirms_[0].message, "The staged texts of f.txt and g.txt still hold conflict-marker lines.");
            EXPECT_EQ(confirms_[0].confirm_label, c.confirm);
            // Checked in both runs before any confirmation: asking must leave HEAD and the index
            // as they were.
            EXPECT_EQ(repo.head(), head);
            EXPECT_EQ(repo.git({"write-tree"}), index); // nothing was staged either
            EXPECT_TRUE(shown_.empty());
            if (confirmed) {
                confirms_[0].on_confirm();
                settle();
                EXPECT_NE(repo.head(), head);
                // repo.git hands back output without its last newline, so the expected text is cut
                // by one character.
                EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), std::string(MARKED).substr(0, std::string(MARKED).size() - 1));
            }
        }
    }
}

// At a conflict stop the file the editor shows resolved is staged by Continue (a rebase) or
// Commit (a merge), as its row's + would stage it; unsaved, it is asked about first.
TEST_F(PageTest, AConflictTheEditorShowsResolvedIsStagedByContinueAndByCommit) {
    struct Case {
        const char* name;
        bool rebase;
        bool dirty;
        // What the editor reports about its text. The index holds f.txt as unmerged in every case
        // at first, whatever this says.
        bool conflicts_left;
    };
    const Case cases[] = {
        {"rebase, resolved and saved", true, false, false},
        {"rebase, resolved, not saved", true, true, false},
        {"merge, resolved and saved", false, false, false},
        {"merge, resolved, not saved", false, true, false},
        {"rebase, a conflict left in the editor", true, false, true},
        {"merge, a conflict left in the editor", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        if (c.rebase) {
            stop_topic_rebase(repo, false);
        } else {
            repo.write("f.txt", "base\n");
            repo.commit_all("base");
            diverge_on_f(repo, true);
        }
        // Only the saved cases have the resolved text on disk from the start. Unsaved ones get it
        // through on_save, and those with a conflict left keep what the stopped merge or rebase
        // wrote.
        if (!c.dirty && !c.conflicts_left) repo.write("f.txt", "resolved\n");
        GitPage& page = make_page(repo.root());
        // Guards the setup: without a stop in progress, commit() below would be an ordinary commit
        // and the case would prove nothing.
        ASSERT_TRUE(c.rebase ? page.rebase_in_progress() : page.merge_in_progress());
        page.open_file("f.txt");
        auto editor = std::make_shared<TestEditor>("f.txt");
        editor->dirty = c.dirty;
        editor->conflicts = c.conflicts_left;
        editor->on_save = [&repo] { repo.write("f.txt", "resolved\n"); };
        page.set_editor(editor);
        // The page follows the open editor here: it reports no unresolved conflict once the editor
        // shows none, although the index still has f.txt unmerged.
        EXPECT_EQ(page.has_unresolved_conflicts(), c.conflicts_left);
        page.set_commit_message("Resolved");
        unsaved_.clear();

        page.commit(); // continues the rebase during one
        if (c.dirty) {
            ASSERT_EQ(unsaved_.size(), 1u);
            // Saving puts "resolved" on disk before the file is staged. Staging first would take
            // the text with the conflict still in it.
            unsaved_[0].answer(UnsavedChoice::Save);
        }
        settle();
        if (c.conflicts_left) {
            EXPECT_TRUE(c.rebase ? page.rebase_in_progress() : page.merge_in_progress());
            // The U filter lists unmerged paths, so f.txt appearing here means the refused action
            // did not stage it and thereby mark it resolved.
            EXPECT_EQ(repo.git({"diff", "--name-only", "--diff-filter=U"}), "f.txt");
            if (c.rebase) {
                EXPECT_EQ(page.status_message(), "Resolve all conflicts before continuing the rebase.");
            }
            // The operation is still in progress in these cases, so the checks for a finished one
            // do not apply.
            continue;
        }
        EXPECT_TRUE(confirms_.empty());
        EXPECT_FALSE(page.rebase_in_progress());
        EXPECT_FALSE(page.merge_in_progress());
        // The resolution must have reached the commit itself, and the empty status after it shows
        // that nothing was left staged or changed.
        EXPECT_EQ(repo.git({"show", "HEAD:f.txt"}), "resolved");
        EXPECT_TRUE(repo.git({"status", "--porcelain"}).empty());
    }
}

} // namespace
} // namespace nubex::workspace::git_page
