/*
 * Checks how a GitHub address becomes a target: a repository, perhaps with a tab, issue and
 * comment, or a pull request, perhaps with its files view and a review comment. One table varies
 * the path behind a fixed prefix, another varies the prefix, and the last tests look at the split
 * path and at letter case. An address that names a repository but has an unknown or malformed
 * remainder still yields the plain repository; without a usable owner and name there is no target.
 */
#include "ui/github_url.h"

#include <gtest/gtest.h>

namespace nubex::ui {
namespace {

using Tab = GithubRepoTab;

// Arguments left out stay empty, so a bare call stands for the repository with no tab, which is
// also the fallback for paths that are not understood.
GithubRepoTarget repo(std::optional<Tab> tab = std::nullopt,
                      std::optional<std::uint64_t> issue = std::nullopt,
                      std::optional<std::uint64_t> comment = std::nullopt) {
    return GithubRepoTarget{"octo", "app", tab, issue, comment};
}

// A review comment is shown among the files, so the table sets the files flag together with each
// review number, even where the path has no "files".
GithubPrTarget pr(std::uint64_t number, bool files = false,
                  std::optional<std::uint64_t> review = std::nullopt) {
    return GithubPrTarget{"octo", "app", number, files, review};
}

// For names other than octo/app, with tab, issue and comment empty.
GithubRepoTarget named(std::string owner, std::string name) {
    return GithubRepoTarget{std::move(owner), std::move(name), {}, {}, {}};
}

struct Case {
    std::string path; // what follows "https://github.com/"
    std::optional<GithubUrlTarget> expected;
};

// Numbers may have a plus sign or leading zeros: "+42" and "042" both give 42. The largest 64-bit
// value, 18446744073709551615, is accepted, and one more falls back to the repository. The two
// fragments differ in strictness: "#issuecomment-7x" is dropped, while "#r991abc" keeps its
// leading digits, 991. "pull/42/commits" alone is only the repository, but with "#r7" it becomes
// the pull request, since the comment number is enough to place it.
TEST(GithubUrl, PathTable) {
    const std::vector<Case> cases = {
        {"octo/app", repo()},
        {"octo/app/", repo()},
        {" octo / app ", repo()},
        {"//octo//app//", repo()},
        {"octo", std::nullopt},
        {"", std::nullopt},
        {"octo/app/pulls", repo(Tab::PullRequests)},
        {"octo/app/pulls/5", repo(Tab::PullRequests)},
        {"octo/app/issues", repo(Tab::Issues)},
        {"octo/app/issues/new", repo(Tab::Issues)},
        {"octo/app/issues/42", repo(Tab::Issues, 42)},
        {"octo/app/issues/42#issuecomment-7", repo(Tab::Issues, 42, 7)},
        {"octo/app/issues/42#issuecomment-+7", repo(Tab::Issues, 42, 7)},
        {"octo/app/issues/42#issuecomment-7x", repo(Tab::Issues, 42)},
        {"octo/app/issues/42#issuecomment-", repo(Tab::Issues, 42)},
        {"octo/app/issues/9#discussion_r5", repo(Tab::Issues, 9)},
        {"octo/app/pull/42", pr(42)},
        {"octo/app/pull/42/files", pr(42, true)},
        {"octo/app/pull/42/changes", pr(42, true)},
        {"octo/app/pull/42/files/abc123", pr(42, true)},
        {"octo/app/pull/42#discussion_r991", pr(42, true, 991)},
        {"octo/app/pull/42#r991", pr(42, true, 991)},
        {"octo/app/pull/42#r991abc", pr(42, true, 991)},
        {"octo/app/pull/42#review-5", pr(42)},
        {"octo/app/pull/42#r", pr(42)},
        {"octo/app/pull/42#r99999999999999999999", pr(42)},
        {"octo/app/pull/42/commits", repo()},
        {"octo/app/pull/42/commits#r7", pr(42, true, 7)},
        {"octo/app/pull/+42", pr(42)},
        {"octo/app/pull/042", pr(42)},
        {"octo/app/pull/18446744073709551615", pr(18446744073709551615ull)},
        {"octo/app/pull/18446744073709551616", repo()},
        {"octo/app/pull/-1", repo()},
        {"octo/app/pull/4x2", repo()},
        {"octo/app/pull/+", repo()},
        {"octo/app/pull", repo()},
        {"octo/app/Pull/42", repo()},
        {"octo/app/pull/42?w=1", pr(42)},
        {"octo/app?tab=x#y", repo()},
        {"octo/app/pull/42/files#issuecomment-3", pr(42, true)},
        {"octo/app/tree/main", repo()},
        // Owner and repository are taken as written: only "." and ".." are refused, since a
        // request path would read them as steps.
        {"octo/app.git", named("octo", "app.git")},
        {"my-org/my_repo.v2", named("my-org", "my_repo.v2")},
        {"octocat_acme/app", named("octocat_acme", "app")},
        {"octocat_acme/app/pull/7", GithubPrTarget{"octocat_acme", "app", 7, false, {}}},
        {"octocat_acme/app/issues/3", GithubRepoTarget{"octocat_acme", "app", Tab::Issues, 3, {}}},
        {"oc.to/app", named("oc.to", "app")},
        {"octo/a%20b", named("octo", "a%20b")},
        {"octo/%2E%2E", named("octo", "%2E%2E")},
        {"ōcto/app", named("ōcto", "app")},
        {"octo/app<script>", named("octo", "app<script>")},
        {std::string(40, 'a') + "/app", named(std::string(40, 'a'), "app")},
        {"octo/" + std::string(101, 'r'), named("octo", std::string(101, 'r'))},
        {"octo/.", std::nullopt},
        {"octo/..", std::nullopt},
        {"./app", std::nullopt},
        {"../app", std::nullopt},
        {" .. /app/pull/1", std::nullopt},
    };
    for (const auto& c : cases) {
        // The path is printed on failure, as a mismatch between two targets would not tell which
        // row it came from.
        EXPECT_EQ(parse_github_url("https://github.com/" + c.path), c.expected) << c.path;
    }
}

// Scheme and host are compared with exact case, and the scheme may be missing. White space around
// the address is trimmed, including the ideographic space U+3000. The host must end at a slash, so
// a longer host that merely begins with "github.com" is refused.
TEST(GithubUrl, PrefixForms) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://github.com/octo/app", true},
        {"http://github.com/octo/app", true},
        {"github.com/octo/app", true},
        {"  https://github.com/octo/app \n", true},
        {"\u3000https://github.com/octo/app\u3000", true},
        {"HTTPS://github.com/octo/app", false},
        {"https://GitHub.com/octo/app", false},
        {"https://www.github.com/octo/app", false},
        {"ftp://github.com/octo/app", false},
        {"https://github.com", false},
        {"https://github.com/", false},
        {"github.com", false},
        {"https://github.com.evil.example/octo/app", false},
        {"https://gitlab.com/octo/app", false},
        {"", false},
    };
    for (const auto& [text, ok] : cases) {
        // Only success or refusal is compared here; what a path turns into belongs to the path
        // table.
        EXPECT_EQ(parse_github_url(text).has_value(), ok) << text;
    }
}

