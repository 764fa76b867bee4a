/*
 * Maps a path, file name, language name or injection name to a shared LanguageConfig through one
 * static table. ROWS is the source: ENTRIES holds its lookup columns, and slots holds, under the
 * same index, the configuration built for each row. The lookups scan ENTRIES from the top and
 * return the first hit, so row order settles ties. A hit calls LanguageEntry::config(), which
 * builds the row once by joining its query texts and compiling them against the grammar. Null from
 * a lookup means that nothing matched, whereas a row without a grammar still yields a
 * configuration.
 */
#include "syntax/language_registry.h"

#include "core/text_case.h"
#include "syntax/detail/embedded_queries.h"
#include "syntax/detail/highlight_query.h"
#include "syntax/detail/registry_rows.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <mutex>

extern "C" {
// C linkage keeps these names unmangled so that they match the symbols of the grammar libraries.
// ROWS stores only the addresses; a grammar function is called when its row is built.
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_dart_orchard();
const TSLanguage* tree_sitter_elixir();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_hcl();
const TSLanguage* tree_sitter_haskell();
const TSLanguage* tree_sitter_scss();
const TSLanguage* tree_sitter_sql();
const TSLanguage* tree_sitter_svelte();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_toml();
const TSLanguage* tree_sitter_html();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_julia();
const TSLanguage* tree_sitter_kotlin();
const TSLanguage* tree_sitter_lua();
const TSLanguage* tree_sitter_make();
const TSLanguage* tree_sitter_json();
const TSLanguage* tree_sitter_markdown();
const TSLanguage* tree_sitter_ocaml();
const TSLanguage* tree_sitter_ocaml_interface();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_r();
const TSLanguage* tree_sitter_scala();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_vue();
const TSLanguage* tree_sitter_xml();
const TSLanguage* tree_sitter_yaml();
const TSLanguage* tree_sitter_zig();
}

