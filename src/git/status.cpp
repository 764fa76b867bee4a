#include "git/status.h"

#include "core/utf8.h"
#include "git/detail/git_work_tree.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/submodule.h"
#include "git/detail/work_tree.h"
#include "git/error.h"
#include "git/file_diff.h"
#include "git/runner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace nubex::git {

using namespace detail;
namespace fs = std::filesystem;

namespace {

// HEAD peeled to its tree; none when HEAD is unborn or does not peel.
TreePtr head_tree(git_repository* repo) {
    git_reference* raw_head = nullptr;
    int rc = git_repository_head(&raw_head, repo);
    ReferencePtr head(raw_head);
    if (rc < 0) {
        git_error_clear();
        return nullptr;
    }
    git_object* raw = nullptr;
    rc = git_reference_peel(&raw, head.get(), GIT_OBJECT_TREE);
    if (rc < 0) {
        git_error_clear();
        return nullptr;
    }
    return TreePtr(reinterpret_cast<git_tree*>(raw));
}

Result<std::pair<OptionalText, OptionalText>> read_head_and_index(const RepoHandle& handle,
                                                                  const std::string& path, bool decode) {
    auto checked = repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(handle);
    if (!repo) return std::unexpected(repo.error());
    TreePtr tree = head_tree(repo->get());
    auto head_text = diff::tree_file_text(repo->get(), tree.get(), *checked);
    if (!head_text) return std::unexpected(head_text.error());
    auto index_text = diff::index_file_text(repo->get(), *checked);
    if (!index_text) return std::unexpected(index_text.error());
    if (decode) {
        if (*head_text) *head_text = utf8_lossy(**head_text);
        if (*index_text) *index_text = utf8_lossy(**index_text);
    }
    return std::make_pair(std::move(*head_text), std::move(*index_text));
}

Status write_index(git_index* index) {
    const int rc = git_index_write(index);
    if (rc < 0) return git_fail(rc);
    return {};
}

// `path` as a pattern that matches only itself. libgit2 reads a pattern as a line of an ignore
// file: a line break ends it, trailing blanks go unless escaped, a final CR goes even when
// escaped (a class keeps it), and a leading "#" or "!" would make a comment or a negation.
std::string escape_pattern(const std::string& path) {
    std::string out;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\r' && i + 1 == path.size()) {
            out += "[\r]";
            continue;
        }
        const bool blank = c == ' ' || (c >= '\t' && c <= '\r');
        if (c == '\\' || c == '*' || c == '?' || c == '[' || blank || (i == 0 && (c == '#' || c == '!')))
            out += '\\';
        out += c;
    }
    return out;
}

// Whether a discard has something to write for `rel`: its entry in HEAD's tree, or in the
// index when there is no commit yet.
bool has_restorable_version(git_repository* repo, bool has_head, const std::string& rel) {
    if (has_head) {
        TreePtr tree = head_tree(repo);
        if (!tree) return false;
        git_tree_entry* raw = nullptr;
        const int rc = git_tree_entry_bypath(&raw, tree.get(), rel.c_str());
        TreeEntryPtr entry(raw);
        git_error_clear();
        return rc == 0;
    }
    auto index = repo_index(repo);
    if (!index) {
        git_error_clear();
        return false;
    }
    return git_index_get_bypath(index->get(), rel.c_str(), 0) != nullptr;
}

} // namespace

