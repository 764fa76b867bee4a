#pragma once

// The vocabulary of the command palette: its rows, their ids, texts and icons, the navigation
// rows of each page, and the rules by which a query selects rows.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "ui/palette_command.h"

namespace nubex::ui {

// One row of a command list. Rows are immutable and shared.
struct PaletteCommand {
    QString title;
    std::optional<QString> description;
    std::uint8_t id = 0;

    // Whether the row stays visible for `query` (as typed) in a command list.
    static bool matches_query(const PaletteCommand& row, const QString& query);
};

using PaletteCommandRow = std::shared_ptr<const PaletteCommand>;

enum class PalettePageKind { Git, GithubHome, GithubRepo, GithubPr, GitConfig, Settings, About };

// The fixed row of a command id (title, description and id of the command table); nothing for
// 6, 41 and ids without a row (use `push_command` and `unchanged_files_command`).
std::optional<PaletteCommand> command_row(std::uint8_t id);
// Row 6, with the title "Push (Publish branch)" when the branch is not yet published.
PaletteCommand push_command(bool publish);
// Row 41: "Hide unchanged files" when they are shown, else "Show unchanged files".
PaletteCommand unchanged_files_command(bool showing_unchanged_files);

namespace command_palette {
// The navigation rows a page appends to its own rows.
std::vector<PaletteCommand> navigation_commands(PalettePageKind page, bool github_access);
} // namespace command_palette

// The asset path of the icon of a command id.
QString command_icon(std::uint8_t id);

// Match rules of the pickers; `lower_query` is already lower-cased.
bool name_matches_query(const QString& name, const QString& lower_query);
bool stash_matches_query(const PaletteStash& stash, const QString& lower_query);
// Whether `query` names the path: the whole path, or its last component (after a slash or a
// backslash).
bool path_is_named(const QString& path, const QString& query);

} // namespace nubex::ui
