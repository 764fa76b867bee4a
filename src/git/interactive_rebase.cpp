#include "git/interactive_rebase.h"

#include "git/detail/changes_in_the_way.h"
#include "git/detail/commit_rules.h"
#include "git/detail/local_failure.h"
#include "git/detail/replay_plan.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/waiting.h"
#include "git/repository.h"
#include "git/runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <set>
#include <unistd.h>

namespace nubex::git {

using namespace detail;
namespace fs = std::filesystem;

Result<TempFolder> TempFolder::create(const std::string& label) {
    std::error_code ec;
    const fs::path tmp = fs::temp_directory_path(ec);
    if (ec) return fail(ec.message());
    // mkdtemp replaces the six X's in place, so they must end the string, and tmpl holds the real
    // path afterwards.
    std::string tmpl = (tmp / ("nubex-" + label + "-XXXXXX")).string();
    // mkdtemp makes a fresh folder that only we can enter (0700).
    if (!::mkdtemp(tmpl.data())) {
        return std::unexpected(file_system_error(errno, "create temporary folder", tmpl));
    }
    return TempFolder(fs::path(tmpl));
}

// A moved-from folder has an empty path and removes nothing, so only the last holder deletes it.
// The error_code overload keeps a failed removal from throwing out of the destructor.
TempFolder::~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove_all(path_, ec);
}

TempFile::~TempFile() {
    if (path_.empty()) return;
    std::error_code ec;
    fs::remove(path_, ec);
}

// The descriptor is closed before the file is returned. That matters for the editor script, as
// Linux refuses to execute a file that is still open for writing.
Result<TempFile> write_temp_file(const fs::path& folder, const std::string& label, const std::string& extension,
                                 const std::string& contents, unsigned mode) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    if (now.count() < 0) return fail("system clock before unix epoch");
    const auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    const fs::path path = folder / ("nubex-" + label + "-" + std::to_string(::getpid()) + "-" +
                                    std::to_string(nanos) + extension);
    const std::string text = path.string();
    // O_EXCL turns a name that already exists into an error instead of overwriting it, and
    // O_CLOEXEC keeps the descriptor out of child processes.
    const int fd = ::open(text.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return std::unexpected(file_system_error(errno, "write temporary file", text));
    // From here every early return deletes the partial file. The guard is made only after open
    // succeeds, so a file that already had this name is not deleted.
    TempFile file(path);
    size_t written = 0;
    // write may take fewer bytes than asked. With 10 bytes and a first result of 4, the next call
    // starts at offset 4 with 6 left. Empty contents skip the loop and leave an empty file.
    while (written < contents.size()) {
        const ssize_t n = ::write(fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            // close can change errno, so the write's own error is saved first.
            const int err = errno;
            ::close(fd);
            return std::unexpected(file_system_error(err, "write temporary file", text));
        }
        written += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts as well.
    if (::close(fd) != 0) return std::unexpected(file_system_error(errno, "write temporary file", text));
    return file;
}

// Looks up exactly the name full_ref() gives, without a search through short names, and follows a
// symbolic reference to its final id.
Result<std::string> resolve_branch_commit(git_repository* repo, const BranchInfo& branch) {
    git_oid id;
    const int rc = git_reference_name_to_id(&id, repo, branch.full_ref().c_str());
    if (rc < 0) return git_fail(rc, "resolve branch " + branch.name);
    return oid_hex(&id);
}

// Histories with no common commit end in an error, not in an empty id.
Result<std::string> merge_base_with_head(const std::string& repo_path, const BranchInfo& branch) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto branch_id = resolve_branch_commit(repo->get(), branch);
    if (!branch_id) return std::unexpected(branch_id.error());
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    git_oid other, base;
    git_oid_fromstr(&other, branch_id->c_str());
    const int rc = git_merge_base(&base, repo->get(), git_commit_id(head->get()), &other);
    if (rc < 0) return git_fail(rc, "find merge base between HEAD and branch");
    return oid_hex(&base);
}

