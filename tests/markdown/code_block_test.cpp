/*
 * Checks how a fenced code block is prepared for display and highlighted. The plain functions turn
 * a block's language and code into shown text, a cache key, a language configuration and a line
 * width. The highlight cache takes requests by key, runs a limited number of jobs at once and
 * signals as results come in. A manual executor holds those jobs, so the tests can look at the
 * queue before anything has run.
 */
#include "framework/executor.h"
#include "markdown/code_block.h"
#include "syntax/language_config.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace nubex::markdown {
namespace {

MarkdownBlock::CodeBlock block(std::optional<std::string> language, std::string code) {
    return {std::move(language), std::move(code)};
}

TEST(CodeDisplayText, TrimsPlainTextAndExpandsTabs) {
    struct Case {
        std::string_view name;
        MarkdownBlock::CodeBlock code;
        std::string_view shown;
    };
    // A tab fills up to the next multiple of four: after "a" in column 0 it covers columns 1 to 3,
    // so three spaces appear. Trailing blanks and a closing details line are removed by language:
    // console loses the tag in either letter case, yaml keeps it.
    const Case cases[] = {
        {"tab to the next stop of four", block("c", "a\tb\n"), "a   b"},
        {"a final line end and its CR go", block("c", "x\r\n"), "x"},
        {"only a line end", block("c", "\n"), ""},
        {"no language loses trailing blank lines", block(std::nullopt, "x  \n\n \n"), "x"},
        {"console drops a closing details line", block("console", "$ run\nok  \n</DETAILS>  \n\n"),
         "$ run\nok"},
        {"yaml keeps it", block("yaml", "a: 1\n</details>\n"), "a: 1\n</details>"},
        {"braced plain text", block("{.TXT}", "x \n"), "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(code_display_text(c.code), c.shown);
    }
}

TEST(CodeBlock, KeysLanguagesAndWidths) {
    EXPECT_EQ(code_block_key(block("rust", "x\n")), code_block_key(block("rust", "x\n")));
    // The key uses the language as written, so "rust" and "rs" differ, and so do a missing
    // language and an empty one.
    EXPECT_NE(code_block_key(block("rust", "x\n")), code_block_key(block("rs", "x\n")));
    EXPECT_NE(code_block_key(block(std::nullopt, "x\n")), code_block_key(block("", "x\n")));

    const auto* yaml = resolve_code_language(std::string("yaml"));
    ASSERT_TRUE(yaml);
    // Compares pointers: letter case, a leading dot and braces must lead to the very same
    // configuration object.
    EXPECT_EQ(resolve_code_language(std::string(".YAML")), yaml);
    EXPECT_EQ(resolve_code_language(std::string("{.yaml}")), yaml);
    EXPECT_FALSE(resolve_code_language(std::string("..{}")));
    EXPECT_FALSE(resolve_code_language(std::nullopt));

    // The second line is three characters in six bytes, and the first counts two because its
    // carriage return is left out.
    EXPECT_EQ(longest_line_chars("ab\r\n\xc3\xa9\xc3\xa9\xc3\xa9\n"), 3u);
    EXPECT_EQ(longest_line_chars(""), 0u);
}

TEST(CodeBlockHighlightCache, RunsAFewJobsAtOnceAndAsksEachKeyOnce) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scoped(executor);
    CodeBlockHighlightCache cache;
    QSignalSpy updated(&cache, &CodeBlockHighlightCache::updated);
    for (std::uint64_t key = 1; key <= 5; ++key)
        cache.request(key, "let x = " + std::to_string(key) + ";", std::string("rust"));
    cache.request(1, "let x = 1;", std::string("rust")); // already asked
    cache.request(9, "nothing", std::string("no-such-language"));
    EXPECT_EQ(executor.pending_blocking(), CodeBlockHighlightCache::MAX_RUNNING_JOBS);
    // Five keys plus key 9: the repeated request for key 1 adds nothing, and jobs already running
    // still count as pending.
    EXPECT_EQ(cache.pending_count(), 6u);
    executor.run_until_idle();
    EXPECT_EQ(cache.pending_count(), 0u);
    EXPECT_EQ(updated.count(), 6);
    for (std::uint64_t key = 1; key <= 5; ++key) {
        ASSERT_TRUE(cache.get(key));
        EXPECT_FALSE(cache.get(key)->empty());
    }
    // An unknown language is remembered as plain text and not asked again.
    ASSERT_TRUE(cache.get(9));
    // An empty result differs from none: get() returns null for a key without a result, and this
    // stored entry is what stops a second request.
    EXPECT_TRUE(cache.get(9)->empty());
    cache.request(9, "nothing", std::string("no-such-language"));
    EXPECT_EQ(executor.pending_blocking(), 0u);
}

TEST(CodeBlockHighlightCache, ForgetsTheOldestResultsPastItsCapacity) {
    fw::ManualExecutor executor;
    fw::ScopedExecutor scoped(executor);
    CodeBlockHighlightCache cache(2);
    for (std::uint64_t key = 1; key <= 3; ++key) {
        cache.request(key, "x", std::string("rust"));
        // Finishing each job before the next request fixes the order of the results, so key 1 is
        // the oldest when the third exceeds the capacity of two.
        executor.run_until_idle();
    }
    EXPECT_FALSE(cache.get(1));
    EXPECT_TRUE(cache.get(2));
    EXPECT_TRUE(cache.get(3));
}

} // namespace
} // namespace nubex::markdown
