// The repository page's plain rules: numbers of the Overview, branch order, the README's base
// address and links, file kinds of fetched bytes, and the file tree.

#include <gtest/gtest.h>

#include "api/records/repositories.h"
#include "ui/github_url.h"
#include "workspace/github_repo_page/file_tree.h"
#include "workspace/github_repo_page/repo_page_rules.h"

namespace nubex::workspace::github_repo_page {
namespace {

using Strings = std::vector<std::string>;

// The input is in kilobytes, and the unit is chosen before the number is rounded. That is why
// 1048575 prints as "1024.0 MB" and not "1.0 GB": it is still below 1024 * 1024, yet 1048575 /
// 1024 = 1023.999 rounds up to 1024.0. Below 1024 the number stays whole, without a decimal.
TEST(RepoPageRules, SizesAndPercentagesAreFormattedWithOneDecimal) {
    struct Case {
        std::uint64_t kilobytes;
        const char* text;
    };
    const Case sizes[] = {{0, "0 KB"},      {1023, "1023 KB"},       {1024, "1.0 MB"},
                          {1536, "1.5 MB"}, {1048575, "1024.0 MB"}, {1048576, "1.0 GB"}};
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.kilobytes);
        EXPECT_EQ(format_repository_size(c.kilobytes), c.text);
    }
    // The value is already a percentage, not a fraction. Rounding goes to the nearest tenth, so
    // 45.27 gives 45.3, while a small non-zero share such as 0.04 still shows as 0.0%.
    EXPECT_EQ(format_percentage(62.5), "62.5%");
    EXPECT_EQ(format_percentage(0), "0.0%");
    EXPECT_EQ(format_percentage(33.333), "33.3%");
    EXPECT_EQ(format_percentage(0.04), "0.0%");
    EXPECT_EQ(format_percentage(45.27), "45.3%");
}

TEST(RepoPageRules, LanguagesShowFiveAndTheRestAsOtherInTheMutedColour) {
    std::vector<api::GithubRepositoryLanguage> languages;
    // Exactly five languages is the boundary case: all five keep their own entry and no "Other" is
    // added.
    for (int i = 0; i < 5; ++i) languages.push_back({"L" + std::to_string(i), "#00ff00", 1, 10.0});
    EXPECT_EQ(language_shares(languages).size(), 5u);
    languages.push_back({"Sixth", "3572A5", 1, 7.5});
    languages.push_back({"Seventh", std::nullopt, 1, 2.5});
    // With seven languages the first five stay and the last two are folded together, 7.5 + 2.5 =
    // 10.0, which makes six entries with "Other" at index 5.
    const auto shares = language_shares(languages);
    // A fatal check, because the lines below index shares[5] and would read past the end of a
    // shorter result.
    ASSERT_EQ(shares.size(), 6u);
    EXPECT_EQ(shares[5].name, "Other");
    EXPECT_DOUBLE_EQ(shares[5].percentage, 10.0);
    EXPECT_TRUE(shares[5].muted);
    // "Other" takes no colour from its members, although "Sixth" brings a valid one; the muted
    // flag tells it apart instead.
    EXPECT_FALSE(shares[5].color);

    // Six hex digits without "#" are a colour; anything else that is no hex colour is none.
    EXPECT_TRUE(parse_language_color(std::string("3572A5")));
    // Surrounding blanks are trimmed before the digits are checked, and lower-case digits count
    // too. The next line has the right length but no hex digits, so length alone is not enough.
    EXPECT_TRUE(parse_language_color(std::string("  #3572a5 ")));
    EXPECT_FALSE(parse_language_color(std::string("zzzzzz")));
    EXPECT_FALSE(parse_language_color(std::string("   ")));
    EXPECT_FALSE(parse_language_color(std::nullopt));
}

