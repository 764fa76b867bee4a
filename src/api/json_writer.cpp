/*
 * Builds JSON text by appending to one string, with separators worked out from a stack of open
 * containers. Each value, key and opening bracket first passes through before_value, which decides
 * on comma and line break; closing brackets pop the stack. Keys and texts share one escaping
 * routine that repairs invalid UTF-8 first. The field functions at the end combine a key with its
 * value. Nothing checks the order of calls, so begin and end calls must pair up and each key must
 * be followed by one value.
 */
#include "api/json_writer.h"

#include "core/utf8.h"

#include <charconv>

namespace nubex::api {

namespace {

// Bytes that need an escape: the quote, the backslash and the control bytes below 0x20.
constexpr bool needs_escape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

// Copies stretches of plain bytes whole and stops only at bytes that need an escape. For a"b it
// appends a, then the escaped quote, and after the loop the remaining b. The text must already be
// valid UTF-8, as bytes from 0x80 up pass unchanged.
void escape_valid(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!needs_escape(c)) continue;
        out.append(text.data() + run, i - run); // the run before this byte, in one piece
        run = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case 0x08:
            out += "\\b";
            break;
        case 0x09:
            out += "\\t";
            break;
        case 0x0A:
            out += "\\n";
            break;
        case 0x0C:
            out += "\\f";
            break;
        case 0x0D:
            out += "\\r";
            break;
        default:
            out += "\\u00";
            out.push_back(HEX[c >> 4]);
            out.push_back(HEX[c & 0xF]);
        }
    }
    out.append(text.data() + run, text.size() - run);
    out.push_back('"');
}

} // namespace

void json_write_escaped_text(std::string& out, std::string_view text) {
    if (utf8::is_valid(text)) {
        escape_valid(out, text);
    } else {
        escape_valid(out, utf8::sanitize(text));
    }
}

JsonWriter JsonWriter::indented(std::string indent) {
    JsonWriter w;
    w.indent_ = std::move(indent);
    w.indented_ = true;
    return w;
}

void JsonWriter::newline_and_indent(std::size_t level) {
    out_.push_back('\n');
    for (std::size_t i = 0; i < level; ++i)
        out_ += indent_;
}

// Places the separator for whatever is written next. In {"a":1,"b":2} the key a finds no earlier
// item, the value 1 only clears after_key_, and the key b finds an item and gets the comma.
void JsonWriter::before_value() {
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (has_items_.empty()) return; // the document's top value
    if (has_items_.back()) out_.push_back(',');
    if (indented_) newline_and_indent(has_items_.size());
    has_items_.back() = true;
}

void JsonWriter::begin_object() {
    // This must come before the push: the comma and the item mark belong to the enclosing
    // container, not to the new one.
    before_value();
    out_.push_back('{');
    has_items_.push_back(false);
}

// Needs an open container, since back() on an empty stack is undefined. Popping first gives the
// closing brace the indentation of its parent, and an empty object stays {} on one line.
void JsonWriter::end_object() {
    const bool had_items = has_items_.back();
    has_items_.pop_back();
    if (indented_ && had_items) newline_and_indent(has_items_.size());
    out_.push_back('}');
}

void JsonWriter::begin_array() {
    before_value();
    out_.push_back('[');
    has_items_.push_back(false);
}

void JsonWriter::end_array() {
    const bool had_items = has_items_.back();
    has_items_.pop_back();
    if (indented_ && had_items) newline_and_indent(has_items_.size());
    out_.push_back(']');
}

void JsonWriter::key(std::string_view key) {
    before_value();
    json_write_escaped_text(out_, key);
    out_ += indented_ ? ": " : ":";
    // Set last, because before_value above would otherwise take the key itself for a member's
    // value and leave out its comma.
    after_key_ = true;
}

void JsonWriter::value_text(std::string_view text) {
    before_value();
    json_write_escaped_text(out_, text);
}

void JsonWriter::value_u64(std::uint64_t value) {
    before_value();
    // The largest value, 18446744073709551615, has 20 digits, and the smallest signed one also
    // takes 20 characters with its sign, so 24 is enough for both integer writers.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonWriter::value_i64(std::int64_t value) {
    before_value();
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    out_.append(buf, r.ptr);
}

void JsonWriter::value_bool(bool value) {
    before_value();
    out_ += value ? "true" : "false";
}

void JsonWriter::value_null() {
    before_value();
    out_ += "null";
}

void json_write_field_str(JsonWriter& w, std::string_view key, std::string_view value) {
    w.key(key);
    w.value_text(value);
}

// An absent value still writes its key, followed by null; the member is not dropped.
void json_write_field_optional_str(JsonWriter& w, std::string_view key,
                                   const std::optional<std::string>& value) {
    w.key(key);
    json_write_value(w, value);
}

void json_write_field_text_list(JsonWriter& w, std::string_view key,
                                std::span<const std::string_view> values) {
    w.key(key);
    w.begin_array();
    for (const auto v : values)
        w.value_text(v);
    w.end_array();
}

void json_write_field_string_list(JsonWriter& w, std::string_view key,
                                  std::span<const std::string> values) {
    w.key(key);
    w.begin_array();
    for (const auto& v : values)
        w.value_text(v);
    w.end_array();
}

void json_write_field_integer(JsonWriter& w, std::string_view key, std::uint64_t value) {
    w.key(key);
    w.value_u64(value);
}

void json_write_field_optional_integer(JsonWriter& w, std::string_view key,
                                       std::optional<std::uint64_t> value) {
    w.key(key);
    json_write_value(w, value);
}

void json_write_field_optional_integer_pretty(JsonWriter& w, std::string_view key,
                                              std::optional<std::uint64_t> value) {
    json_write_field_optional_integer(w, key, value);
}

void json_write_field_bool(JsonWriter& w, std::string_view key, bool value) {
    w.key(key);
    w.value_bool(value);
}

void json_write_field_optional_bool(JsonWriter& w, std::string_view key,
                                    std::optional<bool> value) {
    w.key(key);
    json_write_value(w, value);
}

} // namespace nubex::api
