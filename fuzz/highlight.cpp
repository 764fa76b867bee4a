// The highlighter over Markdown (with the languages its code blocks inject) and C++: a run
// either fails with its error or gives ordered, disjoint spans inside the text, and cutting
// them at line breaks keeps every piece inside its line.

#include "fuzz_support.h"

#include "syntax/highlighter.h"
#include "syntax/language_registry.h"
#include "syntax/lines.h"

#include <vector>

namespace {

using namespace nubex::syntax;

void check_run(SyntaxHighlighter& highlighter, std::string_view text) {
    auto spans = highlight(highlighter, text);
    if (!spans) return;
    std::uint64_t last_end = 0;
    for (const auto& span : *spans) {
        NUBEX_FUZZ_CHECK(last_end <= span.start && span.start < span.end);
        NUBEX_FUZZ_CHECK(span.end <= text.size());
        last_end = span.end;
    }
    const auto lines = line_bounds(text);
    const auto pieces = split_spans_by_line(text, *spans);
    NUBEX_FUZZ_CHECK(pieces.size() == lines.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        for (const auto& piece : pieces[i]) {
            NUBEX_FUZZ_CHECK(piece.start < piece.end);
            NUBEX_FUZZ_CHECK(piece.end <= lines[i].end - lines[i].start);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = nubex::fuzz::as_text(data, size);
    // Highlighters live across inputs, as the editor keeps one per language between runs.
    static SyntaxHighlighter markdown = new_highlighter(*language_for_name("markdown"));
    static SyntaxHighlighter cpp = new_highlighter(*language_for_name("cpp"));
    check_run(markdown, text);
    check_run(cpp, text);
    return 0;
}
