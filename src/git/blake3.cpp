#include "git/blake3.h"

#include <cstring>

namespace nubex::git {

namespace {

constexpr std::array<uint32_t, 8> IV = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                        0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
constexpr uint32_t CHUNK_START = 1;
constexpr uint32_t CHUNK_END = 2;
constexpr uint32_t PARENT = 4;
constexpr uint32_t ROOT = 8;
constexpr size_t BLOCK_LEN = 64;
constexpr size_t CHUNK_LEN = 1024;
constexpr std::array<size_t, 16> MSG_PERMUTATION = {2, 6, 3, 10, 7, 0, 4, 13,
                                                    1, 11, 12, 5, 9, 14, 15, 8};

inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

inline void g(std::array<uint32_t, 16>& s, size_t a, size_t b, size_t c, size_t d, uint32_t mx,
              uint32_t my) {
    s[a] = s[a] + s[b] + mx;
    s[d] = rotr(s[d] ^ s[a], 16);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 12);
    s[a] = s[a] + s[b] + my;
    s[d] = rotr(s[d] ^ s[a], 8);
    s[c] = s[c] + s[d];
    s[b] = rotr(s[b] ^ s[c], 7);
}

void round_fn(std::array<uint32_t, 16>& s, const std::array<uint32_t, 16>& m) {
    g(s, 0, 4, 8, 12, m[0], m[1]);
    g(s, 1, 5, 9, 13, m[2], m[3]);
    g(s, 2, 6, 10, 14, m[4], m[5]);
    g(s, 3, 7, 11, 15, m[6], m[7]);
    g(s, 0, 5, 10, 15, m[8], m[9]);
    g(s, 1, 6, 11, 12, m[10], m[11]);
    g(s, 2, 7, 8, 13, m[12], m[13]);
    g(s, 3, 4, 9, 14, m[14], m[15]);
}

std::array<uint32_t, 16> compress(const std::array<uint32_t, 8>& cv,
                                  const std::array<uint32_t, 16>& block_words, uint64_t counter,
                                  uint32_t block_len, uint32_t flags) {
    std::array<uint32_t, 16> s = {cv[0], cv[1], cv[2], cv[3], cv[4], cv[5], cv[6], cv[7],
                                  IV[0], IV[1], IV[2], IV[3],
                                  static_cast<uint32_t>(counter),
                                  static_cast<uint32_t>(counter >> 32), block_len, flags};
    std::array<uint32_t, 16> m = block_words;
    for (int r = 0; r < 7; ++r) {
        round_fn(s, m);
        if (r < 6) {
            std::array<uint32_t, 16> p;
            for (size_t i = 0; i < 16; ++i) p[i] = m[MSG_PERMUTATION[i]];
            m = p;
        }
    }
    for (size_t i = 0; i < 8; ++i) {
        s[i] ^= s[i + 8];
        s[i + 8] ^= cv[i];
    }
    return s;
}

std::array<uint32_t, 16> words_of(const std::array<uint8_t, 64>& block) {
    std::array<uint32_t, 16> w;
    for (size_t i = 0; i < 16; ++i) {
        w[i] = static_cast<uint32_t>(block[4 * i]) | (static_cast<uint32_t>(block[4 * i + 1]) << 8) |
               (static_cast<uint32_t>(block[4 * i + 2]) << 16) |
               (static_cast<uint32_t>(block[4 * i + 3]) << 24);
    }
    return w;
}

std::array<uint32_t, 8> first8(const std::array<uint32_t, 16>& s) {
    return {s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7]};
}

// The input of a compression still to be made: the root node is compressed with ROOT.
struct Output {
    std::array<uint32_t, 8> cv;
    std::array<uint32_t, 16> block_words;
    uint64_t counter;
    uint32_t block_len;
    uint32_t flags;
};

Output parent_output(const std::array<uint32_t, 8>& left, const std::array<uint32_t, 8>& right) {
    std::array<uint32_t, 16> words;
    for (size_t i = 0; i < 8; ++i) {
        words[i] = left[i];
        words[i + 8] = right[i];
    }
    return Output{IV, words, 0, BLOCK_LEN, PARENT};
}

} // namespace

