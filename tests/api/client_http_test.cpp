/*
 * Drives ApiClient over real sockets and checks how requests are built, how they travel and what
 * comes back when a transfer is cut short or stopped. The usual path is to register canned replies
 * on a FakeBackend, point a client at its base URL, send, and then compare the result with the
 * requests the backend recorded. Replies have to be registered before the send that needs them.
 * Copies of a client share their token and cookies, and several tests depend on that. Proxy and
 * base URL tests change the process environment through a guard that restores it, while the quit
 * test needs a child process because stopping transfers affects the whole process.
 */
#include "api/client.h"
#include "api/endpoints_requests.h"
#include "api/records/repositories.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace nubex::api {
namespace {

using test::FakeBackend;
using test::FakeReply;

// The suffix is glued on unchanged, so a test can feed in surplus slashes or a path prefix and see
// what the client makes of them. The default limit of 30 seconds is far above any reply delay in
// the tests that use it, apart from the quit test, which stops its slow transfers itself.
ApiClient client_for(const FakeBackend& backend, std::string suffix = {},
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(30'000)) {
    ApiClientOptions options;
    options.base_url = backend.base_url() + suffix;
    options.timeout = timeout;
    return ApiClient(options);
}

// Collects the status reports of a client. The sink captures this object's address, so the log has
// to outlive any send that may report to it.
struct StatusLog {
    std::mutex mutex;
    std::vector<HttpStatusReport> reports;
    HttpStatusSink sink() {
        return [this](const HttpStatusReport& r) {
            // Reports arrive on whichever thread calls the sink, so the vector is changed under
            // the lock.
            const std::lock_guard lock(mutex);
            reports.push_back(r);
        };
    }
};

TEST(ClientRequests, ExactlyOneSlashJoinsTheBaseUrlAndThePath) {
    FakeBackend backend;
    backend.on("GET", "/github/notifications", {200, "{}"});
    // Three suffixes times three path spellings give nine sends. For example, "///" joined with
    // "//github/notifications" must still produce a single slash between host and path.
    for (const std::string suffix : {"", "/", "///"}) {
        const ApiClient client = client_for(backend, suffix);
        EXPECT_EQ(client.desktop_sign_in_url(), backend.base_url() + "/auth/desktop/start");
        for (const std::string_view path :
             {"//github/notifications", "/github/notifications", "github/notifications"}) {
            SCOPED_TRACE(suffix + " + " + std::string(path));
            const ApiRequest request = client.request(Method::Get, path);
            EXPECT_EQ(request.url(), backend.base_url() + "/github/notifications");
            // The route keeps the caller's spelling, extra or missing slashes included; only the
            // URL is normalised.
            EXPECT_EQ(request.route(), path);
            ASSERT_TRUE(client.send(request));
        }
    }
    // Checks the path as the backend received it, because a correct url() alone would not show
    // what was put on the wire.
    for (const auto& r : backend.requests())
        EXPECT_EQ(r.path, "/github/notifications");
}

TEST(ClientRequests, TheBaseUrlPathPrefixIsKept) {
    FakeBackend backend;
    backend.on("GET", "/v1/users/me", {200, "{}"});
    // The slash that ends "/v1/" and the one that starts "/users/me" must collapse into one
    // without losing the prefix, giving "/v1/users/me".
    const ApiClient client = client_for(backend, "/v1/");
    ASSERT_TRUE(client.send(client.request(Method::Get, "/users/me")));
    ASSERT_EQ(backend.request_count(), 1u);
    EXPECT_EQ(backend.requests()[0].path, "/v1/users/me");
}

TEST(ClientRequests, BearerTokenUserAgentAndSharedTokenSlot) {
    FakeBackend backend;
    backend.on("GET", "/users/me", {200, "{}"});
    ApiClient client = client_for(backend);
    // Copied before any token is set, so a token seen through the copy later can only come from a
    // slot both objects share.
    const ApiClient clone = client;

    ASSERT_TRUE(client.send(client.request(Method::Get, "/users/me")));
    client.set_token("tok-1");
    ASSERT_TRUE(clone.send(clone.request(Method::Get, "/users/me")));
    client.set_token("");
    ASSERT_TRUE(clone.send(clone.request(Method::Get, "/users/me")));
    // Clears through a temporary copy of the copy. The original must lose its token too, and the
    // slot must survive the temporary's destruction.
    ApiClient(clone).clear_token();
    ASSERT_TRUE(client.send(client.request(Method::Get, "/users/me")));

    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 4u);
    // The four recorded requests match the four sends in order: no token, "tok-1", an empty token,
    // and a cleared token. An empty token and no token are different states, since the former
    // still produces a header.
    EXPECT_FALSE(requests[0].header("Authorization"));
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok-1");
    // An empty token still sends the header; the server trims the blank after "Bearer".
    EXPECT_EQ(requests[2].header("Authorization"), "Bearer");
    EXPECT_FALSE(requests[3].header("Authorization"));
    for (const auto& r : requests)
        EXPECT_EQ(r.header("User-Agent"), default_user_agent());
}

TEST(ClientRequests, ARequestKeepsTheTokenItWasBuiltWith) {
    FakeBackend backend;
    backend.on("GET", "/users/me", {200, "{}"});
    ApiClient client = client_for(backend);
    client.set_token("old");
    // The Authorization header is fixed when the request is built. Changing the token between
    // building and sending must not alter it, so a request held back goes out with "old".
    const ApiRequest request = client.request(Method::Get, "/users/me");
    client.set_token("new");
    ASSERT_TRUE(client.send(request));
    EXPECT_EQ(backend.requests().at(0).header("Authorization"), "Bearer old");
}

TEST(ClientRequests, ATokenWithControlCharactersIsRefusedWithoutARequest) {
    FakeBackend backend;
    backend.on("GET", "/users/me", {200, "{}"});
    ApiClient client = client_for(backend);
    // The explicit length 5 keeps the NUL inside the string. Without it the constructor would stop
    // at the NUL and yield plain "abc", which has no control character to refuse.
    const std::string bad_tokens[] = {"abc\r\nX-Injected: 1", "abc\n", std::string("abc\0b", 5),
                                      "abc\x7f"};
    for (const std::string& bad : bad_tokens) {
        client.set_token(bad);
        const auto reply = client.send(client.request(Method::Get, "/users/me"));
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error().has_kind(REFUSED_REQUEST_KIND));
        // Each bad token begins with "abc", so one search of the whole error chain detects a leak
        // of any of them.
        EXPECT_EQ(reply.error().chain().find("abc"), std::string::npos) << "the token leaked";
    }
    // The count is taken before the good token below is sent, so zero proves that the refusals
    // happened on the client's side.
    EXPECT_EQ(backend.request_count(), 0u);
    // Tab is the one control character tried here that is accepted; HTTP allows it inside a header
    // value.
    client.set_token("a\tb");
    EXPECT_TRUE(client.send(client.request(Method::Get, "/users/me")));
}