namespace {

bool is_ignored_path(git_repository* repo, const std::string& rel) {
    int is_ignored = 0;
    const int rc = git_ignore_path_is_ignored(&is_ignored, repo, rel.c_str());
    git_error_clear();
    return rc == 0 && is_ignored != 0;
}

// Stages the repository of its own at `rel` (a folder) as the commit it has checked out, as git
// adds it; one with no commit yet is refused in git's words, where libgit2 would name a missing
// branch.
Status add_nested_repository(git_index* index, const fs::path& root, const std::string& rel) {
    git_repository* raw = nullptr;
    int rc = git_repository_open(&raw, (root / rel).c_str());
    RepositoryPtr nested(raw);
    if (rc < 0) return git_fail(rc);
    if (git_repository_head_unborn(nested.get()) == 1)
        return std::unexpected(
            Error("'" + utf8::visible(rel) + "/' does not have a commit checked out, so it is not staged"));
    rc = git_index_add_bypath(index, rel.c_str());
    if (rc < 0) return git_fail(rc);
    return {};
}

// Stages one checked path into `index` (not written).
Status stage_into(const std::string& repo_path_text, git_index* index, const std::string& checked) {
    if (auto ok = check_work_tree_path(repo_path_text, checked, index); !ok) return ok;
    if (is_left_out(git_index_owner(index), index, checked.c_str()))
        return std::unexpected(left_out_refusal(checked, "staged"));
    // lstat: a link (even a dangling one) is staged as the link itself.
    std::error_code ec;
    const auto st = fs::symlink_status(fs::path(repo_path_text) / checked, ec);
    if (st.type() == fs::file_type::directory && !ec &&
        holds_own_repository((fs::path(repo_path_text) / checked).string()))
        return add_nested_repository(index, repo_path_text, checked);
    if (st.type() != fs::file_type::not_found && !ec) {
        const int rc = git_index_add_bypath(index, checked.c_str());
        if (rc < 0) return git_fail(rc);
    } else {
        const int rc = git_index_remove_bypath(index, checked.c_str());
        if (rc < 0 && rc != GIT_ENOTFOUND) return git_fail(rc);
        git_error_clear();
    }
    return {};
}

// Resets one checked path of `index` (not written) to its entry in `tree` (none: removes it).
Status unstage_into(git_index* index, git_tree* tree, const std::string& checked) {
    // The entry is reset by hand: libgit2's reset reads its paths as patterns, and a file
    // named "a[1].txt" must not touch "a1.txt".
    git_tree_entry* raw_entry = nullptr;
    int rc = tree ? git_tree_entry_bypath(&raw_entry, tree, checked.c_str()) : GIT_ENOTFOUND;
    TreeEntryPtr entry(raw_entry);
    git_error_clear();
    // A file, a link or a submodule (its commit) in HEAD gets HEAD's entry back; removing a
    // submodule's entry instead would make the next commit delete it.
    const git_object_t type = rc == 0 ? git_tree_entry_type(entry.get()) : GIT_OBJECT_INVALID;
    if (type == GIT_OBJECT_BLOB || type == GIT_OBJECT_COMMIT) {
        git_index_entry ie{};
        ie.path = checked.c_str();
        ie.mode = static_cast<uint32_t>(git_tree_entry_filemode(entry.get()));
        git_oid_cpy(&ie.id, git_tree_entry_id(entry.get()));
        // An entry that holds HEAD's content already stays as it is, stat data and all, so status
        // needs no re-hash. Added again, libgit2 would take its stat data as just read from the
        // file and never check it when writing: a change git sees only by content would be hidden.
        // (HEAD's entry is content in the index, never an intent to add it: such an entry goes.)
        if (const git_index_entry* cur = git_index_get_bypath(index, checked.c_str(), 0);
            cur && git_oid_equal(&cur->id, &ie.id) && cur->mode == ie.mode &&
            (cur->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) == 0)
            return {};
        git_index_conflict_remove(index, checked.c_str());
        git_error_clear();
        rc = git_index_add(index, &ie);
        if (rc < 0) return git_fail(rc);
    } else {
        rc = git_index_remove_bypath(index, checked.c_str());
        if (rc < 0 && rc != GIT_ENOTFOUND) return git_fail(rc);
        git_error_clear();
    }
    return {};
}

// The paths checked as repository paths, in order; the first that is not one fails.
Result<std::vector<std::string>> checked_paths(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths) {
        auto checked = repo_path(path);
        if (!checked) return std::unexpected(checked.error());
        out.push_back(std::move(*checked));
    }
    return out;
}

} // namespace

Status stage_files(const std::string& repo_path_text, const std::vector<std::string>& paths) {
    auto checked = checked_paths(paths);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    for (const std::string& path : *checked)
        if (auto ok = stage_into(repo_path_text, index->get(), path); !ok) return ok;
    return write_index(index->get());
}

