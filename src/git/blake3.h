#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubex::git {

// The BLAKE3 hash (default 32-byte output, no key) of `data`.
std::array<uint8_t, 32> blake3(std::string_view data);

// The BLAKE3 hash of `data` as 64 lowercase hexadecimal digits.
std::string blake3_hex(std::string_view data);

// Incremental BLAKE3 for data that arrives in pieces.
class Blake3 {
public:
    Blake3();
    void update(std::string_view data);
    std::array<uint8_t, 32> finalize() const;

private:
    struct ChunkState {
        std::array<uint32_t, 8> cv;
        uint64_t counter = 0;
        std::array<uint8_t, 64> block{};
        uint8_t block_len = 0;
        uint8_t blocks_compressed = 0;
    };
    void add_chunk_cv(std::array<uint32_t, 8> cv, uint64_t total_chunks);

    ChunkState chunk_;
    // Only the first `cv_stack_len_` entries are ever read, so the rest stays uninitialised:
    // zeroing 1.7 KB would dominate the hash of a short line.
    std::array<std::array<uint32_t, 8>, 54> cv_stack_;
    uint8_t cv_stack_len_ = 0;
};

} // namespace nubex::git
