#pragma once

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Deep links: URLs of the program's own scheme that the browser or another start of the
// program hands over. Plain string work here; the socket and the handler are elsewhere.
namespace nubex::app::main {

// A message on the single-instance socket carries one link of at most this many bytes.
inline constexpr std::size_t MAX_DEEPLINK_MESSAGE = 4096;

// "nubex", or "nubex-dev" in the development profile.
std::string_view deeplink_scheme(bool is_dev);
// The profile's scheme, reading NUBEX_PROFILE afresh.
std::string_view current_deeplink_scheme();

// "nubex-deeplink" / "nubex-dev-deeplink": the socket's file name in the runtime folder.
std::string deeplink_socket_name(std::string_view scheme);

// The first argument after the program path, whole, when it begins with `scheme` + "://"
// (case-sensitive); every other argument is ignored.
std::optional<std::string> deeplink_from_args(std::span<const std::string> args,
                                              std::string_view scheme);

// "<scheme>://auth/callback?...code=<value>...": the first non-empty code, not decoded. A
// query piece without "=" ends the search.
std::optional<std::string> parse_auth_callback_code(std::string_view url, std::string_view scheme);

// "<scheme>://open?...url=<percent-encoded>...": the first non-empty url piece, decoded; none
// when its bytes are not UTF-8.
std::optional<std::string> parse_open_url(std::string_view url, std::string_view scheme);

// The work one batch of links gives: sign-in codes and open targets, each in link order.
struct DeeplinkWork {
    std::vector<std::string> codes;
    std::vector<std::string> targets;
    bool empty() const { return codes.empty() && targets.empty(); }
};

// Sorts a batch by form. Sign-in callbacks must use the profile's scheme; open requests may
// also use "nubex", so the development profile opens links of both. Other URLs are dropped.
DeeplinkWork collect_deeplinks(std::span<const std::string> batch, std::string_view scheme);

// Batches of links from every source (the start-up link, the socket listener, the desktop),
// drained by the handler on the UI thread. Any thread may send; sending never blocks.
class DeepLinkQueue {
  public:
    void send(std::vector<std::string> batch);
    // Every waiting batch, oldest first, without waiting for more.
    std::vector<std::vector<std::string>> take_all();
    // Called on the sending thread after every send, until replaced; it must only post. The
    // handler is woken this way instead of looking at the queue on a clock, so a program with
    // no links to handle is never woken for them.
    void set_waker(std::function<void()> waker);

  private:
    std::mutex mutex_;
    std::vector<std::vector<std::string>> batches_;
    std::function<void()> waker_;
};

} // namespace nubex::app::main
