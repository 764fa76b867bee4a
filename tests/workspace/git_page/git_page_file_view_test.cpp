// The Git page's file view on real repositories: loading a file into the editor, previews,
// unsaved edits, saving, history files and the SVG render.

#include <QBuffer>
#include <QImage>

#include <filesystem>
#include <sstream>

#include "editor/editor.h"
#include "git_page_test_support.h"

namespace nubex::workspace::git_page {
namespace {

using namespace testing;

// Drives a Git page over repositories made for the test: the fixture commits three files, changes
// a.txt and b.txt again and leaves clean.txt as committed. A test asks the page for something,
// calls settle() so that queued loads and their results run, and then reads the page's state; what
// is checked before settle() is the state in between. Questions about unsaved edits collect in
// unsaved_ until the test answers them, and pauses pass only when the test advances executor_. The
// tests on PageTest itself build their own repositories with links and submodules and make the
// page last.
class FileViewTest : public PageTest {
protected:
    // The order matters: the commit has to come before the second writes, so that a.txt and b.txt
    // differ from it, and the page is made last, so that its first status already holds both
    // changes.
    void SetUp() override {
        PageTest::SetUp();
        repo_.write("a.txt", "a1\n");
        repo_.write("b.txt", "b1\n");
        repo_.write("clean.txt", "clean\n");
        first_ = repo_.commit_all("base");
        repo_.write("a.txt", "a2\n");
        repo_.write("b.txt", "b2\n");
        make_page(repo_.root());
    }

    // Call this only with a text file open, since the reference is taken from the editor in either
    // case. The checks are EXPECT because ASSERT works only in functions that return void.
    editor::Editor& text() {
        EXPECT_TRUE(page_->editor());
        EXPECT_TRUE(page_->editor()->text_editor());
        return *page_->editor()->text_editor();
    }
    std::string shown_text() { return text().text().to_string(); }
    // Moves to the end first, so the text is appended: "b2\n" with "more\n" typed reads
    // "b2\nmore\n".
    void type(const std::string& s) {
        text().move_to_end();
        text().replace_text_in_range(std::nullopt, s);
    }

