#pragma once

// Fetching and decoding the pictures of rendered Markdown. The addresses come from outside text,
// so a fetch goes out over https only, never to a non-public address, never with cookies or the
// backend's credentials, with bounded redirects, body and decoded size; a badge that is an SVG
// wrapping one embedded picture is unwrapped in memory. Blocking: pool threads only.

#include "api/http_client.h"
#include "core/error.h"

#include <QImage>

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::markdown {

struct ImageFetchPolicy {
    // Asked for every address a fetch connects to, after name resolution; tests let their
    // own local server through.
    std::function<bool(const api::IpAddress&)> allow_address = api::is_public_address;
    std::string ca_file; // trusts this PEM file instead of the system's certificates (tests)
    std::chrono::milliseconds timeout{4000};
    std::size_t max_body_bytes = 20 * 1024 * 1024;
    long max_redirects = 5;
    int max_decoded_megabytes = 64; // pixels of one decoded picture
};

// The HTTP client picture fetches share: https only, no cookies, no proxy (the address check
// must see the real peer), the policy's limits.
[[nodiscard]] Result<api::HttpClient> image_http_client(const ImageFetchPolicy& policy);

// The decoded picture of an address: "data:" addresses are decoded in place, "http://" ones
// are fetched over https, "https://" ones fetched; anything else is refused.
[[nodiscard]] Result<QImage> fetch_image(const api::HttpClient& client, const std::string& address,
                                         const ImageFetchPolicy& policy);

// The href of the one picture an SVG document only wraps (exactly one image element and no
// text or shape elements), or nothing.
std::optional<std::string> lone_svg_picture_href(std::string_view svg);

} // namespace nubex::markdown
