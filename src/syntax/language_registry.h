#pragma once

#include "syntax/language_config.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nubex::syntax {

// One row of the language registry. Lists are lower case; extensions have no dot.
struct LanguageEntry {
    std::span<const std::string_view> names;
    std::span<const std::string_view> extensions;
    std::span<const std::string_view> file_names;
    std::span<const std::string_view> prefixes;
    std::size_t index = 0; // row position, 0-based

    // Builds the row's configuration on the first call (once, even when several threads
    // ask together) and returns the same shared configuration on every call.
    const LanguageConfig& config() const;
};

// The registry rows in search order.
std::span<const LanguageEntry> language_entries();

// The lookups never fail: they return the row's shared configuration, or null when nothing
// matches (the text is then shown plain). They may run on any thread.

// For a language name, alias, file name or code-fence info string ("rust", "{.python}").
const LanguageConfig* language_for_name(std::string_view name);

// For a file path.
const LanguageConfig* language_for_path(std::string_view path);

// The configuration name of language_for_path, or absent.
std::optional<std::string> language_name_for_path(std::string_view path);

// Resolves the name of an injected language during a highlight run.
const LanguageConfig* injection_language(std::string_view name);

// Trims white space and surrounding braces and lower-cases ASCII letters; absent when
// nothing is left.
std::optional<std::string> normalize_language_key(std::string_view text);

// Exact match of a token against the rows' names, then extensions, row by row.
const LanguageConfig* language_for_name_or_extension(std::string_view token);

// Exact match of a path's last component against file names and prefixes, then its
// extension as a name or extension. Callers lower-case first.
const LanguageConfig* language_for_file_name(std::string_view path);

} // namespace nubex::syntax