TEST(ClientRequests, DotSegmentsAreRefusedWithoutARequest) {
    FakeBackend backend;
    const ApiClient client = client_for(backend);
    // An empty segment would leave a double slash, and "." or ".." could be resolved away, so the
    // request would reach another route than the one meant. The builder itself does not report
    // this; the refusal comes out of send().
    for (const std::string_view bad : {"", ".", ".."}) {
        const auto reply = client.send(client.request(
            Method::Patch, PathBuilder("/github/notifications").segment(bad).fixed("/read")));
        ASSERT_FALSE(reply);
        EXPECT_TRUE(reply.error().has_kind(REFUSED_REQUEST_KIND));
    }
    EXPECT_EQ(backend.request_count(), 0u);
}

TEST(ClientRequests, QueryStepsAppendFormEncodedPairsInOrder) {
    FakeBackend backend;
    backend.on("GET", "/github/file", {200, "{}"});
    const ApiClient client = client_for(backend);
    // Shows the form encoding: a space becomes "+", a literal "+" becomes "%2B", "/" becomes
    // "%2F", and "ü" becomes its two UTF-8 bytes "%C3%BC".
    ApiRequest r = ApiClient::with_file_query(client.request(Method::Get, "/github/file"), "acme",
                                              "web app", "src/a+b.txt", "feature/ü");
    EXPECT_EQ(r.url(),
              backend.base_url() +
                  "/github/file?org=acme&repo=web+app&path=src%2Fa%2Bb.txt&ref=feature%2F%C3%BC");
    ASSERT_TRUE(client.send(r));
    // The backend must see the same encoded text, which rules out a second round of encoding or
    // decoding on the way.
    EXPECT_EQ(backend.requests().at(0).query,
              "org=acme&repo=web+app&path=src%2Fa%2Bb.txt&ref=feature%2F%C3%BC");

    // An empty list must not leave a bare "?" at the end of the URL.
    EXPECT_EQ(ApiClient::with_query_list(client.request(Method::Get, "/x"), {}).url(),
              backend.base_url() + "/x");
    // Chained steps continue one query: the second joins with "&" instead of starting another "?".
    // An empty repo keeps its key and appears as "repo=".
    const ApiRequest two = ApiClient::with_single_query(
        ApiClient::with_org_repo_query(client.request(Method::Get, "/x"), "acme", ""), "branch",
        "a b");
    EXPECT_EQ(two.query(), "org=acme&repo=&branch=a+b");
}

