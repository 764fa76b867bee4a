#pragma once

#include "api/records/json_record.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nubex::api {

// What the Git page showed when the program crashed (keys in camelCase).
struct CrashGitContext {
    std::optional<std::string> repo_name;     // "repoName"
    std::optional<std::string> repo_hash;     // "repoHash": 12 hex digits of the path's SHA-256
    std::optional<std::string> selected_file; // "selectedFile"
    std::optional<std::string> branch;
    std::string sidebar_mode; // "sidebarMode": "changes" or "history", read as any text
    std::string diff_view;    // "diffView": "inline", "split" or "markdown_preview"

    void write_json(JsonWriter& w) const;
    bool operator==(const CrashGitContext&) const = default;
};

// What the pull-request page showed when the program crashed.
struct CrashGithubPrContext {
    std::string owner;
    std::string repo;
    std::uint64_t number = 0;
    std::optional<std::string> selected_file;   // "selectedFile"
    std::optional<std::uint64_t> active_tab;    // "activeTab": 0 Overview, 1 Changes (a size)
    std::optional<std::string> selected_commit; // "selectedCommit"

    void write_json(JsonWriter& w) const;
    void write_active_tab_field(JsonWriter& w) const;
    void write_active_tab_field_pretty(JsonWriter& w) const;
    bool operator==(const CrashGithubPrContext&) const = default;
};

// The crash report kept in pending.json until the next start (indented) and uploaded as
// the body of the crash-report request (compact). Every key is written, none as null.
struct StartupCrashReport {
    std::string crash_id; // "crashId"
    std::string message;
    std::optional<std::string> panic_location; // "panicLocation"
    std::optional<std::string> backtrace;
    std::optional<std::string> thread_name; // "threadName"
    std::string app_version;                // "appVersion"
    std::optional<std::string> release;
    std::string os;
    std::string arch;
    std::string app_profile; // "appProfile"
    std::string happened_at; // "happenedAt"
    std::optional<std::string> pathname;
    std::optional<std::string> workspace_page;             // "workspacePage"
    std::optional<CrashGitContext> git_context;            // "gitContext"
    std::optional<CrashGithubPrContext> github_pr_context; // "githubPrContext"

    void write_json(JsonWriter& w) const;
    bool operator==(const StartupCrashReport&) const = default;
};

NUBEX_JSON_RECORD(CrashGitContext);
NUBEX_JSON_RECORD(CrashGithubPrContext);
NUBEX_JSON_RECORD(StartupCrashReport);

void json_write_value(JsonWriter& w, const CrashGitContext& context);
void json_write_value(JsonWriter& w, const CrashGithubPrContext& context);
void json_write_value(JsonWriter& w, const StartupCrashReport& report);

} // namespace nubex::api
