#pragma once

// Inline content as one text and its style runs: what the viewer's text elements draw. Markdown
// inlines are flattened here; highlighted code becomes runs of syntax classes. Texts are UTF-8
// and offsets are bytes until the text reaches the widget.

#include "markdown/core/model.h"
#include "syntax/highlight_class.h"
#include "syntax/highlighter.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::markdown {

struct RunStyle {
    bool bold = false;
    bool italic = false;
    bool strikethrough = false;
    bool code = false; // drawn in the monospace font
    bool operator==(const RunStyle&) const = default;
};

// One run of a text: a byte range with one style, syntax class and link target. The runs of a
// text are in order, do not overlap and cover it.
struct StyleRun {
    std::size_t start = 0;
    std::size_t end = 0;
    std::optional<std::string> link;
    syntax::HighlightClass class_ = syntax::HighlightClass::None;
    RunStyle style;
    bool operator==(const StyleRun&) const = default;
};

// Neighbouring runs with the same link target, joined: the ranges a click opens.
struct LinkRange {
    std::string target;
    std::size_t start = 0;
    std::size_t end = 0;
    bool operator==(const LinkRange&) const = default;
};

struct InlineText {
    std::string text;
    std::vector<StyleRun> runs;
    std::vector<LinkRange> links;
    // Byte offsets of the thin spaces that pad code spans: drawn, but not copied.
    std::vector<std::size_t> padding;
    // Byte ranges drawn in the muted colour: what a cut line says after it.
    std::vector<std::pair<std::size_t, std::size_t>> muted;
};

struct FlattenOptions {
    // The repository issue references ("#12") link into; none turns them off.
    std::optional<std::pair<std::string, std::string>> repository;
    // A soft break becomes a line break instead of a space.
    bool hard_breaks = false;
};

// Flattens inline runs: emphasis becomes run styles, links become link targets of their runs,
// images their alt text, code spans are padded with thin spaces, breaks become spaces or line
// feeds, and issue references in plain text link to the repository's issues.
InlineText flatten_inlines(const Inlines& inlines, const FlattenOptions& options);

std::vector<LinkRange> link_ranges(const std::vector<StyleRun>& runs);

// Runs over a text of `length` bytes from highlight spans: spans are clamped to character
// boundaries (of `text`), overlapping spans are cut so the earlier one wins, and gaps become
// runs without a class. Every run has the code style.
std::vector<StyleRun> spans_to_style_runs(std::string_view text,
                                          std::vector<syntax::HighlightSpan> spans);

// One run with the code style and no class over the whole text (none for an empty text).
std::vector<StyleRun> plain_code_runs(std::string_view text);

// Byte offsets of the spaces and of the tabs that indent the lines of a code text, where the
// whitespace markers go. Lines end at "\n" or "\r"; a line of whitespace alone has none. Past
// MAX_INDENTATION_DOTS spaces only every k-th is kept, from the first, so the count stays near
// it; a text over MAX_INDENTATION_TEXT bytes has none.
struct IndentationPositions {
    std::vector<std::size_t> spaces;
    std::vector<std::size_t> tabs;
    bool operator==(const IndentationPositions&) const = default;
};
inline constexpr std::size_t MAX_INDENTATION_TEXT = 20000;
inline constexpr std::size_t MAX_INDENTATION_DOTS = 600;
IndentationPositions indentation_positions(std::string_view text);

} // namespace nubex::markdown
