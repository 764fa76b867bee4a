#pragma once

#include <filesystem>
#include <optional>

// The program's profile and where it keeps its files.
namespace nubex::profile {

// True when `value` (NUBEX_PROFILE's text) is valid UTF-8 and, trimmed of white space and
// lower-cased, reads "dev" or "development". Allocates nothing, so crash handlers may call it.
bool is_dev_value(const char* value);

// The development profile, read afresh from NUBEX_PROFILE on every call.
bool is_dev();

// The user's configuration folder: $XDG_CONFIG_HOME, else $HOME/.config; none when neither
// gives an absolute path.
std::optional<std::filesystem::path> user_config_root();

// "nubex" or "nubex.dev" under the configuration root, or none without a root.
std::optional<std::filesystem::path> config_directory();

// "updates" in the configuration folder: where downloaded update packages are kept.
std::optional<std::filesystem::path> updates_directory();

} // namespace nubex::profile
