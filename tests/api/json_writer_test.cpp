/*
 * Pins the exact text the JSON writer produces: how strings are escaped, how ill-formed UTF-8 is
 * replaced, and how commas, nulls and indentation are laid out in objects. The escaping cases run
 * through a small helper that starts from an empty string, while the layout cases drive a
 * JsonWriter through paired begin and end calls with field helpers between them. The reader takes
 * part in the ill-formed cases, where the repaired output has to parse again.
 */
#include "api/json_reader.h"
#include "api/json_writer.h"
#include "api/records/enums.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace nubex::api {
namespace {

using namespace std::string_view_literals;

std::string escaped(std::string_view text) {
    std::string out;
    json_write_escaped_text(out, text);
    return out;
}

TEST(JsonWriter, EscapesQuotesBackslashesAndControlBytesOnly) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    // The sv suffix keeps the final NUL of its case, since a plain literal would end at \x00 when
    // converted to a string_view. The last case holds what passes through raw: the slash, 0x7F and
    // well-formed multi-byte characters.
    const Case cases[] = {
        {"", R"("")"},
        {"a\"b\\c\nd\te\x01", R"("a\"b\\c\nd\te\u0001")"},
        {"\b\f\r\x1f\x00"sv, R"("\b\f\r\u001f\u0000")"},
        {"a/b\x7f\xC3\xA9\xE4\xB8\xAD", "\"a/b\x7f\xC3\xA9\xE4\xB8\xAD\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        EXPECT_EQ(escaped(c.text), c.json);
    }
}

TEST(JsonWriter, ReplacesIllFormedUtf8SoTheOutputAlwaysReadsBack) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    // A truncated but so far valid prefix such as E4 B8 becomes one U+FFFD, while ED A0 80 becomes
    // three because ED may not be followed by A0. The first literal is split so that the letter b
    // is not taken as another hex digit of \xFF.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "\"a\xEF\xBF\xBD"
         "b\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},
        {"\xE4\xB8", "\"\xEF\xBF\xBD\""},                             // truncated sequence
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""}, // surrogate
        {"\"\xC0\xAF\"", "\"\\\"\xEF\xBF\xBD\xEF\xBF\xBD\\\"\""},     // overlong, escaped around
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json));
        const std::string json = escaped(c.text);
        EXPECT_EQ(json, c.json);
        EXPECT_TRUE(json_read_document<std::string>(json).has_value());
    }
}

TEST(JsonWriter, CompactObjectsWriteFieldsInOrderWithoutBlanks) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "title", "T");
    json_write_field_integer(w, "zero", 0);
    // 2^64 - 1 would lose digits through a double and its sign through a signed integer.
    json_write_field_integer(w, "max", std::numeric_limits<std::uint64_t>::max());
    json_write_field_optional_integer(w, "none", std::nullopt);
    json_write_field_optional_str(w, "base", std::nullopt);
    json_write_field_bool(w, "draft", true);
    // A present false has to print as false; null is kept for an optional without a value.
    json_write_field_optional_bool(w, "maybe", false);
    const std::string labels[] = {"a", "b"};
    json_write_field_string_list(w, "labels", labels);
    json_write_field_text_list(w, "users", {});
    json_write_field_merge_method(w, "method", GithubPullRequestMergeMethod::Squash);
    json_write_field_review_event(w, "event", GithubPullRequestReviewEvent::RequestChanges);
    json_write_field_reaction_content(w, "content", GithubReactionContent::ThumbsUp);
    w.end_object();
    EXPECT_EQ(w.text(), R"({"title":"T","zero":0,"max":18446744073709551615,"none":null,)"
                        R"("base":null,"draft":true,"maybe":false,"labels":["a","b"],"users":[],)"
                        R"("method":"squash","event":"REQUEST_CHANGES","content":"THUMBS_UP"})");

    JsonWriter empty;
    empty.begin_object();
    empty.end_object();
    EXPECT_EQ(empty.text(), "{}");
}

TEST(JsonWriter, IndentedFormPutsEachMemberOnItsOwnLine) {
    JsonWriter w = JsonWriter::indented("  ");
    w.begin_object();
    json_write_field_str(w, "a", "x");
    // key() is followed directly by the value it names, here a nested object.
    w.key("inner");
    w.begin_object();
    json_write_field_optional_integer_pretty(w, "activeTab", 1);
    w.end_object();
    w.key("empty");
    w.begin_object();
    w.end_object();
    w.end_object();
    EXPECT_EQ(w.text(), "{\n  \"a\": \"x\",\n  \"inner\": {\n    \"activeTab\": 1\n  },\n"
                        "  \"empty\": {}\n}");
}

} // namespace
} // namespace nubex::api
