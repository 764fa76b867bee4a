// The editor over real files: watching, saving, loading failures and what it refuses to do to
// unsaved edits and to an index that moved.

#include "editor_fixture.h"

#include "git/status.h"

#include <filesystem>
#include <functional>

namespace nubex::editor::testing {
namespace {

namespace fs = std::filesystem;

// Writes a file so that its modification time certainly differs from before.
void write_later(const fs::path& path, const std::string& content, int seconds = 5) {
    git::testing::write_file(path, content);
    fs::last_write_time(path, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
}

TEST_F(EditorTest, AChangeOnDiskReloadsAnUnmodifiedBufferButNeverReplacesUnsavedEdits) {
    TestRepo repo;
    repo.write("a.txt", "one\n");
    repo.write("b.txt", "two\n");
    repo.commit_all("init");
    auto clean = open(repo, "a.txt");
    auto edited = open(repo, "b.txt");
    edited->replace_text_in_range(std::nullopt, "mine ");

    write_later(repo.abs("a.txt"), "one changed\n");
    write_later(repo.abs("b.txt"), "theirs\n");
    executor_.advance(500ms);
    settle();

    EXPECT_EQ(clean->text().to_string(), "one changed\n");
    EXPECT_FALSE(clean->changed_on_disk());
    EXPECT_EQ(edited->text().to_string(), "mine two\n");
    EXPECT_TRUE(edited->text_modified());
    EXPECT_TRUE(edited->changed_on_disk());
    ASSERT_TRUE(edited->notice());
    EXPECT_EQ(edited->notice()->kind, EditorNotice::Kind::ChangedOnDisk);

    // Reload, asked for by the user, takes the disk's text.
    edited->reload_from_disk();
    settle();
    EXPECT_EQ(edited->text().to_string(), "theirs\n");
    EXPECT_FALSE(edited->changed_on_disk());
    EXPECT_FALSE(edited->notice());
}

// A save over a file another program wrote since it was loaded asks first, whether the watch
// had seen that write or not; only a yes writes over it. A save over a file nobody else
// changed asks nothing, also when its time moved with its bytes as they were.
TEST_F(EditorTest, ASaveOverAFileChangedOnDiskAsksFirstAndWritesOnlyOnYes) {
    struct Case {
        const char* name;
        bool outside_write;
        bool watch_saw_it;
        bool answered; // someone answers the question; else nobody listens
    };
    const Case cases[] = {
        {"the watch saw the other program's line", true, true, true},
        {"the line came just before the save", true, false, true},
        {"nobody to ask", true, true, false},
        {"only its time moved, unseen", false, false, true},
        {"only its time moved, seen by the watch", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("f.txt", "one\n");
        repo.commit_all("init");
        auto e = open(repo, "f.txt");
        e->replace_text_in_range(std::nullopt, "mine ");
        int asked = 0;
        std::vector<bool> finished;
        if (c.answered) QObject::connect(e.get(), &Editor::overwrite_asked, e.get(), [&] { ++asked; });
        QObject::connect(e.get(), &Editor::save_finished, e.get(), [&](bool ok) { finished.push_back(ok); });
        write_later(repo.abs("f.txt"), c.outside_write ? "one\ntheirs\n" : "one\n");
        if (c.watch_saw_it) {
            executor_.advance(500ms);
            settle();
            ASSERT_TRUE(e->changed_on_disk());
        }
        e->save();
        settle();
        if (!c.outside_write) {
            EXPECT_EQ(asked, 0);
            EXPECT_EQ(finished, std::vector<bool>{true});
            EXPECT_EQ(repo.read("f.txt"), "mine one\n");
            continue;
        }
        // Nothing is written over the other program's line before an answer.
        EXPECT_EQ(repo.read("f.txt"), "one\ntheirs\n");
        EXPECT_TRUE(e->text_modified());
        if (!c.answered) {
            EXPECT_FALSE(e->is_asking_to_overwrite());
            EXPECT_EQ(finished, std::vector<bool>{false});
            continue;
        }
        ASSERT_EQ(asked, 1);
        EXPECT_TRUE(e->is_asking_to_overwrite());
        EXPECT_EQ(e->shown_file_name(), "f.txt");
        e->save(); // Ctrl+S again while the question is open asks nothing more
        settle();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(finished.empty());
        e->answer_overwrite(false);
        settle();
        EXPECT_EQ(finished, std::vector<bool>{false});
        EXPECT_EQ(repo.read("f.txt"), "one\ntheirs\n");
        EXPECT_EQ(e->text().to_string(), "mine one\n");
        // Asked again, a yes writes the edits.
        e->save();
        settle();
        ASSERT_EQ(asked, 2);
        e->answer_overwrite(true);
        settle();
        EXPECT_EQ(finished, (std::vector<bool>{false, true}));
        EXPECT_EQ(repo.read("f.txt"), "mine one\n");
        EXPECT_FALSE(e->text_modified());
        EXPECT_FALSE(e->changed_on_disk());
        // What it wrote is its own: the next save asks nothing.
        e->replace_text_in_range(std::nullopt, "again ");
        e->save();
        settle();
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(repo.read("f.txt"), "mine again one\n");
    }
}

// A file deleted on disk while it was open keeps its text on screen, and a save asks before it
// writes the file again, whether the watch saw the deletion or not; only a yes writes it.
TEST_F(EditorTest, ASaveOfAFileDeletedOnDiskAsksFirstAndWritesOnlyOnYes) {
    struct Case {
        const char* name;
        std::function<void(TestRepo&)> remove;
        bool watch_saw_it;
        bool edited_before; // else the edit is typed once the file is gone
    };
    const Case cases[] = {
        {"a shell's rm", [](TestRepo& r) { fs::remove(r.abs("f.txt")); }, true, true},
        {"git rm", [](TestRepo& r) { r.git({"rm", "-q", "f.txt"}); }, true, true},
        {"a checkout of a branch without it",
         [](TestRepo& r) { r.git({"checkout", "-q", "bare"}); }, true, true},
        {"deleted just before the save", [](TestRepo& r) { fs::remove(r.abs("f.txt")); }, false,
         true},
        {"edited after the deletion", [](TestRepo& r) { fs::remove(r.abs("f.txt")); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        repo.write("other.txt", "x\n");
        repo.commit_all("init");
        repo.git({"branch", "bare"});
        repo.write("f.txt", "one\n");
        repo.commit_all("add f");
        auto e = open(repo, "f.txt");
        int asked = 0;
        std::vector<bool> finished;
        QObject::connect(e.get(), &Editor::overwrite_asked, e.get(), [&] { ++asked; });
        QObject::connect(e.get(), &Editor::save_finished, e.get(),
                         [&](bool ok) { finished.push_back(ok); });
        if (c.edited_before) e->replace_text_in_range(std::nullopt, "mine ");
        c.remove(repo);
        if (c.watch_saw_it) {
            executor_.advance(500ms);
            settle();
            EXPECT_TRUE(e->deleted_on_disk());
            // Unsaved edits stay on screen, with a notice that names the deletion.
            if (c.edited_before) {
                EXPECT_EQ(e->text().to_string(), "mine one\n");
                ASSERT_TRUE(e->notice());
                EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::DeletedOnDisk);
            }
        }
        if (!c.edited_before) e->replace_text_in_range(std::nullopt, "mine ");
        e->save();
        settle();
        ASSERT_EQ(asked, 1);
        EXPECT_TRUE(e->deleted_on_disk());
        EXPECT_FALSE(fs::exists(repo.abs("f.txt")));
        e->answer_overwrite(false);
        settle();
        EXPECT_EQ(finished, std::vector<bool>{false});
        EXPECT_FALSE(fs::exists(repo.abs("f.txt")));
        EXPECT_EQ(e->text().to_string(), "mine one\n");
        EXPECT_TRUE(e->text_modified());
        // Asked again, a yes writes the edits as the file.
        e->save();
        settle();
        ASSERT_EQ(asked, 2);
        e->answer_overwrite(true);
        settle();
        EXPECT_EQ(finished, (std::vector<bool>{false, true}));
        EXPECT_EQ(repo.read("f.txt"), "mine one\n");
        EXPECT_FALSE(e->deleted_on_disk());
        EXPECT_FALSE(e->notice());
    }
}

// A deleted file that another program writes again is a change on disk like any other: the
// notice says so and Reload shows the new text.
TEST_F(EditorTest, AFileDeletedAndWrittenAgainUnderUnsavedEditsIsAChangeOnDisk) {
    TestRepo repo;
    repo.write("f.txt", "one\n");
    repo.commit_all("init");
    auto e = open(repo, "f.txt");
    e->replace_text_in_range(std::nullopt, "mine ");
    fs::remove(repo.abs("f.txt"));
    executor_.advance(500ms);
    settle();
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::DeletedOnDisk);
    write_later(repo.abs("f.txt"), "back\n");
    executor_.advance(500ms);
    settle();
    EXPECT_FALSE(e->deleted_on_disk());
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::ChangedOnDisk);
    EXPECT_EQ(e->text().to_string(), "mine one\n");
    e->reload_from_disk();
    settle();
    EXPECT_EQ(e->text().to_string(), "back\n");
}

TEST_F(EditorTest, SavesWriteOneAtATimeTheNewestTextLastAndDoNotReloadTheirOwnWrite) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("init");
    auto e = open(repo, "f.txt");
    e->replace_text_in_range(std::nullopt, "1");
    e->save();
    e->replace_text_in_range(std::nullopt, "2");
    e->save();
    // The second save waits for the first instead of racing it.
    EXPECT_EQ(executor_.pending_blocking(), 1u);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "12base\n");
    EXPECT_FALSE(e->text_modified());

