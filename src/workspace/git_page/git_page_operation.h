#pragma once

// How the Git page describes one of its operations: the texts it records, reports and shows,
// its busy flag and follow-ups, and its Git work on the pool.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/error.h"
#include "crash/json_value.h"
#include "git/replay.h"
#include "git/runner.h"
#include "workspace/git_page/git_page_types.h"

namespace nubex::workspace::git_page {

// An operation's Git work on the pool. `control` stops a git it spawns when the operation is
// cancelled (another repository is selected, the page goes) or stays silent too long.
using GitWork = std::function<Status(const std::string& repo, const git::RunControl& control)>;
// Git work that replays commits (a rebase, a skip): what it did once it is over, none while it
// stands at a commit.
using ReplayWork = std::function<Result<std::optional<git::ReplaySummary>>(const std::string& repo,
                                                                           const git::RunControl& control)>;

// What one index operation records, reports and shows, and its Git work.
struct IndexOperationSpec {
    Operation op;
    std::string name;        // "Stage file": the breadcrumbs append "started", "succeeded"
    std::string failed_name; // "Stage file failed"
    std::string key;         // "git.stage_file"
    std::string notification_title;
    crash::JsonMap started;
    crash::JsonMap succeeded;
    crash::JsonMap failed; // the error text is added as `error`
    std::optional<std::string> file;
    bool opens_first_file = false;
    std::function<Status(const std::string& repo)> work;
    // Asks again before a deletion the Git layer refused for holding a repository.
    std::function<void(const Error&)> nested_repository_retry;
};

// A commit, remote or merge-state operation: its texts, busy flag and follow-ups.
struct OperationSpec {
    Operation op;
    std::string name; // "Push": breadcrumbs "Push started", "Push succeeded", "Push failed"
    // "Merging topic": the header's words while it runs; empty: the operation's default.
    std::string running;
    bool breadcrumbs = true;
    std::string key; // report key; empty: no report
    std::string failure_title;
    crash::JsonMap properties;
    bool* flag = nullptr;
    bool reload_branches = false;
    // The open file's diff is read again after it (a push leaves the files and the index alone).
    bool reload_open_diff = true;
    GitWork work;
    std::function<void()> on_success;
    std::function<bool(const Error&)> on_failure; // true: handled, no notification
};

// What a commit (or an amend, or a continued rebase) stages before it commits: every change,
// or the listed files (conflicts resolved in the editor, a file whose edits were just saved);
// and whether the user accepted committing conflict markers.
struct CommitPlan {
    bool stage_all = false;
    std::vector<std::string> stage_paths;
    bool markers_accepted = false;
};

// A rebase command of the palette: its breadcrumb texts ("Rebase started", "Rebase has
// conflicts"), report key, failure title and Git work.
struct RebaseCommand {
    std::string name;
    std::string running; // the header's words while it runs
    std::string conflict_breadcrumb;
    std::string key;
    std::string failure_title;
    crash::JsonMap properties;
    ReplayWork work;
};

} // namespace nubex::workspace::git_page
