#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace nubex::editor {

// Sizes of a piece of text in every unit the editor uses.
struct TextMetrics {
    std::uint64_t bytes = 0;
    std::uint64_t chars = 0;       // Unicode scalar values
    std::uint64_t utf16 = 0;       // UTF-16 code units (two for a character past U+FFFF)
    std::uint64_t line_feeds = 0;  // LF characters

    TextMetrics& operator+=(const TextMetrics& o) {
        bytes += o.bytes;
        chars += o.chars;
        utf16 += o.utf16;
        line_feeds += o.line_feeds;
        return *this;
    }
    bool operator==(const TextMetrics&) const = default;
};

TextMetrics measure(std::string_view utf8);

// The editor's text: a balanced tree of UTF-8 chunks whose nodes are immutable and shared, so a
// copy is a snapshot that costs one reference count and can be read on another thread while
// this one is edited.
//
// Line model: a line ends at LF, and only at LF. A CR directly before the LF belongs to the
// break, not to the line's text; every other character (a lone CR, form feed, vertical tab,
// U+0085, U+2028, U+2029) is ordinary text. The line count is the number of LFs plus one, which
// is how Git counts the lines of a diff, so document lines and diff lines always agree.
//
// Offsets are character offsets unless the name says bytes or UTF-16. Every query clamps an
// offset past the end to the end; a byte offset inside a character moves back to its start, and
// a UTF-16 offset between the halves of a surrogate pair moves back to the character's start.
class Rope {
public:
    Rope();
    // Ill-formed UTF-8 is stored with each bad sequence replaced by U+FFFD.
    explicit Rope(std::string_view text);

    const TextMetrics& metrics() const;
    std::uint64_t len_bytes() const { return metrics().bytes; }
    std::uint64_t len_chars() const { return metrics().chars; }
    std::uint64_t len_utf16() const { return metrics().utf16; }
    std::uint64_t len_lines() const { return metrics().line_feeds + 1; }
    bool empty() const { return metrics().bytes == 0; }

    std::uint64_t char_to_byte(std::uint64_t c) const;
    std::uint64_t byte_to_char(std::uint64_t b) const;
    std::uint64_t char_to_utf16(std::uint64_t c) const;
    std::uint64_t utf16_to_char(std::uint64_t u) const;

    // The 0-based line holding character offset `c` (the offset of an LF is on the line it ends).
    std::uint64_t char_to_line(std::uint64_t c) const;
    // First character of `line`; a line past the last is clamped to the last.
    std::uint64_t line_to_char(std::uint64_t line) const;
    std::uint64_t line_to_byte(std::uint64_t line) const;
    // One past the last character of the line's text (before its CR LF or LF).
    std::uint64_t line_end_char(std::uint64_t line) const;
    std::uint64_t line_len_chars(std::uint64_t line) const;
    std::string line_text(std::uint64_t line) const;

    // The character (scalar value) at `c`, or 0 past the end.
    char32_t char_at(std::uint64_t c) const;

    std::string slice_bytes(std::uint64_t start, std::uint64_t end) const;
    std::string slice_chars(std::uint64_t start, std::uint64_t end) const;
    std::string to_string() const;

    void insert(std::uint64_t at, std::string_view text);
    void remove(std::uint64_t start, std::uint64_t end);

    // Height of the tree; exposed for the balance tests.
    int depth() const;

    struct Node;

private:
    std::shared_ptr<const Node> root_;
};

} // namespace nubex::editor
