#pragma once

#include "api/http_client.h"
#include "core/error.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nubex::api {

using QueryPair = std::pair<std::string, std::string>;

// Percent-encodes `text` as exactly one URL path segment: everything but ASCII letters,
// digits and "-", ".", "_", "~" becomes "%XX", so "/", "?", "#" and "%" stay inside it.
std::string encode_path_segment(std::string_view text);

// The application/x-www-form-urlencoded form of one key or value: letters, digits and
// "*-._" stay, a space becomes "+", every other byte "%XX" (so "+" is "%2B").
std::string form_encode(std::string_view text);

// "k1=v1&k2=v2", pairs in order, each key and value form-encoded.
std::string form_encode_pairs(std::span<const QueryPair> pairs);

// The first `count` characters (Unicode scalar values, not bytes) of `text`.
std::string take_chars(std::string_view text, std::size_t count);

// `text` without Unicode White_Space at either end (UTF-8 in, a view of it out).
std::string_view trim_white_space(std::string_view text);

// True when `token` may travel in an Authorization header: no control character other
// than tab, and no DEL.
bool is_valid_header_value(std::string_view value);

// Builds a request path from fixed parts, numbers and segments taken from outside.
// An outside segment that is empty, "." or ".." would be folded away by URL normalisation
// (and the bearer token sent to another path), so it is refused instead.
class PathBuilder {
  public:
    explicit PathBuilder(std::string_view fixed) : path_(fixed) {}
    PathBuilder& fixed(std::string_view text);
    PathBuilder& segment(std::string_view outside);
    PathBuilder& number(std::uint64_t value);
    [[nodiscard]] Result<std::string> build() const;

  private:
    std::string path_;
    std::optional<Error> error_;
};

// A request being built by an endpoint: method, route (the path as formatted, without
// query), query pairs already encoded, headers and an optional body. A step that fails
// leaves the request holding its error; later steps pass it on and sending it fails at
// once without contacting the server.
class ApiRequest {
  public:
    ApiRequest(Method method, std::string route, std::string url_without_query);
    ApiRequest(Method method, Error error);

    Method method() const { return method_; }
    const std::string& route() const { return route_; }
    const std::string& query() const { return query_; }
    // The full URL: base, path and query (no "?" when the query is empty).
    std::string url() const;
    const std::optional<std::string>& body() const { return body_; }
    const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
    const std::optional<Error>& error() const { return error_; }
    std::optional<std::string_view> header(std::string_view name) const;
    // True for a request that changes something on the server (posts a comment, merges).
    bool writes() const { return writes_; }

    ApiRequest& append_query(std::span<const QueryPair> pairs);
    // Adds "Content-Type: application/json" unless a content type is set, and replaces
    // the body.
    ApiRequest& set_json_body(std::string json);
    ApiRequest& set_header(std::string name, std::string value);
    ApiRequest& set_error(Error error);
    ApiRequest& set_writes(bool writes) {
        writes_ = writes;
        return *this;
    }

  private:
    Method method_;
    std::string route_;
    std::string url_without_query_;
    std::string query_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::optional<std::string> body_;
    std::optional<Error> error_;
    bool writes_ = false;
};

} // namespace nubex::api
