/*
 * Lists, creates, applies, pops and drops stashes. Listing and dropping work in-process through
 * libgit2, while push, apply and pop spawn git through `run_git` and so can be cancelled or time
 * out. Apply and pop share one helper that compares the index before and after the run, because
 * git's exit status alone does not tell a stash stopped on conflicts from a refused one. No state
 * is kept between calls: each one starts from the repository path.
 */
#include "git/stash.h"

#include "core/text_case.h"
#include "git/detail/changes_in_the_way.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/repository.h"
#include "git/runner.h"

namespace nubex::git {

using namespace detail;

namespace {

// Called from libgit2's C code, which an exception must not cross: a throw becomes -1, which ends
// the walk and reaches `list_stashes` as its `rc`.
int collect_stash(size_t index, const char* message, const git_oid* id, void* payload) noexcept {
    try {
        auto* out = static_cast<std::vector<StashEntry>*>(payload);
        out->push_back(StashEntry{index, utf8_lossy(message ? message : ""), oid_hex(id)});
        return 0;
    } catch (...) {
        return -1;
    }
}

// Whether the index holds conflict entries; false when it cannot be read.
bool index_has_conflicts(const std::string& repo_path) {
    // Opened at each call, as git, a separate process, may rewrite the index between the two
    // checks in `apply_or_pop`.
    auto repo = open_repository(repo_path);
    if (!repo) return false;
    auto index = repo_index(repo->get());
    git_error_clear();
    return index && git_index_has_conflicts(index->get());
}

Status apply_or_pop(const std::string& repo_path, uint64_t index, const std::string& word,
                    const RunControl& control) {
    const std::string n = std::to_string(index);
    // Read before git runs: with conflicts already present, a refused apply would otherwise pass
    // for one that stopped on its own conflicts.
    const bool conflicted_before = index_has_conflicts(repo_path);
    auto out = run_git(repo_path, {"stash", word, "stash@{" + n + "}"}, {}, control);
    if (!out) return std::unexpected(run_failure(out.error(), "run git stash " + word + " at index " + n));
    if (out->exit_code == 0) return {};
    // A failed run that left conflicts behind applied the stash and stopped on them, which the
    // page shows as conflicts. Anything else is a failure, whatever words git printed (a file
    // name may hold "conflict").
    if (!conflicted_before && index_has_conflicts(repo_path)) return {};
    // Names the stash in a refusal: "pop" with index 2 gives "Popping stash@{2}".
    const std::string action = (word == "pop" ? "Popping stash@{" : "Applying stash@{") + n + "}";
    if (auto refusal = detail::refusal_in_git_output(repo_path, action, combined_output(*out)))
        return std::unexpected(std::move(*refusal));
    return std::unexpected(git_run_failure("git stash " + word, *out, repo_path));
}

} // namespace

bool output_mentions_conflict(const std::string& text) {
    const std::string lower = text_case::to_lower_ascii(text);
    return lower.find("conflict") != std::string::npos || lower.find("unmerged") != std::string::npos;
}

Result<std::vector<StashEntry>> list_stashes(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    std::vector<StashEntry> entries;
    // A failed walk may have filled part of `entries`; the error is returned and that part
    // dropped.
    const int rc = git_stash_foreach(repo->get(), collect_stash, &entries);
    if (rc < 0) return git_fail(rc, "list stash entries");
    return entries;
}

Status stash_push(const std::string& repo_path, bool include_untracked, const std::optional<std::string>& message,
                  const RunControl& control) {
    std::vector<std::string> args = {"stash", "push"};
    if (include_untracked) args.emplace_back("--include-untracked");
    if (message) {
        std::string t = trim(*message);
        // The default message is git's own: handing it over with -m would make git write
        // "On main: WIP on main: ..." around it.
        if (auto own = default_stash_message(repo_path); own && *own == t) t.clear();
        // Blank, absent and default messages all end up without -m; "  fix  " is passed as "fix".
        if (!t.empty()) {
            args.emplace_back("-m");
            args.push_back(std::move(t));
        }
    }
    auto out = run_git(repo_path, args, {}, control);
    if (!out) return std::unexpected(run_failure(out.error(), "run git stash push"));
    if (out->exit_code == 0) return {};
    return std::unexpected(git_run_failure("git stash push", *out, repo_path));
}

Status stash_apply(const std::string& repo_path, uint64_t index, const RunControl& control) {
    return apply_or_pop(repo_path, index, "apply", control);
}
// Git keeps the entry when a pop stops on conflicts, so success here does not prove that the stash
// left the list.
Status stash_pop(const std::string& repo_path, uint64_t index, const RunControl& control) {
    return apply_or_pop(repo_path, index, "pop", control);
}

Status stash_drop(const std::string& repo_path, uint64_t index) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    // Dropping renumbers the older entries: after index 1 goes, the former 2 is 1, so indexes
    // listed earlier are stale.
    const int rc = git_stash_drop(repo->get(), static_cast<size_t>(index));
    if (rc < 0) return git_fail(rc, "drop stash at index " + std::to_string(index));
    return {};
}

// `stash_push` compares this text exactly, so a change of format here would send git's own message
// through -m.
Result<std::string> default_stash_message(const std::string& repo_path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto head = head_reference(repo->get());
    if (!head) return wrap(head.error(), "read HEAD reference");
    auto branch = utf8_or_none(git_reference_shorthand(head->get()));
    auto commit = head_commit(repo->get());
    if (!commit) return wrap(commit.error(), "read HEAD commit");
    const std::string short_id = take_chars(oid_hex(git_commit_id(commit->get())), 7);
    const std::string summary = commit_summary_or_message(commit->get()).value_or("WIP");
    // On main at a commit starting 1a2b3c4 with summary "Fix parser", this gives "WIP on main:
    // 1a2b3c4 Fix parser".
    return "WIP on " + (branch ? *branch : std::string("HEAD")) + ": " + short_id + " " + summary;
}

} // namespace nubex::git
