/*
 * Turns the checks summary of one commit into the plain values the Overview draws: rows, two text
 * lines, badges and ring arcs. The functions keep no state and read only their arguments, so equal
 * input gives equal output. build_check_rows passes most record texts through the blank-dropping
 * helpers below and dates its rows with check_duration_label; check_badge then works on a finished
 * row. The verdict, the counts and the ring read the summary's counters, not the rows.
 */
#include "workspace/github_pr_page/overview/overview_checks.h"

#include "core/relative_time.h"
#include "core/text_case.h"
#include "core/utf8.h"

#include <algorithm>
#include <numbers>

namespace nubex::workspace::github_pr_page {

using api::GithubCheckState;

namespace {

// A record's text trimmed; blank counts as absent.
std::optional<std::string> text(const std::optional<std::string>& value) {
    if (!value) return std::nullopt;
    const auto t = utf8::trim_whitespace(*value);
    if (t.empty()) return std::nullopt;
    return std::string(t);
}

// Wraps a plain string, so that first_of can mix plain and optional fields in one call.
std::optional<std::string> text(const std::string& value) {
    return text(std::optional<std::string>(value));
}

// Keeps the first value that isn't blank, in argument order; later ones are skipped once one is
// found. With only blank values the result is empty, and callers supply a default through
// value_or.
template <typename... T> std::optional<std::string> first_of(const T&... values) {
    std::optional<std::string> out;
    ((out = out ? out : text(values)), ...);
    return out;
}

// The detail line, left out when it repeats the name.
std::optional<std::string> detail_unless_name(std::optional<std::string> detail,
                                              const std::string& name) {
    // A job "Build" with the detail "build" gets no detail line, as ASCII case is ignored.
    if (detail && text_case::equal_ignoring_ascii_case(*detail, name)) return std::nullopt;
    return detail;
}

} // namespace

std::optional<std::string> check_duration_label(const std::optional<std::string>& start,
                                                const std::optional<std::string>& end,
                                                GithubCheckState state,
                                                std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    if (!start) return std::nullopt;
    const auto from = relative_time::parse_rfc3339(*start);
    if (!from) return std::nullopt;
    relative_time::Instant to;
    // The given end is not read here, so callers may pass an update time for a pending check too.
    if (state == GithubCheckState::Pending) {
        to = relative_time::instant_of(now);
    } else {
        if (!end) return std::nullopt;
        const auto parsed = relative_time::parse_rfc3339(*end);
        if (!parsed) return std::nullopt;
        to = *parsed;
    }
    const auto span = relative_time::whole_seconds_between(*from, to);
    // A start later than the end happens when clocks disagree, for example when `now` lags behind
    // the server's time.
    if (span < 0) return std::nullopt;
    // These are whole totals, not remainders, hence the modulo below: 3725 s gives m = 62 and h =
    // 1, so "1h 2m", with the last 5 seconds dropped.
    const long long s = span, m = s / 60, h = m / 60, d = h / 24;
    auto two = [](long long a, const char* ua, long long b, const char* ub) {
        std::string out = std::to_string(a) + ua;
        // A zero in the smaller unit is left out: 7230 s reads "2h", not "2h 0m".
        if (b != 0) out += " " + std::to_string(b) + ub;
        return out;
    };
    if (s < 60) return std::to_string(s) + "s";
    if (s < 3600) return two(m, "m", s % 60, "s");
    if (s < 86400) return two(h, "h", m % 60, "m");
    return two(d, "d", h % 24, "h");
}

std::vector<CheckRow> build_check_rows(const api::GithubPullRequestChecksSummary& summary,
                                       std::chrono::system_clock::time_point now) {
    std::vector<CheckRow> rows;
    for (std::size_t i = 0; i < summary.missing_required_contexts.size(); ++i) {
        CheckRow row;
        // A missing context has no numeric id, so its position serves; the id changes when the
        // list does.
        row.id = "missing-required-context-" + std::to_string(i);
        row.name = summary.missing_required_contexts[i];
        row.detail = "Required check has not reported yet";
        row.state = GithubCheckState::Pending;
        rows.push_back(std::move(row));
    }
    for (const auto& run : summary.actions_runs) {
        const std::string label = first_of(run.name).value_or("GitHub Actions");
        const auto run_start = first_of(run.run_started_at, run.created_at);
        // A pending run has no end yet. Jobs fall back on this value, so a finished job without
        // its own completion time shows no duration while its run is pending.
        const auto run_end =
            run.state == GithubCheckState::Pending ? std::nullopt : text(run.updated_at);
        // A run is shown by its jobs; only one without jobs gets a row of its own.
        if (run.jobs.empty()) {
            CheckRow row;
            row.id = "workflow-run-" + std::to_string(run.id);
            row.name = label;
            row.detail = detail_unless_name(text(run.display_title), row.name);
            row.app_name = "GitHub Actions";
            row.app_slug = "github-actions";
            row.url = text(run.html_url);
            row.duration = check_duration_label(run_start, run_end, run.state, now);
            row.state = run.state;
            rows.push_back(std::move(row));
            continue;
        }
        for (const auto& job : run.jobs) {
            CheckRow row;
            row.id = "workflow-job-" + std::to_string(job.id);
            row.name = first_of(job.name).value_or(label);
            // The row names the run the job belongs to: job "build" in run "CI" without a title
            // shows "CI". When the job's name is blank too, both are the label and the detail is
            // dropped.
            row.detail = detail_unless_name(first_of(run.display_title).value_or(label), row.name);
            row.app_name = first_of(job.app_name).value_or("GitHub Actions");
            row.app_slug = first_of(job.app_slug).value_or("github-actions");
            row.app_avatar_url = text(job.app_avatar_url);
            row.url = first_of(job.html_url, run.html_url);
            // Each time falls back separately, so a label may span from the run's start to the
            // job's own end.
            const auto start = text(job.started_at) ? text(job.started_at) : run_start;
            const auto end = text(job.completed_at) ? text(job.completed_at) : run_end;
            row.duration = check_duration_label(start, end, job.state, now);
            row.state = job.state;
            rows.push_back(std::move(row));
        }
    }
    for (const auto& check : summary.other_checks) {
        CheckRow row;
        row.id = "check-run-" + std::to_string(check.id);
        row.name = first_of(check.name).value_or("Check run");
        row.detail = detail_unless_name(first_of(check.title, check.summary), row.name);
        // The slug stands in for a missing app name, while app_slug below keeps only the real one.
        row.app_name = first_of(check.app_name, check.app_slug);
        row.app_slug = text(check.app_slug);
        row.app_avatar_url = text(check.app_avatar_url);
        row.url = first_of(check.details_url, check.html_url);
        row.duration = check_duration_label(text(check.started_at), text(check.completed_at),
                                            check.state, now);
        row.state = check.state;
        rows.push_back(std::move(row));
    }
    for (const auto& status : summary.legacy_statuses) {
        // Statuses get no app name or slug here, so without an avatar check_badge uses the first
        // letter of the row's name.
        CheckRow row;
        row.id = "legacy-status-" + std::to_string(status.id);
        row.name = first_of(status.context).value_or("Status check");
        row.detail = detail_unless_name(text(status.description), row.name);
        row.app_avatar_url = text(status.avatar_url);
        row.url = text(status.target_url);
        row.duration = check_duration_label(text(status.created_at), text(status.updated_at),
                                            status.state, now);
        row.state = status.state;
        rows.push_back(std::move(row));
    }
    // Stability keeps the build order inside both groups: missing context, passed A, failed B
    // becomes B, missing context, A.
    std::stable_partition(rows.begin(), rows.end(),
                          [](const CheckRow& r) { return r.state == GithubCheckState::Failure; });
    return rows;
}

std::string checks_verdict(const api::GithubPullRequestChecksSummary& s) {
    // Tested first, so a zero total wins over whatever overall_state says.
    if (s.total_checks == 0) return "No checks have run";
    switch (s.overall_state) {
    case GithubCheckState::Success:
        return "All checks have passed";
    case GithubCheckState::Pending:
        // The plain word is enough when checks_counts can give the number; the longer text covers
        // a pending state whose counter is zero.
        return s.pending_checks > 0 ? "Checks" : "Checks are pending";
    case GithubCheckState::Failure:
        return s.failed_checks > 0 ? "Checks" : "Checks need attention";
    }
    return "Checks";
}

std::string checks_counts(const api::GithubPullRequestChecksSummary& s) {
    if (s.total_checks == 0) return "No checks reported";
    if (s.successful_checks == s.total_checks) {
        return std::to_string(s.total_checks) + " successful " +
               (s.total_checks == 1 ? "check" : "checks");
    }
    // Zero counters are skipped: 3 passed, 1 failing and 0 pending give two parts with one bullet.
    // If all three are zero while the total isn't, the text stays empty.
    std::string out;
    auto part = [&](std::uint64_t n, const char* word) {
        if (n == 0) return;
        if (!out.empty()) out += " \u2022 ";
        out += std::to_string(n) + " " + word;
    };
    part(s.successful_checks, "passed");
    part(s.failed_checks, "failing");
    part(s.pending_checks, "pending");
    return out;
}

CheckBadge check_badge(const CheckRow& row) {
    // An avatar wins even for GitHub's own apps.
    if (row.app_avatar_url) return {row.app_avatar_url, false, {}};
    auto mentions_github = [](const std::optional<std::string>& t) {
        return t && text_case::to_lower_ascii(*t).find("github") != std::string::npos;
    };
    // Job rows default to "GitHub Actions", so they reach the logo when they have neither an
    // avatar nor an app of their own.
    if (mentions_github(row.app_slug) || mentions_github(row.app_name)) return {{}, true, {}};
    const std::string& source = row.app_name   ? *row.app_name
                                : row.app_slug ? *row.app_slug
                                               : row.name;
    // Guards the first-character call against a row with an empty name, which a missing context
    // can bring since its text is taken as it is.
    if (source.empty()) return {{}, false, "C"};
    // The first character, whole (with its combining marks), upper-cased whatever its script.
    return {{}, false, text_case::upper_first_character(source)};
}

std::vector<RingSegment> ring_segments(const api::GithubPullRequestChecksSummary& s) {
    // The order here is the order of the arcs around the circle, starting with failures at the
    // top.
    const std::pair<GithubCheckState, std::uint64_t> parts[] = {
        {GithubCheckState::Failure, s.failed_checks},
        {GithubCheckState::Pending, s.pending_checks},
        {GithubCheckState::Success, s.successful_checks}};
    // Summed from the three counters instead of total_checks, so the shares add up to a full
    // circle even if the two differ.
    std::uint64_t total = 0;
    for (const auto& [state, n] : parts)
        total += n;
    constexpr double full = 2 * std::numbers::pi;
    constexpr double top = -std::numbers::pi / 2;
    if (total == 0) return {{std::nullopt, top, full}};
    std::vector<RingSegment> out;
    double at = top;
    int count = 0;
    // Gaps are needed only between arcs; a single state keeps an unbroken ring.
    for (const auto& [state, n] : parts)
        count += n > 0 ? 1 : 0;
    for (const auto& [state, n] : parts) {
        if (n == 0) continue;
        const double angle = full * static_cast<double>(n) / static_cast<double>(total);
        // Each end loses a quarter of the arc, at most 0.25 rad, so at least half of even the
        // thinnest arc remains. With 1 failed and 3 passed, the angles 1.57 and 4.71 shrink to
        // spans of about 1.07 and 4.21.
        const double cut = count > 1 ? std::min(angle * 0.25, 0.25) : 0.0;
        if (angle - 2 * cut > 0) out.push_back({state, at + cut, angle - 2 * cut});
        // Advances by the uncut angle, so the gaps don't shift the arcs that follow.
        at += angle;
    }
    return out;
}

} // namespace nubex::workspace::github_pr_page