namespace {

// Stages an untracked folder libgit2 lists whole because it holds a .git. A repository of its
// own is staged as the commit it has checked out; a folder whose .git holds none (a file that
// points nowhere, an empty .git folder) is an ordinary one to git, so its files are staged.
Status stage_untracked_folder(git_index* index, const fs::path& root, const std::string& rel) {
    git_repository* repo = git_index_owner(index);
    if (holds_own_repository((root / rel).string())) return add_nested_repository(index, root, rel);
    std::error_code ec;
    fs::directory_iterator it(root / rel, ec);
    if (ec) return std::unexpected(file_system_error(ec.value(), "metadata", (root / rel).string()));
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == ".git") continue;
        const std::string child = rel + "/" + name;
        const bool is_dir = it->symlink_status(ec).type() == fs::file_type::directory;
        if (is_ignored_path(repo, is_dir ? child + "/" : child)) continue;
        if (is_dir) {
            if (auto ok = stage_untracked_folder(index, root, child); !ok) return ok;
        } else if (const int rc = git_index_add_bypath(index, child.c_str()); rc < 0) {
            return git_fail(rc);
        }
    }
    if (ec) return std::unexpected(file_system_error(ec.value(), "metadata", (root / rel).string()));
    return {};
}

Status stage_all_once(const std::string& repo_path_text) {
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    // The changed paths, as libgit2's add-all finds them, but without loading any file's
    // content: add-all reads each changed file through a memory map to look for binary data,
    // and a file another program cuts short meanwhile makes that read a crash (SIGBUS).
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    opts.flags = GIT_DIFF_INCLUDE_TYPECHANGE | GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_RECURSE_UNTRACKED_DIRS |
                 GIT_DIFF_SKIP_BINARY_CHECK;
    git_diff* raw_diff = nullptr;
    int rc = git_diff_index_to_workdir(&raw_diff, repo->get(), index->get(), &opts);
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    const std::size_t count = git_diff_num_deltas(diff.get());
    for (std::size_t i = 0; i < count; ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        // A file a sparse checkout keeps out of the work tree is not deleted.
        if (delta->status == GIT_DELTA_DELETED &&
            is_left_out(repo->get(), index->get(), delta->old_file.path))
            continue;
        const std::string_view path = delta->new_file.path;
        if (delta->status == GIT_DELTA_UNTRACKED && path.ends_with('/')) {
            auto ok = stage_untracked_folder(index->get(), repo_path_text,
                                             std::string(path.substr(0, path.size() - 1)));
            if (!ok) return ok;
            continue;
        }
        rc = (delta->new_file.flags & GIT_DIFF_FLAG_EXISTS) == 0
                 ? git_index_remove_bypath(index->get(), delta->old_file.path)
                 : git_index_add_bypath(index->get(), delta->new_file.path);
        if (rc < 0) return git_fail(rc);
    }
    return write_index(index->get());
}

} // namespace

Status stage_all(const std::string& repo_path_text) {
    // A file rewritten while it is read fails the attempt, which wrote nothing: another program
    // busy in the work tree is no reason to refuse, so staging starts over from the index on
    // disk. Only a file that changes at every attempt stops it.
    constexpr int ATTEMPTS = 20;
    for (int attempt = 1;; ++attempt) {
        Status done = stage_all_once(repo_path_text);
        if (done || attempt == ATTEMPTS || !is_changed_while_read_error(done.error())) return done;
    }
}

Status unstage_files(const std::string& repo_path_text, const std::vector<std::string>& paths) {
    auto checked = checked_paths(paths);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    TreePtr tree = head_tree(repo->get());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    for (const std::string& path : *checked)
        if (auto ok = unstage_into(index->get(), tree.get(), path); !ok) return ok;
    return write_index(index->get());
}

Status unstage_all(const std::string& repo_path_text) {
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    TreePtr tree = head_tree(repo->get());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    // Every path where the index differs from HEAD, each reset as one path is: libgit2's reset
    // splits a type change into a deletion and an addition and then removes the path, leaving a
    // staged deletion where git gives back HEAD's entry.
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    opts.flags = GIT_DIFF_INCLUDE_TYPECHANGE;
    git_diff* raw_diff = nullptr;
    int rc = git_diff_tree_to_index(&raw_diff, repo->get(), tree.get(), index->get(), &opts);
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    const std::size_t count = git_diff_num_deltas(diff.get());
    std::vector<std::string> paths;
    paths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const git_diff_delta* delta = git_diff_get_delta(diff.get(), i);
        paths.emplace_back(delta->new_file.path ? delta->new_file.path : delta->old_file.path);
    }
    diff.reset();
    for (const std::string& path : paths)
        if (auto ok = unstage_into(index->get(), tree.get(), path); !ok) return ok;
    return write_index(index->get());
}

