#include "crash/crash_report.h"

#include "api/json_reader.h"
#include "api/records/crash_report.h"

#include "test_json.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

extern char** environ;

namespace nubex::crash {
namespace {

namespace fs = std::filesystem;
using testing::as_string;
using testing::member;
using testing::parse_json;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scratch configuration folder; the helper writes its crash reports below it.
class CrashCapture : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/nubex-crash-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        config_ = tmpl;
    }
    void TearDown() override { fs::remove_all(config_); }

    fs::path crash_dir() const { return config_ / "nubex" / "crash-reports"; }

    // Runs the helper in `mode` and returns its wait status; its standard error goes to a file.
    int run_helper(const std::string& mode) { return run_helper(mode, config_); }
    int run_helper(const std::string& mode, const fs::path& config_home,
                   std::vector<std::string> extra_env = {}) {
        std::vector<std::string> env_text = {"XDG_CONFIG_HOME=" + config_home.string(),
                                             "HOME=" + config_.string()};
        env_text.insert(env_text.end(), extra_env.begin(), extra_env.end());
        std::vector<char*> env;
        for (auto& e : env_text) env.push_back(e.data());
        env.push_back(nullptr);
        const std::string err = (config_ / "stderr.txt").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::string path = NUBEX_CRASH_HELPER;
        std::vector<char*> argv = {path.data(), const_cast<char*>(mode.c_str()), nullptr};
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        EXPECT_EQ(rc, 0);
        int status = 0;
        waitpid(pid, &status, 0);
        return status;
    }

    std::vector<fs::path> logs() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(crash_dir()))
            if (e.path().extension() == ".log") out.push_back(e.path());
        return out;
    }

    JsonValue pending() const { return parse_json(read_file(crash_dir() / "pending.json")); }

    fs::path config_;
};

TEST_F(CrashCapture, SegfaultLeavesPendingReportWithContextAndReRaisesTheSignal) {
    const int status = run_helper("segv");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);

    const JsonValue report = pending();
    const std::string id = as_string(*member(report, "crashId"));
    EXPECT_TRUE(std::regex_match(id, std::regex("crash-[0-9]+-[0-9]+"))) << id;
    EXPECT_EQ(as_string(*member(report, "message")), "Fatal signal SIGSEGV at address 0x0");
    EXPECT_EQ(as_string(*member(report, "threadName")), "main");
    EXPECT_EQ(as_string(*member(report, "appProfile")), "prod");
    EXPECT_EQ(as_string(*member(report, "os")), "linux");
    EXPECT_TRUE(std::regex_match(as_string(*member(report, "happenedAt")),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?Z)")));
    EXPECT_EQ(member(report, "release"), nullptr);
    EXPECT_EQ(member(report, "panicLocation"), nullptr);
    const std::string trace = as_string(*member(report, "backtrace"));
    EXPECT_TRUE(trace.starts_with("   0: ")) << trace;
    EXPECT_NE(trace.find("\n   1: "), std::string::npos);

    EXPECT_EQ(as_string(*member(report, "pathname")), "github/octo/hello/pull/7/files");
    EXPECT_EQ(as_string(*member(report, "workspacePage")), "github_pr_details");
    const JsonValue& git = *member(report, "gitContext");
    EXPECT_EQ(as_string(*member(git, "repoName")), "nubex");
    EXPECT_EQ(as_string(*member(git, "repoHash")).size(), 12u);
    EXPECT_EQ(as_string(*member(git, "selectedFile")), "src/ab.cpp");
    EXPECT_EQ(as_string(*member(git, "diffView")), "split");
    const JsonValue& pr = *member(report, "githubPrContext");
    EXPECT_EQ(std::get<std::uint64_t>(member(pr, "number")->value), 7u);
    // The start-up loader's reader takes the file as it is.
    const auto read =
        api::json_read_document<api::StartupCrashReport>(read_file(crash_dir() / "pending.json"));
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(read->crash_id, id);
    EXPECT_EQ(read->git_context->branch, "main");
    EXPECT_EQ(read->github_pr_context->active_tab, 2u);
    EXPECT_EQ(std::get<std::uint64_t>(member(pr, "activeTab")->value), 2u);
    EXPECT_EQ(*member(pr, "selectedFile"), JsonValue(nullptr));
    EXPECT_EQ(member(pr, "selectedCommit"), nullptr);

    // Exactly one text report, named after the crash id, and no temporary file left behind.
    const auto log_files = logs();
    ASSERT_EQ(log_files.size(), 1u);
    EXPECT_EQ(log_files[0].filename(), id + ".log");
    const std::string text = read_file(log_files[0]);
    EXPECT_TRUE(text.starts_with("Nubex Desktop Crash Report\nCrash ID: " + id + "\n")) << text;
    EXPECT_NE(text.find("\n\nGit Context:\nRepo: nubex\n"), std::string::npos) << text;
    EXPECT_EQ(std::distance(fs::directory_iterator(crash_dir()), fs::directory_iterator{}), 2);
}

