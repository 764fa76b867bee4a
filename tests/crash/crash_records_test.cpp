#include "crash/crash_records.h"
#include "crash/event.h"

#include "api/json_reader.h"

#include "test_json.h"

#include <gtest/gtest.h>

#include <chrono>

namespace nubex::crash {
namespace {

using testing::as_string;
using testing::member;
using testing::parse_json;

StartupCrashReport minimal_report() {
    StartupCrashReport r;
    r.crash_id = "crash-1700000000123-42";
    r.message = "boom";
    r.app_version = "0.4.0";
    r.os = "linux";
    r.arch = "x86_64";
    r.app_profile = "prod";
    r.happened_at = "2023-11-14T22:13:20.123Z";
    return r;
}

TEST(CrashReportJson, PrettyFormIndentsTwoSpacesAndOpensNestedObjectsOnTheKeyLine) {
    StartupCrashReport r = minimal_report();
    r.workspace_page = "github_pr_details";
    r.github_pr_context = CrashGithubPrContext{"octo", "hello", 7, std::nullopt, std::nullopt,
                                               std::nullopt};
    EXPECT_EQ(crash_report::to_pretty_json(r),
              "{\n"
              "  \"crashId\": \"crash-1700000000123-42\",\n"
              "  \"message\": \"boom\",\n"
              "  \"appVersion\": \"0.4.0\",\n"
              "  \"os\": \"linux\",\n"
              "  \"arch\": \"x86_64\",\n"
              "  \"appProfile\": \"prod\",\n"
              "  \"happenedAt\": \"2023-11-14T22:13:20.123Z\",\n"
              "  \"workspacePage\": \"github_pr_details\",\n"
              "  \"githubPrContext\": {\n"
              "    \"owner\": \"octo\",\n"
              "    \"repo\": \"hello\",\n"
              "    \"number\": 7,\n"
              "    \"selectedFile\": null,\n"
              "    \"activeTab\": null\n"
              "  }\n"
              "}");
}

TEST(CrashReportJson, CompactFormHasNoWhitespaceAndGitContextWritesNullsForAbsentFields) {
    StartupCrashReport r = minimal_report();
    r.release = "nubex@0.4.0";
    r.git_context = CrashGitContext{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    "changes", "inline"};
    EXPECT_EQ(crash_report::to_json(r),
              "{\"crashId\":\"crash-1700000000123-42\",\"message\":\"boom\",\"appVersion\":"
              "\"0.4.0\",\"release\":\"nubex@0.4.0\",\"os\":\"linux\",\"arch\":\"x86_64\","
              "\"appProfile\":\"prod\",\"happenedAt\":\"2023-11-14T22:13:20.123Z\",\"gitContext\":"
              "{\"repoName\":null,\"repoHash\":null,\"selectedFile\":null,\"branch\":null,"
              "\"sidebarMode\":\"changes\",\"diffView\":\"inline\"}}");
}

TEST(CrashReportJson, StringsEscapeOnlyWhatJsonRequires) {
    StartupCrashReport r = minimal_report();
    r.message = "q\" b\\ \b\t\n\f\r \x01\x1f / é";
    r.github_pr_context =
        CrashGithubPrContext{"o", "r", 18446744073709551615ull, "a\nb", 3, "abc123"};
    const std::string json = crash_report::to_json(r);
    EXPECT_NE(json.find(R"("message":"q\" b\\ \b\t\n\f\r \u0001\u001f / é")"), std::string::npos)
        << json;
    EXPECT_NE(json.find(R"("number":18446744073709551615,"selectedFile":"a\nb","activeTab":3,)"
                        R"("selectedCommit":"abc123"})"),
              std::string::npos)
        << json;
    EXPECT_EQ(as_string(*member(parse_json(crash_report::to_pretty_json(r)), "message")), r.message);
}

TEST(CrashReportJson, BothFormsReadBackThroughTheRecordReader) {
    StartupCrashReport full = minimal_report();
    full.panic_location = "src/a.cpp:1:2";
    full.backtrace = "   0: main\n   1: start";
    full.thread_name = "main";
    full.release = "nubex@0.4.0";
    full.pathname = "git";
    full.workspace_page = "git";
    full.git_context = CrashGitContext{"nubex", "0123456789ab", std::nullopt, "main", "changes",
                                       "inline"};
    full.github_pr_context = CrashGithubPrContext{"o", "r", 9, "f", std::nullopt, "abc"};
    for (const StartupCrashReport& r : {minimal_report(), full}) {
        for (const std::string& json : {crash_report::to_json(r), crash_report::to_pretty_json(r)}) {
            SCOPED_TRACE(json);
            const auto read = api::json_read_document<StartupCrashReport>(json);
            ASSERT_TRUE(read.has_value()) << read.error().display();
            EXPECT_EQ(*read, r);
        }
    }
}

TEST(CrashReportJson, IllFormedUtf8BecomesReplacementCharactersSoTheFileStillReads) {
    StartupCrashReport r = minimal_report();
    r.message = "bad \xff and \xe2\x82 cut, \xed\xa0\x80 surrogate, ok \xc3\xa9";
    const std::string json = crash_report::to_pretty_json(r);
    const auto read = api::json_read_document<StartupCrashReport>(json);
    ASSERT_TRUE(read.has_value()) << read.error().display();
    EXPECT_EQ(read->message, "bad \uFFFD and \uFFFD cut, \uFFFD\uFFFD\uFFFD surrogate, ok \u00e9");
}

TEST(CrashTextReport, MinimalReportShowsReleaseUnknownAndNoOptionalSections) {
    StartupCrashReport r = minimal_report();
    r.message = "  boom \n";
    r.pathname = "/settings";  // a path without a page gives no UI section
    EXPECT_EQ(crash_report::render_text_report(r),
              "Nubex Desktop Crash Report\n"
              "Crash ID: crash-1700000000123-42\n"
              "Message: boom\n"
              "App version: 0.4.0\n"
              "Release: unknown\n"
              "Profile: prod\n"
              "Platform: linux/x86_64\n"
              "Happened at: 2023-11-14T22:13:20.123Z");
}

TEST(CrashTextReport, FullReportListsThreadLocationTraceAndContexts) {
    StartupCrashReport r = minimal_report();
    r.thread_name = "  worker ";
    r.panic_location = "src/a.cpp:10:5";
    r.backtrace = "\n   0: main\n   1: start\n";
    r.workspace_page = "git";
    r.git_context = CrashGitContext{"nubex", "0123456789ab", "src/a.cpp", "main", "history",
                                    "split"};
    r.github_pr_context = CrashGithubPrContext{"octo", "hello", 7, std::nullopt, 2, "deadbeef"};
    EXPECT_EQ(crash_report::render_text_report(r),
              "Nubex Desktop Crash Report\n"
              "Crash ID: crash-1700000000123-42\n"
              "Message: boom\n"
              "App version: 0.4.0\n"
              "Release: unknown\n"
              "Profile: prod\n"
              "Platform: linux/x86_64\n"
              "Happened at: 2023-11-14T22:13:20.123Z\n"
              "Thread: worker\n"
              "Panic location: src/a.cpp:10:5\n"
              "\n"
              "Backtrace:\n"
              "0: main\n"  // the trace is trimmed as a whole
              "   1: start\n"
              "\n"
              "UI Context:\n"
              "Workspace page: git\n"
              "\n"
              "Git Context:\n"
              "Repo: nubex\n"
              "Repo hash: 0123456789ab\n"
              "Branch: main\n"
              "Selected file: src/a.cpp\n"
              "Sidebar mode: history\n"
              "Diff view: split\n"
              "\n"
              "GitHub PR Context:\n"
              "Repository: octo/hello\n"
              "PR number: 7\n"
              "Active tab: 2");
}

TEST(CrashTextReport, PageWithoutPathAndGitContextWithoutRepositoryShowOnlyWhatIsThere) {
    StartupCrashReport r = minimal_report();
    r.workspace_page = "settings";
    r.git_context = CrashGitContext{std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    "changes", "inline"};
    EXPECT_TRUE(crash_report::render_text_report(r).ends_with(
        "Happened at: 2023-11-14T22:13:20.123Z\n"
        "\n"
        "UI Context:\n"
        "Workspace page: settings\n"
        "\n"
        "Git Context:\n"
        "Sidebar mode: changes\n"
        "Diff view: inline"));
}

TEST(CrashTextReport, LongBacktraceIsCutInTheTextOnlyWithoutSplittingCharacters) {
    StartupCrashReport r = minimal_report();
    std::string trace;
    for (int i = 0; i < 25000; ++i) trace += "é";  // two bytes, one character each
    r.backtrace = trace;
    const std::string text = crash_report::render_text_report(r);
    const std::string expected_tail = "Backtrace:\n" + trace.substr(0, 19997 * 2) + "...";
    ASSERT_GE(text.size(), expected_tail.size());
    EXPECT_EQ(text.substr(text.size() - expected_tail.size()), expected_tail);
    EXPECT_EQ(as_string(*member(parse_json(crash_report::to_pretty_json(r)), "backtrace")), trace);

    r.backtrace = std::string(20000, 'x');  // exactly at the limit: kept whole
    EXPECT_TRUE(crash_report::render_text_report(r).ends_with(std::string(20000, 'x')));
}

TEST(EventTime, FractionIsNanosecondsWithoutTrailingZerosAndLeftOutOnWholeSeconds) {
    using namespace std::chrono;
    const system_clock::time_point base{seconds(1700000000)};
    EXPECT_EQ(rfc3339(base), "2023-11-14T22:13:20Z");
    EXPECT_EQ(rfc3339(base + milliseconds(120)), "2023-11-14T22:13:20.12Z");
    EXPECT_EQ(rfc3339(base + nanoseconds(1)), "2023-11-14T22:13:20.000000001Z");
    EXPECT_EQ(rfc3339(system_clock::time_point{seconds(951782400)}), "2000-02-29T00:00:00Z");
}

} // namespace
} // namespace nubex::crash
