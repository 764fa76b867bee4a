#pragma once

// Where the viewer's links and pictures point, and what a click on a link does.

#include "markdown/core/model.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace nubex::fw {
class PlatformServices;
}

namespace nubex::markdown {

// The page's handler of a clicked link: true when the page routed it inside the program (a
// pull request, an issue, a code permalink); false leaves it to the viewer. It is told whether
// the click was made with Ctrl held (a page then leaves the link to the viewer, which opens it
// in the user's browser); a handler that makes no difference takes the address alone.
class LinkHandler {
  public:
    LinkHandler() = default;
    template <typename F>
        requires std::is_invocable_r_v<bool, F&, const std::string&, bool>
    LinkHandler(F handler) : handler_(std::move(handler)) {}
    template <typename F>
        requires(!std::is_invocable_r_v<bool, F&, const std::string&, bool> &&
                 std::is_invocable_r_v<bool, F&, const std::string&>)
    LinkHandler(F handler)
        : handler_([handler = std::move(handler)](const std::string& url, bool) mutable {
              return handler(url);
          }) {}

    explicit operator bool() const { return static_cast<bool>(handler_); }
    bool operator()(const std::string& url, bool control_held = false) const {
        return handler_(url, control_held);
    }

  private:
    std::function<bool(const std::string& url, bool control_held)> handler_;
};

// A link target joined onto `base` when it is relative (an address with a scheme or a
// fragment-only target against no base stays as written).
std::string resolve_link_url(std::string_view target, const std::optional<std::string>& base);

// "#usage": a link to a heading of the same document, which the view follows itself (it never
// reaches the page's handler or a browser).
bool is_fragment_link(std::string_view target);

// True when a click on the target can do something: the program's own routes and web and mail
// links (http, https, mailto). Any other target (javascript:, file:, a custom scheme, a
// relative path without a base) is drawn as plain text.
bool is_live_link(std::string_view url);

// A target without a scheme ("docs/guide.md", "../a.png"): what it names depends on where the
// text lives.
bool is_relative_link(std::string_view target);

// A live link, or a file link below `local_root` (a folder's file URL ending in "/"), which only
// the page's handler can open.
bool is_live_link(std::string_view url, const std::optional<std::string>& local_root);

// A click on a link (`control_held`: with Ctrl held): the page's handler first; when it
// declines, web and mail links open in the user's programs through the platform services;
// anything else is refused.
void activate_link(const std::string& url, const LinkHandler& handler,
                   fw::PlatformServices* platform, bool control_held = false);

// The address of a picture reference: data, http and https addresses as written,
// protocol-relative ones over https, root-relative ones below the repository root of `base`
// (owner/name/ref), and relative ones joined onto `base`.
std::string resolve_image_url(std::string_view reference, const std::optional<std::string>& base);

// The base cut to its first three path segments ("/owner/repo/ref/"); nothing when it has fewer.
std::optional<std::string> repository_root_url(std::string_view base);

// The picture's dark or light variant when present and not blank, else its src (trimmed).
std::string select_image_source(const MarkdownImage& image, bool dark);

} // namespace nubex::markdown
