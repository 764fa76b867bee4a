#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubex::crash::detail {

std::array<std::uint8_t, 32> sha256(std::string_view data);
// The 64 lower-case hex digits of the digest.
std::string sha256_hex(std::string_view data);

} // namespace nubex::crash::detail
