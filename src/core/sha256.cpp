/*
 * Computes SHA-256 over data that may arrive in pieces. Updates run whole 64-byte blocks through a
 * compression function chosen at construction and keep the remainder in a buffer for the next
 * call; finishing pads a copy of that remainder and compresses it into a copy of the state. The
 * two compression functions take the same arguments and produce the same state, one in plain C++
 * and one with x86 SHA instructions, so the rest of the code does not care which is in use.
 */
#include "core/sha256.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define NUBEX_SHA256_X86 1
#endif

namespace nubex {
namespace {

// The 16-byte alignment is required by the aligned loads in `compress_sha_ni`, which read four
// constants at a time.
alignas(16) constexpr std::uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::array<std::uint32_t, 8> INITIAL = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// `n` must be 1 to 31: with 0 the left shift would be by the full 32 bits, which is undefined.
constexpr std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds `count` consecutive 64-byte blocks into the eight words at `h`. The words are assembled
// byte by byte, most significant first, so the result does not depend on the machine's byte order
// or on the alignment of `block`.
void compress_portable(std::uint32_t* h, const std::uint8_t* block, std::size_t count) {
    for (; count > 0; --count, block += 64) {
        std::uint32_t w[64];
        for (int i = 0; i < 16; ++i)
            w[i] = (std::uint32_t(block[4 * i]) << 24) | (std::uint32_t(block[4 * i + 1]) << 16) |
                   (std::uint32_t(block[4 * i + 2]) << 8) | std::uint32_t(block[4 * i + 3]);
        // The 16 words of the block are stretched to 64, each from four earlier ones; unsigned
        // sums wrap modulo 2^32, as the algorithm needs.
        for (int i = 16; i < 64; ++i) {
            const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The eighth working value is called `k` because `h` is already the state pointer.
        std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6],
                      k = h[7];
        for (int i = 0; i < 64; ++i) {
            const std::uint32_t t1 =
                k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
            const std::uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            // The values move along one place, last one first, so that each is copied before it is
            // overwritten.
            k = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
        h[5] += f;
        h[6] += g;
        h[7] += k;
    }
}

#ifdef NUBEX_SHA256_X86

// The SHA extensions keep the state as the lanes ABEF and CDGH, and take four rounds' message
// words at a time. The schedule needs W[t-16..t-1] only, so four registers hold it in turn.
__attribute__((target("sha,sse4.1"))) void compress_sha_ni(std::uint32_t* h,
                                                           const std::uint8_t* block,
                                                           std::size_t count) {
    // Reverses the bytes within each 32-bit word, as the message is big-endian and x86 loads are
    // little-endian.
    const __m128i byte_swap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The state comes in as ABCD and EFGH; these shuffles regroup it into the two lanes the round
    // instruction works on.
    __m128i tmp = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h)), 0xB1);
    __m128i state1 = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(h + 4)), 0x1B);
    __m128i state0 = _mm_alignr_epi8(tmp, state1, 8); // ABEF
    state1 = _mm_blend_epi16(state1, tmp, 0xF0);      // CDGH

    for (; count > 0; --count, block += 64) {
        const __m128i abef = state0;
        const __m128i cdgh = state1;
        __m128i w[4];
#pragma GCC unroll 16
        // Each pass does four rounds, so 16 passes make the 64. `w` is used as a ring: pass `i`
        // consumes `w[i % 4]`, and the register for a later pass is rebuilt in place.
        for (int i = 0; i < 16; ++i) {
            if (i < 4) {
                w[i] = _mm_shuffle_epi8(
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i)), byte_swap);
            }
            __m128i msg = _mm_add_epi32(w[i % 4],
                                        _mm_load_si128(reinterpret_cast<const __m128i*>(K + 4 * i)));
            // Two rounds use the low two words of `msg` and give the new ABEF, while the old ABEF
            // serves as the new CDGH. The two variables thus swap roles here and swap back at the
            // second call.
            state1 = _mm_sha256rnds2_epu32(state1, state0, msg);
            if (i >= 3 && i < 15) {
                __m128i& next = w[(i + 1) % 4];
                // Finishes the words for the next pass. At `i` = 3, `w[0]` holds the partly mixed
                // words 0 to 3, gets words 9 to 12 added from `w[2]` and `w[3]`, and ends as words
                // 16 to 19.
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[i % 4], w[(i + 3) % 4], 4));
                next = _mm_sha256msg2_epu32(next, w[i % 4]);
            }
            // Brings the upper two words down for the other two rounds.
            msg = _mm_shuffle_epi32(msg, 0x0E);
            state0 = _mm_sha256rnds2_epu32(state0, state1, msg);
            // Starts the mixing of the previous register for its reuse three passes later. It must
            // follow the step above, which still reads that register unchanged.
            if (i >= 1 && i < 13) w[(i + 3) % 4] = _mm_sha256msg1_epu32(w[(i + 3) % 4], w[i % 4]);
        }
        state0 = _mm_add_epi32(state0, abef);
        state1 = _mm_add_epi32(state1, cdgh);
    }

    // Undoes the regrouping, so that `h` is again in the plain order the portable function and
    // `finalize` use.
    tmp = _mm_shuffle_epi32(state0, 0x1B);       // FEBA
    state1 = _mm_shuffle_epi32(state1, 0xB1);    // DCHG
    state0 = _mm_blend_epi16(tmp, state1, 0xF0); // DCBA
    state1 = _mm_alignr_epi8(state1, tmp, 8);    // HGFE
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h), state0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(h + 4), state1);
}

