// The Git configuration page on files in a temporary home: finding and creating the file, the
// editor over it, saving through a rename that keeps a link, and outside edits.

#include <QApplication>
#include <QTest>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "framework/executor.h"
#include "fixture.h"
#include "git/runner.h"
#include "workspace/git_config_page/git_config_page.h"

namespace nubex::workspace::git_config_page {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so comparing with non-empty text also
// fails when the file is missing. Binary mode keeps line endings exact.
std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}
// Replaces the whole content. The temporary stream closes at the end of the statement, so the
// bytes are in the file before the next line runs. The parent folder must exist, since a failed
// open goes unreported.
void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(GitConfigLocation, UsesLibgit2sFileElseTheHomeAndNeverTheWorkingDirectory) {
    EXPECT_EQ(config_path(std::string("/etc/found"), std::string("/home/u")), "/etc/found");
    EXPECT_EQ(config_path(std::nullopt, std::string("/home/u")), "/home/u/.gitconfig");
    EXPECT_EQ(config_path(std::nullopt, std::nullopt), std::nullopt);
    // An empty home counts as no home: joined to the file name it would give the relative path
    // ".gitconfig", which lands in the working directory.
    EXPECT_EQ(config_path(std::nullopt, std::string()), std::nullopt);
    const auto none = ensure_config_file(std::nullopt);
    ASSERT_FALSE(none);
    // Looks in the process's working directory, so the test must be run from a folder that has no
    // .gitconfig of its own.
    EXPECT_FALSE(fs::exists(".gitconfig"));
}

class GitConfigPageTest : public ::testing::Test {
protected:
    // Builds the page and drains the executor, so loading has finished when a test looks at
    // editor() or load_error(). With nullopt the page has to fall back to the temporary home.
    void make(std::optional<std::string> found = std::nullopt) {
        page_ = std::make_unique<GitConfigPage>(home_.str(), [found] { return found; });
        executor_.run_until_idle();
    }
    // Appends: the cursor goes to the end first, and with no range given the text goes in there.
    // Expected contents are therefore the old text followed by the typed text.
    void type(const std::string& text) {
        page_->editor()->move_to_end();
        page_->editor()->replace_text_in_range(std::nullopt, text);
    }
    // Destroys the page while the executor is still installed, then runs whatever work is left in
    // the queue.
    void TearDown() override {
        page_.reset();
        executor_.run_until_idle();
    }

    // Declaration order matters: scoped_ refers to executor_ and must be destroyed before it, and
    // page_ comes last so that it goes before the folder it works in.
    fw::ManualExecutor executor_;
    fw::ScopedExecutor scoped_{executor_};
    git::testing::TempDir home_;
    std::unique_ptr<GitConfigPage> page_;
};

TEST_F(GitConfigPageTest, AMissingFileIsCreatedEmptyInTheHomeAndSavingWritesIt) {
    make();
    const fs::path file = home_.path() / ".gitconfig";
    ASSERT_TRUE(page_->editor()) << page_->load_error().value_or("");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(page_->editor()->file_path(), file.string());
    EXPECT_FALSE(page_->has_unsaved_edits());
    type("[user]\n\tname = A\n");
    EXPECT_TRUE(page_->has_unsaved_edits());
    page_->save();
    executor_.run_until_idle();
    EXPECT_EQ(read(file), "[user]\n\tname = A\n");
    EXPECT_FALSE(page_->has_unsaved_edits());
}

TEST_F(GitConfigPageTest, ALinkedFileKeepsItsLinkAndTheTargetIsWritten) {
    const fs::path target = home_.path() / "dotfiles" / "gitconfig";
    fs::create_directories(target.parent_path());
    write(target, "[core]\n");
    const fs::path link = home_.path() / ".gitconfig";
    fs::create_symlink(target, link);
    make(link.string());
    ASSERT_TRUE(page_->editor());
    EXPECT_EQ(page_->editor()->text().to_string(), "[core]\n");
    type("\tautocrlf = false\n");
    page_->save();
    executor_.run_until_idle();
    // A rename onto the link's own path would leave a regular file here and the target unchanged,
    // so the save has to resolve the link first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(target), "[core]\n\tautocrlf = false\n");
}

