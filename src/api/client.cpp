/*
 * Builds requests against one backend address, sends them, and turns each reply into a value or an
 * error. The address is settled once, at construction, from API_BASE_URL or the built-in URL. A
 * request picks up the shared token when it is built, and a failure at that stage travels inside
 * the request until send returns it. send performs the transfer and reports statuses from 400 up
 * to the sink, then a reply rule decides what a non-2xx status means to the caller. The token and
 * the sink each sit behind their own mutex in the state that client copies share.
 */
#include "api/client.h"

#include "core/app_version.h"
#include "core/build_target.h"
#include "core/text_case.h"
#include "core/utf8.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#ifndef NUBEX_VERSION
#define NUBEX_VERSION "0.0.0"
#endif
#ifndef NUBEX_API_BASE_URL
#define NUBEX_API_BASE_URL "https://api.nubex.dev"
#endif

namespace nubex::api {

namespace {

using build_target::ARCH_NAME;
using build_target::OS_NAME;

// The host of "scheme://[userinfo@]host[:port][/...]", lower-cased, brackets kept for IPv6.
std::string url_host(std::string_view after_scheme) {
    // The authority ends at the first slash, question mark or hash; with none of them,
    // find_first_of gives npos and substr takes the whole text.
    const std::size_t end = after_scheme.find_first_of("/?#");
    std::string_view authority = after_scheme.substr(0, end);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    // An IPv6 literal holds colons of its own, so it must be cut at the bracket before the port
    // rule below: "[::1]:8080" gives "[::1]".
    if (authority.starts_with("[")) {
        const std::size_t close = authority.find(']');
        return text_case::to_lower_ascii(
            close == std::string_view::npos ? authority : authority.substr(0, close + 1));
    }
    return text_case::to_lower_ascii(authority.substr(0, authority.find(':')));
}

// Expects the lower-cased, port-free form that url_host returns. It compares text only and does no
// name lookup.
bool is_loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]") return true;
    // 127.0.0.0/8 as a dotted quad.
    if (!host.starts_with("127.")) return false;
    int parts = 0;
    std::size_t i = 0;
    while (i <= host.size()) {
        std::size_t j = host.find('.', i);
        if (j == std::string_view::npos) j = host.size();
        const std::string_view part = host.substr(i, j - i);
        // Three digits at most keeps value at 999 or below, so the sum cannot overflow before the
        // 255 test.
        if (part.empty() || part.size() > 3) return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9') return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255) return false;
        ++parts;
        i = j + 1;
    }
    return parts == 4;
}

bool valid_utf8_and_visible(std::string_view text) {
    if (!utf8::is_valid(text)) return false;
    for (char c : text) {
        // Without the cast, a platform with signed char would see UTF-8 bytes from 0x80 up as
        // negative and refuse them as control characters. A space passes, and so does empty text.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    }
    return true;
}

} // namespace

// Statuses below 400 are dropped here, as is everything when no sink is set. A 401 is flagged as
// expected with a fixed text; a 404 becomes "unexpected HTTP status 404".
void report_http_status(const HttpStatusSink& sink, std::string_view method, std::string_view route,
                        std::uint16_t status) {
    if (status < 400 || !sink) return;
    HttpStatusReport report;
    report.operation = "api.http";
    report.method = method;
    report.route = route;
    report.status = status;
    if (status == 401) {
        report.expected = true;
        report.error_text = "unauthorized";
    } else {
        report.error_text = "unexpected HTTP status " + std::to_string(status);
    }
    sink(report);
}

std::string_view built_in_base_url() {
    return NUBEX_API_BASE_URL;
}

std::string user_agent_for(std::string_view version) {
    return "Nubex-Desktop/" + app_update::normalize_version(version) + " (" + std::string(OS_NAME) +
           "; " + std::string(ARCH_NAME) + ")";
}

std::string default_user_agent() {
    return user_agent_for(NUBEX_VERSION);
}

