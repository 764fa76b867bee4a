#pragma once

// A path as the changed-file list and the history draw it in a row: the folder muted and cut
// first, the file name whole where it fits, a deletion struck through, and a rename as its path
// before (muted, struck through), an arrow and its path now. Names are drawn as the characters
// they hold, so that no name reads like a rename.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "git/status.h"

class QColor;
class QFontMetrics;
class QPainter;
class QPixmap;
class QRect;

namespace nubex::workspace::git_page {

// One path of a row as drawn: the folder prefix as it fits (cut in the middle) and the file
// name, starting `x` pixels into the row's path area.
struct RowPathLabel {
    QString prefix;
    QString name;
    int x = 0;
    int prefix_width = 0;
    int name_width = 0;
    bool muted_name = false;
    bool struck = false;
};

// Room left between a rename's old and new path for the arrow.
inline constexpr int RENAME_ARROW = 20;

// What a row's path shows: the path, struck through for a deletion, or for a rename the path
// before it too.
struct RowPath {
    std::string path;
    std::optional<std::string> old_path;
    bool deleted = false;
};
// The path of a changed-file row that shows `entry` as `kind` (its side in a grouped list).
RowPath row_path_of(const git::StatusEntry& entry, git::ChangeKind kind);

// The labels of a row's path in `width` pixels: one, or for a rename the old path (muted, struck
// through) and the new one. The folders give way first, cut in the middle; a folder never goes
// entirely ("…/" stays), and a file name that alone overflows is cut in its middle.
std::vector<RowPathLabel> layout_row_path(const RowPath& row, int width,
                                          const QFontMetrics& metrics);
// Draws the labels in `area` (the row's path area), with `arrow` between a rename's two paths,
// folders in `muted`, names in `name_color` (a rename's old name muted).
void paint_row_path(QPainter& painter, const std::vector<RowPathLabel>& labels, const QRect& area,
                    const QPixmap& arrow, const QColor& muted, const QColor& name_color);

// A path as a row shows it: escaped where it could pass for another, and with no arrow glyph
// the font would make of "->", which only a rename row draws.
QString row_path_text(std::string_view path);

} // namespace nubex::workspace::git_page
