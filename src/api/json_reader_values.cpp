// Reading typed values, and the records and lists around them, from the scanned input.

#include "api/json_reader.h"

#include "api/detail/json_scan.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace nubex::api {

using detail::backquoted;
using detail::is_json_digit;

namespace {

// How a float is named in messages: the shortest text that reads back, with ".0" added to
// whole numbers so that 1e2 shows as 100.0.
std::string float_text(double v) {
    // The shortest form of a finite double takes at most 24 characters, as in
    // -1.7976931348623157e+308, so to_chars has room to spare and its error code needs no test.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    // The letters n and i are in the set so that nan and inf stay as they are, and e so that
    // 1e+300 gets no suffix. For 100 to_chars gives "100", which has none of these characters, and
    // ".0" is added.
    if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
    return s;
}

// A found string as shown in "invalid type" messages: between double quotes, with quotes,
// backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
    std::string s = "\"";
    for (const char ch : text) {
        // Without the cast, a byte of 0x80 or more would be negative where char is signed and
        // would pass the c < 0x20 test below, so UTF-8 text would come out as escapes.
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            s.push_back('\\');
            s.push_back(ch);
        } else if (c == '\n') {
            s += "\\n";
        } else if (c == '\t') {
            s += "\\t";
        } else if (c == '\r') {
            s += "\\r";
        } else if (c < 0x20) {
            static constexpr char HEX[] = "0123456789abcdef";
            s += "\\u{";
            if (c >> 4) s.push_back(HEX[c >> 4]);
            s.push_back(HEX[c & 0xF]);
            s.push_back('}');
        } else {
            s.push_back(ch);
        }
    }
    s.push_back('"');
    return s;
}

} // namespace

// kind decides which of u, i and f is read. Unsigned and Signed share the word "integer", so a
// message does not show which of the two was parsed.
std::string JsonReader::Number::found() const {
    switch (kind) {
    case Kind::Unsigned:
        return "integer " + backquoted(std::to_string(u));
    case Kind::Signed:
        return "integer " + backquoted(std::to_string(i));
    case Kind::Float:
        break;
    }
    return "floating point " + backquoted(float_text(f));
}

// Reads whatever value stands here to name it in "invalid type: <found>, expected <what>".
bool JsonReader::invalid_type(std::string_view expected) {
    // Callers come here with pos_ still on the first character of the value, so it can be read
    // from its start. A malformed scalar returns early: for nulx the parse_ident failure stands
    // and no type message is built.
    const int c = peek_past_whitespace();
    std::string found;
    switch (c) {
    case 'n':
        ++pos_;
        if (!parse_ident("ull")) return false;
        found = "null";
        break;
    case 't':
        ++pos_;
        if (!parse_ident("rue")) return false;
        found = "boolean `true`";
        break;
    case 'f':
        ++pos_;
        if (!parse_ident("alse")) return false;
        found = "boolean `false`";
        break;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9': {
        const bool negative = c == '-';
        // parse_number takes the sign as an argument and starts at the character after it, so the
        // minus must be stepped over first. The typed readers below do the same.
        if (negative) ++pos_;
        Number n;
        if (!parse_number(negative, &n)) return false;
        found = n.found();
        break;
    }
    case '"': {
        ++pos_;
        std::string_view s;
        if (!parse_string(s, true)) return false;
        found = "string " + quoted_for_message(s);
        break;
    }
    case '[':
        // Containers are named from their opening bracket alone. pos_ stays on it and the contents
        // are not looked at.
        found = "sequence";
        break;
    case '{':
        found = "map";
        break;
    case -1:
        return fail_peek("EOF while parsing a value");
    default:
        return fail_peek("expected value");
    }
    std::string message = "invalid type: ";
    message += found;
    message += ", expected ";
    message += expected;
    return fail_here(std::move(message));
}

// The opening quote is stepped over only once it is known to be there, because invalid_type must
// still find the value at its first character.
bool JsonReader::read_text(std::string& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '"') return invalid_type("a string");
    ++pos_;
    std::string_view s;
    if (!parse_string(s, true)) return false;
    // s is only a view, so the characters are copied into out for the caller to keep.
    out.assign(s);
    return true;
}

