/*
 * Decides from the environment whether the development profile is on and builds the program's
 * folder paths. Each path is derived from the one above it, so a missing root passes through as
 * none; nothing here creates a folder or checks that it exists.
 */
#include "core/profile.h"

#include <cstdlib>
#include <string_view>

#include "core/utf8.h"

namespace nubex::profile {

bool is_dev_value(const char* value) {
    if (!value || !utf8::is_valid(value)) return false;
    const std::string_view v = utf8::trim_whitespace(value);
    const auto equals_ascii_ci = [&](std::string_view word) {
        if (v.size() != word.size()) return false;
        for (std::size_t i = 0; i < v.size(); ++i) {
            char c = v[i];
            // Only the value is lower-cased, so `word` must be given in lower case.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    return equals_ascii_ci("dev") || equals_ascii_ci("development");
}

bool is_dev() { return is_dev_value(std::getenv("NUBEX_PROFILE")); }

std::optional<std::filesystem::path> user_config_root() {
    // An empty or relative value counts as unset, and HOME is tried next.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        return std::filesystem::path(xdg);
    }
    if (const char* home = std::getenv("HOME"); home && *home == '/') {
        return std::filesystem::path(home) / ".config";
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> config_directory() {
    auto root = user_config_root();
    if (!root) return std::nullopt;
    return *root / (is_dev() ? "nubex.dev" : "nubex");
}

std::optional<std::filesystem::path> updates_directory() {
    auto config = config_directory();
    if (!config) return std::nullopt;
    return *config / "updates";
}

} // namespace nubex::profile
