#pragma once

// Content keys: 64-bit SipHash-1-3 with both keys zero over a sequence of fields. A text is
// its bytes followed by one 0xFF byte; a number is 8 bytes little-endian; an optional text is
// preceded by a presence word (1 or 0).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::markdown {

class ContentHasher {
  public:
    ContentHasher& text(std::string_view bytes);
    ContentHasher& number(std::uint64_t value);
    ContentHasher& optional_text(const std::optional<std::string>& value);
    // Raw bytes with no terminator.
    ContentHasher& bytes(std::string_view data);

    std::uint64_t finish() const;

  private:
    void compress(std::uint64_t m);

    std::uint64_t v0_ = 0x736f6d6570736575ULL;
    std::uint64_t v1_ = 0x646f72616e646f6dULL;
    std::uint64_t v2_ = 0x6c7967656e657261ULL;
    std::uint64_t v3_ = 0x7465646279746573ULL;
    std::uint64_t tail_ = 0;     // bytes not yet compressed, little-endian
    std::size_t tail_bytes_ = 0; // how many of them
    std::uint64_t length_ = 0;   // every byte fed so far
};

// SipHash-1-3 of `text` followed by one 0xFF byte.
std::uint64_t content_hash(std::string_view text);

} // namespace nubex::markdown
