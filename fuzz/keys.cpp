// Keystroke texts, key contexts and key-context predicates. The input's first line is a
// keystroke, its second a predicate, and every further line one context of a focus path,
// outermost first.

#include "fuzz_support.h"

#include "framework/key_context.h"
#include "framework/keystroke.h"

#include <string>
#include <vector>

namespace {

using namespace nubex;

void check_keystroke(std::string_view text) {
    auto keystroke = fw::Keystroke::parse(text);
    if (!keystroke) return;
    // The canonical text parses back to the same keystroke and is its own canonical text.
    const std::string canonical = keystroke->text();
    auto again = fw::Keystroke::parse(canonical);
    NUBEX_FUZZ_CHECK(again.has_value() && *again == *keystroke);
    NUBEX_FUZZ_CHECK(again->text() == canonical);
    NUBEX_FUZZ_CHECK(!keystroke->display_text().empty());
    static_cast<void>(keystroke->matches(*keystroke));
}

// A context written back as text parses to the same context.
void check_context_round_trip(const fw::KeyContext& context) {
    std::string text;
    for (const auto& identifier : context.identifiers()) text += identifier + " ";
    for (const auto& [key, value] : context.pairs()) text += key + "=" + value + " ";
    auto again = fw::KeyContext::parse(text);
    NUBEX_FUZZ_CHECK(again.has_value() && *again == context);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto lines = fuzz::lines_of(fuzz::as_text(data, size));
    check_keystroke(lines[0]);

    fw::KeyContextStack stack;
    for (std::size_t i = 2; i < lines.size(); ++i) {
        auto context = fw::KeyContext::parse(lines[i]);
        if (!context) continue;
        check_context_round_trip(*context);
        stack.push_back(std::move(*context));
    }
    if (lines.size() < 2) return 0;
    auto predicate = fw::KeyContextPredicate::parse(lines[1]);
    if (!predicate) {
        NUBEX_FUZZ_CHECK(predicate.error().message().starts_with("invalid key context predicate"));
        return 0;
    }
    // The deepest matching prefix is the whole path exactly when the predicate holds there.
    const int depth = predicate->depth_of(stack);
    NUBEX_FUZZ_CHECK(depth >= -1 && depth <= static_cast<int>(stack.size()));
    NUBEX_FUZZ_CHECK(predicate->eval(stack) == (depth == static_cast<int>(stack.size())));
    return 0;
}
