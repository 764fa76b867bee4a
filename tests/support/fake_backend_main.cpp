// nubex-fake-backend --port N --fixtures DIR [--log]: serves the fixtures of DIR/routes.txt on
// 127.0.0.1 so the program can run without the real backend
// (API_BASE_URL=http://127.0.0.1:N nubex); --log prints every request it answers.
#include "support/fake_backend.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    int port = 0;
    std::string fixtures;
    bool log = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (arg == "--fixtures" && i + 1 < argc) {
            fixtures = argv[++i];
        } else if (arg == "--log") {
            log = true;
        } else {
            std::fprintf(stderr, "usage: nubex-fake-backend --port N --fixtures DIR [--log]\n");
            return 2;
        }
    }
    if (fixtures.empty() || port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: nubex-fake-backend --port N --fixtures DIR [--log]\n");
        return 2;
    }
    // Nothing is answered before the fixtures and the log are in place: a request sent while
    // the backend starts waits for them instead of meeting an empty route table unlogged.
    nubex::test::FakeBackend backend(port, nubex::test::FakeBackend::Paused{});
    if (backend.port() <= 0) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    if (const std::string error = backend.load_fixtures(fixtures); !error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (log) backend.log_requests_to(stdout);
    backend.start();
    std::printf("listening on %s\n", backend.base_url().c_str());
    std::fflush(stdout);
    backend.wait();
    return 0;
}
