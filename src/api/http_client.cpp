#include "api/http_client.h"

#include "api/detail/curl_handles.h"

#ifndef _WIN32
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace nubex::api {

namespace {

std::once_flag curl_init_once;
CURLcode curl_init_result = CURLE_OK;

// Set once when the program quits; every transfer of every client polls it.
// A write that is under way goes on until `writes_stop_at` (the steady clock's ticks).
std::atomic<bool> transfers_stopped{false};
std::atomic<std::chrono::steady_clock::rep> writes_stop_at{0};

// Marks a transfer as a write for `stop_progress`.
char write_marker;

bool stops_now(bool is_write) {
    if (!transfers_stopped.load(std::memory_order_acquire)) return false;
    return !is_write || std::chrono::steady_clock::now().time_since_epoch().count() >=
                            writes_stop_at.load(std::memory_order_relaxed);
}

// Polled by curl while a transfer runs, also while it waits for a reply (about once a second
// then): a quit ends it there instead of at its time-out. `data` is `&write_marker` for a
// write.
int stop_progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return stops_now(data == &write_marker) ? 1 : 0;
}

// The share handle's data kinds each get their own mutex; curl calls these from whichever
// thread runs a transfer.
struct ShareLocks {
    std::array<std::mutex, CURL_LOCK_DATA_LAST> mutexes;
};

void share_lock(CURL*, curl_lock_data data, curl_lock_access, void* payload) {
    auto* locks = static_cast<ShareLocks*>(payload);
    locks->mutexes[static_cast<std::size_t>(data)].lock();
}

void share_unlock(CURL*, curl_lock_data data, void* payload) {
    auto* locks = static_cast<ShareLocks*>(payload);
    locks->mutexes[static_cast<std::size_t>(data)].unlock();
}

// Where a reply's body goes. The first piece sizes the buffer from the announced length, so
// a large body is received without growing (and copying) the text as it arrives.
struct BodySink {
    CURL* handle = nullptr;
    std::string* body = nullptr;
    std::size_t max_bytes = 0; // 0: no limit
    bool too_large = false;
    bool sized = false;
};

// A hostile or wrong length header must not make the client reserve a huge buffer up front;
// past this the text grows as the bytes really arrive.
constexpr curl_off_t MAX_RESERVED_BODY = 64 << 20;

std::size_t write_body(char* data, std::size_t size, std::size_t count, void* payload) {
    auto* sink = static_cast<BodySink*>(payload);
    const std::size_t n = size * count;
    if (sink->max_bytes > 0 && sink->body->size() + n > sink->max_bytes) {
        sink->too_large = true;
        return 0; // makes curl stop the transfer with a write error
    }
    try {
        if (!sink->sized) {
            sink->sized = true;
            curl_off_t length = -1;
            if (curl_easy_getinfo(sink->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
                    CURLE_OK &&
                length > 0 && length <= MAX_RESERVED_BODY &&
                (sink->max_bytes == 0 || static_cast<std::size_t>(length) <= sink->max_bytes))
                sink->body->reserve(static_cast<std::size_t>(length));
        }
        sink->body->append(data, n);
        return n;
    } catch (...) {
        return 0;
    }
}

struct AddressCheck {
    const std::function<bool(const IpAddress&)>* allow;
    bool refused = false;
};

// Creates the socket of every connection curl makes, after name resolution, unless the
// address is refused.
curl_socket_t open_checked_socket(void* payload, curlsocktype, curl_sockaddr* address) {
    auto* check = static_cast<AddressCheck*>(payload);
    try {
        IpAddress ip;
        if (address->family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
            std::memcpy(ip.bytes.data(), &in->sin_addr, 4);
        } else if (address->family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
            ip.v6 = true;
            std::memcpy(ip.bytes.data(), &in6->sin6_addr, 16);
        } else {
            check->refused = true;
            return CURL_SOCKET_BAD;
        }
        if (!(*check->allow)(ip)) {
            check->refused = true;
            return CURL_SOCKET_BAD;
        }
    } catch (...) {
        check->refused = true;
        return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
}

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

// curl reads only the lower-case http_proxy (the upper-case form is ignored because CGI
// servers put a client's "Proxy:" header there). A desktop program has no such risk, and
// users set HTTP_PROXY, so it is honoured when http_proxy is unset.
const char* upper_case_http_proxy(std::string_view url) {
    if (!starts_with_ci(url, "http://")) return nullptr;
    if (const char* lower = std::getenv("http_proxy"); lower && *lower) return nullptr;
    const char* upper = std::getenv("HTTP_PROXY");
    return upper && *upper ? upper : nullptr;
}

// curl's own message, unless it quotes the query or anything else of the request URL.
std::string transport_message(CURLcode rc, const char* errbuf, std::string_view url) {
    std::string text =
        errbuf && *errbuf ? std::string(errbuf) : std::string(curl_easy_strerror(rc));
    const auto query = url.find('?');
    if (query != std::string_view::npos && text.find(url.substr(query)) != std::string::npos) {
        text = curl_easy_strerror(rc);
    }
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

} // namespace

std::string_view method_text(Method method) {
    switch (method) {
    case Method::Get:
        return "GET";
    case Method::Post:
        return "POST";
    case Method::Put:
        return "PUT";
    case Method::Patch:
        return "PATCH";
    case Method::Delete:
        return "DELETE";
    }
    return "GET";
}

struct HttpClient::Shared {
    HttpClientOptions options;
    ShareLocks locks; // declared before the share handle, which uses them until it is freed
    detail::SharePtr share;
};

Result<HttpClient> HttpClient::create(HttpClientOptions options) {
    std::call_once(curl_init_once,
                   [] { curl_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (curl_init_result != CURLE_OK)
        return fail(curl_easy_strerror(curl_init_result), "transport");

    auto shared = std::make_shared<Shared>();
    shared->options = std::move(options);
    shared->share.reset(curl_share_init());
    if (!shared->share) return fail("cannot create the HTTP connection cache", "transport");
    CURLSH* sh = shared->share.get();
    curl_share_setopt(sh, CURLSHOPT_LOCKFUNC, share_lock);
    curl_share_setopt(sh, CURLSHOPT_UNLOCKFUNC, share_unlock);
    curl_share_setopt(sh, CURLSHOPT_USERDATA, &shared->locks);
    for (curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS,
                                CURL_LOCK_DATA_SSL_SESSION, CURL_LOCK_DATA_CONNECT}) {
        if (data == CURL_LOCK_DATA_COOKIE && !shared->options.cookies) continue;
        const CURLSHcode rc = curl_share_setopt(sh, CURLSHOPT_SHARE, data);
        if (rc != CURLSHE_OK) return fail(curl_share_strerror(rc), "transport");
    }
    return HttpClient(std::move(shared));
}

void stop_all_transfers(std::chrono::milliseconds write_grace) {
    writes_stop_at.store(
        (std::chrono::steady_clock::now() + write_grace).time_since_epoch().count(),
        std::memory_order_relaxed);
    transfers_stopped.store(true, std::memory_order_release);
}

const std::string& HttpClient::user_agent() const {
    return shared_->options.user_agent;
}

namespace {

// One transfer's handle and what its callbacks point to; the handles are declared first so
// they outlive nothing that uses them.
struct Transfer {
    detail::EasyPtr easy;
    detail::SlistPtr headers;
    char errbuf[CURL_ERROR_SIZE] = {};
    AddressCheck address_check{};
};

// Builds the handle for `request` with the client's options; the caller adds the writer.
Status prepare(Transfer& t, const HttpRequest& request, const HttpClientOptions& options,
               CURLSH* share) {
    if (transfers_stopped.load(std::memory_order_relaxed))
        return fail("the transfer was cancelled", std::string(CANCELLED_KIND));
    t.easy.reset(curl_easy_init());
    if (!t.easy) return fail("cannot create an HTTP request", "transport");
    CURL* h = t.easy.get();

    // Headers: an empty "Expect:" stops curl from waiting for "100 Continue" on big bodies;
    // an empty "Content-Type:" keeps curl's form content type off bodiless POST/PUT/PATCH.
    bool has_content_type = false;
    auto add_header = [&t](const std::string& line) -> bool {
        curl_slist* next = curl_slist_append(t.headers.get(), line.c_str());
        if (!next) return false;
        (void)t.headers.release();
        t.headers.reset(next);
        return true;
    };
    for (const auto& [name, value] : request.headers) {
        if (starts_with_ci(name, "content-type") && name.size() == 12) has_content_type = true;
        if (!add_header(name + ": " + value)) return fail("out of memory", "transport");
    }
    if (!add_header("Expect:")) return fail("out of memory", "transport");
    if (!has_content_type && !add_header("Content-Type:"))
        return fail("out of memory", "transport");

    t.address_check.allow = &options.allow_address;
    const char* protocols = options.https_only ? "https" : "http,https";
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(h, CURLOPT_SHARE, share);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    if (options.connect_timeout.count() > 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(options.connect_timeout.count()));
    }
    if (options.low_speed_bytes > 0 && options.low_speed_time.count() > 0) {
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, options.low_speed_bytes);
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                         static_cast<long>(options.low_speed_time.count()));
    }
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stop_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, request.finishes_on_quit ? &write_marker : nullptr);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, options.max_redirects);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    if (options.cookies) {
        curl_easy_setopt(h, CURLOPT_COOKIEFILE, ""); // cookie engine on, in memory only
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, t.headers.get());
    if (!options.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, options.ca_file.c_str());
    if (options.allow_address) {
        curl_easy_setopt(h, CURLOPT_OPENSOCKETFUNCTION, open_checked_socket);
        curl_easy_setopt(h, CURLOPT_OPENSOCKETDATA, &t.address_check);
    }
    if (!options.proxy_from_environment) {
        curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
    } else if (const char* proxy = upper_case_http_proxy(request.url)) {
        curl_easy_setopt(h, CURLOPT_PROXY, proxy);
    }

    const bool sends_body = request.body.has_value() || request.method == Method::Post ||
                            request.method == Method::Put || request.method == Method::Patch;
    static const std::string empty_body;
    const std::string& body = request.body ? *request.body : empty_body;
    if (request.method == Method::Post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
    } else if (request.method != Method::Get) {
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST,
                         std::string(method_text(request.method)).c_str());
    }
    if (sends_body) {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    }
    return {};
}

