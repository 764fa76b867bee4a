// The repository page's code browser against the fake backend: the tree, the selected file's
// text, picture and last commit, the caches, stale replies and the SVG preview.

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <QBuffer>
#include <QImage>

#include "repo_page_test_support.h"

namespace nubex::workspace::github_repo_page {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

// Every case starts from the state the base fixture sets up and drives page_ directly. backend_
// decides the replies and settle() lets the started work finish. A reply registered with
// backend_.on() has to be in place before the call that triggers its request.
class RepoPageCodeTest : public RepoPageFixture {
protected:
    // Loads and settles in one go, so the checks that follow see the final state. Cases about
    // overlapping or unfinished loads call page_->load_file() themselves and delay the settle.
    void open_file(const std::string& path) {
        page_->load_file(path);
        settle();
    }
};

TEST_F(RepoPageCodeTest, TheTreeLoadsOnlyOnTheOverviewOrCodeTabAndOnlyOnce) {
    // Starting on the pull requests keeps both tabs that need the tree closed, so the zero count
    // after a full settle shows that opening the repository alone asks for no tree.
    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::PullRequests, {}, {}});
    settle();
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/trees/main"), 0u);
    page_->select_tab(RepoPageTab::Code);
    page_->load_file_tree(); // running: nothing
    EXPECT_TRUE(page_->file_tree_loading());
    settle();
    page_->load_file_tree(); // loaded: nothing
    settle();
    // Three calls could have sent a request: the tab switch, the call during the load and the call
    // after it. Only the first did.
    EXPECT_EQ(count_requests("GET /github/repos/octo/hello/trees/main"), 1u);
    EXPECT_FALSE(page_->file_tree()->empty());
}

TEST_F(RepoPageCodeTest, ATreeReplyForTheBranchLeftBehindIsDropped) {
    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::PullRequests, {}, {}});
    settle();
    page_->select_tab(RepoPageTab::Code);
    // Runs the request for main without delivering its result, so the reply is still pending when
    // the branch changes. The settle below then brings in both replies, and main's must not
    // overwrite dev's.
    executor_.run_blocking_jobs(); // the main tree's reply is on its way
    page_->select_branch("dev");
    settle();
    EXPECT_EQ(page_->file_tree()->files(), (std::vector<std::string_view>{"dev.txt", "src/main.c"}));
    EXPECT_FALSE(page_->file_tree_loading());
}

TEST_F(RepoPageCodeTest, AFailedTreeShowsItsErrorAndAnExpiredSignIn) {
    // Registered before the page opens, because opening on the code tab already starts the tree
    // load.
    backend_.on("GET", "/github/repos/octo/hello/trees/main", test::FakeReply(401, "{}"));
    open_hello(RepoPageTab::Code);
    EXPECT_TRUE(page_->file_tree()->empty());
    EXPECT_EQ(page_->file_tree_error()->text, "Couldn't load the files. Your session has ended. Sign in again.");
}

TEST_F(RepoPageCodeTest, ATextFileIsShownReadOnlyAndServedFromTheCacheTheNextTime) {
    open_hello(RepoPageTab::Code);
    open_file("src/main.c");
    // With true the entries carry their query strings; without it, as further down, only method
    // and path. The slash inside the file path must arrive encoded as %2F.
    EXPECT_EQ(requests(true), (Strings{"GET /github/file/commit?org=octo&repo=hello&path=src%2Fmain.c&ref=main",
                                       "GET /github/file?org=octo&repo=hello&path=src%2Fmain.c&ref=main"}));
    EXPECT_EQ(editor_text(), "int main(void) { return 0; }\n");
    EXPECT_TRUE(page_->code_editor().read_only());
    EXPECT_EQ(page_->tree_selection(), "src/main.c");
    ASSERT_TRUE(page_->file_last_commit());
    EXPECT_EQ(page_->file_last_commit()->message, "Fix the build");
    page_->open_last_commit();
    EXPECT_EQ(platform_.opened_urls(), (Strings{"https://github.com/octo/hello/commit/" + std::string(40, 'd')}));

    // Another file has to be shown in between, since opening the file already on show does nothing
    // and would not exercise the cache. The requests are cleared afterwards so that only the
    // return to src/main.c is counted.
    open_file("README.md");
    backend_.clear_requests();
    open_file("src/main.c");
    // Only the last commit is asked again.
    EXPECT_EQ(requests(), (Strings{"GET /github/file/commit"}));
    EXPECT_EQ(editor_text(), "int main(void) { return 0; }\n");
    open_file("src/main.c"); // the shown file again: nothing
    EXPECT_EQ(requests().size(), 1u);
}

