#pragma once

#include "core/utf8.h"

// Writers of the crash report's JSON and text forms, templated on the output sink so the crash
// path can fill fixed buffers without allocating. Only src/crash includes this.

#include "crash/crash_records.h"
#include "crash/detail/json_out.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace nubex::crash::detail {

// The report's own fields (everything but the crash context), borrowed.
struct ReportHead {
    std::string_view crash_id;
    std::string_view message;
    std::optional<std::string_view> panic_location;
    std::optional<std::string_view> backtrace;
    std::optional<std::string_view> thread_name;
    std::string_view app_version;
    std::optional<std::string_view> release;
    std::string_view os;
    std::string_view arch;
    std::string_view app_profile;
    std::string_view happened_at;
};

// The crash-context fields of a report, borrowed.
struct ReportContext {
    const std::optional<std::string>* pathname = nullptr;
    const std::optional<std::string>* workspace_page = nullptr;
    const std::optional<CrashGitContext>* git_context = nullptr;
    const std::optional<CrashGithubPrContext>* github_pr_context = nullptr;
};

template <class Out> void write_git_context(JsonWriter<Out>& w, const CrashGitContext& g) {
    w.begin_object();
    w.optional_string_member("repoName", g.repo_name);
    w.optional_string_member("repoHash", g.repo_hash);
    w.optional_string_member("selectedFile", g.selected_file);
    w.optional_string_member("branch", g.branch);
    w.member("sidebarMode", g.sidebar_mode);
    w.member("diffView", g.diff_view);
    w.end_object();
}

template <class Out> void write_pr_context(JsonWriter<Out>& w, const CrashGithubPrContext& p) {
    w.begin_object();
    w.member("owner", p.owner);
    w.member("repo", p.repo);
    w.key("number");
    w.uint(p.number);
    w.optional_string_member("selectedFile", p.selected_file);
    w.key("activeTab");
    if (p.active_tab) w.uint(*p.active_tab);
    else w.null();
    if (p.selected_commit) w.member("selectedCommit", *p.selected_commit);
    w.end_object();
}

template <class Out> void write_head_members(JsonWriter<Out>& w, const ReportHead& h) {
    w.member("crashId", h.crash_id);
    w.member("message", h.message);
    if (h.panic_location) w.member("panicLocation", *h.panic_location);
    if (h.backtrace) w.member("backtrace", *h.backtrace);
    if (h.thread_name) w.member("threadName", *h.thread_name);
    w.member("appVersion", h.app_version);
    if (h.release) w.member("release", *h.release);
    w.member("os", h.os);
    w.member("arch", h.arch);
    w.member("appProfile", h.app_profile);
    w.member("happenedAt", h.happened_at);
}

template <class Out> void write_context_members(JsonWriter<Out>& w, const ReportContext& c) {
    if (c.pathname && *c.pathname) w.member("pathname", **c.pathname);
    if (c.workspace_page && *c.workspace_page) w.member("workspacePage", **c.workspace_page);
    if (c.git_context && *c.git_context) {
        w.key("gitContext");
        write_git_context(w, **c.git_context);
    }
    if (c.github_pr_context && *c.github_pr_context) {
        w.key("githubPrContext");
        write_pr_context(w, **c.github_pr_context);
    }
}

inline constexpr std::size_t TEXT_BACKTRACE_LIMIT = 20000;

template <class Out> void write_text_head(Out& out, const ReportHead& h) {
    auto line = [&](std::string_view label, std::string_view value) {
        out.put('\n');
        out.append(label);
        out.append(value);
    };
    out.append("Nubex Desktop Crash Report");
    line("Crash ID: ", h.crash_id);
    line("Message: ", utf8::trim_whitespace(h.message));
    line("App version: ", h.app_version);
    line("Release: ", h.release ? utf8::trim_whitespace(*h.release) : std::string_view("unknown"));
    line("Profile: ", utf8::trim_whitespace(h.app_profile));
    line("Platform: ", utf8::trim_whitespace(h.os));
    out.put('/');
    out.append(utf8::trim_whitespace(h.arch));
    line("Happened at: ", utf8::trim_whitespace(h.happened_at));
    if (h.thread_name && !utf8::trim_whitespace(*h.thread_name).empty())
        line("Thread: ", utf8::trim_whitespace(*h.thread_name));
    if (h.panic_location && !utf8::trim_whitespace(*h.panic_location).empty())
        line("Panic location: ", utf8::trim_whitespace(*h.panic_location));
    if (h.backtrace) {
        const std::string_view trace = utf8::trim_whitespace(*h.backtrace);
        if (!trace.empty()) {
            out.append("\n\nBacktrace:\n");
            // Count scalars; past the limit keep the first LIMIT-3 of them and add "...".
            std::size_t count = 0, cut = trace.size();
            for (std::size_t i = 0; i < trace.size();) {
                std::size_t len = 0;
                utf8::decode(trace, i, len);
                if (count == TEXT_BACKTRACE_LIMIT - 3) cut = i;
                ++count;
                i += len;
            }
            if (count > TEXT_BACKTRACE_LIMIT) {
                out.append(trace.substr(0, cut));
                out.append("...");
            } else {
                out.append(trace);
            }
        }
    }
}

template <class Out> void write_text_context(Out& out, const ReportContext& c) {
    auto line = [&](std::string_view label, std::string_view value) {
        out.put('\n');
        out.append(label);
        out.append(value);
    };
    if (c.workspace_page && *c.workspace_page) {
        out.append("\n\nUI Context:");
        line("Workspace page: ", **c.workspace_page);
        if (c.pathname && *c.pathname) line("Pathname: ", **c.pathname);
    }
    if (c.git_context && *c.git_context) {
        const CrashGitContext& g = **c.git_context;
        out.append("\n\nGit Context:");
        if (g.repo_name) line("Repo: ", *g.repo_name);
        if (g.repo_hash) line("Repo hash: ", *g.repo_hash);
        if (g.branch) line("Branch: ", *g.branch);
        if (g.selected_file) line("Selected file: ", *g.selected_file);
        line("Sidebar mode: ", g.sidebar_mode);
        line("Diff view: ", g.diff_view);
    }
    if (c.github_pr_context && *c.github_pr_context) {
        const CrashGithubPrContext& p = **c.github_pr_context;
        out.append("\n\nGitHub PR Context:");
        line("Repository: ", p.owner);
        out.put('/');
        out.append(p.repo);
        out.append("\nPR number: ");
        append_uint(out, p.number);
        if (p.selected_file) line("Selected file: ", *p.selected_file);
        if (p.active_tab) {
            out.append("\nActive tab: ");
            append_uint(out, *p.active_tab);
        }
    }
}

} // namespace nubex::crash::detail