    // The watcher sees our own write as known: no reload, no notice.
    e->replace_text_in_range(std::nullopt, "3");
    executor_.advance(500ms);
    settle();
    EXPECT_EQ(e->text().to_string(), "123base\n");
    EXPECT_FALSE(e->changed_on_disk());
}

TEST_F(EditorTest, EditsTypedWhileASaveRunsStayModifiedAndAreNeverReloadedOver) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("init");
    auto e = open(repo, "f.txt");
    e->replace_text_in_range(std::nullopt, "1");
    e->save();
    // Typed after the write took its copy of the text, without pressing Save again.
    e->replace_text_in_range(std::nullopt, "2");
    settle();
    EXPECT_EQ(repo.read("f.txt"), "1base\n");
    EXPECT_TRUE(e->text_modified());

    // Another program changes the file: the edits are kept and the change is announced.
    write_later(repo.abs("f.txt"), "theirs\n");
    executor_.advance(500ms);
    settle();
    EXPECT_EQ(e->text().to_string(), "12base\n");
    EXPECT_TRUE(e->changed_on_disk());
}

TEST_F(EditorTest, TheBufferIsModifiedExactlyWhenItsTextIsNotTheSavedRevision) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("init");
    auto e = open(repo, "f.txt");
    auto type = [&](std::string_view text) {
        e->replace_text_in_range(std::nullopt, text);
        executor_.advance(2s); // a separate undo step for each
    };
    type("a");
    EXPECT_TRUE(e->text_modified());
    e->undo();
    EXPECT_FALSE(e->text_modified()) << "undone back to the loaded text";
    e->redo();
    EXPECT_TRUE(e->text_modified());

    e->save();
    settle();
    EXPECT_FALSE(e->text_modified());
    type("b");
    EXPECT_TRUE(e->text_modified());
    e->undo();
    EXPECT_FALSE(e->text_modified()) << "undone back to the saved text";
    e->undo();
    EXPECT_TRUE(e->text_modified()) << "undone past the saved text";
    e->redo();
    EXPECT_FALSE(e->text_modified());
    e->redo();
    EXPECT_TRUE(e->text_modified());

    // A new edit after undoing drops the redo steps; the saved revision is then unreachable.
    e->undo();
    e->undo();
    type("c");
    EXPECT_TRUE(e->text_modified());
    e->undo();
    EXPECT_TRUE(e->text_modified()) << e->text().to_string();
}