// A variable that is set but empty is refused, not treated as unset, since it has no accepted
// scheme. refusal may be null, and is written only when a value was refused.
std::string choose_base_url(const std::optional<std::string>& env_value, std::string_view built_in,
                            std::string* refusal) {
    if (!env_value) return std::string(built_in);
    const std::string& value = *env_value;
    const std::string lower = text_case::to_lower_ascii(value);
    bool accepted = false;
    if (valid_utf8_and_visible(value)) {
        if (lower.starts_with("https://")) {
            accepted = !url_host(std::string_view(value).substr(8)).empty();
        } else if (lower.starts_with("http://")) {
            accepted = is_loopback_host(url_host(std::string_view(value).substr(7)));
        }
    }
    if (accepted) return value;
    if (refusal) {
        *refusal = "API_BASE_URL refused: it must be an https URL, or an http URL of a loopback "
                   "host; using the built-in " +
                   std::string(built_in);
    }
    return std::string(built_in);
}

std::string trim_trailing_slashes(std::string_view url) {
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    return std::string(url);
}

// token_mutex guards token and sink_mutex guards sink; no method here holds both, so there is no
// lock order to keep.
struct ApiClient::Shared {
    HttpClient http;
    mutable std::mutex token_mutex;
    std::optional<std::string> token;
    mutable std::mutex sink_mutex;
    HttpStatusSink sink;

    explicit Shared(HttpClient client) : http(std::move(client)) {}
};

namespace {

std::optional<std::string> read_base_url_env() {
    const char* raw = std::getenv("API_BASE_URL");
    if (!raw) return std::nullopt;
    return std::string(raw);
}

ApiClientOptions options_from_environment() {
    ApiClientOptions options;
    std::string refusal;
    options.base_url = choose_base_url(read_base_url_env(), built_in_base_url(), &refusal);
    if (!refusal.empty()) std::fprintf(stderr, "%s\n", refusal.c_str());
    return options;
}

} // namespace

ApiClient::ApiClient() : ApiClient(options_from_environment()) {}

ApiClient::ApiClient(ApiClientOptions options)
    : base_url_(trim_trailing_slashes(options.base_url)) {
    // The client cannot work without its HTTP client, so a failure aborts here and shared_ is
    // never null after construction.
    auto http = HttpClient::create({std::move(options.user_agent), options.timeout});
    if (!http) {
        std::fputs("failed to build api client\n", stderr);
        std::abort();
    }
    shared_ = std::make_shared<Shared>(std::move(*http));
}

const std::string& ApiClient::user_agent() const {
    return shared_->http.user_agent();
}

ApiRequest ApiClient::request_without_token(Method method, std::string_view path) const {
    const std::string route(path);
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    return ApiRequest(method, route, base_url_ + "/" + std::string(path));
}

ApiRequest ApiClient::request(Method method, std::string_view path) const {
    ApiRequest out = request_without_token(method, path);
    std::optional<std::string> token;
    {
        // The token is copied under the lock and used after it is released. A later set_token or
        // clear_token does not alter a request already built.
        const std::lock_guard lock(shared_->token_mutex);
        token = shared_->token;
    }
    if (!token) return out;
    if (!is_valid_header_value(*token)) {
        // Never echo the token: the message names only the problem.
        return out.set_error(Error("the session token holds a control character and cannot be sent",
                                   std::string(REFUSED_REQUEST_KIND)));
    }
    return out.set_header("Authorization", "Bearer " + *token);
}

ApiRequest ApiClient::request(Method method, const PathBuilder& builder) const {
    const auto path = builder.build();
    // The path error is stored in the request, so callers have a single place to handle failure:
    // the result of send.
    if (!path) return ApiRequest(method, path.error());
    return request(method, std::string_view(*path));
}

void ApiClient::set_token(std::string token) const {
    const std::lock_guard lock(shared_->token_mutex);
    shared_->token = std::move(token);
}

void ApiClient::clear_token() const {
    const std::lock_guard lock(shared_->token_mutex);
    shared_->token.reset();
}

bool ApiClient::has_token() const {
    const std::lock_guard lock(shared_->token_mutex);
    return shared_->token.has_value();
}

std::string ApiClient::desktop_sign_in_url() const {
    return base_url_ + "/auth/desktop/start";
}

void ApiClient::set_http_status_sink(HttpStatusSink sink) {
    const std::lock_guard lock(shared_->sink_mutex);
    shared_->sink = std::move(sink);
}