Blake3::Blake3() { chunk_.cv = IV; }

void Blake3::add_chunk_cv(std::array<uint32_t, 8> cv, uint64_t total_chunks) {
    // Merge completed subtrees: one merge per trailing zero bit of the chunk count.
    while ((total_chunks & 1) == 0) {
        const Output out = parent_output(cv_stack_[--cv_stack_len_], cv);
        cv = first8(compress(out.cv, out.block_words, out.counter, out.block_len, out.flags));
        total_chunks >>= 1;
    }
    cv_stack_[cv_stack_len_++] = cv;
}

void Blake3::update(std::string_view data) {
    const auto* p = reinterpret_cast<const uint8_t*>(data.data());
    size_t len = data.size();
    while (len > 0) {
        const size_t chunk_used = static_cast<size_t>(chunk_.blocks_compressed) * BLOCK_LEN + chunk_.block_len;
        if (chunk_used == CHUNK_LEN) {
            // The chunk is full and more input follows: finish it as a non-root chunk.
            const uint32_t flags = CHUNK_END | (chunk_.blocks_compressed == 0 ? CHUNK_START : 0);
            const auto cv = first8(compress(chunk_.cv, words_of(chunk_.block), chunk_.counter,
                                            chunk_.block_len, flags));
            const uint64_t total = chunk_.counter + 1;
            add_chunk_cv(cv, total);
            chunk_ = ChunkState{};
            chunk_.cv = IV;
            chunk_.counter = total;
            continue;
        }
        if (chunk_.block_len == BLOCK_LEN) {
            const uint32_t flags = chunk_.blocks_compressed == 0 ? CHUNK_START : 0;
            chunk_.cv = first8(compress(chunk_.cv, words_of(chunk_.block), chunk_.counter,
                                        BLOCK_LEN, flags));
            ++chunk_.blocks_compressed;
            chunk_.block.fill(0);
            chunk_.block_len = 0;
        }
        const size_t take = std::min(len, BLOCK_LEN - chunk_.block_len);
        std::memcpy(chunk_.block.data() + chunk_.block_len, p, take);
        chunk_.block_len = static_cast<uint8_t>(chunk_.block_len + take);
        p += take;
        len -= take;
    }
}

std::array<uint8_t, 32> Blake3::finalize() const {
    const uint32_t chunk_flags = CHUNK_END | (chunk_.blocks_compressed == 0 ? CHUNK_START : 0);
    Output out{chunk_.cv, words_of(chunk_.block), chunk_.counter, chunk_.block_len, chunk_flags};
    for (size_t i = cv_stack_len_; i-- > 0;) {
        const auto cv = first8(compress(out.cv, out.block_words, out.counter, out.block_len, out.flags));
        out = parent_output(cv_stack_[i], cv);
    }
    const auto s = compress(out.cv, out.block_words, out.counter, out.block_len, out.flags | ROOT);
    std::array<uint8_t, 32> hash;
    for (size_t i = 0; i < 8; ++i) {
        hash[4 * i] = static_cast<uint8_t>(s[i]);
        hash[4 * i + 1] = static_cast<uint8_t>(s[i] >> 8);
        hash[4 * i + 2] = static_cast<uint8_t>(s[i] >> 16);
        hash[4 * i + 3] = static_cast<uint8_t>(s[i] >> 24);
    }
    return hash;
}

std::array<uint8_t, 32> blake3(std::string_view data) {
    Blake3 h;
    h.update(data);
    return h.finalize();
}

std::string blake3_hex(std::string_view data) {
    static const char digits[] = "0123456789abcdef";
    const auto hash = blake3(data);
    std::string out(64, '0');
    for (size_t i = 0; i < 32; ++i) {
        out[2 * i] = digits[hash[i] >> 4];
        out[2 * i + 1] = digits[hash[i] & 15];
    }
    return out;
}

} // namespace nubex::git
