// The start-up path with a crash report left by an earlier run: the crash helper crashes for
// real and leaves pending.json; the program's start then loads it, offers it in the window
// and sends it to the fake backend.

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "app/app_shell.h"
#include "crash/crash_report.h"
#include "framework/executor.h"
#include "framework/fake_platform.h"
#include "framework/keymap.h"
#include "framework/stores.h"
#include "kit/button.h"
#include "kit/root.h"
#include "support/fake_backend.h"
#include "workspace/crash_report/crash_prompt.h"

extern char** environ;

namespace nubex::app {
namespace {

namespace fs = std::filesystem;

class StartupCrashPrompt : public ::testing::Test {
  protected:
    StartupCrashPrompt() { qputenv("XDG_CONFIG_HOME", config_.path().toUtf8()); }
    ~StartupCrashPrompt() override { qunsetenv("XDG_CONFIG_HOME"); }

    // Lets the crash helper crash with the configuration folder of this test.
    void crash_earlier_run() {
        std::string path = NUBEX_CRASH_HELPER;
        std::string mode = "segv";
        std::vector<char*> argv = {path.data(), mode.data(), nullptr};
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ), 0);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_TRUE(fs::exists(pending()));
    }
    fs::path pending() const { return *crash::crash_report::crash_dir() / "pending.json"; }
    // The start: load the report, build the shell, show the window.
    std::unique_ptr<AppShell> start() {
        auto report = crash::crash_report::load_pending_report();
        api::ApiClientOptions options;
        options.base_url = backend_.base_url();
        auto shell =
            std::make_unique<AppShell>(stores_, keymap_, api::ApiClient(options), platform_,
                                       std::make_shared<main::DeepLinkQueue>(), false);
        shell->show(std::move(report));
        executor_.run_until_idle();
        return shell;
    }
    // The start also checks for updates; only the crash reports matter here.
    std::vector<test::RecordedRequest> crash_uploads() const {
        std::vector<test::RecordedRequest> out;
        for (auto& r : backend_.requests())
            if (r.path == "/crash-reports") out.push_back(std::move(r));
        return out;
    }
    kit::Button* prompt_button(AppShell& shell, const char* id) {
        QFrame* prompt =
            shell.root().notifications().find(workspace::crash_report::CRASH_PROMPT_ID);
        return prompt ? prompt->findChild<kit::Button*>(id) : nullptr;
    }

    QTemporaryDir config_;
    test::FakeBackend backend_;
    fw::ManualExecutor executor_;
    fw::ScopedExecutor scope_{executor_};
    fw::GlobalStores stores_;
    fw::Keymap keymap_;
    fw::FakePlatformServices platform_;
};

TEST_F(StartupCrashPrompt, TheReportOfACrashIsOfferedAtTheNextStartAndSent) {
    backend_.on("POST", "/crash-reports", test::FakeReply(201, ""));
    crash_earlier_run();
    auto shell = start();
    kit::Button* send = prompt_button(*shell, "startup-crash-send");
    ASSERT_NE(send, nullptr);
    EXPECT_TRUE(fs::exists(pending())); // nothing is sent without the click
    EXPECT_TRUE(crash_uploads().empty());

    QTest::mouseClick(send, Qt::LeftButton);
    executor_.run_until_idle();
    const auto uploads = crash_uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_NE(uploads[0].body.find(R"("workspacePage":"github_pr_details")"), std::string::npos);
    EXPECT_FALSE(fs::exists(pending()));
    EXPECT_EQ(prompt_button(*shell, "startup-crash-send"), nullptr);
}

TEST_F(StartupCrashPrompt, ADismissedReportIsNotOfferedAgain) {
    crash_earlier_run();
    {
        auto shell = start();
        kit::Button* dismiss = prompt_button(*shell, "startup-crash-dismiss");
        ASSERT_NE(dismiss, nullptr);
        QTest::mouseClick(dismiss, Qt::LeftButton);
        executor_.run_until_idle();
        EXPECT_FALSE(fs::exists(pending()));
    }
    auto next = start();
    EXPECT_EQ(prompt_button(*next, "startup-crash-dismiss"), nullptr);
    EXPECT_TRUE(crash_uploads().empty());
}

} // namespace
} // namespace nubex::app
