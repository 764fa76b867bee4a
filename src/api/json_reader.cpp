#include "api/json_reader.h"

#include "core/utf8.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace nubex::api {

namespace {

constexpr bool is_ws(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
constexpr bool is_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

std::string backquoted(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    s.push_back('`');
    s.append(text);
    s.push_back('`');
    return s;
}

// How a float is named in messages: the shortest text that reads back, with ".0" added to
// whole numbers so that 1e2 shows as 100.0.
std::string float_text(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    if (s.find_first_of(".eEni") == std::string::npos) s += ".0";
    return s;
}

// A found string as shown in "invalid type" messages: between double quotes, with quotes,
// backslashes and control characters escaped.
std::string quoted_for_message(std::string_view text) {
    std::string s = "\"";
    for (const char ch : text) {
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

int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

struct JsonReader::Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;

    std::string found() const {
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
};

std::string json_unknown_variant_message(std::string_view text,
                                         std::span<const std::string_view> texts) {
    std::string message = "unknown variant " + backquoted(text) + ", expected ";
    if (texts.empty()) {
        message += "no variant";
    } else if (texts.size() == 1) {
        message += backquoted(texts[0]);
    } else if (texts.size() == 2) {
        message += backquoted(texts[0]) + " or " + backquoted(texts[1]);
    } else {
        message += "one of ";
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i) message += ", ";
            message += backquoted(texts[i]);
        }
    }
    return message;
}

std::string JsonReadError::display() const {
    return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Text input is UTF-8 by contract, but a C++ string can hold any bytes, so both inputs are
// checked the same way: a value that is read is never ill-formed UTF-8.
JsonReader::JsonReader(std::string_view input, Input /*kind*/) : in_(input) {}

JsonReadError JsonReader::error() const {
    JsonReadError e;
    e.message = error_message_;
    const std::size_t offset = std::min(error_offset_, in_.size());
    std::size_t line_start = 0;
    std::uint64_t line = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (in_[i] == '\n') {
            ++line;
            line_start = i + 1;
        }
    }
    e.line = line;
    e.column = offset - line_start;
    return e;
}

bool JsonReader::fail_at(std::size_t offset, std::string message) {
    if (!failed_) {
        failed_ = true;
        error_offset_ = offset;
        error_message_ = std::move(message);
    }
    return false;
}

// Errors about a byte that is present are placed just past it.
bool JsonReader::fail_peek(std::string message) {
    return fail_at(std::min(pos_ + 1, in_.size()), std::move(message));
}

int JsonReader::peek_past_whitespace() {
    while (pos_ < in_.size() && is_ws(static_cast<unsigned char>(in_[pos_])))
        ++pos_;
    return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_]) : -1;
}

bool JsonReader::enter() {
    if (--depth_left_ == 0) return fail_peek("recursion limit exceeded");
    return true;
}

bool JsonReader::parse_ident(std::string_view rest) {
    for (const char c : rest) {
        if (pos_ >= in_.size()) return fail_here("EOF while parsing a value");
        if (in_[pos_++] != c) return fail_here("expected ident");
    }
    return true;
}

bool JsonReader::decode_hex(std::uint16_t& out) {
    if (in_.size() - pos_ < 4) {
        pos_ = in_.size();
        return fail_here("EOF while parsing a string");
    }
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
        const int h = hex_value(static_cast<unsigned char>(in_[pos_++]));
        if (h < 0) return fail_here("invalid escape");
        v = v * 16 + static_cast<unsigned>(h);
    }
    out = static_cast<std::uint16_t>(v);
    return true;
}

// After the backslash: decodes one escape into `out`.
bool JsonReader::parse_escape(std::string& out) {
    if (pos_ >= in_.size()) return fail_here("EOF while parsing a string");
    const char c = in_[pos_++];
    switch (c) {
    case '"':
        out.push_back('"');
        return true;
    case '\\':
        out.push_back('\\');
        return true;
    case '/':
        out.push_back('/');
        return true;
    case 'b':
        out.push_back('\b');
        return true;
    case 'f':
        out.push_back('\f');
        return true;
    case 'n':
        out.push_back('\n');
        return true;
    case 'r':
        out.push_back('\r');
        return true;
    case 't':
        out.push_back('\t');
        return true;
    case 'u':
        break;
    default:
        return fail_here("invalid escape");
    }
    std::uint16_t n1 = 0;
    if (!decode_hex(n1)) return false;
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (n1 < 0xD800 || n1 > 0xDBFF) {
        utf8::append(out, static_cast<char32_t>(n1));
        return true;
    }
    if (pos_ >= in_.size() || in_[pos_] != '\\') {
        if (pos_ < in_.size()) ++pos_;
        return fail_here("unexpected end of hex escape");
    }
    ++pos_;
    if (pos_ >= in_.size() || in_[pos_] != 'u') {
        if (pos_ < in_.size()) ++pos_;
        return fail_here("unexpected end of hex escape");
    }
    ++pos_;
    std::uint16_t n2 = 0;
    if (!decode_hex(n2)) return false;
    if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    const std::uint32_t cp = 0x10000 + ((static_cast<std::uint32_t>(n1) - 0xD800) << 10) +
                             (static_cast<std::uint32_t>(n2) - 0xDC00);
    utf8::append(out, static_cast<char32_t>(cp));
    return true;
}

