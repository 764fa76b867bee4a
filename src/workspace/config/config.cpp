#include "workspace/config/config.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <system_error>

#include "core/profile.h"
#include "core/storage_error.h"
#include "core/utf8.h"

namespace nubex::workspace::config {

namespace {

void report(std::string_view prefix, const Error& error) {
    std::cerr << prefix << error.message() << '\n';
}

// Prints `prefix` and the failure, and gives the failure back.
std::unexpected<Error> reported(std::string_view prefix, Error error) {
    report(prefix, error);
    return std::unexpected(std::move(error));
}

struct Table {
    const char* name;
    const char* create;
};
const Table TABLES[] = {
    {"recent_repositories",
     "CREATE TABLE IF NOT EXISTS recent_repositories (path TEXT PRIMARY KEY, last_opened INTEGER "
     "NOT NULL)"},
    {"settings",
     "CREATE TABLE IF NOT EXISTS settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
     "auto_switch_theme INTEGER NOT NULL DEFAULT 1, dark_mode INTEGER NOT NULL DEFAULT 0, "
     "indent_rainbow INTEGER NOT NULL DEFAULT 0)"},
    {"pinned_repos",
     "CREATE TABLE IF NOT EXISTS pinned_repos (full_name TEXT PRIMARY KEY, pinned_at INTEGER NOT "
     "NULL)"},
    {"shortcut_overrides",
     "CREATE TABLE IF NOT EXISTS shortcut_overrides (shortcut_id TEXT PRIMARY KEY, keystroke TEXT "
     "NOT NULL)"},
    {"github_home_pull_request_tabs",
     "CREATE TABLE IF NOT EXISTS github_home_pull_request_tabs (id TEXT PRIMARY KEY, name TEXT NOT "
     "NULL, position INTEGER NOT NULL, filters_json TEXT NOT NULL, created_at INTEGER NOT NULL, "
     "updated_at INTEGER NOT NULL)"},
};

struct SettingsColumn {
    const char* name;
    const char* add;
};
// Columns added after the first release, in the order an old file receives them.
const SettingsColumn UPGRADE_COLUMNS[] = {
    {"indent_rainbow",
     "ALTER TABLE settings ADD COLUMN indent_rainbow INTEGER NOT NULL DEFAULT 0"},
    {"font_size", "ALTER TABLE settings ADD COLUMN font_size REAL NOT NULL DEFAULT 16.0"},
    {"git_unified_file_view",
     "ALTER TABLE settings ADD COLUMN git_unified_file_view INTEGER NOT NULL DEFAULT 0"},
    {"split_diff_view",
     "ALTER TABLE settings ADD COLUMN split_diff_view INTEGER NOT NULL DEFAULT 0"},
    {"hide_whitespace",
     "ALTER TABLE settings ADD COLUMN hide_whitespace INTEGER NOT NULL DEFAULT 0"},
};

// What a file already holds of the schema: its tables, the settings columns and whether the
// settings row exists.
struct Schema {
    std::vector<std::string> tables;
    std::vector<std::string> settings_columns;
    bool has_settings_row = false;

