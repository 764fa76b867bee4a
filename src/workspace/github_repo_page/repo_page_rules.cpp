/*
 * Pure functions behind the repository page: they turn tabs, targets and issue numbers into route
 * strings and back, choose and order branch names, shape the Overview's figures, and work out
 * which repository path a link names. No state is kept here between calls. Routes are built up
 * from route_for_tab, which the issue and target routes extend, and are read back by
 * repo_route_of. Link resolution runs through walk_segments, shared by repository_path_in and
 * repository_path_of_link; the two differ in where the walk starts and in how they treat
 * backslashes.
 */
#include "workspace/github_repo_page/repo_page_rules.h"

#include <algorithm>
#include <charconv>

#include "api/records/repositories.h"
#include "api/request.h"
#include "core/number_text.h"
#include "core/percent_decoding.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "ui/github_url.h"
#include "workspace/config/file_kind.h"
#include "workspace/navigation/navigation.h"

namespace nubex::workspace::github_repo_page {

namespace {

std::string trimmed(std::string_view text) { return std::string(utf8::trim_whitespace(text)); }

// Treats blank text like absent text, so callers can fall back with one test; the value handed
// back is already trimmed.
std::optional<std::string> non_blank(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    std::string t = trimmed(*text);
    if (t.empty()) return std::nullopt;
    return t;
}

std::string one_decimal(double value) { return number_text::format_decimal(value, 1); }

// The search resumes at the erased position, not after it, because the following text has moved
// there: two adjacent copies of `what` both go. `what` must not be empty, or the loop would never
// end.
void replace_all(std::string& text, std::string_view what) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
}

} // namespace

// Clamps at both ends, so the cast only ever sees 1 to 3: -1 gives Overview and 9 gives Issues.
RepoPageTab tab_from_index(int index) {
    if (index <= 0) return RepoPageTab::Overview;
    if (index >= 4) return RepoPageTab::Issues;
    return static_cast<RepoPageTab>(index);
}

RepoPageTab neighbour_tab(RepoPageTab tab, int step) {
    // C++ keeps the sign of a remainder, so `step % 5` lies in -4 to 4, and adding the count keeps
    // the sum from going negative. From Overview with step -1: (0 - 1 + 5) % 5 = 4, which is
    // Issues.
    const int index = (static_cast<int>(tab) + step % REPO_PAGE_TAB_COUNT + REPO_PAGE_TAB_COUNT) %
                      REPO_PAGE_TAB_COUNT;
    return static_cast<RepoPageTab>(index);
}

RepoPageTarget target_of(const ui::GithubRepoTarget& link) {
    RepoPageTarget target;
    // The issue number is tested before the tab, so a link that carries one opens that issue
    // whatever its tab says. A comment id is carried over only together with an issue.
    if (link.issue_number) {
        target.kind = RepoPageTarget::Kind::Issues;
        target.issue_number = link.issue_number;
        target.comment_id = link.comment_id;
    } else if (link.tab == ui::GithubRepoTab::Issues) {
        target.kind = RepoPageTarget::Kind::Issues;
    } else if (link.tab == ui::GithubRepoTab::PullRequests) {
        target.kind = RepoPageTarget::Kind::PullRequests;
    }
    return target;
}

std::string route_for_tab(std::string_view owner, std::string_view repo, RepoPageTab tab) {
    // Encoding each name separately keeps a "/" inside it from adding a route segment;
    // repo_route_of decodes both again.
    std::string route =
        "/github/" + api::encode_path_segment(owner) + "/" + api::encode_path_segment(repo);
    switch (tab) {
    case RepoPageTab::Overview:
        break;
    case RepoPageTab::Readme:
        route += "/readme";
        break;
    case RepoPageTab::Code:
        route += "/code";
        break;
    case RepoPageTab::PullRequests:
        route += "/pulls";
        break;
    case RepoPageTab::Issues:
        route += "/issues";
        break;
    }
    return route;
}

std::optional<std::string> current_ref(const std::optional<std::string>& selected_branch,
                                       const std::optional<std::string>& default_branch) {
    if (auto selected = non_blank(selected_branch)) return selected;
    return non_blank(default_branch);
}

