#include "app/github_link.h"

#include "core/utf8.h"

#include <charconv>
#include <vector>

namespace nubex::app {

namespace {

bool is_name(std::string_view s) {
    if (s.empty() || s == "." || s == "..") return false;
    for (const char c : s) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::uint64_t> parse_number(std::string_view s) {
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n == 0) return std::nullopt;
    return n;
}

} // namespace

std::optional<GithubLinkTarget> parse_github_link(std::string_view url) {
    url = utf8::trim_whitespace(url);
    if (url.starts_with("https://")) url.remove_prefix(8);
    else if (url.starts_with("http://")) url.remove_prefix(7);
    else return std::nullopt;
    if (const auto cut = url.find_first_of("?#"); cut != std::string_view::npos)
        url = url.substr(0, cut);
    const auto slash = url.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = url.substr(0, slash);
    if (host != "github.com" && host != "www.github.com") return std::nullopt;
    std::vector<std::string_view> segments;
    std::string_view rest = url.substr(slash + 1);
    while (!rest.empty()) {
        const auto next = rest.find('/');
        segments.push_back(rest.substr(0, next));
        if (next == std::string_view::npos) break;
        rest.remove_prefix(next + 1);
    }
    if (!segments.empty() && segments.back().empty()) segments.pop_back();
    if (segments.size() < 2 || !is_name(segments[0]) || !is_name(segments[1]))
        return std::nullopt;
    GithubLinkTarget target;
    target.owner = std::string(segments[0]);
    target.repo = std::string(segments[1]);
    if (segments.size() == 2) return target;
    const std::string_view view = segments[2];
    if (view == "pull" && segments.size() >= 4) {
        const auto number = parse_number(segments[3]);
        if (!number) return std::nullopt;
        target.kind = GithubLinkTarget::Kind::PullRequest;
        target.number = *number;
        return target;
    }
    if (view == "pulls" && segments.size() == 3) return target;
    if (view == "issues" && (segments.size() == 3 || (segments.size() == 4 && parse_number(segments[3]))))
        return target;
    return std::nullopt;
}

std::string route_for_target(const GithubLinkTarget& target) {
    std::string path = "/github/" + target.owner + "/" + target.repo;
    if (target.kind == GithubLinkTarget::Kind::PullRequest)
        path += "/pull/" + std::to_string(target.number);
    return path;
}

} // namespace nubex::app