Status remove_file(const std::string& repo_path_text, const std::string& path) {
    auto checked = repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    if (auto ok = check_work_tree_path(repo_path_text, *checked, index->get()); !ok) return ok;
    // Nothing is deleted while another git holds the index it would then fail to write.
    if (auto unlocked = check_index_unlocked(repo->get()); !unlocked) return unlocked;
    const fs::path full = fs::path(repo_path_text) / *checked;
    std::error_code ec;
    const auto type = fs::symlink_status(full, ec).type();
    if (type == fs::file_type::directory)
        return fail("'" + utf8::visible(*checked) + "' is a folder; only a file is deleted");
    if (type != fs::file_type::not_found && !ec) {
        fs::remove(full, ec);
        if (ec) return std::unexpected(file_system_error(ec.value(), "remove file", full.string()));
    }
    // Gone from the work tree, the path is staged as git stages it: its entry and its stages leave.
    if (auto ok = stage_into(repo_path_text, index->get(), *checked); !ok) return ok;
    return write_index(index->get());
}

namespace {

// A submodule is restored as `git restore --recurse-submodules` restores it: its checkout goes
// back to the commit HEAD records (the index's without a commit), its tracked files with it, and
// the index takes HEAD's entry again; files it does not track stay. libgit2's checkout leaves a
// submodule's checkout as it is.
Status restore_submodule(const std::string& repo_path_text, const std::string& rel, bool has_head) {
    std::vector<std::string> args = {"--literal-pathspecs", "restore"};
    if (has_head) args.insert(args.end(), {"--source=HEAD", "--staged"});
    args.insert(args.end(), {"--worktree", "--recurse-submodules", "--", rel});
    auto out = run_git(repo_path_text, args);
    if (!out) return std::unexpected(run_failure(out.error(), "run git restore"));
    if (out->exit_code != 0) return std::unexpected(git_run_failure("git restore", *out, repo_path_text));
    return {};
}

// Whether `rel` is as a discard leaves it: the work tree's file as the index has it, and the
// index's entry as HEAD's when there is a HEAD. The checkout writes the file first and the
// index last, where it only refreshes the file's stat data when nothing was staged: a disk that
// filled up may refuse that write after the file came back.
bool is_restored(const std::string& repo_path_text, const std::string& rel, bool has_head) {
    auto repo = open_repository(repo_path_text);
    if (!repo) return false;
    unsigned int flags = 0;
    const int rc = git_status_file(&flags, repo->get(), rel.c_str());
    git_error_clear();
    if (rc < 0) return false;
    const unsigned int index_flags = GIT_STATUS_INDEX_NEW | GIT_STATUS_INDEX_MODIFIED |
                                     GIT_STATUS_INDEX_DELETED | GIT_STATUS_INDEX_RENAMED |
                                     GIT_STATUS_INDEX_TYPECHANGE;
    return (has_head ? flags : flags & ~index_flags) == GIT_STATUS_CURRENT;
}

} // namespace

