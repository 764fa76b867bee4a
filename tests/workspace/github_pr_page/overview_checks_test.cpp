/*
 * Pins down how a pull request's checks summary becomes what the reader sees: duration labels,
 * sorted check rows, badges, a verdict with counts, and the angles of a ring. Anything that
 * depends on the current time takes NOW as an argument, so the expected labels do not move with
 * the wall clock. The verdict and ring cases build their summaries through counts, while the row
 * test fills one by hand because it needs every kind of source in it.
 */
#include "workspace/github_pr_page/overview/overview_checks.h"

#include "core/relative_time.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace nubex;
using namespace nubex::workspace::github_pr_page;
using api::GithubCheckState;

namespace {

// The text has to be a valid RFC 3339 instant, because the parsed optional is dereferenced without
// a check. Seconds and nanoseconds are added separately, so a fraction of a second would be kept.
std::chrono::system_clock::time_point at(const char* text) {
    const auto instant = *relative_time::parse_rfc3339(text);
    return std::chrono::system_clock::time_point(instant.seconds) + std::chrono::nanoseconds(instant.nanos);
}

const auto NOW = at("2024-06-01T12:00:00Z");

// The total is the sum of the three counts, and the overall state is passed in rather than derived
// from them. A test that needs a total which disagrees with the counts has to overwrite it
// afterwards.
api::GithubPullRequestChecksSummary counts(std::uint64_t ok, std::uint64_t failed,
                                           std::uint64_t pending, GithubCheckState overall) {
    api::GithubPullRequestChecksSummary s;
    s.successful_checks = ok;
    s.failed_checks = failed;
    s.pending_checks = pending;
    s.total_checks = ok + failed + pending;
    s.overall_state = overall;
    return s;
}

} // namespace

TEST(OverviewChecks, DurationLabels) {
    using S = GithubCheckState;
    struct Case {
        std::optional<std::string> start, end;
        S state;
        std::optional<std::string> label;
    };
    // A label has at most two units and leaves out a zero one: 61 minutes 30 seconds gives "1h 1m"
    // and drops the seconds, while exactly 60 minutes gives "1h". The last four cases have no
    // label: a finished check without an end, a start that does not parse, an end before its
    // start, and no start at all.
    const Case cases[] = {
        {"2024-06-01T11:00:00Z", "2024-06-01T11:00:59Z", S::Success, "59s"},
        {"2024-06-01T11:00:00Z", "2024-06-01T11:02:00Z", S::Failure, "2m"},
        {"2024-06-01T11:00:00Z", "2024-06-01T12:00:00Z", S::Success, "1h"},
        {"2024-06-01T11:00:00Z", "2024-06-01T12:01:30Z", S::Success, "1h 1m"},
        {"2024-05-31T11:00:00Z", "2024-06-01T12:00:00Z", S::Success, "1d 1h"},
        // A running check counts to now, whatever its end says.
        {"2024-06-01T11:58:30Z", "2020-01-01T00:00:00Z", S::Pending, "1m 30s"},
        {"2024-06-01T11:00:00Z", std::nullopt, S::Success, std::nullopt},
        {"yesterday", "2024-06-01T12:00:00Z", S::Success, std::nullopt},
        {"2024-06-01T12:00:00Z", "2024-06-01T11:00:00Z", S::Success, std::nullopt},
        {std::nullopt, "2024-06-01T11:00:00Z", S::Success, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.value_or("-") + " .. " + c.end.value_or("-"));
        EXPECT_EQ(check_duration_label(c.start, c.end, c.state, NOW), c.label);
    }
}

