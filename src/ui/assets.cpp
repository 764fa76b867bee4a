/*
 * Serves the files compiled into the binary ahead of the kit's own assets, and maps each small
 * icon to its path. Loading and listing both rely on one sorted table of embedded paths, built on
 * first use once the resources are registered. A path that is not in the table, or whose file does
 * not open, falls through to the kit.
 */
#include "ui/assets.h"

#include <algorithm>
#include <array>

#include <QDirIterator>
#include <QFile>

// The generated resource object lives in this static library; referencing its initialiser here
// keeps the linker from dropping it.
static void init_ui_asset_resources() { Q_INIT_RESOURCE(ui_assets); }

namespace nubex::ui {

namespace {

const QString root = QStringLiteral(":/nubex-assets/");

void ensure_resources() {
    static const bool once = [] {
        // Q_INIT_RESOURCE may not be used inside a namespace, hence the call to a helper at global
        // scope.
        init_ui_asset_resources();
        return true;
    }();
    (void)once;
}

// The embedded paths, sorted.
const std::vector<std::string>& embedded_paths() {
    static const std::vector<std::string> paths = [] {
        // Must come before the iterator, which would otherwise find no files and leave the table
        // empty for good.
        ensure_resources();
        std::vector<std::string> out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Cuts the root off, so ":/nubex-assets/file-icons/a.svg" is stored as
            // "file-icons/a.svg", the form callers ask for.
            const QString p = it.next().mid(root.size());
            if (!p.startsWith(QStringLiteral("licenses/"))) out.push_back(p.toStdString());
        }
        // The binary search in load needs this order.
        std::sort(out.begin(), out.end());
        return out;
    }();
    return paths;
}

} // namespace

std::optional<QByteArray> EmbeddedAssets::load(std::string_view path) const {
    std::string normalized(path);
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    const auto& paths = embedded_paths();
    if (std::binary_search(paths.begin(), paths.end(), normalized)) {
        QFile file(root + QString::fromStdString(normalized));
        if (file.open(QIODevice::ReadOnly)) return file.readAll();
    }
    // The kit receives the path as given, backslashes included.
    return kit::KitAssets().load(path);
}

std::vector<std::string> EmbeddedAssets::list(std::string_view prefix) const {
    std::vector<std::string> out = kit::KitAssets().list(prefix);
    for (const auto& p : embedded_paths())
        if (std::string_view(p).starts_with(prefix)) out.push_back(p);
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

QString app_icon_path(AppIcon icon) {
    // Indexed by the enumerator's value, so the order must follow AppIcon: GitMerge is 1 and
    // yields "icons/git-merge.svg".
    static constexpr std::array<const char*, 34> paths = {
        "icons/git-branch.svg", "icons/git-merge.svg", "icons/git-commit-vertical.svg",
        "icons/git-commit-horizontal.svg", "icons/git-pull-request-draft.svg",
        "icons/git-pull-request-closed.svg", "icons/git-pull-request.svg",
        "icons/git-pull-request-arrow.svg", "icons/arrow-up-from-line.svg",
        "icons/arrow-down-from-line.svg", "icons/message-circle.svg", "icons/history.svg",
        "icons/file-code.svg", "icons/ellipsis-vertical.svg", "icons/square-pen.svg",
        "icons/message-circle-reply.svg", "icons/refresh-ccw.svg", "icons/download.svg",
        "icons/info.svg", "icons/circle-dot.svg", "icons/circle-check.svg", "icons/check.svg",
        "icons/circle-slash.svg", "icons/lock.svg", "icons/scan-eye.svg", "icons/eye.svg",
        "icons/file-diff.svg", "icons/pin.svg", "icons/square-terminal.svg", "icons/x.svg",
        "icons/sliders-horizontal.svg", "icons/star.svg", "icons/star-filled.svg",
        "icons/smile-plus.svg",
    };
    return QString::fromLatin1(paths[static_cast<std::size_t>(icon)]);
}

} // namespace nubex::ui
