/*
 * Tests the text rules for links and the in-memory queue that carries them, with no sockets or
 * event loop. Two parsers take a link and a scheme and give back a sign-in code or an address to
 * open, or nothing. collect_deeplinks applies both to a batch and sorts the results into codes and
 * targets. The scheme itself follows from the NUBEX_PROFILE environment variable, which one test
 * changes and puts back.
 */
#include "app/deeplink.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nubex::app::main {
namespace {

using std::nullopt;
using Opt = std::optional<std::string>;

TEST(AuthCallbackGrammar, TakesTheFirstNonEmptyCodeUntilAPieceWithoutEquals) {
    struct Case {
        std::string url;
        Opt code;
    };
    // Pieces between "&" are read from left to right. An empty code is passed over, so
    // "code=&code=def" gives "def", but a piece without "=" ends the search, and the empty piece
    // in "x&&code=abc" counts as one. A piece is split at its first "=", so "a=b" survives as a
    // value. The code is not decoded: "a%2Bb" stays as it is. Scheme, host, path and key must
    // match in case.
    const Case cases[] = {
        {"nubex://auth/callback?code=abc&state=x", "abc"},
        {"nubex://auth/callback?state=x&code=abc", "abc"},
        {"nubex://auth/callback?code=&code=def", "def"},
        {"nubex://auth/callback?code=a=b", "a=b"},
        {"nubex://auth/callback?code=a%2Bb", "a%2Bb"},
        {"nubex://auth/callback?flag&code=abc", nullopt},
        {"nubex://auth/callback?state=x&&code=abc", nullopt},
        {"nubex://auth/callback?code=", nullopt},
        {"nubex://auth/callback?state=x&", nullopt},
        {"nubex://auth/callback?", nullopt},
        {"nubex://auth/callback", nullopt},
        {"nubex://auth/callback/?code=abc", nullopt},
        {"nubex://Auth/callback?code=abc", nullopt},
        {"nubex:/auth/callback?code=abc", nullopt},
        {"NUBEX://auth/callback?code=abc", nullopt},
        {"nubex-dev://auth/callback?code=abc", nullopt},
        {"nubex://auth/callback?Code=abc", nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parse_auth_callback_code(c.url, "nubex"), c.code);
    }
}

TEST(AuthCallbackGrammar, UsesTheGivenScheme) {
    EXPECT_EQ(parse_auth_callback_code("nubex-dev://auth/callback?code=z", "nubex-dev"), "z");
    // The plain scheme is not accepted as a fallback when the development one is asked for.
    EXPECT_EQ(parse_auth_callback_code("nubex://auth/callback?code=z", "nubex-dev"), nullopt);
}

TEST(OpenGrammar, DecodesTheFirstQualifyingUrlPiece) {
    struct Case {
        std::string url;
        Opt target;
    };
    // Unlike a code, the address is percent-decoded. A "+" stays a plus, and broken escapes such
    // as "%zz" or a cut-off "%4" are kept as written. The first non-empty url piece decides alone:
    // "%FF" decodes to invalid UTF-8, so the result is nothing even though a good address follows.
    // An empty piece is skipped, so "url=&url=x" gives "x".
    const Case cases[] = {
        {"nubex://open?a=1&url=https%3A%2F%2Fgithub.com%2Fo%2Fr", "https://github.com/o/r"},
        {"nubex://open?url=&url=x", "x"},
        {"nubex://open?url=a+b%20c", "a+b c"},
        {"nubex://open?url=%zz%4", "%zz%4"},
        {"nubex://open?url=%e2%82%ac", "\xE2\x82\xAC"},
        {"nubex://open?url=a&url=b", "a"},
        {"nubex://open?url=%FF&url=https%3A%2F%2Fgithub.com", nullopt},
        {"nubex://open?url=%C3", nullopt},
        {"nubex://open?url=", nullopt},
        {"nubex://open?urlx=1", nullopt},
        {"nubex://open?", nullopt},
        {"nubex://open", nullopt},
        {"nubex://open/?url=x", nullopt},
        {"nubex://Open?url=x", nullopt},
        {"nubex://open?URL=x", nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(parse_open_url(c.url, "nubex"), c.target);
    }
}

TEST(DeeplinkBatch, SortsCodesAndTargetsKeepingLinkOrder) {
    // The address in the middle has neither form and is dropped without disturbing the order of
    // the others.
    const std::vector<std::string> batch = {
        "nubex://open?url=first",  "nubex://auth/callback?code=one", "https://example.com",
        "nubex://open?url=second", "nubex://auth/callback?code=two",
    };
    const auto work = collect_deeplinks(batch, "nubex");
    EXPECT_EQ(work.codes, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(work.targets, (std::vector<std::string>{"first", "second"}));
}

TEST(DeeplinkBatch, DevelopmentProfileOpensBothSchemesButSignsInOnlyWithItsOwn) {
    const std::vector<std::string> batch = {
        "nubex://open?url=plain",
        "nubex-dev://open?url=dev",
        "nubex://auth/callback?code=plain",
        "nubex-dev://auth/callback?code=dev",
    };
    // Opening a page works with either scheme, and the targets keep the order of the links. A code
    // is taken only from the profile's own scheme, so "plain" is missing from the codes.
    const auto work = collect_deeplinks(batch, "nubex-dev");
    EXPECT_EQ(work.codes, (std::vector<std::string>{"dev"}));
    EXPECT_EQ(work.targets, (std::vector<std::string>{"plain", "dev"}));
}

TEST(DeeplinkBatch, ABatchOfUnknownLinksGivesNoWork) {
    // Each link fails differently: nothing after the scheme, no url piece, and a foreign scheme.
    const std::vector<std::string> batch = {"nubex://", "nubex://open?x=1", "other://open?url=a"};
    EXPECT_TRUE(collect_deeplinks(batch, "nubex").empty());
}

TEST(DeeplinkFromArgs, LooksOnlyAtTheFirstArgumentWithTheExactScheme) {
    struct Case {
        std::vector<std::string> args;
        std::string scheme;
        Opt link;
    };
    const Case cases[] = {
        {{"nubex", "nubex://open?url=x"}, "nubex", "nubex://open?url=x"},
        {{"nubex", "nubex://"}, "nubex", "nubex://"},
        {{"nubex", "nubex-dev://open"}, "nubex-dev", "nubex-dev://open"},
        {{"nubex", "nubex://open"}, "nubex-dev", nullopt},
        {{"nubex", "NUBEX://open"}, "nubex", nullopt},
        {{"nubex", "nubex:/open"}, "nubex", nullopt},
        {{"nubex", "--flag", "nubex://open"}, "nubex", nullopt},
        {{"nubex"}, "nubex", nullopt},
        {{}, "nubex", nullopt},
    };
    for (const auto& c : cases) {
        // Some cases have fewer than two arguments, so the size is checked before indexing.
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "(none)");
        EXPECT_EQ(deeplink_from_args(c.args, c.scheme), c.link);
    }
}

TEST(DeeplinkProfile, TheProfileChoosesSchemeAndSocketName) {
    struct Case {
        const char* value; // null: unset
        std::string scheme;
    };
    // Case and surrounding blanks are ignored, so " Dev " selects the development scheme. The
    // whole word has to match, though: "devel" falls back to the plain scheme, as do an unset and
    // an empty value.
    const Case cases[] = {
        {nullptr, "nubex"},   {"", "nubex"},          {"prod", "nubex"},
        {"devel", "nubex"},   {" Dev ", "nubex-dev"}, {"DEVELOPMENT", "nubex-dev"},
        {"dev", "nubex-dev"},
    };
    const char* saved = std::getenv("NUBEX_PROFILE");
    // Copied into a string because the pointer from getenv may no longer be valid once setenv has
    // changed the variable.
    const std::optional<std::string> before = saved ? Opt(saved) : nullopt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value)
            setenv("NUBEX_PROFILE", c.value, 1);
        else
            unsetenv("NUBEX_PROFILE");
        // A failed EXPECT does not leave the test, so the variable is restored below even after a
        // wrong result.
        EXPECT_EQ(current_deeplink_scheme(), c.scheme);
    }
    if (before)
        setenv("NUBEX_PROFILE", before->c_str(), 1);
    else
        unsetenv("NUBEX_PROFILE");
    EXPECT_EQ(deeplink_socket_name("nubex"), "nubex-deeplink");
    EXPECT_EQ(deeplink_socket_name("nubex-dev"), "nubex-dev-deeplink");
}

TEST(DeepLinkQueue, HandsOutBatchesOnceInSendingOrder) {
    DeepLinkQueue queue;
    queue.send({"a", "b"});
    queue.send({"c"});
    // Two sends stay two batches and are not merged into one list. Taking them empties the queue,
    // so a second call finds nothing.
    const auto batches = queue.take_all();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(batches[1], (std::vector<std::string>{"c"}));
    EXPECT_TRUE(queue.take_all().empty());
}

} // namespace
} // namespace nubex::app::main
