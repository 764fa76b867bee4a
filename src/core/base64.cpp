/*
 * Decodes base64 through a 256-entry table built at compile time, gathering six bits per symbol
 * and emitting a byte whenever eight are there. Length and padding are settled before the loop,
 * leftover bits after it, and the first violation ends the decoding with an error.
 */
#include "core/base64.h"

#include <array>

namespace nubex {

namespace {

constexpr std::array<signed char, 256> make_table() {
    std::array<signed char, 256> t{};
    // -1 marks a byte outside the alphabet, since 0 is the value of "A".
    for (auto& v : t)
        v = -1;
    constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i)
        t[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
    return t;
}

constexpr auto TABLE = make_table();

std::unexpected<Error> invalid_byte(unsigned char byte, std::size_t offset) {
    return fail("Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) +
                    ".",
                "base64");
}

} // namespace

Result<std::string> decode_base64_strict(std::string_view text) {
    if (text.size() % 4 != 0) return fail("Invalid input length.", "base64");
    std::size_t padding = 0;
    // At most two "=" count as padding; a third, as in "A===", reaches the loop and is refused
    // there.
    if (!text.empty() && text.back() == '=')
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    const std::size_t data_end = text.size() - padding;

    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < data_end; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const signed char value = TABLE[byte];
        if (value < 0) {
            if (byte == '=') return fail("Invalid padding", "base64");
            return invalid_byte(byte, i);
        }
        // Bits already emitted stay in acc and shift out at the top; only the low `bits` bits
        // still matter.
        acc = (acc << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xFF);
        }
    }
    // Padding must complete the last quantum exactly, and the bits it leaves over must be 0.
    if ((padding == 1 && bits != 2) || (padding == 2 && bits != 4))
        return fail("Invalid padding", "base64");
    // "QQ==" leaves four zero bits after the byte 0x41; "QR==" would give the same byte but leaves
    // 0001, so it is refused.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0) {
        const std::size_t last = data_end - 1;
        return fail("Invalid last symbol " +
                        std::to_string(static_cast<unsigned char>(text[last])) + ", offset " +
                        std::to_string(last) + ".",
                    "base64");
    }
    return out;
}

} // namespace nubex