TEST(OverviewChecks, RowsFromEverySourceWithFailuresFirstAndDefaults) {
    api::GithubPullRequestChecksSummary s;
    s.missing_required_contexts = {"ci/lint"};
    api::GithubPullRequestWorkflowRun run;
    // This run has a job, so the job's row stands in for it: the expected ids contain
    // workflow-job-70 but no workflow-run-7.
    run.id = 7;
    run.name = "CI";
    run.display_title = "BUILD";
    run.state = GithubCheckState::Pending;
    run.created_at = "2024-06-01T11:00:00Z";
    run.updated_at = "2024-06-01T11:30:00Z";
    run.html_url = "https://github.com/o/r/actions/runs/7";
    api::GithubPullRequestWorkflowJob job;
    job.id = 70;
    job.name = "build";  // equals the run's title ignoring case: no detail line
    job.state = GithubCheckState::Success;
    job.started_at = "2024-06-01T11:00:00Z";  // finished, no completed_at, run still pending
    run.jobs = {job};
    // Without jobs a run gets a row of its own. Its name is left empty to reach the default
    // "GitHub Actions", and its 45 seconds run from created_at to updated_at.
    api::GithubPullRequestWorkflowRun bare;
    bare.id = 8;
    bare.state = GithubCheckState::Failure;
    bare.created_at = "2024-06-01T11:00:00Z";
    bare.updated_at = "2024-06-01T11:00:45Z";
    s.actions_runs = {run, bare};
    api::GithubPullRequestCheckRun check;
    check.id = 9;
    // A name of nothing but spaces counts as absent, so the row falls back to "Check run". The
    // blank avatar address below is dropped in the same way.
    check.name = "  ";
    check.summary = "3 warnings";
    check.app_slug = "Circle";
    check.app_avatar_url = "   ";
    check.details_url = "javascript:alert(1)";
    check.html_url = "https://ci.example/9";
    check.state = GithubCheckState::Success;
    s.other_checks = {check};
    api::GithubPullRequestLegacyStatus status;
    status.id = 10;
    status.context = "deploy";
    // Differs from the context only in case, which is enough for the detail line to be left out.
    status.description = "Deploy";
    status.target_url = "https://deploy.example/10";
    status.state = GithubCheckState::Failure;
    status.created_at = "2024-06-01T11:00:00Z";
    status.updated_at = "2024-06-01T11:10:00Z";
    s.legacy_statuses = {status};

    const auto rows = build_check_rows(s, NOW);
    // One missing context, one job, one run without jobs, one check run and one legacy status make
    // five. It is an ASSERT because the lines below index up to rows[4].
    ASSERT_EQ(rows.size(), 5u);
    std::vector<std::string> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    // Both failures lead, then the required check that has not reported, then the successes.
    // Within the same state the workflow rows come first here: run 8 before status 10, job 70
    // before check 9.
    EXPECT_EQ(ids, (std::vector<std::string>{"workflow-run-8", "legacy-status-10",
                                             "missing-required-context-0", "workflow-job-70",
                                             "check-run-9"}));
    EXPECT_EQ(rows[0].name, "GitHub Actions");
    EXPECT_EQ(rows[0].duration, "45s");
    EXPECT_EQ(rows[1].detail, std::nullopt);  // "Deploy" repeats the name
    EXPECT_EQ(rows[1].url, "https://deploy.example/10");
    EXPECT_EQ(rows[2].detail, "Required check has not reported yet");
    EXPECT_EQ(rows[3].detail, std::nullopt);
    EXPECT_EQ(rows[3].app_slug, "github-actions");
    // The job was given no link of its own, so its row takes the one of its run.
    EXPECT_EQ(rows[3].url, "https://github.com/o/r/actions/runs/7");
    EXPECT_EQ(rows[3].duration, std::nullopt);  // measured to the run's end, unknown while it runs
    EXPECT_EQ(rows[4].name, "Check run");
    EXPECT_EQ(rows[4].detail, "3 warnings");
    // No app name was filled in, so the slug is shown in its place, with its case kept.
    EXPECT_EQ(rows[4].app_name, "Circle");
    EXPECT_EQ(rows[4].app_avatar_url, std::nullopt);
    // The CI's own link is kept as it came; the platform refuses it when opened.
    EXPECT_EQ(rows[4].url, "javascript:alert(1)");
}