TEST_F(EditorTest, AFileThatCannotBeShownAsTextOpensReadOnlyWithItsErrorAndSaveNeverTruncatesIt) {
    TestRepo repo;
    const std::string bytes("\xff\xfe binary\n", 10);
    repo.write("blob.bin", bytes);
    repo.commit_all("init");
    auto e = open(repo, "blob.bin");
    EXPECT_TRUE(e->read_only());
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Error);
    e->replace_text_in_range(std::nullopt, "x");
    e->save();
    settle();
    EXPECT_EQ(repo.read("blob.bin"), bytes);
    EXPECT_EQ(e->text().to_string(), "");
}

TEST_F(EditorTest, ASaveThatFailsKeepsTheEditsAndSaysWhy) {
    TestRepo repo;
    repo.write("dir/f.txt", "x\n");
    repo.commit_all("init");
    auto e = open(repo, "dir/f.txt");
    e->replace_text_in_range(std::nullopt, "y");
    fs::remove_all(repo.abs("dir")); // nowhere to write any more
    executor_.advance(500ms);
    settle();
    ASSERT_TRUE(e->deleted_on_disk());
    e->save_over_changes_on_disk(); // the user chose to write the deleted file again
    settle();
    EXPECT_TRUE(e->text_modified());
    ASSERT_TRUE(e->notice());
    EXPECT_TRUE(e->notice()->text.starts_with("Could not save ")) << e->notice()->text;
    EXPECT_FALSE(fs::exists(repo.abs("dir")));
}

