#pragma once

// The program's own embedded assets (the file-type drawings under "file-icons/"), served before
// the kit's icon set, and the program's small icon set `AppIcon`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QString>

#include "kit/icons.h"

namespace nubex::ui {

// The asset source the application installs: embedded files first, then the kit's own set.
class EmbeddedAssets final : public kit::AssetSource {
public:
    // Backslashes in `path` count as "/" for the embedded files.
    std::optional<QByteArray> load(std::string_view path) const override;
    // Embedded and kit paths under `prefix`, sorted, each once.
    std::vector<std::string> list(std::string_view prefix) const override;
};

enum class AppIcon : std::uint8_t {
    GitBranch, GitMerge, GitCommitVertical, GitCommitHorizontal, GitPullRequestDraft,
    GitPullRequestClosed, GitPullRequest, GitPullRequestArrow, ArrowUpFromLine,
    ArrowDownFromLine, MessageCircle, History, FileCode, EllipsisVertical, SquarePen,
    MessageCircleReply, RefreshCcw, Download, Info, CircleDot, CircleCheck, Check, CircleSlash,
    Lock, ScanEye, Eye, FileDiff, Pin, SquareTerminal, X, SlidersHorizontal, Star, StarFilled,
    SmilePlus,
};

// The asset path of `icon` ("icons/git-branch.svg", ...).
QString app_icon_path(AppIcon icon);

} // namespace nubex::ui
