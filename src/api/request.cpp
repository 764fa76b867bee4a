/*
 * Builds the URL, headers and body of an API request and keeps the first error met on the way.
 * PathBuilder turns outside text into encoded segments, and its build() gives the path or the
 * error; ApiRequest then collects encoded query pairs, headers and a body. Once an error is held,
 * the steps that add a query, a header or a body do nothing, so calls can be chained and the error
 * checked once at the end. The free functions work on UTF-8 bytes and ASCII rules, independent of
 * the locale.
 */
#include "api/request.h"

#include "api/client_errors.h"

#include <algorithm>

namespace nubex::api {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

bool is_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Takes an unsigned char because a negative char would give a negative index into HEX. The byte
// 0x2F ("/") has the halves 2 and 15 and becomes "%2F".
void append_percent(std::string& out, unsigned char c) {
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

// Folds ASCII letters only, which is enough for header names and does not depend on the locale.
bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

// Works byte by byte, so a character outside ASCII gives several escapes: "é" is C3 A9 and becomes
// "%C3%A9". A "%" already in the text is encoded again, so pass raw text, not encoded text.
std::string encode_path_segment(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_alnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += ch;
        } else {
            append_percent(out, c);
        }
    }
    return out;
}

// Not interchangeable with encode_path_segment: here a space is "+" and "~" is escaped, while
// there a space is "%20" and "*" is escaped.
std::string form_encode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (is_alnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
            out += ch;
        } else if (c == ' ') {
            out += '+';
        } else {
            append_percent(out, c);
        }
    }
    return out;
}

std::string form_encode_pairs(std::span<const QueryPair> pairs) {
    std::string out;
    for (const auto& [key, value] : pairs) {
        // An empty `out` reliably means the first pair, since even a pair of empty strings adds
        // "=". Repeated keys are kept: l=a and l=b give "l=a&l=b".
        if (!out.empty()) out += '&';
        out += form_encode(key);
        out += '=';
        out += form_encode(value);
    }
    return out;
}

// With "aéb" and a count of 2, `end` goes to 1 for "a", then to 2 and past the continuation byte
// to 3, which gives "aé". A count beyond the length returns the whole text, and 0 returns an empty
// string.
std::string take_chars(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
        ++end;
        // Continuation bytes (10xxxxxx) belong to the character just started.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            ++end;
    }
    return std::string(text.substr(0, end));
}

namespace {

bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The scalar value of the UTF-8 sequence at [start, start + len), or U+FFFD when ill-formed
// (which is never white space, so trimming stops there).
char32_t decode_at(std::string_view text, std::size_t start, std::size_t len) {
    const auto b0 = static_cast<unsigned char>(text[start]);
    if (len == 1) return b0 < 0x80 ? b0 : 0xFFFD;
    // The mask strips the length bits from the lead byte. For E2 80 83 it leaves 2, and the loop
    // then makes 0x80 and 0x2003, an em space.
    char32_t c = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t i = 1; i < len; ++i) {
        const auto b = static_cast<unsigned char>(text[start + i]);
        if ((b & 0xC0) != 0x80) return 0xFFFD;
        c = (c << 6) | (b & 0x3F);
    }
    return c;
}

std::size_t sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    // A byte that cannot lead a sequence counts as one byte, so a forward scan still advances.
    return 1;
}

} // namespace

std::string_view trim_white_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t len =
            std::min(sequence_length(static_cast<unsigned char>(text[begin])), text.size() - begin);
        if (!is_white_space(decode_at(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = end - 1;
        // Steps back over continuation bytes to the start of the last character, at most four
        // bytes and never before `begin`.
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 &&
               end - start < 4)
            --start;
        if (!is_white_space(decode_at(text, start, end - start))) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

// A CR or LF would end the header line early, so both are refused. Bytes from 0x80 up pass, and so
// does an empty value.
bool is_valid_header_value(std::string_view value) {
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c < 0x20 && c != '\t') || c == 0x7F) return false;
    }
    return true;
}

PathBuilder& PathBuilder::fixed(std::string_view text) {
    path_ += text;
    return *this;
}

PathBuilder& PathBuilder::segment(std::string_view outside) {
    if (error_) return *this;
    // Dots are left alone by encode_path_segment, so ".." would reach the URL unchanged; the test
    // has to be made here, on the raw text.
    if (outside.empty() || outside == "." || outside == "..") {
        error_ = Error("refused to send a request with an empty, \".\" or \"..\" path segment",
                       std::string(REFUSED_REQUEST_KIND));
        return *this;
    }
    path_ += '/';
    path_ += encode_path_segment(outside);
    return *this;
}

// Runs even after an error, which does no harm because build() then returns the error and not the
// path.
PathBuilder& PathBuilder::number(std::uint64_t value) {
    path_ += '/';
    path_ += std::to_string(value);
    return *this;
}

Result<std::string> PathBuilder::build() const {
    if (error_) return std::unexpected(*error_);
    return path_;
}

ApiRequest::ApiRequest(Method method, std::string route, std::string url_without_query)
    : method_(method), route_(std::move(route)), url_without_query_(std::move(url_without_query)) {}

// Route and URL stay empty here, so look at error() before using url().
ApiRequest::ApiRequest(Method method, Error error) : method_(method), error_(std::move(error)) {}

std::string ApiRequest::url() const {
    if (query_.empty()) return url_without_query_;
    return url_without_query_ + "?" + query_;
}

std::optional<std::string_view> ApiRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        // The first match wins, and the returned view points into this request, so adding another
        // header may invalidate it.
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

ApiRequest& ApiRequest::append_query(std::span<const QueryPair> pairs) {
    // Returning on no pairs avoids a dangling "&". With "a=1" present, adding b="x y" gives
    // "a=1&b=x+y".
    if (error_ || pairs.empty()) return *this;
    if (!query_.empty()) query_ += '&';
    query_ += form_encode_pairs(pairs);
    return *this;
}

ApiRequest& ApiRequest::set_json_body(std::string json) {
    if (error_) return *this;
    // A caller's own content type has to be set before this call; set afterwards, it would be a
    // second entry behind the JSON one.
    if (!header("Content-Type")) headers_.emplace_back("Content-Type", "application/json");
    body_ = std::move(json);
    return *this;
}

// Appends without looking for the name, so setting a header twice leaves two entries.
ApiRequest& ApiRequest::set_header(std::string name, std::string value) {
    if (error_) return *this;
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
}

ApiRequest& ApiRequest::set_error(Error error) {
    // The first error is kept, because later ones may merely follow from it.
    if (!error_) error_ = std::move(error);
    return *this;
}

} // namespace nubex::api