// The key of the shown hunk that adds or removes the line `text`.
std::string hunk_with(Editor& e, std::string_view text) {
    if (const auto& p = e.projection()) {
        for (const auto& [key, hunk] : p->hunks)
            for (const auto& line : hunk.lines)
                if (line.kind != git::DiffLineKind::Context && line.text == text) return key;
    }
    ADD_FAILURE() << "no hunk changes " << text;
    return {};
}

TEST_F(EditorTest, RestoringAChangeIsRefusedWhileTheBufferHasUnsavedEdits) {
    TestRepo repo;
    const std::string tail = "c\nd\ne\nf\ng\nh\ni\nj\nk\nl\n";
    repo.write("f.txt", "a\nb\n" + tail);
    repo.commit_all("init");
    repo.write("f.txt", "a\nB\n" + tail);
    auto e = open(repo, "f.txt");
    const std::string key = hunk_with(*e, "B");
    e->place_caret(e->text().line_to_char(11));
    e->replace_text_in_range(std::nullopt, "unsaved ");
    e->request_hunk_action(key, HunkAction::Restore);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "a\nB\n" + tail);
    EXPECT_EQ(e->text().to_string(), "a\nB\nc\nd\ne\nf\ng\nh\ni\nj\nk\nunsaved l\n");
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->text, "Save or undo your edits before restoring a change.");

    // Saved, the restore goes ahead and the editor shows the file's content.
    e->save();
    settle();
    e->request_hunk_action(hunk_with(*e, "B"), HunkAction::Restore);
    settle();
    EXPECT_EQ(repo.read("f.txt"), "a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nunsaved l\n");
    EXPECT_EQ(e->text().to_string(), repo.read("f.txt"));
}

TEST_F(EditorTest, StagingIsRefusedWhenTheIndexEntryChangedSinceTheEditorReadIt) {
    TestRepo repo;
    repo.write("f.txt", "a\nb\nc\n");
    repo.commit_all("init");
    repo.write("f.txt", "a\nB\nc\n");
    auto e = open(repo, "f.txt");
    const std::string key = hunk_with(*e, "B");

    // Another program stages something else meanwhile.
    repo.write("f.txt", "a\nb\nc\nd\n");
    repo.git({"add", "f.txt"});
    repo.write("f.txt", "a\nB\nc\n");
    e->request_hunk_action(key, HunkAction::Stage);
    settle();
    EXPECT_EQ(repo.git({"show", ":f.txt"}), "a\nb\nc\nd");
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Error);
    // The diff was read again, so the next request works on the index as it is now.
    ASSERT_TRUE(e->index_text());
    EXPECT_EQ(**e->index_text(), "a\nb\nc\nd\n");
    EXPECT_FALSE(e->hunk_action_in_flight());
}