// One row is changed step by step, so the order of the statements matters: each expectation relies
// on the fields left by the ones before it.
TEST(OverviewChecks, BadgesPreferTheAvatarThenTheGithubLogoThenALetter) {
    CheckRow row;
    row.name = "lint";
    EXPECT_EQ(check_badge(row).letter, "L");
    // The slug is matched without regard to case.
    row.app_slug = "GITHUB-actions";
    EXPECT_TRUE(check_badge(row).github_logo);
    // With the slug gone the logo no longer applies, and the loop below can test letters.
    row.app_slug.reset();
    // The first character upper-cased, whatever its script; a letter written with a
    // combining mark keeps it.
    const std::pair<const char*, const char*> letters[] = {{"\u00e9cole ci", "\u00c9"},
                                                           {"e\u0301cole ci", "E\u0301"},
                                                           {"\u00dfeta", "SS"},
                                                           {"\u0436\u0443\u043a ci", "\u0416"},
                                                           {"\u03c9mega", "\u03a9"},
                                                           {"\u6570\u636e ci", "\u6570"},
                                                           {"9 lives", "9"},
                                                           {"\U0001F600 ci", "\U0001F600"}};
    for (const auto& [name, letter] : letters) {
        SCOPED_TRACE(name);
        // The row's name is still "lint", so these letters also show that the app's name goes
        // before the check's.
        row.app_name = name;
        EXPECT_EQ(check_badge(row).letter, letter);
    }
    row.app_avatar_url = "https://avatars/app.png";
    EXPECT_EQ(check_badge(row).avatar_url, "https://avatars/app.png");
    // With neither an app nor a name, the letter falls back to "C".
    row = {};
    EXPECT_EQ(check_badge(row).letter, "C");
}

TEST(OverviewChecks, VerdictCountsAndRing) {
    using S = GithubCheckState;
    struct Case {
        api::GithubPullRequestChecksSummary summary;
        const char* verdict;
        const char* counts;
        // An empty state stands for the neutral ring drawn when there are no checks.
        std::vector<std::optional<S>> segments;
    };
    // The text and the ring use different orders: with 2 passed and 1 failed the text names the
    // passed ones first, while the ring starts with the failure.
    const Case cases[] = {
        {counts(0, 0, 0, S::Pending), "No checks have run", "No checks reported", {std::nullopt}},
        {counts(1, 0, 0, S::Success), "All checks have passed", "1 successful check", {S::Success}},
        {counts(0, 0, 3, S::Pending), "Checks", "3 pending", {S::Pending}},
        {counts(0, 1, 1, S::Failure), "Checks", "1 failing \u2022 1 pending", {S::Failure, S::Pending}},
        {counts(2, 1, 0, S::Failure), "Checks", "2 passed \u2022 1 failing", {S::Failure, S::Success}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verdict + std::string(" / ") + c.counts);
        EXPECT_EQ(checks_verdict(c.summary), c.verdict);
        EXPECT_EQ(checks_counts(c.summary), c.counts);
        const auto ring = ring_segments(c.summary);
        std::vector<std::optional<S>> states;
        for (const auto& seg : ring) states.push_back(seg.state);
        EXPECT_EQ(states, c.segments);
    }
    // Two checks in total but only one counted, as a success. No pending count gives the verdict
    // away, so it has to come from the overall state.
    auto pending_without_count = counts(1, 0, 0, S::Pending);
    pending_without_count.total_checks = 2;
    EXPECT_EQ(checks_verdict(pending_without_count), "Checks are pending");

    // Two passed, one failed: a third and two thirds of the circle, each cut at both ends by a
    // quarter of its angle, at most 0.25 radian.
    const auto ring = ring_segments(counts(2, 1, 0, S::Failure));
    // A third is about 2.094 radians and a quarter of that about 0.52, so the cap of 0.25 applies
    // at each end and the span loses 0.5.
    const double third = 2 * std::numbers::pi / 3;
    EXPECT_NEAR(ring[0].start, -std::numbers::pi / 2 + 0.25, 1e-9);
    EXPECT_NEAR(ring[0].span, third - 0.5, 1e-9);
    // The second segment starts where the uncut first one would end, plus its own cut.
    EXPECT_NEAR(ring[1].start, -std::numbers::pi / 2 + third + 0.25, 1e-9);
    // A single segment is the whole circle.
    EXPECT_NEAR(ring_segments(counts(3, 0, 0, S::Success))[0].span, 2 * std::numbers::pi, 1e-9);
}
