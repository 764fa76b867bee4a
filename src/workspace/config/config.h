#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "workspace/config/sqlite.h"

// The settings database: one SQLite file holding the settings row, recent and pinned
// repositories, shortcut overrides and the saved pull-request tabs. Every operation opens the
// file afresh and closes it again. Each failure is printed to stderr with a fixed prefix; a
// read then returns its empty or default result, and a write returns the failure, so that the
// window can say what was not saved (a full or read-only disk carries its storage kind).
namespace nubex::workspace::config {

// True when NUBEX_PROFILE, trimmed and lower-cased, is "dev" or "development". Read afresh on
// every call.
bool is_dev_profile();

// "nubex" or "nubex.dev" under the configuration root, or none without a root.
std::optional<std::filesystem::path> config_directory();

// The database file: "nubex.sqlite" inside the configuration folder, or, without one,
// "nubex.sqlite" / "nubex.dev.sqlite" relative to the working directory.
std::filesystem::path database_path();

struct AppSettings {
    float font_size = 16.0f;
    bool auto_switch_theme = true;
    bool dark_mode = false;
    bool indent_rainbow = false;
    bool git_unified_file_view = false;
    bool split_diff_view = false;
    bool hide_whitespace = false;

    bool operator==(const AppSettings&) const = default;
};

// Opens (creating when needed) the database, its tables, the settings row and any missing
// settings columns. The failure, after printing it, when the file cannot be opened or read. A
// file that cannot be written (read-only) is still returned: its reads work, and each write
// that fails, the creation of a missing part included, is printed.
[[nodiscard]] Result<Database> open_database();

AppSettings load_settings();
[[nodiscard]] Status save_settings(const AppSettings& settings);

// Full names, oldest pin first.
std::vector<std::string> load_pinned_repositories();
[[nodiscard]] Status pin_repository(std::string_view full_name);
[[nodiscard]] Status unpin_repository(std::string_view full_name);

// Folder paths, most recently opened first.
std::vector<std::string> load_recent_repositories();
[[nodiscard]] Status record_recent_repository(std::string_view path);

// Single-row writes of a shortcut override; the id is the shortcut's snake_case id string and
// the keystroke its canonical text.
[[nodiscard]] Status save_shortcut_override(std::string_view shortcut_id,
                                            std::string_view keystroke);
[[nodiscard]] Status clear_shortcut_override(std::string_view shortcut_id);

// The stored override rows in id order, unfiltered: the caller keeps the rows whose id names a
// known shortcut and whose keystroke parses.
std::vector<std::pair<std::string, std::string>> read_shortcut_override_rows();

// Seconds since 1970-01-01 UTC, 0 when the clock reads earlier.
long long unix_now();

} // namespace nubex::workspace::config