namespace nubex::syntax {

namespace {

using Sv = std::string_view;
using List = std::span<const Sv>;

// One table row. The lists and the name are views of constexpr arrays and literals with static
// storage, so the spans that ENTRIES copies out of a row stay valid. An empty lookup list means
// the row cannot be found that way.
struct RowSpec {
    List names;
    // Written without the dot. Names and extensions are tested together, so an ending that is
    // already in names works for files too.
    List extensions;
    // Whole file names, compared exactly. The path and name lookups lower their key first, so
    // entries must be in lower case.
    List file_names;
    // A file name that merely starts with one of these belongs to the row.
    List prefixes;
    // Null for a plain-text language; build_language_config tests for that before it calls the
    // function.
    const TSLanguage* (*grammar)();
    // What LanguageConfig::name() reports. It need not be unique or equal to the key looked up:
    // the "ml" and "mli" rows both say "ocaml", and "js" yields "typescript".
    Sv config_name;
    List highlights; // query file keys, joined with "\n"
    List injections;
    List locals;
};

// Query file keys. A "!no-shebang" or "!no-doctype" suffix drops that node from the text:
// the OCaml interface grammar has no (shebang) and the Vue grammar no (doctype).
constexpr Sv JS_HIGHLIGHTS =
    "pkg:tree-sitter-typescript/node_modules/tree-sitter-javascript/queries/highlights.scm";
constexpr Sv JSX_HIGHLIGHTS =
    "pkg:tree-sitter-typescript/node_modules/tree-sitter-javascript/queries/highlights-jsx.scm";
constexpr Sv TS_HIGHLIGHTS = "pkg:tree-sitter-typescript/queries/highlights.scm";
constexpr Sv HTML_HIGHLIGHTS = "pkg:tree-sitter-html/queries/highlights.scm";
constexpr Sv HTML_INJECTIONS = "pkg:tree-sitter-html/queries/injections.scm";

// In ROWS the _N lists fill the names column, _E extensions, _F file_names, _P prefixes, and _H,
// _I and _L the three query columns. Where names and extensions are the same set, a row passes its
// _N list twice.
constexpr Sv ASTRO_N[] = {"astro"};
constexpr Sv BASH_N[] = {"bash", "sh", "shell", "zsh"};
constexpr Sv BASH_E[] = {"sh", "bash", "zsh"};
// Dot files have to be listed whole, because extension_of finds no extension in a name whose only
// dot comes first.
constexpr Sv BASH_F[] = {".bashrc",  ".bash_profile", ".bash_login", ".bash_logout",
                         ".profile", ".zshrc",        ".zprofile",   ".zshenv",
                         ".zlogin",  ".zlogout",      ".envrc"};
constexpr Sv BASH_H[] = {"pkg:tree-sitter-bash/queries/highlights.scm"};
constexpr Sv C_N[] = {"c"};
// A ".h" file resolves to C; the C++ list has "hpp", "hh" and the like but not "h".
constexpr Sv C_E[] = {"c", "h"};
constexpr Sv C_H[] = {"pkg:tree-sitter-c/queries/highlights.scm"};
constexpr Sv CMAKE_N[] = {"cmake"};
constexpr Sv CMAKE_F[] = {"cmakelists.txt"};
constexpr Sv CPP_N[] = {"cpp", "c++", "cplusplus"};
constexpr Sv CPP_E[] = {"cpp", "cc",  "cxx", "c++", "cp",  "hpp",  "hh",  "hxx",
                        "h++", "ipp", "inl", "tpp", "ixx", "cppm", "ccm", "cxxm"};
// Joined in this order, so the C patterns come first and the C++ ones follow.
constexpr Sv CPP_H[] = {"pkg:tree-sitter-cpp/node_modules/tree-sitter-c/queries/highlights.scm",
                        "pkg:tree-sitter-cpp/queries/highlights.scm"};
constexpr Sv CS_N[] = {"csharp", "c#", "cs"};
constexpr Sv CS_E[] = {"cs", "csx"};
constexpr Sv CS_H[] = {"pkg:tree-sitter-c-sharp/queries/highlights.scm"};
// A file "style.less" also resolves to CSS through this list, although CSS_E holds only "css".
constexpr Sv CSS_N[] = {"css", "sass", "less", "postcss"};
constexpr Sv CSS_E[] = {"css"};
constexpr Sv CSS_H[] = {"pkg:tree-sitter-css/queries/highlights.scm"};
constexpr Sv CLJ_N[] = {"clojure", "clj", "cljs", "cljc", "edn"};
constexpr Sv CLJ_E[] = {"clj", "cljs", "cljc", "edn"};
constexpr Sv DART_N[] = {"dart"};
constexpr Sv DART_H[] = {"pkg:tree-sitter-dart-orchard/queries/highlights.scm"};
constexpr Sv EX_N[] = {"elixir", "ex", "exs"};
constexpr Sv EX_E[] = {"ex", "exs"};
constexpr Sv EX_H[] = {"pkg:tree-sitter-elixir/queries/highlights.scm"};
constexpr Sv EX_I[] = {"pkg:tree-sitter-elixir/queries/injections.scm"};
constexpr Sv GO_N[] = {"go"};
constexpr Sv GO_H[] = {"pkg:tree-sitter-go/queries/highlights.scm"};
constexpr Sv HCL_N[] = {"hcl", "terraform", "tf", "tfvars"};
constexpr Sv HCL_E[] = {"hcl", "tf", "tfvars"};
constexpr Sv HCL_F[] = {".terraformrc", "terraform.rc"};
constexpr Sv HCL_H[] = {"own:hcl/highlights.scm"};
constexpr Sv HS_N[] = {"haskell", "hs"};
constexpr Sv HS_E[] = {"hs", "lhs"};
constexpr Sv HS_H[] = {"pkg:tree-sitter-haskell/queries/highlights.scm"};
constexpr Sv HS_I[] = {"pkg:tree-sitter-haskell/queries/injections.scm"};
constexpr Sv HS_L[] = {"pkg:tree-sitter-haskell/queries/locals.scm"};
constexpr Sv SCSS_N[] = {"scss"};
constexpr Sv SCSS_H[] = {"pkg:tree-sitter-scss/node_modules/tree-sitter-css/queries/highlights.scm",
                         "pkg:tree-sitter-scss/queries/highlights.scm"};
constexpr Sv SQL_N[] = {"sql"};
constexpr Sv SQL_H[] = {"pkg:@derekstride/tree-sitter-sql/queries/highlights.scm"};
constexpr Sv SVELTE_N[] = {"svelte"};
constexpr Sv SVELTE_H[] = {HTML_HIGHLIGHTS,
                           "pkg:@tree-sitter-grammars/tree-sitter-svelte/queries/highlights.scm"};
constexpr Sv SVELTE_I[] = {"own:svelte/injections.scm"};
constexpr Sv SVELTE_L[] = {"own:svelte/locals.scm"};
constexpr Sv SWIFT_N[] = {"swift"};
constexpr Sv SWIFT_H[] = {"pkg:tree-sitter-swift/queries/highlights.scm"};
constexpr Sv SWIFT_I[] = {"pkg:tree-sitter-swift/queries/injections.scm"};
constexpr Sv SWIFT_L[] = {"pkg:tree-sitter-swift/queries/locals.scm"};
constexpr Sv TOML_N[] = {"toml"};
// Lock files are listed by full name because "lock" does not settle the format: "composer.lock" is
// in the JSON row and "pubspec.lock" in the YAML row.
constexpr Sv TOML_F[] = {"cargo.lock", "poetry.lock", "uv.lock"};
constexpr Sv TOML_H[] = {"pkg:@tree-sitter-grammars/tree-sitter-toml/queries/highlights.scm"};
constexpr Sv DOCKER_N[] = {"dockerfile", "docker"};
constexpr Sv DOCKER_E[] = {"dockerfile"};
// Covers variants such as "dockerfile.dev". Prefixes are tried before the extension, so
// "dockerfile.rs" is a Dockerfile and not Rust.
constexpr Sv DOCKER_P[] = {"dockerfile"};
constexpr Sv HTML_N[] = {"html"};
constexpr Sv HTML_E[] = {"html", "htm"};
constexpr Sv HTML_H[] = {HTML_HIGHLIGHTS};
constexpr Sv HTML_I[] = {HTML_INJECTIONS};
constexpr Sv JAVA_N[] = {"java"};
constexpr Sv JAVA_H[] = {"pkg:tree-sitter-java/queries/highlights.scm"};
constexpr Sv JULIA_N[] = {"julia", "jl"};
constexpr Sv JULIA_E[] = {"jl"};
constexpr Sv JULIA_H[] = {"pkg:tree-sitter-julia/queries/highlights.scm"};
constexpr Sv KT_N[] = {"kotlin", "kt", "kts"};
constexpr Sv KT_E[] = {"kt", "kts"};
constexpr Sv KT_H[] = {"own:kotlin/highlights.scm"};
constexpr Sv LUA_N[] = {"lua"};
constexpr Sv LUA_H[] = {"pkg:@tree-sitter-grammars/tree-sitter-lua/queries/highlights.scm"};
constexpr Sv LUA_I[] = {"pkg:@tree-sitter-grammars/tree-sitter-lua/queries/injections.scm"};
constexpr Sv LUA_L[] = {"pkg:@tree-sitter-grammars/tree-sitter-lua/queries/locals.scm"};
constexpr Sv MAKE_N[] = {"make", "makefile"};
constexpr Sv MAKE_E[] = {"mk", "mak"};
constexpr Sv MAKE_F[] = {"makefile", "gnumakefile"};
constexpr Sv MAKE_H[] = {"pkg:tree-sitter-make/queries/highlights.scm"};
constexpr Sv JSON_N[] = {"json", "jsonc"};
constexpr Sv JSON_F[] = {"composer.lock", "pipfile.lock"};
constexpr Sv JSON_H[] = {"pkg:tree-sitter-json/queries/highlights.scm"};
constexpr Sv MD_N[] = {"markdown", "md", "mdx"};
constexpr Sv MD_E[] = {"md", "markdown", "mdx"};
// Only the bare names match here; "readme.md" is found by its extension, and "readme.txt" finds
// nothing.
constexpr Sv MD_F[] = {"readme", "changelog"};
constexpr Sv MD_H[] = {
    "pkg:@tree-sitter-grammars/tree-sitter-markdown/tree-sitter-markdown/queries/highlights.scm"};
constexpr Sv MD_I[] = {
    "pkg:@tree-sitter-grammars/tree-sitter-markdown/tree-sitter-markdown/queries/injections.scm"};
constexpr Sv ML_N[] = {"ocaml", "ml"};
constexpr Sv ML_E[] = {"ml"};
constexpr Sv ML_F[] = {".ocamlinit"};
constexpr Sv ML_H[] = {"pkg:tree-sitter-ocaml/queries/highlights.scm"};
constexpr Sv ML_L[] = {"pkg:tree-sitter-ocaml/queries/locals.scm"};
// Interface files need a different grammar from "ml" files. Their row has no names, so this
// extension is the one key that leads to it.
constexpr Sv MLI_E[] = {"mli"};
constexpr Sv MLI_H[] = {"pkg:tree-sitter-ocaml/queries/highlights.scm!no-shebang"};
constexpr Sv PHP_N[] = {"php", "php3", "php4", "php5", "phtml"};
constexpr Sv PHP_H[] = {"pkg:tree-sitter-php/queries/highlights.scm"};
constexpr Sv PHP_I[] = {"own:php/injections.scm",
                        "pkg:tree-sitter-php/queries/injections-text.scm"};
constexpr Sv PY_N[] = {"python", "python3", "py"};
constexpr Sv PY_E[] = {"py", "pyi", "pyw"};
constexpr Sv PY_H[] = {"pkg:tree-sitter-python/queries/highlights.scm"};
constexpr Sv RB_N[] = {"ruby", "rb"};
constexpr Sv RB_E[] = {"rb"};
constexpr Sv RB_F[] = {".irbrc",     ".pryrc",   ".ruby-version", "appraisals",
                       "berksfile",  "brewfile", "capfile",       "cheffile",
                       "dangerfile", "fastfile", "gemfile",       "guardfile",
                       "podfile",    "rakefile", "thorfile",      "vagrantfile"};
constexpr Sv RB_H[] = {"pkg:tree-sitter-ruby/queries/highlights.scm"};
constexpr Sv RB_L[] = {"pkg:tree-sitter-ruby/queries/locals.scm"};
constexpr Sv R_N[] = {"r"};
constexpr Sv R_F[] = {".rprofile"};
constexpr Sv R_H[] = {"pkg:@eagleoutice/tree-sitter-r/queries/highlights.scm"};
constexpr Sv R_L[] = {"pkg:@eagleoutice/tree-sitter-r/queries/locals.scm"};
constexpr Sv SCALA_N[] = {"scala"};
constexpr Sv SCALA_E[] = {"scala", "sbt", "sc"};
constexpr Sv SCALA_H[] = {"pkg:tree-sitter-scala/queries/highlights.scm"};
constexpr Sv SCALA_L[] = {"pkg:tree-sitter-scala/queries/locals.scm"};
constexpr Sv RUST_N[] = {"rust", "rs"};
constexpr Sv RUST_E[] = {"rs"};
constexpr Sv RUST_H[] = {"pkg:tree-sitter-rust/queries/highlights.scm"};
// JavaScript shares the TypeScript grammar and row, which is why TS_H starts with the JavaScript
// query text.
constexpr Sv TS_N[] = {"javascript", "js", "typescript", "ts"};
constexpr Sv TS_E[] = {"ts", "cts", "mts", "js", "cjs", "mjs"};
constexpr Sv TS_H[] = {JS_HIGHLIGHTS, TS_HIGHLIGHTS};
// The TypeScript grammar cannot parse JSX, so .tsx and .jsx files get the TSX grammar.
constexpr Sv TSX_N[] = {"tsx", "jsx"};
constexpr Sv TSX_E[] = {"tsx", "jsx"};
constexpr Sv TSX_H[] = {JS_HIGHLIGHTS, JSX_HIGHLIGHTS, TS_HIGHLIGHTS};
constexpr Sv VUE_N[] = {"vue"};
constexpr Sv VUE_H[] = {"pkg:tree-sitter-html/queries/highlights.scm!no-doctype",
                        "own:vue/highlights.scm"};
constexpr Sv VUE_I[] = {"own:vue/injections-html.scm", "own:vue/injections.scm"};
constexpr Sv XML_N[] = {"xml"};
constexpr Sv XML_E[] = {"xml",  "svg",    "xhtml",  "xht",    "xsl",   "xslt",    "xsd",
                        "wsdl", "ares",   "axml",   "ant",    "mxml",  "plist",   "iml",
                        "idea", "csproj", "fsproj", "vbproj", "props", "targets", "resx"};
constexpr Sv XML_H[] = {"pkg:@tree-sitter-grammars/tree-sitter-xml/queries/xml/highlights.scm"};
constexpr Sv YAML_N[] = {"yaml", "yml"};
constexpr Sv YAML_E[] = {"yml", "yaml"};
constexpr Sv YAML_F[] = {"pubspec.lock"};
constexpr Sv YAML_H[] = {"pkg:@tree-sitter-grammars/tree-sitter-yaml/queries/highlights.scm"};
constexpr Sv ZIG_N[] = {"zig"};
// Needs its full name, since its last extension is "zon", which no row lists.
constexpr Sv ZIG_F[] = {"build.zig.zon"};
constexpr Sv ZIG_H[] = {"pkg:@tree-sitter-grammars/tree-sitter-zig/queries/highlights.scm"};
constexpr Sv ZIG_I[] = {"pkg:@tree-sitter-grammars/tree-sitter-zig/queries/injections.scm"};

// Rows with no grammar (Astro, Clojure, CMake, Dockerfile) are found by every lookup and
// highlight as plain text: no package of their grammar loads in our tree-sitter core.
constexpr RowSpec ROWS[] = {
    {ASTRO_N, ASTRO_N, {}, {}, nullptr, "astro", {}, {}, {}},
    {BASH_N, BASH_E, BASH_F, {}, tree_sitter_bash, "bash", BASH_H, {}, {}},
    {C_N, C_E, {}, {}, tree_sitter_c, "c", C_H, {}, {}},
    {CMAKE_N, CMAKE_N, CMAKE_F, {}, nullptr, "cmake", {}, {}, {}},
    {CPP_N, CPP_E, {}, {}, tree_sitter_cpp, "cpp", CPP_H, {}, {}},
    {CS_N, CS_E, {}, {}, tree_sitter_c_sharp, "csharp", CS_H, {}, {}},
    {CSS_N, CSS_E, {}, {}, tree_sitter_css, "css", CSS_H, {}, {}},
    {CLJ_N, CLJ_E, {}, {}, nullptr, "clojure", {}, {}, {}},
    {DART_N, DART_N, {}, {}, tree_sitter_dart_orchard, "dart", DART_H, {}, {}},
    {EX_N, EX_E, {}, {}, tree_sitter_elixir, "elixir", EX_H, EX_I, {}},
    {GO_N, GO_N, {}, {}, tree_sitter_go, "go", GO_H, {}, {}},
    {HCL_N, HCL_E, HCL_F, {}, tree_sitter_hcl, "hcl", HCL_H, {}, {}},
    {HS_N, HS_E, {}, {}, tree_sitter_haskell, "haskell", HS_H, HS_I, HS_L},
    {SCSS_N, SCSS_N, {}, {}, tree_sitter_scss, "scss", SCSS_H, {}, {}},
    {SQL_N, SQL_N, {}, {}, tree_sitter_sql, "sql", SQL_H, {}, {}},
    {SVELTE_N, SVELTE_N, {}, {}, tree_sitter_svelte, "svelte", SVELTE_H, SVELTE_I, SVELTE_L},
    {SWIFT_N, SWIFT_N, {}, {}, tree_sitter_swift, "swift", SWIFT_H, SWIFT_I, SWIFT_L},
    {TOML_N, TOML_N, TOML_F, {}, tree_sitter_toml, "toml", TOML_H, {}, {}},
    {DOCKER_N, DOCKER_E, {}, DOCKER_P, nullptr, "dockerfile", {}, {}, {}},
    {HTML_N, HTML_E, {}, {}, tree_sitter_html, "html", HTML_H, HTML_I, {}},
    {JAVA_N, JAVA_N, {}, {}, tree_sitter_java, "java", JAVA_H, {}, {}},
    {JULIA_N, JULIA_E, {}, {}, tree_sitter_julia, "julia", JULIA_H, {}, {}},
    {KT_N, KT_E, {}, {}, tree_sitter_kotlin, "kotlin", KT_H, {}, {}},
    {LUA_N, LUA_N, {}, {}, tree_sitter_lua, "lua", LUA_H, LUA_I, LUA_L},
    {MAKE_N, MAKE_E, MAKE_F, {}, tree_sitter_make, "make", MAKE_H, {}, {}},
    {JSON_N, JSON_N, JSON_F, {}, tree_sitter_json, "json", JSON_H, {}, {}},
    {MD_N, MD_E, MD_F, {}, tree_sitter_markdown, "markdown", MD_H, MD_I, {}},
    {ML_N, ML_E, ML_F, {}, tree_sitter_ocaml, "ocaml", ML_H, {}, ML_L},
    {{}, MLI_E, {}, {}, tree_sitter_ocaml_interface, "ocaml", MLI_H, {}, ML_L},
    {PHP_N, PHP_N, {}, {}, tree_sitter_php, "php", PHP_H, PHP_I, {}},
    {PY_N, PY_E, {}, {}, tree_sitter_python, "python", PY_H, {}, {}},
    {RB_N, RB_E, RB_F, {}, tree_sitter_ruby, "ruby", RB_H, {}, RB_L},
    {R_N, R_N, R_F, {}, tree_sitter_r, "r", R_H, {}, R_L},
    {SCALA_N, SCALA_E, {}, {}, tree_sitter_scala, "scala", SCALA_H, {}, SCALA_L},
    {RUST_N, RUST_E, {}, {}, tree_sitter_rust, "rust", RUST_H, {}, {}},
    {TS_N, TS_E, {}, {}, tree_sitter_typescript, "typescript", TS_H, {}, {}},
    {TSX_N, TSX_E, {}, {}, tree_sitter_tsx, "tsx", TSX_H, {}, {}},
    {VUE_N, VUE_N, {}, {}, tree_sitter_vue, "vue", VUE_H, VUE_I, {}},
    {XML_N, XML_E, {}, {}, tree_sitter_xml, "xml", XML_H, {}, {}},
    {YAML_N, YAML_E, YAML_F, {}, tree_sitter_yaml, "yaml", YAML_H, {}, {}},
    {ZIG_N, ZIG_N, ZIG_F, {}, tree_sitter_zig, "zig", ZIG_H, ZIG_I, {}},
};

// Sizes both ENTRIES and slots, so a new row gets its entry and its slot without further edits.
constexpr std::size_t ROW_COUNT = std::size(ROWS);

// Filled at compile time, so the lookups need no set-up call.
constexpr std::array<LanguageEntry, ROW_COUNT> ENTRIES = [] {
    std::array<LanguageEntry, ROW_COUNT> entries{};
    for (std::size_t i = 0; i < ROW_COUNT; ++i) {
        // The index must remain the row's position in ROWS: row_source uses it to find the grammar
        // and queries, and config() to find the slot.
        entries[i] = {ROWS[i].names, ROWS[i].extensions, ROWS[i].file_names, ROWS[i].prefixes, i};
    }
    return entries;
}();

// Fetches one embedded query text and applies the key's "!" suffix, if it has one. The edit is
// made on a local string, so other rows using the same file still get the full text.
std::string query_text(std::string_view key) {
    std::string_view dropped;
    if (key.ends_with("!no-shebang")) {
        dropped = "(shebang)";
    } else if (key.ends_with("!no-doctype")) {
        dropped = "(doctype) @constant";
    }
    // Cuts the suffix off at the last "!", as the embedded texts are looked up by the plain key.
    if (!dropped.empty()) key = key.substr(0, key.rfind('!'));
    std::string text(detail::embedded_query(key));
    // For a key without a suffix the loop must not run: an empty search string would be found at
    // position 0 on every pass and never end.
    if (!dropped.empty()) {
        // Each erase shortens the text, so searching again from the front still comes to an end.
        // For "(doctype) @constant" the capture goes along with its node, because a capture cannot
        // stand alone in a query.
        for (auto pos = text.find(dropped); pos != std::string::npos; pos = text.find(dropped)) {
            text.erase(pos, dropped.size());
        }
    }
    return text;
}

std::string join_queries(List keys) {
    std::string joined;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        // The line break keeps a comment on the last line of one text from swallowing the start of
        // the next. An empty list gives an empty string.
        if (i > 0) joined.push_back('\n');
        joined += query_text(keys[i]);
    }
    return joined;
}

// A built configuration is never freed: highlight jobs on worker threads may still hold
// it while the process exits, after static destructors would have run.
struct Slot {
    // Guards the single build of config, which stays null until that build has finished.
    std::once_flag once;
    const LanguageConfig* config = nullptr;
};
// Indexed like ROWS. Entries themselves are constexpr, so the mutable state lives here.
std::array<Slot, ROW_COUNT> slots;

// Flushes before the abort, which need not write out buffered streams. Being noreturn, it lets the
// caller use its result right after the error check.
[[noreturn]] void fatal(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::abort();
}

// Does the slow work of a first lookup: joins the row's texts, compiles them and wraps the result.
// Runs inside the call_once in LanguageEntry::config().
std::unique_ptr<LanguageConfig> build_language_config(std::size_t index) {
    auto source = detail::row_source(index);
    std::string name(source.config_name);
    // Must come before the compile step, which calls the grammar pointer.
    if (!source.grammar) return std::make_unique<LanguageConfig>(std::move(name), nullptr);
    // The name is lent here and used again in the failure message, so it is moved away only in the
    // final return.
    auto query = detail::compile_highlight_query(source.grammar(), name, source.highlights,
                                                 source.injections, source.locals);
    // The query texts are built in, so a rejected query is a defect of this program.
    if (!query) fatal("Failed to create " + name + " highlight config: " + query.error().message());
    return std::make_unique<LanguageConfig>(std::move(name), std::move(*query));
}

bool is_ascii_space(char32_t c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

// The Unicode White_Space set. The 0x2000 range ends at 0x200a, so the zero-width space U+200B is
// not trimmed.
bool is_white_space(char32_t c) {
    return is_ascii_space(c) || c == 0x85 || c == 0xa0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f ||
           c == 0x205f || c == 0x3000;
}

// Length of the UTF-8 sequence at the front and its scalar value; 0 for a malformed one.
std::size_t decode_front(std::string_view s, char32_t& c) {
    // Reads the first byte unconditionally, so callers must pass non-empty text.
    const auto b = static_cast<unsigned char>(s[0]);
    // The lead byte's top bits give the length: 110 means two bytes, 1110 three and 11110 four. A
    // continuation byte (10) in front gives 0.
    std::size_t len = b < 0x80         ? 1
                      : (b >> 5) == 6  ? 2
                      : (b >> 4) == 14 ? 3
                      : (b >> 3) == 30 ? 4
                                       : 0;
    // Also catches a sequence cut short by the end of the text, before the loop could read past
    // it.
    if (len == 0 || len > s.size()) return 0;
    c = len == 1 ? b : len == 2 ? (b & 0x1f) : len == 3 ? (b & 0x0f) : (b & 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        const auto k = static_cast<unsigned char>(s[i]);
        if ((k & 0xc0) != 0x80) return 0;
        // Each continuation byte adds six bits. For C3 A9 the lead byte leaves 3, and (3 << 6) |
        // 0x29 gives 0xE9. After a failure c may hold a partial value, so the length has to be
        // checked first.
        c = (c << 6) | (k & 0x3f);
    }
    return len;
}

// Returns a view into the caller's text. Malformed bytes are not white space, so trimming stops at
// them from either side.
std::string_view trim_white_space(std::string_view s) {
    while (!s.empty()) {
        char32_t c = 0;
        const auto len = decode_front(s, c);
        if (len == 0 || !is_white_space(c)) break;
        s.remove_prefix(len);
    }
    while (!s.empty()) {
        // Step back to the start of the last sequence.
        std::size_t start = s.size() - 1;
        // Skips back over continuation bytes, but to no more than four bytes from the end, the
        // longest sequence decode_front accepts. For E3 80 80 (U+3000) it stops at E3 with three
        // bytes.
        while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80 &&
               s.size() - start < 4)
            --start;
        char32_t c = 0;
        const auto len = decode_front(s.substr(start), c);
        // The decoded sequence must fill the tail exactly. A space followed by a stray 0x80
        // decodes to length 1 out of 2, so both bytes stay.
        if (len != s.size() - start || !is_white_space(c)) break;
        s.remove_suffix(len);
    }
    return s;
}

// Exact comparison without case folding; an empty list contains nothing.
bool contains(List list, std::string_view value) {
    for (const auto& item : list) {
        if (item == value) return true;
    }
    return false;
}

bool is_valid_utf8(std::string_view s) {
    while (!s.empty()) {
        char32_t c = 0;
        const auto len = decode_front(s, c);
        if (len == 0) return false;
        s.remove_prefix(len);
    }
    return true;
}

// The last component of a path (trailing separators ignored); absent for none or "..".
std::optional<std::string_view> last_component(std::string_view path) {
    // Leaves a lone "/" in place, which then yields an empty name and so no component. "/usr/lib/"
    // gives "lib".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    const auto slash = path.rfind('/');
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return name;
}

// The text after the last "." of a file name; a name whose only "." leads has none.
std::optional<std::string_view> extension_of(std::string_view name) {
    const auto dot = name.rfind('.');
    // "archive.tar.gz" gives "gz", and ".bashrc" gives none. A trailing dot gives an empty
    // extension, which the token lookup answers with null.
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name.substr(dot + 1);
}

std::string_view strip_leading_dots(std::string_view s) {
    while (!s.empty() && s.front() == '.')
        s.remove_prefix(1);
    return s;
}

} // namespace