TEST_F(RepoPageCodeTest, AnAnswerForAFileTheUserLeftIsCachedAndShownOnReturn) {
    open_hello(RepoPageTab::Code);
    page_->load_file(std::string("src/main.c"));
    // With no settle between the two calls both loads are under way, and the later selection
    // decides what the editor shows. The first answer must still reach the cache.
    page_->load_file(std::string("docs/a.md")); // before the first answer
    settle();
    EXPECT_EQ(editor_text(), "# A\n");
    backend_.clear_requests();
    open_file("src/main.c");
    // The count matches the exact path, so the request for the last commit under
    // /github/file/commit, which is sent even for a cached file, does not add to it.
    EXPECT_EQ(count_requests("GET /github/file"), 0u);
    EXPECT_EQ(editor_text(), "int main(void) { return 0; }\n");
}

TEST_F(RepoPageCodeTest, MissingAndFailedContentsShowTheirTextsAndOnlyFailuresAreAskedAgain) {
    open_hello(RepoPageTab::Code);
    // The query limits this reply to one file. A successful answer with null content means
    // missing, which is remembered, unlike a failed request.
    backend_.on("GET", "/github/file?path=LICENSE", test::FakeReply(200, R"({"content":null})"));
    open_file("LICENSE");
    EXPECT_EQ(page_->file_error(), "File contents unavailable");
    open_file("README.md");
    open_file("LICENSE"); // cached as missing
    EXPECT_EQ(page_->file_error(), "File contents unavailable");
    // One request for LICENSE and one for README.md; the second visit to LICENSE added none.
    EXPECT_EQ(count_requests("GET /github/file"), 2u);

    backend_.on("GET", "/github/file?path=docs%2Fa.md", test::FakeReply(401, "{}"));
    open_file("docs/a.md");
    EXPECT_EQ(page_->file_error(), "Failed to load file contents");
    EXPECT_EQ(editor_text(), "");
    open_file("README.md");
    EXPECT_EQ(page_->file_error(), std::nullopt);
    open_file("docs/a.md");
    // LICENSE and README.md once each, docs/a.md twice: the failure was not cached, while
    // README.md came from the cache when it was shown again.
    EXPECT_EQ(count_requests("GET /github/file"), 4u);
}