TEST_F(CrashCapture, UncaughtExceptionRecordsItsMessageWithoutUrlCredentialsOnceAndAborts) {
    const int status = run_helper("exception-in-named-thread");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const JsonValue report = pending();
    EXPECT_EQ(as_string(*member(report, "message")), "push to https://example.com/r.git failed");
    EXPECT_EQ(read_file(crash_dir() / "pending.json").find("hunter2"), std::string::npos);
    EXPECT_EQ(read_file(logs().at(0)).find("hunter2"), std::string::npos);
    EXPECT_EQ(as_string(*member(report, "threadName")), "worker");
    EXPECT_NE(member(report, "backtrace"), nullptr);
    // The abort that follows is a second crash of the process: it writes nothing.
    EXPECT_EQ(logs().size(), 1u);
    // The previous terminate handler still ran.
    EXPECT_NE(read_file(config_ / "stderr.txt").find("terminate called"), std::string::npos);
}

TEST_F(CrashCapture, NonTextExceptionOnUnnamedThreadHasFixedMessageAndNoThreadName) {
    const int status = run_helper("number-in-unnamed-thread");
    ASSERT_TRUE(WIFSIGNALED(status));
    const JsonValue report = pending();
    EXPECT_EQ(as_string(*member(report, "message")), "panic payload was not a string");
    EXPECT_EQ(member(report, "threadName"), nullptr);
    EXPECT_EQ(read_file(logs().at(0)).find("Thread: "), std::string::npos);
}

TEST_F(CrashCapture, PanicRecordsItsSourceLocation) {
    const int status = run_helper("panic");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const JsonValue report = pending();
    EXPECT_EQ(as_string(*member(report, "message")), "Invalid Sentry DSN: missing project id");
    EXPECT_TRUE(std::regex_match(as_string(*member(report, "panicLocation")),
                                 std::regex(R"(.*crash_helper\.cpp:\d+:\d+)")));
    EXPECT_NE(read_file(config_ / "stderr.txt").find("Invalid Sentry DSN"), std::string::npos);
}

TEST_F(CrashCapture, StackOverflowIsReportedFromTheAlternateStack) {
    const int status = run_helper("stack-overflow");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_TRUE(as_string(*member(pending(), "message")).starts_with("Fatal signal SIGSEGV"));
}

TEST_F(CrashCapture, CrashesOnTwoThreadsAtOnceWriteOneWholeReport) {
    const int status = run_helper("segv-on-two-threads");
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_EQ(member(pending(), "threadName"), nullptr);  // unnamed threads
    EXPECT_EQ(logs().size(), 1u);
}

TEST_F(CrashCapture, NewCrashReplacesPendingReportAndKeepsOlderLog) {
    run_helper("segv");
    const std::string first = as_string(*member(pending(), "crashId"));
    run_helper("segv-no-context");
    const JsonValue second = pending();
    EXPECT_NE(as_string(*member(second, "crashId")), first);
    EXPECT_EQ(member(second, "gitContext"), nullptr);
    EXPECT_EQ(member(second, "workspacePage"), nullptr);
    EXPECT_EQ(logs().size(), 2u);
}

TEST_F(CrashCapture, DevelopmentProfileUsesItsOwnFolderAndSaysSo) {
    const int status = run_helper("segv", config_, {"NUBEX_PROFILE= Dev "});
    ASSERT_TRUE(WIFSIGNALED(status));
    const fs::path file = config_ / "nubex.dev" / "crash-reports" / "pending.json";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(as_string(*member(parse_json(read_file(file)), "appProfile")), "dev");
    EXPECT_FALSE(fs::exists(crash_dir()));
}

TEST(DevProfile, IsDevOrDevelopmentTrimmedInAnyLetterCase) {
    struct Case {
        const char* value;
        bool dev;
    };
    const Case cases[] = {{" Dev ", true}, {"DEVELOPMENT", true}, {"dev\n", true},
                          {"devel", false}, {"prod", false},      {"", false},
                          {nullptr, false}};
    const char* old = std::getenv("NUBEX_PROFILE");
    const std::string saved = old ? old : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) setenv("NUBEX_PROFILE", c.value, 1);
        else unsetenv("NUBEX_PROFILE");
        EXPECT_EQ(is_dev_profile(), c.dev);
        EXPECT_EQ(crash_report::crash_dir()->parent_path().filename(), c.dev ? "nubex.dev" : "nubex");
    }
    if (old) setenv("NUBEX_PROFILE", saved.c_str(), 1);
    else unsetenv("NUBEX_PROFILE");
}

