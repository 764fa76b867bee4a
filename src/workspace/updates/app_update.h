#pragma once

#include <string>
#include <string_view>

// The update flow's rules that need no UI: version texts, update state and the download.
namespace nubex::workspace::app_update {

// The version text of update checks and crash reports: "major.minor.patch" as three unsigned
// decimal numbers (a leading "v" dropped, surrounding white space trimmed, leading zeros and a
// "+" sign removed); any other text comes back unchanged, untrimmed.
std::string normalize_version(std::string_view text);

} // namespace nubex::workspace::app_update
