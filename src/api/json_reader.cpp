/*
 * Scans JSON in place with one cursor that only moves forward over the input. Strings and numbers
 * each have two paths, one that yields a value and one that only checks syntax for skipped values.
 * A step returns false on failure, and the first failure is kept as a message and a byte offset;
 * line and column are worked out only when the error is asked for. The input is viewed, not
 * copied, so it must outlive the reader and the views taken from it.
 */
#include "api/json_reader.h"

#include "api/detail/json_scan.h"
#include "core/number_text.h"
#include "core/utf8.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace nubex::api {

using detail::backquoted;
using detail::is_json_digit;

namespace {

constexpr bool is_ws(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Gives 0 to 15, or -1 for a byte that is no hex digit; decode_hex turns the -1 into a failure.
int hex_value(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string json_unknown_variant_message(std::string_view text,
                                         std::span<const std::string_view> texts) {
    std::string message = "unknown variant " + backquoted(text) + ", expected ";
    // An empty list still gives a whole sentence, ending in "expected no variant".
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
    // Later failures are dropped, so a caller that fails again while unwinding cannot replace the
    // first cause. The constant false lets a caller report and return in one statement.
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

// Leaves the cursor on the byte it reports. The result is an int so that byte 0xFF comes back as
// 255 and stays distinct from -1, the end of input.
int JsonReader::peek_past_whitespace() {
    while (pos_ < in_.size() && is_ws(static_cast<unsigned char>(in_[pos_])))
        ++pos_;
    return pos_ < in_.size() ? static_cast<unsigned char>(in_[pos_]) : -1;
}

bool JsonReader::enter() {
    // The budget starts at 128 and the failure comes when it reaches zero, so 127 containers can
    // be open at once and the 128th is refused. Each successful call needs a matching leave(), or
    // siblings would use up the budget as if they were nested.
    if (--depth_left_ == 0) return fail_peek("recursion limit exceeded");
    return true;
}

bool JsonReader::parse_ident(std::string_view rest) {
    for (const char c : rest) {
        if (pos_ >= in_.size()) return fail_here("EOF while parsing a value");
        // The byte is consumed before it is compared, so a mismatch is reported just past it. What
        // follows the word is left unread.
        if (in_[pos_++] != c) return fail_here("expected ident");
    }
    return true;
}

bool JsonReader::decode_hex(std::uint16_t& out) {
    // The cursor never passes the end, so the subtraction cannot wrap. With fewer than four bytes
    // left, the error goes to the end of the input, even if one of those bytes is no hex digit.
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
    // A low surrogate is valid only as the second half of a pair, so it cannot come first.
    if (n1 >= 0xDC00 && n1 <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
    if (n1 < 0xD800 || n1 > 0xDBFF) {
        utf8::append(out, static_cast<char32_t>(n1));
        return true;
    }
    if (pos_ >= in_.size() || in_[pos_] != '\\') {
        // Steps over the wrong byte so the error lands just past it; at the end of the input there
        // is nothing to step over.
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
    // Checks one raw run between escapes. A run of ASCII bytes alone is valid already, so only
    // runs with a high byte are checked. Runs can be judged separately because a quote or
    // backslash byte never occurs inside a well-formed multi-byte sequence.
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
                // This view lasts only until the scratch buffer is changed again, which the next
                // string with an escape does. A caller that keeps the text must copy it first.
                out = scratch_;
            } else {
                out = in_.substr(start, pos_ - start);
            }
            ++pos_;
            // Reported only at the closing quote, so a bad escape, a control character or a
            // missing quote in the same string is reported instead of the encoding.
            if (bad_utf8) return fail_here("invalid unicode code point");
            return true;
        }
        if (c == '\\') {
            check_run(start, pos_, high);
            high = false;
            if (!escaped) {
                // The buffer is cleared at the first escape only; later runs and decoded escapes
                // are added behind it.
                scratch_.clear();
                escaped = true;
            }
            scratch_.append(in_.data() + start, pos_ - start);
            ++pos_;
            if (!parse_escape(scratch_)) return false;
            // The next run begins after the escape, whose decoded form is already in the buffer.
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
    // Includes the minus sign already consumed, so the float conversion sees the whole number.
    const std::size_t start = negative ? pos_ - 1 : pos_;
    if (pos_ >= in_.size()) return fail_here("EOF while parsing a value");
    const auto first = static_cast<unsigned char>(in_[pos_++]);
    std::uint64_t significand = 0;
    bool overflow = false;
    if (first == '0') {
        // JSON allows no leading zeros: 0 and 0.5 pass, 01 fails.
        if (pos_ < in_.size() && is_json_digit(static_cast<unsigned char>(in_[pos_])))
            return fail_peek("invalid number");
    } else if (is_json_digit(first)) {
        significand = first - '0';
        while (pos_ < in_.size() && is_json_digit(static_cast<unsigned char>(in_[pos_]))) {
            const unsigned digit = static_cast<unsigned char>(in_[pos_]) - '0';
            if (!overflow) {
                // Tests before multiplying, as unsigned arithmetic would wrap silently. With
                // 1844674407370955161 read so far, a next digit of 5 gives exactly the 64-bit
                // maximum and passes, while a 6 sets the flag. The remaining digits are still
                // consumed.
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
    // An integer too large for 64 bits is not an error; it is converted as a float from its text.
    bool is_float = overflow;
    if (pos_ < in_.size() && in_[pos_] == '.') {
        ++pos_;
        bool digits = false;
        while (pos_ < in_.size() && is_json_digit(static_cast<unsigned char>(in_[pos_]))) {
            ++pos_;
            digits = true;
        }
        // At least one digit must follow the point, so "1." and "1.e5" both fail.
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
        if (!is_json_digit(static_cast<unsigned char>(in_[pos_++]))) return fail_here("invalid number");
        while (pos_ < in_.size() && is_json_digit(static_cast<unsigned char>(in_[pos_])))
            ++pos_;
        is_float = true;
    }
    // A skipped number is done here, so 1e999 passes when skipped, since its range is never
    // examined.
    if (!out) return true;
    if (!is_float) {
        if (!negative) {
            out->kind = Number::Kind::Unsigned;
            out->u = significand;
            return true;
        }
        // Allows a magnitude of up to 2^63, one more than the largest positive int64, because
        // -9223372036854775808 fits.
        if (significand != 0 && significand <= (std::uint64_t{1} << 63)) {
            out->kind = Number::Kind::Signed;
            // Unsigned subtraction wraps to the two's complement pattern, so even the lowest value
            // is reached without signed overflow: for 5 it gives 2^64 - 5, which converts to -5.
            out->i = static_cast<std::int64_t>(0 - significand);
            return true;
        }
        // -0 and negatives beyond 64 bits are floats.
    }
    const char* b = in_.data() + start;
    const char* e = in_.data() + pos_;
    // Overflow is an error; underflow reads as the nearest value (zero or a subnormal).
    const auto v = number_text::parse_decimal(std::string_view(b, static_cast<std::size_t>(e - b)));
    if (!v) {
        return fail_here(v.error() == number_text::ParseFailure::OutOfRange ? "number out of range"
                                                                            : "invalid number");
    }
    out->kind = Number::Kind::Float;
    out->f = *v;
    return true;
}

bool JsonReader::ignore_number() {
    // The cursor must be on a byte of the input, as no end check is made here. A lone minus passes
    // this step and fails in parse_number.
    const bool negative = in_[pos_] == '-';
    if (negative) ++pos_;
    return parse_number(negative, nullptr);
}

} // namespace nubex::api