TEST(ClientRequests, AJsonBodyGetsExactlyTheJsonContentTypeUnlessOneIsSet) {
    ApiClientOptions options;
    // Nothing is sent in this test; the address merely gives the client a base URL to build on.
    options.base_url = "http://127.0.0.1:1";
    const ApiClient client(options);
    ApiRequest r = client.request(Method::Post, "/x");
    r.set_json_body("{\"a\":1}");
    // The lower-case lookup also shows that header names are matched without regard to case.
    EXPECT_EQ(r.header("content-type"), "application/json");
    // A second call replaces the body and does not append to it.
    r.set_json_body("{}");
    EXPECT_EQ(r.body(), "{}");
    ApiRequest other = client.request(Method::Post, "/x");
    // A content type set beforehand wins over the JSON default, so the order of these two calls
    // matters.
    other.set_header("Content-Type", "text/plain");
    other.set_json_body("{}");
    EXPECT_EQ(other.header("Content-Type"), "text/plain");
}

TEST(ClientRequests, BodilessRequestsSendNoContentType) {
    FakeBackend backend;
    backend.on("PUT", "/github/pr/1/update-branch", {200, ""});
    backend.on("DELETE", "/github/pr/1/comments/2", {204, ""});
    const ApiClient client = client_for(backend);
    // A PUT and a DELETE without a body are tried because a transport may add a content type of
    // its own to methods that can carry one.
    ASSERT_TRUE(client.send(client.request(Method::Put, "/github/pr/1/update-branch")));
    ASSERT_TRUE(client.send(client.request(Method::Delete, "/github/pr/1/comments/2")));
    for (const auto& r : backend.requests()) {
        EXPECT_FALSE(r.header("Content-Type")) << r.method;
        EXPECT_EQ(r.body, "");
    }
}

TEST(ClientTransport, NoReplyGivesTheTransportErrorAndRecordsNothing) {
    StatusLog log;
    ApiClientOptions options;
    options.base_url = "http://127.0.0.1:1"; // nothing listens on port 1
    ApiClient client(options);
    client.set_http_status_sink(log.sink());
    client.set_token("secret-token");
    // Both the token and the query value contain "secret", so the single search below covers the
    // two places a credential could slip into the error text.
    const auto reply = client.send(
        ApiClient::with_single_query(client.request(Method::Get, "/x"), "url", "secret-query"));
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().has_kind(TRANSPORT_KIND));
    EXPECT_EQ(reply.error().chain().find("secret"), std::string::npos);
    // The sink is told about statuses, and a refused connection has none, so the log stays empty.
    EXPECT_TRUE(log.reports.empty());
}

