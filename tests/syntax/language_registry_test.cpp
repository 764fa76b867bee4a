/*
 * Checks how paths, typed names and injection names resolve to rows of the language table. Each
 * case table pairs an input with a 1-based row number, 0 standing for no match, and a lookup must
 * return the very address that row gives, so an equal copy would fail. Moving a row in the table
 * therefore means renumbering the cases here. The later tests cover key normalisation, rows
 * without a grammar and several threads asking at once.
 */
#include "syntax/language_registry.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

namespace nubex::syntax {
namespace {

// Registry rows by their 1-based position in the table. Row 37 is the TSX row (.tsx and
// .jsx files need the TSX grammar), so Vue, XML, YAML and Zig sit one further down.
const LanguageConfig* row(std::size_t n) {
    // There is no row 0: n - 1 would wrap to the largest size_t, which is why the tests pick
    // nullptr for 0 before calling this.
    return &language_entries()[n - 1].config();
}
constexpr std::size_t TSX_ROW = 37;

TEST(LanguageRegistry, PathLookupTriesTheLowerCasedFileNameBeforeTheExtension) {
    struct Case {
        std::string_view path;
        std::size_t row; // 0: nothing
    };
    // dockerfile.yml gives row 19 and not the YAML row 40, so the file name wins over the
    // extension. A longer name does not match everywhere, though: .bashrc gives row 2 but
    // .bashrc.bak gives nothing.
    const Case cases[] = {
        {"src/Makefile", 25},
        {"Dockerfile.dev", 19},
        {"dockerfile.yml", 19},
        {"CMakeLists.txt", 4},
        {"README", 27},
        {"x/.bashrc", 2},
        {"a.h", 3},
        {"App.TSX", TSX_ROW},
        {"lib.mli", 29},
        {"notes.txt", 0},
        {"archive.tar.gz", 0},
        {"src/main.rs", 35},
        {"index.ts", 36},
        {"view.jsx", TSX_ROW},
        {"app.vue", 38},
        {"  Gemfile ", 32},
        {"config.yml", 40},
        {"build.zig.zon", 41},
        {".bashrc.bak", 0},
        {"", 0},
        {"dir/", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(language_for_path(c.path), c.row ? row(c.row) : nullptr);
    }
}

TEST(LanguageRegistry, NameLookupAcceptsAliasesFileNamesAndFenceInfoStrings) {
    struct Case {
        std::string_view name;
        std::size_t row;
    };
    // {} is empty once its braces are gone and must find nothing rather than some default.
    const Case cases[] = {
        {" Rust ", 35},
        {"{.python}", 31},
        {"{{js}}", 36},
        {"C++", 5},
        {"hpp", 5},
        {"docker", 19},
        {".rs", 35},
        {"main.rs", 35},
        {"", 0},
        {"{}", 0},
        {"Makefile", 25},
        {".bashrc", 2},
        {"Dockerfile.dev", 19},
        {"tsx", TSX_ROW},
        {"\u00a0go\u3000", 11},
        {"klingon", 0},
        {"mli", 29},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(language_for_name(c.name), c.row ? row(c.row) : nullptr);
    }
}

TEST(LanguageRegistry, InjectionLookupTriesNamesAndExtensionsBeforeFileNames) {
    struct Case {
        std::string_view name;
        std::size_t row;
    };
    const Case cases[] = {
        {"typescript", 36},
        {"javascript", 36},
        {"CSS", 7},
        {".py", 31},
        {"scss", 14},
        {"comment", 0},
        {"makefile", 25},
        {"regex", 0},
        {"dockerfile.prod", 19},
        {"cargo.lock", 18},
        {"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(injection_language(c.name), c.row ? row(c.row) : nullptr);
    }
}

TEST(LanguageRegistry, StoredConfigurationNamesResolveBackByName) {
    EXPECT_EQ(language_name_for_path("a/b/app.ts"), "typescript");
    EXPECT_EQ(language_for_name("typescript"), row(36));
    EXPECT_EQ(language_name_for_path("App.tsx"), "tsx");
    EXPECT_EQ(language_for_name("tsx"), row(TSX_ROW));
    // The OCaml interface row shares its configuration name with the OCaml row.
    EXPECT_EQ(language_name_for_path("lib.mli"), "ocaml");
    // Both rows are named ocaml and the lookup by name gives row 28, so the name stored for a .mli
    // file leads back to the OCaml row and not to 29.
    EXPECT_EQ(language_for_name(row(29)->name()), row(28));
    EXPECT_EQ(language_name_for_path("notes.txt"), std::nullopt);
}

TEST(LanguageRegistry, NormalizingTrimsWhiteSpaceAndBracesAndLowerCasesAscii) {
    struct Case {
        std::string_view text;
        std::optional<std::string> key;
    };
    // The dot in {.Python} stays in the key, and blanks inside the braces go as well as those
    // outside.
    const Case cases[] =
        {
            {"  Rust\t", "rust"}, {"{.Python}", ".python"}, {"{{ JS }}", "js"},
            {"{}", std::nullopt}, {" \n ", std::nullopt},   {"\u2003C#\u2003", "c#"},
            {"Ünï", "Ünï"}, // only ASCII letters change
        };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(normalize_language_key(c.text), c.key);
    }
}

TEST(LanguageRegistry, LanguagesWithoutABuiltGrammarResolveAsPlainText) {
    for (const auto name : {"astro", "clojure", "cmake", "dockerfile"}) {
        SCOPED_TRACE(name);
        const auto* config = language_for_name(name);
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->name(), name);
        EXPECT_FALSE(config->has_grammar());
    }
    EXPECT_TRUE(language_for_name("rust")->has_grammar());
}

TEST(LanguageRegistry, ThreadsAskingForANewLanguageTogetherGetOneConfiguration) {
    constexpr int THREADS = 8;
    std::latch start(THREADS);
    // Sized up front, so each thread writes its own element without a lock and nothing
    // reallocates.
    std::vector<const LanguageConfig*> seen(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // Haskell's queries take the longest to compile, which widens the race.
            seen[i] = language_for_name("haskell");
        });
    }
    for (auto& t : threads)
        t.join();
    // row(13) is asked for only after the joins, because an earlier call could build the
    // configuration and leave the threads nothing to race for.
    for (const auto* config : seen)
        EXPECT_EQ(config, row(13));
}

} // namespace
} // namespace nubex::syntax