namespace {

// The commit the rewritten commits sit on (HEAD~n or the branch tip), as an id.
Result<std::string> rebase_base(git_repository* repo, const InteractiveRebaseMode& mode) {
    // Both branch modes use the branch tip here, even OntoMergeBase: the tip bounds the range, and
    // interactive_rebase passes the merge base separately as the --onto target.
    if (mode.kind != InteractiveRebaseMode::Kind::LastCommits) return resolve_branch_commit(repo, mode.branch);
    if (mode.count < 2) return fail("interactive rebase HEAD~n requires n >= 2");
    auto head = head_commit(repo);
    if (!head) return wrap(head.error(), "read HEAD commit");
    CommitPtr current = std::move(*head);
    // Follows first parents only. With history A-B-C-D and HEAD at D, a count of 3 returns A, so
    // B, C and D are rewritten. A count of 4 fails, as A has no parent to serve as the base.
    for (uint64_t i = 0; i < mode.count; ++i) {
        git_commit* raw = nullptr;
        const int rc = git_commit_parent(&raw, current.get(), 0);
        CommitPtr parent(raw);
        if (rc < 0) return git_fail(rc, "HEAD~" + std::to_string(mode.count) + " is outside of commit history");
        current = std::move(parent);
    }
    return oid_hex(git_commit_id(current.get()));
}

const char* keyword(InteractiveRebaseAction a) {
    switch (a) {
    case InteractiveRebaseAction::Pick: return "pick";
    case InteractiveRebaseAction::Squash: return "squash";
    case InteractiveRebaseAction::Fixup: return "fixup";
    case InteractiveRebaseAction::Drop: return "drop";
    }
    return "pick";
}

// Inside single quotes the shell treats every character literally except the quote itself, so each
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string shell_single_quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

} // namespace

Result<std::vector<RebaseCommit>> list_interactive_rebase_commits(const std::string& repo_path,
                                                                  const InteractiveRebaseMode& mode) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto base = rebase_base(repo->get(), mode);
    if (!base) return std::unexpected(base.error());
    auto head = head_commit(repo->get());
    if (!head) return wrap(head.error(), "read HEAD commit");
    git_revwalk* raw_walk = nullptr;
    int rc = git_revwalk_new(&raw_walk, repo->get());
    RevwalkPtr walk(raw_walk);
    if (rc < 0) return git_fail(rc, "open revwalk");
    rc = git_revwalk_sorting(walk.get(), GIT_SORT_TOPOLOGICAL | GIT_SORT_REVERSE);
    if (rc < 0) return git_fail(rc, "configure revwalk sort");
    rc = git_revwalk_push(walk.get(), git_commit_id(head->get()));
    if (rc < 0) return git_fail(rc, "push HEAD onto revwalk");
    git_oid base_id;
    git_oid_fromstr(&base_id, base->c_str());
    // Hides the base and all its ancestors. If HEAD is A-B-C-D and the branch tip X grew from B,
    // hiding X also hides B and A, leaving C and D.
    rc = git_revwalk_hide(walk.get(), &base_id);
    if (rc < 0) return git_fail(rc, "hide base commit " + *base + " from revwalk");
    std::vector<RebaseCommit> commits;
    for (;;) {
        git_oid id;
        rc = git_revwalk_next(&id, walk.get());
        // GIT_ITEROVER is itself negative, so the normal end must be tested before the general
        // error check.
        if (rc == GIT_ITEROVER) break;
        if (rc < 0) return git_fail(rc, "read revwalk entry");
        auto commit = lookup_commit(repo->get(), &id);
        if (!commit) return wrap(commit.error(), "read commit");
        // One merge refuses the whole range; skipping it would return a list that leaves out part
        // of the history.
        if (git_commit_parentcount(commit->get()) > 1) {
            return fail("interactive rebase does not support merge commits in this range");
        }
        RebaseCommit rc_entry;
        rc_entry.id = oid_hex(&id);
        rc_entry.short_id = take_chars(rc_entry.id, 7);
        std::string text = commit_summary_or_message(commit->get()).value_or("No commit message");
        std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
        rc_entry.summary = std::move(text);
        commits.push_back(std::move(rc_entry));
    }
    git_error_clear();
    return commits;
}