namespace detail {

// The index is not checked and must be below the row count. The texts are joined anew on each
// call.
RowSource row_source(std::size_t index) {
    const RowSpec& row = ROWS[index];
    return {row.config_name, row.grammar, join_queries(row.highlights),
            join_queries(row.injections), join_queries(row.locals)};
}

} // namespace detail

// Returns the row's shared configuration, building it on first use. The reference stays valid
// because the slot's object is never deleted.
const LanguageConfig& LanguageEntry::config() const {
    Slot& slot = slots[index];
    // Threads arriving during the first build wait here, so the pointer is set before anyone reads
    // it. If the build throws, the flag stays open and the next call tries again.
    std::call_once(slot.once,
                   [this, &slot] { slot.config = build_language_config(index).release(); });
    return *slot.config;
}

std::span<const LanguageEntry> language_entries() {
    return ENTRIES;
}

// Reduces a written language name to a lookup key: " {.Python} " becomes ".python". Leading dots
// stay, since names such as ".bashrc" need them. Text made up of nothing but white space and
// braces gives no key.
std::optional<std::string> normalize_language_key(std::string_view text) {
    auto s = trim_white_space(text);
    while (!s.empty() && (s.front() == '{' || s.front() == '}'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == '{' || s.back() == '}'))
        s.remove_suffix(1);
    // The braces may have enclosed spaces: "{ rust }" is " rust " at this point.
    s = trim_white_space(s);
    if (s.empty()) return std::nullopt;
    return text_case::to_lower_ascii(s);
}

