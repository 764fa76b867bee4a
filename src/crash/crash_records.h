#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nubex::crash {

// The Git page's part of the crash context. JSON keys: repoName, repoHash, selectedFile, branch
// (null when absent), sidebarMode, diffView.
struct CrashGitContext {
    std::optional<std::string> repo_name;
    std::optional<std::string> repo_hash;
    std::optional<std::string> selected_file;
    std::optional<std::string> branch;
    std::string sidebar_mode;
    std::string diff_view;

    std::string to_json() const;
    std::string to_pretty_json() const;
    bool operator==(const CrashGitContext&) const = default;
};

// The pull-request page's part of the crash context. selectedFile and activeTab are null when
// absent; selectedCommit is left out when absent.
struct CrashGithubPrContext {
    std::string owner;
    std::string repo;
    std::uint64_t number = 0;
    std::optional<std::string> selected_file;
    std::optional<std::uint64_t> active_tab;
    std::optional<std::string> selected_commit;

    std::string to_json() const;
    std::string to_pretty_json() const;
    bool operator==(const CrashGithubPrContext&) const = default;
};

// One crash, as written to pending.json and uploaded at the next start. Optional fields are
// left out of the JSON when absent, never written as null.
struct StartupCrashReport {
    std::string crash_id;
    std::string message;
    std::optional<std::string> panic_location;
    std::optional<std::string> backtrace;
    std::optional<std::string> thread_name;
    std::string app_version;
    std::optional<std::string> release;
    std::string os;
    std::string arch;
    std::string app_profile;
    std::string happened_at;
    std::optional<std::string> pathname;
    std::optional<std::string> workspace_page;
    std::optional<CrashGitContext> git_context;
    std::optional<CrashGithubPrContext> github_pr_context;

    // Compact JSON: the upload body.
    std::string to_json() const;
    // Indented JSON: the content of pending.json.
    std::string to_pretty_json() const;
    bool operator==(const StartupCrashReport&) const = default;
};

namespace crash_report {

// The readable text report, one per crash, saved next to pending.json as "<crash id>.log".
std::string render_text_report(const StartupCrashReport& report);

} // namespace crash_report

} // namespace nubex::crash