Status discard_file(const std::string& repo_path_text, const std::string& path) {
    auto checked = repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto spec = pathspec(*checked);
    if (!spec) return std::unexpected(spec.error());
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    if (detail::records_submodule(repo->get(), *checked)) {
        const bool has_head = head_tree(repo->get()) != nullptr;
        return restore_submodule(repo_path_text, *checked, has_head);
    }
    git_error_clear();
    // The checkout writes the file first and the index last: a held lock must stop it before.
    if (auto unlocked = check_index_unlocked(repo->get()); !unlocked) return unlocked;
    if (auto index = repo_index(repo->get());
        index && is_left_out(repo->get(), index->get(), checked->c_str()))
        return std::unexpected(left_out_refusal(*checked, "restored"));
    git_error_clear();
    git_reference* raw_head = nullptr;
    int rc = git_repository_head(&raw_head, repo->get());
    ReferencePtr head(raw_head);
    const bool has_head = rc == 0;
    git_error_clear();
    if (auto link = linked_leading_folder(repo_path_text, *checked)) {
        // Writing through a folder the user replaced by a link would change a file elsewhere.
        // Git replaces the link with a real folder, which is only right when there is a
        // version to restore; otherwise nothing is touched.
        if (!has_restorable_version(repo->get(), has_head, *checked)) {
            return fail("'" + *checked + "' is beyond a symbolic link");
        }
        std::error_code ec;
        const fs::path link_path = fs::path(repo_path_text) / *link;
        fs::remove(link_path, ec);
        if (ec) return std::unexpected(file_system_error(ec.value(), "remove file", link_path.string()));
    }
    git_checkout_options opts;
    git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
    opts.checkout_strategy = GIT_CHECKOUT_FORCE;
    // The path is a file name, never a pattern: its pattern characters are escaped. (libgit2's
    // checkout misses some exact paths, "b\c" among them, when told not to match patterns.)
    PathList paths({escape_pattern(*spec)});
    opts.paths = *paths.get();
    if (has_head) {
        head.reset();
        rc = git_checkout_head(repo->get(), &opts);
    } else {
        rc = git_checkout_index(repo->get(), nullptr, &opts);
    }
    if (rc < 0) {
        Error failed = last_error(rc);
        if (is_restored(repo_path_text, *checked, has_head)) return {};
        return std::unexpected(std::move(failed));
    }
    return {};
}

Status discard_rename(const std::string& repo_path_text, const std::string& old_path,
                      const std::string& new_path) {
    // The old path comes back from HEAD (or the index); the new one leaves the index and the
    // work tree. Staged, HEAD has no version of it and the checkout removes it; renamed in the
    // work tree only, it is an untracked file.
    if (auto ok = discard_file(repo_path_text, old_path); !ok) return ok;
    if (auto ok = discard_file(repo_path_text, new_path); !ok) return ok;
    auto checked = repo_path(new_path);
    if (!checked) return std::unexpected(checked.error());
    std::error_code ec;
    if (fs::symlink_status(fs::path(repo_path_text) / *checked, ec).type() == fs::file_type::not_found)
        return {};
    return delete_untracked(repo_path_text, new_path);
}

namespace {

bool is_tracked(git_index* index, const std::string& rel) {
    size_t pos = 0;
    const bool found = git_index_find(&pos, index, rel.c_str()) == 0;
    git_error_clear();
    return found;
}

bool holds_tracked_files(git_index* index, const std::string& rel_folder) {
    size_t pos = 0;
    const bool found = git_index_find_prefix(&pos, index, (rel_folder + "/").c_str()) == 0;
    git_error_clear();
    return found;
}

// What deleting the untracked content of a folder removes, found before anything is removed.
struct DeletePlan {
    std::vector<fs::path> files;         // untracked files and links
    std::vector<fs::path> repositories;  // untracked folders holding a repository of their own
    std::vector<fs::path> dead_git_folders; // .git folders that hold no repository
    std::vector<fs::path> folders;       // removed when they end up empty, deepest first
};

class UntrackedWalk {
public:
    UntrackedWalk(git_repository* repo, git_index* index, fs::path root, bool keep_ignored)
        : repo_(repo), index_(index), root_(std::move(root)), keep_ignored_(keep_ignored) {}