TEST_F(CrashCapture, CrashDirectoryThatCannotBeCreatedIsReportedOnStandardError) {
    const fs::path file = config_ / "not-a-folder";
    std::ofstream(file) << "x";
    const int status = run_helper("segv", file);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    EXPECT_NE(read_file(config_ / "stderr.txt").find("Failed to persist crash report: Not a directory\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(crash_dir()));
}

TEST_F(CrashCapture, ClearingPendingReportDeletesItOnlyForItsOwnCrashId) {
    run_helper("segv");
    const std::string id = as_string(*member(pending(), "crashId"));
    const char* old_config = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = old_config ? old_config : "";
    setenv("XDG_CONFIG_HOME", config_.c_str(), 1);

    EXPECT_TRUE(crash_report::clear_pending_report("crash-1-1").has_value());
    EXPECT_TRUE(fs::exists(crash_dir() / "pending.json"));  // another crash's report stays
    EXPECT_TRUE(crash_report::clear_pending_report(id).has_value());
    EXPECT_FALSE(fs::exists(crash_dir() / "pending.json"));
    EXPECT_TRUE(crash_report::clear_pending_report(id).has_value());  // already gone: fine

    if (old_config) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
}

// Points the configuration root at the scratch folder for the calling test.
class PendingReportLoading : public CrashCapture {
  protected:
    void SetUp() override {
        CrashCapture::SetUp();
        const char* old = std::getenv("XDG_CONFIG_HOME");
        had_ = old != nullptr;
        saved_ = old ? old : "";
        setenv("XDG_CONFIG_HOME", config_.c_str(), 1);
    }
    void TearDown() override {
        if (had_)
            setenv("XDG_CONFIG_HOME", saved_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        CrashCapture::TearDown();
    }
    void write_pending(const std::string& content) {
        fs::create_directories(crash_dir());
        std::ofstream(crash_dir() / "pending.json", std::ios::binary) << content;
    }

  private:
    bool had_ = false;
    std::string saved_;
};

TEST_F(PendingReportLoading, AReportLeftByACrashLoadsAndStaysInPlace) {
    EXPECT_EQ(crash_report::load_pending_report(), std::nullopt); // nothing pending
    run_helper("segv");
    const std::string before = read_file(crash_dir() / "pending.json");
    const auto report = crash_report::load_pending_report();
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->crash_id, as_string(*member(pending(), "crashId")));
    EXPECT_EQ(report->workspace_page, "github_pr_details");
    ASSERT_TRUE(report->git_context.has_value());
    EXPECT_EQ(report->git_context->branch, "main");
    EXPECT_EQ(read_file(crash_dir() / "pending.json"), before);
}

TEST_F(PendingReportLoading, DamagedFilesAreReportedAndDeletedUnreadableOnesKept) {
    const std::string minimal =
        R"({"crashId":"crash-1-2","message":"m","panicLocation":null,"backtrace":null,)"
        R"("threadName":null,"appVersion":"0.1.0","release":null,"os":"linux","arch":"x86_64",)"
        R"("appProfile":"prod","happenedAt":"1970-01-01T00:00:00Z","gitContext":null})";
    struct Case {
        std::string name;
        std::string content;
        bool loads;
        bool kept;
        std::string message; // what standard error says, if anything
    };
    const Case cases[] = {
        {"null optional fields", minimal, true, true, ""},
        {"broken JSON", "{\"crashId\": ", false, false,
         "Failed to parse pending crash report " + (crash_dir() / "pending.json").string() +
             ": EOF while parsing a value at line 1 column 12\n"},
        {"a missing key", R"({"crashId":"c"})", false, false, "missing field `message`"},
        {"larger than any report", minimal + std::string(1024 * 1024, ' '), false, false,
         "the file is larger than 1048576 bytes"},
        {"not UTF-8", "{\"crashId\":\"\xff\"}", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_pending(c.content);
        ::testing::internal::CaptureStderr();
        const auto report = crash_report::load_pending_report();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(report.has_value(), c.loads);
        EXPECT_EQ(fs::exists(crash_dir() / "pending.json"), c.kept);
        if (c.message.empty())
            EXPECT_EQ(err, "");
        else
            EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

} // namespace
} // namespace nubex::crash