TEST_F(GitConfigPageTest, EditsMadeOutsideThePageAreNeverOverwrittenWithoutAsking) {
    const fs::path file = home_.path() / ".gitconfig";
    write(file, "[a]\n");
    make(file.string());
    type("[b]\n");
    // The disk now differs both from the "[a]\n" that was loaded and from the "[a]\n[b]\n" in the
    // editor.
    write(file, "[from another program]\n");
    std::vector<OverwriteRequest> asked;
    QObject::connect(page_.get(), &GitConfigPage::overwrite_requested, page_.get(),
                     [&](const OverwriteRequest& r) { asked.push_back(r); });
    page_->save();
    executor_.run_until_idle();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(read(file), "[from another program]\n");
    asked[0].answer(false);
    executor_.run_until_idle();
    EXPECT_EQ(read(file), "[from another program]\n");
    EXPECT_TRUE(page_->has_unsaved_edits());

    // Refusing did not make the outside text the new reference, so the same save asks a second
    // time.
    page_->save();
    executor_.run_until_idle();
    ASSERT_EQ(asked.size(), 2u);
    asked[1].answer(true);
    executor_.run_until_idle();
    // Agreeing writes the editor's whole text; nothing of the other program's line is merged in.
    EXPECT_EQ(read(file), "[a]\n[b]\n");
    // What the page wrote is the new reference: the next save asks nothing.
    type("[c]\n");
    page_->save();
    executor_.run_until_idle();
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(read(file), "[a]\n[b]\n[c]\n");
}

// A configuration in a home that is a work tree is watched: the editor takes what another
// program wrote while it held no edits, and the page's save compares the disk with that, not
// with what it read at first.
TEST_F(GitConfigPageTest, ATextTheEditorTookFromDiskIsWhatASaveComparesWith) {
    const auto made = git::run_git(home_.str(), {"init", "-q"});
    ASSERT_TRUE(made && made->exit_code == 0);
    const fs::path file = home_.path() / ".gitconfig";
    make();
    ASSERT_TRUE(page_->editor());
    write(file, "[user]\n\tname = A\n");
    // Moves the manual clock instead of sleeping, which gives the watch its turn to notice the
    // write.
    executor_.advance(std::chrono::seconds(1));
    executor_.run_until_idle();
    ASSERT_EQ(page_->editor()->text().to_string(), "[user]\n\tname = A\n");
    std::vector<OverwriteRequest> asked;
    QObject::connect(page_.get(), &GitConfigPage::overwrite_requested, page_.get(),
                     [&](const OverwriteRequest& r) { asked.push_back(r); });
    type("\temail = a@example.com\n");
    page_->save();
    executor_.run_until_idle();
    // Compared with the empty file read at first, this save would have asked.
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(read(file), "[user]\n\tname = A\n\temail = a@example.com\n");
}

TEST_F(GitConfigPageTest, TextGitCannotReadNeverReplacesTheFileAndGitsLineIsKept) {
    const fs::path file = home_.path() / ".gitconfig";
    write(file, "[user]\n\tname = A\n");
    make(file.string());
    type("[user\n");
    // Starts as true, so the check below also proves that the callback ran.
    bool saved = true;
    page_->save([&](bool ok) { saved = ok; });
    executor_.run_until_idle();
    EXPECT_FALSE(saved);
    EXPECT_EQ(read(file), "[user]\n\tname = A\n");
    EXPECT_TRUE(page_->has_unsaved_edits());
    EXPECT_FALSE(page_->saving());
    EXPECT_EQ(page_->save_error(), "bad config line 3 in file " + file.string());

    page_->editor()->select_all();
    page_->editor()->replace_text_in_range(std::nullopt, "[user]\n\tname = B\n");
    page_->save([&](bool ok) { saved = ok; });
    executor_.run_until_idle();
    EXPECT_TRUE(saved);
    EXPECT_EQ(read(file), "[user]\n\tname = B\n");
    EXPECT_FALSE(page_->save_error());
}

TEST_F(GitConfigPageTest, AFolderThatCannotBeCreatedIsReported) {
    // A regular file stands where a parent folder is needed, so creating "blocker/git" fails
    // whatever the user's permissions.
    write(home_.path() / "blocker", "a file, not a folder\n");
    make((home_.path() / "blocker" / "git" / "config").string());
    EXPECT_FALSE(page_->editor());
    ASSERT_TRUE(page_->load_error());
    // rfind from position 0 matches only at the start; the rest of the message is left open and
    // printed on failure.
    EXPECT_EQ(page_->load_error()->rfind("Failed to create Git config directory ", 0), 0u) << *page_->load_error();
}

} // namespace
} // namespace nubex::workspace::git_config_page
