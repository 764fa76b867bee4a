/*
 * Describes the JSON form of the pull-request check records as constant tables of key and member
 * pointer. The tables run from single runs, steps and jobs up to the summary and the response
 * around it. The macro lines at the end attach each table to its type. The compiler checks that a
 * named member exists, but not that the key beside it is the right one, so two swapped keys with
 * members of one type would still build.
 */
#include "api/records/checks.h"

#include "api/records/record_binding.h"

namespace nubex::api {

using detail::defaulted;
using detail::field;
using detail::record;

namespace {

using Run = GithubPullRequestCheckRun;
// Here the keys are the member names unchanged, in snake_case. The short alias only keeps the
// member pointers readable; the record name is written out separately and has to be changed by
// hand if the type is renamed.
constexpr auto CHECK_RUN =
    record<Run>("GithubPullRequestCheckRun", field("id", &Run::id), field("name", &Run::name),
                field("status", &Run::status), field("conclusion", &Run::conclusion),
                field("state", &Run::state), field("started_at", &Run::started_at),
                field("completed_at", &Run::completed_at), field("html_url", &Run::html_url),
                field("details_url", &Run::details_url), field("required", &Run::required),
                field("app_name", &Run::app_name), field("app_slug", &Run::app_slug),
                field("app_avatar_url", &Run::app_avatar_url), field("title", &Run::title),
                field("summary", &Run::summary), field("text", &Run::text),
                field("annotations_count", &Run::annotations_count));

using Step = GithubPullRequestWorkflowStep;
// Steps have no id key; they carry a number instead.
constexpr auto WORKFLOW_STEP = record<Step>(
    "GithubPullRequestWorkflowStep", field("number", &Step::number), field("name", &Step::name),
    field("status", &Step::status), field("conclusion", &Step::conclusion),
    field("state", &Step::state), field("started_at", &Step::started_at),
    field("completed_at", &Step::completed_at));

using Job = GithubPullRequestWorkflowJob;
// The first eight keys are those of a check run in the same order. After them details_url and the
// output texts are absent, and steps is added.
constexpr auto WORKFLOW_JOB =
    record<Job>("GithubPullRequestWorkflowJob", field("id", &Job::id), field("name", &Job::name),
                field("status", &Job::status), field("conclusion", &Job::conclusion),
                field("state", &Job::state), field("started_at", &Job::started_at),
                field("completed_at", &Job::completed_at), field("html_url", &Job::html_url),
                field("required", &Job::required), field("app_name", &Job::app_name),
                field("app_slug", &Job::app_slug), field("app_avatar_url", &Job::app_avatar_url),
                field("steps", &Job::steps));

using WorkflowRun = GithubPullRequestWorkflowRun;
// The times differ from those of jobs and steps: the start is run_started_at, and there is
// updated_at but no completed_at. run_number and run_attempt are separate keys and easily
// confused.
constexpr auto WORKFLOW_RUN = record<WorkflowRun>(
    "GithubPullRequestWorkflowRun", field("id", &WorkflowRun::id),
    field("name", &WorkflowRun::name), field("display_title", &WorkflowRun::display_title),
    field("event", &WorkflowRun::event), field("status", &WorkflowRun::status),
    field("conclusion", &WorkflowRun::conclusion), field("state", &WorkflowRun::state),
    field("created_at", &WorkflowRun::created_at), field("updated_at", &WorkflowRun::updated_at),
    field("run_started_at", &WorkflowRun::run_started_at),
    field("run_number", &WorkflowRun::run_number), field("run_attempt", &WorkflowRun::run_attempt),
    field("html_url", &WorkflowRun::html_url), field("jobs", &WorkflowRun::jobs));

using Legacy = GithubPullRequestLegacyStatus;
// avatar_url is the one member in these tables bound with defaulted instead of field, so keep that
// difference when editing the list. The record also uses context and target_url where a check run
// has name and html_url, and it has no conclusion.
constexpr auto LEGACY_STATUS = record<Legacy>(
    "GithubPullRequestLegacyStatus", field("id", &Legacy::id), field("context", &Legacy::context),
    field("status", &Legacy::status), field("state", &Legacy::state),
    field("description", &Legacy::description), field("target_url", &Legacy::target_url),
    defaulted("avatar_url", &Legacy::avatar_url), field("created_at", &Legacy::created_at),
    field("updated_at", &Legacy::updated_at), field("required", &Legacy::required));

using Summary = GithubPullRequestChecksSummary;
// Two sets of four counts stand side by side, and their names do not run parallel:
// successful_checks in the first set corresponds to required_checks_passed in the second. The
// table only binds the numbers; nothing here adds them up or compares them with the lists that
// follow.
constexpr auto CHECKS_SUMMARY = record<Summary>(
    "GithubPullRequestChecksSummary", field("head_sha", &Summary::head_sha),
    field("overall_state", &Summary::overall_state),
    field("required_state", &Summary::required_state),
    field("total_checks", &Summary::total_checks),
    field("successful_checks", &Summary::successful_checks),
    field("failed_checks", &Summary::failed_checks),
    field("pending_checks", &Summary::pending_checks),
    field("required_checks_total", &Summary::required_checks_total),
    field("required_checks_passed", &Summary::required_checks_passed),
    field("required_checks_failed", &Summary::required_checks_failed),
    field("required_checks_pending", &Summary::required_checks_pending),
    field("required_contexts", &Summary::required_contexts),
    field("missing_required_contexts", &Summary::missing_required_contexts),
    field("requires_up_to_date_branch", &Summary::requires_up_to_date_branch),
    field("actions_runs", &Summary::actions_runs), field("other_checks", &Summary::other_checks),
    field("legacy_statuses", &Summary::legacy_statuses));

// A wrapper with the single key checks, so the summary sits one level down in the JSON.
constexpr auto CHECKS_SUMMARY_RESPONSE = record<GithubPullRequestChecksSummaryResponse>(
    "GithubPullRequestChecksSummaryResponse",
    field("checks", &GithubPullRequestChecksSummaryResponse::checks));

} // namespace

// A table has no link to its type's macro-defined functions until it is named here, so a new
// record needs its own line as well as its table.
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestCheckRun, CHECK_RUN)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestWorkflowStep, WORKFLOW_STEP)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestWorkflowJob, WORKFLOW_JOB)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestWorkflowRun, WORKFLOW_RUN)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestLegacyStatus, LEGACY_STATUS)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestChecksSummary, CHECKS_SUMMARY)
NUBEX_JSON_RECORD_DEFINE(GithubPullRequestChecksSummaryResponse, CHECKS_SUMMARY_RESPONSE)

} // namespace nubex::api
