#pragma once

#include "core/error.h"

#include <string>
#include <string_view>

namespace nubex {

// Decodes standard base64 (RFC 4648 alphabet with "+" and "/") strictly: "=" padding
// to a multiple of four characters, canonical padding, zero trailing bits, and no line
// breaks, blanks or other characters. The bytes come back in a std::string.
[[nodiscard]] Result<std::string> decode_base64_strict(std::string_view text);

} // namespace nubex
