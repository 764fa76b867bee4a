#pragma once

// The repository page's rules that need no widgets and no Qt: tabs and routes, the ref, branch
// order, the Overview's numbers, the README's base address and where its links lead, and the
// file-kind test of fetched bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/github_shared.h"

namespace nubex::api {
struct GithubRepositoryLanguage;
}
namespace nubex::ui {
struct GithubRepoTarget;
}

namespace nubex::workspace::github_repo_page {

// The page's tabs in tab-bar order (named apart from the URL parser's `ui::GithubRepoTab`,
// which only knows the two list tabs).
enum class RepoPageTab : std::uint8_t { Overview = 0, Readme = 1, Code = 2, PullRequests = 3, Issues = 4 };
inline constexpr int REPO_PAGE_TAB_COUNT = 5;

// Any index from 4 up is the Issues tab.
RepoPageTab tab_from_index(int index);
// The tab after (+1) or before (-1) `tab`, wrapping around the five.
RepoPageTab neighbour_tab(RepoPageTab tab, int step);

// What the page opens on when it is pointed at a repository.
struct RepoPageTarget {
    enum class Kind : std::uint8_t { Overview, PullRequests, Issues };
    Kind kind = Kind::Overview;
    // Issues only: an issue to open in the sheet, and one of its comments.
    std::optional<std::uint64_t> issue_number;
    std::optional<std::uint64_t> comment_id;
    bool operator==(const RepoPageTarget&) const = default;
};

// Pull Requests for a pulls link, Issues (with the issue and comment) for an issues link or an
// issue, Overview otherwise.
RepoPageTarget target_of(const ui::GithubRepoTarget& link);

// "/github/{owner}/{repo}" and, for every tab but Overview, "/" and "readme", "code", "pulls"
// or "issues". Owner and name are one route segment each whatever they hold.
std::string route_for_tab(std::string_view owner, std::string_view repo, RepoPageTab tab);
// The route of the Issues tab with issue `number` open in its sheet.
std::string route_for_issue(std::string_view owner, std::string_view repo, std::uint64_t number);
// The route a target shows: the tab it opens on, and the issue it opens.
std::string route_for_target(std::string_view owner, std::string_view repo, const RepoPageTarget& target);

// A repository route read back: the repository (segments decoded), the tab, and the issue open
// in the sheet. None for any other route.
struct RepoRoute {
    std::string owner;
    std::string repo;
    RepoPageTab tab = RepoPageTab::Overview;
    std::optional<std::uint64_t> issue;
};
std::optional<RepoRoute> repo_route_of(std::string_view path);

// The trimmed selected branch when it is not blank, else the trimmed default branch when it is
// not blank, else none.
std::optional<std::string> current_ref(const std::optional<std::string>& selected_branch,
                                       const std::optional<std::string>& default_branch);

// Branch names for the branch select: trimmed, blanks dropped, sorted by bytes, each once, and
// the trimmed `preferred` added (and sorted in) when it is not blank and missing. The
// repository's default branch, when listed, comes first: it is the one most often wanted.
std::vector<std::string> sorted_branch_names(const std::vector<std::string>& names,
                                             const std::optional<std::string>& preferred,
                                             const std::optional<std::string>& default_branch = std::nullopt);

// ---- Overview ----

// A size in kilobytes: "1023 KB", "1.0 MB", "1.0 GB".
std::string format_repository_size(std::uint64_t kilobytes);
// One decimal and a percent sign: "62.5%", "0.0%".
std::string format_percentage(double percentage);
// A language colour: trimmed, "#" added when missing, then read as hex; none when absent, blank
// or not a colour.
std::optional<api::github_shared::Hsla> parse_language_color(const std::optional<std::string>& color);

struct LanguageShare {
    std::string name;
    double percentage = 0;
    // None: the theme's muted colour.
    std::optional<api::github_shared::Hsla> color;
    bool muted = false; // the "Other" entry, always in the muted colour
};
// The first five languages as received and, when there are more, "Other" with the sum of
// the rest.
std::vector<LanguageShare> language_shares(const std::vector<api::GithubRepositoryLanguage>& languages);

// The homepage as shown: every "https://", then every "http://" removed.
std::string homepage_display_text(std::string_view homepage);
// The address a click opens: the homepage as received, with "https://" in front when it names
// no scheme. Whether the address may be opened at all is the platform services' decision.
std::string homepage_open_url(std::string_view homepage);

// True when the text before the first ":" is a URL scheme (a letter, then letters, digits,
// "+", "-" or ".").
bool has_url_scheme(std::string_view text);

// ---- README ----

// Where a repository's files are served raw: owner, name, ref and path follow.
inline constexpr std::string_view RAW_FILE_BASE_URL = "https://raw.githubusercontent.com/";

// The raw-file address of the README's folder (ending in "/"), against which its relative
// pictures and links resolve; none when owner, name or ref is blank.
std::optional<std::string> readme_base_url(std::string_view owner, std::string_view repo,
                                           const std::optional<std::string>& readme_ref,
                                           const std::optional<std::string>& readme_path);
// The raw-file address of the repository's root at `ref` (ending in "/").
std::string raw_root_url(std::string_view owner, std::string_view repo, std::string_view ref);

// A stable id of the README view of one repository and ref (owner, name and ref compared
// ignoring ASCII case), so the view's state is never reused for another README.
std::uint64_t readme_viewer_id(std::string_view owner, std::string_view repo,
                               const std::optional<std::string>& readme_ref);

// Percent-decoded text: "%" and two hex digits become that byte, any other "%" stays, and
// bytes that are no UTF-8 are replaced.
std::string percent_decode_text(std::string_view text);

// The repository path an address inside `root` (the raw root of the shown ref) names: the rest
// after the root, cut at "#" and "?", its segments percent-decoded and trimmed, empty ones and
// "." skipped, ".." climbing. None when the address is not inside the root, names the root
// itself, climbs above it or holds a "\".
std::optional<std::string> repository_path_in(std::string_view url, std::string_view root);
// The repository path a README link written relative to the README's `folder` (or to the root,
// with a leading "/") names: cut at "#" and "?", its segments trimmed and percent-decoded,
// "." skipped and ".." climbing. None for a link that names nothing of its own (".", "./", "..",
// "?plain=1"), climbs above the root or holds a "\".
std::optional<std::string> repository_path_of_link(std::string_view link, std::string_view folder);

// ---- Code tab ----

// The path's name (after the last "/") and its folder (before it; empty at the top).
std::string_view path_file_name(std::string_view path);
std::string_view path_folder(std::string_view path);

// How fetched bytes of a file can be shown.
enum class FilePreviewKind : std::uint8_t { Image, Binary, Text };
// No bytes: Binary for a binary extension, else Text. Bytes with a raster-image extension:
// Image. A binary extension: Binary. Otherwise Binary when the first 1024 bytes hold a NUL or
// are not valid UTF-8 as a whole, else Text.
FilePreviewKind file_preview_kind(std::string_view name, const std::optional<std::string>& bytes);

// The file search's label of a tree path: the path without carriage returns and line feeds.
std::string file_search_label(std::string_view path);

} // namespace nubex::workspace::github_repo_page