// With "main", "dev" and "dev " listed, "fix" preferred and "main" the default, the list becomes
// dev, main, then dev, fix, main, and finally main, dev, fix.
std::vector<std::string> sorted_branch_names(const std::vector<std::string>& names,
                                             const std::optional<std::string>& preferred,
                                             const std::optional<std::string>& default_branch) {
    std::vector<std::string> out;
    out.reserve(names.size() + 1);
    for (const auto& name : names) {
        std::string t = trimmed(name);
        if (!t.empty()) out.push_back(std::move(t));
    }
    // std::string compares as unsigned bytes, a prefix first: "Main" < "dev" < "main".
    std::sort(out.begin(), out.end());
    // unique drops only neighbouring duplicates, so it has to follow the sort. Trimming comes
    // earlier still, so that names differing only in outer blanks count as one.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    if (auto want = non_blank(preferred)) {
        // Searching by halves relies on the list still being sorted, and inserting at the position
        // found keeps it so for the default branch's search below.
        const auto at = std::lower_bound(out.begin(), out.end(), *want);
        if (at == out.end() || *at != *want) out.insert(at, std::move(*want));
    }
    if (auto first = non_blank(default_branch)) {
        const auto at = std::lower_bound(out.begin(), out.end(), *first);
        // Rotating moves the default branch to the front and shifts the names before it by one,
        // leaving the others in byte order. This breaks the overall sort, so it must stay the last
        // step.
        if (at != out.end() && *at == *first) std::rotate(out.begin(), at, at + 1);
    }
    return out;
}

std::string format_repository_size(std::uint64_t kilobytes) {
    // The shift is non-zero from 1,048,576 KB (1024 * 1024) up, the same limit the division uses.
    // Below it, 1536 KB gives 1536 / 1024 = "1.5 MB".
    if ((kilobytes >> 20) != 0) return one_decimal(static_cast<double>(kilobytes) / 1'048'576.0) + " GB";
    if (kilobytes >= 1024) return one_decimal(static_cast<double>(kilobytes) / 1024.0) + " MB";
    return std::to_string(kilobytes) + " KB";
}

std::string format_percentage(double percentage) { return one_decimal(percentage) + "%"; }

std::optional<api::github_shared::Hsla> parse_language_color(const std::optional<std::string>& color) {
    if (!color) return std::nullopt;
    std::string text = trimmed(*color);
    if (text.empty()) return std::nullopt;
    if (!text.starts_with('#')) text.insert(text.begin(), '#');
    return api::github_shared::parse_hex_color(text);
}

// With seven languages the result has six entries: the first five, then "Other" holding the sixth
// and seventh percentages added up. With exactly five there is no "Other". The input order is
// kept, so the caller decides which languages count as the first.
std::vector<LanguageShare> language_shares(const std::vector<api::GithubRepositoryLanguage>& languages) {
    std::vector<LanguageShare> shares;
    const std::size_t shown = std::min<std::size_t>(languages.size(), 5);
    for (std::size_t i = 0; i < shown; ++i) {
        shares.push_back({languages[i].name, languages[i].percentage,
                          parse_language_color(languages[i].color), false});
    }
    if (languages.size() > 5) {
        double rest = 0;
        for (std::size_t i = 5; i < languages.size(); ++i) rest += languages[i].percentage;
        shares.push_back({"Other", rest, std::nullopt, true});
    }
    return shares;
}

std::string homepage_display_text(std::string_view homepage) {
    std::string text(homepage);
    replace_all(text, "https://");
    replace_all(text, "http://");
    return text;
}

// A colon at position 0 is refused first, which also guarantees that text[0] exists. "mailto:me"
// passes, "1a:b" fails on its first character, and "//host:80" fails because "/" is no letter.
bool has_url_scheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!is_letter(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
    }
    return true;
}

std::string homepage_open_url(std::string_view homepage) {
    // "example.com" and "//example.com" name a web site; the browser needs the scheme. The
    // scheme is looked for after the blanks around the text go, so " https://x" keeps its own.
    std::string_view rest = utf8::trim_whitespace(homepage);
    if (has_url_scheme(rest)) return std::string(rest);
    while (rest.starts_with('/')) rest.remove_prefix(1);
    return "https://" + std::string(rest);
}

// The parts are trimmed but not encoded, so a ref such as "feature/x" keeps its slash and spans
// two segments of the address. The closing "/" matters to prefix tests: without it, the root of
// "main" would also match "main2".
std::string raw_root_url(std::string_view owner, std::string_view repo, std::string_view ref) {
    return std::string(RAW_FILE_BASE_URL) + trimmed(owner) + "/" + trimmed(repo) + "/" + trimmed(ref) + "/";
}