    bool has_table(std::string_view name) const {
        return std::find(tables.begin(), tables.end(), name) != tables.end();
    }
};

// Column `column` of every row of `sql`, as text.
Result<std::vector<std::string>> read_texts(Database& db, std::string_view sql, int column) {
    auto stmt = db.prepare(sql);
    if (!stmt) return std::unexpected(std::move(stmt).error());
    std::vector<std::string> texts;
    for (;;) {
        auto step = stmt->step();
        if (!step) return std::unexpected(std::move(step).error());
        if (*step == Step::Done) return texts;
        auto text = stmt->column_text(column);
        if (!text) return std::unexpected(std::move(text).error());
        texts.push_back(std::move(*text));
    }
}

Result<Schema> read_schema(Database& db) {
    Schema schema;
    auto tables = read_texts(db, "SELECT name FROM sqlite_master WHERE type = 'table'", 0);
    if (!tables) return std::unexpected(std::move(tables).error());
    schema.tables = std::move(*tables);
    if (!schema.has_table("settings")) return schema;
    auto columns = read_texts(db, "PRAGMA table_info(settings)", 1);
    if (!columns) return std::unexpected(std::move(columns).error());
    schema.settings_columns = std::move(*columns);
    auto row = db.prepare("SELECT 1 FROM settings WHERE id = 1");
    if (!row) return std::unexpected(std::move(row).error());
    auto step = row->step();
    if (!step) return std::unexpected(std::move(step).error());
    schema.has_settings_row = *step == Step::Row;
    return schema;
}

bool has_column(const std::vector<std::string>& columns, std::string_view name) {
    return std::find(columns.begin(), columns.end(), name) != columns.end();
}

bool is_complete(const Schema& schema) {
    return std::all_of(std::begin(TABLES), std::end(TABLES),
                       [&](const Table& t) { return schema.has_table(t.name); }) &&
           schema.has_settings_row &&
           std::all_of(std::begin(UPGRADE_COLUMNS), std::end(UPGRADE_COLUMNS),
                       [&](const SettingsColumn& c) {
                           return has_column(schema.settings_columns, c.name);
                       });
}

// The first part that failed (reported); the parts after it are not tried.
Status create_missing(Database& db, const Schema& schema) {
    for (const auto& table : TABLES) {
        if (schema.has_table(table.name)) continue;
        if (auto r = db.execute(table.create); !r)
            return reported("Failed to initialize config tables: ", std::move(r).error());
    }
    if (!schema.has_settings_row) {
        if (auto r = db.execute("INSERT INTO settings (id) VALUES (1) ON CONFLICT(id) DO NOTHING");
            !r) {
            return reported("Failed to initialize default config values: ", std::move(r).error());
        }
    }
    auto columns = schema.has_table("settings")
                       ? Result<std::vector<std::string>>(schema.settings_columns)
                       : read_texts(db, "PRAGMA table_info(settings)", 1);
    if (!columns)
        return reported("Failed to initialize settings schema: ", std::move(columns).error());
    for (const auto& column : UPGRADE_COLUMNS) {
        if (has_column(*columns, column.name)) continue;
        if (auto r = db.execute(column.add); !r)
            return reported("Failed to initialize settings schema: ", std::move(r).error());
    }
    return {};
}

// Creates what `schema` lacks, and nothing else, so a file that holds it all is never written
// when it is opened: a complete read-only file stays readable. The parts are written in one
// transaction, so a first start syncs the file once instead of once per table and column. A
// part that fails ends the work and is reported; what was made before it is kept, but the file
// is not used (the failure): its tables or columns are not what the statements expect.
Status complete_schema(Database& db, const Schema& schema) {
    if (is_complete(schema)) return {};
    // Taken for writing up front. A file that cannot be written refuses it: the parts are then
    // tried on their own, and the first failure is reported.
    if (!db.execute("BEGIN IMMEDIATE")) return create_missing(db, schema);
    // Another program may have completed the file since it was read.
    auto current = read_schema(db);
    Status complete = create_missing(db, current ? *current : schema);
    if (!db.in_transaction()) return complete;
    if (auto commit = db.execute("COMMIT"); !commit) {
        (void)db.execute("ROLLBACK");
        return reported("Failed to initialize config tables: ", std::move(commit).error());
    }
    return complete;
}

// Runs a single-row write: binds `params` in order and prints `prefix` on failure.
template <typename... Params>
Status write_row(std::string_view prefix, std::string_view sql, const Params&... params) {
    auto db = open_database();
    if (!db) return std::unexpected(std::move(db).error());
    auto stmt = db->prepare(sql);
    if (!stmt) return reported(prefix, std::move(stmt).error());
    if (auto bound = stmt->bind_all(params...); !bound)
        return reported(prefix, std::move(bound).error());
    if (auto r = stmt->run(); !r) return reported(prefix, std::move(r).error());
    return {};
}

} // namespace

bool is_dev_profile() { return profile::is_dev(); }

std::optional<std::filesystem::path> config_directory() { return profile::config_directory(); }

std::filesystem::path database_path() {
    if (auto dir = config_directory()) return *dir / "nubex.sqlite";
    return is_dev_profile() ? "nubex.dev.sqlite" : "nubex.sqlite";
}

long long unix_now() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const long long seconds = std::chrono::duration_cast<std::chrono::seconds>(since).count();
    return seconds < 0 ? 0 : seconds;
}

