/*
 * Writes each byte as two digits, high half first, into a string sized beforehand: 0x4F becomes
 * "4f".
 */
#include "core/hex.h"

namespace nubex {

std::string to_hex(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out(2 * bytes.size(), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out[2 * i] = DIGITS[bytes[i] >> 4];
        out[2 * i + 1] = DIGITS[bytes[i] & 15];
    }
    return out;
}

} // namespace nubex