// After the opening quote. Without escapes the result views the input itself; with escapes it
// views the scratch buffer. Raw runs are checked for UTF-8 when `validate` is set.
bool JsonReader::parse_string(std::string_view& out, bool validate) {
    std::size_t start = pos_;
    bool escaped = false;
    bool bad_utf8 = false;
    const auto check_run = [&](std::size_t from, std::size_t to, bool high) {
        if (validate && high && !bad_utf8 && !utf8::is_valid(in_.substr(from, to - from)))
            bad_utf8 = true;
    };
    bool high = false;
    for (;;) {
        // Scan a run of plain bytes.
        while (pos_ < in_.size()) {
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            high |= c >= 0x80;
            ++pos_;
        }
        if (pos_ >= in_.size()) return fail_here("EOF while parsing a string");
        const char c = in_[pos_];
        if (c == '"') {
            check_run(start, pos_, high);
            if (escaped) {
                scratch_.append(in_.data() + start, pos_ - start);
                out = scratch_;
            } else {
                out = in_.substr(start, pos_ - start);
            }
            ++pos_;
            if (bad_utf8) return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            check_run(start, pos_, high);
            high = false;
            if (!escaped) {
                scratch_.clear();
                escaped = true;
            }
            scratch_.append(in_.data() + start, pos_ - start);
            ++pos_;
            if (!parse_escape(scratch_)) return false;
            start = pos_;
            continue;
        }
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// After the opening quote of a skipped string: escapes and control characters are checked,
// the content is not (a skipped string may hold any bytes).
bool JsonReader::ignore_string() {
    for (;;) {
        while (pos_ < in_.size()) {
            const auto c = static_cast<unsigned char>(in_[pos_]);
            if (c == '"' || c == '\\' || c < 0x20) break;
            ++pos_;
        }
        if (pos_ >= in_.size()) return fail_here("EOF while parsing a string");
        const char c = in_[pos_];
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c == '\\') {
            ++pos_;
            if (pos_ >= in_.size()) return fail_here("EOF while parsing a string");
            switch (in_[pos_++]) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                break;
            case 'u': {
                std::uint16_t ignored = 0;
                if (!decode_hex(ignored)) return false;
                break;
            }
            default:
                return fail_here("invalid escape");
            }
            continue;
        }
        return fail_here("control character (\\u0000-\\u001F) found while parsing a string");
    }
}

// Scans the syntax of a number from pos_ (a '-' already consumed when `negative`) and, when
// `out` is given, converts it. A skipped number is only scanned, so it is never out of range.
bool JsonReader::parse_number(bool negative, Number* out) {
    const std::size_t start = negative ? pos_ - 1 : pos_;
    if (pos_ >= in_.size()) return fail_here("EOF while parsing a value");
    const auto first = static_cast<unsigned char>(in_[pos_++]);
    std::uint64_t significand = 0;
    bool overflow = false;
    if (first == '0') {
        if (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_])))
            return fail_peek("invalid number");
    } else if (is_digit(first)) {
        significand = first - '0';
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) {
            const unsigned digit = static_cast<unsigned char>(in_[pos_]) - '0';
            if (!overflow) {
                if (significand > (std::numeric_limits<std::uint64_t>::max() - digit) / 10)
                    overflow = true;
                else
                    significand = significand * 10 + digit;
            }
            ++pos_;
        }
    } else {
        return fail_here("invalid number");
    }
    bool is_float = overflow;
    if (pos_ < in_.size() && in_[pos_] == '.') {
        ++pos_;
        bool digits = false;
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_]))) {
            ++pos_;
            digits = true;
        }
        if (!digits) {
            if (pos_ < in_.size()) return fail_peek("invalid number");
            return fail_peek("EOF while parsing a value");
        }
        is_float = true;
    }
    if (pos_ < in_.size() && (in_[pos_] == 'e' || in_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
        if (pos_ >= in_.size()) return fail_here("EOF while parsing a value");
        if (!is_digit(static_cast<unsigned char>(in_[pos_++]))) return fail_here("invalid number");
        while (pos_ < in_.size() && is_digit(static_cast<unsigned char>(in_[pos_])))
            ++pos_;
        is_float = true;
    }
    if (!out) return true;
    if (!is_float) {
        if (!negative) {
            out->kind = Number::Kind::Unsigned;
            out->u = significand;
            return true;
        }
        if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            out->kind = Number::Kind::Signed;
            out->i = static_cast<std::int64_t>(0 - significand);
            return true;
        }
        // -0 and negatives beyond 64 bits are floats.
    }
    const char* b = in_.data() + start;
    const char* e = in_.data() + pos_;
    double v = 0;
    const auto r = std::from_chars(b, e, v);
    if (r.ec == std::errc::result_out_of_range) {
        // Overflow is an error; underflow reads as the nearest value (zero or a subnormal).
        const std::string text(b, e);
        v = std::strtod(text.c_str(), nullptr);
        if (std::isinf(v)) return fail_here("number out of range");
    } else if (r.ec != std::errc()) {
        return fail_here("invalid number");
    }
    out->kind = Number::Kind::Float;
    out->f = v;
    return true;
}

