/*
 * Computes 32-byte BLAKE3 hashes, incrementally or in one call. Input gathers in a 64-byte block
 * buffer; full blocks are compressed into the chaining value of the current 1024-byte chunk, and
 * finished chunks are merged pairwise into subtrees kept on a stack. A full block or chunk waits
 * until more input arrives, because the last one needs other flags. finalize folds the waiting
 * block with the stack into the root and changes no member, so more input may follow it.
 */
#include "git/blake3.h"

#include "core/hex.h"

#include <cstring>

namespace nubex::git {

namespace {

constexpr std::array<uint32_t, 8> IV = {0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A,
                                        0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19};
// Single bits, so they can be combined: the only block of a short input gets CHUNK_START,
// CHUNK_END and ROOT, which is 1 + 2 + 8 = 11.
constexpr uint32_t CHUNK_START = 1;
constexpr uint32_t CHUNK_END = 2;
constexpr uint32_t PARENT = 4;
constexpr uint32_t ROOT = 8;
constexpr size_t BLOCK_LEN = 64;
constexpr size_t CHUNK_LEN = 1024;
constexpr std::array<size_t, 16> MSG_PERMUTATION = {2, 6, 3, 10, 7, 0, 4, 13,
                                                    1, 11, 12, 5, 9, 14, 15, 8};

// n must be 1 to 31, as a shift by 32 is undefined; g passes 16, 12, 8 and 7.
inline uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// The message word order of each of the seven rounds: the permutation applied 0..6 times,
// worked out once so a round reads its words directly.
constexpr std::array<std::array<uint8_t, 16>, 7> SCHEDULE = [] {
    std::array<std::array<uint8_t, 16>, 7> schedule{};
    std::array<uint8_t, 16> order{};
    for (uint8_t i = 0; i < 16; ++i) order[i] = i;
    for (auto& round : schedule) {
        round = order;
        std::array<uint8_t, 16> next{};
        // Permutes the previous order, not the identity: row 1 equals MSG_PERMUTATION, and row 2
        // starts with order[2], which is 3.
        for (size_t i = 0; i < 16; ++i) next[i] = order[MSG_PERMUTATION[i]];
        order = next;
    }
    return schedule;
}();

inline void g(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, uint32_t mx, uint32_t my) {
    a = a + b + mx;
    d = rotr(d ^ a, 16);
    c = c + d;
    b = rotr(b ^ c, 12);
    a = a + b + my;
    d = rotr(d ^ a, 8);
    c = c + d;
    b = rotr(b ^ c, 7);
}

// The state lives in sixteen locals so the compiler keeps it in registers across the rounds.
std::array<uint32_t, 16> compress(const std::array<uint32_t, 8>& cv,
                                  const std::array<uint32_t, 16>& m, uint64_t counter,
                                  uint32_t block_len, uint32_t flags) {
    uint32_t s0 = cv[0], s1 = cv[1], s2 = cv[2], s3 = cv[3];
    uint32_t s4 = cv[4], s5 = cv[5], s6 = cv[6], s7 = cv[7];
    uint32_t s8 = IV[0], s9 = IV[1], s10 = IV[2], s11 = IV[3];
    uint32_t s12 = static_cast<uint32_t>(counter), s13 = static_cast<uint32_t>(counter >> 32);
    uint32_t s14 = block_len, s15 = flags;
    for (const auto& w : SCHEDULE) {
        // The first four calls mix columns and touch disjoint words; the next four mix diagonals
        // and need the column results, so the two groups cannot be swapped.
        g(s0, s4, s8, s12, m[w[0]], m[w[1]]);
        g(s1, s5, s9, s13, m[w[2]], m[w[3]]);
        g(s2, s6, s10, s14, m[w[4]], m[w[5]]);
        g(s3, s7, s11, s15, m[w[6]], m[w[7]]);
        g(s0, s5, s10, s15, m[w[8]], m[w[9]]);
        g(s1, s6, s11, s12, m[w[10]], m[w[11]]);
        g(s2, s7, s8, s13, m[w[12]], m[w[13]]);
        g(s3, s4, s9, s14, m[w[14]], m[w[15]]);
    }
    return {s0 ^ s8,  s1 ^ s9,  s2 ^ s10, s3 ^ s11, s4 ^ s12, s5 ^ s13, s6 ^ s14, s7 ^ s15,
            s8 ^ cv[0], s9 ^ cv[1], s10 ^ cv[2], s11 ^ cv[3], s12 ^ cv[4], s13 ^ cv[5],
            s14 ^ cv[6], s15 ^ cv[7]};
}

std::array<uint32_t, 16> words_of(const std::array<uint8_t, 64>& block) {
    std::array<uint32_t, 16> w;
    for (size_t i = 0; i < 16; ++i) {
        // Little-endian on any host: bytes 01 02 03 04 become 0x04030201. The cast before the
        // shift by 24 keeps the top bit out of a signed int.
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

// The order of the children matters: left fills words 0 to 7, right words 8 to 15. The result is
// left uncompressed so finalize can still add ROOT.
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

// total_chunks counts the chunk being added and must not be 0, which would loop forever.
// Afterwards the stack holds one entry per set bit of the count: at 4 (binary 100), chunk 4 merges
// with chunk 3, then with the pair 1-2, leaving one entry.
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
        // A full chunk shows up as 15 compressed blocks plus 64 buffered bytes: 15 * 64 + 64 =
        // 1024.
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
            // words_of reads all 64 bytes, so a short last block must be padded with zeros, not
            // with bytes of the block before.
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
    // Goes from the top of the stack, the newest and smallest subtree, down to the oldest; what is
    // folded so far is always the right child. With an empty stack the chunk itself is the root.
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
    return to_hex(blake3(data));
}

} // namespace nubex::git