TEST(RepoPageRules, HomepagesAreShownWithoutTheSchemeAndOpenedWithOne) {
    EXPECT_EQ(homepage_display_text("https://example.com/http://x"), "example.com/x");
    struct Case {
        const char* homepage;
        const char* opened;
    };
    const Case cases[] = {{"https://example.com", "https://example.com"},
                          {"http://example.com", "http://example.com"},
                          {"example.com/docs", "https://example.com/docs"},
                          {"//example.com", "https://example.com"},
                          {"  https://example.com ", "https://example.com"},
                          {"\thttp://example.com", "http://example.com"},
                          {" example.com", "https://example.com"},
                          // A scheme is kept as written; the platform services refuse it.
                          {"javascript:alert(1)", "javascript:alert(1)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.homepage);
        EXPECT_EQ(homepage_open_url(c.homepage), c.opened);
    }
}

TEST(RepoPageRules, BranchNamesAreTrimmedSortedByBytesAndListedOnce) {
    struct Case {
        Strings names;
        // A name that must appear in the list even when the fetched names lack it. It is sorted in
        // among the others, not put in front, and a blank one adds nothing.
        std::optional<std::string> preferred;
        Strings expected;
        // Defaults to none, so the rows about plain sorting can leave it out.
        std::optional<std::string> default_branch = std::nullopt;
    };
    // Names are trimmed before blanks and repeats are dropped, so " main" and "main" become one
    // entry. Byte order puts "Main" before "dev" and "0.9" before the letters. The default branch
    // only moves a name that is already listed: "gone" is not added, whereas "main" in the row
    // before it leads because the preferred name had put it in the list.
    const Case cases[] = {
        {{" main", "dev", "main", ""}, std::string("main"), {"dev", "main"}},
        {{"a", "b"}, std::string("release"), {"a", "b", "release"}},
        {{"a", "b"}, std::string("0.9"), {"0.9", "a", "b"}},
        {{"b", "a"}, std::string("  "), {"a", "b"}},
        {{"main", "Main", "dev"}, std::nullopt, {"Main", "dev", "main"}},
        {{"dev", "de"}, std::nullopt, {"de", "dev"}},
        // The default branch leads; the others keep their order.
        {{"dev", "main", "a", "z"}, std::string("dev"), {"main", "a", "dev", "z"}, std::string(" main ")},
        {{"dev", "a"}, std::string("main"), {"main", "a", "dev"}, std::string("main")},
        {{"dev", "a"}, std::nullopt, {"a", "dev"}, std::string("gone")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sorted_branch_names(c.names, c.preferred, c.default_branch), c.expected);
    }
}

// Both names are trimmed, and a blank one counts as missing. A blank selection therefore falls
// through to the default branch, and with neither usable there is no ref at all instead of an
// empty string.
TEST(RepoPageRules, TheRefIsTheSelectedBranchElseTheDefaultBranch) {
    EXPECT_EQ(current_ref(std::string(" dev "), std::string("main")), "dev");
    EXPECT_EQ(current_ref(std::string("  "), std::string(" main")), "main");
    EXPECT_EQ(current_ref(std::nullopt, std::string(" ")), std::nullopt);
    EXPECT_EQ(current_ref(std::nullopt, std::nullopt), std::nullopt);
}

TEST(RepoPageRules, TabsWrapAroundAndWriteTheirRoutes) {
    // Stepping forward from Issues or back from Overview wraps around, which makes these two the
    // ends of the tab order. An index of 7 also gives Issues.
    EXPECT_EQ(neighbour_tab(RepoPageTab::Issues, 1), RepoPageTab::Overview);
    EXPECT_EQ(neighbour_tab(RepoPageTab::Overview, -1), RepoPageTab::Issues);
    EXPECT_EQ(tab_from_index(7), RepoPageTab::Issues);
    EXPECT_EQ(route_for_tab("octo", "hello", RepoPageTab::Overview), "/github/octo/hello");
    EXPECT_EQ(route_for_tab("octo", "hello", RepoPageTab::Readme), "/github/octo/hello/readme");
    EXPECT_EQ(route_for_tab("octo", "hello", RepoPageTab::PullRequests), "/github/octo/hello/pulls");
    // A name cannot reach another route.
    EXPECT_EQ(route_for_tab("a/b", "c?d", RepoPageTab::Code), "/github/a%2Fb/c%3Fd/code");

    // The two numbers of an Issues link must arrive in the target unchanged and in the same order.
    ui::GithubRepoTarget link{"o", "r", ui::GithubRepoTab::Issues, 42, 7};
    EXPECT_EQ(target_of(link), (RepoPageTarget{RepoPageTarget::Kind::Issues, 42, 7}));
    link = {"o", "r", ui::GithubRepoTab::PullRequests, {}, {}};
    EXPECT_EQ(target_of(link).kind, RepoPageTarget::Kind::PullRequests);
    // An empty tab field falls back to the Overview.
    link = {"o", "r", {}, {}, {}};
    EXPECT_EQ(target_of(link).kind, RepoPageTarget::Kind::Overview);
}

TEST(RepoPageRules, EveryPlaceOfThePageHasARouteThatReadsBackAsThatPlace) {
    struct Case {
        RepoPageTarget target;
        const char* route;
        RepoPageTab tab;
        std::optional<std::uint64_t> issue;
    };
    // The last row shows what a route does not carry: the target holds 42 and 7, but only 42 is
    // written to the address, so only the issue number can be read back.
    const Case cases[] = {
        {{}, "/github/octo/hello", RepoPageTab::Overview, std::nullopt},
        {{RepoPageTarget::Kind::PullRequests, {}, {}}, "/github/octo/hello/pulls", RepoPageTab::PullRequests, std::nullopt},
        {{RepoPageTarget::Kind::Issues, {}, {}}, "/github/octo/hello/issues", RepoPageTab::Issues, std::nullopt},
        {{RepoPageTarget::Kind::Issues, 42, 7}, "/github/octo/hello/issues/42", RepoPageTab::Issues, 42},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        EXPECT_EQ(route_for_target("octo", "hello", c.target), c.route);
        const auto back = repo_route_of(c.route);
        // A fatal check, since the lines below dereference the result. It ends the whole test, so
        // the rows after a failing one are not run.
        ASSERT_TRUE(back);
        EXPECT_EQ(back->owner, "octo");
        EXPECT_EQ(back->repo, "hello");
        EXPECT_EQ(back->tab, c.tab);
        EXPECT_EQ(back->issue, c.issue);
    }
    EXPECT_EQ(repo_route_of("/github/octo/hello/code")->tab, RepoPageTab::Code);
    // The path has to be split at its slashes before the parts are decoded. Decoding "a%2Fb" first
    // would produce one more segment and a different owner.
    EXPECT_EQ(repo_route_of("/github/a%2Fb/c/readme")->owner, "a/b");
    // Not the repository page's: a pull request, the home page, a malformed issue number.
    for (const char* other : {"/github/octo/hello/pull/3", "/github", "/git", "/github/octo/hello/issues/x",
                              "/github/octo/hello/issues/0"})
        EXPECT_FALSE(repo_route_of(other)) << other;
}

TEST(RepoPageRules, TheReadmeBaseIsTheRawFolderOfTheReadme) {
    const std::string ref = "main";
    struct Case {
        std::optional<std::string> path;
        const char* base;
    };
    // A missing or blank path stands for a README in the repository root. Backslashes become
    // slashes, and a leading "/" or "./" is dropped. Each base ends in a slash, because relative
    // links are resolved against the part up to the last slash; without it the folder "guide"
    // would be lost.
    const Case cases[] = {
        {std::string("docs/guide/README.md"), "https://raw.githubusercontent.com/octo/hello/main/docs/guide/"},
        {std::string("README.md"), "https://raw.githubusercontent.com/octo/hello/main/"},
        {std::nullopt, "https://raw.githubusercontent.com/octo/hello/main/"},
        {std::string("  "), "https://raw.githubusercontent.com/octo/hello/main/"},
        {std::string("/README.md"), "https://raw.githubusercontent.com/octo/hello/main/"},
        {std::string("docs\\guide\\README.md"), "https://raw.githubusercontent.com/octo/hello/main/docs/guide/"},
        {std::string("./README.md"), "https://raw.githubusercontent.com/octo/hello/main/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.value_or("<none>"));
        EXPECT_EQ(readme_base_url(" octo ", "hello", ref, c.path), c.base);
    }
    // Without an owner or a ref no address can be built, so the result is empty and not a
    // half-filled address.
    EXPECT_EQ(readme_base_url("  ", "hello", ref, std::nullopt), std::nullopt);
    EXPECT_EQ(readme_base_url("octo", "hello", std::nullopt, std::nullopt), std::nullopt);
    // One id per repository and ref, whatever the letter case of the names.
    EXPECT_EQ(readme_viewer_id("Octo", "Hello", ref), readme_viewer_id("octo", "hello", ref));
    EXPECT_NE(readme_viewer_id("octo", "hello", ref), readme_viewer_id("octo", "hello", std::string("dev")));
    // Guards against ids made by simply joining the parts: "hello" with ref "main" would then
    // equal a repository "hellomain" without a ref.
    EXPECT_NE(readme_viewer_id("octo", "hellomain", std::nullopt), readme_viewer_id("octo", "hello", ref));
}

TEST(RepoPageRules, RawAddressesInsideTheRootNameRepositoryPaths) {
    const std::string root = "https://raw.githubusercontent.com/octo/hello/main/";
    struct Case {
        std::string url;
        std::optional<std::string> path;
    };
    // Query and fragment are cut off, escapes are decoded, and "." and ".." parts and doubled
    // slashes are resolved. A path that climbs above the root, the bare root itself, and a decoded
    // backslash ("%5C") give no path. The address must also match the ref: the "dev" branch lies
    // outside a root that ends in "main".
    const Case cases[] = {
        {root + "docs/img/a.png", "docs/img/a.png"},
        {root + "docs/guide/setup.md#install", "docs/guide/setup.md"},
        {root + "my%20file.md", "my file.md"},
        {root + "100%25.md?raw=1", "100%.md"},
        {root + "100%.md", "100%.md"},
        {root + "a/./b//c", "a/b/c"},
        {root + "a/../b", "b"},
        {root + "..", std::nullopt},
        {root, std::nullopt},
        {root + "a%5Cb", std::nullopt},
        {"https://raw.githubusercontent.com/octo/hello/dev/x", std::nullopt},
        {"https://example.com/x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(repository_path_in(c.url, root), c.path);
    }
    // Malformed escapes stay as written: "%zz" has no hex digits and the last "%" has nothing
    // after it. The three valid escapes decode to the bytes of a single UTF-8 character.
    EXPECT_EQ(percent_decode_text("%e2%9c%93 %zz %"), "\xe2\x9c\x93 %zz %");
    // An invalid byte sequence comes out replaced, never as broken UTF-8.
    EXPECT_EQ(percent_decode_text("%ff"), "\xef\xbf\xbd");
}

TEST(RepoPageRules, FetchedBytesAreImagesBinaryOrTextByExtensionAndContent) {
    using K = FilePreviewKind;
    struct Case {
        const char* name;
        // Empty when there are no bytes to look at; the name alone then decides.
        std::optional<std::string> bytes;
        K kind;
    };
    // Known extensions win over content, in any letter case, so text inside "a.zip" is still
    // binary. Otherwise a NUL or invalid UTF-8 makes the file binary. The explicit length 8 is
    // needed because a plain literal would end at the NUL. In the last two rows, 1023 letters
    // leave room for just one byte of the two-byte character, while 1022 leave room for both.
    const Case cases[] = {
        {"a.png", std::string("not a picture"), K::Image},
        {"a.PNG", std::string("x"), K::Image},
        {"a.zip", std::string("text"), K::Binary},
        {"a.zip", std::nullopt, K::Binary},
        {"a.txt", std::nullopt, K::Text},
        {"a.txt", std::string("plain"), K::Text},
        {"a.txt", std::string("nul\0byte", 8), K::Binary},
        {"a.txt", std::string("\xff\xfe"), K::Binary},
        // The first 1024 bytes end inside a two-byte character: that counts as binary.
        {"a.txt", std::string(1023, 'a') + "\xc3\xa9 more", K::Binary},
        {"a.txt", std::string(1022, 'a') + "\xc3\xa9 more", K::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(file_preview_kind(c.name, c.bytes), c.kind);
    }
}

TEST(RepoPageRules, FileSearchLabelsDropLineBreaksOnly) {
    EXPECT_EQ(file_search_label("src/main.c"), "src/main.c");
    EXPECT_EQ(file_search_label("a\r\nb"), "ab");
    EXPECT_EQ(file_search_label("\r\n\n"), "");
    // Tabs, spaces and non-ASCII characters pass through unchanged; only CR and LF are removed.
    EXPECT_EQ(file_search_label("d\xc3\xa9j\xc3\xa0 vu\t.md"), "d\xc3\xa9j\xc3\xa0 vu\t.md");
}

// ---- the file tree ----

std::vector<std::string> ids(const std::vector<kit::TreeItem>& items) {
    // Keeps the order of the items and does not descend into their children, so comparisons check
    // the sorting of one level.
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.id);
    return out;
}

TEST(RepoFileTree, FoldersComeFirstThenFilesEachInByteOrderAndFoldersOpenLazily) {
    const auto tree = RepoFileTree::build({"src/main.c", "README.md", "docs/a.md", "LICENSE", "Docs/b.md", "README.md"});
    // "Docs" and "docs" remain two folders, since names are compared byte by byte and capitals
    // sort first.
    EXPECT_EQ(ids(tree->top_items()), (Strings{"Docs", "docs", "src", "LICENSE", "README.md"}));
    EXPECT_EQ(tree->file_count(), 5u); // the repeated path is one file
    const auto top = tree->top_items();
    // A folder is only flagged as having children and its list stays empty; child_items supplies
    // them when asked for the folder's id. Files, such as "LICENSE" at index 3, carry no flag.
    EXPECT_TRUE(top[1].lazy_children);
    EXPECT_TRUE(top[1].children.empty());
    EXPECT_FALSE(top[3].lazy_children);
    const auto docs = tree->child_items("docs");
    ASSERT_EQ(docs.size(), 1u);
    // The id is the full path, so equal file names in different folders stay distinct, while the
    // label is just the last part.
    EXPECT_EQ(docs[0].id, "docs/a.md");
    EXPECT_EQ(docs[0].label, "a.md");
    // Ancestors run from the outermost folder inwards and leave out the file itself, so each
    // parent comes before its child.
    EXPECT_EQ(RepoFileTree::ancestors_of("a/b/c.txt"), (Strings{"a", "a/b"}));
    EXPECT_TRUE(RepoFileTree::ancestors_of("c.txt").empty());
}

TEST(RepoFileTree, OnlyBlobsOfAReplyBecomeFiles) {
    api::GithubRepositoryTree reply;
    // The entry type decides, ignoring letter case, so "BLOB" counts as well. A "commit" entry is
    // a submodule and has no file content here, so it is skipped like a folder.
    reply.tree = {{"docs", "040000", "tree", "s", {}, {}},
                  {"docs/a.md", "100644", "blob", "s", {}, {}},
                  {"vendor/lib", "160000", "commit", "s", {}, {}},
                  {"LICENSE", "100644", "BLOB", "s", {}, {}}};
    EXPECT_EQ(RepoFileTree::file_paths_of(reply), (Strings{"docs/a.md", "LICENSE"}));
    // A reply holding only folder entries gives an empty tree, because folders come from the paths
    // of files.
    reply.tree = {{"docs", "040000", "tree", "s", {}, {}}};
    EXPECT_TRUE(RepoFileTree::build(RepoFileTree::file_paths_of(reply))->empty());
}

TEST(RepoFileTree, PathsResolveToFilesOrAFoldersReadmeInExactCase) {
    const auto tree = RepoFileTree::build({"docs/README.md", "guide/readme.md", "misc/Readme.md", "LICENSE"});
    struct Case {
        const char* path;
        std::optional<std::string> resolved;
    };
    // Blanks and outer slashes are stripped first. A file matches by its exact name, and a folder
    // leads to its "README.md" or "readme.md"; the spelling "Readme.md" is not accepted, so "misc"
    // resolves to nothing.
    const Case cases[] = {{"/docs/", "docs/README.md"}, {" docs ", "docs/README.md"},
                          {"guide", "guide/readme.md"}, {"misc", std::nullopt},
                          {"LICENSE", "LICENSE"},        {"license", std::nullopt},
                          {"", std::nullopt},            {"/", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(tree->resolve(c.path), c.resolved);
    }
    EXPECT_EQ(RepoFileTree::build({})->resolve("docs"), std::nullopt);
}

} // namespace
} // namespace nubex::workspace::github_repo_page
