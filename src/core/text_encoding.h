#pragma once

#include <optional>
#include <string>
#include <string_view>

// Texts stored in an encoding their container names, such as a Git commit whose "encoding"
// header says its message is ISO-8859-1.
namespace nubex::text_encoding {

// `bytes` read in `encoding` (a name as git and iconv take it: "ISO-8859-1", "latin1",
// "Shift_JIS", "windows-1252", "UTF-8", ...) and given as UTF-8; none when the encoding is not
// known or the bytes are not valid in it.
std::optional<std::string> to_utf8(std::string_view bytes, std::string_view encoding);

} // namespace nubex::text_encoding
