#pragma once

#include "core/error.h"
#include "syntax/highlight_class.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace nubex::syntax {

class LanguageConfig;

// A highlighted byte range of the text given to the run.
struct HighlightSpan {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    HighlightClass class_ = HighlightClass::None;

    bool operator==(const HighlightSpan&) const = default;
};

// A parser and reusable query cursors, kept between runs, for one language. Used by one
// thread at a time; the language configuration it refers to is shared and outlives it.
class SyntaxHighlighter {
  public:
    explicit SyntaxHighlighter(const LanguageConfig& language);
    ~SyntaxHighlighter();
    SyntaxHighlighter(SyntaxHighlighter&&) noexcept;
    SyntaxHighlighter& operator=(SyntaxHighlighter&&) noexcept;

    const LanguageConfig& language() const { return *language_; }

    // Parser and cursor pool; defined where the highlight loop lives.
    struct Tools;
    Tools& tools() { return *tools_; }

  private:
    std::unique_ptr<Tools> tools_;
    const LanguageConfig* language_;
};

SyntaxHighlighter new_highlighter(const LanguageConfig& language);

// Called for every source range of a run, in text order, with the class of the innermost
// open capture (absent outside every capture and under "none"). Returning false ends the
// run early and quietly.
using RangeVisitor =
    std::function<bool(std::uint64_t start, std::uint64_t end, std::optional<HighlightClass>)>;

// Runs one highlight over the whole text (UTF-8 bytes), reporting its source ranges.
// Fails with "Highlight failed: ..." when the run cannot start, "Event error: ..." when it
// breaks off.
[[nodiscard]] Status highlight_ranges(SyntaxHighlighter& highlighter, std::string_view text,
                                      const RangeVisitor& visit);

// Runs one highlight over the whole text and returns its spans in text order.
[[nodiscard]] Result<std::vector<HighlightSpan>> highlight(SyntaxHighlighter& highlighter,
                                                           std::string_view text);

} // namespace nubex::syntax
