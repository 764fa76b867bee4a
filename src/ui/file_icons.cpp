/*
 * Maps a file name to the asset path of its icon by trying rules from the most specific to the
 * least: whole names, then fixed names and name beginnings, then a few patterns written in code,
 * and last the part after the final dot. The first rule that hits decides, so both the order of
 * the steps and the order of the rows matter. The name is lowered once up front and the tables are
 * compared with it byte for byte, which means their keys have to be lower-case. The lookup keeps
 * no state and takes the theme as a flag; the wrapper at the end reads that flag from the global
 * theme.
 */
#include "ui/file_icons.h"

#include "kit/theme.h"

namespace nubex::ui {

namespace {

// Row shared by the table of whole names and the table of extensions. Both are scanned from the
// top and stop at the first equal key, so a second row with the same key would never be reached.
struct IconRow {
    // Lower-case, because it is compared with the lowered name: "Makefile" as a key would match
    // nothing. In the extension table it is the text after the last dot, without the dot itself.
    const char* key;
    // Must not be null: it also serves the dark theme when `dark` is null, and `pick` turns it
    // into a string_view, which has to read up to its terminator.
    const char* light;
    const char* dark; // null: the same drawing in both themes
};

// Exact file names.
constexpr IconRow exact_names[] = {
    {"dockerfile", "file-icons/docker.svg", nullptr},
    {"makefile", "file-icons/makefile.svg", nullptr},
    {"tiltfile", "file-icons/tilt.svg", nullptr},
    {"cmakelists.txt", "file-icons/cmake.svg", nullptr},
    {".clang-format", "file-icons/clangd.svg", nullptr},
    {".clang-tidy", "file-icons/clangd.svg", nullptr},
    {"compile_commands.json", "file-icons/clangd.svg", nullptr},
    {"meson.build", "file-icons/meson.svg", nullptr},
    {"meson_options.txt", "file-icons/meson.svg", nullptr},
    {"xmake.lua", "file-icons/xmake.svg", nullptr},
    {"sconstruct", "file-icons/scons.svg", nullptr},
    {"sconscript", "file-icons/scons.svg", nullptr},
    {"pom.xml", "file-icons/maven.svg", nullptr},
    {"build.gradle", "file-icons/gradle.svg", nullptr},
    {"build.gradle.kts", "file-icons/gradle.svg", nullptr},
    {"settings.gradle", "file-icons/gradle.svg", nullptr},
    {"settings.gradle.kts", "file-icons/gradle.svg", nullptr},
    {"gradle.properties", "file-icons/gradle.svg", nullptr},
    {"pubspec.yaml", "file-icons/yaml.svg", nullptr},
    {"pubspec.lock", "file-icons/yaml.svg", nullptr},
    {"analysis_options.yaml", "file-icons/yaml.svg", nullptr},
    {"nest-cli.json", "file-icons/nest.svg", nullptr},
    {"nuget.config", "file-icons/nuget.svg", nullptr},
    {"packages.config", "file-icons/nuget.svg", nullptr},
    {"packages.lock.json", "file-icons/nuget.svg", nullptr},
    {"package.json", "file-icons/nodejs.svg", nullptr},
    {".nvmrc", "file-icons/nodejs.svg", nullptr},
    {".node-version", "file-icons/nodejs.svg", nullptr},
    {"knip.json", "file-icons/knip.svg", nullptr},
    {"knip.jsonc", "file-icons/knip.svg", nullptr},
    {".editorconfig", "file-icons/editorconfig.svg", nullptr},
    {"jsconfig.json", "file-icons/jsconfig.svg", nullptr},
    {".npmrc", "file-icons/npm.svg", nullptr},
    {"package-lock.json", "file-icons/npm.svg", nullptr},
    {"npm-shrinkwrap.json", "file-icons/npm.svg", nullptr},
    {".babelrc", "file-icons/babel.svg", nullptr},
    {".swcrc", "file-icons/swc.svg", nullptr},
    {".browserslistrc", "file-icons/browserlist.svg", nullptr},
    {"browserslist", "file-icons/browserlist.svg", nullptr},
    {"lerna.json", "file-icons/lerna.svg", nullptr},
    {"typedoc.json", "file-icons/typedoc.svg", nullptr},
    {"tsdoc.json", "file-icons/tsdoc.svg", nullptr},
    {"renovate.json", "file-icons/renovate.svg", nullptr},
    {"renovate.json5", "file-icons/renovate.svg", nullptr},
    {".renovaterc", "file-icons/renovate.svg", nullptr},
    {".renovaterc.json", "file-icons/renovate.svg", nullptr},
    {".renovaterc.json5", "file-icons/renovate.svg", nullptr},
    {".yarnrc", "file-icons/yarn.svg", nullptr},
    {".yarnrc.yml", "file-icons/yarn.svg", nullptr},
    {"yarn.lock", "file-icons/yarn.svg", nullptr},
    {"pnpm-lock.yaml", "file-icons/pnpm.svg", nullptr},
    {"pnpm-workspace.yaml", "file-icons/pnpm.svg", nullptr},
    {".pnpmfile.cjs", "file-icons/pnpm.svg", nullptr},
    {".pnpmfile.js", "file-icons/pnpm.svg", nullptr},
    {".pnpmfile.mjs", "file-icons/pnpm.svg", nullptr},
    {"go.mod", "file-icons/go-mod.svg", nullptr},
    {"go.sum", "file-icons/go-mod.svg", nullptr},
    {"go.work", "file-icons/go-mod.svg", nullptr},
    {"go.work.sum", "file-icons/go-mod.svg", nullptr},
    {"claude.md", "file-icons/claude.svg", nullptr},
    {"claude.local.md", "file-icons/claude.svg", nullptr},
    {"cargo.lock", "file-icons/lock.svg", nullptr},
    {"pipfile.lock", "file-icons/lock.svg", nullptr},
    {"poetry.lock", "file-icons/poetry.svg", nullptr},
    {"uv.lock", "file-icons/uv.svg", nullptr},
    {"uv.toml", "file-icons/uv.svg", nullptr},
    {"rust-toolchain", "file-icons/rust.svg", nullptr},
    {".rprofile", "file-icons/r.svg", nullptr},
    {".bashrc", "file-icons/console.svg", nullptr},
    {".bash_profile", "file-icons/console.svg", nullptr},
    {".bash_logout", "file-icons/console.svg", nullptr},
    {".zshrc", "file-icons/console.svg", nullptr},
    {".zprofile", "file-icons/console.svg", nullptr},
    {".zshenv", "file-icons/console.svg", nullptr},
    {".zlogin", "file-icons/console.svg", nullptr},
    {".profile", "file-icons/console.svg", nullptr},
    {".envrc", "file-icons/console.svg", nullptr},
    {".env", "file-icons/tune.svg", nullptr},
    {".vimrc", "file-icons/vim.svg", nullptr},
    {"_vimrc", "file-icons/vim.svg", nullptr},
    {".gvimrc", "file-icons/vim.svg", nullptr},
    {"_gvimrc", "file-icons/vim.svg", nullptr},
    {".ideavimrc", "file-icons/vim.svg", nullptr},
    {".eslintrc", "file-icons/eslint.svg", nullptr},
    {".eslintignore", "file-icons/eslint.svg", nullptr},
    {".ruff.toml", "file-icons/ruff.svg", nullptr},
    {"ruff.toml", "file-icons/ruff.svg", nullptr},
    {".prettierrc", "file-icons/prettier.svg", nullptr},
    {".prettierignore", "file-icons/prettier.svg", nullptr},
    {"biome.json", "file-icons/biome.svg", nullptr},
    {"biome.jsonc", "file-icons/biome.svg", nullptr},
    {"composer.json", "file-icons/php.svg", nullptr},
    {"composer.lock", "file-icons/php.svg", nullptr},
    {"phpunit.xml", "file-icons/phpunit.svg", nullptr},
    {"phpunit.xml.dist", "file-icons/phpunit.svg", nullptr},
    {"phpstan.neon", "file-icons/phpstan.svg", nullptr},
    {"phpstan.neon.dist", "file-icons/phpstan.svg", nullptr},
    {".php-cs-fixer.php", "file-icons/php-cs-fixer.svg", nullptr},
    {".php-cs-fixer.dist.php", "file-icons/php-cs-fixer.svg", nullptr},
    {"gemfile.lock", "file-icons/gemfile.svg", nullptr},
    {".rubocop.yml", "file-icons/rubocop.svg", nullptr},
    {".rubocop_todo.yml", "file-icons/rubocop.svg", nullptr},
    {".rspec", "file-icons/rspec.svg", nullptr},
    {".postcssrc", "file-icons/postcss.svg", nullptr},
    {"dependabot.yml", "file-icons/dependabot.svg", nullptr},
    {"dependabot.yaml", "file-icons/dependabot.svg", nullptr},
    {"nx.json", "file-icons/nx.svg", nullptr},
    {"angular.json", "file-icons/angular.svg", nullptr},
    {"nodemon.json", "file-icons/nodemon.svg", nullptr},
    {".nodemonrc", "file-icons/nodemon.svg", nullptr},
    {"ecosystem.json", "file-icons/pm2-ecosystem.svg", nullptr},
    {"ecosystem.yml", "file-icons/pm2-ecosystem.svg", nullptr},
    {"ecosystem.yaml", "file-icons/pm2-ecosystem.svg", nullptr},
    {"schema.prisma", "file-icons/prisma.svg", nullptr},
    {".oxlintrc.json", "file-icons/oxc.svg", nullptr},
    {".oxfmtrc.json", "file-icons/oxc.svg", nullptr},
    {".oxfmtrc.jsonc", "file-icons/oxc.svg", nullptr},
    {".terraformrc", "file-icons/terraform.svg", nullptr},
    {"terraform.rc", "file-icons/terraform.svg", nullptr},
    {"license", "file-icons/license.svg", nullptr},
    {"copying", "file-icons/license.svg", nullptr},
    {"unlicense", "file-icons/license.svg", nullptr},
    {"licence", "file-icons/license.svg", nullptr},
    {"build.zig", "file-icons/zig.svg", nullptr},
    {"build.zig.zon", "file-icons/zig.svg", nullptr},
};

// Extensions.
constexpr IconRow extensions[] = {
    {"astro", "file-icons/astro.svg", nullptr},
    {"c", "file-icons/c.svg", nullptr},
    {"h", "file-icons/c.svg", nullptr},
    {"clj", "file-icons/clojure.svg", nullptr},
    {"cljc", "file-icons/clojure.svg", nullptr},
    {"cljs", "file-icons/clojure.svg", nullptr},
    {"edn", "file-icons/clojure.svg", nullptr},
    {"cmake", "file-icons/cmake.svg", nullptr},
    {"bash", "file-icons/console.svg", nullptr},
    {"fish", "file-icons/console.svg", nullptr},
    {"sh", "file-icons/console.svg", nullptr},
    {"zsh", "file-icons/console.svg", nullptr},
    {"c++", "file-icons/cpp.svg", nullptr},
    {"cc", "file-icons/cpp.svg", nullptr},
    {"ccm", "file-icons/cpp.svg", nullptr},
    {"cp", "file-icons/cpp.svg", nullptr},
    {"cpp", "file-icons/cpp.svg", nullptr},
    {"cppm", "file-icons/cpp.svg", nullptr},
    {"cxx", "file-icons/cpp.svg", nullptr},
    {"cxxm", "file-icons/cpp.svg", nullptr},
    {"h++", "file-icons/cpp.svg", nullptr},
    {"hh", "file-icons/cpp.svg", nullptr},
    {"hpp", "file-icons/cpp.svg", nullptr},
    {"hxx", "file-icons/cpp.svg", nullptr},
    {"inl", "file-icons/cpp.svg", nullptr},
    {"ipp", "file-icons/cpp.svg", nullptr},
    {"ixx", "file-icons/cpp.svg", nullptr},
    {"tpp", "file-icons/cpp.svg", nullptr},
    {"cs", "file-icons/csharp.svg", nullptr},
    {"csproj", "file-icons/csharp.svg", nullptr},
    {"csx", "file-icons/csharp.svg", nullptr},
    {"css", "file-icons/css.svg", nullptr},
    {"dart", "file-icons/dart.svg", nullptr},
    {"ex", "file-icons/elixir.svg", nullptr},
    {"exs", "file-icons/elixir.svg", nullptr},
    {"eot", "file-icons/font.svg", nullptr},
    {"fon", "file-icons/font.svg", nullptr},
    {"otf", "file-icons/font.svg", nullptr},
    {"ttf", "file-icons/font.svg", nullptr},
    {"woff", "file-icons/font.svg", nullptr},
    {"woff2", "file-icons/font.svg", nullptr},
    {"go", "file-icons/go.svg", nullptr},
    {"hs", "file-icons/haskell.svg", nullptr},
    {"lhs", "file-icons/haskell.svg", nullptr},
    {"htm", "file-icons/html.svg", nullptr},
    {"html", "file-icons/html.svg", nullptr},
    {"avif", "file-icons/image.svg", nullptr},
    {"bmp", "file-icons/image.svg", nullptr},
    {"gif", "file-icons/image.svg", nullptr},
    {"heic", "file-icons/image.svg", nullptr},
    {"heif", "file-icons/image.svg", nullptr},
    {"ico", "file-icons/image.svg", nullptr},
    {"jpeg", "file-icons/image.svg", nullptr},
    {"jpg", "file-icons/image.svg", nullptr},
    {"png", "file-icons/image.svg", nullptr},
    {"tif", "file-icons/image.svg", nullptr},
    {"tiff", "file-icons/image.svg", nullptr},
    {"webp", "file-icons/image.svg", nullptr},
    {"jar", "file-icons/jar.svg", nullptr},
    {"java", "file-icons/java.svg", nullptr},
    {"cjs", "file-icons/javascript.svg", nullptr},
    {"js", "file-icons/javascript.svg", nullptr},
    {"jsx", "file-icons/javascript.svg", nullptr},
    {"mjs", "file-icons/javascript.svg", nullptr},
    {"json", "file-icons/json.svg", nullptr},
    {"jsonc", "file-icons/json.svg", nullptr},
    {"jl", "file-icons/julia.svg", nullptr},
    {"kt", "file-icons/kotlin.svg", nullptr},
    {"kts", "file-icons/kotlin.svg", nullptr},
    {"log", "file-icons/log.svg", nullptr},
    {"lua", "file-icons/lua.svg", nullptr},
    {"md", "file-icons/markdown.svg", nullptr},
    {"mdx", "file-icons/markdown.svg", nullptr},
    {"ml", "file-icons/ocaml.svg", nullptr},
    {"mli", "file-icons/ocaml.svg", nullptr},
    {"mll", "file-icons/ocaml.svg", nullptr},
    {"mly", "file-icons/ocaml.svg", nullptr},
    {"opam", "file-icons/ocaml.svg", nullptr},
    {"pdf", "file-icons/pdf.svg", nullptr},
    {"php", "file-icons/php.svg", nullptr},
    {"phtml", "file-icons/php.svg", nullptr},
    {"py", "file-icons/python.svg", nullptr},
    {"r", "file-icons/r.svg", nullptr},
    {"rb", "file-icons/ruby.svg", nullptr},
    {"rs", "file-icons/rust.svg", nullptr},
    {"sass", "file-icons/sass.svg", nullptr},
    {"scss", "file-icons/sass.svg", nullptr},
    {"sbt", "file-icons/scala.svg", nullptr},
    {"sc", "file-icons/scala.svg", nullptr},
    {"scala", "file-icons/scala.svg", nullptr},
    {"scm", "file-icons/scheme.svg", nullptr},
    {"sql", "file-icons/sql.svg", nullptr},
    {"svelte", "file-icons/svelte.svg", nullptr},
    {"svg", "file-icons/svg.svg", nullptr},
    {"swift", "file-icons/swift.svg", nullptr},
    {"tf", "file-icons/terraform.svg", nullptr},
    {"tfvars", "file-icons/terraform.svg", nullptr},
    {"toml", "file-icons/toml/light.svg", "file-icons/toml/dark.svg"},
    {"cts", "file-icons/typescript.svg", nullptr},
    {"mts", "file-icons/typescript.svg", nullptr},
    {"ts", "file-icons/typescript.svg", nullptr},
    {"tsx", "file-icons/typescript.svg", nullptr},
    {"sln", "file-icons/visualstudio.svg", nullptr},
    {"vue", "file-icons/vue.svg", nullptr},
    {"xaml", "file-icons/xaml.svg", nullptr},
    {"xml", "file-icons/xml.svg", nullptr},
    {"yaml", "file-icons/yaml.svg", nullptr},
    {"yml", "file-icons/yaml.svg", nullptr},
    {"zig", "file-icons/zig.svg", nullptr},
    {"7z", "file-icons/zip.svg", nullptr},
    {"bz2", "file-icons/zip.svg", nullptr},
    {"gz", "file-icons/zip.svg", nullptr},
    {"rar", "file-icons/zip.svg", nullptr},
    {"tar", "file-icons/zip.svg", nullptr},
    {"tgz", "file-icons/zip.svg", nullptr},
    {"xz", "file-icons/zip.svg", nullptr},
    {"zip", "file-icons/zip.svg", nullptr},
};

// Fixed names ("name") and name beginnings ("name…" written as a trailing '*').
struct PrefixRow {
    // An initializer_list only points at its array and does not own it. The rows below are
    // brace-initialized in place inside a table of static lifetime, so their arrays live as long
    // as the table. A row built as a local and copied out would be left pointing at a dead array.
    std::initializer_list<const char*> keys;
    const char* light;
    // Null has the same meaning as in IconRow: the light drawing is used in both themes.
    const char* dark;
};

// Reached only by names the exact table did not take, and tried before any extension, so
// "vite.config.ts" gets the vite drawing and not the TypeScript one. The beginnings keep their
// dot: "tsconfig.*" takes "tsconfig.json" and "tsconfig.build.json", but not "tsconfig" or
// "tsconfig-base.json". They also ignore what follows, so "license.md" is shown as a license and
// not as markdown.
const PrefixRow fixed_names[] = {
    {{".git", ".gitkeep", ".gitignore", ".gitconfig", ".gitmodules", ".gitattributes"}, "file-icons/git.svg", nullptr},
    {{"vite.config.*"}, "file-icons/vite.svg", nullptr},
    {{"astro.config.*"}, "file-icons/astro-config.svg", nullptr},
    {{"jsr.json"}, "file-icons/jsr/light.svg", "file-icons/jsr/dark.svg"},
    {{"copilot-instructions.md"}, "file-icons/copilot/light.svg", "file-icons/copilot/dark.svg"},
    {{"next.config.*"}, "file-icons/next/light.svg", "file-icons/next/dark.svg"},
    {{"tsconfig.*"}, "file-icons/tsconfig.svg", nullptr},
    {{".eslintrc.*", "eslint.config.*"}, "file-icons/eslint.svg", nullptr},
    {{".env.*"}, "file-icons/tune.svg", nullptr},
    {{".prettierrc.*", "prettier.config.*"}, "file-icons/prettier.svg", nullptr},
    {{"babel.config.*"}, "file-icons/babel.svg", nullptr},
    {{"tailwind.config.*"}, "file-icons/tailwindcss.svg", nullptr},
    {{".postcssrc.*", "postcss.config.*"}, "file-icons/postcss.svg", nullptr},
    {{"knip.*"}, "file-icons/knip.svg", nullptr},
    {{"bun.lock", "bun.lockb", "bunfig.toml"}, "file-icons/bun/light.svg", "file-icons/bun/dark.svg"},
    {{"nginx.conf", ".nginx.conf", "nginx.*"}, "file-icons/nginx.svg", nullptr},
    {{"netlify.toml"}, "file-icons/netlify/light.svg", "file-icons/netlify/dark.svg"},
    {{"uno.config.*", "unocss.config.*"}, "file-icons/unocss.svg", nullptr},
    {{".stylelintrc.*", "stylelint.config.*"}, "file-icons/stylelint.svg", nullptr},
    {{"vitest.config.*", "vitest.workspace.*"}, "file-icons/vitest.svg", nullptr},
    {{"jest.config.*", "jest.setup.*", "jest.preset.*"}, "file-icons/jest.svg", nullptr},
    {{"playwright.config.*"}, "file-icons/playwright.svg", nullptr},
    {{"cypress.config.*"}, "file-icons/cypress.svg", nullptr},
    {{"rollup.config.*"}, "file-icons/rollup.svg", nullptr},
    {{"commitlint.config.*"}, "file-icons/commitlint.svg", nullptr},
    {{"ecosystem.config.*"}, "file-icons/pm2-ecosystem.svg", nullptr},
    {{"nuxt.config.*"}, "file-icons/nuxt.svg", nullptr},
    {{"drizzle.config.*"}, "file-icons/drizzle.svg", nullptr},
    {{"prisma.config.*"}, "file-icons/prisma.svg", nullptr},
    {{".oxlintrc.*", "oxlint.config.*", ".oxfmtrc.*", "oxfmt.config.*"}, "file-icons/oxc.svg", nullptr},
    {{"license.*", "licence.*", "copying.*"}, "file-icons/license.svg", nullptr},
};

// Chooses between the two drawings of a row and falls back to the light one when the row has no
// dark one. With `is_dark` true, the "toml" row gives "file-icons/toml/dark.svg", while the "py"
// row, whose dark is null, still gives "file-icons/python.svg". The view points at the table's
// string literal, so it stays valid after the call.
std::string_view pick(const char* light, const char* dark, bool is_dark) {
    return (is_dark && dark) ? dark : light;
}

// Tests one rule of the fixed names against an already lowered name. Only a '*' at the very end is
// special; anywhere else it would be compared as a plain character.
bool rule_matches(std::string_view rule, std::string_view name) {
    // Drops the star and compares the rest as a beginning: "tsconfig.*" has 10 characters, so the
    // first 9, "tsconfig.", must open the name. Nothing has to follow them. A rule of "*" alone
    // would leave an empty beginning, match every name and cut off all the steps after it.
    if (rule.ends_with('*')) return name.starts_with(rule.substr(0, rule.size() - 1));
    return name == rule;
}

} // namespace

// Expects a bare file name: given "src/Dockerfile" the whole-name rules would compare the folder
// too and miss. The result refers to string literals and never to the lowered copy, so callers may
// keep it. An empty name passes through every step without a hit and gives nothing.
std::optional<std::string_view> lookup_file_icon(const QString& file_name, bool dark) {
    // Kept in a named local because `name` and `extension` below are views into it; a temporary
    // would be gone before the first comparison.
    const std::string lowered = file_name.toLower().toStdString();
    const std::string_view name = lowered;
    // Goes first so that a known whole name beats the kind its extension suggests: "package.json"
    // gets the Node.js drawing rather than the JSON one, and "build.gradle.kts" the Gradle one
    // rather than Kotlin's.
    for (const auto& row : exact_names)
        if (name == row.key) return pick(row.light, row.dark, dark);
    // Rows from top to bottom, and within a row its rules from left to right; the first match
    // returns, so a broad rule placed higher would hide a narrower one below it.
    for (const auto& row : fixed_names)
        for (const char* rule : row.keys)
            if (rule_matches(rule, name)) return pick(row.light, row.dark, dark);
    // webpack.*, when the name also holds ".config." anywhere.
    if (name.starts_with("webpack.") && name.find(".config.") != std::string_view::npos)
        return "file-icons/webpack.svg";
    // Has to come before the split at the last dot, which would see only "ts" in "index.d.ts" and
    // answer with the plain TypeScript drawing.
    if (name.ends_with(".d.ts")) return "file-icons/typescript-def.svg";
    // The extension table has no "zon" row, so a name such as "deps.zig.zon" would otherwise end
    // without an icon.
    if (name.ends_with(".zig.zon")) return "file-icons/zig.svg";
    // The last dot counts: in "archive.tar.gz" it is at offset 11, which leaves "gz" as the
    // extension and "tar" unused.
    const auto dot = name.rfind('.');
    // A dot at offset 0 marks a hidden file, not an extension, so a file called just ".json" does
    // not get the JSON drawing.
    const bool has_extension = dot != std::string_view::npos && dot != 0;
    // The guard matters for names without a dot: npos + 1 wraps to 0, and a file called "go" would
    // then count as its own extension. A name ending in a dot, such as "notes.", gives an empty
    // extension, which equals no key.
    const std::string_view extension = has_extension ? name.substr(dot + 1) : std::string_view();
    // This kind has separate drawings for the two themes but is matched here instead of through a
    // table row, so its paths are chosen directly and not by `pick`.
    if (name == ".terraform.lock.hcl" || (has_extension && extension == "hcl"))
        return dark ? "file-icons/hcl/dark.svg" : "file-icons/hcl/light.svg";
    // Names like "readme" or an unlisted dotfile stop here; the file search then shows its generic
    // "icons/file.svg".
    if (!has_extension) return std::nullopt;
    // The whole extension must be equal, so "c" does not catch "cpp", and "c++" needs no escaping.
    for (const auto& row : extensions)
        if (extension == row.key) return pick(row.light, row.dark, dark);
    // An extension without a row, such as "txt", is a normal outcome and not an error; callers
    // need a fallback of their own.
    return std::nullopt;
}

// The theme is read at each call, so a path obtained earlier does not follow a later switch
// between light and dark; it has to be asked for again.
std::optional<QString> file_icon_for_path(const QString& file_name) {
    const auto icon = lookup_file_icon(file_name, kit::Theme::global().is_dark());
    if (!icon) return std::nullopt;
    // The size is passed because a string_view does not promise a terminator. Latin-1 is enough
    // since the asset paths are plain ASCII, and the QString holds its own copy of the characters.
    return QString::fromLatin1(icon->data(), static_cast<qsizetype>(icon->size()));
}

} // namespace nubex::ui