TEST_F(RepoPageCodeTest, TheEditorNeverReadsTheWorkingFolderForARemotePath) {
    // A file in the working folder under the name the editor would carry.
    const auto folder = std::filesystem::temp_directory_path() / ("nubex-repo-page-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder / ".nubex-github-repo-preview" / "docs");
    std::ofstream(folder / ".nubex-github-repo-preview" / "docs" / "a.md") << "LOCAL SECRET";
    const auto before = std::filesystem::current_path();
    // Relative paths resolve against the process's working folder, so a lookup of the editor's
    // name on disk would now find the planted file.
    std::filesystem::current_path(folder);
    // The backend fails on purpose, so any text in the editor could only have come from the disk.
    backend_.on("GET", "/github/file?path=docs%2Fa.md", test::FakeReply(500, "{}"));
    open_hello(RepoPageTab::Code);
    page_->load_file(std::string("docs/a.md"));
    // Checked once while the request is still open and again after it has failed, as a fallback to
    // the disk could happen at either point.
    EXPECT_EQ(editor_text(), "");
    settle();
    EXPECT_EQ(editor_text(), "");
    EXPECT_FALSE(page_->code_editor().git_paths());
    // The working folder belongs to the whole process and must be restored before the folder is
    // removed. The checks above are EXPECTs, which carry on after a failure; a failing ASSERT
    // would return early and skip this cleanup.
    std::filesystem::current_path(before);
    std::filesystem::remove_all(folder);
}

TEST_F(RepoPageCodeTest, PicturesAreDecodedOncePerRefAndBinaryFilesNeedNoRequest) {
    open_hello(RepoPageTab::Code);
    open_file("docs/img/a.png");
    // There are two levels to check: the outer one says the file is handled as a picture or
    // binary, the inner one whether there is a picture to show.
    ASSERT_TRUE(page_->file_image_preview());
    ASSERT_TRUE(*page_->file_image_preview());
    EXPECT_EQ((*page_->file_image_preview())->image.size(), QSize(3, 2));
    EXPECT_EQ(editor_text(), "");
    open_file("README.md");
    open_file("docs/img/a.png");
    EXPECT_EQ(count_requests("GET /github/file/asset"), 1u);

    open_file("archive.zip");
    ASSERT_TRUE(page_->file_image_preview());
    EXPECT_FALSE(*page_->file_image_preview()); // binary: nothing to show
    EXPECT_EQ(count_requests("GET /github/file/asset"), 1u);
    // The one text request is README.md's; neither the picture nor the archive was asked for as
    // text.
    EXPECT_EQ(count_requests("GET /github/file"), 1u);

    // Leaving main and coming back drops the decoded picture, so the next opening asks for it
    // again and the count rises to two.
    page_->select_branch("dev");
    page_->select_branch("main");
    settle();
    open_file("docs/img/a.png");
    EXPECT_EQ(count_requests("GET /github/file/asset"), 2u);
}

TEST_F(RepoPageCodeTest, ABranchSwitchDuringAPictureLoadNeverShowsTheOldPictureOrBlocksTheNewOne) {
    open_hello(RepoPageTab::Code);
    page_->load_file(std::string("docs/img/a.png"));
    executor_.run_blocking_jobs(); // the first answer is on its way
    page_->select_branch("dev");
    // Back on main, branch and path equal those of the pending answer, so comparing names alone
    // could not tell the old load from a new one.
    page_->select_branch("main");
    executor_.run_one_turn();
    settle();
    page_->load_file(std::string("docs/img/a.png"));
    // The abandoned load must not count as this file's load or as its result: a new one has to
    // start, which makes two asset requests in the end.
    EXPECT_TRUE(page_->file_loading());
    settle();
    EXPECT_FALSE(page_->file_loading());
    ASSERT_TRUE(page_->file_image_preview());
    EXPECT_TRUE(*page_->file_image_preview());
    EXPECT_EQ(count_requests("GET /github/file/asset"), 2u);
}

TEST_F(RepoPageCodeTest, PicturesThatAreNoPictureSayWhy) {
    open_hello(RepoPageTab::Code);
    backend_.on("GET", "/github/file/asset", test::FakeReply(200, R"({"contentBase64":"bm90IGEgcGljdHVyZQ=="})"));
    open_file("docs/img/a.png");
    ASSERT_TRUE(page_->file_image_preview());
    ASSERT_TRUE(*page_->file_image_preview());
    // A picture that can't be decoded still yields a preview object, with a null image and an
    // error, whereas a binary file has an empty inner value.
    EXPECT_TRUE((*page_->file_image_preview())->image.isNull());
    EXPECT_TRUE((*page_->file_image_preview())->error);
    backend_.on("GET", "/github/file/asset", test::FakeReply(200, R"({"contentBase64":null})"));
    // The round trip discards the earlier result, so the new reply is really requested. Null
    // content then ends up in file_error() rather than in a preview.
    page_->select_branch("dev");
    page_->select_branch("main");
    settle();
    open_file("docs/img/a.png");
    EXPECT_EQ(page_->file_error(), "File contents unavailable");
}

TEST_F(RepoPageCodeTest, HugePicturesAndSvgsAreShownScaledDownRatherThanRefused) {
    open_hello(RepoPageTab::Code);
    QImage wide(5000, 40, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(wide.save(&buffer, "PNG"));
    backend_.on("GET", "/github/file/asset",
                test::FakeReply(200, R"({"contentBase64":")" + png.toBase64().toStdString() + R"("})"));
    open_file("docs/img/a.png");
    ASSERT_TRUE(page_->file_image_preview());
    ASSERT_TRUE(*page_->file_image_preview());
    // The longer side is cut to 4096 and the other follows: 40 * 4096 / 5000 = 32.77, rounded down
    // to 32.
    EXPECT_EQ((*page_->file_image_preview())->image.size(), QSize(4096, 32));

    backend_.on("GET", "/github/file?path=huge.svg",
                test::FakeReply(200, R"({"content":"<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000\" )"
                                     R"(height=\"50000\"><rect width=\"100000\" height=\"50000\" fill=\"red\"/></svg>"})"));
    open_file("README.md");
    // The switch is turned on at a Markdown file and carries over to the SVG opened next, which is
    // therefore rendered without another toggle.
    page_->toggle_file_preview();
    open_file("huge.svg");
    settle();
    ASSERT_EQ(page_->svg_preview().kind, SvgPreview::Kind::Image);
    // The same limit applies to SVGs: 50000 * 4096 / 100000 = 2048.
    EXPECT_EQ(page_->svg_preview().image.size(), QSize(4096, 2048));
}

TEST_F(RepoPageCodeTest, ThePreviewSwitchSurvivesMarkdownAndSvgFilesOnly) {
    open_hello(RepoPageTab::Code);
    open_file("src/main.c");
    page_->toggle_file_preview(); // not a previewable file: nothing
    EXPECT_FALSE(page_->show_file_preview());
    open_file("README.md");
    page_->toggle_file_preview();
    EXPECT_TRUE(page_->file_preview_on());
    open_file("logo.svg");
    EXPECT_TRUE(page_->file_preview_on());
    settle();
    EXPECT_EQ(page_->svg_preview().kind, SvgPreview::Kind::Image);
    EXPECT_EQ(page_->svg_preview().image.size(), QSize(20, 10));
    open_file("bad.svg");
    settle();
    EXPECT_EQ(page_->svg_preview().kind, SvgPreview::Kind::Error);
    EXPECT_FALSE(page_->svg_preview().error.empty());
    // Neither Markdown nor SVG, so opening it ends the preview that had lasted through the three
    // files before.
    open_file("LICENSE");
    EXPECT_FALSE(page_->show_file_preview());
}

TEST_F(RepoPageCodeTest, RefreshOnTheCodeTabOpensTheShownFileAgainFromTheNewTree) {
    open_hello(RepoPageTab::Code);
    open_file("docs/a.md");
    backend_.clear_requests();
    page_->refresh_repository();
    // The selection is cleared at once, before any reply; the path is kept aside and selected
    // again when the new tree has arrived.
    EXPECT_EQ(page_->selected_file_path(), std::nullopt);
    settle();
    EXPECT_EQ(page_->selected_file_path(), "docs/a.md");
    EXPECT_EQ(editor_text(), "# A\n");
    EXPECT_EQ(count_requests("GET /github/file"), 1u); // fresh: the caches were reset

    // A failed tree keeps the file to reopen for the next tree load.
    backend_.on("GET", "/github/repos/octo/hello/trees/main", test::FakeReply(500, "{}"));
    page_->refresh_repository();
    settle();
    EXPECT_TRUE(page_->file_tree_error());
    backend_.on("GET", "/github/repos/octo/hello/trees/main", test::FakeReply(200, R"({"sha":"t","tree":[
        {"path":"docs/a.md","mode":"100644","type":"blob","sha":"s"}],"truncated":true})"));
    // A failed load does not count as loaded, so this call sends a new request. The reply lists
    // docs/a.md, which lets the remembered file be opened again.
    page_->load_file_tree();
    settle();
    EXPECT_EQ(page_->selected_file_path(), "docs/a.md");
    EXPECT_TRUE(page_->file_tree()->truncated());
}

TEST_F(RepoPageCodeTest, TheLastCommitOfAFileLeftBehindByABranchSwitchIsDropped) {
    open_hello(RepoPageTab::Code);
    ASSERT_TRUE(page_->open_file_path("src/main.c"));
    // The branch changes before the commit's reply is in.
    page_->select_branch("dev");
    settle();
    EXPECT_EQ(page_->file_last_commit(), std::nullopt);
    // The file of the branch on show gets its own.
    ASSERT_TRUE(page_->open_file_path("dev.txt"));
    settle();
    EXPECT_TRUE(page_->file_last_commit());
}

TEST_F(RepoPageCodeTest, TreeRowsOpenOnlyFilesOfTheLoadedTree) {
    open_hello(RepoPageTab::Code);
    page_->open_tree_path("docs"); // a folder
    page_->open_tree_path("nope.txt");
    settle();
    // Covers both calls above: neither a folder nor an unknown path changes the selection.
    EXPECT_EQ(page_->selected_file_path(), std::nullopt);
    page_->open_tree_path("LICENSE");
    settle();
    EXPECT_EQ(editor_text(), "MIT\n");
    // The search's choice resolves folders to their README and selects the row.
    EXPECT_TRUE(page_->open_file_path("/docs/guide/"));
    settle();
    // The outer slashes are ignored and the folder's README is chosen, so "/docs/guide/" becomes
    // "docs/guide/README.md".
    EXPECT_EQ(page_->selected_file_path(), "docs/guide/README.md");
    EXPECT_EQ(page_->tree_selection(), "docs/guide/README.md");
    // A folder for which no README is found can't be resolved, and the call reports that by
    // returning false.
    EXPECT_FALSE(page_->open_file_path("docs/img"));
}

} // namespace
} // namespace nubex::workspace::github_repo_page