// One request whose write is refused (another program changed the index since the editor read
// it) fails alone, and says so: the requests queued behind it go on once the repository's texts
// are read again.
TEST_F(EditorTest, ARequestWhoseWriteIsRefusedFailsAloneAndTheOthersGoOn) {
    TestRepo repo;
    std::string head;
    for (int i = 1; i <= 12; ++i) head += std::to_string(i) + "\n";
    const auto with = [&](int line, const std::string& text, std::string base) {
        const std::string old = std::to_string(line) + "\n";
        base.replace(base.find("\n" + old) + 1, old.size(), text + "\n");
        return base;
    };
    repo.write("f.txt", head);
    repo.commit_all("init");
    const std::string work = with(11, "ELEVEN", with(2, "TWO", head));
    repo.write("f.txt", work);
    auto e = open(repo, "f.txt");
    const std::string two = hunk_with(*e, "TWO");
    const std::string eleven = hunk_with(*e, "ELEVEN");
    // Another program stages a change of its own after the editor read the index.
    repo.write("f.txt", with(6, "six", head));
    repo.git({"add", "f.txt"});
    repo.write("f.txt", work);

    e->request_hunk_action(two, HunkAction::Stage);
    e->request_hunk_action(eleven, HunkAction::Stage);
    settle();
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Error);
    // The first was refused; the second was staged on the index as it is now.
    EXPECT_EQ(repo.git({"show", ":f.txt"}) + "\n", with(11, "ELEVEN", with(6, "six", head)));
    EXPECT_FALSE(e->hunk_action_in_flight());
    EXPECT_EQ(e->queued_hunk_actions(), 0u);
}

// Requests made in quick succession each run on the index as the one before left it: a hunk
// below one that added lines is found where it went, and git's index ends as `git add` of both.
TEST_F(EditorTest, QueuedRequestsRunOnTheIndexThePreviousOneLeft) {
    TestRepo repo;
    std::string head;
    for (int i = 1; i <= 14; ++i) head += std::to_string(i) + "\n";
    repo.write("f.txt", head);
    repo.commit_all("init");
    std::string work = head;
    work.insert(work.find("2\n"), "added a\nadded b\n"); // before line 2
    work.replace(work.find("\n12\n") + 1, 3, "TWELVE\n");
    repo.write("f.txt", work);
    auto e = open(repo, "f.txt");
    const std::string added = hunk_with(*e, "added a");
    const std::string twelve = hunk_with(*e, "TWELVE");
    ASSERT_NE(added, twelve);
    e->request_hunk_action(added, HunkAction::Stage);
    e->request_hunk_action(twelve, HunkAction::Stage);
    EXPECT_EQ(e->queued_hunk_actions(), 1u);
    settle();
    EXPECT_FALSE(e->notice()) << e->notice()->text;
    EXPECT_EQ(repo.git({"show", ":f.txt"}) + "\n", work);
    EXPECT_EQ(repo.git({"diff", "--name-only"}), "");
}

