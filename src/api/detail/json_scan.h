#pragma once

// What the two halves of the JSON reader share: the number a scan found and the small helpers
// of both. Only src/api/json_reader*.cpp include this.

#include "api/json_reader.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace nubex::api {

namespace detail {

constexpr bool is_json_digit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// `text` between backquotes, as messages name what they found and expected.
inline std::string backquoted(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    s.push_back('`');
    s.append(text);
    s.push_back('`');
    return s;
}

} // namespace detail

struct JsonReader::Number {
    enum class Kind { Unsigned, Signed, Float } kind = Kind::Unsigned;
    std::uint64_t u = 0;
    std::int64_t i = 0;
    double f = 0;

    // How "invalid type" messages name it: "integer `7`", "floating point `1.5`".
    std::string found() const;
};

} // namespace nubex::api
