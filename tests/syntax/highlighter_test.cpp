/*
 * Runs the highlighter over short texts and compares the styled pieces that come out. Many tests
 * go through pieces(), which makes a highlighter for a configuration, runs it, checks the order of
 * the spans and cuts the text into piece and class; class_of() then looks up one piece.
 * Configurations come from the language registry, or from custom(), which compiles queries written
 * in the test against a grammar. The last tests call the highlighter directly, for reuse, early
 * stops and threads, and check how spans and text are split into lines.
 */
#include "syntax/detail/highlight_query.h"
#include "syntax/highlighter.h"
#include "syntax/language_config.h"
#include "syntax/language_registry.h"
#include "syntax/lines.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

extern "C" const TSLanguage* tree_sitter_json();
extern "C" const TSLanguage* tree_sitter_tsx();

namespace nubex::syntax {

void PrintTo(const HighlightSpan& s, std::ostream* os) {
    *os << "{" << s.start << ", " << s.end << ", " << static_cast<int>(s.class_) << "}";
}

namespace {

using enum HighlightClass;

// A span as its own text instead of offsets, so expected results can be read. The text is a copy
// and does not depend on the input staying alive.
struct Piece {
    std::string text;
    HighlightClass class_;
    bool operator==(const Piece&) const = default;
};

void PrintTo(const Piece& p, std::ostream* os) {
    *os << "{\"" << p.text << "\", " << static_cast<int>(p.class_) << "}";
}

// Fails the calling test when the run fails or when spans overlap, run backwards or are empty.
// Gaps are allowed: text without a capture has no piece.
std::vector<Piece> pieces(const LanguageConfig& config, std::string_view text) {
    auto highlighter = new_highlighter(config);
    auto spans = highlight(highlighter, text);
    EXPECT_TRUE(spans) << spans.error().message();
    std::vector<Piece> out;
    if (!spans) return out;
    std::uint64_t last_end = 0;
    for (const auto& s : *spans) {
        EXPECT_LE(last_end, s.start) << "spans overlap or are out of order";
        EXPECT_LT(s.start, s.end);
        last_end = s.end;
        out.push_back({std::string(text.substr(s.start, s.end - s.start)), s.class_});
    }
    return out;
}

// An unknown name is a recorded failure, so an empty result for a language the registry knows can
// be told from a wrong name.
std::vector<Piece> pieces(std::string_view language, std::string_view text) {
    const auto* config = language_for_name(language);
    EXPECT_NE(config, nullptr) << language;
    if (!config) return {};
    return pieces(*config, text);
}

// The class of the first piece whose text is exactly `text`, if any.
std::optional<HighlightClass> class_of(const std::vector<Piece>& ps, std::string_view text) {
    for (const auto& p : ps) {
        if (p.text == text) return p.class_;
    }
    return std::nullopt;
}

// Compiles queries under the name custom and wraps them as a configuration. A query that does not
// compile is a failure and gives null, which callers check with ASSERT before they use it.
std::unique_ptr<LanguageConfig> custom(const TSLanguage* language, std::string_view highlights,
                                       std::string_view injections = {},
                                       std::string_view locals = {}) {
    auto query =
        detail::compile_highlight_query(language, "custom", highlights, injections, locals);
    EXPECT_TRUE(query) << query.error().message();
    if (!query) return nullptr;
    return std::make_unique<LanguageConfig>("custom", std::move(*query));
}

TEST(Highlight, EmptyTextAndTextWithoutCapturesGiveNoSpans) {
    EXPECT_TRUE(pieces("rust", "").empty());
    EXPECT_TRUE(pieces("json", "  \n\n").empty());
    EXPECT_TRUE(pieces("markdown", "plain words\n").empty());
    // A language without a grammar here highlights as plain text.
    EXPECT_TRUE(pieces("dockerfile", "FROM debian\n").empty());
}

TEST(Highlight, InnerCaptureSplitsTheOuterCaptureAndNeighboursStaySeparate) {
    const auto ps = pieces("rust", "let s = \"a\\nb\"; f();");
    // The escape cuts the string in three, and the two outer parts keep the string class. s and =
    // have no piece, and the brackets ( and ) touch yet stay two pieces.
    const std::vector<Piece> expected = {
        {"let", Keyword},
        {"\"a", String},
        {"\\n", StringEscape},
        {"b\"", String},
        {";", PunctuationDelimiter},
        {"f", Function},
        {"(", PunctuationBracket},
        {")", PunctuationBracket},
        {";", PunctuationDelimiter},
    };
    EXPECT_EQ(ps, expected);
}

TEST(Highlight, NoneCaptureLeavesBytesUnstyledInsideAnOuterCapture) {
    const auto config = custom(tree_sitter_json(), "(pair) @string\n(number) @none\n");
    ASSERT_TRUE(config);
    // The pair runs from the quote to the 2; its string style stops before 12, which the none
    // capture leaves bare. The braces lie outside the pair.
    const std::vector<Piece> expected = {{"\"a\": ", String}};
    EXPECT_EQ(pieces(*config, "{\"a\": 12}"), expected);
}

TEST(Highlight, OfSeveralCapturesOnOneNodeTheLastResolvedPatternWins) {
    struct Case {
        std::string_view query;
        std::optional<HighlightClass> number;
    };
    // The first two rows swap the same patterns and so swap the winner. In the last two the text
    // is 12, so a comparison with 7 fails and one with 12 holds.
    const Case cases[] = {
        {"(number) @number\n(number) @constant\n", Constant},
        {"(number) @constant\n(number) @number\n", Number},
        // A capture that resolves to no recognised name does not take the node away.
        {"(number) @number\n(number) @spell\n", Number},
        {"(number) @spell\n", std::nullopt},
        // A pattern whose predicate fails does not capture at all.
        {"(number) @number\n((number) @constant (#eq? @constant \"7\"))\n", Number},
        {"(number) @number\n((number) @constant (#eq? @constant \"12\"))\n", Constant},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const auto config = custom(tree_sitter_json(), c.query);
        ASSERT_TRUE(config);
        EXPECT_EQ(class_of(pieces(*config, "[12]"), "12"), c.number);
    }
}

TEST(Highlight, TextPredicatesDecideWhichPatternsApply) {
    struct Case {
        std::string_view predicate; // applied to the captured string content
        bool a, bc, d1;
    };
    // The pattern ^[a-c]+$ takes a and bc but not d1. #not-match? with c drops bc alone, as c may
    // stand anywhere in the text. In the Lua patterns %a%d is a letter then a digit, and %l a
    // lower-case letter.
    const Case cases[] = {
        {"(#eq? @x \"a\")", true, false, false},
        {"(#not-eq? @x \"a\")", false, true, true},
        {"(#match? @x \"^[a-c]+$\")", true, true, false},
        {"(#not-match? @x \"c\")", true, false, true},
        {"(#any-of? @x \"a\" \"d1\")", true, false, true},
        {"(#not-any-of? @x \"a\" \"d1\")", false, true, false},
        {"(#lua-match? @x \"^%a%d$\")", false, false, true},
        {"(#lua-match? @x \"^[%l]+$\")", true, true, false},
        {"(#has-ancestor? @x object)", false, true, false},
        {"(#not-has-ancestor? @x object)", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.predicate);
        // @x hands the string's text to the predicate; @constant gives it a class, so a piece is
        // there exactly when the predicate held.
        const auto config = custom(tree_sitter_json(), "((string_content) @x @constant " +
                                                           std::string(c.predicate) + ")\n");
        ASSERT_TRUE(config);
        // bc is the one string inside an object, which the ancestor rows rely on.
        const auto ps = pieces(*config, "[\"a\", {\"bc\": 1}, \"d1\"]");
        EXPECT_EQ(class_of(ps, "a").has_value(), c.a);
        EXPECT_EQ(class_of(ps, "bc").has_value(), c.bc);
        EXPECT_EQ(class_of(ps, "d1").has_value(), c.d1);
    }
}

TEST(Highlight, HostileTextCannotMakeARegularExpressionBacktrack) {
    // A pattern that backtracks exponentially in a backtracking engine; RE2 runs it in
    // linear time, so this finishes at once.
    const auto config =
        custom(tree_sitter_json(), "((string_content) @string (#match? @string \"^(a+)+$\"))\n");
    ASSERT_TRUE(config);
    // The closing ! makes the match fail after 5000 letters, the case where a backtracking engine
    // would try each way of dividing them.
    const std::string text = "[\"" + std::string(5000, 'a') + "!\"]";
    EXPECT_TRUE(pieces(*config, text).empty());
}

TEST(Highlight, QueryErrorsAreReportedWhenTheQueryIsBuilt) {
    struct Case {
        std::string_view query;
        std::string_view message_start;
    };
    // The first two fail on a node name and on the query's own syntax, the other three in a
    // predicate: an open group, a comparison with one operand, a Lua escape with nothing after it.
    const Case cases[] = {
        {"(no_such_node) @x", "Invalid node type"},
        {"(number", "Invalid syntax"},
        {"((number) @x (#match? @x \"(\"))", "invalid regular expression"},
        {"((number) @x (#eq? @x))", "malformed #eq? predicate"},
        {"((number) @x (#lua-match? @x \"%\"))", "invalid Lua pattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        auto query = detail::compile_highlight_query(tree_sitter_json(), "custom", c.query, {}, {});
        ASSERT_FALSE(query);
        EXPECT_TRUE(query.error().message().starts_with(c.message_start))
            << query.error().message();
    }
}

TEST(Highlight, LocalReferencesTakeTheHighlightOfTheirDefinition) {
    // Each function_declaration is a scope, so f's parameters are known to the end of f and not in
    // h.
    const std::string_view locals = R"(
(function_declaration) @local.scope
(required_parameter pattern: (identifier) @local.definition)
(identifier) @local.reference
)";
    // The third pattern stands last and would win for each g, if #is-not? local did not rule it
    // out where g is a parameter.
    const std::string_view highlights = R"(
(identifier) @variable
(required_parameter pattern: (identifier) @variable.parameter)
((identifier) @function.special (#is-not? local) (#eq? @function.special "g"))
)";
    const auto config = custom(tree_sitter_tsx(), highlights, {}, locals);
    ASSERT_TRUE(config);
    const auto ps =
        pieces(*config, "function f(a, g) { return a + b + g; }\nfunction h() { return a + g; }\n");
    // Inside f, a and g are parameters; g is a local, so the "not a local" pattern skips it.
    // Inside h the names are not defined and fall back to the general patterns.
    const std::vector<Piece> expected = {
        {"f", Variable},          {"a", VariableParameter}, {"g", VariableParameter},
        {"a", VariableParameter}, {"b", Variable},          {"g", VariableParameter},
        {"h", Variable},          {"a", Variable},          {"g", FunctionSpecial},
    };
    EXPECT_EQ(ps, expected);
}

TEST(Highlight, MarkdownFencedCodeIsHighlightedInItsOwnLanguage) {
    const auto ps =
        pieces("markdown", "# Title\n\n```rust\nfn main() {}\n```\n\n```klingon\nqapla\n```\n");
    EXPECT_EQ(class_of(ps, "fn"), Keyword);
    EXPECT_EQ(class_of(ps, "main"), Function);
    EXPECT_EQ(class_of(ps, "("), PunctuationBracket);
    EXPECT_EQ(class_of(ps, "Title"), Keyword);
    // An unknown fence language leaves the code unstyled, without an error.
    EXPECT_EQ(class_of(ps, "qapla\n"), std::nullopt);
}

TEST(Highlight, HtmlScriptAndStyleElementsAreHighlightedAsScriptAndCss) {
    // class_of() returns the first piece with a text, so each text looked up here first occurs in
    // the language under test: p and class in HTML, let and 1 in the script, color in CSS.
    const auto ps = pieces(
        "html", "<p class=\"x\">hi</p><script>let x = 1;</script><style>a { color: red; }</style>");
    EXPECT_EQ(class_of(ps, "p"), Keyword);
    EXPECT_EQ(class_of(ps, "class"), Attribute);
    EXPECT_EQ(class_of(ps, "let"), Keyword);
    EXPECT_EQ(class_of(ps, "1"), Number);
    EXPECT_EQ(class_of(ps, "color"), Property);
}

TEST(Highlight, InjectionsNestThroughSeveralLanguages) {
    // Markdown, then an HTML block, then the script inside it.
    const auto ps = pieces("markdown", "Text\n\n<script>\nconst n = 42;\n</script>\n");
    EXPECT_EQ(class_of(ps, "script"), Keyword);
    EXPECT_EQ(class_of(ps, "const"), Keyword);
    EXPECT_EQ(class_of(ps, "42"), Number);
}

TEST(Highlight, CombinedInjectionsParseAllTheirPiecesAsOneDocument) {
    // PHP's text outside its tags is one HTML document: the paragraph opened before the
    // PHP block closes after it.
    const auto ps = pieces("php", "<p><?php echo $x; ?></p>");
    // class_of() would see just the opening p, so both tags are collected and compared.
    std::vector<Piece> tags;
    for (const auto& p : ps) {
        if (p.text == "p") tags.push_back(p);
    }
    EXPECT_EQ(tags, (std::vector<Piece>{{"p", Keyword}, {"p", Keyword}}));
    EXPECT_EQ(class_of(ps, "echo"), Keyword);
}

TEST(Highlight, AnInjectionWhoseLanguageFollowsItsContentIsHighlighted) {
    // The heredoc's end marker names the language, after the body.
    const auto ps =
        pieces("php", "<?php\n$q = <<<SQL\nSELECT id FROM t\nSQL;\n$h = <<<NOPE\nSELECT\nNOPE;\n");
    EXPECT_EQ(class_of(ps, "SELECT"), Keyword);
    EXPECT_EQ(class_of(ps, "FROM"), Keyword);
    // SELECT stands in both heredocs, and the one under NOPE must not count as a keyword.
    std::size_t selects = 0;
    for (const auto& p : ps)
        selects += p.text == "SELECT" && p.class_ == Keyword;
    EXPECT_EQ(selects, 1u); // an unknown marker leaves its body to the host's string capture
}

TEST(Highlight, OffsetDirectiveNarrowsAnInjectionsContent) {
    // JSON inside a JSON string: only without its quotes is the content a JSON array. The
    // host highlights numbers alone; the injected text gets the JSON row's queries.
    const std::string_view highlights = "(number) @number\n";
    // Without include-children the text of the string's child nodes would be left out of the
    // injected text. The argument adds a directive, or nothing.
    const auto injection = [](std::string_view offset) {
        return "((string) @injection.content (#set! injection.language \"json\") "
               "(#set! injection.include-children) " +
               std::string(offset) + ")\n";
    };
    // The offsets are start row, start column, end row and end column: the start moves one column
    // right and the end one left, so "[1, 2]" with its quotes becomes [1, 2].
    const auto narrowed =
        custom(tree_sitter_json(), highlights, injection("(#offset! @injection.content 0 1 0 -1)"));
    const auto whole = custom(tree_sitter_json(), highlights, injection(""));
    ASSERT_TRUE(narrowed && whole);
    const std::string_view text = "{\"a\": \"[1, 2]\"}";
    EXPECT_EQ(pieces(*narrowed, text), (std::vector<Piece>{{"1", Number}, {"2", Number}}));
    // With its quotes the content is a JSON string, highlighted by the JSON row's queries.
    const auto ps = pieces(*whole, text);
    EXPECT_EQ(class_of(ps, "1"), std::nullopt);
    EXPECT_EQ(class_of(ps, "\"[1, 2]\""), String);
}

TEST(Highlight, VueAndHtmlGrammarsWorkSideBySide) {
    const auto vue =
        pieces("vue", "<template><p :a=\"b\">{{ x }}</p></template><script>let a = 1</script>");
    EXPECT_EQ(class_of(vue, "template"), Keyword);
    EXPECT_EQ(class_of(vue, "{{"), PunctuationSpecial);
    EXPECT_EQ(class_of(vue, "let"), Keyword);
    const auto typed = pieces("vue", "<script lang=\"ts\">let a: number = 1</script>");
    EXPECT_EQ(class_of(typed, "number"), TypeBuiltin);
    // HTML runs after Vue in the same process, which could show a clash between the two grammars.
    const auto html = pieces("html", "<div></div>");
    EXPECT_EQ(class_of(html, "div"), Keyword);
}

TEST(Highlight, AHighlighterServesSeveralRuns) {
    auto highlighter = new_highlighter(*language_for_name("c"));
    for (int i = 0; i < 3; ++i) {
        auto spans = highlight(highlighter, "int main(void) { return 0; }\n");
        ASSERT_TRUE(spans);
        EXPECT_FALSE(spans->empty());
    }
}

TEST(Highlight, RangesCoverTheTextInOrderAndAVisitorCanStopTheRun) {
    const std::string_view text = "fn a() {}\nfn b() {}\n";
    auto highlighter = new_highlighter(*language_for_name("rust"));
    std::uint64_t covered = 0;
    // Unlike spans, ranges also cover the text without a style, so each has to start where the
    // last ended. Returning true asks for more.
    auto all = highlight_ranges(highlighter, text, [&](std::uint64_t start, std::uint64_t end, auto) {
        EXPECT_EQ(start, covered); // contiguous, in text order
        covered = end;
        return true;
    });
    ASSERT_TRUE(all);
    EXPECT_EQ(covered, text.size());

    int visits = 0;
    // The first visit gives 1 < 2 and goes on, the second 2 < 2 and stops, so the count ends at
    // exactly 2.
    auto stopped = highlight_ranges(highlighter, text, [&](auto, auto, auto) { return ++visits < 2; });
    EXPECT_TRUE(stopped); // stopping is not an error
    EXPECT_EQ(visits, 2);
}

TEST(Highlight, RunsOnSeveralThreadsShareConfigurationsAndAgree) {
    // The injected languages' configurations are first built from inside the runs.
    const std::string text =
        "# T\n\n```python\nprint(1)\n```\n\n```go\nfunc f() {}\n```\n\n<style>\na { b: c; }\n</style>\n";
    constexpr int THREADS = 6;
    // Sized before the threads start: each writes its own element alone, so no lock is needed, and
    // the results are read after the joins.
    std::vector<std::vector<HighlightSpan>> results(THREADS);
    std::vector<std::thread> threads;
    for (int i = 0; i < THREADS; ++i) {
        threads.emplace_back([&, i] {
            auto highlighter = new_highlighter(*language_for_name("markdown"));
            auto spans = highlight(highlighter, text);
            if (spans) results[i] = std::move(*spans);
        });
    }
    for (auto& t : threads) t.join();
    // Keeps six equal but empty results from passing.
    EXPECT_GT(results[0].size(), 10u);
    for (int i = 1; i < THREADS; ++i) EXPECT_EQ(results[i], results[0]);
}

TEST(HighlightLines, SpansAreCutPerLineAndNeverReachACarriageReturn) {
    // Line feeds stand at bytes 5, 11 and 19, so lines start at 0, 6, 12 and 20.
    const std::string text = "/* a\r\nb */\r\nint x;\r\n";
    auto highlighter = new_highlighter(*language_for_name("c"));
    auto spans = highlight(highlighter, text);
    ASSERT_TRUE(spans);
    const auto lines = split_spans_by_line(text, *spans);
    // After the last line feed comes one more line, empty, so three line feeds give four lines.
    ASSERT_EQ(lines.size(), 4u);
    // The comment is one span from 0 to 10. Cut at the lines it gives 0 to 4 twice, since offsets
    // count from the start of the line and the carriage return at 4 is left out.
    EXPECT_EQ(lines[0], (std::vector<HighlightSpan>{{0, 4, Comment}}));
    EXPECT_EQ(lines[1], (std::vector<HighlightSpan>{{0, 4, Comment}}));
    EXPECT_EQ(lines[2], (std::vector<HighlightSpan>{
                            {0, 3, Type}, {4, 5, Variable}, {5, 6, PunctuationDelimiter}}));
    EXPECT_TRUE(lines[3].empty());
    const auto bounds = line_bounds(text);
    for (std::size_t l = 0; l < lines.size(); ++l) {
        for (const auto& s : lines[l]) {
            EXPECT_LE(bounds[l].start + s.end, bounds[l].end);
            EXPECT_EQ(text.substr(bounds[l].start + s.start, s.end - s.start).find('\r'),
                      std::string::npos);
        }
    }
}

TEST(HighlightLines, LinesEndAtLineFeedsOnly) {
    struct Case {
        std::string_view text;
        std::vector<LineBounds> lines;
    };
    // In the CR LF row the bytes are a at 0, CR at 1, LF at 2 and b at 3, hence 0 to 1 and 3 to 4.
    // A text has one line more than it has line feeds, so the empty text has one.
    const Case cases[] = {
        {"", {{0, 0}}},
        {"a", {{0, 1}}},
        {"a\n", {{0, 1}, {2, 2}}},
        {"a\r\nb", {{0, 1}, {3, 4}}},
        {"a\rb\n", {{0, 3}, {4, 4}}}, // a lone CR is text
        {"a\r", {{0, 1}}},            // a CR at the very end is not part of the line
        {"\n\n", {{0, 0}, {1, 1}, {2, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(line_bounds(c.text), c.lines);
    }
}

} // namespace
} // namespace nubex::syntax
