// The repository page's palette, file search and README links against the fake backend.

#include <QString>

#include "api/request.h"
#include "repo_page_test_support.h"
#include "workspace/github_pr_page/github_pr_page.h"

namespace nubex::workspace::github_repo_page {
namespace {

using namespace testing;
using Strings = std::vector<std::string>;

class RepoPageCommandsTest : public RepoPageFixture {
protected:
    // The README of docs/guide on the Readme tab, with the tree loaded.
    void open_guide_readme() {
        backend_.on("GET", "/github/repos/octo/hello/readme",
                    test::FakeReply(200, R"({"content":"# Guide","path":"docs/guide/README.md"})"));
        open_hello(RepoPageTab::Readme);
        ASSERT_EQ(page_->readme_path(), "docs/guide/README.md");
    }
};

TEST_F(RepoPageCommandsTest, ReadmeLinksToFilesOpenThemInTheCodeTab) {
    const std::string raw = "https://raw.githubusercontent.com/octo/hello/main/";
    struct Case {
        std::string link;
        std::optional<std::string> opened; // none: nothing opens in the Code tab
        bool handled = opened.has_value();  // false: left to the viewer
    };
    const Case cases[] = {
        // As written in the README, relative to its folder or to the repository's root.
        {"../img/a.png", "docs/img/a.png"},
        {"./setup.md#install", "docs/guide/setup.md"},
        {"/LICENSE", "LICENSE"},
        {"../../my%20file.md", "my file.md"},
        {"../../100%.md", "100%.md"},
        {"../..", std::nullopt},
        // Links that name the README's folder or one above it name no file: the page stays.
        {"./", std::nullopt},
        {".", std::nullopt},
        {"?plain=1", std::nullopt},
        {"..", std::nullopt},
        {"../", std::nullopt},
        {"../../..", std::nullopt},
        {"#usage", std::nullopt},
        {"a\\b.md", std::nullopt},
        {"mailto:ada@example.test", std::nullopt},
        {"https://example.com/x", std::nullopt},
        // As the viewer resolved them against the README's raw-file folder.
        {raw + "docs/img/a.png", "docs/img/a.png"},
        {raw + "docs/guide/setup.md#install", "docs/guide/setup.md"},
        // A raw-file address is never left to the viewer, which would hand it to the browser.
        {raw + "docs/guide/#usage", std::nullopt, true},
        {raw + "docs/guide/", std::nullopt, true},
        {raw + "docs/guide/?plain=1", std::nullopt, true},
        {raw + "docs/", std::nullopt, true},
        {raw + "../../outside.md", std::nullopt, true},
        {"https://raw.githubusercontent.com/octo/hello/LICENSE", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        open_guide_readme();
        const bool handled = page_->open_url_or_path(c.link);
        settle();
        EXPECT_EQ(handled, c.handled);
        if (c.opened) {
            EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
            EXPECT_EQ(page_->selected_file_path(), c.opened);
            EXPECT_EQ(page_->tree_selection(), c.opened);
        } else {
            EXPECT_EQ(page_->active_tab(), RepoPageTab::Readme);
            EXPECT_EQ(page_->file_error(), std::nullopt);
        }
    }
}

TEST_F(RepoPageCommandsTest, ALinkBeforeTheTreeArrivesOpensTheFileOnceTheTreeIsThere) {
    backend_.on("GET", "/github/repos/octo/hello/readme",
                test::FakeReply(200, R"({"content":"# Guide","path":"docs/guide/README.md"})"));
    page_->set_repository("octo", "hello", {RepoPageTarget::Kind::PullRequests, {}, {}});
    settle();
    page_->select_tab(RepoPageTab::Readme);
    settle();
    ASSERT_TRUE(page_->file_tree()->empty());
    EXPECT_TRUE(page_->open_url_or_path("setup.md"));
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    settle();
    EXPECT_EQ(page_->selected_file_path(), "docs/guide/setup.md");
    EXPECT_EQ(editor_text(), "# Setup\n");
}

TEST_F(RepoPageCommandsTest, ALinkToAFileTheTreeLacksSaysSoInTheCodeTab) {
    open_guide_readme();
    EXPECT_TRUE(page_->open_url_or_path("missing.md"));
    settle();
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
    EXPECT_EQ(page_->file_error(), "File not found: docs/guide/missing.md");
    EXPECT_EQ(page_->selected_file_path(), std::nullopt);
}

TEST_F(RepoPageCommandsTest, APathAPartialTreeLacksIsAskedForBeforeItIsCalledMissing) {
    // The server listed only part of the tree: setup.md exists but is not in it, missing.md does
    // not exist at all.
    backend_.on("GET", "/github/repos/octo/hello/trees/main", test::FakeReply(200, R"({"sha":"t","tree":[
        {"path":"docs/guide/README.md","mode":"100644","type":"blob","sha":"s"}],"truncated":true})"));
    struct Case {
        std::string how; // "link": a README link; "typed": text typed into the file search
        std::string text;
        std::string asked; // the path the backend is asked for
        std::optional<std::string> shown; // the file on show, else "File not found"
    };
    const Case cases[] = {
        {"link", "setup.md", "docs/guide/setup.md", "# Setup\n"},
        {"link", "missing.md", "docs/guide/missing.md", std::nullopt},
        {"typed", "docs/guide/setup.md", "docs/guide/setup.md", "# Setup\n"},
        {"typed", "nope.md", "nope.md", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how + " " + c.text);
        open_guide_readme();
        ASSERT_TRUE(page_->file_tree()->truncated());
        if (c.how == "link") {
            EXPECT_TRUE(page_->open_url_or_path(c.text));
        } else {
            // The file search is the Code tab's.
            page_->select_tab(RepoPageTab::Code);
            page_->open_typed_path(c.text);
        }
        settle();
        EXPECT_EQ(page_->active_tab(), RepoPageTab::Code);
        std::size_t asked = 0;
        for (const auto& r : backend_.requests())
            asked += r.path == "/github/file" && r.query.find("&path=" + api::form_encode(c.asked) + "&") != std::string::npos;
        EXPECT_EQ(asked, 1u);
        if (c.shown) {
            EXPECT_EQ(page_->file_error(), std::nullopt);
            EXPECT_EQ(page_->selected_file_path(), c.asked);
            EXPECT_EQ(editor_text(), *c.shown);
        } else {
            EXPECT_EQ(page_->file_error(), "File not found: " + c.asked);
            EXPECT_EQ(page_->selected_file_path(), std::nullopt);
        }
    }
}

TEST_F(RepoPageCommandsTest, ControlClicksAndAttachmentsTakeTheirOwnWay) {
    open_guide_readme();
    EXPECT_FALSE(page_->open_url_or_path("setup.md", true));
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Readme);
    // An attachment is resolved through the backend and opened in the browser, Control or not;
    // when resolving fails the link itself opens.
    const std::string attachment = "https://github.com/user-attachments/assets/1234";
    EXPECT_TRUE(page_->open_url_or_path(attachment, true));
    settle();
    EXPECT_EQ(platform_.opened_urls(), (Strings{attachment}));
}

TEST_F(RepoPageCommandsTest, GitHubLinksOpenInsideTheProgram) {
    open_guide_readme();
    EXPECT_TRUE(page_->open_url_or_path("https://github.com/octo/hello/issues/5"));
    EXPECT_EQ(page_->active_tab(), RepoPageTab::Issues);
    EXPECT_EQ(page_->pending_issue_number(), 5u);
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello/issues/5");
    EXPECT_FALSE(page_->details()); // re-pointed, even at the same repository
    settle();
    // A pull request opened from here names this repository as where it came from.
    github_pr_page::GithubPrDetailsPage pull_request_page(stores_, platform_);
    stores_.set(GithubPrDetailsPageHandle{&pull_request_page});
    EXPECT_TRUE(page_->open_url_or_path("https://github.com/octo/other/pull/7"));
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/other/pull/7");
    EXPECT_EQ(pull_request_page.origin_ref(), (github_pr_page::GithubPrRef{"octo", "hello"}));
}

TEST_F(RepoPageCommandsTest, ThePaletteOffersTheNavigationRowsOfTheSignInState) {
    const auto titles = [this] {
        std::vector<QString> out;
        for (const auto& row : page_->palette_commands()) out.push_back(row.title);
        return out;
    };
    EXPECT_EQ(titles(), (std::vector<QString>{"Go to Git", "Go to GitHub", "Open from GitHub URL", "Go to Git Config",
                                              "Go to Settings", "Go to About", "Send Feedback"}));
    sign_out();
    EXPECT_EQ(titles(), (std::vector<QString>{"Go to Git", "Go to Git Config", "Go to Settings", "Go to About",
                                              "Send Feedback"}));

    sign_in();
    EXPECT_EQ(page_->run_palette_command(ui::palette::OpenGithubRepoTarget{{"octo", "hello", {}, {}, {}}}),
              std::nullopt);
    EXPECT_EQ(page_->title(), "octo/hello");
    EXPECT_EQ(navigation::current_location(stores_), "/github/octo/hello");
    EXPECT_EQ(page_->run_palette_command(ui::palette::GoToSettings{}), std::nullopt);
    EXPECT_EQ(navigation::current_location(stores_), "/settings");
    EXPECT_EQ(page_->run_palette_command(ui::palette::Push{}), QStringLiteral("Command not available."));
    settle();
}

TEST_F(RepoPageCommandsTest, TheFileSearchListsTheTreeOnTheCodeTabOnly) {
    open_hello();
    EXPECT_FALSE(page_->file_search_entries()); // Overview
    page_->select_tab(RepoPageTab::Code);
    const auto entries = page_->file_search_entries();
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 12u);
    EXPECT_TRUE(std::any_of(entries->begin(), entries->end(),
                            [](const auto& e) { return e.path == QStringLiteral("my file.md"); }));
    page_->select_branch("dev");
    EXPECT_FALSE(page_->file_search_entries()); // the tree is on its way
    settle();
}

} // namespace
} // namespace nubex::workspace::github_repo_page