// The error of a failed transfer that no callback of ours ended.
Error transfer_error(const Transfer& t, CURLcode rc, const HttpRequest& request,
                     const HttpClientOptions& options) {
    if (t.address_check.refused)
        return Error("refused to connect to a non-public address", "transport");
    if (options.https_only && rc == CURLE_UNSUPPORTED_PROTOCOL)
        return Error("refused an address that is not https", std::string(NOT_HTTPS_KIND));
    return Error(transport_message(rc, t.errbuf, request.url),
                 std::string(rc == CURLE_OPERATION_TIMEDOUT ? TIMED_OUT_KIND : "transport"));
}

struct StreamState {
    CURL* easy;
    const HttpStream* stream;
    bool replied = false;
    std::optional<Error> error; // what a callback of the receiver ended the transfer with
};

Status announce_reply(StreamState& s) {
    s.replied = true;
    long status = 0;
    curl_easy_getinfo(s.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status < 100 || status > 999) return fail("invalid HTTP status in reply", "transport");
    curl_off_t length = -1;
    curl_easy_getinfo(s.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<std::uint64_t> content_length;
    if (length >= 0) content_length = static_cast<std::uint64_t>(length);
    if (!s.stream->on_reply) return {};
    return s.stream->on_reply(static_cast<std::uint16_t>(status), content_length);
}

std::size_t write_stream(char* data, std::size_t size, std::size_t count, void* payload) {
    auto* s = static_cast<StreamState*>(payload);
    const std::size_t n = size * count;
    try {
        if (!s->replied) {
            if (Status ok = announce_reply(*s); !ok) {
                s->error = std::move(ok).error();
                return CURL_WRITEFUNC_ERROR;
            }
        }
        if (s->stream->on_body) {
            if (Status ok = s->stream->on_body(std::string_view(data, n)); !ok) {
                s->error = std::move(ok).error();
                return CURL_WRITEFUNC_ERROR;
            }
        }
        return n;
    } catch (...) {
        s->error = Error("the reply's receiver failed", "transport");
        return CURL_WRITEFUNC_ERROR;
    }
}

int stream_progress(void* payload, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* s = static_cast<StreamState*>(payload);
    if (stops_now(false)) return 1;
    try {
        return s->stream->is_cancelled && s->stream->is_cancelled() ? 1 : 0;
    } catch (...) {
        return 1;
    }
}

} // namespace