// Shared by read_u64 and read_size, which differ only in the word shown in messages. A negative
// integer is an "invalid value" and a float an "invalid type"; out is written only on success.
bool JsonReader::read_unsigned(std::uint64_t& out, std::string_view word) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    // The end of input (-1) has to be ruled out before this cast, which would turn it into the
    // ordinary byte 255.
    if (c != '-' && !is_json_digit(static_cast<unsigned char>(c))) return invalid_type(word);
    const bool negative = c == '-';
    if (negative) ++pos_;
    Number n;
    if (!parse_number(negative, &n)) return false;
    switch (n.kind) {
    case Number::Kind::Unsigned:
        out = n.u;
        return true;
    case Number::Kind::Signed:
        return fail_here("invalid value: " + n.found() + ", expected " + std::string(word));
    case Number::Kind::Float:
        break;
    }
    return fail_here("invalid type: " + n.found() + ", expected " + std::string(word));
}

bool JsonReader::read_u64(std::uint64_t& out) {
    return read_unsigned(out, "u64");
}
bool JsonReader::read_size(std::uint64_t& out) {
    return read_unsigned(out, "usize");
}

// Accepts both integer kinds, since a number without a sign arrives as Unsigned even when it fits
// a signed result.
bool JsonReader::read_i64(std::int64_t& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_json_digit(static_cast<unsigned char>(c))) return invalid_type("i64");
    const bool negative = c == '-';
    if (negative) ++pos_;
    Number n;
    if (!parse_number(negative, &n)) return false;
    switch (n.kind) {
    case Number::Kind::Unsigned:
        // The comparison is made in unsigned arithmetic, before the cast. 9223372036854775807
        // passes, while 9223372036854775808 is reported as an invalid value instead of wrapping to
        // a negative number.
        if (n.u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return fail_here("invalid value: " + n.found() + ", expected i64");
        out = static_cast<std::int64_t>(n.u);
        return true;
    case Number::Kind::Signed:
        out = n.i;
        return true;
    case Number::Kind::Float:
        break;
    }
    return fail_here("invalid type: " + n.found() + ", expected i64");
}

// Takes every number kind, so 3 is read as 3.0. Integers beyond 2^53 may be rounded by the
// conversion: 9007199254740993 becomes 9007199254740992.
bool JsonReader::read_f64(double& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_json_digit(static_cast<unsigned char>(c))) return invalid_type("f64");
    const bool negative = c == '-';
    if (negative) ++pos_;
    Number n;
    if (!parse_number(negative, &n)) return false;
    switch (n.kind) {
    case Number::Kind::Unsigned:
        out = static_cast<double>(n.u);
        break;
    case Number::Kind::Signed:
        out = static_cast<double>(n.i);
        break;
    case Number::Kind::Float:
        out = n.f;
        break;
    }
    return true;
}

// The first letter picks the word, and parse_ident checks the rest of it. A misspelling such as
// trye therefore fails there and not as a wrong type.
bool JsonReader::read_bool(bool& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c == 't') {
        ++pos_;
        if (!parse_ident("rue")) return false;
        out = true;
        return true;
    }
    if (c == 'f') {
        ++pos_;
        if (!parse_ident("alse")) return false;
        out = false;
        return true;
    }
    return invalid_type("a boolean");
}

// A true result means only that nothing failed; is_null tells whether a null was consumed. For
// another value, or at the end of input, it returns true with is_null false and leaves the
// judgement to whichever reader comes next.
bool JsonReader::read_null(bool& is_null) {
    is_null = false;
    if (peek_past_whitespace() != 'n') return true;
    ++pos_;
    if (!parse_ident("ull")) return false;
    is_null = true;
    return true;
}