// The segments after the repository come back as written: "a%2Fb" stays one segment, because
// decoding it would add a slash and split it. The fragment is not part of them.
TEST(GithubUrl, StripPrefixKeepsRestSegments) {
    const auto path = strip_github_prefix("github.com/octo/app/pull/42/files/a%2Fb#x");
    // Stops here on failure, since the lines below read through the optional.
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(path->owner, "octo");
    EXPECT_EQ(path->repo, "app");
    EXPECT_EQ(path->rest, (std::vector<std::string>{"pull", "42", "files", "a%2Fb"}));
    // An owner without a repository is refused already at this step.
    EXPECT_FALSE(strip_github_prefix("github.com/octo").has_value());
}

// GitHub ignores case in owner and repository names, but the target keeps them as typed. The path
// words are different: the path table shows "Pull" not being taken for "pull".
TEST(GithubUrl, CaseIsKeptInNames) {
    const auto target = parse_github_url("https://github.com/Octo/App/pull/3#discussion_r4");
    ASSERT_TRUE(target.has_value());
    // std::get throws if the target holds the repository type, so this line also checks that a
    // pull request was recognised.
    EXPECT_EQ(std::get<GithubPrTarget>(*target),
              (GithubPrTarget{"Octo", "App", 3, true, std::uint64_t{4}}));
}

} // namespace
} // namespace nubex::ui