std::optional<std::string> readme_base_url(std::string_view owner, std::string_view repo,
                                           const std::optional<std::string>& readme_ref,
                                           const std::optional<std::string>& readme_path) {
    const auto ref = non_blank(readme_ref);
    if (!ref || trimmed(owner).empty() || trimmed(repo).empty()) return std::nullopt;
    // A blank path counts as a README at the top of the repository. "/docs/en/README.md" loses its
    // leading slash, yields the folder "docs/en", and the base ends in "docs/en/".
    std::string path = non_blank(readme_path).value_or("README.md");
    const auto first = path.find_first_not_of('/');
    path.erase(0, first == std::string::npos ? path.size() : first);
    std::string folder;
    if (const auto slash = path.find_last_of("/\\"); slash != std::string::npos) folder = path.substr(0, slash);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    const auto begin = folder.find_first_not_of('/');
    const auto end = folder.find_last_not_of('/');
    folder = begin == std::string::npos ? std::string() : folder.substr(begin, end - begin + 1);
    std::string base = raw_root_url(owner, repo, *ref);
    // "README.md" leaves an empty folder and "./README.md" leaves "."; both mean the root, so
    // nothing is appended.
    if (!folder.empty() && folder != ".") base += folder + "/";
    return base;
}

std::uint64_t readme_viewer_id(std::string_view owner, std::string_view repo,
                               const std::optional<std::string>& readme_ref) {
    // FNV-1a over the four parts, each closed by a 0xff byte (never inside UTF-8 text).
    std::uint64_t hash = 14695981039346656037ull;
    // The closing byte keeps part boundaries in the hash: "ab" with "c" and "a" with "bc" feed
    // different bytes. The multiplication wraps modulo 2^64, which is defined for unsigned
    // integers.
    const auto feed = [&hash](std::string_view text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xffu) * 1099511628211ull;
    };
    feed("github-repo-readme");
    feed(text_case::to_lower_ascii(owner));
    feed(text_case::to_lower_ascii(repo));
    feed(text_case::to_lower_ascii(readme_ref.value_or(std::string())));
    return hash;
}

std::string percent_decode_text(std::string_view text) {
    std::string out = percent_decode(text);
    return utf8::is_valid(out) ? out : utf8::sanitize(out);
}

namespace {

// Walks a link's '/'-separated path onto `segments`, each segment decoded and trimmed: empty
// segments and "." are skipped, ".." takes the last segment off. Returns whether the path added
// any segment of its own, or nothing when ".." climbs above the first segment or, with
// `refuse_backslash`, a decoded segment holds a backslash.
std::optional<bool> walk_segments(std::string_view path, std::vector<std::string>& segments,
                                  bool refuse_backslash) {
    bool appended = false;
    std::size_t start = 0;
    // `<=` lets the loop also visit the empty segment after a trailing "/" or in an empty path; it
    // is skipped, and `start` then passes the size and ends the loop.
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        // Splitting comes before decoding, and the tests below see the decoded text, so "%2E%2E"
        // climbs just as ".." does.
        std::string segment = trimmed(percent_decode_text(path.substr(start, end - start)));
        start = end + 1;
        if (refuse_backslash && segment.find('\\') != std::string::npos) return std::nullopt;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            if (segments.empty()) return std::nullopt;
            // Taking a segment off does not clear `appended`, so "a/.." reports true with nothing
            // left. Callers therefore test for an empty list themselves.
            segments.pop_back();
            continue;
        }
        segments.push_back(std::move(segment));
        appended = true;
    }
    return appended;
}

// Needs at least one segment, since front() on an empty vector is undefined; both callers rule
// that out first.
std::string joined_path(const std::vector<std::string>& segments) {
    std::string path = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) path += "/" + segments[i];
    return path;
}

} // namespace

std::optional<std::string> repository_path_in(std::string_view url, std::string_view root) {
    if (!url.starts_with(root)) return std::nullopt;
    std::string_view rest = url.substr(root.size());
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    std::vector<std::string> segments;
    // The `!` tests whether the walk gave a result, not the bool inside it. The list starts empty
    // here, so an empty list alone shows that the address named only the root. After the root,
    // "docs/a%20b.md?plain=1" gives "docs/a b.md".
    if (!walk_segments(rest, segments, true) || segments.empty()) return std::nullopt;
    return joined_path(segments);
}

// A relative link starts from the folder's segments: "../img/a.png" in "docs/en" begins with docs,
// en, drops en and gives "docs/img/a.png". With a leading "/" the list starts empty, so the path
// counts from the root.
std::optional<std::string> repository_path_of_link(std::string_view link, std::string_view folder) {
    std::string_view rest = utf8::trim_whitespace(link);
    rest = rest.substr(0, rest.find('#'));
    rest = rest.substr(0, rest.find('?'));
    // Trimmed again because cutting can expose a blank: "a.md #top" becomes "a.md " first.
    rest = utf8::trim_whitespace(rest);
    if (rest.empty() || rest == "." || rest == "./" || rest.find('\\') != std::string_view::npos) return std::nullopt;
    std::vector<std::string> segments;
    if (!rest.starts_with('/')) {
        std::size_t start = 0;
        while (start < folder.size()) {
            const auto end = std::min(folder.find('/', start), folder.size());
            // Folder segments are taken as they are, without decoding, because the folder is a
            // plain path and not link text.
            if (end > start) segments.emplace_back(folder.substr(start, end - start));
            start = end + 1;
        }
    }
    // Only what the link itself names counts: a link that names no file ("..", "./") leaves the
    // page as it is, also beside a README in a folder.
    const auto appended = walk_segments(rest, segments, false);
    if (!appended || !*appended || segments.empty()) return std::nullopt;
    return joined_path(segments);
}