Result<Database> open_database() {
    const auto path = database_path();
    const auto folder = path.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            return reported("Failed to create config directory " + folder.string() + ": ",
                            storage_error::from_errno(ec.value()));
        }
    }
    auto db = Database::open(path.string());
    if (!db) {
        return reported("Failed to open config database " + path.string() + ": ",
                        std::move(db).error());
    }
    // A file that cannot be read is unusable, and so is one whose schema could not be
    // completed. A complete one that cannot be written still serves its reads, and each write
    // that fails reports itself.
    auto schema = read_schema(*db);
    if (!schema) return reported("Failed to initialize config tables: ", std::move(schema).error());
    if (auto completed = complete_schema(*db, *schema); !completed)
        return std::unexpected(std::move(completed).error());
    return std::move(*db);
}

AppSettings load_settings() {
    constexpr std::string_view prefix = "Failed to load app settings: ";
    auto db = open_database();
    if (!db) return {};
    auto stmt = db->prepare(
        "SELECT auto_switch_theme, dark_mode, indent_rainbow, font_size, git_unified_file_view, "
        "split_diff_view, hide_whitespace FROM settings WHERE id = 1");
    if (!stmt) return report(prefix, stmt.error()), AppSettings{};
    auto step = stmt->step();
    if (!step) return report(prefix, step.error()), AppSettings{};
    if (*step == Step::Done) return report(prefix, Error("no settings row")), AppSettings{};

    AppSettings settings;
    bool* const flags[] = {&settings.auto_switch_theme,     &settings.dark_mode,
                           &settings.indent_rainbow,        nullptr,
                           &settings.git_unified_file_view, &settings.split_diff_view,
                           &settings.hide_whitespace};
    for (int column = 0; column < 7; ++column) {
        if (column == 3) {
            auto size = stmt->column_number(column);
            if (!size) return report(prefix, size.error()), AppSettings{};
            settings.font_size = static_cast<float>(*size);
            continue;
        }
        auto value = stmt->column_integer(column);
        if (!value) return report(prefix, value.error()), AppSettings{};
        *flags[column] = *value != 0;
    }
    return settings;
}

Status save_settings(const AppSettings& s) {
    const auto flag = [](bool b) { return static_cast<long long>(b ? 1 : 0); };
    return write_row("Failed to persist app settings: ",
              "INSERT INTO settings (id, auto_switch_theme, dark_mode, indent_rainbow, font_size, "
              "git_unified_file_view, split_diff_view, hide_whitespace)\n"
              "    VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7)\n"
              "    ON CONFLICT(id) DO UPDATE SET auto_switch_theme = excluded.auto_switch_theme, "
              "dark_mode = excluded.dark_mode, indent_rainbow = excluded.indent_rainbow, "
              "font_size = excluded.font_size, git_unified_file_view = "
              "excluded.git_unified_file_view, split_diff_view = excluded.split_diff_view, "
              "hide_whitespace = excluded.hide_whitespace",
              flag(s.auto_switch_theme), flag(s.dark_mode), flag(s.indent_rainbow),
              static_cast<double>(s.font_size), flag(s.git_unified_file_view),
              flag(s.split_diff_view), flag(s.hide_whitespace));
}

std::vector<std::string> load_pinned_repositories() {
    std::vector<std::string> names;
    auto db = open_database();
    if (!db) return names;
    auto stmt = db->prepare("SELECT full_name FROM pinned_repos ORDER BY pinned_at ASC");
    if (!stmt) return report("Failed to load pinned repos: ", stmt.error()), names;
    for (bool first = true;; first = false) {
        auto step = stmt->step();
        if (!step) {
            // A failure on the first step is the query failing; later ones end the walk.
            if (first) report("Failed to read pinned repos: ", step.error());
            break;
        }
        if (*step == Step::Done) break;
        if (auto name = stmt->column_text(0)) names.push_back(std::move(*name));
    }
    return names;
}

