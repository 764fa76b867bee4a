/*
 * Turns a picture address into a decoded image. Data addresses are decoded in place; web addresses
 * are requested over HTTPS through a client built from the same policy. A fetched body that is an
 * SVG wrapping a single picture leads to one more fetch, for the picture inside, and a depth
 * counter stops the unwrapping after that level. Whatever remains is rendered as SVG or decoded as
 * a raster image, depending on how its bytes begin.
 */
#include "markdown/image_fetch.h"

#include "core/base64.h"
#include "core/text_case.h"
#include "framework/images.h"
#include "framework/strings.h"
#include "markdown/core/html_scan.h"

#include <QByteArray>
#include <QUrl>

#include <algorithm>
#include <array>

namespace nubex::markdown {
namespace {

// Judges by content, ignoring case, after skipping a UTF-8 byte order mark and whitespace. An XML
// prolog, doctype or comment may come before the root element, so in those cases "<svg" is
// searched for in the first 4096 bytes.
bool looks_like_svg(std::string_view body) {
    std::size_t i = 0;
    if (body.starts_with("\xEF\xBB\xBF")) i = 3;
    while (i < body.size() &&
           (body[i] == ' ' || body[i] == '\t' || body[i] == '\r' || body[i] == '\n'))
        ++i;
    const std::string head = text_case::to_lower_ascii(body.substr(i, 512));
    if (head.starts_with("<svg")) return true;
    return (head.starts_with("<?xml") || head.starts_with("<!doctype svg") ||
            head.starts_with("<!--")) &&
           text_case::to_lower_ascii(body.substr(0, 4096)).find("<svg") != std::string::npos;
}

Result<QByteArray> decode_data_address(std::string_view address, std::size_t max_bytes) {
    const std::size_t comma = address.find(',');
    if (comma == std::string_view::npos) return fail("picture data address has no data");
    const std::string header = text_case::to_lower_ascii(address.substr(0, comma));
    if (header.find(";base64") == std::string::npos)
        return fail("picture data address is not base64");
    std::string data;
    data.reserve(address.size() - comma);
    for (const char c : address.substr(comma + 1)) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') data += c;
    }
    // Four base64 characters carry three bytes, so the size is bounded before anything is decoded:
    // 8 characters count as 6 bytes. Padding counts as data, so "QQ==" counts as 3 bytes though it
    // holds 1.
    if (data.size() / 4 * 3 > max_bytes) return fail("picture is larger than allowed");
    auto decoded = decode_base64_strict(data);
    if (!decoded) return fail("picture data address is not valid base64");
    return QByteArray::fromStdString(*decoded);
}

Result<QImage> decode_picture(const QByteArray& bytes, const ImageFetchPolicy& policy) {
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (looks_like_svg(view)) return fw::render_svg(bytes, {}, policy.max_decoded_megabytes);
    return fw::decode_image(bytes, policy.max_decoded_megabytes);
}

// Declared ahead because it and decode_fetched call each other.
Result<QImage> fetch_at_depth(const api::HttpClient& client, const std::string& address,
                              const ImageFetchPolicy& policy, int depth);

// An SVG badge that wraps one picture shows that picture; any other SVG is rendered as it is.
Result<QImage> decode_fetched(const QByteArray& body, const std::string& address,
                              const api::HttpClient& client, const ImageFetchPolicy& policy,
                              int depth) {
    const std::string_view view(body.constData(), static_cast<std::size_t>(body.size()));
    // Only the outermost body is unwrapped. At depth 1 an SVG is rendered as it is, so SVGs that
    // refer to each other cannot recurse without end.
    if (depth == 0 && looks_like_svg(view)) {
        if (auto href = lone_svg_picture_href(view)) {
            std::string target = *href;
            if (!target.starts_with("data:")) {
                // A relative reference is resolved against the address of the SVG: "logo.png"
                // inside /img/badge.svg becomes /img/logo.png on the same host.
                const QUrl resolved =
                    QUrl(fw::to_qstring(address)).resolved(QUrl(fw::to_qstring(target)));
                target = fw::to_std(resolved.toString(QUrl::FullyEncoded));
            }
            // A failure of the inner picture is dropped, and the wrapping SVG is rendered instead.
            if (auto inner = fetch_at_depth(client, target, policy, depth + 1)) return inner;
        }
    }
    return decode_picture(body, policy);
}

Result<QImage> fetch_at_depth(const api::HttpClient& client, const std::string& address,
                              const ImageFetchPolicy& policy, int depth) {
    // Data addresses go straight to decode_picture, so an SVG embedded this way is never
    // unwrapped.
    if (address.starts_with("data:")) {
        auto bytes = decode_data_address(address, policy.max_body_bytes);
        if (!bytes) return std::unexpected(std::move(bytes).error());
        return decode_picture(*bytes, policy);
    }
    std::string url = address;
    if (url.starts_with("http://")) url = "https://" + url.substr(7);
    if (!url.starts_with("https://")) return fail("unsupported picture address");
    auto reply = client.send({api::Method::Get, url, {}, std::nullopt});
    if (!reply) return std::unexpected(std::move(reply).error());
    if (reply->status < 200 || reply->status >= 300 || !reply->body_complete)
        return fail("picture request failed with status " + std::to_string(reply->status));
    const QByteArray body(reply->body.data(), static_cast<qsizetype>(reply->body.size()));
    return decode_fetched(body, url, client, policy, depth);
}

} // namespace

Result<api::HttpClient> image_http_client(const ImageFetchPolicy& policy) {
    api::HttpClientOptions options;
    options.user_agent = "nubex";
    options.timeout = policy.timeout;
    options.max_redirects = policy.max_redirects;
    options.max_body_bytes = policy.max_body_bytes;
    options.https_only = true;
    options.cookies = false;
    options.proxy_from_environment = false;
    options.ca_file = policy.ca_file;
    // A check set in the policy replaces the default one; it does not add to it.
    options.allow_address = policy.allow_address ? policy.allow_address : api::is_public_address;
    return api::HttpClient::create(std::move(options));
}

Result<QImage> fetch_image(const api::HttpClient& client, const std::string& address,
                           const ImageFetchPolicy& policy) {
    return fetch_at_depth(client, address, policy, 0);
}

// Returns the reference only when the SVG has exactly one image element and none of the listed
// shapes, since showing the picture alone would lose anything drawn around it.
std::optional<std::string> lone_svg_picture_href(std::string_view svg) {
    const std::string lower = text_case::to_lower_ascii(svg);
    std::size_t images = 0;
    for (std::size_t at = lower.find("<image"); at != std::string::npos;
         at = lower.find("<image", at + 6))
        ++images;
    if (images != 1) return std::nullopt;
    constexpr std::array<std::string_view, 8> SHAPES = {
        "<text", "<rect", "<path", "<line", "<polyline", "<polygon", "<circle", "<ellipse"};
    // Matches prefixes, so "<line" also finds a linearGradient element, and such an SVG is
    // rendered whole.
    for (const auto shape : SHAPES) {
        if (lower.find(shape) != std::string::npos) return std::nullopt;
    }
    const std::size_t start = lower.find("<image");
    const std::size_t end = lower.find('>', start);
    if (end == std::string::npos) return std::nullopt;
    // Cut from the original text, not the lowered copy, because the case of an address matters.
    // ASCII lowering keeps byte positions, so offsets found in one fit the other.
    const std::string_view tag = svg.substr(start, end - start + 1);
    if (auto href = html_attribute_value(tag, "xlink:href")) return href;
    return html_attribute_value(tag, "href");
}

} // namespace nubex::markdown
