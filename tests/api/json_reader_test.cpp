/*
 * Pins down what json_read_document accepts and the exact error it gives otherwise, for records,
 * lists, numbers, texts, optionals and enumerations. Most tests run a table of inputs and compare
 * either the value or the displayed error, which ends in a line and column. Columns count the
 * bytes taken on the current line, so they show how far the reader got before it failed. Two
 * broader tests truncate or alter a valid reply at each byte, and the last one calls the key and
 * variant matching directly.
 */
#include "api/json_reader.h"
#include "api/records/account.h"
#include "api/records/enums.h"
#include "api/records/reactions_comments.h"
#include "api/records/record_binding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace nubex::api {
namespace {

using namespace std::string_view_literals;

// The display text of the reading error, or "ok".
template <typename T> std::string outcome(std::string_view json) {
    auto r = json_read_document<T>(json);
    return r ? "ok" : r.error().display();
}

// Builds depth opening brackets, the inner text and as many closing brackets: nested(2, "1") is
// [[1]].
std::string nested(std::size_t depth, std::string_view inner = "") {
    return std::string(depth, '[') + std::string(inner) + std::string(depth, ']');
}

// A list of itself: every level is a list that is read, so it takes from the budget.
struct Deep {
    std::vector<Deep> items;
};
// Just passes on to the list reader, so a bracket costs one level of the budget and not two.
// Through the list's elements the reading comes back here for the next level.
bool read_json_value(JsonReader& r, Deep& out) {
    return read_json_value(r, out.items);
}

TEST(JsonDocument, SyntaxAndDocumentErrorsCarryTheirPosition) {
    struct Case {
        std::string_view json;
        std::string expected;
    };
    // The complete object {"error":"x"} takes 13 bytes, so a byte right after it is reported at
    // column 14, and at 15 when a space comes between. A newline starts the next line at column 0.
    // The sv suffix keeps the trailing zero byte in the view, which a plain literal would drop.
    const Case cases[] = {
        {"", "EOF while parsing a value at line 1 column 0"},
        {" \t\r\n ", "EOF while parsing a value at line 2 column 1"},
        {"{\"error\":\"x\"} \t\r\n", "ok"},
        {"{\"error\":\"x\"} x", "trailing characters at line 1 column 15"},
        {"{\"error\":\"x\"}{\"error\":\"y\"}", "trailing characters at line 1 column 14"},
        {"{\"error\":\"x\"}\0"sv, "trailing characters at line 1 column 14"},
        {"{\"error\":\"x\"},", "trailing characters at line 1 column 14"},
        {"\xEF\xBB\xBF{\"error\":\"x\"}", "expected value at line 1 column 1"},
        {"null", "invalid type: null, expected struct ApiErrorResponse at line 1 column 4"},
        {"\"x\"",
         "invalid type: string \"x\", expected struct ApiErrorResponse at line 1 column 3"},
        {"12", "invalid type: integer `12`, expected struct ApiErrorResponse at line 1 column 2"},
        {"nul", "EOF while parsing a value at line 1 column 3"},
        {"nulx", "expected ident at line 1 column 4"},
        {"{\"error\":\"x\",}", "trailing comma at line 1 column 14"},
        {"{\"error\" \"x\"}", "expected `:` at line 1 column 10"},
        {"{\"error\":\"x\" \"a\":1}", "expected `,` or `}` at line 1 column 14"},
        {"{error:\"x\"}", "key must be a string at line 1 column 2"},
        {"{\"error\":\"x\"", "EOF while parsing an object at line 1 column 12"},
        {"{\"error\":\"x", "EOF while parsing a string at line 1 column 11"},
        {"{\n\"a\":[1,2\n", "EOF while parsing a list at line 3 column 0"},
        {"{\"a\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
        {"{\"a\":[1,]}", "expected value at line 1 column 9"},
        {"{\"a\":01}", "invalid number at line 1 column 7"},
        {"{\"a\":1.}", "invalid number at line 1 column 8"},
        {"{\"a\":-}", "invalid number at line 1 column 7"},
        {"{}", "missing field `error` at line 1 column 2"},
        {"{\n  \"Error\": \"x\"\n}", "missing field `error` at line 3 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        EXPECT_EQ(outcome<ApiErrorResponse>(c.json), c.expected);
    }
}

TEST(JsonDocument, ObjectFormMatchesKeysExactlyAndSkipsUndeclaredOnes) {
    // 200001 bytes, nested far deeper than the budget allows for values that are read; it passes
    // below because the value of an undeclared key is skipped.
    const std::string deep = nested(100000, "1");
    struct Case {
        std::string json;
        std::string expected; // the error field, or the failure display
    };
    // Skipped values are checked for syntax only: 1e999999 and bytes that are not UTF-8 pass under
    // an undeclared key but fail in the error field. Repeats are refused just for declared keys,
    // at the end of the second key. A wrong scalar is consumed before it is refused, an object is
    // not, hence column 13 for null but 9 for {}. A record may also be given as a list holding its
    // fields in order.
    const Case cases[] = {
        {R"({"other":{"a":[1,{"b":null}]},"error":"x"})", "x"},
        {R"({"error":"x","deep":)" + nested(1000) + "}", "x"},
        {R"({"error":"x","deep":)" + deep + "}", "x"},
        {R"({"\u0065rror":"x"})", "x"},
        {R"({"other":1,"other":2,"error":""})", ""},
        {R"({"skip":1e999999,"error":"x"})", "x"},
        {"{\"skip\":\"\xFF\xFE\",\"error\":\"x\"}", "x"},
        {R"({"error":"x","error":"y"})", "duplicate field `error` at line 1 column 20"},
        {R"({"error":"x", "error" : "x"})", "duplicate field `error` at line 1 column 22"},
        {R"({"error ":"x"})", "missing field `error` at line 1 column 14"},
        {R"({"":"x"})", "missing field `error` at line 1 column 8"},
        {R"({"error":null})", "invalid type: null, expected a string at line 1 column 13"},
        {R"({"error":5})", "invalid type: integer `5`, expected a string at line 1 column 10"},
        {R"({"error":{}})", "invalid type: map, expected a string at line 1 column 9"},
        {R"({"error":1e999999})", "number out of range at line 1 column 17"},
        {"{\"error\":\"\xFF\"}", "invalid unicode code point at line 1 column 12"},
        {R"(["x"])", "x"},
        {R"([ "x" ])", "x"},
        {R"([])", "invalid length 0, expected struct ApiErrorResponse with 1 element at line 1 "
                  "column 2"},
        {R"(["x","y"])", "trailing characters at line 1 column 6"},
        {R"(["x",])", "trailing comma at line 1 column 6"},
    };
    for (const auto& c : cases) {
        // Shortens the trace, since one of the inputs is over 200000 bytes long.
        SCOPED_TRACE(c.json.size() > 200 ? c.json.substr(0, 200) : c.json);
        auto r = json_read_document<ApiErrorResponse>(c.json);
        EXPECT_EQ(r ? r->error : r.error().display(), c.expected);
    }
}

TEST(JsonDocument, NestingBudgetCountsRecordsAndListsThatAreRead) {
    // 127 levels fit, and the 128th opening bracket fails at its own column. A far deeper input
    // stops at the same place, so the rest of it is never descended into.
    EXPECT_EQ(outcome<Deep>(nested(127)), "ok");
    EXPECT_EQ(outcome<Deep>(nested(128)), "recursion limit exceeded at line 1 column 128");
    EXPECT_EQ(outcome<Deep>(nested(100000)), "recursion limit exceeded at line 1 column 128");
    // Siblings give their level back.
    EXPECT_EQ(outcome<Deep>("[" + nested(126) + "," + nested(126) + "]"), "ok");
}

TEST(JsonDocument, EveryTruncationOfAReplyFailsAtItsEnd) {
    // Read and skipped values of every kind: escapes, a surrogate pair, UTF-8, numbers in
    // all forms, literals, nesting and an enumeration in object form.
    const std::string reply =
        R"({"skipped":{"a":[1,-2.5e+3,true,false,null,"x\u00e9\n"],"b":{}},)"
        R"("reactions":[{"content":{"HEART":null},"count":18446744073709551615,)"
        R"("viewer_has_reacted":false}]})";
    ASSERT_EQ(outcome<GithubReactionGroupsResponse>(reply), "ok");
    // The reply is complete only with its last brace, so each shorter prefix must fail, starting
    // with the empty one.
    for (std::size_t n = 0; n < reply.size(); ++n) {
        const std::string prefix = reply.substr(0, n);
        SCOPED_TRACE(prefix);
        auto r = json_read_document<GithubReactionGroupsResponse>(prefix);
        ASSERT_FALSE(r);
        // A search that may match only at position 0, so it tests for a prefix.
        EXPECT_EQ(r.error().message.rfind("EOF while parsing", 0), 0u) << r.error().message;
        // The reply has no raw newline (the \n in it is a two-character escape), so the column
        // equals the number of bytes given.
        EXPECT_EQ(r.error().column, n);
    }
}

TEST(JsonDocument, AnySingleByteChangeReadsOrFailsWithAPositionInsideTheInput) {
    const std::string reply =
        R"({"skipped":{"a":[1,-2.5e+3,true,null,"x\u00e9"]},"reactions":[)"
        R"({"content":"EYES","count":3,"viewer_has_reacted":true},["HEART",1,false]]})";
    // Structural characters, starts and parts of numbers and literals, bytes that are not UTF-8 on
    // their own, and a zero byte. A newline is left out, which keeps the line check below at 1.
    const char replacements[] = {'"', '\\', '{', '}', '[', ']',    ',',    ':', '0',
                                 '-', 'n',  ' ', 'e', '.', '\x80', '\xff', '\0'};
    for (std::size_t i = 0; i < reply.size(); ++i) {
        for (const char c : replacements) {
            std::string changed = reply;
            changed[i] = c;
            auto r = json_read_document<GithubReactionGroupsResponse>(changed);
            // Some changes leave a valid document, for example another character inside a skipped
            // text, so success is accepted and only failures are examined.
            if (!r) {
                EXPECT_FALSE(r.error().message.empty());
                EXPECT_EQ(r.error().line, 1u);
                EXPECT_LE(r.error().column, changed.size());
            }
        }
    }
}

TEST(JsonValues, UnsignedSignedSizeAndFloatReadersAtEveryWidthAndSign) {
    struct Case {
        std::string_view json;
        // The expected value as text, or the failure without its position, when the same input is
        // read as each of the three types.
        std::string u64, i64, f64;
    };
    const std::string u_float = "invalid type: floating point `";
    // An integer outside both 64-bit ranges is treated as floating point, so 18446744073709551616
    // is a wrong type for u64, while -1 is a wrong value. The forms 1e2 and -0 are floating point
    // too and are refused by both integer readers. Too large an exponent fails for all three,
    // while 1e-400 becomes 0. As a double, 9223372036854775807 rounds up to 9223372036854775808.
    const Case cases[] = {
        {"0", "0", "0", "0"},
        {"7", "7", "7", "7"},
        {"-1", "invalid value: integer `-1`, expected u64", "-1", "-1"},
        {"9223372036854775807", "9223372036854775807", "9223372036854775807",
         "9223372036854775808"},
        {"9223372036854775808", "9223372036854775808",
         "invalid value: integer `9223372036854775808`, expected i64", "9223372036854775808"},
        {"18446744073709551615", "18446744073709551615",
         "invalid value: integer `18446744073709551615`, expected i64", "18446744073709551616"},
        {"18446744073709551616",
         "invalid type: floating point `18446744073709551616.0`, expected u64",
         "invalid type: floating point `18446744073709551616.0`, expected i64",
         "18446744073709551616"},
        {"-9223372036854775808", "invalid value: integer `-9223372036854775808`, expected u64",
         "-9223372036854775808", "-9223372036854775808"},
        {"-9223372036854775809",
         "invalid type: floating point `-9223372036854775808.0`, expected u64",
         "invalid type: floating point `-9223372036854775808.0`, expected i64",
         "-9223372036854775808"},
        {"1.5", "invalid type: floating point `1.5`, expected u64",
         "invalid type: floating point `1.5`, expected i64", "1.5"},
        {"1e2", "invalid type: floating point `100.0`, expected u64",
         "invalid type: floating point `100.0`, expected i64", "100"},
        {"-0", "invalid type: floating point `-0.0`, expected u64",
         "invalid type: floating point `-0.0`, expected i64", "-0"},
        {"1e400", "number out of range", "number out of range", "number out of range"},
        {"1e-400", "invalid type: floating point `0.0`, expected u64",
         "invalid type: floating point `0.0`, expected i64", "0"},
        {"\"1\"", "invalid type: string \"1\", expected u64",
         "invalid type: string \"1\", expected i64", "invalid type: string \"1\", expected f64"},
        {"true", "invalid type: boolean `true`, expected u64",
         "invalid type: boolean `true`, expected i64",
         "invalid type: boolean `true`, expected f64"},
        {"null", "invalid type: null, expected u64", "invalid type: null, expected i64",
         "invalid type: null, expected f64"},
    };
    // Cuts the position off, because the table is about values and messages; a text without a
    // position passes unchanged.
    const auto strip = [](std::string s) {
        const auto at = s.find(" at line ");
        return at == std::string::npos ? s : s.substr(0, at);
    };
    const auto fmt = [](double v) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        std::string s = buf;
        // Whole numbers are printed in full, since %.17g would turn 9223372036854775808 into
        // exponent form. The bound of 1e20 lies above the largest value in the table and keeps the
        // text well inside the buffer. Negative zero takes this path too and keeps its sign as
        // "-0".
        if (v == std::trunc(v) && std::abs(v) < 1e20) {
            std::snprintf(buf, sizeof buf, "%.0f", v);
            s = buf;
        }
        return s;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        auto u = json_read_document<std::uint64_t>(c.json);
        EXPECT_EQ(u ? std::to_string(*u) : strip(u.error().display()), c.u64);
        auto i = json_read_document<std::int64_t>(c.json);
        EXPECT_EQ(i ? std::to_string(*i) : strip(i.error().display()), c.i64);
        auto f = json_read_document<double>(c.json);
        EXPECT_EQ(f ? fmt(*f) : strip(f.error().display()), c.f64);
    }
}

TEST(JsonValues, TextsDecodeEscapesAndRefuseMalformedContent) {
    struct Case {
        std::string_view json;
        std::string expected;
    };
    const Case cases[] = {
        {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
        {R"("\u0073uccess")", "success"},
        {R"("\u00e9\u4e2d\ud83d\ude00")", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"\"\xC3\xA9\"", "\xC3\xA9"},
        {R"("\x")", "invalid escape at line 1 column 3"},
        {R"("\u12G4")", "invalid escape at line 1 column 6"},
        {R"("\ude00")", "lone leading surrogate in hex escape at line 1 column 7"},
        {R"("\ud83d")", "unexpected end of hex escape at line 1 column 8"},
        {R"("\ud83d\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
        {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line "
                     "1 column 2"},
        {"\"\xC3\"", "invalid unicode code point at line 1 column 3"},
        {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
        {"\"ok\\n\xFF\"", "invalid unicode code point at line 1 column 7"},
        {"null", "invalid type: null, expected a string at line 1 column 4"},
        {"[]", "invalid type: sequence, expected a string at line 1 column 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        auto r = json_read_document<std::string>(c.json);
        EXPECT_EQ(r ? *r : r.error().display(), c.expected);
    }
}

TEST(JsonValues, BooleansListsAndOptionals) {
    EXPECT_EQ(outcome<bool>("true"), "ok");
    EXPECT_EQ(outcome<bool>("\"true\""),
              "invalid type: string \"true\", expected a boolean at line 1 column 6");
    // A literal that is cut short is an end of input, while a wrong letter is reported at that
    // letter.
    EXPECT_EQ(outcome<bool>("tru"), "EOF while parsing a value at line 1 column 3");
    EXPECT_EQ(outcome<bool>("trux"), "expected ident at line 1 column 4");

    using Texts = std::vector<std::string>;
    EXPECT_EQ(json_read_document<Texts>(R"([])").value(), Texts{});
    EXPECT_EQ(json_read_document<Texts>(R"(["b","a","b"])").value(), (Texts{"b", "a", "b"}));
    EXPECT_EQ(outcome<Texts>("null"), "invalid type: null, expected a sequence at line 1 column 4");
    // A list that is read names the trailing comma, unlike a skipped list, which reports "expected
    // value" for the same mistake.
    EXPECT_EQ(outcome<Texts>(R"(["a",])"), "trailing comma at line 1 column 6");
    EXPECT_EQ(outcome<Texts>(R"(["a" "b"])"), "expected `,` or `]` at line 1 column 6");

    using Opt = std::optional<std::uint64_t>;
    EXPECT_EQ(json_read_document<Opt>("null").value(), std::nullopt);
    EXPECT_EQ(json_read_document<Opt>(" 5").value(), 5u);
    // The first letter n already decides for null, so the error is about the literal's second
    // letter and not about a missing number.
    EXPECT_EQ(outcome<Opt>("nil"), "expected ident at line 1 column 2");
}

TEST(JsonValues, LongListsKeepEveryElementInOrder) {
    // Around the lengths where a list leaves its first in-place elements and fills chunks.
    for (const std::size_t n : {0u, 1u, 16u, 17u, 48u, 49u, 113u, 1000u}) {
        SCOPED_TRACE(n);
        std::string json = "[";
        std::vector<std::uint64_t> expected;
        for (std::size_t i = 0; i < n; ++i) {
            // The comma goes before all elements but the first. Multiples of 7 differ from one
            // another, so a lost, repeated or swapped element changes the result.
            json += (i ? "," : "") + std::to_string(i * 7);
            expected.push_back(i * 7);
        }
        json += "]";
        EXPECT_EQ(json_read_document<std::vector<std::uint64_t>>(json).value(), expected);
        if (n > 20) {
            // A bad element late in a long list still fails the whole document at its place.
            std::string bad = json;
            // Inserted before the closing bracket: [0,7] would become [0,7,x], 7 bytes long with
            // the x at column 6, which is the new size minus one.
            bad.replace(bad.size() - 1, 0, ",x");
            EXPECT_EQ(outcome<std::vector<std::uint64_t>>(bad),
                      "expected value at line 1 column " + std::to_string(bad.size() - 1));
        }
    }
}

TEST(JsonValues, EnumerationsReadFromTheirTextOrTheSingleKeyObjectForm) {
    using M = GithubPullRequestMergeMethod;
    struct Case {
        std::string_view json;
        std::string expected; // the variant's text, or the failure display
    };
    // In object form the variant is the key, its value must be null, and the closing brace must
    // come straight after; a second key fails at column 14, the end of the first null. Unknown
    // texts are quoted unchanged in the error, including their case and leading space, and the
    // column is that of the closing quote.
    const Case cases[] = {
        {R"("squash")", "squash"},
        {R"({"squash":null})", "squash"},
        {R"( { "squash" : null } )", "squash"},
        {R"("Squash")",
         "unknown variant `Squash`, expected one of `merge`, `squash`, `rebase` at line 1 "
         "column 8"},
        {R"(" squash")",
         "unknown variant ` squash`, expected one of `merge`, `squash`, `rebase` at line 1 "
         "column 9"},
        {R"("")", "unknown variant ``, expected one of `merge`, `squash`, `rebase` at line 1 "
                  "column 2"},
        {R"({"rebase":1})", "invalid type: integer `1`, expected unit at line 1 column 11"},
        {R"({"rebase":null,"merge":null})", "expected value at line 1 column 14"},
        {R"({})", "expected value at line 1 column 2"},
        {R"({1:null})",
         "invalid type: integer `1`, expected variant identifier at line 1 column 2"},
        {R"({"rebase" null})", "expected `:` at line 1 column 11"},
        {"null", "expected value at line 1 column 1"},
        {"[\"merge\"]", "expected value at line 1 column 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        auto r = json_read_document<M>(c.json);
        EXPECT_EQ(r ? std::string(json_variant_text(*r)) : r.error().display(), c.expected);
    }
    // Both forms may be mixed in one list.
    auto list = json_read_document<std::vector<M>>(R"(["merge",{"rebase":null}])");
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (std::vector<M>{M::Merge, M::Rebase}));
    // With two variants the message joins them by "or"; longer enumerations use "one of".
    EXPECT_EQ(outcome<GithubPullRequestState>(R"("merged")"),
              "unknown variant `merged`, expected `open` or `closed` at line 1 column 8");
    // The optional takes the null before the enumeration reader sees it; read directly as M, null
    // is an error.
    EXPECT_EQ(json_read_document<std::optional<M>>("null").value(), std::nullopt);
}

TEST(JsonKeyMatching, KeysAndVariantsMatchExactlyAndCaseSensitively) {
    // The result is the position of the matching field, counted from 0, and 6 means that none
    // matched. The JSON spelling is what counts: email_verified, the name of the C++ member, does
    // not match, and neither does an empty key.
    EXPECT_EQ(json_match_key<User>("emailVerified"), 3u);
    EXPECT_EQ(json_match_key<User>("email_verified"), 6u);
    EXPECT_EQ(json_match_key<User>(""), 6u);
    EXPECT_EQ(json_record_name_text<User>(), "struct User");

    EXPECT_EQ(json_match_variant<GithubIssueStateReason>("completed").value(),
              GithubIssueStateReason::Completed);
    // Matching works on bare text, so this error has no line or column; the document reader's
    // errors for unknown variants carry one.
    EXPECT_EQ(json_match_variant<GithubIssueStateReason>("COMPLETED").error().message(),
              "unknown variant `COMPLETED`, expected one of `completed`, `reopened`, "
              "`not_planned`, `duplicate`");
    EXPECT_EQ(json_match_variant<GithubReactionContent>("CONFUSED").value(),
              GithubReactionContent::Confused);
    // Fixes the numeric value as well as the text, so reordering the variants would be noticed
    // here.
    EXPECT_EQ(static_cast<int>(json_match_variant<GithubReactionContent>("THUMBS_UP").value()), 7);
    EXPECT_EQ(json_match_variant<PullRequestSortOrder>("").error().message(),
              "unknown variant ``, expected one of `updated_desc`, `created_desc`, "
              "`created_asc`, `comments_desc`");
}

} // namespace
} // namespace nubex::api
