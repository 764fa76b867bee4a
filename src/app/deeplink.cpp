/*
 * Recognises the program's own links, sorts them into sign-in codes and addresses to open, and
 * passes batches of raw links between threads. Both link parsers first cut the URL down to its
 * query and then walk the pieces until one settles the result. The sorting step tries them in turn
 * on each link. The queue keeps its batches and its waker under one mutex, and knows nothing of
 * what the links mean.
 */
#include "app/deeplink.h"

#include "core/percent_decoding.h"
#include "core/profile.h"
#include "core/utf8.h"

#include <utility>

namespace nubex::app::main {

namespace {

// The text after "<scheme>://<path>?" when `url` has exactly that path; none otherwise.
std::optional<std::string_view> query_of(std::string_view url, std::string_view scheme,
                                         std::string_view path) {
    if (!url.starts_with(scheme)) return std::nullopt;
    url.remove_prefix(scheme.size());
    if (!url.starts_with("://")) return std::nullopt;
    url.remove_prefix(3);
    const auto question = url.find('?');
    // The path must match exactly up to the first "?", so "open/?url=x" and a link with no query
    // at all both give none.
    if (question == std::string_view::npos || url.substr(0, question) != path) return std::nullopt;
    return url.substr(question + 1);
}

// Calls `fn` with each "&"-separated piece (an empty piece after a final "&" included) until
// it returns true.
template <typename F> void for_each_piece(std::string_view query, F fn) {
    for (;;) {
        const auto amp = query.find('&');
        // The piece is handed over before the end is tested, so the last one is seen too: "a&b"
        // gives "a", then "b". An empty query still gives one empty piece.
        if (fn(query.substr(0, amp))) return;
        if (amp == std::string_view::npos) return;
        query.remove_prefix(amp + 1);
    }
}

} // namespace

std::string_view deeplink_scheme(bool is_dev) {
    return is_dev ? "nubex-dev" : "nubex";
}

std::string_view current_deeplink_scheme() {
    return deeplink_scheme(profile::is_dev());
}

std::string deeplink_socket_name(std::string_view scheme) {
    return std::string(scheme) + "-deeplink";
}

std::optional<std::string> deeplink_from_args(std::span<const std::string> args,
                                              std::string_view scheme) {
    if (args.size() < 2) return std::nullopt;
    const std::string& first = args[1];
    const std::string_view text(first);
    if (!text.starts_with(scheme) || !text.substr(scheme.size()).starts_with("://"))
        return std::nullopt;
    return first;
}

std::optional<std::string> parse_auth_callback_code(std::string_view url, std::string_view scheme) {
    const auto query = query_of(url, scheme, "auth/callback");
    if (!query) return std::nullopt;
    std::optional<std::string> code;
    for_each_piece(*query, [&](std::string_view piece) {
        const auto eq = piece.find('=');
        // Returning true here stops the walk with no code set: "state&code=x" gives none, while
        // "code=&code=x" skips the empty value and gives "x".
        if (eq == std::string_view::npos) return true;
        if (piece.substr(0, eq) == "code" && eq + 1 < piece.size()) {
            code = std::string(piece.substr(eq + 1));
            return true;
        }
        return false;
    });
    return code;
}

std::optional<std::string> parse_open_url(std::string_view url, std::string_view scheme) {
    const auto query = query_of(url, scheme, "open");
    if (!query) return std::nullopt;
    std::optional<std::string> target;
    for_each_piece(*query, [&](std::string_view piece) {
        if (!piece.starts_with("url=") || piece.size() == 4) return false;
        // Decoded only after the split at "&", so an address holding "%26" stays in one piece.
        std::string decoded = percent_decode(piece.substr(4));
        if (utf8::is_valid(decoded)) target = std::move(decoded);
        return true; // only the first qualifying piece counts, valid or not
    });
    return target;
}

DeeplinkWork collect_deeplinks(std::span<const std::string> batch, std::string_view scheme) {
    DeeplinkWork work;
    for (const auto& url : batch) {
        if (auto code = parse_auth_callback_code(url, scheme)) {
            work.codes.push_back(std::move(*code));
        } else if (auto target = parse_open_url(url, scheme)) {
            work.targets.push_back(std::move(*target));
        } else if (auto plain = parse_open_url(url, "nubex")) {
            work.targets.push_back(std::move(*plain));
        }
    }
    return work;
}

void DeepLinkQueue::send(std::vector<std::string> batch) {
    const std::lock_guard lock(mutex_);
    batches_.push_back(std::move(batch));
    // Runs with the mutex held, so a waker that calls back into this queue would deadlock. In
    // return, once set_waker has returned, the old waker is neither running nor called again.
    if (waker_) waker_();
}

void DeepLinkQueue::set_waker(std::function<void()> waker) {
    const std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
}

std::vector<std::vector<std::string>> DeepLinkQueue::take_all() {
    const std::lock_guard lock(mutex_);
    return std::exchange(batches_, {});
}

} // namespace nubex::app::main