// Checks for SSSE3 and SSE4.1 besides the SHA extensions, since the byte shuffles and blends need
// them. A processor without the queried leaf counts as lacking support.
bool cpu_has_sha_ni() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    const bool ssse3 = c & (1u << 9);
    const bool sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
}

#endif

using CompressFn = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

CompressFn fastest_compress() {
#ifdef NUBEX_SHA256_X86
    // The processor is asked once; later calls reuse the answer.
    static const bool has_sha_ni = cpu_has_sha_ni();
    if (has_sha_ni) return compress_sha_ni;
#endif
    return compress_portable;
}

} // namespace

Sha256::Sha256(bool use_cpu_extensions)
    : state_(INITIAL), compress_(use_cpu_extensions ? fastest_compress() : compress_portable) {}

void Sha256::update(std::string_view data) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
    std::size_t n = data.size();
    length_ += n;
    // An earlier remainder has to be filled up to a block first, to keep the bytes in order.
    if (buffered_ > 0) {
        const std::size_t take = std::min(n, buffer_.size() - buffered_);
        std::memcpy(buffer_.data() + buffered_, p, take);
        buffered_ += take;
        p += take;
        n -= take;
        // Still short of a block, so all input is used up. Going on would reset `buffered_` to 0
        // and lose what was gathered.
        if (buffered_ < buffer_.size()) return;
        compress_(state_.data(), buffer_.data(), 1);
        buffered_ = 0;
    }
    // Whole blocks are compressed straight from the input without passing through the buffer.
    if (const std::size_t blocks = n / 64; blocks > 0) {
        compress_(state_.data(), p, blocks);
        p += blocks * 64;
        n -= blocks * 64;
    }
    // Fewer than 64 bytes are left, so the buffer is never full between calls; `finalize` relies
    // on this.
    std::memcpy(buffer_.data(), p, n);
    buffered_ = n;
}

// Works on copies, so the hasher can take more data afterwards and be finalized again.
Sha256::Digest Sha256::finalize() const {
    auto state = state_;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, buffer_.data(), buffered_);
    tail[buffered_] = 0x80;
    // The padding needs 9 bytes: the 0x80 mark and the 8-byte length. With 55 bytes buffered all
    // fits in one block; with 56 a second one is needed.
    const std::size_t tail_len = buffered_ + 9 <= 64 ? 64 : 128;
    // The length is stored in bits, big-endian, in the last 8 bytes; the zeros between it and the
    // mark come from the initialisation of `tail`.
    const std::uint64_t bits = length_ * 8;
    for (int i = 0; i < 8; ++i)
        tail[tail_len - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    compress_(state.data(), tail, tail_len / 64);
    Digest out{};
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * j));
    return out;
}

std::string sha256_hex(std::string_view data) {
    Sha256 hasher;
    hasher.update(data);
    return to_hex(hasher.finalize());
}

} // namespace nubex
