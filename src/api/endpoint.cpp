/*
 * Turns an Endpoint declared as data into the request to send. The helpers make its parts from the
 * caller's arguments: path_from_pattern the path, query the pairs and json_object the body.
 * build_request then puts them together. Field values hold views, not copies, so the texts behind
 * them must live until query or json_object has returned.
 */
#include "api/endpoint.h"

#include "api/json_writer.h"

#include <type_traits>

namespace nubex::api {

namespace {

template <typename... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
// clang before 17 deduces no aggregate's template arguments from its initializers.
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

Field::Value maybe(const std::optional<std::string>& value) {
    if (!value) return {};
    return std::string_view(*value);
}

Field::Value maybe(std::optional<std::uint64_t> value) {
    if (!value) return {};
    return *value;
}

// The result is a view into the caller's string: " bug " gives "bug" without a copy, and "   "
// counts as absent.
Field::Value trimmed_unless_blank(const std::optional<std::string>& value) {
    if (!value) return {};
    const std::string_view trimmed = trim_white_space(*value);
    if (trimmed.empty()) return {};
    return trimmed;
}

// The slash before a hole is cut away with it. "/repos/{}/issues/{}" with "octo" and 7 gives fixed
// "/repos", segment "octo", fixed "/issues", number 7 and an empty fixed rest.
PathBuilder path_from_pattern(std::string_view pattern, std::span<const PathArgument> arguments) {
    PathBuilder path("");
    for (const PathArgument& argument : arguments) {
        // A hole must be left for this argument, because the result is used without a test for
        // npos. path() ensures that at compile time; a direct caller has to do so itself.
        const std::size_t hole = pattern.find("/{}");
        path.fixed(pattern.substr(0, hole));
        pattern.remove_prefix(hole + 3);
        std::visit(Overloaded{[&](std::string_view text) { path.segment(text); },
                              [&](std::uint64_t number) { path.number(number); }},
                   argument);
    }
    path.fixed(pattern);
    return path;
}

std::vector<QueryPair> query(std::initializer_list<Field> fields) {
    std::vector<QueryPair> pairs;
    for (const Field& field : fields) {
        const std::string key(field.key);
        std::visit(Overloaded{[](std::monostate) {},
                              [&](std::string_view text) { pairs.emplace_back(key, text); },
                              [&](std::uint64_t number) {
                                  pairs.emplace_back(key, std::to_string(number));
                              },
                              [&](bool flag) { pairs.emplace_back(key, flag ? "true" : "false"); },
                              [&](const auto& texts) {
                                  // Serves both span types. A list becomes one pair per element
                                  // under the same key, and an empty list adds none.
                                  for (const auto& text : texts)
                                      pairs.emplace_back(key, std::string(text));
                              }},
                   field.value);
    }
    return pairs;
}

// Unlike in query, a list stays a single member here.
std::string json_object(std::initializer_list<Field> fields) {
    JsonWriter w;
    w.begin_object();
    for (const Field& field : fields) {
        std::visit(
            Overloaded{
                [](std::monostate) {},
                [&](std::string_view text) { json_write_field_str(w, field.key, text); },
                [&](std::uint64_t number) { json_write_field_integer(w, field.key, number); },
                [&](bool flag) { json_write_field_bool(w, field.key, flag); },
                [&](std::span<const std::string_view> texts) {
                    json_write_field_text_list(w, field.key, texts);
                },
                [&](std::span<const std::string> texts) {
                    json_write_field_string_list(w, field.key, texts);
                }},
            field.value);
    }
    w.end_object();
    return w.take();
}

ApiRequest build_request(const ApiClient& client, const Endpoint& endpoint) {
    const auto path = endpoint.path.build();
    // A path that was refused still yields a request, one that carries the error instead of a
    // path.
    if (!path) return ApiRequest(endpoint.method, path.error());
    ApiRequest request = endpoint.sends_token
                             ? client.request(endpoint.method, std::string_view(*path))
                             : client.request_without_token(endpoint.method, *path);
    request.append_query(endpoint.query);
    if (endpoint.json_body) request.set_json_body(*endpoint.json_body);
    // A POST counts as a write unless the endpoint sets only_reads; a GET does not count as one
    // whatever that flag says.
    request.set_writes(endpoint.method != Method::Get && !endpoint.only_reads);
    return request;
}

} // namespace nubex::api