// Accepts the bare string or an object with that string as its single key and null as its value.
// With texts {"open", "closed"}, both "closed" and {"closed": null} set index to 1.
bool JsonReader::read_variant(std::span<const std::string_view> texts, std::size_t& index) {
    const auto match = [&](std::string_view text) {
        // The search is linear and exact, so case matters, and the first of two equal texts would
        // win.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (texts[i] == text) {
                index = i;
                return true;
            }
        }
        return fail_here(json_unknown_variant_message(text, texts));
    };

    const int c = peek_past_whitespace();
    if (c == '"') {
        ++pos_;
        std::string_view text;
        if (!parse_string(text, true)) return false;
        return match(text);
    }
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '{') return fail_peek("expected value");

    // {"text": null}
    if (!enter()) return false;
    // enter() has succeeded by now and is matched by leave() once the null has been read. Failure
    // paths return without leave().
    ++pos_;
    const int k = peek_past_whitespace();
    if (k == -1) return fail_peek("EOF while parsing a value");
    if (k != '"') return invalid_type("variant identifier");
    ++pos_;
    std::string_view text;
    if (!parse_string(text, true)) return false;
    // index is already set here, before the colon and the null are checked, so a caller may use it
    // only when the whole call returns true.
    if (!match(text)) return false;
    if (!member_colon()) return false;
    const int v = peek_past_whitespace();
    if (v == -1) return fail_peek("EOF while parsing a value");
    if (v != 'n') return invalid_type("unit");
    ++pos_;
    if (!parse_ident("ull")) return false;
    leave();
    const int end = peek_past_whitespace();
    // Only the closing brace may follow the null. A comma fails too, because this form holds
    // exactly one member.
    if (end == '}') {
        ++pos_;
        return true;
    }
    if (end == -1) return fail_here("EOF while parsing an object");
    return fail_here("expected value");
}

// Each pass of the outer loop reads one scalar or opening bracket; the inner loop then closes
// finished containers and moves to the next value. For {"a":[1]} the stack grows to "{[", the 1 is
// skipped, and both brackets are popped in one run of the inner loop.
bool JsonReader::skip_value() {
    // Open containers of the skipped value live on this heap stack, never on the call stack.
    skip_stack_.clear();
    for (;;) {
        int c = peek_past_whitespace();
        bool opened = false;
        switch (c) {
        case -1:
            return fail_peek("EOF while parsing a value");
        case 'n':
            ++pos_;
            if (!parse_ident("ull")) return false;
            break;
        case 't':
            ++pos_;
            if (!parse_ident("rue")) return false;
            break;
        case 'f':
            ++pos_;
            if (!parse_ident("alse")) return false;
            break;
        case '-':
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
            // Unlike parse_number, ignore_number is called with pos_ still on the sign or first
            // digit.
            if (!ignore_number()) return false;
            break;
        case '"':
            ++pos_;
            if (!ignore_string()) return false;
            break;
        case '[':
        case '{':
            ++pos_;
            // The opening bracket itself is stored, so that the inner loop can require the
            // matching closer and choose between list and object messages.
            skip_stack_.push_back(static_cast<char>(c));
            opened = true;
            break;
        default:
            return fail_peek("expected value");
        }

        // After a scalar or a just-opened container: close what ends here, then find the
        // start of the next element or member.
        bool accept_comma = !opened;
        // Repeats only after a closer, so that the ]] of [[1]] is handled without starting a new
        // value in between.
        for (;;) {
            // An empty stack means the value that was asked for is complete. A lone scalar returns
            // here on the first pass, with whatever follows it left unread.
            if (skip_stack_.empty()) return true;
            const char frame = skip_stack_.back();
            c = peek_past_whitespace();
            if (c == ',' && accept_comma) {
                ++pos_;
                break;
            }
            if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
                ++pos_;
                skip_stack_.pop_back();
                accept_comma = true;
                continue;
            }
            if (c == -1)
                return fail_peek(frame == '[' ? "EOF while parsing a list"
                                              : "EOF while parsing an object");
            // Once an item has been read, only a comma or the closer may follow. Directly after an
            // opening bracket anything else is taken as the first item and is checked by the code
            // that reads it.
            if (accept_comma)
                return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            break;
        }
        // The stack cannot be empty here, as the inner loop returns in that case. In an object the
        // key and colon are consumed now, so the outer loop always starts at a value. After a
        // comma a closing brace fails here, and a closing bracket fails in the outer switch.
        if (skip_stack_.back() == '{') {
            c = peek_past_whitespace();
            if (c == -1) return fail_peek("EOF while parsing an object");
            if (c != '"') return fail_peek("key must be a string");
            ++pos_;
            if (!ignore_string()) return false;
            if (!member_colon()) return false;
        }
    }
}

