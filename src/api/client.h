#pragma once

#include "api/client_core.h"
#include "api/client_errors.h"
#include "api/http_client.h"
#include "api/request.h"
#include "core/error.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace nubex::api {

// The backend client. Copies are cheap and share the HTTP client (connections, cookies,
// TLS sessions), the token slot and the status sink; each copy has its own base-URL text.
// Every endpoint function blocks: run it on the pool, never on the UI thread.
class ApiClient {
public:
    // Base URL from API_BASE_URL (see choose_base_url) or the built-in one. Stops the
    // program with "failed to build api client" when the HTTP client cannot be made.
    ApiClient();
    explicit ApiClient(ApiClientOptions options);

    const std::string& base_url() const { return base_url_; }
    const std::string& user_agent() const;

    // A request to base URL + "/" + path (leading slashes of the path dropped), with the
    // bearer token the slot holds now. A token holding a control character is refused:
    // the request carries the error and is never sent.
    ApiRequest request(Method method, std::string_view path) const;
    // The same from a built path; a refused path makes a request that is never sent.
    ApiRequest request(Method method, const PathBuilder& path) const;
    // The same without the bearer token, whatever the slot holds (update check, sign-in
    // code exchange).
    ApiRequest request_without_token(Method method, std::string_view path) const;

    void set_token(std::string token);
    void clear_token();
    bool has_token() const;

    // base URL + "/auth/desktop/start"; no request is sent.
    std::string desktop_sign_in_url() const;

    // Where every reply status goes (the crash-report context); shared by all copies.
    void set_http_status_sink(HttpStatusSink sink);

    // Sends the request and records the reply's status. Errors: the request's own error,
    // or the transport error when no reply arrived (nothing is recorded then).
    [[nodiscard]] Result<HttpResponse> send(const ApiRequest& request) const;

    // send, then the reply rule: the 2xx reply, or none under rule E for a 401 (signed out).
    [[nodiscard]] Result<std::optional<HttpResponse>> send_with_rule(const ApiRequest& request,
                                                                      ReplyRule rule) const;
    // send_with_rule for rules A to D, whose success is always a reply.
    [[nodiscard]] Result<HttpResponse> send_checked(const ApiRequest& request, ReplyRule rule) const;

    // ---- query steps ----
    static ApiRequest with_single_query(ApiRequest request, std::string_view key, std::string_view value);
    static ApiRequest with_org_repo_query(ApiRequest request, std::string_view owner, std::string_view repo);
    static ApiRequest with_file_query(ApiRequest request, std::string_view org, std::string_view repo,
                                      std::string_view path, std::string_view ref);
    static ApiRequest with_query_list(ApiRequest request, std::span<const QueryPair> pairs);

private:
    struct Shared;
    std::string base_url_;
    std::shared_ptr<Shared> shared_;
};

// The ApiError of a non-2xx reply: the body's "error" text, or "unexpected status: " and
// the status display when the body is not such an object (or was cut short).
Error error_from_response(const HttpResponse& response);

} // namespace nubex::api
