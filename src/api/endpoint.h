#pragma once

#include "api/client.h"
#include "api/request.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// An endpoint declared as data: the request functions say what each endpoint sends in one
// `Endpoint` value, and `build_request` turns it into the request.
namespace nubex::api {

// One query pair or body member. An absent value (std::monostate) is left out, so an optional
// argument is declared like any other.
struct Field {
    using Value = std::variant<std::monostate, std::string_view, std::uint64_t, bool,
                               std::span<const std::string_view>, std::span<const std::string>>;
    std::string_view key;
    Value value;
};

// An optional argument as a field value: absent when none.
Field::Value maybe(const std::optional<std::string>& value);
Field::Value maybe(std::optional<std::uint64_t> value);
// The text without white space at either end; absent when none or blank.
Field::Value trimmed_unless_blank(const std::optional<std::string>& value);

// A path pattern whose "/{}" holes take the path arguments in order. The number of holes is
// checked against the number of arguments when the program is compiled.
template <std::size_t Holes> struct PathPattern {
    std::string_view text;
    consteval PathPattern(const char* pattern) : text(pattern) {
        std::size_t holes = 0;
        for (std::size_t at = text.find("/{}"); at != std::string_view::npos;
             at = text.find("/{}", at + 3))
            ++holes;
        // Not a constant expression, so a mismatch stops the build here.
        if (holes != Holes) throw "the path pattern's holes and arguments differ";
    }
};

using PathArgument = std::variant<std::string_view, std::uint64_t>;
PathBuilder path_from_pattern(std::string_view pattern, std::span<const PathArgument> arguments);

// The pattern with each hole filled: a text as one encoded segment (an empty, "." or ".."
// one refuses the request), a number in decimal.
template <typename... Arguments>
PathBuilder path(PathPattern<sizeof...(Arguments)> pattern, const Arguments&... arguments) {
    const std::array<PathArgument, sizeof...(Arguments)> list{PathArgument(arguments)...};
    return path_from_pattern(pattern.text, list);
}

// The fields as query pairs, in order: a text as it is, a number in decimal, a flag as
// "true"/"false".
std::vector<QueryPair> query(std::initializer_list<Field> fields);
// The fields as one compact JSON object, members in order.
std::string json_object(std::initializer_list<Field> fields);

// Everything an endpoint sends.
struct Endpoint {
    Method method;
    PathBuilder path;
    std::vector<QueryPair> query = {};
    std::optional<std::string> json_body = {};
    bool sends_token = true;
    // A request other than GET that changes nothing on the server (a search or a check sent
    // as POST): a quit ends it at once instead of letting it finish as it lets a write.
    bool only_reads = false;
};

// The request the endpoint declares, with the bearer token unless it sends none.
ApiRequest build_request(const ApiClient& client, const Endpoint& endpoint);

} // namespace nubex::api
