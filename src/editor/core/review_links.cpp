/*
 * Extracts the pull request number and comment id from a web address on a given host. The scheme
 * and host are matched first, then the path is cut at its fragment, and the number and id are read
 * from the two parts. Any part that does not fit yields an empty result.
 */
#include "editor/core/review_links.h"

#include "editor/core/boundaries.h"

#include <charconv>
#include <string>

namespace nubex::editor {

namespace {

std::optional<std::uint64_t> parse_u64(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t v = 0;
    // from_chars reports overflow through `ec`, and the pointer check rejects trailing characters.
    const auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec != std::errc() || p != digits.data() + digits.size()) return std::nullopt;
    return v;
}

std::string_view leading_digits(std::string_view s) {
    std::size_t n = 0;
    while (n < s.size() && s[n] >= '0' && s[n] <= '9')
        ++n;
    return s.substr(0, n);
}

} // namespace

std::optional<std::pair<std::uint64_t, std::uint64_t>>
parse_review_comment_link(std::string_view address, std::string_view host) {
    const std::string https = "https://" + std::string(host) + "/";
    const std::string http = "http://" + std::string(host) + "/";
    std::string_view rest;
    const std::string_view trimmed = trim_white_space(address);
    if (trimmed.starts_with(https))
        rest = trimmed.substr(https.size());
    else if (address.starts_with(http))
        rest = address.substr(http.size());
    else
        return std::nullopt;

    const std::size_t pull = rest.find("/pull/");
    if (pull == std::string_view::npos) return std::nullopt;
    std::string_view after = rest.substr(pull + 6);
    std::optional<std::string_view> fragment;
    // The fragment is split off first, so a slash or question mark inside it cannot affect the
    // number.
    if (const std::size_t hash = after.find('#'); hash != std::string_view::npos) {
        fragment = after.substr(hash + 1);
        after = after.substr(0, hash);
    }
    // "42/files?w=1" is cut to "42" at the slash, and "42?w=1" at the question mark.
    std::string_view number_text = after.substr(0, after.find('/'));
    number_text = number_text.substr(0, number_text.find('?'));
    if (number_text.starts_with('+')) number_text.remove_prefix(1);
    if (number_text.empty() || leading_digits(number_text).size() != number_text.size())
        return std::nullopt;
    const auto number = parse_u64(number_text);
    if (!number || !fragment) return std::nullopt;

    std::string_view id_text;
    if (fragment->size() > 11 && fragment->starts_with("discussion_r"))
        id_text = fragment->substr(12);
    else if (fragment->starts_with('r'))
        id_text = fragment->substr(1);
    else
        return std::nullopt;
    // Text after the digits is ignored, so "r77-x" gives 77. A bare "r" leaves no digits and
    // fails.
    const auto id = parse_u64(leading_digits(id_text));
    if (!id) return std::nullopt;
    return std::pair{*number, *id};
}

} // namespace nubex::editor
