/*
 * Exercises the parse cache through pointer identity: two lookups that return the same address
 * shared one parsed document, and different addresses mean the source was parsed again. The tests
 * cover hits, the size limit for a single source, eviction by least recent use, concurrent lookups
 * and the process-wide instance. Apart from the last, they work on a cache of their own, so entry
 * counts are exact.
 */
#include "markdown/core/parse_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace nubex::markdown {
namespace {

std::string source_number(int n) {
    return "paragraph " + std::to_string(n);
}

TEST(MarkdownParseCache, ReturnsTheSameSharedDocumentForTheSameSource) {
    MarkdownParseCache cache;
    const ParsedMarkdown first = cache.get("# Title");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), 1u);
    EXPECT_EQ(cache.get("# Title").get(), first.get());
    // This call bypasses the cache and parses anew even though the source is cached.
    EXPECT_NE(parse_markdown_shared("# Title").get(), first.get());
}

TEST(MarkdownParseCache, CachesSourcesUpTo100000Bytes) {
    MarkdownParseCache cache;
    const std::string at_limit(MarkdownParseCache::MAX_SOURCE_BYTES, 'a');
    const std::string over_limit(MarkdownParseCache::MAX_SOURCE_BYTES + 1, 'a');
    EXPECT_EQ(cache.get(at_limit).get(), cache.get(at_limit).get());
    // Holding this document keeps its address in use, so the next parse cannot land on the same
    // one and make the pointer comparison meaningless.
    const ParsedMarkdown once = cache.get(over_limit);
    EXPECT_NE(once.get(), cache.get(over_limit).get());
    EXPECT_EQ(*once, *cache.get(over_limit));
    EXPECT_FALSE(cache.contains(over_limit));
    // Only the source at the limit was stored.
    EXPECT_EQ(cache.size(), 1u);
}

TEST(MarkdownParseCache, EvictsTheLeastRecentlyUsedSourceBeyond512) {
    MarkdownParseCache cache;
    // Fills the cache exactly to its capacity with sources 0 to 511, so nothing has been evicted
    // yet.
    for (int i = 0; i < 512; ++i)
        (void)cache.get(source_number(i));
    const ParsedMarkdown first = cache.get(source_number(0)); // a hit: 0 becomes most recent
    (void)cache.get(source_number(512));
    EXPECT_EQ(cache.size(), 512u);
    EXPECT_TRUE(cache.contains(source_number(0)));
    EXPECT_FALSE(cache.contains(source_number(1)));
    EXPECT_EQ(cache.get(source_number(0)).get(), first.get());

    (void)cache.get(source_number(513)); // 2 is now the oldest
    EXPECT_FALSE(cache.contains(source_number(2)));
    EXPECT_TRUE(cache.contains(source_number(3)));
}

TEST(MarkdownParseCache, WithoutRefreshTheFirstSourceGoesFirst) {
    MarkdownParseCache cache;
    const ParsedMarkdown first = cache.get(source_number(0));
    // Together with source 0 this makes 513 entries, one too many, so exactly one is evicted.
    for (int i = 1; i <= 512; ++i)
        (void)cache.get(source_number(i));
    EXPECT_FALSE(cache.contains(source_number(0)));
    EXPECT_TRUE(cache.contains(source_number(1)));
    // An evicted document stays alive for its holders; asking again parses anew.
    EXPECT_EQ(first->size(), 1u);
    EXPECT_NE(cache.get(source_number(0)).get(), first.get());
}

TEST(MarkdownParseCache, ThreadsShareOneDocumentPerSource) {
    MarkdownParseCache cache;
    // Sized before the threads start, so the references they hold stay valid. Each thread appends
    // to its own list and needs no lock.
    std::vector<std::vector<ParsedMarkdown>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
        threads.emplace_back([&cache, &out = seen[t]] {
            // 600 lookups over 40 sources make 15 rounds, so the entry at i + 40 below is source i
            // in the second round.
            for (int i = 0; i < 600; ++i)
                out.push_back(cache.get(source_number(i % 40)));
        });
    }
    // Joining first makes it safe to read the lists without a lock.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(cache.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        const ParsedMarkdown cached = cache.get(source_number(i));
        for (const auto& list : seen) {
            // After the first insertion every thread got the cached document.
            EXPECT_EQ(list[static_cast<std::size_t>(i + 40)].get(), cached.get());
        }
    }
}

TEST(ParseMarkdownCached, UsesTheProcessWideCache) {
    const std::string source = "cached *once* in this process";
    EXPECT_EQ(parse_markdown_cached(source).get(), parse_markdown_cached(source).get());
    EXPECT_TRUE(MarkdownParseCache::global().contains(source));
}

} // namespace
} // namespace nubex::markdown