    TestRepo repo_;
    // The id of the base commit, where a.txt holds "a1" and b.txt "b1"; tests open history files
    // from it.
    std::string first_;
};

TEST_F(FileViewTest, AFileLoadsOffTheUiThreadAndOnlyTheLastOpenedLands) {
    GitPage& page = *page_;
    page.open_file("a.txt");
    EXPECT_TRUE(page.file_loading());
    page.open_file("b.txt");
    EXPECT_EQ(executor_.pending_blocking(), 2u); // both reads run; the first result is dropped
    settle();
    ASSERT_TRUE(page.editor());
    EXPECT_EQ(page.editor()->path(), "b.txt");
    EXPECT_EQ(shown_text(), "b2\n");
    EXPECT_FALSE(page.file_loading());
    EXPECT_FALSE(page.binary_preview().binary);
    executor_.advance(std::chrono::seconds(1)); // the editor computes its diff after a pause
    ASSERT_NE(text().diffs(), nullptr);
    // One hunk: "b1" became "b2", and nothing was staged after the commit.
    EXPECT_EQ(text().diffs()->unstaged.hunks.size(), 1u);
    ASSERT_TRUE(recorded_.breadcrumb("Opened file in git page"));

    // Opening the open file again reloads nothing and keeps the edits.
    type("more\n");
    // Opening a file leaves a breadcrumb, so an unchanged count shows that the second request did
    // not go through as a new open.
    const auto breadcrumbs = recorded_.breadcrumbs.size();
    page.open_file("b.txt");
    settle();
    EXPECT_EQ(shown_text(), "b2\nmore\n");
    EXPECT_EQ(recorded_.breadcrumbs.size(), breadcrumbs);
}

TEST_F(FileViewTest, UnsavedEditsAreKeptUntilTheUserChoosesAndSavingWritesTheFileAndReloadsTheStatus) {
    GitPage& page = *page_;
    page.open_file("a.txt");
    settle();
    type("edited\n");
    ASSERT_TRUE(page.editor()->is_dirty());

    // Another file, a history file and another repository all ask first; Cancel keeps all.
    page.open_file("b.txt");
    page.open_history_file(first_, "b.txt");
    settle();
    // Each request asks its own question without waiting for the other's answer. Answered
    // questions stay in the list, so the indexes run on through the test: 0 and 1 are cancelled, 2
    // saves, 3 discards.
    ASSERT_EQ(unsaved_.size(), 2u);
    unsaved_[0].answer(UnsavedChoice::Cancel);
    unsaved_[1].answer(UnsavedChoice::Cancel);
    settle();
    EXPECT_EQ(page.editor()->path(), "a.txt");
    EXPECT_EQ(shown_text(), "a2\nedited\n");
    EXPECT_FALSE(page.history_file());

    // Save: the file is written through a temporary file and renamed, then the other opens.
    page.open_file("b.txt");
    ASSERT_EQ(unsaved_.size(), 3u);
    unsaved_[2].answer(UnsavedChoice::Save);
    settle();
    EXPECT_EQ(repo_.read("a.txt"), "a2\nedited\n");
    EXPECT_EQ(page.editor()->path(), "b.txt");
    // A temporary file left behind would lie beside a.txt, which is at the top of the repository,
    // so that one directory is all that needs looking at.
    for (const auto& entry : std::filesystem::directory_iterator(repo_.root()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();

    // Don't save: the edits are dropped and the file on disk stays as it was.
    type("dropped\n");
    page.open_file("a.txt");
    ASSERT_EQ(unsaved_.size(), 4u);
    unsaved_[3].answer(UnsavedChoice::Discard);
    settle();
    EXPECT_EQ(page.editor()->path(), "a.txt");
    EXPECT_EQ(repo_.read("b.txt"), "b2\n");
}

TEST_F(FileViewTest, AFileThatStoppedBeingAChangeIsNotReadAgainOverItsUnsavedEdits) {
    GitPage& page = *page_;
    page.open_file("a.txt");
    settle();
    type("edited\n");
    // Kept only to compare addresses: the same editor object must still be open at the end, not a
    // new one with the same text.
    const auto* before = page.editor().get();
    // On disk the file is back at its committed text: it leaves the list and stays open.
    repo_.write("a.txt", "a1\n");
    page.reload_status();
    settle();
    // The rest of the test means something only in this state, with the file open but no longer
    // among the changes.
    ASSERT_TRUE(page.selected_file_unchanged());

    page.open_file("a.txt");
    settle();
    EXPECT_EQ(page.editor().get(), before);
    EXPECT_EQ(shown_text(), "a2\nedited\n");
    EXPECT_TRUE(unsaved_.empty());
}

TEST_F(FileViewTest, AfterCancelOnTheUnsavedEditsQuestionTheHistorySelectsNoOtherFile) {
    GitPage& page = *page_;
    page.open_file("a.txt");
    settle();
    type("edited\n");
    page.set_sidebar_mode(true);
    settle();
    // A commit's file rows exist only once its list has loaded, so the commit is expanded and
    // settled before a row is selected.
    page.set_history_commit_expanded(first_, true);
    settle();
    // The id ends in the file's position in the commit's list. Position 0 in the base commit is
    // a.txt, the same path as the open file, yet its committed version must still ask before it
    // replaces the edits.
    const std::string row = "history-file:" + first_ + ":0";
    page.select_history_row(row);
    settle();
    ASSERT_EQ(unsaved_.size(), 1u);
    unsaved_[0].answer(UnsavedChoice::Cancel);
    settle();
    EXPECT_EQ(page.editor()->path(), "a.txt");
    EXPECT_FALSE(page.history_file());
    EXPECT_NE(page.history_tree().selected_row(), row);
}

TEST_F(FileViewTest, BackInTheChangesListACommitsFileGivesWayToTheWorkingTree) {
    struct Case {
        const char* path;
        std::optional<std::string> shown; // the working tree's text, none: no file open
    };
    // a.txt is a change, so its working text takes over from the commit's text. clean.txt is not
    // in the changes list, so nothing is left open.
    const Case cases[] = {{"a.txt", "a2\n"}, {"clean.txt", std::nullopt}};
    GitPage& page = *page_;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        page.set_sidebar_mode(true);
        page.open_history_file(first_, c.path);
        settle();
        ASSERT_TRUE(page.history_file());
        page.set_sidebar_mode(false);
        settle();
        EXPECT_FALSE(page.history_file());
        EXPECT_EQ(page.selected_file().has_value(), c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(shown_text(), *c.shown);
            EXPECT_FALSE(text().read_only());
        } else {
            EXPECT_FALSE(page.editor());
        }
    }
}

TEST_F(FileViewTest, QuittingAsksAboutTheOpenEditorAndGoesOnOnlyOnceItsEditsAreSavedOrDropped) {
    GitPage& page = *page_;
    page.open_file("a.txt");
    settle();
    EXPECT_FALSE(page.has_unsaved_edits());
    // Both counters run through the whole test, so the numbers expected below are totals and not
    // counts per step.
    int proceeded = 0;
    int stopped = 0;
    const auto settle_for_quit = [&] {
        page.settle_unsaved_edits([&] { ++proceeded; }, [&] { ++stopped; });
    };
    settle_for_quit();
    // With no edits the callback runs within the call itself; there is no settle() before this
    // check.
    EXPECT_EQ(proceeded, 1) << "nothing to ask about";
    EXPECT_TRUE(unsaved_.empty());

    type("edited\n");
    EXPECT_TRUE(page.has_unsaved_edits());
    struct Case {
        UnsavedChoice choice;
        int proceeded;
        int stopped;
    };
    // Starting from 1 proceeded and 0 stopped, Cancel gives 1 and 1, then Save gives 2 and 1.
    // Cancel has to come first, because the edits must still be there for Save.
    const Case cases[] = {{UnsavedChoice::Cancel, 1, 1}, {UnsavedChoice::Save, 2, 1}};
    for (const auto& c : cases) {
        settle_for_quit();
        ASSERT_FALSE(unsaved_.empty());
        unsaved_.back().answer(c.choice);
        settle();
        EXPECT_EQ(proceeded, c.proceeded);
        EXPECT_EQ(stopped, c.stopped);
    }
    EXPECT_EQ(repo_.read("a.txt"), "a2\nedited\n");
    EXPECT_FALSE(page.has_unsaved_edits());

    // A save that fails stops the quit and keeps the edits.
    type("more\n");
    // A directory in the file's place makes the save fail, since a file cannot be renamed over a
    // directory. The file has to go first, because the directory cannot be created while it holds
    // the name.
    std::filesystem::remove(repo_.abs("a.txt"));
    std::filesystem::create_directory(repo_.abs("a.txt"));
    settle_for_quit();
    unsaved_.back().answer(UnsavedChoice::Save);
    settle();
    EXPECT_EQ(proceeded, 2);
    EXPECT_EQ(stopped, 2);
    EXPECT_TRUE(page.has_unsaved_edits());
}

TEST_F(FileViewTest, SavingAnUnchangedFileMakesItAChangedFile) {
    GitPage& page = *page_;
    page.open_file("clean.txt");
    settle();
    EXPECT_EQ(shown_text(), "clean\n");
    type("new line\n");
    // Taken before the save: the test never asks for a reload itself, so a higher number
    // afterwards comes from the save.
    const auto before = page.status_load_generation();
    bool finished = false;
    // The flag stays false both when the callback never runs and when it reports an error, so one
    // check covers the two.
    page.editor()->save([&](Status s) { finished = s.has_value(); });
    settle();
    EXPECT_TRUE(finished);
    EXPECT_FALSE(page.editor()->is_dirty());
    EXPECT_GT(page.status_load_generation(), before);
    EXPECT_EQ(repo_.read("clean.txt"), "clean\nnew line\n");
    const auto listed = paths();
    EXPECT_NE(std::find(listed.begin(), listed.end(), "clean.txt"), listed.end());
}

TEST_F(FileViewTest, AHistoryFileShowsTheCommitsTextReadOnlyWithItsDiff) {
    GitPage& page = *page_;
    repo_.write("a.txt", "a3\n");
    // This commit takes a.txt straight from "a1" to "a3", because "a2" was overwritten before it
    // was committed. It also takes in b.txt at "b2", which is why the working file still reads
    // "b2" at the end.
    const std::string second = repo_.commit_all("second");
    page.set_sidebar_mode(true);
    settle();
    page.open_file("b.txt");
    settle();
    page.open_history_file(second, "a.txt");
    // Until the commit's version arrives the view says it loads: b.txt's text never stands
    // under the name a.txt.
    EXPECT_FALSE(page.editor());
    EXPECT_TRUE(page.file_loading());
    settle();
    ASSERT_TRUE(page.history_file());
    EXPECT_EQ(page.editor()->path(), "a.txt");
    EXPECT_EQ(shown_text(), "a3\n");
    EXPECT_TRUE(text().read_only());
    // A history file's diff is there after settle() alone, without the clock being advanced as for
    // a working file.
    ASSERT_NE(text().diffs(), nullptr);
    EXPECT_FALSE(text().diffs()->displayed.hunks.empty());

    // A load that fails says why where the file would be, and no other text shows under its
    // name; each later request shows its own answer, whatever came before.
    const std::string gone(40, 'f');
    // The id has the full forty hex digits but names no commit here, so the load fails at looking
    // the commit up.
    page.open_history_file(gone, "a.txt");
    settle();
    EXPECT_FALSE(page.editor());
    EXPECT_FALSE(page.file_loading());
    ASSERT_TRUE(page.file_load_error());
    EXPECT_EQ(*page.file_load_error(), "find commit " + gone);
    page.open_history_file(second, "a.txt");
    // Checked before settle(): the new request itself clears the old error, without waiting for
    // its result.
    EXPECT_FALSE(page.file_load_error());
    settle();
    EXPECT_EQ(shown_text(), "a3\n");
    page.open_history_file(gone, "a.txt");
    settle();
    EXPECT_FALSE(page.editor());
    EXPECT_TRUE(page.file_load_error());
    page.open_file("b.txt");
    EXPECT_FALSE(page.file_load_error());
    settle();
    EXPECT_EQ(shown_text(), "b2\n");
}

// (path, raw bytes or none, binary, image)
struct PreviewCase {
    const char* path;
    std::optional<std::string> bytes;
    bool binary;
    bool image;
};

TEST(PreviewKindTest, ClassifiesByExtensionAndContent) {
    // The length is passed because a string built from the bare literal would end at the NUL: 3
    // letters, the NUL and 6 more letters make 10 bytes.
    const std::string ten_with_nul("abc\0defghi", 10);
    // 1023 letters and one byte make 1024, and that last byte only begins a two-byte character.
    // The case below adds the second half as byte 1025, so the whole text is valid UTF-8 and the
    // expected answer is still binary.
    const std::string cut_utf8 = std::string(1023, 'a') + "\xc3";
    // Where no bytes are given the path alone has to decide. logo.png counts as an image although
    // its content is plain text, and latin1.txt counts as binary because its byte e9 is not
    // followed by the bytes UTF-8 requires.
    const PreviewCase cases[] = {
        {"notes.txt", ten_with_nul, true, false},
        {"notes.txt", cut_utf8 + "\xa9", true, false}, // the first 1024 bytes end inside a character
        {"logo.png", std::string("not a png"), true, true},
        {"archive.zip", std::nullopt, true, false},
        {"picture.svg", std::nullopt, false, false},
        {"README.md", std::nullopt, false, false},
        {"latin1.txt", std::string("caf\xe9 au lait"), true, false},
        {"main.c", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const auto kind = preview_kind_for_path(c.path, c.bytes);
        EXPECT_EQ(kind.binary, c.binary) << c.path;
        EXPECT_EQ(kind.image != nullptr, c.image) << c.path;
    }
}

TEST_F(FileViewTest, ImagesAreDecodedOnThePoolAndABrokenOneSaysSo) {
    GitPage& page = *page_;
    // Width and height differ so that swapping them would show.
    repo_.write("good.png", png_bytes(8, 5));
    repo_.write("bad.png", "\x89PNG\r\n\x1a\nbroken");
    // Both files were written after the page was made, so it has to read the status again to know
    // them.
    page.reload_status();
    settle();
    page.open_file("good.png");
    settle();
    ASSERT_TRUE(page.binary_preview().binary);
    ASSERT_TRUE(page.binary_preview().image);
    EXPECT_EQ(page.binary_preview().decoded.size(), QSize(8, 5));
    page.open_file("bad.png");
    settle();
    // A picture that cannot be decoded still counts as an image; only the decoded picture is null,
    // with the error set beside it.
    ASSERT_TRUE(page.binary_preview().image);
    EXPECT_TRUE(page.binary_preview().decoded.isNull());
    EXPECT_TRUE(page.binary_preview().decode_error);
    // A binary file opens read-only: a save can never replace its bytes with the empty text.
    EXPECT_TRUE(text().read_only());
}

TEST_F(FileViewTest, ALargeBinaryFileOpensFromItsFirstBytesWithoutADiff) {
    GitPage& page = *page_;
    const auto large = std::uintmax_t{200} << 20;
    // The literal is split because the E would otherwise be read as another hex digit of \x7f. The
    // length of 8 keeps the closing NUL, which a plain literal would lose.
    const std::string header("\x7f" "ELF\x02\x01\x01\0", 8);
    git::testing::write_file(repo_.abs("tool.bin"), header + "first version");
    // Pads the committed version to 1 MiB with zeros. Committing it makes the later write a change
    // to a tracked file, one that has an old version to compare with.
    std::filesystem::resize_file(repo_.abs("tool.bin"), 1 << 20);
    repo_.commit_all("the tool");
    git::testing::write_file(repo_.abs("tool.bin"), header + "second version");
    std::filesystem::resize_file(repo_.abs("tool.bin"), large); // zeros that take no disk space
    page.reload_status();
    settle();

    // The counter covers the whole process, so it is read only after the status has settled;
    // otherwise that work would count against opening the file.
    const std::uint64_t before = git::testing::bytes_read_by_process();
    page.open_file("tool.bin");
    settle();
    executor_.advance(std::chrono::seconds(1)); // past any diff's pause
    const std::uint64_t read = git::testing::bytes_read_by_process() - before;
    ASSERT_TRUE(page.editor());
    EXPECT_TRUE(page.binary_preview().binary);
    EXPECT_FALSE(page.binary_preview().image);
    EXPECT_TRUE(text().read_only());
    // This proves something only because the clock was advanced first: before the pause is over
    // there would be no diff for a text file either.
    EXPECT_EQ(text().diffs(), nullptr);
    // The limit is 8 MiB, a twenty-fifth of the file's 200 MiB, so reading the file through even
    // once would fail the test.
    EXPECT_LT(read, std::uint64_t{8} << 20) << "bytes read to open a 200 MB binary file";
}

// Submodules and links show what git's diff shows of them, never what a link leads to.
TEST_F(PageTest, LinksAndSubmodulesOpenAsGitsDiffShowsThem) {
    TestRepo sub;
    sub.write("f.txt", "in the submodule\n");
    const std::string recorded = sub.commit_all("sub");
    TestRepo repo;
    repo.write("target.txt", "what the old link leads to\n");
    repo.write("other.txt", "what the new link leads to\n");
    std::filesystem::create_symlink("target.txt", repo.abs("link"));
    // Git refuses by default to clone a submodule from a local path; the setting allows it for
    // this command alone.
    repo.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.root(), "sm1"});
    repo.commit_all("base");
    std::filesystem::remove(repo.abs("link"));
    std::filesystem::create_symlink("other.txt", repo.abs("link"));
    repo.write("sm1/f.txt", "moved on\n");
    // Moves the checkout in sm1 one commit past the one the outer repository recorded. The
    // identity is passed here because a clone does not take over the settings of its source.
    repo.git({"-C", repo.root() + "/sm1", "-c", "user.name=T", "-c", "user.email=t@e", "commit", "-q", "-am", "more"});
    const std::string moved = repo.git({"-C", repo.root() + "/sm1", "rev-parse", "HEAD"});
    GitPage& page = make_page(repo.root());
    // The edit to f.txt was committed inside the submodule, so the outer repository sees only sm1
    // itself as changed.
    EXPECT_EQ(paths(), (std::vector<std::string>{"link", "sm1"}));

    struct Case {
        const char* path;
        // A link's text is its bare target with no line end, while the submodule's line ends in a
        // newline.
        std::string shown;
        std::vector<std::string> changed; // the diff's removed then added lines
    };
    const Case cases[] = {
        {"link", "other.txt", {"target.txt", "other.txt"}},
        {"sm1", "Subproject commit " + moved + "\n",
         {"Subproject commit " + recorded, "Subproject commit " + moved}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        page.open_file(c.path);
        settle();
        ASSERT_TRUE(page.editor());
        auto& text = *page.editor()->text_editor();
        EXPECT_EQ(text.text().to_string(), c.shown);
        EXPECT_TRUE(text.read_only());
        EXPECT_FALSE(page.binary_preview().binary);
        ASSERT_NE(text.diffs(), nullptr);
        std::vector<std::string> changed;
        for (const auto& hunk : text.diffs()->displayed.hunks)
            for (const auto& line : hunk.lines)
                if (line.kind != git::DiffLineKind::Context) changed.push_back(line.text.str());
        EXPECT_EQ(changed, c.changed);
    }
}

// The lines a diff removes then adds, as git's diff prints them: "-..." and "+...".
std::vector<std::string> changed_lines(const git::TextDiff& diff) {
    std::vector<std::string> out;
    for (const auto& hunk : diff.hunks)
        for (const auto& line : hunk.lines) {
            // Puts back the sign that the line's text lacks, so that the result can be compared
            // with lines taken from a printed patch.
            if (line.kind == git::DiffLineKind::Removed) out.push_back("-" + line.text.str());
            if (line.kind == git::DiffLineKind::Added) out.push_back("+" + line.text.str());
        }
    return out;
}
// Reads the same list out of a printed patch. The "---" and "+++" file headers are dropped, and so
// is git's note about a missing newline at the end, which begins with a backslash. It suits
// content whose own lines do not begin with "--" or "++".
std::vector<std::string> changed_lines(const std::string& patch) {
    std::vector<std::string> out;
    std::istringstream lines(patch);
    for (std::string line; std::getline(lines, line);)
        if ((line.starts_with('-') || line.starts_with('+')) && !line.starts_with("---") &&
            !line.starts_with("+++"))
            out.push_back(line);
    return out;
}

// An open submodule or link follows its checkout or target and the index, as the watch loop
// sees them change: after each step its three diffs read as git's diff HEAD, diff and diff
// --cached do.
TEST_F(PageTest, AnOpenSubmoduleOrLinkShowsWhatTheWorkTreeAndTheIndexRecordNow) {
    TestRepo sub;
    std::vector<std::string> commits;
    // commits[0] to commits[2] are the versions "one", "two" and "three"; the steps below name
    // them by index.
    for (const char* text : {"one\n", "two\n", "three\n"}) {
        sub.write("f.txt", text);
        commits.push_back(sub.commit_all(text));
    }
    TestRepo top;
    top.write("a.txt", "a\n");
    top.write("b.txt", "b\n");
    std::filesystem::create_symlink("a.txt", top.abs("link"));
    top.git({"-c", "protocol.file.allow=always", "submodule", "add", "-q", sub.root(), "sm1"});
    const std::string in_sub = top.root() + "/sm1";
    // Adding the submodule checked out its newest commit, "three". Going back to "one" and staging
    // that makes commits[0] the one the base commit records.
    top.git({"-C", in_sub, "checkout", "-q", commits[0]});
    top.git({"add", "sm1"});
    top.commit_all("base");
    // Moves only the checkout; the outer index keeps the commit it has until a step stages sm1.
    const auto check_out = [&](int i) { top.git({"-C", in_sub, "checkout", "-q", commits[static_cast<std::size_t>(i)]}); };
    const auto point_link_at = [&](const char* target) {
        // A link cannot be created over an existing name, so the old one goes first. This removes
        // the link itself and not its target, and the new target need not exist: nothing here
        // creates top.txt.
        std::filesystem::remove(top.abs("link"));
        std::filesystem::create_symlink(target, top.abs("link"));
    };
    check_out(1);
    point_link_at("b.txt");
    GitPage& page = make_page(top.root());
    tick(); // the watch loop starts watching

    struct Step {
        const char* what;
        std::function<void()> act;
    };
    // The steps of a case run in order and each starts from what the one before left, so they
    // cannot be reordered on their own.
    struct Case {
        const char* path;
        std::vector<Step> steps;
    };
    // For sm1 the base commit holds commits[0]. The checkout is at 1 when opened and then at 2,
    // staging brings the index to 2, and the last step takes the checkout back to 0. There the
    // work tree equals HEAD and the displayed diff is empty, while the staged diff reads 0 to 2
    // and the unstaged one 2 to 0. The link goes through the same states.
    const Case cases[] = {
        {"sm1",
         {{"as opened", [] {}},
          {"another commit checked out in it", [&] { check_out(2); }},
          {"staged", [&] { page.stage_file("sm1"); }},
          {"its recorded commit checked out again", [&] { check_out(0); }}}},
        {"link",
         {{"as opened", [] {}},
          {"pointed elsewhere", [&] { point_link_at("top.txt"); }},
          {"staged", [&] { page.stage_file("link"); }},
          {"pointed back", [&] { point_link_at("a.txt"); }}}},
    };
    for (const auto& c : cases) {
        page.open_file(c.path);
        settle();
        for (const auto& step : c.steps) {
            SCOPED_TRACE(std::string(c.path) + ", " + step.what);
            step.act();
            // The tick lets the watch loop notice the change and settle() finishes the loads that
            // follow; the step never asks the page for a reload.
            tick();
            settle();
            ASSERT_TRUE(page.editor() && page.editor()->text_editor());
            const auto diffs = page.editor()->text_editor()->diffs();
            ASSERT_NE(diffs, nullptr);
            // Git's own output, taken after the same step, is the expected value. The three pairs
            // are HEAD with the work tree, the index with the work tree, and HEAD with the index.
            EXPECT_EQ(changed_lines(diffs->displayed), changed_lines(top.git({"diff", "HEAD", "--", c.path})));
            EXPECT_EQ(changed_lines(diffs->unstaged), changed_lines(top.git({"diff", "--", c.path})));
            EXPECT_EQ(changed_lines(diffs->staged), changed_lines(top.git({"diff", "--cached", "--", c.path})));
        }
    }
}

// The size is the only thing that varies, so the size of the rendered image tells which text it
// came from.
std::string svg(int width, int height) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"><rect width=\"10\" height=\"10\" fill=\"blue\"/></svg>\n";
}

TEST_F(FileViewTest, TheSvgPreviewRendersTheLatestTextOnceAtACappedSize) {
    GitPage& page = *page_;
    repo_.write("icon.svg", svg(100000, 1000));
    page.reload_status();
    settle();
    page.open_file("icon.svg");
    settle();
    page.toggle_markdown_preview();
    page.render_svg_preview();
    settle();
    // The first render needs no pause: settle() alone brings it to Ready, without the clock being
    // advanced.
    ASSERT_EQ(page.svg_preview().kind, SvgPreviewState::Kind::Ready);
    EXPECT_EQ(page.svg_preview().image.width(), GitPage::PREVIEW_MAX_SIDE);
    // Both sides shrink by the same factor, so the ratio of 100 to 1 stays: a height of 40 goes
    // with a width of about 4000.
    EXPECT_EQ(page.svg_preview().image.height(), 40);

    // Two edits in quick succession: nothing renders until they pause, then the latest.
    text().select_all();
    // With everything selected and no range given, the new document replaces the whole text
    // instead of being added to it.
    text().replace_text_in_range(std::nullopt, svg(30, 20));
    page.render_svg_preview();
    text().select_all();
    text().replace_text_in_range(std::nullopt, svg(40, 20));
    page.render_svg_preview();
    settle();
    // No render has even been handed to the pool yet, so the first of the two edits costs no work.
    EXPECT_EQ(executor_.pending_blocking(), 0u);
    EXPECT_EQ(page.svg_preview().image.width(), GitPage::PREVIEW_MAX_SIDE); // the old one stays
    executor_.advance(GitPage::SVG_RENDER_PAUSE);
    settle();
    // 40 wide and not 30: the text of the second edit was rendered.
    EXPECT_EQ(page.svg_preview().image.size(), QSize(40, 20));

    // A broken document shows the renderer's error.
    text().select_all();
    text().replace_text_in_range(std::nullopt, "<svg");
    page.render_svg_preview();
    executor_.advance(GitPage::SVG_RENDER_PAUSE);
    settle();
    EXPECT_EQ(page.svg_preview().kind, SvgPreviewState::Kind::Failed);
    EXPECT_FALSE(page.svg_preview().error.empty());
}

TEST_F(FileViewTest, ConflictNavigationMovesThroughTheRegionsAndWraps) {
    GitPage& page = *page_;
    page.navigate_conflict(true); // no file: nothing happens
    // Two conflict regions with the ordinary line x between them, which belongs to neither.
    repo_.write("c.txt", "<<<<<<< ours\n1\n=======\n2\n>>>>>>> theirs\nx\n<<<<<<< ours\n3\n=======\n4\n>>>>>>> theirs\n");
    page.reload_status();
    settle();
    page.open_file("c.txt", true);
    settle();
    auto at = text().conflict_position();
    ASSERT_TRUE(at);
    EXPECT_EQ(at->count, 2u);
    EXPECT_EQ(at->index, 0u);
    page.navigate_conflict(true);
    EXPECT_EQ(text().conflict_position()->index, 1u);
    page.navigate_conflict(true);
    // From index 1 of 2 the next step goes back to 0.
    EXPECT_EQ(text().conflict_position()->index, 0u);
}

} // namespace
} // namespace nubex::workspace::git_page
