#include "workspace/git_page/row_path.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <tuple>
#include <utility>

#include "framework/strings.h"
#include "kit/code_shaping.h"
#include "workspace/git_page/file_list.h"
#include "workspace/git_page/repo_state.h"

namespace nubex::workspace::git_page {

namespace {

QString text_of(std::string_view s) {
    return row_path_text(s);
}

} // namespace

QString row_path_text(std::string_view path) {
    return kit::unjoined_arrows(fw::to_qstring(visible_path(path)));
}

RowPath row_path_of(const git::StatusEntry& entry, git::ChangeKind kind) {
    RowPath row{entry.path, std::nullopt, kind == git::ChangeKind::Deleted};
    if (kind == git::ChangeKind::Renamed) row.old_path = entry.old_path;
    return row;
}

void paint_row_path(QPainter& painter, const std::vector<RowPathLabel>& labels, const QRect& area,
                    const QPixmap& arrow, const QColor& muted, const QColor& name_color) {
    const int mid = area.top() + area.height() / 2;
    painter.save();
    painter.setClipRect(area);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const RowPathLabel& label = labels[i];
        const int left = area.left() + label.x;
        painter.setPen(muted);
        painter.drawText(QRect(left, area.top(), label.prefix_width, area.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, label.prefix);
        painter.setPen(label.muted_name ? muted : name_color);
        painter.drawText(
            QRect(left + label.prefix_width, area.top(), label.name_width, area.height()),
            Qt::AlignVCenter | Qt::AlignLeft, label.name);
        if (label.struck)
            painter.drawLine(left, mid, left + label.prefix_width + label.name_width, mid);
        if (i + 1 < labels.size())
            painter.drawPixmap(left + label.prefix_width + label.name_width + 2,
                               mid - static_cast<int>(arrow.deviceIndependentSize().height() / 2),
                               arrow);
    }
    painter.restore();
}

std::vector<RowPathLabel> layout_row_path(const RowPath& row, int width,
                                          const QFontMetrics& metrics) {
    struct Parts {
        QString prefix, name;
        int prefix_width = 0, name_width = 0;
    };
    const auto parts_of = [&](const std::string& path) {
        Parts parts;
        const QString full = text_of(path);
        parts.name = text_of(file_name_of(path) + (is_folder_row(path) ? "/" : ""));
        if (full.endsWith(parts.name)) parts.prefix = full.left(full.size() - parts.name.size());
        parts.prefix_width = metrics.horizontalAdvance(parts.prefix);
        parts.name_width = metrics.horizontalAdvance(parts.name) + 2;
        return parts;
    };
    // "…/": what is left of a folder that gives way entirely, so that a folder always shows.
    const QString least = QString(QChar(0x2026)) + QLatin1Char('/');
    const int least_width = metrics.horizontalAdvance(least);
    const auto least_room = [&](const Parts& parts) {
        return parts.prefix.isEmpty() ? 0 : std::min(parts.prefix_width, least_width);
    };
    // The label of `parts` at `x`: its folder in `folder_room` pixels (cut in the middle, never
    // below "…/"), its name in `name_room` (cut in the middle when it does not fit).
    const auto label = [&](const Parts& parts, int x, int folder_room, int name_room,
                           bool muted_name, bool struck) {
        RowPathLabel out;
        out.prefix =
            parts.prefix_width <= folder_room
                ? parts.prefix
                : metrics.elidedText(parts.prefix, Qt::ElideMiddle, std::max(0, folder_room));
        out.prefix_width = metrics.horizontalAdvance(out.prefix);
        if (out.prefix != parts.prefix &&
            (out.prefix.isEmpty() || out.prefix_width < least_width)) {
            out.prefix = least;
            out.prefix_width = least_width;
        }
        out.name = parts.name_width <= name_room ? parts.name
                                                 : metrics.elidedText(parts.name, Qt::ElideMiddle,
                                                                      std::max(0, name_room - 2));
        out.name_width =
            out.name == parts.name ? parts.name_width : metrics.horizontalAdvance(out.name) + 2;
        out.x = x;
        out.muted_name = muted_name;
        out.struck = struck;
        return out;
    };
    // Two lengths that share `room`: each gets up to half, and one that needs less gives the
    // rest to the other.
    const auto share = [](int first, int second, int room) {
        room = std::max(0, room);
        int a = std::min(first, room / 2);
        const int b = std::min(second, room - a);
        a = std::min(first, room - b);
        return std::pair{a, b};
    };
    if (!row.old_path) {
        // The folder gives way first, down to "…/"; a name longer than the rest is cut in its
        // middle, keeping its extension.
        const Parts parts = parts_of(row.path);
        const int name_room = width - least_room(parts);
        return {label(parts, 0, width - std::min(parts.name_width, name_room), name_room, false,
                      row.deleted)};
    }
    // A rename: the old path (muted, struck through), an arrow, the new path. The folders give
    // way first, sharing what the whole names leave; when even "…/" and the names do not fit,
    // the names share the row and are cut in their middles, so both always show.
    const Parts from = parts_of(*row.old_path);
    const Parts to = parts_of(row.path);
    const int room = std::max(0, width - RENAME_ARROW);
    const int least_folders = least_room(from) + least_room(to);
    int from_name = from.name_width, to_name = to.name_width;
    if (from_name + to_name + least_folders > room)
        std::tie(from_name, to_name) = share(from.name_width, to.name_width, room - least_folders);
    const auto [from_folder, to_folder] =
        share(from.prefix_width, to.prefix_width, room - from_name - to_name);
    RowPathLabel first = label(from, 0, from_folder, from_name, true, true);
    RowPathLabel second = label(to, first.prefix_width + first.name_width + RENAME_ARROW, to_folder,
                                to_name, false, false);
    return {std::move(first), std::move(second)};
}

} // namespace nubex::workspace::git_page
