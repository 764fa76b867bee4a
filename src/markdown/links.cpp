/*
 * Turns the link and picture references of Markdown into addresses and decides what a click does
 * with them. References are trimmed, then joined to a base address when they have no scheme of
 * their own. A base that is missing or not absolute is ignored, and a reference that cannot be
 * parsed or joined comes back as text instead of as an error. The live-link checks judge the
 * address they are given, so resolving comes first.
 */
#include "markdown/links.h"

#include "core/utf8.h"
#include "framework/platform.h"
#include "framework/strings.h"

#include <QStringList>
#include <QUrl>

namespace nubex::markdown {
namespace {

std::optional<QUrl> absolute_url(std::string_view text) {
    const QUrl url(fw::to_qstring(text), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return std::nullopt;
    return url;
}

std::string joined(const QUrl& base, std::string_view reference) {
    const QUrl relative(fw::to_qstring(reference), QUrl::TolerantMode);
    if (!relative.isValid()) return std::string(reference);
    const QUrl result = base.resolved(relative);
    if (!result.isValid()) return std::string(reference);
    return fw::to_std(result.toString(QUrl::FullyEncoded));
}

} // namespace

std::string resolve_link_url(std::string_view target, const std::optional<std::string>& base) {
    const std::string_view trimmed = utf8::trim_whitespace(target);
    if (trimmed.empty() || !base) return std::string(trimmed);
    const QUrl parsed(fw::to_qstring(trimmed), QUrl::TolerantMode);
    // A target with its own scheme is returned as written, not re-encoded by a trip through QUrl.
    if (parsed.isValid() && !parsed.isRelative()) return std::string(trimmed);
    const auto base_url = absolute_url(*base);
    if (!base_url) return std::string(trimmed);
    return joined(*base_url, trimmed);
}

bool is_fragment_link(std::string_view target) {
    const std::string_view trimmed = utf8::trim_whitespace(target);
    // A bare "#" names no section and does not count.
    return trimmed.size() > 1 && trimmed.front() == '#';
}

bool is_live_link(std::string_view url) {
    return fw::is_openable_url(url);
}

bool is_relative_link(std::string_view target) {
    const QUrl url(fw::to_qstring(utf8::trim_whitespace(target)), QUrl::TolerantMode);
    // QUrl treats an empty address as invalid, so a blank target is not relative. One starting
    // with "//" is, as it has no scheme.
    return url.isValid() && url.isRelative();
}

bool is_live_link(std::string_view url, const std::optional<std::string>& local_root) {
    // An empty root is ruled out because every address starts with the empty string.
    return is_live_link(url) || (local_root && !local_root->empty() && url.starts_with(*local_root));
}

void activate_link(const std::string& url, const LinkHandler& handler,
                   fw::PlatformServices* platform, bool control_held) {
    // The handler sees every address first, live or not, and returning true ends the matter. The
    // platform step uses the check without a local root, so being under that root is not enough to
    // be opened there.
    if (handler && handler(url, control_held)) return;
    if (!platform || !is_live_link(url)) return;
    (void)platform->open_url(url); // a refusal has nothing to show: the link simply stays
}

std::optional<std::string> repository_root_url(std::string_view base) {
    auto url = absolute_url(base);
    if (!url) return std::nullopt;
    const QStringList segments = url->path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The root is the first three path segments: "/a/b/c/d/e.md" gives "/a/b/c/". The closing
    // slash matters, since joining would otherwise replace the last segment.
    if (segments.size() < 3) return std::nullopt;
    url->setPath(QLatin1Char('/') + segments.mid(0, 3).join(QLatin1Char('/')) + QLatin1Char('/'));
    return fw::to_std(url->toString(QUrl::FullyEncoded));
}

std::string resolve_image_url(std::string_view reference, const std::optional<std::string>& base) {
    const std::string_view trimmed = utf8::trim_whitespace(reference);
    if (trimmed.empty()) return {};
    if (trimmed.starts_with("data:") || trimmed.starts_with("http://") ||
        trimmed.starts_with("https://"))
        return std::string(trimmed);
    // This has to come before the single-slash case, which would take the host name for a folder.
    if (trimmed.starts_with("//")) return "https:" + std::string(trimmed);
    if (!base) return std::string(trimmed);
    const auto base_url = absolute_url(*base);
    if (!base_url) return std::string(trimmed);
    // A leading slash means the repository root, not the host's. With a base path of
    // "/a/b/c/d/e.md", "/img/x.png" becomes "/a/b/c/img/x.png", while "img/x.png" becomes
    // "/a/b/c/d/img/x.png". The slashes are stripped because joining would otherwise start from
    // the host; a base with fewer than three segments does just that.
    if (trimmed.starts_with('/')) {
        if (const auto root = repository_root_url(*base)) {
            std::string_view rest = trimmed;
            while (rest.starts_with('/'))
                rest.remove_prefix(1);
            return joined(*absolute_url(*root), rest);
        }
    }
    return joined(*base_url, trimmed);
}

std::string select_image_source(const MarkdownImage& image, bool dark) {
    const std::optional<std::string>& candidate = dark ? image.dark_src : image.light_src;
    // A missing or blank themed source falls back to the plain one, never to the other theme's.
    if (candidate) {
        const std::string_view trimmed = utf8::trim_whitespace(*candidate);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    const std::string_view src = utf8::trim_whitespace(image.src);
    return src.empty() ? image.src : std::string(src);
}

} // namespace nubex::markdown
