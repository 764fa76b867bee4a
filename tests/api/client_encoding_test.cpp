/*
 * Pins down the text rules the API client applies before a request leaves and when an error comes
 * back. The tests cover form and path encoding, cutting by characters, status texts, error kinds,
 * the choice of base URL, the user agent and header values. Most are tables of input and expected
 * output, with a trace naming the failing row.
 */
#include "api/client_core.h"
#include "api/client_errors.h"
#include "api/request.h"

#include <gtest/gtest.h>

namespace nubex::api {
namespace {

TEST(FormEncoding, KeepsTheSafeSetAndEncodesEverythingElseAsUpperCaseHex) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // A blank becomes "+", so a literal "+" has to become "%2B" or the two could not be told apart
    // on decoding. Encoding works on UTF-8 bytes: "ü" is C3 BC and gives two escapes. "~" is
    // escaped here, unlike in a path segment.
    const Case cases[] = {{"acme", "acme"},
                          {"web app", "web+app"},
                          {"a/b", "a%2Fb"},
                          {"a+b", "a%2Bb"},
                          {"ü", "%C3%BC"},
                          {"*-._", "*-._"},
                          {"~!'()", "%7E%21%27%28%29"},
                          {"a&b=c", "a%26b%3Dc"},
                          {"", ""},
                          {"%", "%25"},
                          {"\n", "%0A"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(form_encode(c.in), c.out);
    }
}

TEST(FormEncoding, PairsKeepTheirOrderAndRepeatedKeysAndEmptyValues) {
    // Order and repetition carry meaning: two labels are two values, so the pairs must not be
    // merged or sorted. An empty value still keeps its "=".
    const QueryPair pairs[] = {{"label", "a"}, {"label", "b"}, {"org", "acme"}, {"repo", ""}};
    EXPECT_EQ(form_encode_pairs(pairs), "label=a&label=b&org=acme&repo=");
    EXPECT_EQ(form_encode_pairs({}), "");
}

TEST(PathSegments, AnOutsideTextStaysOneSegment) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    // An unescaped "/" would open a second segment, and "?" or "#" would end the path. A blank is
    // "%20" because "+" stands for itself in a path. Three dots pass: only "." and ".." have a
    // special meaning as segments.
    const Case cases[] = {{"thread/1", "thread%2F1"},
                          {"a?b#c", "a%3Fb%23c"},
                          {"50%", "50%25"},
                          {"v1.2_x-y~z", "v1.2_x-y~z"},
                          {"a b", "a%20b"},
                          {"é", "%C3%A9"},
                          {"...", "..."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(encode_path_segment(c.in), c.out);
    }
}

TEST(PathSegments, EmptyAndDotSegmentsAreRefused) {
    // URL handling resolves dot segments away, so ".." after "acme" would name a different
    // resource, and an empty one would leave a double slash.
    for (const std::string_view bad : {"", ".", ".."}) {
        SCOPED_TRACE(bad);
        const auto path =
            PathBuilder("/github/repos").segment("acme").segment(bad).fixed("/readme").build();
        ASSERT_FALSE(path);
        EXPECT_TRUE(path.error().has_kind(REFUSED_REQUEST_KIND));
    }
    const auto ok = PathBuilder("/github/repos")
                        .segment("acme")
                        .segment("a/b")
                        .number(18446744073709551615u)
                        .build();
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, "/github/repos/acme/a%2Fb/18446744073709551615");
}

TEST(TakeChars, CountsCharactersNotBytes) {
    EXPECT_EQ(take_chars("Grüße", 3), "Grü");
    // Three characters but four bytes, since "ü" takes two. A cut at three bytes would split it
    // and leave invalid UTF-8.
    EXPECT_EQ(take_chars("Grüße", 3).size(), 4u);
    EXPECT_EQ(take_chars("abc", 10), "abc");
    EXPECT_EQ(take_chars("abc", 0), "");
    EXPECT_EQ(take_chars("0123456789abcdef", 7), "0123456");
    EXPECT_EQ(take_chars("😀😀", 1), "😀");
}

TEST(StatusDisplay, IsTheCodeABlankAndTheReasonPhrase) {
    EXPECT_EQ(status_display(502), "502 Bad Gateway");
    EXPECT_EQ(status_display(203), "203 Non Authoritative Information");
    EXPECT_EQ(status_display(418), "418 I'm a teapot");
    // Codes without a known phrase still give a full text; 306 and 509 show that this also holds
    // between known codes.
    EXPECT_EQ(status_display(599), "599 <unknown status code>");
    EXPECT_EQ(status_display(306), "306 <unknown status code>");
    EXPECT_EQ(status_display(509), "509 <unknown status code>");
    EXPECT_EQ(unexpected_status_error(404).message(), "unexpected status: 404");
}

TEST(ApiErrors, AnApiErrorShowsItsMessageAloneAndKeepsItsStatus) {
    const Error e = make_api_error({409, "Head branch was modified"});
    EXPECT_EQ(e.message(), "Head branch was modified");
    EXPECT_TRUE(e.has_kind(API_ERROR_KIND));
    // Read back through an added context, so callers can wrap an error on its way up without
    // losing status or message.
    const auto back = api_error_of(e.context("merge pull request"));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->status, 409);
    EXPECT_EQ(back->message, "Head branch was modified");
    EXPECT_EQ(debug_string(*back),
              "ApiError { status: Some(409), message: \"Head branch was modified\" }");
    // The status is 409 here too, but the error has a different kind: the kind decides, not the
    // number.
    EXPECT_FALSE(api_error_of(unexpected_status_error(409)));
    EXPECT_FALSE(api_error_of(unauthorized_error()));
}