Result<HttpResponse> ApiClient::send(const ApiRequest& request) const {
    // This test comes first, so a request that failed while being built reaches neither the
    // network nor the sink.
    if (request.error()) return std::unexpected(*request.error());
    HttpRequest http;
    http.method = request.method();
    http.url = request.url();
    http.headers = request.headers();
    http.body = request.body();
    http.finishes_on_quit = request.writes();
    auto reply = shared_->http.send(http);
    if (!reply) return reply;
    HttpStatusSink sink;
    {
        // The sink is copied out and called without the lock, so a slow sink blocks no other
        // thread, and one that calls set_http_status_sink does not deadlock.
        const std::lock_guard lock(shared_->sink_mutex);
        sink = shared_->sink;
    }
    report_http_status(sink, method_text(request.method()), request.route(), reply->status);
    return reply;
}

Result<std::optional<HttpResponse>>
ApiClient::send_with_rule(const ApiRequest& request, ReplyRule rule, ReplyBody body) const {
    auto reply = send(request);
    if (!reply) return std::unexpected(std::move(reply).error());
    return apply_reply_rule(std::move(*reply), rule, body);
}

Result<std::optional<HttpResponse>> ApiClient::apply_reply_rule(HttpResponse reply, ReplyRule rule,
                                                                ReplyBody body) {
    const std::uint16_t status = reply.status;
    if (status >= 200 && status <= 299) {
        // A cut-short body matters only to callers that read it; a status-only call still
        // succeeds.
        if (body == ReplyBody::Read && !reply.body_complete) {
            return fail("error reading response body: the transfer was cut short",
                        std::string(TRANSPORT_KIND));
        }
        return std::optional<HttpResponse>(std::move(reply));
    }
    // Rules A and B both give a 401 its own error, while C and D treat it like other failures. A
    // and C take the error from the reply body; B and D use the status alone. E turns a 401 into
    // an empty success.
    switch (rule) {
    case ReplyRule::A:
        if (status == 401) return std::unexpected(unauthorized_error());
        return std::unexpected(error_from_response(reply));
    case ReplyRule::B:
        if (status == 401) return std::unexpected(unauthorized_error());
        return std::unexpected(unexpected_status_error(status));
    case ReplyRule::C:
        return std::unexpected(error_from_response(reply));
    case ReplyRule::D:
        return std::unexpected(unexpected_status_error(status));
    case ReplyRule::E:
        if (status == 401) return std::optional<HttpResponse>();
        return std::unexpected(unexpected_status_error(status));
    }
    return std::unexpected(unexpected_status_error(status));
}

Result<HttpResponse> ApiClient::send_checked(const ApiRequest& request, ReplyRule rule,
                                             ReplyBody body) const {
    auto reply = send_with_rule(request, rule, body);
    if (!reply) return std::unexpected(std::move(reply).error());
    // Only rule E yields an empty result; if it is passed here, the 401 becomes an error again, so
    // the dereference below always has a reply.
    if (!*reply) return std::unexpected(unauthorized_error());
    return std::move(**reply);
}

// Like the three helpers below, it takes the request by value and returns it, so calls can be
// chained and a caller's own copy stays unchanged.
ApiRequest ApiClient::with_single_query(ApiRequest request, std::string_view key,
                                        std::string_view value) {
    const QueryPair pairs[] = {{std::string(key), std::string(value)}};
    request.append_query(pairs);
    return request;
}

ApiRequest ApiClient::with_org_repo_query(ApiRequest request, std::string_view owner,
                                          std::string_view repo) {
    const QueryPair pairs[] = {{"org", std::string(owner)}, {"repo", std::string(repo)}};
    request.append_query(pairs);
    return request;
}

ApiRequest ApiClient::with_file_query(ApiRequest request, std::string_view org,
                                      std::string_view repo, std::string_view path,
                                      std::string_view ref) {
    const QueryPair pairs[] = {{"org", std::string(org)},
                               {"repo", std::string(repo)},
                               {"path", std::string(path)},
                               {"ref", std::string(ref)}};
    request.append_query(pairs);
    return request;
}

ApiRequest ApiClient::with_query_list(ApiRequest request, std::span<const QueryPair> pairs) {
    request.append_query(pairs);
    return request;
}

} // namespace nubex::api