// GIT_EDITOR is set to ":", which does nothing and succeeds, so a squash takes git's combined
// message unchanged and the run does not wait for input.
Result<std::optional<ReplaySummary>> interactive_rebase(const std::string& repo_path,
                                                        const InteractiveRebaseMode& mode,
                                                        const std::vector<RebaseTodoEntry>& todo) {
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        if (auto refused = refusal_while_waiting(repo->get(), Asked::InteractiveRebase))
            return std::unexpected(std::move(*refused));
    }
    auto commits = list_interactive_rebase_commits(repo_path, mode);
    if (!commits) return std::unexpected(commits.error());
    if (commits->empty()) return fail("no commits to rebase");
    if (todo.size() != commits->size()) return fail("interactive rebase todo does not match selected commits");
    std::set<std::string> seen;
    for (const auto& entry : todo) {
        const bool known = std::any_of(commits->begin(), commits->end(),
                                       [&](const RebaseCommit& c) { return c.id == entry.commit_id; });
        if (!known) return fail("interactive rebase todo contains unknown commit");
        if (!seen.insert(entry.commit_id).second) return fail("interactive rebase todo contains duplicate commits");
    }
    // Squash and fixup need an earlier kept commit to fold into. Leading drops don't count: drop,
    // pick, squash is accepted, while drop, squash is refused.
    const auto first_kept = std::find_if(todo.begin(), todo.end(), [](const RebaseTodoEntry& e) {
        return e.action != InteractiveRebaseAction::Drop;
    });
    if (first_kept == todo.end()) return fail("interactive rebase todo cannot drop all commits");
    if (first_kept->action != InteractiveRebaseAction::Pick) return fail("the first non-dropped commit must use pick");

    std::string todo_text;
    for (const auto& entry : todo) {
        // The search cannot miss, since every id was matched against the list above, so the result
        // is used without an end check.
        const auto c = std::find_if(commits->begin(), commits->end(),
                                    [&](const RebaseCommit& x) { return x.id == entry.commit_id; });
        todo_text += std::string(keyword(entry.action)) + " " + entry.commit_id + " " + c->summary + "\n";
    }

    // The upstream and the --onto target are passed as resolved ids, never as names git could
    // read as options.
    std::vector<std::string> args = {"rebase", "-i"};
    // upstream bounds the commits that git replays, and new_base is where they land. The two can
    // differ only for OntoMergeBase.
    std::string upstream;
    std::string new_base;
    ReplayPlan plan;
    {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        auto base = rebase_base(repo->get(), mode);
        if (!base) return std::unexpected(base.error());
        upstream = new_base = *base;
        plan.branch = head_branch_name(repo->get());
        // Must be read before git runs, because the rebase moves HEAD.
        if (auto head = head_commit(repo->get())) plan.original_head = *git_commit_id(head->get());
    }
    // With HEAD at A-B-C-D and the branch tip X grown from B, git gets "--onto B X": C and D are
    // replayed on B, where they already sat, without taking in X.
    if (mode.kind == InteractiveRebaseMode::Kind::OntoMergeBase) {
        auto merge_base = merge_base_with_head(repo_path, mode.branch);
        if (!merge_base) return std::unexpected(merge_base.error());
        args.emplace_back("--onto");
        args.push_back(*merge_base);
        new_base = *merge_base;
    }
    args.push_back(upstream);
    // The todo's picks each make a commit; a squash or fixup folds into the one before, and a
    // drop is the user's own.
    for (const auto& entry : todo) {
        // A single squash or fixup clears this for the whole plan, picks included.
        if (entry.action == InteractiveRebaseAction::Squash || entry.action == InteractiveRebaseAction::Fixup)
            plan.messages_kept = false;
        git_oid id;
        if (entry.action == InteractiveRebaseAction::Pick && git_oid_fromstr(&id, entry.commit_id.c_str()) == 0)
            plan.commits.push_back(id);
    }
    if (git_oid_fromstr(&plan.base, new_base.c_str()) < 0) return fail("read the rebase's new base " + new_base);

    // Both files live in a fresh private folder that is removed on every path out of here. The
    // editor script holds no user text: it copies the todo file next to itself over git's own.
    auto folder = TempFolder::create("interactive-rebase");
    if (!folder) return std::unexpected(folder.error());
    // folder is declared before both files, so it is destroyed after them, and they must all stay
    // alive until git has finished.
    auto todo_file = write_temp_file(folder->path(), "interactive-rebase-todo", ".txt", todo_text, 0600);
    if (!todo_file) return std::unexpected(todo_file.error());
    const std::string script = "#!/bin/sh\nexec cat -- \"${0%/*}/" + todo_file->path().filename().string() +
                               "\" > \"$1\"\n";
    // Needs the execute bit, as git starts it by path.
    auto editor = write_temp_file(folder->path(), "interactive-rebase-editor", ".sh", script, 0700);
    if (!editor) return std::unexpected(editor.error());

    // git runs the sequence editor through the shell, so its path is quoted for it.
    auto run =
        run_committing_git(repo_path, args,
                           {{"GIT_SEQUENCE_EDITOR", shell_single_quote(editor->path().string())},
                            {"GIT_EDITOR", ":"}});
    if (!run) return wrap(run.error(), "run interactive rebase");
    const GitOutput* out = &run->output;
    if (out->exit_code == 0) {
        auto repo = open_repository(repo_path);
        if (!repo) return std::unexpected(repo.error());
        // git stops with success at a commit the todo edits or breaks at.
        const int state = git_repository_state(repo->get());
        // A rebase that is still in progress is reported as success with no summary, not as an
        // error.
        if (state != GIT_REPOSITORY_STATE_NONE) return std::optional<ReplaySummary>();
        plan.onto = mode.kind == InteractiveRebaseMode::Kind::OntoBranch
                        ? mode.branch.name
                        : commit_label(repo->get(), plan.base, plan.branch);
        return std::optional<ReplaySummary>(summarize_replay(repo->get(), plan));
    }
    // If the repository cannot be reopened, these checks are skipped and git's own output still
    // gets reported below.
    if (auto repo = open_repository(repo_path)) {
        // git that could not even record where the rebase starts (a full disk) leaves its state
        // folder behind half-made, before it touched HEAD or the work tree: no rebase waited
        // here before, `git rebase --abort` cannot read the folder, and it would hold the
        // repository in a rebase nobody can end.
        const fs::path state = fs::path(git_repository_path(repo->get())) / "rebase-merge";
        // The check has to come before the removal: a rebase stopped by a conflict needs this
        // folder to be continued or aborted.
        if (is_unstarted_rebase_state(state)) {
            std::error_code ec;
            fs::remove_all(state, ec);
        }
        if (auto rule = commit_rule_failure(repo->get(), *run))
            return std::unexpected(std::move(*rule));
    }
    // The first explanation that matches wins; git's raw text, with its hints removed, is the last
    // resort.
    const std::string combined = combined_output(*out);
    if (auto local = local_failure(combined, repo_path)) return std::unexpected(std::move(*local));
    if (auto refusal = detail::refusal_in_git_output(repo_path, "The interactive rebase", combined))
        return std::unexpected(std::move(*refusal));
    return fail(combined.empty() ? "interactive rebase failed" : "interactive rebase failed: " + without_hints(combined));
}

} // namespace nubex::git
