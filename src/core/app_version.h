#pragma once

#include <string>
#include <string_view>

// The version text that update checks, crash reports and the backend's user agent announce.
namespace nubex::app_update {

// "major.minor.patch" as three unsigned decimal numbers (a leading "v" dropped, surrounding
// white space trimmed, leading zeros and a "+" sign removed); any other text comes back
// unchanged, untrimmed.
std::string normalize_version(std::string_view text);

} // namespace nubex::app_update