// A queued request that no longer applies to its change's side is dropped without a word, and
// the requests behind it go on: the second of two stage presses on one change (its hunk is
// staged by then), an unstage of a change that is not staged.
TEST_F(EditorTest, AQueuedRequestThatNoLongerAppliesIsDroppedAndTheNextRuns) {
    struct Case {
        const char* name;
        HunkAction second;
        const char* second_on; // the change the second request is for
    };
    const Case cases[] = {
        {"stage pressed twice", HunkAction::Stage, "TWO"},
        {"unstage of an unstaged change", HunkAction::Unstage, "ELEVEN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRepo repo;
        std::string head;
        for (int i = 1; i <= 14; ++i) head += std::to_string(i) + "\n";
        repo.write("f.txt", head);
        repo.commit_all("init");
        std::string work = head;
        work.replace(work.find("\n2\n") + 1, 2, "TWO\n");
        work.replace(work.find("\n11\n") + 1, 3, "ELEVEN\n");
        repo.write("f.txt", work);
        auto e = open(repo, "f.txt");
        const std::string two = hunk_with(*e, "TWO");
        e->request_hunk_action(two, HunkAction::Stage);
        e->request_hunk_action(hunk_with(*e, c.second_on), c.second);
        e->request_hunk_action(hunk_with(*e, "ELEVEN"), HunkAction::Stage);
        EXPECT_EQ(e->queued_hunk_actions(), 2u);
        settle();
        EXPECT_FALSE(e->notice()) << e->notice()->text;
        EXPECT_FALSE(e->hunk_action_in_flight());
        EXPECT_EQ(e->queued_hunk_actions(), 0u);
        // Both changes staged once, as `git add` stages the file.
        EXPECT_EQ(repo.git({"show", ":f.txt"}) + "\n", work);
        EXPECT_EQ(repo.git({"diff", "--name-only"}), "");
    }
}

// A button drawn for a change the diff has lost since acts on nothing and says why.
TEST_F(EditorTest, ARequestForAChangeTheDiffLostSaysSo) {
    TestRepo repo;
    repo.write("f.txt", "a\nb\nc\n");
    repo.commit_all("init");
    repo.write("f.txt", "a\nB\nc\n");
    auto e = open(repo, "f.txt");
    e->request_hunk_action("a key of a change drawn before the file changed", HunkAction::Stage);
    settle();
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->text, "That change is no longer in the diff: the file changed since it was shown.");
    EXPECT_EQ(repo.git({"show", ":f.txt"}), "a\nb\nc");
}

TEST_F(EditorTest, AHunkOfAFileWithAnUnresolvedConflictIsRefusedAndTheRefusalShown) {
    TestRepo repo;
    repo.write("f.txt", "base\n");
    repo.commit_all("base");
    repo.git({"checkout", "-q", "-b", "other"});
    repo.write("f.txt", "theirs\n");
    repo.commit_all("theirs");
    repo.git({"checkout", "-q", "-"});
    repo.write("f.txt", "ours\n");
    repo.commit_all("ours");
    repo.git_raw({"merge", "other"});
    auto e = open(repo, "f.txt");
    ASSERT_TRUE(e->projection());
    ASSERT_FALSE(e->projection()->hunks.empty());
    const auto& [key, hunk] = *e->projection()->hunks.begin();
    e->request_hunk_action(key, hunk.unstaged ? HunkAction::Stage : HunkAction::Unstage);
    settle();
    // The file has no staged text to apply the hunk to; the sides of the conflict stay.
    ASSERT_TRUE(e->notice());
    EXPECT_EQ(e->notice()->kind, EditorNotice::Kind::Error);
    EXPECT_FALSE(repo.git({"ls-files", "--unmerged", "f.txt"}).empty());
    EXPECT_FALSE(e->hunk_action_in_flight());
}

TEST_F(EditorTest, TheWatcherFollowsTheIndexOfALinkedWorktree) {
    TestRepo repo;
    repo.write("f.txt", "one\n");
    repo.commit_all("init");
    const auto linked = (fs::path(repo.root()).parent_path() / "linked tree").string();
    repo.git({"worktree", "add", "-q", "-b", "side", linked});
    const std::string path = (fs::path(linked) / "f.txt").string();
    git::testing::write_file(path, "one\ntwo\n");
    auto e = std::make_unique<Editor>(linked, path, load_file_snapshot(linked, path));
    settle();
    ASSERT_TRUE(e->index_text());
    EXPECT_EQ(**e->index_text(), "one\n");

    repo.git({"-C", linked, "add", "f.txt"});
    fs::last_write_time(fs::path(repo.root()) / ".git" / "worktrees" / "linked-tree" / "index",
                        fs::file_time_type::clock::now() + 5s);
    executor_.advance(500ms);
    settle();
    EXPECT_EQ(**e->index_text(), "one\ntwo\n");
    e.reset();
    fs::remove_all(linked);
}

} // namespace
} // namespace nubex::editor::testing
