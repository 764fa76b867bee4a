/*
 * Holds the state of a pull request's checks as plain values: a summary with its counts and three
 * lists, for workflow runs, check runs and commit statuses. Workflow runs nest further into jobs
 * and steps, each level owning the next through a vector, so copying a summary copies the whole
 * tree. Nothing here computes a count or a state from the lists. The macros at the end declare the
 * readers that fill these records from JSON, along with their key tables.
 */
#pragma once

#include "api/records/enums.h"
#include "api/records/json_record.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nubex::api {

// `state` is the backend's three-valued summary that the program acts on; `status` and
// `conclusion` are GitHub's own texts, passed through.

// One check run outside the workflow runs.
struct GithubPullRequestCheckRun {
    std::uint64_t id = 0;
    std::string name;
    std::optional<std::string> status;
    std::optional<std::string> conclusion;
    // The explicit Pending matters because the enumeration's zero value is Success: without this
    // initializer, an empty-brace record that no reader has filled yet would look like a passed
    // check.
    GithubCheckState state = GithubCheckState::Pending;
    std::optional<std::string> started_at;
    std::optional<std::string> completed_at;
    std::optional<std::string> html_url;
    std::optional<std::string> details_url;
    bool required = false;
    std::optional<std::string> app_name;
    std::optional<std::string> app_slug;
    std::optional<std::string> app_avatar_url;
    std::optional<std::string> title;
    std::optional<std::string> summary;
    std::optional<std::string> text;
    std::uint64_t annotations_count = 0;
    // Compares member by member, so an absent text and an empty text count as different: a
    // `summary` of none is not equal to a `summary` of "".
    bool operator==(const GithubPullRequestCheckRun&) const = default;
};

// One step of a workflow job.
struct GithubPullRequestWorkflowStep {
    std::uint64_t number = 0;
    std::string name;
    std::optional<std::string> status;
    std::optional<std::string> conclusion;
    GithubCheckState state = GithubCheckState::Pending;
    std::optional<std::string> started_at;
    std::optional<std::string> completed_at;
    bool operator==(const GithubPullRequestWorkflowStep&) const = default;
};

// One job of a workflow run.
struct GithubPullRequestWorkflowJob {
    std::uint64_t id = 0;
    std::string name;
    std::optional<std::string> status;
    std::optional<std::string> conclusion;
    GithubCheckState state = GithubCheckState::Pending;
    std::optional<std::string> started_at;
    std::optional<std::string> completed_at;
    std::optional<std::string> html_url;
    bool required = false;
    std::optional<std::string> app_name;
    std::optional<std::string> app_slug;
    std::optional<std::string> app_avatar_url;
    // Equality takes the order of the steps into account, so the same steps in another order make
    // the jobs unequal.
    std::vector<GithubPullRequestWorkflowStep> steps;
    bool operator==(const GithubPullRequestWorkflowJob&) const = default;
};

// One GitHub Actions workflow run with its jobs.
struct GithubPullRequestWorkflowRun {
    std::uint64_t id = 0;
    std::optional<std::string> name;
    std::optional<std::string> display_title;
    std::string event;
    std::optional<std::string> status;
    std::optional<std::string> conclusion;
    GithubCheckState state = GithubCheckState::Pending;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> run_started_at;
    std::uint64_t run_number = 0;
    // Optional, so that no attempt given stays distinct from an attempt of 0; `run_number` has no
    // such distinction and starts at 0.
    std::optional<std::uint64_t> run_attempt;
    std::optional<std::string> html_url;
    std::vector<GithubPullRequestWorkflowJob> jobs;
    bool operator==(const GithubPullRequestWorkflowRun&) const = default;
};

// A commit status of the older status interface.
struct GithubPullRequestLegacyStatus {
    std::uint64_t id = 0;
    std::string context;
    std::string status; // free text
    GithubCheckState state = GithubCheckState::Pending;
    std::optional<std::string> description;
    std::optional<std::string> target_url;
    std::optional<std::string> avatar_url; // defaulted: none
    std::string created_at;
    std::string updated_at;
    bool required = false;
    bool operator==(const GithubPullRequestLegacyStatus&) const = default;
};

// The state of a pull request's checks; every field is required.
struct GithubPullRequestChecksSummary {
    std::string head_sha;
    // The two states are stored independently of each other and of the counts below. Code that
    // changes a list or a check in it must also update the states and counts, or the summary
    // contradicts itself.
    GithubCheckState overall_state = GithubCheckState::Pending;
    GithubCheckState required_state = GithubCheckState::Pending;
    std::uint64_t total_checks = 0;
    std::uint64_t successful_checks = 0;
    std::uint64_t failed_checks = 0;
    std::uint64_t pending_checks = 0;
    std::uint64_t required_checks_total = 0;
    std::uint64_t required_checks_passed = 0;
    std::uint64_t required_checks_failed = 0;
    std::uint64_t required_checks_pending = 0;
    std::vector<std::string> required_contexts;
    // Plain texts rather than references to entries in the lists below, so they stay valid when
    // those lists change. Duplicates are not removed by the type.
    std::vector<std::string> missing_required_contexts;
    bool requires_up_to_date_branch = false;
    std::vector<GithubPullRequestWorkflowRun> actions_runs;
    std::vector<GithubPullRequestCheckRun> other_checks;
    std::vector<GithubPullRequestLegacyStatus> legacy_statuses;
    bool operator==(const GithubPullRequestChecksSummary&) const = default;
};

struct GithubPullRequestChecksSummaryResponse {
    GithubPullRequestChecksSummary checks;
    bool operator==(const GithubPullRequestChecksSummaryResponse&) const = default;
};

// The semicolon is needed because the macro leaves its last declaration open. The reader's bool
// result is marked nodiscard, so callers have to look at it. Field numbers follow the key table:
// with seven keys, 0 to 6 name fields and 7 means an unknown key.
NUBEX_JSON_RECORD(GithubPullRequestCheckRun);
NUBEX_JSON_RECORD(GithubPullRequestWorkflowStep);
NUBEX_JSON_RECORD(GithubPullRequestWorkflowJob);
NUBEX_JSON_RECORD(GithubPullRequestWorkflowRun);
NUBEX_JSON_RECORD(GithubPullRequestLegacyStatus);
NUBEX_JSON_RECORD(GithubPullRequestChecksSummary);
NUBEX_JSON_RECORD(GithubPullRequestChecksSummaryResponse);

} // namespace nubex::api
