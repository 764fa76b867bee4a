#include "markdown/core/parse.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace nubex::markdown {
namespace {

// The parser library switches its strikethrough and autolink characters on and off in a
// process-wide table around each parse; parses on other threads must still see them.
TEST(ParseMarkdownConcurrency, ThreadsParsingAtOnceGetTheSameResult) {
    std::string source;
    for (int i = 0; i < 200; ++i)
        source += "word ~~gone~~ and www.example.com and more text *here*\n\n";
    const Blocks expected = parse_markdown(source);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 30; ++i) {
                if (parse_markdown(source) != expected) ++mismatches;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace
} // namespace nubex::markdown
