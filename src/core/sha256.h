#pragma once

#include "core/hex.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nubex {

// SHA-256 over data given in pieces of any size, so a download can be hashed while it is
// written. Uses the processor's SHA instructions where it has them.
class Sha256 {
public:
    using Digest = std::array<std::uint8_t, 32>;

    // `use_cpu_extensions` false keeps to the portable code (tests compare the two).
    explicit Sha256(bool use_cpu_extensions = true);

    void update(std::string_view data);
    // The digest of everything given so far; the hasher itself is left unchanged.
    Digest finalize() const;

private:
    using Compress = void (*)(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count);

    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0; // bytes given so far
    Compress compress_;
};

std::string sha256_hex(std::string_view data);

} // namespace nubex
