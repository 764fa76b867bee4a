#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::api {

// Appends `text` to `out` as a JSON string: quotes, \" \\ \b \t \n \f \r, other bytes below 0x20
// as \u00xx (lower-case hex); everything else unchanged. Ill-formed UTF-8 is replaced by
// U+FFFD so that whatever the program writes always reads back.
void json_write_escaped_text(std::string& out, std::string_view text);

// The one JSON writer of the program: request bodies, the saved pull-request filters and the
// crash report. Compact by default; the indented form (pending crash-report file only) starts
// each member on a new line with `indent` repeated once per level and writes ": " after keys.
// Writing cannot fail: the buffer grows as needed and every text is made valid UTF-8.
class JsonWriter {
  public:
    JsonWriter() = default;
    static JsonWriter indented(std::string indent);

    void begin_object();
    void end_object();
    void begin_array();
    void end_array();

    // Writes the separator before a member (none before the first), the key and the colon;
    // the member's value follows with one of the value calls below.
    void key(std::string_view key);

    void value_text(std::string_view text);
    void value_u64(std::uint64_t value);
    void value_i64(std::int64_t value);
    void value_bool(bool value);
    void value_null();

    bool is_indented() const { return indented_; }
    const std::string& text() const { return out_; }
    std::string take() { return std::move(out_); }

  private:
    void before_value();
    void newline_and_indent(std::size_t level);

    std::string out_;
    std::string indent_;
    bool indented_ = false;
    // One entry per open object or array: whether anything was written in it yet.
    std::vector<bool> has_items_;
    // Set by key(): the next value is a member's value, not an array element.
    bool after_key_ = false;
};

// Field steps: the separator, the key, the colon and the value.
void json_write_field_str(JsonWriter& w, std::string_view key, std::string_view value);
void json_write_field_optional_str(JsonWriter& w, std::string_view key,
                                   const std::optional<std::string>& value);
void json_write_field_text_list(JsonWriter& w, std::string_view key,
                                std::span<const std::string_view> values);
void json_write_field_string_list(JsonWriter& w, std::string_view key,
                                  std::span<const std::string> values);
void json_write_field_integer(JsonWriter& w, std::string_view key, std::uint64_t value);
void json_write_field_optional_integer(JsonWriter& w, std::string_view key,
                                       std::optional<std::uint64_t> value);
// The same step for an indented writer; kept as its own name for the crash context's callers.
void json_write_field_optional_integer_pretty(JsonWriter& w, std::string_view key,
                                              std::optional<std::uint64_t> value);
void json_write_field_bool(JsonWriter& w, std::string_view key, bool value);
void json_write_field_optional_bool(JsonWriter& w, std::string_view key, std::optional<bool> value);

// Value overloads used by the record writers (a none optional is null).
inline void json_write_value(JsonWriter& w, std::string_view v) {
    w.value_text(v);
}
inline void json_write_value(JsonWriter& w, const std::string& v) {
    w.value_text(v);
}
inline void json_write_value(JsonWriter& w, const char* v) {
    w.value_text(v);
}
inline void json_write_value(JsonWriter& w, std::uint64_t v) {
    w.value_u64(v);
}
inline void json_write_value(JsonWriter& w, std::int64_t v) {
    w.value_i64(v);
}
inline void json_write_value(JsonWriter& w, bool v) {
    w.value_bool(v);
}
template <typename T> void json_write_value(JsonWriter& w, const std::vector<T>& values) {
    w.begin_array();
    for (const auto& v : values)
        json_write_value(w, v);
    w.end_array();
}
template <typename T> void json_write_value(JsonWriter& w, const std::optional<T>& value) {
    if (value)
        json_write_value(w, *value);
    else
        w.value_null();
}

} // namespace nubex::api
