/*
 * Serialises small JSON objects and sets them as the body of an API request. Each method takes the
 * request by value and hands it back, so calls can be nested or chained. A request that already
 * carries an error passes through untouched, which keeps the first failure for whoever finally
 * looks at the request.
 */
#include "api/client.h"
#include "api/json_writer.h"

namespace nubex::api {

namespace {

// One object with a single list-of-texts member ({"labels":[...]}, {"users":[...]}).
std::string text_list_object(std::string_view key, std::span<const std::string_view> values) {
    JsonWriter w;
    w.begin_object();
    json_write_field_text_list(w, key, values);
    w.end_object();
    return w.take();
}

std::string text_object(std::string_view key, std::string_view value) {
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, key, value);
    w.end_object();
    return w.take();
}

} // namespace

ApiRequest ApiClient::with_labels_body(ApiRequest request,
                                       std::span<const std::string_view> labels) {
    // Checked before any JSON is built: a failed request comes back as it was, with no body set
    // over its error.
    if (request.error()) return request;
    request.set_json_body(text_list_object("labels", labels));
    return request;
}

ApiRequest ApiClient::with_comment_body(ApiRequest request, std::string_view body) {
    if (request.error()) return request;
    request.set_json_body(text_object("body", body));
    return request;
}

ApiRequest ApiClient::with_reaction_body(ApiRequest request, std::string_view subject_id,
                                         GithubReactionContent content) {
    if (request.error()) return request;
    // Two members go into one object here, so the single-member helpers above do not fit and the
    // writer is driven directly, with subjectId written before content.
    JsonWriter w;
    w.begin_object();
    json_write_field_str(w, "subjectId", subject_id);
    json_write_field_reaction_content(w, "content", content);
    w.end_object();
    request.set_json_body(w.take());
    return request;
}

ApiRequest ApiClient::with_pull_request_id_body(ApiRequest request,
                                                std::string_view pull_request_id) {
    if (request.error()) return request;
    request.set_json_body(text_object("pullRequestId", pull_request_id));
    return request;
}

ApiRequest ApiClient::with_users_body(ApiRequest request, std::span<const std::string_view> users) {
    if (request.error()) return request;
    request.set_json_body(text_list_object("users", users));
    return request;
}

} // namespace nubex::api
