#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace nubex {

// Two lower-case hexadecimal digits for each byte, in order: digests and object ids as text.
std::string to_hex(std::span<const std::uint8_t> bytes);

} // namespace nubex