// Takes a bare token in any ASCII case, with no dot in front: "RS" and "rust" lead to the same
// row.
const LanguageConfig* language_for_name_or_extension(std::string_view token) {
    if (token.empty()) return nullptr;
    const auto key = text_case::to_lower_ascii(token);
    for (const auto& entry : ENTRIES) {
        // A hit also builds the configuration if this is its first use, so a first lookup can take
        // much longer than later ones.
        if (contains(entry.names, key) || contains(entry.extensions, key)) return &entry.config();
    }
    return nullptr;
}

// Compares the name as given, so callers lower it first: "makefile" matches but "Makefile" does
// not.
const LanguageConfig* language_for_file_name(std::string_view path) {
    std::string_view name = path;
    if (is_valid_utf8(path)) {
        // If the path is not valid UTF-8 or has no last component, the whole path serves as the
        // name.
        if (const auto component = last_component(path)) name = *component;
    }
    for (const auto& entry : ENTRIES) {
        if (contains(entry.file_names, name)) return &entry.config();
        for (const auto& prefix : entry.prefixes) {
            if (name.starts_with(prefix)) return &entry.config();
        }
    }
    // Reached only after every row's file names and prefixes have failed, so "cmakelists.txt" is
    // settled before its "txt" counts.
    if (const auto ext = extension_of(name)) return language_for_name_or_extension(*ext);
    return nullptr;
}

