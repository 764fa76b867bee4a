#pragma once

// The fixed colours of the editor's rows, each with a light and a dark variant. Theme colours
// (muted foreground, selection background, ...) come from the kit's theme instead.

#include "editor/core/conflicts.h"
#include "syntax/highlight_class.h"

#include <QColor>

#include <optional>

namespace nubex::editor {

// The syntax colour of a style class (the shared palette); none for the "none" class.
std::optional<QColor> highlight_color(syntax::HighlightClass cls, bool dark);

QColor removed_text_color(bool dark);
QColor added_background(bool dark, bool shaded);
QColor removed_background(bool dark, bool shaded);
QColor added_emphasis(bool dark);
QColor removed_emphasis(bool dark);
// What changed words lie on: the emphasis over the row's diff background over the editor's.
QColor emphasis_backdrop(bool dark, bool removed, bool shaded);
// `text` as it reads on the opaque `backdrop`: itself when it stands out at 4.5:1, else moved
// toward white or black just far enough.
QColor readable_on(const QColor& text, const QColor& backdrop);
// Conflict lines: the background of a part (none for the separator) and its group's border.
std::optional<QColor> conflict_background(ConflictLineKind kind, bool dark);
QColor conflict_border(ConflictLineKind kind, bool dark);
QColor hunk_border_red();
QColor hunk_border_green();
QColor indent_guide_color(std::size_t index, bool dark);
QColor selection_color(bool dark);
QColor caret_color();
QColor line_number_color(bool dark);
// The gutter's change bar by the hunk's lines: added only, removed only, both.
QColor change_bar_color(int hunk_kind);
// The band over the rows a new comment is for.
QColor comment_range_color(bool dark);

} // namespace nubex::editor
