#pragma once

#include "core/error.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git {

// An immutable text shared between the copies of a hunk (thread-safe reference count). It holds
// bytes: UTF-8 for text files, but a line of a file in another encoding keeps its own bytes, so
// that writing it back changes nothing. Views decode it for display.
class SharedText {
public:
    SharedText() : text_(empty_text()) {}
    SharedText(std::string text) : text_(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    const std::string& str() const { return *text_; }
    operator std::string_view() const { return *text_; }
    bool empty() const { return text_->empty(); }
    bool operator==(const SharedText& other) const { return *text_ == *other.text_; }
    bool operator==(std::string_view other) const { return *text_ == other; }

private:
    static const std::shared_ptr<const std::string>& empty_text() {
        static const auto e = std::make_shared<const std::string>();
        return e;
    }
    std::shared_ptr<const std::string> text_;
};

enum class DiffLineKind : uint8_t { Context = 0, Added = 1, Removed = 2 };

// One line of a hunk. Its bytes in the file are `text`, then `cr_count` CRs, then an LF unless
// `no_newline` is set: every line keeps its own ending (LF, CR LF, CR CR LF, a lone CR at the
// end), so applying or writing a hunk reproduces the file byte for byte.
struct DiffLine {
    SharedText text;  // the line's bytes without its trailing CRs and LF
    DiffLineKind kind = DiffLineKind::Context;
    // The line does not end with LF (only a text's last line can), as Git's "\ No newline at
    // end of file" says; a last line that ends with a lone CR is one of these.
    bool no_newline = false;
    // This line only stands for the text having gained (Added) or lost (Removed) its final
    // newline; its text is empty. It follows the Context line that is the text's last line on
    // both sides, whose LF it adds or removes. Kept as its own flag so that a real empty last
    // line is never mistaken for it.
    bool final_newline = false;
    // The CRs between `text` and the LF (or the end of the text).
    size_t cr_count = 0;
    bool operator==(const DiffLine&) const = default;
};

struct DiffHunk {
    std::string content_key;  // 64 lowercase hex digits of BLAKE3 over numbers and lines
    std::vector<DiffLine> lines;
    uint64_t old_start = 1;
    uint64_t old_count = 0;  // Context and Removed lines, final-newline lines not counted (as Git counts)
    uint64_t new_start = 1;
    uint64_t new_count = 0;  // Context and Added lines, final-newline lines not counted
    bool operator==(const DiffHunk&) const = default;
};

enum class DiffKind : uint8_t { Full = 0, Unstaged = 1, Staged = 2 };

struct TextDiff {
    std::vector<DiffHunk> hunks;
    DiffKind kind = DiffKind::Full;
    // A copy of the hunks (line texts shared) under another kind.
    TextDiff with_kind(DiffKind other) const { return TextDiff{hunks, other}; }
};

namespace diff {

enum class FinalNewlineChange : uint8_t { Gained = 0, Lost = 1, Same = 2 };

// Compares two texts line by line (histogram diff, slider post-processing with the indent
// heuristic) into hunks with 3 lines of context. An absent old text is the empty text; `path`
// does not influence the result.
[[nodiscard]] Result<TextDiff> diff_texts(DiffKind kind, const std::optional<std::string>& old_text,
                                          const std::string& new_text, const std::string& path,
                                          bool ignore_whitespace);

// Pieces of `text`, each ending just after an LF; the last is what follows the last LF, left out
// when empty. CR is an ordinary character.
std::vector<std::string_view> split_lines(std::string_view text);

FinalNewlineChange final_newline_change(std::string_view old_text, std::string_view new_text);

// Shared by every producer of hunks: applies the final-newline rule and recounts, then keys it.
void finish_hunk(DiffHunk& hunk, FinalNewlineChange change);
std::string hunk_content_key(const DiffHunk& hunk);

// The line's text without its trailing CR and LF characters.
std::string_view strip_line_end(std::string_view piece);

// A line of a hunk made from one piece of `split_lines`: its text, CR count and final LF.
DiffLine make_line(std::string_view piece, DiffLineKind kind);

} // namespace diff
} // namespace nubex::git