TEST(ClientTransport, RedirectsAreFollowed) {
    FakeBackend backend;
    // The Location is relative, so it has to be resolved against the URL of the first request. The
    // caller sees the final 200 and not the 302.
    backend.on("GET", "/old", {302, "", "text/plain", {{"Location", "/new"}}});
    backend.on("GET", "/new", {200, "{\"moved\":true}"});
    const ApiClient client = client_for(backend);
    const auto reply = client.send(client.request(Method::Get, "/old"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "{\"moved\":true}");
}

TEST(ClientTransport, TheBearerTokenDoesNotFollowARedirectToAnotherHost) {
    FakeBackend backend;
    // Uses the same port under the name localhost, so one backend records both hops. The test
    // relies on base_url() naming the host differently, which makes this a redirect to another
    // host.
    const std::string elsewhere = "http://localhost:" + std::to_string(backend.port()) + "/landing";
    backend.on("GET", "/start", FakeReply(302, "", "text/plain", {{"Location", elsewhere}}));
    backend.on("GET", "/landing", FakeReply(200, "{}"));
    ApiClient client = client_for(backend);
    client.set_token("secret-token");
    const auto reply = client.send(client.request(Method::Get, "/start"));
    ASSERT_TRUE(reply) << reply.error().message();
    const auto requests = backend.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer secret-token");
    EXPECT_EQ(requests[1].path, "/landing");
    // The second hop must arrive without the token; otherwise any host named in a redirect would
    // receive the user's credential.
    EXPECT_FALSE(requests[1].header("Authorization"));
}

TEST(ClientTransport, CopiesShareOneCookieStore) {
    FakeBackend backend;
    backend.on("GET", "/login",
               {200, "{}", "application/json", {{"Set-Cookie", "session=abc; Path=/"}}});
    backend.on("GET", "/me", {200, "{}"});
    const ApiClient client = client_for(backend);
    const ApiClient clone = client;
    ASSERT_TRUE(client.send(client.request(Method::Get, "/login")));
    // Sending from another thread shows that the cookie store belongs to the client and its copies
    // and not to a thread. The join comes before the recorded requests are read, so index 1 is
    // certain to exist.
    std::thread other([&] { ASSERT_TRUE(clone.send(clone.request(Method::Get, "/me"))); });
    other.join();
    EXPECT_EQ(backend.requests().at(1).header("Cookie"), "session=abc");
}

TEST(ClientTransport, CopiesOnManyThreadsShareConnectionsSafely) {
    FakeBackend backend;
    backend.on("GET", "/github/notifications", FakeReply(200, R"({"notifications":[]})"));
    ApiClient client = client_for(backend);
    std::vector<std::thread> threads;
    std::atomic<int> ok{0};
    for (int t = 0; t < 8; ++t) {
        // Each thread owns its copy, and the lambda is mutable because set_token() changes that
        // copy. The counter is shared by reference and is therefore atomic.
        threads.emplace_back([clone = client, t, &ok]() mutable {
            for (int i = 0; i < 15; ++i) {
                // Halfway through, each thread writes the shared token slot while others may be
                // reading it to build requests, so the slot is tested under contention along with
                // the connections.
                if (i == 7) clone.set_token("token-" + std::to_string(t));
                if (clone.send(clone.request(Method::Get, "/github/notifications"))) ++ok;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // 8 threads with 15 sends each make 120. The backend's own count must agree, so no send was
    // lost or silently repeated.
    EXPECT_EQ(ok.load(), 8 * 15);
    EXPECT_EQ(backend.request_count(), 8u * 15u);
}

TEST(ClientTransport, ABodyCutOffByTheTimeLimitStillYieldsTheStatus) {
    FakeBackend backend;
    FakeReply slow{503, "{\"error\":\"late\"}"};
    // The status line gets through at once but the body is held for 1500 ms, three times the
    // client's limit of 500 ms.
    slow.body_delay = std::chrono::milliseconds(1500);
    backend.on("GET", "/slow", slow);
    const ApiClient client = client_for(backend, "", std::chrono::milliseconds(500));
    const auto reply = client.send(client.request(Method::Get, "/slow"));
    // Running out of time after the status has arrived counts as a reply and not as an error;
    // body_complete tells the caller that the text cannot be relied on.
    ASSERT_TRUE(reply) << reply.error().message();
    EXPECT_EQ(reply->status, 503);
    EXPECT_FALSE(reply->body_complete);
}

TEST(ClientReplies, AStatusOnlyCallSucceedsOnA2xxWhateverItsBodyButARecordNeedsItWhole) {
    FakeBackend backend;
    FakeReply cut{200, R"({"starred":true,"stargazersCount":3})"};
    // The body comes 3 seconds late against a limit of 1 second, so each of the three calls below
    // gets its 200 with an incomplete body.
    cut.body_delay = std::chrono::milliseconds(3000);
    for (const auto& [method, path] : std::initializer_list<std::pair<const char*, const char*>>{
             {"POST", "/api/auth/sign-out"},
             {"PATCH", "/github/notifications/n1/read"},
             {"PUT", "/github/repos/o/r/star"}})
        backend.on(method, path, cut);
    const ApiClient client = client_for(backend, "", std::chrono::milliseconds(1000));
    client.set_token("t");
    const auto signed_out = client.sign_out();
    EXPECT_TRUE(signed_out) << signed_out.error().message();
    // A sign-out that succeeds also drops the token from the client, even though the reply's body
    // never arrived.
    EXPECT_FALSE(client.has_token());
    const auto read = client.mark_notification_read("n1");
    EXPECT_TRUE(read) << read.error().message();
    // The star's reply is a record: without its whole body there is nothing to read.
    const auto starred = client.star_repository("o", "r", "R_1");
    ASSERT_FALSE(starred);
    EXPECT_EQ(starred.error().message(), "error reading response body: the transfer was cut short");
}

// A minimal forward proxy: records the absolute-form request targets it receives.
struct RecordingProxy {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::mutex mutex;
    std::vector<std::string> targets;

    RecordingProxy() {
        // The pattern matches any target, including the absolute URL a client sends to a proxy.
        // The proxy answers by itself and forwards nothing, so its fixed body marks a reply that
        // came this way.
        server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            {
                const std::lock_guard lock(mutex);
                targets.push_back(req.target);
            }
            res.set_content("{\"via\":\"proxy\"}", "application/json");
        });
        // Binding happens before the thread starts, so the port chosen by the system is known as
        // soon as the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        // Waits until the server accepts connections, so a test can send straight away and the
        // destructor's stop() meets a running server.
        while (!server.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingProxy() {
        // The listening loop has to be stopped first, or the join would wait for ever.
        server.stop();
        thread.join();
    }
    std::vector<std::string> seen() {
        // Returns a copy made under the lock, because handlers may append on server threads while
        // a test looks at the list.
        const std::lock_guard lock(mutex);
        return targets;
    }
};

// Sets environment variables for one test and restores them afterwards.
struct EnvGuard {
    // One entry per call to set(), oldest first; an empty optional means the variable did not
    // exist before.
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const std::string& name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name.c_str());
        // The old value is copied at once, since the pointer from getenv() may no longer be valid
        // after the environment changes.
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value)
            ::setenv(name.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name.c_str());
    }
    ~EnvGuard() {
        // Undoes the changes newest first, because one name may be saved twice. If HTTP_PROXY was
        // "p", then cleared, then set, the entries are "p" and unset; going backwards ends at "p",
        // while going forwards would end at unset.
        for (auto it = saved.rbegin(); it != saved.rend(); ++it) {
            if (it->second)
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
    }
};

TEST(ClientTransport, ProxiesComeFromTheEnvironment) {
    RecordingProxy proxy;
    const std::string proxy_url = "http://127.0.0.1:" + std::to_string(proxy.port);
    // One HttpClient, created before any variable is changed, serves all cases, so the proxy
    // settings have to be looked up at each send.
    HttpClient http = *HttpClient::create({default_user_agent(), std::chrono::milliseconds(5000)});
    // The .invalid ending is reserved and never resolves, so a successful reply can only have come
    // through the proxy.
    const std::string target = "http://backend.nubex.invalid/ping";
    struct Case {
        const char* name;
        const char* var;
        const char* no_proxy;
        bool via_proxy;
    };
    const Case cases[] = {
        {"HTTP_PROXY", "HTTP_PROXY", nullptr, true},
        {"http_proxy", "http_proxy", nullptr, true},
        {"ALL_PROXY", "ALL_PROXY", nullptr, true},
        {"NO_PROXY bypasses", "HTTP_PROXY", "backend.nubex.invalid", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvGuard env;
        // Clears both spellings of each variable first, so settings inherited from the machine
        // running the tests cannot decide a case.
        for (const char* v : {"HTTP_PROXY", "http_proxy", "ALL_PROXY", "all_proxy", "NO_PROXY",
                              "no_proxy", "HTTPS_PROXY", "https_proxy"}) {
            env.set(v, std::nullopt);
        }
        env.set(c.var, proxy_url);
        if (c.no_proxy) env.set("NO_PROXY", std::string(c.no_proxy));
        // The proxy is shared by the cases and its list keeps growing, so each case compares
        // against the count from before its own send.
        const std::size_t before = proxy.seen().size();
        const auto reply = http.send({Method::Get, target, {}, std::nullopt});
        if (c.via_proxy) {
            ASSERT_TRUE(reply) << reply.error().message();
            EXPECT_EQ(reply->body, "{\"via\":\"proxy\"}");
            ASSERT_EQ(proxy.seen().size(), before + 1);
            EXPECT_EQ(proxy.seen().back(), target);
        } else {
            EXPECT_FALSE(reply); // the .invalid host does not resolve without the proxy
            EXPECT_EQ(proxy.seen().size(), before);
        }
    }
}

TEST(ClientBaseUrl, ApiBaseUrlFromTheEnvironmentIsCheckedBeforeUse) {
    struct Case {
        std::optional<std::string> env;
        std::string base;
        bool warned;
    };
    // Plain http is accepted for the loopback address but refused for another host, where https is
    // required. A variable set to nothing counts as a refused value and warns, unlike one that is
    // not set at all.
    const Case cases[] = {
        {std::nullopt, trim_trailing_slashes(built_in_base_url()), false},
        {"http://127.0.0.1:4010//", "http://127.0.0.1:4010", false},
        {"https://staging.example.test/", "https://staging.example.test", false},
        {"http://staging.example.test", trim_trailing_slashes(built_in_base_url()), true},
        {"", trim_trailing_slashes(built_in_base_url()), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env.value_or("<unset>"));
        EnvGuard env;
        env.set("API_BASE_URL", c.env);
        ::testing::internal::CaptureStderr();
        // The default constructor reads and checks the variable, so the environment must be
        // prepared and the capture running before this line.
        const ApiClient client;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(client.base_url(), c.base);
        EXPECT_EQ(err.find("API_BASE_URL") != std::string::npos, c.warned) << err;
        if (c.env) {
            EXPECT_EQ(err.find("staging"), std::string::npos) << "the refused value is not echoed";
        }
    }
}

// What a quit does to the transfers under way, in a process of its own (a quit stops every
// later transfer of the process too): reads end at once, a search or check sent as POST
// among them; a write goes on for the grace, so a comment sent just before the quit still
// arrives, and one whose reply takes longer ends then.
int quit_with_transfers_under_way() {
    using Clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    auto* backend = new FakeBackend; // left to the end of the process: its threads still sleep
    // Two minutes lies far beyond the client's 30 second limit and the 5 second bound checked
    // below, so a transfer with this reply can end in time only by being stopped.
    const auto slow = [](std::string body) {
        FakeReply reply(200, std::move(body));
        reply.body_delay = std::chrono::minutes(2);
        return reply;
    };
    FakeReply quick(201, R"({"id":1})");
    quick.body_delay = milliseconds(300);
    backend->on("GET", "/github/notifications", slow("[]"));
    backend->on("POST", "/desktop/update/check", slow(R"({"update":null})"));
    backend->on("POST", "/github/repos/o/r/issues/1/comments", quick);
    backend->on("POST", "/github/repos/o/r/issues/2/comments", slow(R"({"id":2})"));
    const ApiClient client = client_for(*backend);
    // The first four fields state the request and what is expected of it; ok and ended are filled
    // in by the thread that sends it.
    struct Case {
        const char* name;
        ApiRequest request;
        bool arrives;
        bool waits_for_the_grace;
        std::optional<bool> ok = {};
        Clock::time_point ended = {};
    };
    Case cases[] = {
        {"a read", endpoint_request::list_notifications(client), false, false},
        {"a check sent as POST", endpoint_request::check_for_update(client, "1", "linux", "x64"),
         false, false},
        {"a write whose reply comes within the grace",
         endpoint_request::create_issue_comment(client, "o", "r", 1, "sent"), true, false},
        {"a write whose reply takes longer",
         endpoint_request::create_issue_comment(client, "o", "r", 2, "sent"), false, true},
    };
    std::vector<std::thread> threads;
    // Each thread writes only its own element of an array that never moves, and the results are
    // read after the joins, so no lock is needed.
    for (Case& c : cases)
        threads.emplace_back([&client, &c] {
            c.ok = client.send(c.request).has_value();
            c.ended = Clock::now();
        });
    const auto asked = Clock::now();
    // The quit must find the four transfers under way, so wait until the backend has received each
    // request, for at most 10 seconds.
    while (backend->request_count() < std::size(cases) &&
           Clock::now() - asked < std::chrono::seconds(10))
        std::this_thread::sleep_for(milliseconds(10));
    if (backend->request_count() < std::size(cases)) return 10;
    const milliseconds grace(2000);
    // Taken just before the stop, so the measured times include whatever the stop itself costs.
    const auto quit = Clock::now();
    stop_all_transfers(grace);
    for (std::thread& t : threads)
        t.join();
    int failures = 0;
    for (const Case& c : cases) {
        const auto took = std::chrono::duration_cast<milliseconds>(c.ended - quit);
        // A case passes if it succeeded or failed as expected, ended within 5 seconds, and fell on
        // the right side of the 2000 ms grace. The quick write arrives after about 300 ms, so it
        // must succeed below the grace; the slow write must fail at or after it.
        const bool ok = c.ok == c.arrives && took < std::chrono::seconds(5) &&
                        (took >= grace) == c.waits_for_the_grace;
        if (!ok) {
            std::fprintf(stderr, "%s: %s after %lld ms\n", c.name,
                         c.ok.value_or(false) ? "arrived" : "ended",
                         static_cast<long long>(took.count()));
            ++failures;
        }
    }
    // A request sent after the quit is refused at once.
    if (client.send(endpoint_request::list_notifications(client))) ++failures;
    // Printed whatever the outcome, as proof that the checks ran to the end; the number of
    // failures becomes the exit status.
    std::fprintf(stderr, "checked\n");
    return failures;
}

TEST(ClientQuit, AQuitEndsReadsAtOnceAndLetsAWriteUnderWayFinishWithinItsGrace) {
    // This style starts the test program afresh for the child instead of only forking, which
    // matters because the code under test uses threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child passes with status 0 and "checked" on stderr. It leaves through _Exit, which runs
    // no destructors or exit handlers, so backend threads still asleep cannot hold it up.
    EXPECT_EXIT(
        {
            const int status = quit_with_transfers_under_way();
            std::fflush(stderr);
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "checked");
}

} // namespace
} // namespace nubex::api