// Tries the cleaned-up file name first and the raw extension second. The final component alone
// decides; directories play no part.
const LanguageConfig* language_for_path(std::string_view path) {
    const auto component = last_component(path);
    if (component && is_valid_utf8(*component)) {
        // Trimmed and lowered to suit the table: "Makefile " becomes "makefile".
        const auto key = text_case::to_lower_ascii(trim_white_space(*component));
        if (const auto* found = language_for_file_name(key)) return found;
    }
    if (component) {
        // Serves names that are not valid UTF-8 as a whole but have a readable extension, such as
        // a 0xFF byte followed by ".rs".
        if (const auto ext = extension_of(*component); ext && is_valid_utf8(*ext)) {
            return language_for_name_or_extension(*ext);
        }
    }
    return nullptr;
}

// Returns a copy of the configured name, so an "mli" path gives "ocaml". It goes through the full
// lookup and therefore builds the configuration too.
std::optional<std::string> language_name_for_path(std::string_view path) {
    const auto* config = language_for_path(path);
    if (!config) return std::nullopt;
    return config->name();
}

// Accepts paths and file names as well as language names: "src/main.rs" is found by its extension.
const LanguageConfig* language_for_name(std::string_view name) {
    const auto key = normalize_language_key(name);
    if (!key) return nullptr;
    // Has to see the key before its dots are stripped, or ".bashrc" would be missed. For ".rs"
    // this step finds nothing, and the next one looks up "rs".
    if (const auto* found = language_for_file_name(*key)) return found;
    return language_for_name_or_extension(strip_leading_dots(*key));
}

// Stricter than language_for_name: the key is not split into path or extension, so "main.rs" finds
// nothing here.
const LanguageConfig* injection_language(std::string_view name) {
    const auto key = normalize_language_key(name);
    if (!key) return nullptr;
    if (const auto* found = language_for_name_or_extension(strip_leading_dots(*key))) return found;
    for (const auto& entry : ENTRIES) {
        // Uses the key with its leading dots, so ".bashrc" still matches after the stripped
        // "bashrc" has failed above.
        if (contains(entry.file_names, *key)) return &entry.config();
        for (const auto& prefix : entry.prefixes) {
            if (key->starts_with(prefix)) return &entry.config();
        }
    }
    return nullptr;
}

} // namespace nubex::syntax