Result<HttpResponse> HttpClient::send(const HttpRequest& request) const {
    const HttpClientOptions& options = shared_->options;
    Transfer t;
    if (Status ok = prepare(t, request, options, shared_->share.get()); !ok)
        return std::unexpected(std::move(ok).error());
    CURL* h = t.easy.get();
    HttpResponse response;
    BodySink sink{h, &response.body, options.max_body_bytes};
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    if (options.max_body_bytes > 0) {
        curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(options.max_body_bytes));
    }

    const CURLcode rc = curl_easy_perform(h);
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    if (sink.too_large || rc == CURLE_FILESIZE_EXCEEDED)
        return fail("reply body is larger than allowed", "transport");
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return fail("the transfer was cancelled", std::string(CANCELLED_KIND));
    if (rc != CURLE_OK) {
        // A reply whose status arrived but whose body was cut off still counts as a reply.
        const bool partial =
            !t.address_check.refused && status >= 100 && status <= 999 &&
            (status < 300 || status >= 400) &&
            (rc == CURLE_OPERATION_TIMEDOUT || rc == CURLE_PARTIAL_FILE || rc == CURLE_RECV_ERROR);
        if (!partial) return std::unexpected(transfer_error(t, rc, request, options));
        response.body_complete = false;
    }
    if (status < 100 || status > 999) return fail("invalid HTTP status in reply", "transport");
    response.status = static_cast<std::uint16_t>(status);
    return response;
}

Status HttpClient::stream(const HttpRequest& request, const HttpStream& stream) const {
    const HttpClientOptions& options = shared_->options;
    Transfer t;
    if (Status ok = prepare(t, request, options, shared_->share.get()); !ok) return ok;
    CURL* h = t.easy.get();
    StreamState state{h, &stream, false, std::nullopt};
    // Large reads keep the receiver's calls few on fast links.
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 256L * 1024);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, write_stream);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, stream_progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &state);

    const CURLcode rc = curl_easy_perform(h);
    if (state.error) return std::unexpected(std::move(*state.error));
    if (rc == CURLE_ABORTED_BY_CALLBACK)
        return fail("the transfer was cancelled", std::string(CANCELLED_KIND));
    if (rc != CURLE_OK) return std::unexpected(transfer_error(t, rc, request, options));
    if (!state.replied) return announce_reply(state);
    return {};
}

} // namespace nubex::api