// A record may come as an object or as an array, and form tells the caller which. Object goes on
// with next_key and end_object, Array with next_element and end_record_array.
bool JsonReader::begin_record(std::string_view name, Form& form) {
    const int c = peek_past_whitespace();
    if (c == '{' || c == '[') {
        if (!enter()) return false;
        ++pos_;
        form = c == '{' ? Form::Object : Form::Array;
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing a value");
    std::string expected = "struct ";
    expected += name;
    return invalid_type(expected);
}

// Start with first set to true, call next_element until has is false, then call end_list, which
// balances the enter() made here.
bool JsonReader::begin_list() {
    const int c = peek_past_whitespace();
    if (c == '[') {
        if (!enter()) return false;
        ++pos_;
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing a value");
    return invalid_type("a sequence");
}

// The caller starts with first set to true and must consume each member's value before the next
// call. has is false with a true result at the closing brace, which stays unread for end_object.
bool JsonReader::next_key(bool& first, bool& has, std::string_view& key) {
    has = false;
    int c = peek_past_whitespace();
    if (c == '}') return true;
    if (c == -1) return fail_peek("EOF while parsing an object");
    if (c == ',' && !first) {
        ++pos_;
        c = peek_past_whitespace();
    } else if (first) {
        // No comma is expected before the first key. For {,"a":1} the comma reaches the key test
        // below and fails as "key must be a string".
        first = false;
    } else {
        return fail_peek("expected `,` or `}`");
    }
    if (c == '"') {
        ++pos_;
        if (!parse_string(key, true)) return false;
        has = true;
        return true;
    }
    if (c == '}') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    return fail_peek("key must be a string");
}

bool JsonReader::member_colon() {
    const int c = peek_past_whitespace();
    if (c == ':') {
        ++pos_;
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing an object");
    return fail_peek("expected `:`");
}

bool JsonReader::skip_member_value() {
    return member_colon() && skip_value();
}

// Steps over one character without looking at it, so it may be called only after next_key has
// stopped at the closing brace.
void JsonReader::end_object() {
    ++pos_;
    leave();
}

// Follows the same protocol as next_key, but does not touch the element: pos_ is left on its first
// character for a typed reader or skip_value.
bool JsonReader::next_element(bool& first, bool& has) {
    has = false;
    int c = peek_past_whitespace();
    if (c == ']') return true;
    if (c == -1) return fail_peek("EOF while parsing a list");
    if (c == ',' && !first) {
        ++pos_;
        c = peek_past_whitespace();
    } else if (first) {
        first = false;
    } else {
        return fail_peek("expected `,` or `]`");
    }
    if (c == ']') return fail_peek("trailing comma");
    if (c == -1) return fail_peek("EOF while parsing a value");
    has = true;
    return true;
}

void JsonReader::end_list() {
    ++pos_;
    leave();
}

// Ends a record in array form after its last field. Extra elements are refused: with two fields
// expected, [1,2,3] fails as "trailing characters" and [1,2,] as "trailing comma".
bool JsonReader::end_record_array() {
    int c = peek_past_whitespace();
    if (c == ']') {
        end_list();
        return true;
    }
    if (c == -1) return fail_peek("EOF while parsing a list");
    if (c == ',') {
        ++pos_;
        c = peek_past_whitespace();
        if (c == ']') return fail_peek("trailing comma");
    }
    return fail_peek("trailing characters");
}

bool JsonReader::fail_record(std::string message, char close) {
    // Steps over the closing character if it is next, so that the failure is raised from the
    // position after the record. The cast makes close comparable with the int that peeking
    // returns.
    if (peek_past_whitespace() == static_cast<unsigned char>(close)) ++pos_;
    return fail_here(std::move(message));
}

bool JsonReader::fail_duplicate_field(std::string_view key) {
    return fail_record("duplicate field " + backquoted(key), '}');
}

bool JsonReader::fail_missing_field(std::string_view key) {
    return fail_record("missing field " + backquoted(key), '}');
}

// For index 1, name "User" and count 6 the text is "invalid length 1, expected struct User with 6
// elements". The closer is a bracket, as lengths matter only in array form.
bool JsonReader::fail_invalid_length(std::size_t index, std::string_view name,
                                     std::size_t count) {
    std::string message = "invalid length ";
    message += std::to_string(index);
    message += ", expected struct ";
    message += name;
    message += " with ";
    message += std::to_string(count);
    message += count == 1 ? " element" : " elements";
    return fail_record(std::move(message), ']');
}

bool JsonReader::finish() {
    // After an earlier failure the unread rest would otherwise be reported as trailing characters.
    if (failed_) return false;
    if (peek_past_whitespace() != -1) return fail_peek("trailing characters");
    return true;
}

} // namespace nubex::api
