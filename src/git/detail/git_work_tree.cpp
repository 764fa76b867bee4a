/*
 * Answers whether a repository is a sparse checkout or a partial clone, and does through git what
 * libgit2 cannot do there. The configuration decides both questions: is_sparse_checkout reads
 * core.sparseCheckout and promisor_remote finds the remote that marks a partial clone.
 * fetch_missing_objects asks that remote for the objects not yet local, and checkout_with_git
 * moves the index and the work tree with git read-tree. When git fails, its output is turned into
 * a plain error, for objects that could not be fetched by not_downloaded.
 */
#include "git/detail/git_work_tree.h"

#include "git/detail/changes_in_the_way.h"
#include "git/detail/local_failure.h"
#include "git/detail/remote_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/runner.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace nubex::git::detail {

namespace {

// The plain sentence for what a partial clone could not fetch; git's own reason is its first
// "fatal:" or "error:" line (the remote it could not reach), and all it said is the detail.
Error not_downloaded(const std::string& what, const std::string& said, const std::string& remote) {
    // The plain reason, where one is known, as the end of this sentence; else git's own.
    std::string reason = remote_failure_reason(said, remote).value_or("");
    // Fits a whole sentence into the middle of another: the capital becomes small ("N" is 78, less
    // 65 plus 97 gives 110, "n") and the closing mark goes. This relies on remote_failure_reason
    // giving a sentence that starts with A to Z and ends in a single mark.
    if (!reason.empty()) {
        reason[0] = static_cast<char>(reason[0] - 'A' + 'a');
        reason.pop_back();
    }
    // Stops at the first line that yields a reason, and does not run at all when one is already
    // known.
    for (std::size_t at = 0; at < said.size() && reason.empty();) {
        const std::size_t end = std::min(said.find('\n', at), said.size());
        const std::string_view line(said.data() + at, end - at);
        for (const std::string_view prefix : {"fatal: ", "error: "})
            if (line.starts_with(prefix)) reason = line.substr(prefix.size());
        at = end + 1;
    }
    if (reason.empty())
        reason = said.empty() ? "git fetch failed" : said.substr(0, said.find('\n'));
    return Error("This partial clone has not downloaded " + what +
                 ", and git could not fetch them: " + reason)
        .with_detail(said);
}

// A null configuration, as when no snapshot could be taken, counts as not sparse.
bool sparse_in(git_config* config) {
    return config && config_bool(config, "core.sparsecheckout", false);
}

// Callback for git_config_foreach_match; the payload is the optional that receives the name.
// Returning 0 goes on to the next entry, so a remote with promisor set to false is passed over.
int first_promisor(const git_config_entry* entry, void* payload) noexcept {
    try {
        int value = 0;
        if (git_config_parse_bool(&value, entry->value) < 0 || !value) return 0;
        // "remote.<name>.promisor"
        std::string name = entry->name;
        // Cuts the 7 characters of "remote." and the 9 of ".promisor": "remote.origin.promisor"
        // has 22, which leaves 6 from position 7, "origin". The pattern guarantees at least 16
        // characters, and a remote name with dots in it comes through whole.
        name = name.substr(7, name.size() - 7 - 9);
        *static_cast<std::optional<std::string>*>(payload) = std::move(name);
        return 1; // found: stop
    } catch (...) {
        // An exception must not leave a callback that C code calls; a negative value ends the walk
        // instead.
        return -1;
    }
}

// The remote a partial clone fetches missing objects from, as git picks it: the one
// extensions.partialClone names, else the first remote marked promisor.
std::optional<std::string> promisor_remote(git_repository* repo) {
    ConfigPtr config = config_snapshot_or_none(repo);
    if (!config) return std::nullopt;
    git_config_entry* raw = nullptr;
    if (git_config_get_entry(&raw, config.get(), "extensions.partialclone") == 0) {
        ConfigEntryPtr entry(raw);
        if (entry->value && *entry->value) return std::string(entry->value);
    }
    // A missing key leaves an error behind in libgit2, though it is an ordinary case here.
    git_error_clear();
    std::optional<std::string> found;
    git_config_foreach_match(config.get(), R"(^remote\..*\.promisor$)", first_promisor, &found);
    git_error_clear();
    return found;
}

// "Switching to x" as the middle of a sentence: "switching to x".
std::string lower_first(std::string text) {
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}

// Empty for a bare repository. The trailing slash is removed so that callers can append "/" and a
// path.
std::string work_dir(git_repository* repo) {
    const char* workdir = git_repository_workdir(repo);
    return workdir ? without_trailing_slashes(workdir) : std::string();
}

} // namespace

bool is_sparse_checkout(git_repository* repo) {
    ConfigPtr config = config_snapshot_or_none(repo);
    if (sparse_in(config.get())) return true;
    const char* git_dir = git_repository_path(repo);
    if (!git_dir) return false;
    // In a linked work tree git_repository_path is that work tree's own folder, so this finds its
    // own settings. The path ends in a slash already.
    const std::string own = std::string(git_dir) + "config.worktree";
    struct stat st {};
    if (::stat(own.c_str(), &st) != 0) return false;
    git_config* raw = nullptr;
    const int rc = git_config_open_ondisk(&raw, own.c_str());
    ConfigPtr worktree(raw);
    // A file that cannot be opened or parsed counts as not sparse.
    if (rc < 0) {
        git_error_clear();
        return false;
    }
    return sparse_in(worktree.get());
}