TEST(ApiErrors, UnauthorizedIsItsOwnKindNotAMessageSearch) {
    EXPECT_EQ(unauthorized_error().message(), "unauthorized");
    EXPECT_TRUE(is_unauthorized_error(unauthorized_error()));
    EXPECT_TRUE(is_unauthorized_error(unauthorized_error().context("load notifications")));
    // The message contains the word and the last case has exactly the same text, yet neither
    // counts, because neither carries the kind.
    EXPECT_FALSE(is_unauthorized_error(make_api_error({403, "unauthorized for this repository"})));
    EXPECT_FALSE(is_unauthorized_error(Error("unauthorized")));
}

TEST(BaseUrl, AcceptsHttpsOrLoopbackHttpAndRefusesTheRest) {
    const std::string built_in = "https://api.example.test";
    struct Case {
        std::optional<std::string> env;
        std::string want;
        bool refused;
    };
    const Case cases[] = {
        {std::nullopt, built_in, false},
        {"https://staging.example.test/api", "https://staging.example.test/api", false},
        {"HTTPS://Staging.example.test", "HTTPS://Staging.example.test", false},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080", false},
        {"http://localhost:3000/", "http://localhost:3000/", false},
        {"http://[::1]:9000", "http://[::1]:9000", false},
        {"http://127.1.2.3", "http://127.1.2.3", false},
        {"http://example.test", built_in, true},
        {"http://127.0.0.1.example.test", built_in, true},
        {"http://localhost.example.test", built_in, true},
        {"http://127.0.0.1@example.test", built_in, true},
        {"ftp://127.0.0.1", built_in, true},
        {"", built_in, true},
        {"https://", built_in, true},
        {"https://bad\nhost", built_in, true},
        {"https://bad\xff.example.test", built_in, true},
        {"127.0.0.1:8080", built_in, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.value_or("<unset>"));
        std::string refusal;
        EXPECT_EQ(choose_base_url(c.env, built_in, &refusal), c.want);
        // A refusal is told by its text: empty means that the value was accepted or unset.
        EXPECT_EQ(!refusal.empty(), c.refused);
    }
}

TEST(BaseUrl, TrailingSlashesAreDroppedWhole) {
    EXPECT_EQ(trim_trailing_slashes("https://api.example.test///"), "https://api.example.test");
    EXPECT_EQ(trim_trailing_slashes("https://api.example.test/v1"), "https://api.example.test/v1");
}

TEST(UserAgent, NamesTheVersionTheSystemAndTheArchitecture) {
    const std::string ua = default_user_agent();
    EXPECT_TRUE(ua.starts_with("Nubex-Desktop/")) << ua;
#if defined(__linux__) && defined(__x86_64__)
    EXPECT_TRUE(ua.ends_with(" (linux; x86_64)")) << ua;
#elif defined(__linux__) && defined(__aarch64__)
    EXPECT_TRUE(ua.ends_with(" (linux; aarch64)")) << ua;
#endif
    // The prefix has 14 characters, so a first blank at index 14 would mean an empty version.
    EXPECT_GT(ua.find(' '), std::string("Nubex-Desktop/").size()) << "the version is missing";
}

TEST(UserAgent, AnnouncesTheVersionAsUpdateChecksNormaliseIt) {
    // Taken from the real agent, so the expectations hold on whatever system runs the test.
    const std::string suffix = default_user_agent().substr(default_user_agent().find(' '));
    // Surrounding whitespace and the "v" go, "04" becomes 4 and "+0" becomes 0. The next case
    // shows that a missing third part is not filled in.
    EXPECT_EQ(user_agent_for(" v0.04.+0\n"), "Nubex-Desktop/0.4.0" + suffix);
    EXPECT_EQ(user_agent_for("0.4"), "Nubex-Desktop/0.4" + suffix);
}

TEST(HeaderValues, ControlCharactersOtherThanTabAreRefused) {
    EXPECT_TRUE(is_valid_header_value("abc.def-123"));
    EXPECT_TRUE(is_valid_header_value("a\tb"));
    EXPECT_TRUE(is_valid_header_value(""));
    // A line break inside a value would end the header and let the rest be read as another one.
    EXPECT_FALSE(is_valid_header_value("abc\r\nX-Evil: 1"));
    EXPECT_FALSE(is_valid_header_value("abc\n"));
    // The length is given because a plain literal would end at the NUL, leaving just "a", which is
    // valid.
    EXPECT_FALSE(is_valid_header_value(std::string_view("a\0b", 3)));
    EXPECT_FALSE(is_valid_header_value("a\x7f"));
}

} // namespace
} // namespace nubex::api