// The result is a view into `path`, as in path_folder, so the caller's text must outlive it.
// "docs/a.md" gives "a.md" here and "docs" there.
std::string_view path_file_name(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view path_folder(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// The name decides first and the content is looked at only when the name settles nothing. Without
// bytes an image name gives Text, since there is no picture to show yet.
FilePreviewKind file_preview_kind(std::string_view name, const std::optional<std::string>& bytes) {
    const FileKind kind = FileKind::from_path(name);
    if (!bytes) return kind.kind == FileKind::Kind::Binary ? FilePreviewKind::Binary : FilePreviewKind::Text;
    if (kind.kind == FileKind::Kind::Image) return FilePreviewKind::Image;
    if (kind.kind == FileKind::Kind::Binary) return FilePreviewKind::Binary;
    const std::string_view head = std::string_view(*bytes).substr(0, std::min<std::size_t>(bytes->size(), 1024));
    // NUL is valid UTF-8, so it needs its own test. An empty file passes both and is Text.
    const bool binary = head.find('\0') != std::string_view::npos || !utf8::is_valid(head);
    return binary ? FilePreviewKind::Binary : FilePreviewKind::Text;
}

std::string file_search_label(std::string_view path) {
    std::string label;
    label.reserve(path.size());
    std::size_t start = 0;
    while (start < path.size()) {
        const auto cut = path.find_first_of("\r\n", start);
        const auto end = cut == std::string_view::npos ? path.size() : cut;
        label.append(path.substr(start, end - start));
        start = end + 1;
    }
    return label;
}

std::string route_for_issue(std::string_view owner, std::string_view repo, std::uint64_t number) {
    return route_for_tab(owner, repo, RepoPageTab::Issues) + "/" + std::to_string(number);
}

std::string route_for_target(std::string_view owner, std::string_view repo, const RepoPageTarget& target) {
    switch (target.kind) {
    case RepoPageTarget::Kind::Overview:
        return route_for_tab(owner, repo, RepoPageTab::Overview);
    case RepoPageTarget::Kind::PullRequests:
        return route_for_tab(owner, repo, RepoPageTab::PullRequests);
    case RepoPageTarget::Kind::Issues:
        break;
    }
    // Only the issue number reaches the route; a target's comment id is not part of it.
    return target.issue_number ? route_for_issue(owner, repo, *target.issue_number)
                               : route_for_tab(owner, repo, RepoPageTab::Issues);
}

std::optional<RepoRoute> repo_route_of(std::string_view path) {
    const auto match = navigation::match_route(navigation::normalize_path(path));
    if (!match) return std::nullopt;
    const std::string* owner = match->param("owner");
    const std::string* repo = match->param("repo");
    // A route without both names, or one that carries a "number" parameter, is not one of this
    // page's.
    if (!owner || !repo || match->param("number")) return std::nullopt;
    RepoRoute route;
    route.owner = percent_decode_text(*owner);
    route.repo = percent_decode_text(*repo);
    if (const std::string* issue = match->param("issue")) {
        std::uint64_t number = 0;
        const char* end = issue->data() + issue->size();
        const auto [ptr, ec] = std::from_chars(issue->data(), end, number);
        // The whole segment must be a number: "12a" stops before the end, a number too large for
        // 64 bits sets an error, and 0 names no issue. Each rejects the route instead of falling
        // back to the list.
        if (ec != std::errc() || ptr != end || number == 0) return std::nullopt;
        route.tab = RepoPageTab::Issues;
        route.issue = number;
    } else if (const std::string* tab = match->param("tab")) {
        // A tab name not listed here leaves the default, Overview.
        if (*tab == "readme") route.tab = RepoPageTab::Readme;
        else if (*tab == "code") route.tab = RepoPageTab::Code;
        else if (*tab == "pulls") route.tab = RepoPageTab::PullRequests;
        else if (*tab == "issues") route.tab = RepoPageTab::Issues;
    }
    return route;
}

} // namespace nubex::workspace::github_repo_page
