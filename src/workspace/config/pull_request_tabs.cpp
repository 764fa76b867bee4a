/*
 * Keeps the GitHub home page's pull-request tabs in the settings database, one row per tab with
 * its filters as JSON. Tabs are normalised both before they are written and after they are read,
 * so stored rows and the tabs handed to callers follow the same rules. Loading opens the database,
 * reads the rows, and stores and re-reads the built-in tabs when nothing usable came back. Saving
 * replaces the whole list inside one transaction.
 */
#include "workspace/config/pull_request_tabs.h"

#include <iostream>

#include "api/json_reader.h"
#include "core/text_case.h"
#include "core/utf8.h"
#include "workspace/config/config.h"

namespace nubex::workspace {

namespace {

std::string trimmed(std::string_view text) { return std::string(utf8::trim_whitespace(text)); }

// The first spelling wins and order is kept: {" Bug ", "bug", "", "ui"} becomes {"Bug", "ui"}.
// Each value is compared with those already kept, which suits short lists.
std::vector<std::string> normalized_values(const std::vector<std::string>& values) {
    std::vector<std::string> out;
    for (const auto& v : values) {
        std::string t = trimmed(v);
        if (t.empty()) continue;
        bool seen = false;
        for (const auto& kept : out) seen = seen || text_case::equal_ignoring_ascii_case(kept, t);
        if (!seen) out.push_back(std::move(t));
    }
    return out;
}

void report(std::string_view prefix, const Error& error) {
    std::cerr << prefix << error.message() << '\n';
}

// Prints the error, then wraps it for the caller to return. Printing comes first because the error
// is moved into the result.
std::unexpected<Error> reported(std::string_view prefix, Error error) {
    report(prefix, error);
    return std::unexpected(std::move(error));
}

} // namespace

// Starts from a full copy, so filter fields not named here pass through unchanged.
api::GithubPullRequestSearchFilters normalized(const api::GithubPullRequestSearchFilters& f) {
    api::GithubPullRequestSearchFilters out = f;
    out.repos = normalized_values(f.repos);
    out.labels = normalized_values(f.labels);
    out.authors = normalized_values(f.authors);
    out.assignees = normalized_values(f.assignees);
    out.requested_reviewers = normalized_values(f.requested_reviewers);
    // Cleared first, so that a blank base stays unset instead of keeping the copied blank text.
    out.base.reset();
    if (f.base) {
        if (std::string base = trimmed(*f.base); !base.empty()) out.base = std::move(base);
    }
    return out;
}

// The workspace:: prefix is needed: inside this member the plain name finds the member itself, not
// the free function that takes filters.
GithubHomePullRequestTab GithubHomePullRequestTab::normalized() const {
    return {trimmed(id), trimmed(name), workspace::normalized(filters)};
}

// "@me" is GitHub's search term for the signed-in user, so these tabs need no account name.
std::vector<GithubHomePullRequestTab> default_pull_request_tabs() {
    GithubHomePullRequestTab mine{"github-home-my-open-prs", "My Open PRs", {}};
    mine.filters.authors = {"@me"};
    GithubHomePullRequestTab review{"github-home-need-review", "Need Review", {}};
    review.filters.requested_reviewers = {"@me"};
    return {mine, review};
}

namespace config {

std::vector<GithubHomePullRequestTab> read_github_home_pr_tabs(Database& db) {
    std::vector<GithubHomePullRequestTab> tabs;
    auto stmt = db.prepare(
        "SELECT id, name, filters_json FROM github_home_pull_request_tabs ORDER BY position ASC");
    if (!stmt) return report("Failed to load GitHub home pull request tabs: ", stmt.error()), tabs;
    // The flag is true only for the first step. A failure there is printed; one after some rows
    // just ends the loop, and the tabs read so far are returned.
    for (bool first = true;; first = false) {
        auto step = stmt->step();
        if (!step) {
            if (first) report("Failed to read GitHub home pull request tabs: ", step.error());
            break;
        }
        if (*step == Step::Done) break;
        auto id = stmt->column_text(0);
        auto name = stmt->column_text(1);
        auto json = stmt->column_text(2);
        // A column of the wrong type or filters that do not parse cost only that row; the loop
        // goes on to the next.
        if (!id || !name || !json) continue;
        auto filters = api::json_read_document_from_str<api::GithubPullRequestSearchFilters>(*json);
        if (!filters) continue;
        auto tab = GithubHomePullRequestTab{std::move(*id), std::move(*name), std::move(*filters)}
                       .normalized();
        // Tested after normalising, so an id or name made only of whitespace counts as empty too.
        if (tab.id.empty() || tab.name.empty()) continue;
        tabs.push_back(std::move(tab));
    }
    return tabs;
}

std::vector<GithubHomePullRequestTab> load_github_home_pr_tabs() {
    auto db = open_database();
    if (!db) return default_pull_request_tabs();
    auto tabs = read_github_home_pr_tabs(*db);
    if (!tabs.empty()) return tabs;
    // The built-in tabs written in place of none: a file that cannot take them loses nothing of
    // the user's, so the failure is only printed.
    (void)save_github_home_pr_tabs(*db, default_pull_request_tabs());
    // Read back rather than assumed, so the result is what the file really holds.
    tabs = read_github_home_pr_tabs(*db);
    // A read-only file keeps none: show the built-in tabs as when there is no file at all.
    return tabs.empty() ? default_pull_request_tabs() : tabs;
}

// Must be called outside a transaction, as SQLite refuses a BEGIN inside another. A failed BEGIN
// returns directly because there is nothing to roll back yet.
Status save_github_home_pr_tabs(Database& db, const std::vector<GithubHomePullRequestTab>& tabs) {
    // One transaction, taken for writing up front, so no reader sees a partial list and a
    // failure part of the way rolls back to the previous tabs.
    if (auto begin = db.execute("BEGIN IMMEDIATE"); !begin)
        return reported("Failed to clear GitHub home pull request tabs: ",
                        std::move(begin).error());
    // Ends the transaction before the failure is printed and returned. The error comes in by
    // value, taken before ROLLBACK replaces the connection's last error. ROLLBACK's own result is
    // ignored: SQLite may already have ended the transaction, and then it fails harmlessly.
    const auto rolled_back = [&db](std::string_view prefix, Error error) {
        (void)db.execute("ROLLBACK");
        return reported(prefix, std::move(error));
    };
    if (auto cleared = db.execute("DELETE FROM github_home_pull_request_tabs"); !cleared)
        return rolled_back("Failed to clear GitHub home pull request tabs: ", cleared.error());
    // Read once, so the rows of one save share the same time in both time columns.
    const long long now = unix_now();
    for (std::size_t position = 0; position < tabs.size(); ++position) {
        const auto tab = tabs[position].normalized();
        const std::string filters_json = tab.filters.to_json();
        auto insert = db.prepare(
            "INSERT INTO github_home_pull_request_tabs (id, name, position, filters_json, "
            "created_at, updated_at)\n    VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        // Carries the first failure through prepare, bind and run; each later stage is skipped
        // once it holds an error, so a single check below covers all three.
        Status done = insert ? Status{} : Status(std::unexpected(insert.error()));
        if (done) {
            // The position is the index in the list, so the first tab gets 0 and reading in
            // position order restores the list. The cast is needed because a std::size_t would be
            // ambiguous between the integer and double overloads of bind.
            done = insert->bind_all(tab.id, tab.name, static_cast<long long>(position),
                                    filters_json, now, now);
        }
        if (done) done = insert->run();
        if (!done)
            return rolled_back("Failed to persist GitHub home pull request tab: ", done.error());
    }
    // A COMMIT can fail, for instance on a lock, and leave the transaction open, so this path
    // rolls back as well.
    if (auto commit = db.execute("COMMIT"); !commit)
        return rolled_back("Failed to persist GitHub home pull request tab: ", commit.error());
    return {};
}

Status save_github_home_pr_tabs(const std::vector<GithubHomePullRequestTab>& tabs) {
    auto db = open_database();
    // Not printed here, since open_database has already done so.
    if (!db) return std::unexpected(std::move(db).error());
    return save_github_home_pr_tabs(*db, tabs);
}

} // namespace config
} // namespace nubex::workspace
