#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::api {

// The one error of JSON reading. Line counts from 1; column counts bytes from the start of the
// line. Display: "<message> at line <line> column <column>".
struct JsonReadError {
    std::string message;
    std::uint64_t line = 1;
    std::uint64_t column = 0;

    std::string display() const;
};

template <typename T> using JsonResult = std::expected<T, JsonReadError>;

// "unknown variant `X`, expected one of `a`, `b`, `c`" ("`a` or `b`" for two texts).
std::string json_unknown_variant_message(std::string_view text,
                                         std::span<const std::string_view> texts);

// A single-pass pull reader over a complete document held in memory. Typed readers (records,
// lists, optionals, scalars) pull values from it one by one; nothing is built but the target.
//
// Every reading call returns false on failure and leaves the failure in the reader
// (`error()`); the first failure ends the reading of the whole document. Containers that are
// read into values take from a nesting budget of 128 levels; skipped values are scanned with
// an explicit stack, so no input can deepen the call stack beyond the budget.
class JsonReader {
  public:
    // Byte input: replies and files; text input: the saved filter sets. Strings that are read
    // must be UTF-8 in both; skipped strings may hold any bytes.
    enum class Input { Bytes, Text };
    enum class Form { Object, Array };

    JsonReader(std::string_view input, Input kind);

    // Scalars; each skips whitespace first.
    [[nodiscard]] bool read_text(std::string& out);
    [[nodiscard]] bool read_u64(std::uint64_t& out);
    [[nodiscard]] bool read_size(std::uint64_t& out); // as u64, with its own type word "usize"
    [[nodiscard]] bool read_i64(std::int64_t& out);
    [[nodiscard]] bool read_f64(double& out);
    [[nodiscard]] bool read_bool(bool& out);
    // Consumes a null (is_null = true) or leaves any other value in place (is_null = false).
    [[nodiscard]] bool read_null(bool& is_null);
    // An enumeration: its text as a string, or {"text": null}; `texts` in variant order.
    [[nodiscard]] bool read_variant(std::span<const std::string_view> texts, std::size_t& index);
    // Checks one value of any kind and depth for well-formedness and throws it away.
    [[nodiscard]] bool skip_value();

    // Records: an object by key or an array by position. `name` is the record's name,
    // used in "expected struct <name>".
    [[nodiscard]] bool begin_record(std::string_view name, Form& form);
    // The next key of an object; `has` is false at the closing brace. The key view is valid
    // until the next reading call.
    [[nodiscard]] bool next_key(bool& first, bool& has, std::string_view& key);
    // The colon after a key whose value is read next.
    [[nodiscard]] bool member_colon();
    // The colon and value of a key that the record does not declare.
    [[nodiscard]] bool skip_member_value();
    // Consumes the closing brace that next_key found.
    void end_object();
    // The next element of an array; `has` is false at the closing bracket.
    [[nodiscard]] bool next_element(bool& first, bool& has);
    // Consumes the closing bracket that next_element found.
    void end_list();
    // After the last field of an array-form record: the array must close here.
    [[nodiscard]] bool end_record_array();
    // Lists: a JSON array ("a sequence").
    [[nodiscard]] bool begin_list();

    // Failures raised by a record reader itself, placed where reading stopped: past the
    // container's closing bracket when it is next.
    [[nodiscard]] bool fail_record(std::string message, char close);
    [[nodiscard]] bool fail_duplicate_field(std::string_view key);
    [[nodiscard]] bool fail_missing_field(std::string_view key);
    // "invalid length <index>, expected struct <name> with <count> elements"
    [[nodiscard]] bool fail_invalid_length(std::size_t index, std::string_view name,
                                           std::size_t count);

    // The document must end here, whitespace aside.
    [[nodiscard]] bool finish();

    JsonReadError error() const;

  private:
    struct Number;