bool JsonReader::ignore_number() {
    const bool negative = in_[pos_] == '-';
    if (negative) ++pos_;
    return parse_number(negative, nullptr);
}

// Reads whatever value stands here to name it in "invalid type: <found>, expected <what>".
bool JsonReader::invalid_type(std::string_view expected) {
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

bool JsonReader::read_text(std::string& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '"') return invalid_type("a string");
    ++pos_;
    std::string_view s;
    if (!parse_string(s, true)) return false;
    out.assign(s);
    return true;
}

bool JsonReader::read_unsigned(std::uint64_t& out, std::string_view word) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(static_cast<unsigned char>(c))) return invalid_type(word);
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

bool JsonReader::read_i64(std::int64_t& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(static_cast<unsigned char>(c))) return invalid_type("i64");
    const bool negative = c == '-';
    if (negative) ++pos_;
    Number n;
    if (!parse_number(negative, &n)) return false;
    switch (n.kind) {
    case Number::Kind::Unsigned:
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

bool JsonReader::read_f64(double& out) {
    const int c = peek_past_whitespace();
    if (c == -1) return fail_peek("EOF while parsing a value");
    if (c != '-' && !is_digit(static_cast<unsigned char>(c))) return invalid_type("f64");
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

bool JsonReader::read_null(bool& is_null) {
    is_null = false;
    if (peek_past_whitespace() != 'n') return true;
    ++pos_;
    if (!parse_ident("ull")) return false;
    is_null = true;
    return true;
}

bool JsonReader::read_variant(std::span<const std::string_view> texts, std::size_t& index) {
    const auto match = [&](std::string_view text) {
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
    ++pos_;
    const int k = peek_past_whitespace();
    if (k == -1) return fail_peek("EOF while parsing a value");
    if (k != '"') return invalid_type("variant identifier");
    ++pos_;
    std::string_view text;
    if (!parse_string(text, true)) return false;
    if (!match(text)) return false;
    if (!member_colon()) return false;
    const int v = peek_past_whitespace();
    if (v == -1) return fail_peek("EOF while parsing a value");
    if (v != 'n') return invalid_type("unit");
    ++pos_;
    if (!parse_ident("ull")) return false;
    leave();
    const int end = peek_past_whitespace();
    if (end == '}') {
        ++pos_;
        return true;
    }
    if (end == -1) return fail_here("EOF while parsing an object");
    return fail_here("expected value");
}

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
            if (!ignore_number()) return false;
            break;
        case '"':
            ++pos_;
            if (!ignore_string()) return false;
            break;
        case '[':
        case '{':
            ++pos_;
            skip_stack_.push_back(static_cast<char>(c));
            opened = true;
            break;
        default:
            return fail_peek("expected value");
        }

        // After a scalar or a just-opened container: close what ends here, then find the
        // start of the next element or member.
        bool accept_comma = !opened;
        for (;;) {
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
            if (accept_comma)
                return fail_peek(frame == '[' ? "expected `,` or `]`" : "expected `,` or `}`");
            break;
        }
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

bool JsonReader::next_key(bool& first, bool& has, std::string_view& key) {
    has = false;
    int c = peek_past_whitespace();
    if (c == '}') return true;
    if (c == -1) return fail_peek("EOF while parsing an object");
    if (c == ',' && !first) {
        ++pos_;
        c = peek_past_whitespace();
    } else if (first) {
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

void JsonReader::end_object() {
    ++pos_;
    leave();
}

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
    if (peek_past_whitespace() == static_cast<unsigned char>(close)) ++pos_;
    return fail_here(std::move(message));
}

bool JsonReader::fail_duplicate_field(std::string_view key) {
    return fail_record("duplicate field " + backquoted(key), '}');
}

bool JsonReader::fail_missing_field(std::string_view key) {
    return fail_record("missing field " + backquoted(key), '}');
}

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
    if (failed_) return false;
    if (peek_past_whitespace() != -1) return fail_peek("trailing characters");
    return true;
}

} // namespace nubex::api
