/*
 * Works out what a rebase set out to replay and what became of it. plan_of_rebase_in_progress
 * reads the state folder in the git directory into a ReplayPlan, with the commits in replay order,
 * so it has to run while that folder exists. summarize_replay takes a plan, lists what HEAD has
 * gained over the base with commits_between, and pairs planned with new commits through
 * is_replay_of, since a replayed commit usually gets a new id. What stays unpaired is reported as
 * left out, and changes_already_in tells whether HEAD holds its changes anyway.
 */
#include "git/detail/replay_plan.h"

#include "git/detail/repo_helpers.h"
#include "git/merge.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nubex::git::detail {

namespace {

namespace fs = std::filesystem;

// Gives none for a missing or empty file, but an empty string for a file that starts with a line
// break.
std::optional<std::string> first_line(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    if (!in || !std::getline(in, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::optional<git_oid> oid_in(git_repository* repo, const std::string& text) {
    const std::string t = trim(text);
    if (t.empty()) return std::nullopt;
    git_object* raw = nullptr;
    const int rc = git_revparse_single(&raw, repo, t.c_str());
    ObjectPtr object(raw);
    if (rc < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return *git_object_id(object.get());
}

std::optional<git_oid> oid_in_file(git_repository* repo, const fs::path& file) {
    auto line = first_line(file);
    if (!line) return std::nullopt;
    return oid_in(repo, *line);
}

// git's todo lines ("pick 1a2b3c4 Subject"): the commits that make one of their own, and
// whether any step changes messages.
void read_todo(git_repository* repo, const fs::path& file, ReplayPlan& plan) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string action, id;
        // Blank lines and one-word steps such as noop stop here; exec lines get further but match
        // no action below.
        if (!(words >> action >> id)) continue;
        const bool own = action == "pick" || action == "p" || action == "edit" || action == "e";
        const bool reword = action == "reword" || action == "r";
        const bool folds = action == "squash" || action == "s" || action == "fixup" || action == "f";
        // A squash can change the message of the commit before it, so one such step turns message
        // matching off for the whole plan.
        if (reword || folds) plan.messages_kept = false;
        if (!own && !reword) continue;
        if (auto oid = oid_in(repo, id)) plan.commits.push_back(*oid);
    }
}

} // namespace

// The committer and the id are not compared, since a replay can change both. string_view makes the
// comparisons look at the text of the C strings, not at their pointers.
bool is_replay_of(const git_commit* replayed, const git_commit* original, bool same_message) {
    const git_signature* a = git_commit_author(replayed);
    const git_signature* b = git_commit_author(original);
    if (!a || !b || std::string_view(a->name) != b->name || std::string_view(a->email) != b->email ||
        a->when.time != b->when.time || a->when.offset != b->when.offset)
        return false;
    return !same_message || std::string_view(git_commit_message(replayed)) == git_commit_message(original);
}

Error nothing_left_error(git_repository* repo, const git_oid& commit) {
    std::string words = take_chars(oid_hex(&commit), 7);
    if (auto found = lookup_commit(repo, &commit))
        if (auto summary = commit_summary_or_message(found->get())) words += " \u201C" + *summary + "\u201D";
    git_error_clear();
    return Error(words + " has nothing left to commit: the branch already holds what its resolution gives.",
                 NOTHING_LEFT_KIND);
}

// The init call overwrites the whole struct, so it comes first; the histogram flag is then added
// to the default flags.
git_merge_options git_like_merge_options() {
    git_merge_options opts;
    git_merge_options_init(&opts, GIT_MERGE_OPTIONS_VERSION);
    opts.file_flags |= GIT_MERGE_FILE_DIFF_HISTOGRAM;
    return opts;
}

// Empty for a detached HEAD, and also for a branch without commits, where git_repository_head
// fails.
std::string head_branch_name(git_repository* repo) {
    if (git_repository_head_detached(repo) == 1) return {};
    git_reference* raw = nullptr;
    const int rc = git_repository_head(&raw, repo);
    ReferencePtr head(raw);
    if (rc < 0) {
        git_error_clear();
        return {};
    }
    return utf8_or_none(git_reference_shorthand(head.get())).value_or("");
}

// Tries names in this order: the upstream of `branch`, another local branch, a remote branch, then
// seven hex digits. If topic tracks origin/main and the commit is its tip, the label is
// origin/main even when a local main points there too.
std::string commit_label(git_repository* repo, const git_oid& id, const std::string& branch) {
    const auto points_at = [&id](git_reference* ref) {
        // A symbolic reference such as origin/HEAD has no direct target and so does not match.
        const git_oid* target = git_reference_target(ref);
        return target && git_oid_equal(target, &id);
    };
    if (!branch.empty()) {
        git_reference* raw_local = nullptr;
        git_reference* raw_up = nullptr;
        if (git_branch_lookup(&raw_local, repo, branch.c_str(), GIT_BRANCH_LOCAL) == 0) {
            ReferencePtr local(raw_local);
            const int rc = git_branch_upstream(&raw_up, local.get());
            ReferencePtr up(raw_up);
            if (rc == 0 && points_at(up.get()))
                if (auto name = utf8_or_none(git_reference_shorthand(up.get()))) return *name;
        }
        git_error_clear();
    }
    for (const git_branch_t kind : {GIT_BRANCH_LOCAL, GIT_BRANCH_REMOTE}) {
        std::optional<std::string> found;
        const Status walked = for_each_branch(repo, kind, [&](const BranchVisit& visit) {
            if (!visit.name || *visit.name == branch || !points_at(visit.ref)) return Visit::Continue;
            found = visit.name;
            return Visit::Stop;
        });
        if (!walked) git_error_clear();
        if (found) return *found;
    }
    return take_chars(oid_hex(&id), 7);
}

std::optional<ReplayPlan> plan_of_rebase_in_progress(git_repository* repo) {
    const fs::path git_dir(git_repository_path(repo));
    for (const char* folder : {"rebase-merge", "rebase-apply"}) {
        const fs::path state = git_dir / folder;
        std::error_code ec;
        if (!fs::is_directory(state, ec)) continue;
        ReplayPlan plan;
        const std::string head_name = first_line(state / "head-name").value_or("");
        constexpr std::string_view heads = "refs/heads/";
        // refs/heads/topic gives topic; a rebase of a detached HEAD lacks the prefix and leaves
        // the branch as it was.
        if (head_name.starts_with(heads)) plan.branch = head_name.substr(heads.size());
        auto onto = oid_in_file(repo, state / "onto");
        auto orig = oid_in_file(repo, state / "orig-head");
        // The folder alone does not prove a rebase: git am uses rebase-apply too, without these
        // files.
        if (!onto || !orig) return std::nullopt;
        plan.base = *onto;
        plan.original_head = *orig;
        plan.onto = commit_label(repo, *onto, plan.branch);
        if (fs::exists(state / "cmt.1", ec)) {
            // libgit2's own rebase: one file per commit, cmt.1 to cmt.<end>.
            for (int i = 1;; ++i) {
                auto oid = oid_in_file(repo, state / ("cmt." + std::to_string(i)));
                if (!oid) break;
                plan.commits.push_back(*oid);
            }
        } else if (fs::exists(state / "done", ec) || fs::exists(state / "git-rebase-todo", ec)) {
            // Steps already run are read before those still to come, which keeps the commits in
            // the replay order that summarize_replay relies on. A missing file adds nothing.
            read_todo(repo, state / "done", plan);
            read_todo(repo, state / "git-rebase-todo", plan);
        } else {
            // With no list of steps, the plan is every non-merge commit the original head has
            // beyond `onto`.
            std::vector<git_oid> hidden{*onto};
            auto commits = commits_between(repo, *orig, hidden);
            if (!commits) {
                git_error_clear();
                return std::nullopt;
            }
            plan.commits = std::move(*commits);
        }
        return plan;
    }
    return std::nullopt;
}

// Lists, parents before children, the commits reachable from `tip` but from none of `hidden`,
// leaving out merges. For A, B, C in a line, tip C and hidden A give B, C.
Result<std::vector<git_oid>> commits_between(git_repository* repo, const git_oid& tip,
                                             const std::vector<git_oid>& hidden) {
    git_revwalk* raw = nullptr;
    int rc = git_revwalk_new(&raw, repo);
    RevwalkPtr walk(raw);
    if (rc < 0) return git_fail(rc);
    git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE);
    rc = git_revwalk_push(walk.get(), &tip);
    if (rc < 0) return git_fail(rc);
    for (const git_oid& id : hidden) {
        rc = git_revwalk_hide(walk.get(), &id);
        if (rc < 0) return git_fail(rc);
    }
    std::vector<git_oid> commits;
    git_oid id;
    while ((rc = git_revwalk_next(&id, walk.get())) == 0) {
        auto commit = lookup_commit(repo, &id);
        if (!commit) return std::unexpected(commit.error());
        if (git_commit_parentcount(commit->get()) <= 1) commits.push_back(id);
    }
    // GIT_ITEROVER is the normal end. Any other code means the walk broke off, and a partial list
    // must not pass for a complete one.
    if (rc != GIT_ITEROVER) return git_fail(rc);
    git_error_clear();
    return commits;
}

// Replays the commit onto `onto` in memory, leaving the work tree and the repository's own index
// alone; a result tree equal to that of `onto` means it adds nothing. Conflicts count as not held
// and are tested first, because a conflicted index cannot be written as a tree.
bool changes_already_in(git_repository* repo, git_commit* commit, git_commit* onto) {
    const git_merge_options opts = git_like_merge_options();
    git_index* raw = nullptr;
    int rc = git_cherrypick_commit(&raw, repo, commit, onto, 0, &opts);
    IndexPtr index(raw);
    if (rc < 0 || git_index_has_conflicts(index.get())) {
        git_error_clear();
        return false;
    }
    git_oid tree;
    rc = git_index_write_tree_to(&tree, index.get(), repo);
    if (rc < 0) {
        git_error_clear();
        return false;
    }
    return git_oid_equal(&tree, git_commit_tree_id(onto));
}

ReplaySummary summarize_replay(git_repository* repo, const ReplayPlan& plan) {
    ReplaySummary summary;
    summary.kind = plan.kind;
    summary.branch = plan.branch;
    summary.onto = plan.onto;
    auto head = head_commit(repo);
    std::vector<git_oid> hidden{plan.base};
    auto made = head ? commits_between(repo, *git_commit_id(head->get()), hidden)
                     : Result<std::vector<git_oid>>(std::unexpected(head.error()));
    // A value in `made` implies one in `head`, so `head` is read below without another check. On
    // failure the summary carries only kind, branch and onto from the plan.
    if (!made) {
        git_error_clear();
        return summary;
    }
    summary.applied = made->size();
    if (plan.original_head) {
        const git_oid* now = git_commit_id(head->get());
        // git_graph_descendant_of does not count a commit as its own descendant, hence the
        // separate equality test.
        summary.history_kept = git_oid_equal(now, &*plan.original_head) ||
                               git_graph_descendant_of(repo, now, &*plan.original_head) == 1;
    }
    // A replayed commit keeps its author and date (and, unless reworded or squashed, its
    // message), in the order it was replayed: each planned commit is looked for among the new
    // ones after the last one found.
    std::vector<CommitPtr> new_commits;
    for (const git_oid& id : *made)
        if (auto commit = lookup_commit(repo, &id)) new_commits.push_back(std::move(*commit));
    // For planned A, B, C and new A', C': A matches at 0 and next becomes 1, B matches nothing and
    // is left out, C matches at 1. Moving past each match keeps two planned commits from claiming
    // the same new one.
    std::size_t next = 0;
    for (const git_oid& id : plan.commits) {
        auto original = lookup_commit(repo, &id);
        if (!original) continue;
        const git_commit* o = original->get();
        const bool same_message =
            plan.messages_kept &&
            std::none_of(plan.reworded.begin(), plan.reworded.end(),
                         [&id](const git_oid& r) { return git_oid_equal(&r, &id); });
        const auto found = std::find_if(
            new_commits.begin() + static_cast<std::ptrdiff_t>(next), new_commits.end(),
            [&](const CommitPtr& n) { return is_replay_of(n.get(), o, same_message); });
        if (found != new_commits.end()) {
            next = static_cast<std::size_t>(found - new_commits.begin()) + 1;
            continue;
        }
        LeftOutCommit left;
        left.id = oid_hex(&id);
        left.summary = commit_summary_or_message(original->get()).value_or("");
        left.already_there = changes_already_in(repo, original->get(), head->get());
        // Inserting at the front lists the left-out commits in the reverse of the plan's order,
        // last planned first.
        summary.left_out.insert(summary.left_out.begin(), std::move(left));
    }
    git_error_clear();
    return summary;
}

} // namespace nubex::git::detail