    // Tracked files stay, and so do ignored ones unless the user named an ignored folder:
    // like `git clean -d`, only what the status list shows as untracked goes.
    Status plan_folder(const std::string& rel, DeletePlan& plan) {
        std::error_code ec;
        fs::directory_iterator it(root_ / rel, ec);
        if (ec) return std::unexpected(file_system_error(ec.value(), "metadata", (root_ / rel).string()));
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            const std::string child = rel + "/" + it->path().filename().string();
            const auto type = it->symlink_status(ec).type();
            if (it->path().filename() == ".git") {
                // The .git of a folder that holds no repository (one that points nowhere) goes
                // with the folder, as git clean takes it.
                (type == fs::file_type::directory ? plan.dead_git_folders : plan.files)
                    .push_back(it->path());
            } else if (type == fs::file_type::directory) {
                if (is_tracked(index_, child)) continue;  // a submodule
                if (holds_own_repository(it->path().string())) {
                    if (!ignored(child + "/")) plan.repositories.push_back(it->path());
                    continue;
                }
                if (!holds_tracked_files(index_, child) && ignored(child + "/")) continue;
                if (auto ok = plan_folder(child, plan); !ok) return ok;
            } else if (!is_tracked(index_, child) && !ignored(child)) {
                plan.files.push_back(it->path());
            }
        }
        if (ec) return std::unexpected(file_system_error(ec.value(), "metadata", (root_ / rel).string()));
        plan.folders.push_back(root_ / rel);
        return {};
    }

private:
    bool ignored(const std::string& rel) const { return keep_ignored_ && is_ignored_path(repo_, rel); }

    git_repository* repo_;
    git_index* index_;
    fs::path root_;
    bool keep_ignored_;
};

Status remove_planned(const DeletePlan& plan) {
    std::error_code ec;
    for (const fs::path& file : plan.files) {
        fs::remove(file, ec);
        if (ec) return std::unexpected(file_system_error(ec.value(), "remove file", file.string()));
    }
    for (const auto* whole : {&plan.repositories, &plan.dead_git_folders})
        for (const fs::path& dir : *whole) {
            fs::remove_all(dir, ec);
            if (ec)
                return std::unexpected(file_system_error(ec.value(), "remove dir", dir.string()));
        }
    for (const fs::path& dir : plan.folders) {
        // Only emptied folders go; one that still holds tracked or ignored files stays.
        if (fs::is_empty(dir, ec) && !ec) fs::remove(dir, ec);
        if (ec) return std::unexpected(file_system_error(ec.value(), "remove dir", dir.string()));
    }
    return {};
}

} // namespace

Status delete_untracked(const std::string& repo_path_text, const std::string& path,
                        bool delete_nested_repository) {
    auto checked = repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    if (*checked == ".git" || checked->rfind(".git/", 0) == 0) {
        return fail("refusing to delete " + *checked + " inside the repository's own .git folder");
    }
    const fs::path root(repo_path_text);
    const fs::path full = root / *checked;
    const std::string full_text = full.string();
    std::error_code ec;
    const auto st = fs::symlink_status(full, ec);
    if (ec || st.type() == fs::file_type::not_found) {
        const int err = ec ? ec.value() : ENOENT;
        return std::unexpected(file_system_error(err, "metadata", full_text));
    }
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    auto index = repo_index(repo->get());
    if (!index) return std::unexpected(index.error());
    // Never through a linked folder (it could lead anywhere) nor into a submodule.
    if (auto ok = check_work_tree_path(repo_path_text, *checked, index->get()); !ok) return ok;
    if (is_tracked(index->get(), *checked)) {
        return fail("'" + *checked + "' is tracked; only untracked files are deleted");
    }
    DeletePlan plan;
    if (st.type() == fs::file_type::directory) {
        if (holds_own_repository(full_text)) {
            plan.repositories.push_back(full);
        } else {
            UntrackedWalk walk(repo->get(), index->get(), root, !is_ignored_path(repo->get(), *checked + "/"));
            if (auto ok = walk.plan_folder(*checked, plan); !ok) return ok;
        }
        if (!delete_nested_repository && !plan.repositories.empty()) {
            return fail("folder " + full_text + " holds a Git repository of its own; confirm again to delete it",
                        NESTED_REPOSITORY_KIND);
        }
    } else {
        plan.files.push_back(full);
    }
    return remove_planned(plan);
}

Result<std::pair<OptionalText, OptionalText>> read_head_and_index_contents(const RepoHandle& handle,
                                                                           const std::string& path) {
    return read_head_and_index(handle, path, true);
}

Result<std::pair<OptionalText, OptionalText>> read_head_and_index_bytes(const RepoHandle& handle,
                                                                        const std::string& path) {
    return read_head_and_index(handle, path, false);
}

} // namespace nubex::git
