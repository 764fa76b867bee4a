#pragma once

// Removes credentials from URLs in a text, in place and without allocating, so the crash path
// can use it too. Only src/crash includes this.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace nubex::crash::detail {

inline bool is_url_token_end(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '<' ||
           c == '>' || c == '`';
}

inline bool is_url_scheme_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '+' || c == '-' || c == '.';
}

// Drops the user and password of every "scheme://user:pass@host" and the query string of every
// URL and of every token that starts with "/"; returns the new size. The text only shrinks,
// and each kept piece moves towards the front, so writing behind the reader is safe.
inline std::size_t strip_url_secrets_in_place(char* data, std::size_t size) {
    std::size_t out = 0;
    auto keep = [&](std::size_t from, std::size_t to) {
        if (to > from) std::memmove(data + out, data + from, to - from);
        out += to - from;
    };
    std::size_t i = 0;
    while (i < size) {
        if (is_url_token_end(data[i])) {
            keep(i, i + 1);
            ++i;
            continue;
        }
        const std::size_t start = i;
        std::size_t end = i;
        while (end < size && !is_url_token_end(data[end])) ++end;
        i = end;
        const std::string_view token(data + start, end - start);

        std::size_t path = std::string_view::npos;  // where the path part starts, if a URL
        const std::size_t sep = token.find("://");
        if (sep != std::string_view::npos && sep > 0 && is_url_scheme_char(token[sep - 1])) {
            const std::size_t authority = sep + 3;
            std::size_t authority_end = token.find_first_of("/?#", authority);
            if (authority_end == std::string_view::npos) authority_end = token.size();
            const std::size_t at = token.substr(authority, authority_end - authority).rfind('@');
            const std::size_t host = at == std::string_view::npos ? authority : authority + at + 1;
            keep(start, start + authority);
            keep(start + host, start + authority_end);
            path = authority_end;
        } else if (token.front() == '/') {
            path = 0;
        }
        if (path == std::string_view::npos) {
            keep(start, end);
            continue;
        }
        std::size_t query = token.find('?', path);
        if (query == std::string_view::npos) query = token.size();
        keep(start + path, start + query);
    }
    return out;
}

} // namespace nubex::crash::detail
