#pragma once

#include <string_view>

namespace nubex::markdown {

// The code host's web address (host name). Permalinks must name it, issue references link to it
// and pasted user attachments are recognised by its prefix.
inline constexpr std::string_view CODE_HOST = "github.com";

} // namespace nubex::markdown
