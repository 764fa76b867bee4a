// The end of a run with a reply still on its way: Quit ends the request, and the process is
// free to end at once; the link socket's name is free for the next start.

#include "app/shutdown.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "app/app_shell.h"
#include "app/deeplink_socket.h"
#include "framework/app_actions.h"
#include "framework/dispatch.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "support/fake_backend.h"

#include <gtest/gtest.h>

namespace nubex::app {
namespace {

using Clock = std::chrono::steady_clock;

// Runs in a process of its own: once the run has ended no request of this process is
// answered any more, which the tests after it would not expect.
int quit_with_a_reply_pending(test::FakeBackend& backend) {
    QTemporaryDir folders;
    qputenv("XDG_CONFIG_HOME", (folders.path() + "/config").toUtf8());
    // The update check the shell starts as it shows its window: its reply takes two minutes.
    test::FakeReply slow(200, R"({"update":null})");
    slow.body_delay = std::chrono::minutes(2);
    backend.on("POST", "/desktop/update/check", slow);
    qputenv("API_BASE_URL", backend.base_url().c_str());

    const QString socket = folders.path() + "/nubex-deeplink";
    auto queue = std::make_shared<main::DeepLinkQueue>();
    main::DeeplinkListener listener(queue);
    if (!listener.listen(socket)) return 10;
    fw::GlobalStores stores;
    fw::Keymap keymap;
    fw::FakePlatformServices platform;
    auto shell =
        std::make_unique<AppShell>(stores, keymap, api::ApiClient(), platform, queue, false);
    shell->show();
    const auto asked = Clock::now();
    while (backend.request_count() == 0 && Clock::now() - asked < std::chrono::seconds(10))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (backend.request_count() == 0) return 11;

    QTimer::singleShot(0, shell.get(),
                       [&] { fw::dispatch_action(&shell->window(), editor::Quit{}); });
    if (QCoreApplication::exec() != 0) return 12;
    const auto quit = Clock::now();
    shut_down(listener, std::move(shell));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - quit);
    std::fprintf(stderr, "shut down in %lld ms\n", static_cast<long long>(took.count()));
    if (took > std::chrono::seconds(2)) return 13;
    // The next start is the instance: it takes the socket's name.
    if (listener.is_listening()) return 14;
    main::DeeplinkListener next(queue);
    if (!next.listen(socket)) return 15;
    return 0;
}

TEST(Shutdown, QuitWithAReplyPendingEndsItAndReturnsWithinTwoSecondsFreeingTheLinkSocket) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Left to the end of the process, as its thread still sleeps over the reply.
            auto* backend = new test::FakeBackend;
            const int status = quit_with_a_reply_pending(*backend);
            std::fflush(stderr);
            std::_Exit(status);
        },
        ::testing::ExitedWithCode(0), "shut down in [0-9]+ ms");
}

} // namespace
} // namespace nubex::app
