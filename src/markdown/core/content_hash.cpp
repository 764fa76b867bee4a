/*
 * Hashes a sequence of fields as one byte stream, so keys can be built piece by piece. Every field
 * ends up in bytes(), which packs eight bytes into a word and mixes each full word into the four
 * state variables. The order of calls is part of the result.
 */
#include "markdown/core/content_hash.h"

namespace nubex::markdown {
namespace {

constexpr std::uint64_t rotl(std::uint64_t x, int b) {
    // b must lie between 1 and 63, since a shift by 64 is undefined.
    return (x << b) | (x >> (64 - b));
}

inline void sip_round(std::uint64_t& v0, std::uint64_t& v1, std::uint64_t& v2, std::uint64_t& v3) {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
}

} // namespace

void ContentHasher::compress(std::uint64_t m) {
    v3_ ^= m;
    sip_round(v0_, v1_, v2_, v3_);
    v0_ ^= m;
}

ContentHasher& ContentHasher::bytes(std::string_view data) {
    for (const char c : data) {
        // The unsigned cast keeps bytes from 0x80 up from sign-extending over the rest of the
        // word.
        tail_ |= static_cast<std::uint64_t>(static_cast<unsigned char>(c)) << (8 * tail_bytes_);
        if (++tail_bytes_ == 8) {
            compress(tail_);
            tail_ = 0;
            tail_bytes_ = 0;
        }
    }
    length_ += data.size();
    return *this;
}

ContentHasher& ContentHasher::text(std::string_view value) {
    bytes(value);
    // 0xFF cannot occur in UTF-8, so "ab", "c" and "a", "bc" hash as different streams.
    return bytes(std::string_view("\xff", 1));
}

ContentHasher& ContentHasher::number(std::uint64_t value) {
    char le[8];
    for (int i = 0; i < 8; ++i)
        le[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes(std::string_view(le, 8));
}

ContentHasher& ContentHasher::optional_text(const std::optional<std::string>& value) {
    // The presence word sets an absent text apart from an empty one.
    number(value ? 1 : 0);
    if (value) text(*value);
    return *this;
}

std::uint64_t ContentHasher::finish() const {
    // Working on copies leaves the hasher usable for more fields.
    std::uint64_t v0 = v0_, v1 = v1_, v2 = v2_, v3 = v3_;
    // The tail holds at most seven bytes, so the top byte is free for the length modulo 256.
    const std::uint64_t b = (length_ << 56) | tail_;
    v3 ^= b;
    sip_round(v0, v1, v2, v3);
    v0 ^= b;
    v2 ^= 0xff;
    for (int i = 0; i < 3; ++i)
        sip_round(v0, v1, v2, v3);
    return v0 ^ v1 ^ v2 ^ v3;
}

std::uint64_t content_hash(std::string_view text) {
    return ContentHasher().text(text).finish();
}

} // namespace nubex::markdown
