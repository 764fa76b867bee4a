/*
 * Checks the settings database through the module's own load and save functions, with a second way
 * in that runs raw SQL on the same file. A test typically puts the file into some state, such as
 * an old schema, a lost row, bad bytes or write protection, then calls the module and looks at the
 * result, the messages on stderr and the file itself. The database path comes from environment
 * variables, so some tests change those instead. Failures are expected to show as defaults, empty
 * lists or false together with a message, not as exceptions.
 */
#include <fstream>
#include <sstream>

#include <pwd.h>
#include <sqlite3.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

#include "config_test_support.h"
#include "workspace/config/config.h"
#include "workspace/config/pull_request_tabs.h"

namespace nubex::workspace::config {
namespace {

using testing::ConfigFolder;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Runs raw SQL against the file, bypassing the module, to set up or inspect a state.
void raw_sql(const std::filesystem::path& file, const std::string& sql) {
    // A test may call this before the module has made its folder.
    std::filesystem::create_directories(file.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is copied before it is freed, and the database is closed before the assertion,
    // which returns from this function when it fails. The calling test still goes on after such a
    // failure.
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// A table that does not exist yields no rows, so an empty list means that the table is missing.
// Column 1 of table_info is the name. A step that fails is taken as the end of the rows.
std::vector<std::string> columns_of(const std::filesystem::path& file, const std::string& table) {
    auto db = Database::open(file.string());
    EXPECT_TRUE(db.has_value());
    auto stmt = db->prepare("PRAGMA table_info(" + table + ")");
    std::vector<std::string> names;
    while (stmt && stmt->step().value_or(Step::Done) == Step::Row) {
        names.push_back(stmt->column_text(1).value_or("?"));
    }
    return names;
}

// Binary mode keeps the bytes as they are for exact comparison. A file that cannot be opened gives
// an empty string.
std::string read_file(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// SQLite's file change counter (header bytes 24-27, big-endian): one more for every transaction
// that wrote the file.
unsigned change_counter(const std::filesystem::path& file) {
    const std::string header = read_file(file).substr(0, 28);
    // A missing or empty file has no header and counts as 0, so a first transaction brings the
    // counter to 1.
    if (header.size() < 28) return 0;
    unsigned counter = 0;
    // Shifts in one byte at a time, highest first: 0, 0, 1, 2 gives 258. Without the cast to
    // unsigned char a byte of 0x80 or more could turn negative and set the upper bits.
    for (int i = 24; i < 28; ++i) counter = counter << 8 | static_cast<unsigned char>(header[i]);
    return counter;
}

// The schema as SQLite keeps it, one "type name: sql" line per object in creation order.
std::string schema_text(const std::filesystem::path& file) {
    auto db = Database::open(file.string());
    EXPECT_TRUE(db.has_value());
    // Indexes that SQLite makes for a primary key have a null sql column. The coalesce turns it
    // into an empty string, so such a line ends right after the colon.
    auto stmt = db->prepare(
        "SELECT type, name, coalesce(sql, '') FROM sqlite_master ORDER BY rowid");
    std::string text;
    while (stmt && stmt->step().value_or(Step::Done) == Step::Row) {
        text += stmt->column_text(0).value_or("?") + " " + stmt->column_text(1).value_or("?") +
                ": " + stmt->column_text(2).value_or("?") + "\n";
    }
    return text;
}

using SettingsDatabase = ConfigFolder;

TEST_F(SettingsDatabase, AFirstStartWritesTheWholeSchemaInOneTransaction) {
    EXPECT_EQ(load_settings(), AppSettings{});
    // One transaction covers all the tables and the default row; a commit for each statement would
    // give a higher number.
    EXPECT_EQ(change_counter(db_file()), 1u);
    // Exactly what files written one statement at a time hold, the added columns included.
    EXPECT_EQ(schema_text(db_file()),
              "table recent_repositories: CREATE TABLE recent_repositories (path TEXT PRIMARY KEY, "
              "last_opened INTEGER NOT NULL)\n"
              "index sqlite_autoindex_recent_repositories_1: \n"
              "table settings: CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), "
              "auto_switch_theme INTEGER NOT NULL DEFAULT 1, dark_mode INTEGER NOT NULL DEFAULT 0, "
              "indent_rainbow INTEGER NOT NULL DEFAULT 0, font_size REAL NOT NULL DEFAULT 16.0, "
              "git_unified_file_view INTEGER NOT NULL DEFAULT 0, split_diff_view INTEGER NOT NULL "
              "DEFAULT 0, hide_whitespace INTEGER NOT NULL DEFAULT 0)\n"
              "table pinned_repos: CREATE TABLE pinned_repos (full_name TEXT PRIMARY KEY, pinned_at "
              "INTEGER NOT NULL)\n"
              "index sqlite_autoindex_pinned_repos_1: \n"
              "table shortcut_overrides: CREATE TABLE shortcut_overrides (shortcut_id TEXT PRIMARY "
              "KEY, keystroke TEXT NOT NULL)\n"
              "index sqlite_autoindex_shortcut_overrides_1: \n"
              "table github_home_pull_request_tabs: CREATE TABLE github_home_pull_request_tabs (id "
              "TEXT PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL, filters_json TEXT "
              "NOT NULL, created_at INTEGER NOT NULL, updated_at INTEGER NOT NULL)\n"
              "index sqlite_autoindex_github_home_pull_request_tabs_1: \n");

    // A complete file is not written when opened; an old one is upgraded in one go.
    load_settings();
    EXPECT_EQ(change_counter(db_file()), 1u);
    raw_sql(db_file(), "ALTER TABLE settings DROP COLUMN hide_whitespace;"
                       "ALTER TABLE settings DROP COLUMN split_diff_view;"
                       "DROP TABLE pinned_repos;");
    // Read only now, because the three raw statements above wrote to the file and moved the
    // counter themselves.
    const unsigned before = change_counter(db_file());
    load_settings();
    EXPECT_EQ(change_counter(db_file()), before + 1);
    // Six columns were left after the two drops, so 8 means both came back.
    EXPECT_EQ(columns_of(db_file(), "settings").size(), 8u);
    EXPECT_EQ(columns_of(db_file(), "pinned_repos").size(), 2u);
}

TEST_F(SettingsDatabase, APartThatCannotBeMadeIsReportedOnceTheFileIsNotUsedAndThePartsBeforeItAreKept) {
    // A view where the settings table belongs: its row cannot be inserted.
    raw_sql(db_file(), "CREATE VIEW settings AS SELECT 1 AS id");
    CaptureStderr();
    EXPECT_EQ(load_settings(), AppSettings{});
    const std::string err = GetCapturedStderr();
    // Searching backwards from position 0 can only match at the very start, so this asks whether
    // the text begins with the message.
    EXPECT_EQ(err.rfind("Failed to initialize default config values: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // The failed settings row did not undo the other four tables.
    for (const char* table : {"recent_repositories", "pinned_repos", "shortcut_overrides",
                              "github_home_pull_request_tabs"}) {
        EXPECT_FALSE(columns_of(db_file(), table).empty()) << table;
    }
    // The file hands out no connection: nothing is written to it or read from it.
    raw_sql(db_file(), "INSERT INTO recent_repositories VALUES ('/r/kept', 1)");
    CaptureStderr();
    EXPECT_FALSE(record_recent_repository("/r/a"));
    // The row '/r/kept' is in the file, so an empty list shows that the file was not read at all.
    EXPECT_EQ(load_recent_repositories(), std::vector<std::string>{});
    // Ends the capture and drops its text; what these two calls print is not checked.
    GetCapturedStderr();
}

TEST_F(SettingsDatabase, AFreshFileHoldsTheFiveTablesAndTheDefaultSettingsRow) {
    EXPECT_EQ(load_settings(), AppSettings{});
    ASSERT_TRUE(std::filesystem::exists(db_file()));
    // The lists are compared in order, so a column added in another place fails here even if the
    // names are the same.
    EXPECT_EQ(columns_of(db_file(), "settings"),
              (std::vector<std::string>{"id", "auto_switch_theme", "dark_mode", "indent_rainbow",
                                        "font_size", "git_unified_file_view", "split_diff_view",
                                        "hide_whitespace"}));
    EXPECT_EQ(columns_of(db_file(), "recent_repositories"),
              (std::vector<std::string>{"path", "last_opened"}));
    EXPECT_EQ(columns_of(db_file(), "pinned_repos"),
              (std::vector<std::string>{"full_name", "pinned_at"}));
    EXPECT_EQ(columns_of(db_file(), "shortcut_overrides"),
              (std::vector<std::string>{"shortcut_id", "keystroke"}));
    EXPECT_EQ(columns_of(db_file(), "github_home_pull_request_tabs"),
              (std::vector<std::string>{"id", "name", "position", "filters_json", "created_at",
                                        "updated_at"}));
}

TEST_F(SettingsDatabase, AnOldFourColumnFileGainsTheNewColumnsAndKeepsItsValues) {
    raw_sql(db_file(),
            "CREATE TABLE settings (id INTEGER PRIMARY KEY CHECK (id = 1), auto_switch_theme "
            "INTEGER NOT NULL DEFAULT 1, dark_mode INTEGER NOT NULL DEFAULT 0, indent_rainbow "
            "INTEGER NOT NULL DEFAULT 0);"
            "INSERT INTO settings VALUES (1, 0, 1, 1);");
    // The old row reads id 1, automatic switching off, dark mode on, indent rainbow on. The four
    // columns added on opening take their defaults, so only three fields differ from a fresh
    // AppSettings.
    AppSettings expected;
    expected.auto_switch_theme = false;
    expected.dark_mode = true;
    expected.indent_rainbow = true;
    EXPECT_EQ(load_settings(), expected);
    EXPECT_EQ(columns_of(db_file(), "settings").size(), 8u);
}

TEST_F(SettingsDatabase, SettingsRoundTripAndALostRowComesBackWithDefaults) {
    AppSettings s;
    // 18.5 has an exact binary form, so it survives the trip from float to REAL and back and can
    // be compared for equality.
    s.font_size = 18.5f;
    s.dark_mode = true;
    s.hide_whitespace = true;
    s.auto_switch_theme = false;
    EXPECT_TRUE(save_settings(s));
    EXPECT_EQ(load_settings(), s);

    raw_sql(db_file(), "DELETE FROM settings");
    // The table is still there but empty, and loading gives the defaults instead of an error.
    EXPECT_EQ(load_settings(), AppSettings{});
}

TEST_F(SettingsDatabase, UnreadableSettingValuesGiveTheDefaults) {
    // Creates the file and its row, so that the updates below have something to change.
    load_settings();
    raw_sql(db_file(), "UPDATE settings SET font_size = 14");
    EXPECT_EQ(load_settings().font_size, 14.0f);

    // Text that is no number stays text even in an INTEGER column. One such value makes the whole
    // load fall back: the font size of 14 set above is not returned either.
    raw_sql(db_file(), "UPDATE settings SET dark_mode = 'yes'");
    CaptureStderr();
    EXPECT_EQ(load_settings(), AppSettings{});
    EXPECT_EQ(GetCapturedStderr().rfind("Failed to load app settings: ", 0), 0u);
}

TEST_F(SettingsDatabase, PinningKeepsTheFirstPinAndUnpinningAMissingNameIsQuiet) {
    EXPECT_TRUE(pin_repository("o/a"));
    // Moves the first pin far into the past. If pinning o/a again renewed its time, it would lose
    // this clear lead over o/b.
    raw_sql(db_file(), "UPDATE pinned_repos SET pinned_at = 100");
    EXPECT_TRUE(pin_repository("o/b"));
    EXPECT_TRUE(pin_repository("o/a"));
    EXPECT_EQ(load_pinned_repositories(), (std::vector<std::string>{"o/a", "o/b"}));

    CaptureStderr();
    // A name that is not pinned counts as success, and nothing is printed for it.
    EXPECT_TRUE(unpin_repository("o/missing"));
    EXPECT_TRUE(unpin_repository("o/a"));
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(load_pinned_repositories(), (std::vector<std::string>{"o/b"}));
}

TEST_F(SettingsDatabase, RecordingAKnownPathMovesItToTheFrontAndCaseMatters) {
    raw_sql(db_file(),
            "CREATE TABLE recent_repositories (path TEXT PRIMARY KEY, last_opened INTEGER NOT "
            "NULL);"
            "INSERT INTO recent_repositories VALUES ('/r/old', 10), ('/r/newer', 20);");
    EXPECT_TRUE(record_recent_repository("/r/old"));
    EXPECT_TRUE(record_recent_repository("/r/OLD"));
    const auto recent = load_recent_repositories();
    // Three rows mean that '/r/old' was updated in place, while '/r/OLD' became a row of its own.
    ASSERT_EQ(recent.size(), 3u);
    EXPECT_EQ(recent.back(), "/r/newer");
    EXPECT_NE(std::find(recent.begin(), recent.end(), "/r/OLD"), recent.end());
}

TEST_F(SettingsDatabase, TheRepositoryOpenedLastIsFirstEvenWithinOneSecondOrAfterTheClockWentBack) {
    // A time far ahead stands for a clock set back since it was recorded.
    raw_sql(db_file(),
            "CREATE TABLE recent_repositories (path TEXT PRIMARY KEY, last_opened INTEGER NOT "
            "NULL);"
            "INSERT INTO recent_repositories VALUES ('/r/ahead', 99999999999);");
    // Four records made in quick succession, with /r/a twice. Its second record moves it ahead of
    // c and b, and /r/ahead comes last although its stored time is larger than any the clock gives
    // now.
    for (const char* path : {"/r/a", "/r/b", "/r/c", "/r/a"}) EXPECT_TRUE(record_recent_repository(path));
    EXPECT_EQ(load_recent_repositories(),
              (std::vector<std::string>{"/r/a", "/r/c", "/r/b", "/r/ahead"}));
}

// A folder's name is bytes: one that is not UTF-8 comes back byte for byte, so that it opens the
// same folder, and is one row however often it is recorded.
TEST_F(SettingsDatabase, PathsThatAreNotUtf8AreKeptByteForByte) {
    // The byte E9 followed by a space is not valid UTF-8. The second path holds EF BF BD, the
    // replacement character that a lossy conversion would put in its place, so such a conversion
    // would merge the two into one row.
    EXPECT_TRUE(record_recent_repository("/r/caf\xE9 repo"));
    EXPECT_TRUE(record_recent_repository("/r/caf\xEF\xBF\xBD repo"));
    EXPECT_TRUE(record_recent_repository("/r/caf\xE9 repo"));
    EXPECT_EQ(load_recent_repositories(),
              (std::vector<std::string>{"/r/caf\xE9 repo", "/r/caf\xEF\xBF\xBD repo"}));
}

TEST_F(SettingsDatabase, AFileThatIsNotADatabaseIsReportedAndNeverOverwritten) {
    std::filesystem::create_directories(db_file().parent_path());
    // The file must not be empty, because SQLite accepts an empty file as a new database.
    const std::string garbage(4096, '\x5a');
    std::ofstream(db_file(), std::ios::binary) << garbage;

    CaptureStderr();
    EXPECT_EQ(load_settings(), AppSettings{});
    EXPECT_FALSE(save_settings(AppSettings{}));
    EXPECT_FALSE(pin_repository("o/r"));
    EXPECT_TRUE(load_pinned_repositories().empty());
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Failed to initialize config tables: "), std::string::npos) << err;
    // After the failed load, save and pin the file still holds the same 4096 bytes.
    EXPECT_EQ(read_file(db_file()), garbage);
}

// Root ignores file modes. Running as root, a test hands the files to "nobody" and checks
// file permissions as that user for the rest of the scope: the thread's filesystem user id
// changes, and root's file capabilities go with it. Other users own their files already.
class FilesCheckedAsAnOrdinaryUser {
public:
    // Must be created after the files it is to hand over, since ownership changes only for what
    // exists under root at that moment. For a user other than root it does nothing.
    explicit FilesCheckedAsAnOrdinaryUser(const std::filesystem::path& root) {
        if (geteuid() != 0) return;
        const passwd* nobody = getpwnam("nobody");
        uid_ = nobody ? nobody->pw_uid : 65534;
        gid_ = nobody ? nobody->pw_gid : 65534;
        // All ownership is changed first, while the thread still has root's rights. The iterator
        // does not visit the root folder itself, which is why that gets a call of its own below.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            EXPECT_EQ(chown(entry.path().c_str(), uid_, gid_), 0) << entry.path();
        }
        EXPECT_EQ(chown(root.c_str(), uid_, gid_), 0);
        setfsgid(gid_);
        setfsuid(uid_);
        // setfsuid reports no errors; it returns the id that was in force before the call. Passing
        // -1 changes nothing, so the result tells whether the switch above took hold.
        active_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == uid_;
    }
    // Only the ids of the thread are put back; the files stay with the other user. A uid_ of 0
    // means that the constructor returned early and there is nothing to undo.
    ~FilesCheckedAsAnOrdinaryUser() {
        if (!uid_) return;
        setfsuid(0);
        setfsgid(0);
    }
    // False when root could not give up its file permissions here.
    bool active() const { return geteuid() != 0 || active_; }

private:
    // Stays 0 unless the constructor switched users, and the destructor relies on that.
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool active_ = false;
};

TEST_F(SettingsDatabase, AReadOnlyFileIsReadAndOnlyTheWritesThatFailAreReported) {
    AppSettings stored;
    stored.dark_mode = true;
    stored.font_size = 18.0f;
    EXPECT_TRUE(save_settings(stored));
    EXPECT_TRUE(pin_repository("o/a"));
    EXPECT_TRUE(record_recent_repository("/r/a"));
    EXPECT_TRUE(save_shortcut_override("show_command_palette", "ctrl-p"));
    // Loaded while the file can still be written. Without saved tabs this load tries to write, as
    // the next test shows, and would then not be silent in the checks below.
    const auto tabs = load_github_home_pr_tabs();
    const auto folder = db_file().parent_path();

    // The file itself write-protected, or its folder, where SQLite keeps its journal.
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::filesystem::perms mode;
    };
    const Case cases[] = {{"file", db_file(), std::filesystem::perms(0444)},
                          {"folder", folder, std::filesystem::perms(0555)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the attempts, so that the comparison at the end shows the failed writes
        // left no trace in the file.
        const std::string bytes = read_file(db_file());
        const auto mode = std::filesystem::status(c.path).permissions();
        std::filesystem::permissions(c.path, c.mode);
        {
            // Lives only inside this block, so the checks run as the other user and the mode is
            // restored after the ids are back.
            FilesCheckedAsAnOrdinaryUser as_user(root_);
            ASSERT_TRUE(as_user.active()) << "cannot check file permissions as another user";
            CaptureStderr();
            EXPECT_EQ(load_settings(), stored);
            EXPECT_EQ(load_pinned_repositories(), std::vector<std::string>{"o/a"});
            EXPECT_EQ(load_recent_repositories(), std::vector<std::string>{"/r/a"});
            EXPECT_EQ(read_shortcut_override_rows(),
                      (std::vector<std::pair<std::string, std::string>>{
                          {"show_command_palette", "ctrl-p"}}));
            EXPECT_EQ(load_github_home_pr_tabs(), tabs);
            // Five reads and no output: lacking write access is no error as long as nothing has to
            // be written.
            EXPECT_EQ(GetCapturedStderr(), "");

            CaptureStderr();
            EXPECT_FALSE(save_settings(AppSettings{}));
            EXPECT_FALSE(pin_repository("o/b"));
            const std::string err = GetCapturedStderr();
            EXPECT_EQ(err.rfind("Failed to persist app settings: ", 0), 0u) << err;
            // The leading newline makes sure that the second message starts a line. Two newlines
            // in all then mean one message for each failed write.
            EXPECT_NE(err.find("\nFailed to pin repo: "), std::string::npos) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
            EXPECT_EQ(load_settings(), stored);
        }
        // Put back before the next round, so that the folder is tested with a writable file.
        std::filesystem::permissions(c.path, mode);
        EXPECT_EQ(read_file(db_file()), bytes);
    }
}

TEST_F(SettingsDatabase, AReadOnlyFileWithoutSavedTabsShowsTheBuiltInTabs) {
    // Creates the tables but saves no tabs, so the load below finds none and tries to write.
    load_settings();
    std::filesystem::permissions(db_file(), std::filesystem::perms(0444));
    FilesCheckedAsAnOrdinaryUser as_user(root_);
    ASSERT_TRUE(as_user.active()) << "cannot check file permissions as another user";
    CaptureStderr();
    // The tabs come back although they could not be stored. The message is about clearing, the
    // first write that fails.
    EXPECT_EQ(load_github_home_pr_tabs(), default_pull_request_tabs());
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("Failed to clear GitHub home pull request tabs: ", 0), 0u) << err;
}

TEST_F(SettingsDatabase, AFolderThatCannotBeCreatedIsReported) {
    // A plain file where the configuration root should be: no folder can be made below it.
    const auto blocker = root_ / "blocked";
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the path is used.
    std::ofstream(blocker) << "x";
    // The module adds its own folder name to this value, so it tries to make "blocked/nubex" below
    // a plain file.
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    CaptureStderr();
    EXPECT_EQ(load_settings(), AppSettings{});
    const std::string err = GetCapturedStderr();
    EXPECT_EQ(err.rfind("Failed to create config directory " + (blocker / "nubex").string() + ": ",
                        0),
              0u)
        << err;
}

TEST_F(SettingsDatabase, TheProfileChoosesTheFolderAndTheFallbackFileName) {
    EXPECT_EQ(database_path(), root_ / "nubex" / "nubex.sqlite");
    // The spaces and the capital letter are there on purpose: the value is trimmed and lower-cased
    // before it is compared.
    setenv("NUBEX_PROFILE", " Dev ", 1);
    EXPECT_EQ(database_path(), root_ / "nubex.dev" / "nubex.sqlite");

    unsetenv("XDG_CONFIG_HOME");
    unsetenv("HOME");
    // With neither variable set there is no folder to build on, and the path is a bare file name
    // relative to the working directory. The profile then shows in the file name instead of the
    // folder name.
    EXPECT_EQ(database_path(), "nubex.dev.sqlite");
    unsetenv("NUBEX_PROFILE");
    EXPECT_EQ(database_path(), "nubex.sqlite");
}

TEST(Profile, DevOrDevelopmentTrimmedAndLowerCased) {
    struct Case {
        const char* value;
        bool dev;
    };
    // The whole word has to match, so "devel" does not count. The last literal is split in two
    // because the e would otherwise be read as another hex digit of the escape.
    const Case cases[] = {{"dev", true},       {" DEV\t", true},   {"Development", true},
                          {"devel", false},    {"", false},        {"prod", false},
                          {"d\xFF" "ev", false}};
    const char* saved = std::getenv("NUBEX_PROFILE");
    // Copied at once, because the pointer from getenv may no longer be good after the setenv calls
    // below. Later only whether it was null is used.
    const std::string keep = saved ? saved : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        setenv("NUBEX_PROFILE", c.value, 1);
        EXPECT_EQ(is_dev_profile(), c.dev);
    }
    // An unset variable is a separate case from the empty string in the table. It is also the
    // right end state if the variable was not set before the test.
    unsetenv("NUBEX_PROFILE");
    EXPECT_FALSE(is_dev_profile());
    if (saved) setenv("NUBEX_PROFILE", keep.c_str(), 1);
}

} // namespace
} // namespace nubex::workspace::config
