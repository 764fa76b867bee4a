#include "api/request.h"

#include "api/client_errors.h"

namespace nubex::api {

namespace {

constexpr char HEX[] = "0123456789ABCDEF";

bool is_alnum(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

void append_percent(std::string& out, unsigned char c) {
    out += '%';
    out += HEX[c >> 4];
    out += HEX[c & 0x0F];
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

} // namespace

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
        if (!out.empty()) out += '&';
        out += form_encode(key);
        out += '=';
        out += form_encode(value);
    }
    return out;
}

std::string take_chars(std::string_view text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t taken = 0; end < text.size() && taken < count; ++taken) {
        ++end;
        // Continuation bytes (10xxxxxx) belong to the character just started.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return std::string(text.substr(0, end));
}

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
    if (outside.empty() || outside == "." || outside == "..") {
        error_ = Error("refused to send a request with an empty, \".\" or \"..\" path segment",
                       std::string(REFUSED_REQUEST_KIND));
        return *this;
    }
    path_ += '/';
    path_ += encode_path_segment(outside);
    return *this;
}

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

ApiRequest::ApiRequest(Method method, Error error) : method_(method), error_(std::move(error)) {}

std::string ApiRequest::url() const {
    if (query_.empty()) return url_without_query_;
    return url_without_query_ + "?" + query_;
}

std::optional<std::string_view> ApiRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers_) {
        if (iequals(key, name)) return value;
    }
    return std::nullopt;
}

ApiRequest& ApiRequest::append_query(std::span<const QueryPair> pairs) {
    if (error_ || pairs.empty()) return *this;
    if (!query_.empty()) query_ += '&';
    query_ += form_encode_pairs(pairs);
    return *this;
}

ApiRequest& ApiRequest::set_json_body(std::string json) {
    if (error_) return *this;
    if (!header("Content-Type")) headers_.emplace_back("Content-Type", "application/json");
    body_ = std::move(json);
    return *this;
}

ApiRequest& ApiRequest::set_header(std::string name, std::string value) {
    if (error_) return *this;
    headers_.emplace_back(std::move(name), std::move(value));
    return *this;
}

ApiRequest& ApiRequest::set_error(Error error) {
    if (!error_) error_ = std::move(error);
    return *this;
}

} // namespace nubex::api
