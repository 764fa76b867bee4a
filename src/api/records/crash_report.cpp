/*
 * Maps the crash report and its two page contexts to and from JSON through constant tables that
 * pair each key with a member. Writing goes from a `json_write_value` overload to the record's
 * `write_json`, which passes its table to `write_record`. The same tables are given to the macros
 * that define the readers, so a key changed in a table changes for both directions.
 */
#include "api/records/crash_report.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::field;
using detail::record;

namespace {

using Git = CrashGitContext;
// Keys are spelled out since they differ from the member names: `repo_name` travels as "repoName".
// After a key is renamed here, a reader skips the value in a report saved under the old key.
constexpr auto GIT_CONTEXT = record<Git>(
    "CrashGitContext", field("repoName", &Git::repo_name), field("repoHash", &Git::repo_hash),
    field("selectedFile", &Git::selected_file), field("branch", &Git::branch),
    field("sidebarMode", &Git::sidebar_mode), field("diffView", &Git::diff_view));

using Pr = CrashGithubPrContext;
constexpr auto PR_CONTEXT =
    record<Pr>("CrashGithubPrContext", field("owner", &Pr::owner), field("repo", &Pr::repo),
               field("number", &Pr::number), field("selectedFile", &Pr::selected_file),
               detail::optional_size("activeTab", &Pr::active_tab),
               field("selectedCommit", &Pr::selected_commit));

using Report = StartupCrashReport;
// The two contexts are optional independently, so a report can carry either, both or neither.
constexpr auto REPORT = record<Report>(
    "StartupCrashReport", field("crashId", &Report::crash_id), field("message", &Report::message),
    field("panicLocation", &Report::panic_location), field("backtrace", &Report::backtrace),
    field("threadName", &Report::thread_name), field("appVersion", &Report::app_version),
    field("release", &Report::release), field("os", &Report::os), field("arch", &Report::arch),
    field("appProfile", &Report::app_profile), field("happenedAt", &Report::happened_at),
    field("pathname", &Report::pathname), field("workspacePage", &Report::workspace_page),
    field("gitContext", &Report::git_context),
    field("githubPrContext", &Report::github_pr_context));

} // namespace

NUBEX_JSON_RECORD_DEFINE(CrashGitContext, GIT_CONTEXT)
NUBEX_JSON_RECORD_DEFINE(CrashGithubPrContext, PR_CONTEXT)
NUBEX_JSON_RECORD_DEFINE(StartupCrashReport, REPORT)

void CrashGitContext::write_json(JsonWriter& w) const {
    detail::write_record(w, *this, GIT_CONTEXT);
}

void CrashGithubPrContext::write_json(JsonWriter& w) const {
    detail::write_record(w, *this, PR_CONTEXT);
}

// Repeats the key "activeTab" instead of taking it from `PR_CONTEXT`, so a rename has to be made
// in the table and in both of these field writers.
void CrashGithubPrContext::write_active_tab_field(JsonWriter& w) const {
    json_write_field_optional_integer(w, "activeTab", active_tab);
}

void CrashGithubPrContext::write_active_tab_field_pretty(JsonWriter& w) const {
    json_write_field_optional_integer_pretty(w, "activeTab", active_tab);
}

void StartupCrashReport::write_json(JsonWriter& w) const {
    detail::write_record(w, *this, REPORT);
}

// These overloads let records be written with the same call as enumerations, chosen by argument
// type.
void json_write_value(JsonWriter& w, const CrashGitContext& context) {
    context.write_json(w);
}
void json_write_value(JsonWriter& w, const CrashGithubPrContext& context) {
    context.write_json(w);
}
void json_write_value(JsonWriter& w, const StartupCrashReport& report) {
    report.write_json(w);
}

} // namespace nubex::api