Status pin_repository(std::string_view full_name) {
    return write_row("Failed to pin repo: ",
              "INSERT INTO pinned_repos (full_name, pinned_at)\n    VALUES (?1, ?2)\n"
              "    ON CONFLICT(full_name) DO NOTHING",
              full_name, unix_now());
}

Status unpin_repository(std::string_view full_name) {
    return write_row("Failed to unpin repo: ", "DELETE FROM pinned_repos WHERE full_name = ?1",
              full_name);
}

std::vector<std::string> load_recent_repositories() {
    std::vector<std::string> paths;
    auto db = open_database();
    if (!db) return paths;
    auto stmt = db->prepare("SELECT path FROM recent_repositories ORDER BY last_opened DESC");
    if (!stmt) return report("Failed to load recent repositories: ", stmt.error()), paths;
    for (bool first = true;; first = false) {
        auto step = stmt->step();
        if (!step) {
            report(first ? "Failed to read recent repositories: "
                         : "Failed to decode recent repository row: ",
                   step.error());
            break;
        }
        if (*step == Step::Done) break;
        auto path = stmt->column_bytes(0);
        if (!path) {
            report("Failed to decode recent repository row: ", path.error());
            continue;
        }
        paths.push_back(std::move(*path));
    }
    return paths;
}

// The list is ordered by the time of opening in seconds; a repository opened in the same
// second as another (or with the clock set back) is stamped one past the latest, so the one
// opened last is always first.
Status record_recent_repository(std::string_view path) {
    constexpr std::string_view sql =
        "INSERT INTO recent_repositories (path, last_opened)\n"
        "    VALUES (?1, MAX(?2, (SELECT COALESCE(MAX(last_opened), 0) + 1\n"
        "                         FROM recent_repositories WHERE path <> ?1)))\n"
        "    ON CONFLICT(path) DO UPDATE SET last_opened = excluded.last_opened";
    // A folder's name is bytes: one that is not UTF-8 is kept as a BLOB, exactly, so that the
    // path read back opens the same folder.
    if (utf8::is_valid(path))
        return write_row("Failed to persist recent repository: ", sql, path, unix_now());
    return write_row("Failed to persist recent repository: ", sql, Blob{path}, unix_now());
}

Status save_shortcut_override(std::string_view shortcut_id, std::string_view keystroke) {
    return write_row("Failed to persist shortcut override: ",
              "INSERT INTO shortcut_overrides (shortcut_id, keystroke)\n    VALUES (?1, ?2)\n"
              "    ON CONFLICT(shortcut_id) DO UPDATE SET keystroke = excluded.keystroke",
              shortcut_id, keystroke);
}

Status clear_shortcut_override(std::string_view shortcut_id) {
    return write_row("Failed to clear shortcut override: ",
              "DELETE FROM shortcut_overrides WHERE shortcut_id = ?1", shortcut_id);
}

std::vector<std::pair<std::string, std::string>> read_shortcut_override_rows() {
    std::vector<std::pair<std::string, std::string>> rows;
    auto db = open_database();
    if (!db) return rows;
    auto stmt = db->prepare(
        "SELECT shortcut_id, keystroke FROM shortcut_overrides ORDER BY shortcut_id ASC");
    if (!stmt) return report("Failed to load shortcut overrides: ", stmt.error()), rows;
    for (bool first = true;; first = false) {
        auto step = stmt->step();
        if (!step) {
            if (first) report("Failed to read shortcut overrides: ", step.error());
            break;
        }
        if (*step == Step::Done) break;
        auto id = stmt->column_text(0);
        auto keystroke = stmt->column_text(1);
        if (id && keystroke) rows.emplace_back(std::move(*id), std::move(*keystroke));
    }
    return rows;
}

} // namespace nubex::workspace::config