    int peek_past_whitespace();
    bool fail_at(std::size_t offset, std::string message);
    bool fail_here(std::string message) { return fail_at(pos_, std::move(message)); }
    bool fail_peek(std::string message);
    bool enter();
    void leave() { ++depth_left_; }
    bool parse_ident(std::string_view rest);
    bool parse_string(std::string_view& out, bool validate);
    bool ignore_string();
    bool parse_escape(std::string& out);
    bool decode_hex(std::uint16_t& out);
    bool parse_number(bool negative, Number* out);
    bool ignore_number();
    bool invalid_type(std::string_view expected);
    bool read_unsigned(std::uint64_t& out, std::string_view word);

    std::string_view in_;
    std::size_t pos_ = 0;
    int depth_left_ = 128;
    std::string scratch_;
    std::vector<char> skip_stack_;
    bool failed_ = false;
    std::size_t error_offset_ = 0;
    std::string error_message_;
};

// Value readers: one per type. Records declare theirs next to the record.
[[nodiscard]] inline bool read_json_value(JsonReader& r, std::string& out) {
    return r.read_text(out);
}
[[nodiscard]] inline bool read_json_value(JsonReader& r, std::uint64_t& out) {
    return r.read_u64(out);
}
[[nodiscard]] inline bool read_json_value(JsonReader& r, std::int64_t& out) {
    return r.read_i64(out);
}
[[nodiscard]] inline bool read_json_value(JsonReader& r, double& out) {
    return r.read_f64(out);
}
[[nodiscard]] inline bool read_json_value(JsonReader& r, bool& out) {
    return r.read_bool(out);
}

// A list keeps array order; null is no list.
//
// Short lists grow in place. A long one (a reply of thousands of records) would move every
// record at each doubling and touch fresh pages each time, so past the first elements the rest
// go into chunks that never reallocate, and every record is moved once into the list, reserved
// to its final length.
template <typename T> [[nodiscard]] bool read_json_value(JsonReader& r, std::vector<T>& out) {
    constexpr std::size_t IN_PLACE = 16;
    if (!r.begin_list()) return false;
    std::vector<std::vector<T>> chunks;
    std::size_t total = out.size();
    bool first = true;
    for (;;) {
        bool has = false;
        if (!r.next_element(first, has)) return false;
        if (!has) break;
        T* slot = nullptr;
        if (chunks.empty() && out.size() < IN_PLACE) {
            slot = &out.emplace_back();
        } else {
            if (chunks.empty() || chunks.back().size() == chunks.back().capacity()) {
                const std::size_t previous = chunks.empty() ? IN_PLACE : chunks.back().capacity();
                chunks.emplace_back().reserve(previous * 2);
            }
            slot = &chunks.back().emplace_back();
        }
        ++total;
        if (!read_json_value(r, *slot)) return false;
    }
    r.end_list();
    if (!chunks.empty()) {
        out.reserve(total);
        for (auto& chunk : chunks)
            for (auto& element : chunk) out.push_back(std::move(element));
    }
    return true;
}

// Null gives none; anything else is read as T.
template <typename T> [[nodiscard]] bool read_json_value(JsonReader& r, std::optional<T>& out) {
    bool is_null = false;
    if (!r.read_null(is_null)) return false;
    if (is_null) {
        out.reset();
        return true;
    }
    return read_json_value(r, out.emplace());
}

// Reads one whole document into a T; only whitespace may follow it.
template <typename T> [[nodiscard]] JsonResult<T> json_read_document(std::string_view bytes) {
    JsonReader r(bytes, JsonReader::Input::Bytes);
    T value{};
    if (!read_json_value(r, value) || !r.finish()) return std::unexpected(r.error());
    return value;
}

// The same over UTF-8 text (the saved filter sets).
template <typename T>
[[nodiscard]] JsonResult<T> json_read_document_from_str(std::string_view text) {
    JsonReader r(text, JsonReader::Input::Text);
    T value{};
    if (!read_json_value(r, value) || !r.finish()) return std::unexpected(r.error());
    return value;
}

} // namespace nubex::api