bool is_partial_clone(git_repository* repo) {
    return promisor_remote(repo).has_value();
}

// Succeeds without running git when no promisor remote is configured or when nothing is missing.
Status fetch_missing_objects(git_repository* repo, const std::vector<git_oid>& ids,
                             const std::string& what) {
    const auto remote = promisor_remote(repo);
    if (!remote) return {};
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo) < 0) return git_fail(-1);
    OdbPtr odb(raw);
    // The command git runs itself to fetch what a partial clone lacks.
    std::vector<std::string> args = {"-c",
                                     "fetch.negotiationAlgorithm=noop",
                                     "fetch",
                                     "--quiet",
                                     "--no-tags",
                                     "--no-write-fetch-head",
                                     "--recurse-submodules=no",
                                     "--filter=blob:none",
                                     "--end-of-options",
                                     *remote};
    // Marks where the ids begin. There are 10 fixed arguments, so two missing objects make 12, and
    // a size still at 10 means none is missing.
    const std::size_t fixed = args.size();
    for (const git_oid& id : ids)
        if (!git_oid_is_zero(&id) && !git_odb_exists(odb.get(), &id)) args.push_back(oid_hex(&id));
    // Needed, not just quicker: without any id the command would be an ordinary fetch of whatever
    // the remote is configured to fetch.
    if (args.size() == fixed) return {};
    // A bare repository has no work tree, so git then runs in the repository's own folder.
    const char* place =
        git_repository_workdir(repo) ? git_repository_workdir(repo) : git_repository_path(repo);
    auto out = run_git(place, args, {}, {}, REMOTE_IDLE_TIMEOUT);
    if (!out) return std::unexpected(run_failure(out.error(), "run git fetch"));
    if (out->exit_code != 0)
        return std::unexpected(not_downloaded(what, without_hints(combined_output(*out)), *remote));
    // Another process wrote the new objects, so libgit2 has to look at the packs again. This is
    // the repository's own object database, so later reads through repo see them too.
    git_odb_refresh(odb.get());
    git_error_clear();
    return {};
}

bool work_tree_needs_git(git_repository* repo) {
    return git_repository_workdir(repo) && (is_sparse_checkout(repo) || is_partial_clone(repo));
}

bool is_left_out(git_repository* repo, git_index* index, const char* path) {
    if (!index || !path) return false;
    const git_index_entry* entry = git_index_get_bypath(index, path, 0);
    if (!entry || !(entry->flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE)) return false;
    const std::string root = work_dir(repo);
    struct stat st {};
    // lstat does not follow links, so a symbolic link whose target is gone still counts as a file
    // on disk.
    return !root.empty() && ::lstat((root + "/" + path).c_str(), &st) != 0;
}

bool is_left_out_deletion(git_repository* repo, git_index* index, const git_status_entry& entry) {
    // Compares the whole status, not one bit: an entry that also has a staged change is more than
    // a missing file and gives false.
    if (entry.status != GIT_STATUS_WT_DELETED || !entry.index_to_workdir) return false;
    return is_left_out(repo, index, entry.index_to_workdir->old_file.path);
}

Error left_out_refusal(const std::string& path, const std::string& verb) {
    return Error("'" + path + "' is outside the sparse checkout, so it is not " + verb);
}

// Needs a repository with a work tree. A commit as target is first peeled to its tree, as both
// arguments to read-tree are trees.
Status checkout_with_git(git_repository* repo, const git_object* target, const std::string& action,
                         const std::string& context) {
    git_object* raw_tree = nullptr;
    int rc = git_object_peel(&raw_tree, target, GIT_OBJECT_TREE);
    ObjectPtr tree(raw_tree);
    if (rc < 0) return context.empty() ? git_fail(rc) : git_fail(rc, context);
    // A two-tree read-tree is what git's checkout does to the index and the work tree: changes
    // in the way refuse it before it writes, what the two trees share keeps its local changes.
    std::vector<std::string> args = {"read-tree", "-m", "-u"};
    // The order matters: HEAD's tree is the old side and the target's the new one. Before the
    // first commit there is no old side, and read-tree gets the target alone.
    if (CommitPtr head = head_commit_or_none(repo))
        args.push_back(oid_hex(git_commit_tree_id(head.get())));
    git_error_clear();
    args.push_back(oid_hex(git_object_id(tree.get())));
    const std::string root = work_dir(repo);
    auto out = run_git(root, args);
    if (!out)
        return std::unexpected(
            run_failure(out.error(), context.empty() ? "run git read-tree" : context));
    if (out->exit_code == 0) return {};
    const std::string said = combined_output(*out);
    // The most specific explanation is tried first: changes in the way, then objects that could
    // not be fetched, then git's failure as it stands. The first two are recognised by git's
    // wording.
    if (auto refusal = refusal_in_git_output(root, action, said))
        return std::unexpected(std::move(*refusal));
    if (said.find("from promisor remote") != std::string::npos)
        return std::unexpected(not_downloaded("the files needed for " + lower_first(action), said,
                                              promisor_remote(repo).value_or("")));
    Error failed = git_run_failure("git read-tree", *out, root);
    if (context.empty()) return std::unexpected(std::move(failed));
    return std::unexpected(in_context(std::move(failed), context));
}

} // namespace nubex::git::detail
