/*
 * Works on string views cut from the caller's text: the host prefix comes off first, then fragment
 * and query, and the rest is split on slashes into owner, repository and further segments.
 * parse_github_url runs that split and then reads the fragment from the original text, because the
 * split drops it. The segments after the repository choose between a pull request, an issue and a
 * tab; a path that fits none of them still yields the plain repository target.
 */
#include "ui/github_url.h"

#include "core/utf8.h"

namespace nubex::ui {

namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Digits only (at least one), value within 64 bits.
std::optional<std::uint64_t> digits_value(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (!is_ascii_digit(c)) return std::nullopt;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value can't wrap. At 1844674407370955161 a next digit
        // of 5 still fits and gives UINT64_MAX; a 6 is refused.
        if (value > (UINT64_MAX - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

// An optional single "+" then one or more digits, within 64 bits.
std::optional<std::uint64_t> number_segment(std::string_view s) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    return digits_value(s);
}

std::optional<std::string_view> fragment_of(std::string_view text) {
    const auto hash = text.find('#');
    if (hash == std::string_view::npos) return std::nullopt;
    // The view points into `text`, which must outlive it. A text ending in "#" gives an empty
    // fragment, not nothing.
    return utf8::trim_whitespace(text.substr(hash + 1));
}

std::optional<std::uint64_t> review_comment_id(std::optional<std::string_view> fragment) {
    if (!fragment) return std::nullopt;
    std::string_view f = *fragment;
    if (f.starts_with("discussion_r")) {
        f.remove_prefix(12);
    } else if (f.starts_with("r")) {
        f.remove_prefix(1);
    } else {
        return std::nullopt;
    }
    // Only the leading digits count: "r123-x" gives 123, while "readme" has none and gives
    // nothing. An issue comment differs, as everything after its prefix must be a number.
    std::size_t n = 0;
    while (n < f.size() && is_ascii_digit(f[n])) ++n;
    return digits_value(f.substr(0, n));
}

std::optional<std::uint64_t> issue_comment_id(std::optional<std::string_view> fragment) {
    if (!fragment || !fragment->starts_with("issuecomment-")) return std::nullopt;
    return number_segment(fragment->substr(13));
}

} // namespace

bool is_github_path_name(std::string_view name) {
    return !name.empty() && name != "." && name != "..";
}

std::optional<GithubUrlPath> strip_github_prefix(const std::string& text) {
    std::string_view s = utf8::trim_whitespace(text);
    const std::string host(github_web_host);
    bool accepted = false;
    // The slash is part of each prefix, so a longer host name with the same beginning doesn't
    // match.
    for (const std::string& prefix : {"https://" + host + "/", "http://" + host + "/", host + "/"}) {
        if (s.starts_with(prefix)) {
            s.remove_prefix(prefix.size());
            accepted = true;
            break;
        }
    }
    if (!accepted) return std::nullopt;
    s = s.substr(0, s.find('#'));
    s = s.substr(0, s.find('?'));

    std::vector<std::string> pieces;
    while (true) {
        const auto slash = s.find('/');
        const std::string_view piece = utf8::trim_whitespace(s.substr(0, slash));
        // Empty pieces are dropped, so "o//r/pull/7/" splits into "o", "r", "pull" and "7".
        if (!piece.empty()) pieces.emplace_back(piece);
        if (slash == std::string_view::npos) break;
        s.remove_prefix(slash + 1);
    }
    if (pieces.size() < 2) return std::nullopt;
    if (!is_github_path_name(pieces[0]) || !is_github_path_name(pieces[1])) return std::nullopt;
    GithubUrlPath path;
    path.owner = std::move(pieces[0]);
    path.repo = std::move(pieces[1]);
    path.rest.assign(std::make_move_iterator(pieces.begin() + 2),
                     std::make_move_iterator(pieces.end()));
    return path;
}

std::optional<GithubUrlTarget> parse_github_url(const std::string& text) {
    auto path = strip_github_prefix(text);
    if (!path) return std::nullopt;
    const auto fragment = fragment_of(text);
    const auto& rest = path->rest;

    // Owner and repository are copied here because the pull-request branch below still moves them
    // out of `path`.
    GithubRepoTarget repo_target{path->owner, path->repo, std::nullopt, std::nullopt,
                                 std::nullopt};

    if (rest.size() >= 2 && rest[0] == "pull") {
        if (const auto number = number_segment(rest[1])) {
            const auto review_id = review_comment_id(fragment);
            const bool third = rest.size() >= 3;
            const bool files = third && (rest[2] == "files" || rest[2] == "changes");
            // "pull/7/commits" opens the repository page, but "pull/7/commits#r5" opens pull
            // request 7 on its changes, at comment 5.
            if (third && !files && !review_id) return repo_target;
            return GithubPrTarget{std::move(path->owner), std::move(path->repo), *number,
                                  files || review_id.has_value(), review_id};
        }
    }
    if (rest.size() >= 2 && rest[0] == "issues") {
        if (const auto number = number_segment(rest[1])) {
            repo_target.tab = GithubRepoTab::Issues;
            repo_target.issue_number = number;
            repo_target.comment_id = issue_comment_id(fragment);
            return repo_target;
        }
    }
    // Also reached when the number didn't parse: "issues/new" ends on the issues tab, "pull/abc"
    // on no tab.
    if (!rest.empty()) {
        if (rest[0] == "pulls") repo_target.tab = GithubRepoTab::PullRequests;
        else if (rest[0] == "issues") repo_target.tab = GithubRepoTab::Issues;
    }
    return repo_target;
}

} // namespace nubex::ui
