#include "git/detail/changes_in_the_way.h"

#include "core/utf8.h"
#include "git/detail/git_work_tree.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/work_tree.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace nubex::git::detail {

namespace {

// "a", "a and b", "a, b and c"; past five names, "a, b, c, d, e and 3 more files".
std::string file_list(const std::vector<std::string>& paths) {
    constexpr std::size_t NAMED = 5;
    const std::size_t named = std::min(paths.size(), NAMED);
    std::string files;
    for (std::size_t i = 0; i < named; ++i) {
        if (i > 0) files += i + 1 == named && paths.size() <= NAMED ? " and " : ", ";
        files += paths[i];
    }
    if (paths.size() > NAMED)
        files += " and " + std::to_string(paths.size() - NAMED) + " more files";
    return files;
}

// Collects, as they are shown, the paths whose local state a checkout would overwrite: a path
// HEAD's side does not have is an untracked file.
int collect_checkout_conflict(git_checkout_notify_t, const char* path,
                              const git_diff_file* baseline, const git_diff_file*,
                              const git_diff_file*, void* payload) noexcept {
    try {
        if (!path) return 0;
        auto* files = static_cast<InTheWay*>(payload);
        (baseline ? files->changed : files->untracked).push_back(utf8::visible(path));
        return 0;
    } catch (...) {
        return -1;
    }
}

// What a checkout wrote before it stopped: whether it began writing (libgit2 reports a start
// with no path after its analysis, which refuses what is in the way before anything is written),
// and the paths it finished.
struct CheckoutWritten {
    bool began = false;
    std::vector<std::string> done;
};

void collect_checkout_progress(const char* path, size_t, size_t, void* payload) noexcept {
    try {
        auto* written = static_cast<CheckoutWritten*>(payload);
        written->began = true;
        if (path) written->done.push_back(utf8::visible(path));
    } catch (...) {
    }
}

// A checkout that stopped after it began writing (a disk that filled up, say) leaves the work
// tree partly switched, as git leaves it: `failed` says so, with the files it changed and how to
// finish or undo it.
Error stopped_part_way(git_repository* repo, Error failed, const std::string& action,
                       const CheckoutWritten& written) {
    // A full disk lets the file being written be made and refuses its content; a read-only one
    // refuses the file itself.
    std::optional<std::string> short_file;
    if (is_out_of_space(failed))
        if (auto path = failed_path(failed)) {
            const char* root = git_repository_workdir(repo); // ends in "/"
            short_file = root && path->starts_with(root) ? path->substr(std::strlen(root)) : *path;
        }
    if (!written.began || (written.done.empty() && !short_file)) return failed;
    std::string what = written.done.empty() ? "it" : "it had changed " + file_list(written.done);
    if (short_file)
        what += std::string(written.done.empty() ? "" : " and") + " wrote part of " +
                utf8::visible(*short_file);
    const std::string text = failed.message() + " " + action + " stopped part-way: " + what +
                             ". Do it again to finish it, or restore what it changed to undo it.";
    return std::move(failed).context(text);
}

// A path as git writes it in its messages: C-quoted ("\"a\\tb\"", octal escapes for other
// bytes) when it holds unusual bytes, else as it is.
std::string unquoted(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    std::string out;
    const std::size_t last = text.size() - 1; // the closing quote
    for (std::size_t i = 1; i < last; ++i) {
        if (text[i] != '\\' || i + 1 >= last) {
            out += text[i];
            continue;
        }
        std::size_t j = i + 1;
        if (text[j] >= '0' && text[j] <= '7') {
            int value = 0;
            for (int digits = 0; digits < 3 && j < last && text[j] >= '0' && text[j] <= '7';
                 ++digits, ++j)
                value = value * 8 + (text[j] - '0');
            out += static_cast<char>(value);
            i = j - 1;
            continue;
        }
        i = j;
        switch (text[j]) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'v':
            out += '\v';
            break;
        default:
            out += text[j];
            break;
        }
    }
    return out;
}

// The path in git's one-file refusals of a merge-like reset (git merge --abort, git reset
// --merge), which quote it as it is:
//   error: Entry 'a.txt' not uptodate. Cannot merge.
//   error: Entry 'a.txt' would be overwritten by merge. Cannot merge.
//   error: Untracked working tree file 'b.txt' would be overwritten by merge.
std::optional<std::string_view> quoted_path(std::string_view line, std::string_view before,
                                            std::string_view after) {
    if (line.size() <= before.size() + after.size() || !line.starts_with(before) ||
        !line.ends_with(after))
        return std::nullopt;
    return line.substr(before.size(), line.size() - before.size() - after.size());
}

std::string_view without_prefix(std::string_view line) {
    for (const std::string_view prefix : {"error: ", "fatal: "})
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return line;
}

} // namespace

Error overwrite_refusal(const std::string& action, const InTheWay& files, std::string_view verb) {
    std::string text;
    if (!files.changed.empty())
        text = action + " would " + std::string(verb) + " your changes to " +
               file_list(files.changed) + ". Commit or stash them first.";
    if (!files.untracked.empty()) {
        const bool one = files.untracked.size() == 1;
        if (!text.empty()) text += " ";
        text += action + " would " + std::string(verb) + " the untracked " +
                (one ? "file " : "files ") + file_list(files.untracked) + ". Move or remove " +
                (one ? "it" : "them") + " first.";
    }
    return Error(std::move(text));
}

Error uncommitted_changes_refusal(const std::string& action,
                                  const std::vector<std::string>& changed) {
    return Error(action + " needs your changes to " + file_list(changed) +
                 " committed or stashed first.");
}

std::optional<Error> changed_files_refusal(git_repository* repo, const std::string& action,
                                           bool work_tree_only) {
    if (work_tree_only && index_has_conflicts(repo)) return std::nullopt;
    auto changed = changed_tracked_files(repo, work_tree_only);
    git_error_clear();
    if (!changed || changed->empty()) return std::nullopt;
    return uncommitted_changes_refusal(action, *changed);
}

bool index_has_conflicts(git_repository* repo) {
    auto index = repo_index(repo);
    git_error_clear();
    return index && git_index_has_conflicts(index->get());
}

Result<std::vector<std::string>> changed_tracked_files(git_repository* repo, bool work_tree_only) {
    git_status_options opts;
    git_status_options_init(&opts, GIT_STATUS_OPTIONS_VERSION);
    opts.show = work_tree_only ? GIT_STATUS_SHOW_WORKDIR_ONLY : GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    opts.flags = GIT_STATUS_OPT_SORT_CASE_SENSITIVELY;
    git_status_list* raw = nullptr;
    const int rc = git_status_list_new(&raw, repo, &opts);
    StatusListPtr list(raw);
    if (rc < 0) return git_fail(rc);
    IndexPtr index = repo_index(repo).value_or(nullptr);
    std::vector<std::string> paths;
    const std::size_t count = git_status_list_entrycount(list.get());
    for (std::size_t i = 0; i < count; ++i) {
        const git_status_entry* entry = git_status_byindex(list.get(), i);
        if (is_left_out_deletion(repo, index.get(), *entry)) continue;
        const git_diff_delta* delta =
            entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
        if (!delta) continue;
        const char* path = delta->new_file.path ? delta->new_file.path : delta->old_file.path;
        if (path) paths.push_back(utf8::visible(path));
    }
    return paths;
}

Result<std::vector<std::string>> untracked_files_in_the_way_of(git_repository* repo,
                                                               git_tree* tree) {
    git_status_options opts;
    git_status_options_init(&opts, GIT_STATUS_OPTIONS_VERSION);
    opts.show = GIT_STATUS_SHOW_WORKDIR_ONLY;
    opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                 GIT_STATUS_OPT_SORT_CASE_SENSITIVELY;
    git_status_list* raw = nullptr;
    const int rc = git_status_list_new(&raw, repo, &opts);
    StatusListPtr list(raw);
    if (rc < 0) return git_fail(rc);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
        const git_status_entry* entry = git_status_byindex(list.get(), i);
        if (entry->status != GIT_STATUS_WT_NEW || !entry->index_to_workdir) continue;
        const std::string path = entry->index_to_workdir->new_file.path;
        // The file itself, or a file of the tree where one of its folders is.
        for (std::size_t end = path.size(); end != std::string::npos && end > 0;
             end = path.rfind('/', end - 1)) {
            git_tree_entry* raw_entry = nullptr;
            const int found = git_tree_entry_bypath(&raw_entry, tree, path.substr(0, end).c_str());
            TreeEntryPtr held(raw_entry);
            if (found == 0 &&
                (end == path.size() || git_tree_entry_type(held.get()) != GIT_OBJECT_TREE)) {
                paths.push_back(utf8::visible(path));
                break;
            }
        }
    }
    git_error_clear();
    return paths;
}

Result<InTheWay> changes_in_the_way_of(git_repository* repo, git_index* merged) {
    auto commit = head_commit(repo);
    if (!commit) return std::unexpected(commit.error());
    git_tree* raw_tree = nullptr;
    int rc = git_commit_tree(&raw_tree, commit->get());
    TreePtr head(raw_tree);
    if (rc < 0) return git_fail(rc);
    // What the merge touches: the paths it changes against HEAD and those it leaves conflicted.
    git_diff* raw_diff = nullptr;
    rc = git_diff_tree_to_index(&raw_diff, repo, head.get(), merged, nullptr);
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    std::set<std::string> touched;
    for (std::size_t i = 0; i < git_diff_num_deltas(diff.get()); ++i)
        touched.insert(git_diff_get_delta(diff.get(), i)->new_file.path);
    for (std::size_t i = 0; i < git_index_entrycount(merged); ++i) {
        const git_index_entry* e = git_index_get_byindex(merged, i);
        if (GIT_INDEX_ENTRY_STAGE(e) > 0) touched.insert(e->path);
    }
    InTheWay files;
    if (touched.empty()) return files;
    auto index = repo_index(repo);
    if (!index) return std::unexpected(index.error());
    std::vector<std::string> paths(touched.begin(), touched.end());
    PathList pathspec(paths);
    git_status_options opts;
    git_status_options_init(&opts, GIT_STATUS_OPTIONS_VERSION);
    opts.show = GIT_STATUS_SHOW_INDEX_AND_WORKDIR;
    opts.flags = GIT_STATUS_OPT_INCLUDE_UNTRACKED | GIT_STATUS_OPT_RECURSE_UNTRACKED_DIRS |
                 GIT_STATUS_OPT_DISABLE_PATHSPEC_MATCH | GIT_STATUS_OPT_SORT_CASE_SENSITIVELY;
    opts.pathspec = *pathspec.get();
    git_status_list* raw_list = nullptr;
    rc = git_status_list_new(&raw_list, repo, &opts);
    StatusListPtr list(raw_list);
    if (rc < 0) return git_fail(rc);
    constexpr unsigned WORK_TREE = GIT_STATUS_WT_MODIFIED | GIT_STATUS_WT_DELETED |
                                   GIT_STATUS_WT_TYPECHANGE | GIT_STATUS_WT_RENAMED;
    for (std::size_t i = 0; i < git_status_list_entrycount(list.get()); ++i) {
        const git_status_entry* entry = git_status_byindex(list.get(), i);
        if (is_left_out_deletion(repo, index->get(), *entry)) continue;
        const git_diff_delta* delta =
            entry->index_to_workdir ? entry->index_to_workdir : entry->head_to_index;
        if (!delta || !delta->new_file.path) continue;
        const char* path = delta->new_file.path;
        if (entry->status == GIT_STATUS_WT_NEW) {
            files.untracked.push_back(utf8::visible(path));
            continue;
        }
        // A staged change that is the merge's own result is no loss.
        bool in_the_way = (entry->status & WORK_TREE) != 0;
        if (!in_the_way && entry->status != GIT_STATUS_CURRENT) {
            const git_index_entry* ours = git_index_get_bypath(index->get(), path, 0);
            const git_index_entry* result = git_index_get_bypath(merged, path, 0);
            in_the_way = !ours || !result
                             ? ours != result
                             : !git_oid_equal(&ours->id, &result->id) || ours->mode != result->mode;
        }
        if (in_the_way) files.changed.push_back(utf8::visible(path));
    }
    git_error_clear();
    return files;
}

Status checkout_naming_changes(git_repository* repo, const git_object* target,
                               const std::string& action, const std::string& context,
                               unsigned extra_strategy) {
    const bool dry_run = extra_strategy & GIT_CHECKOUT_DRY_RUN;
    if (!dry_run && work_tree_needs_git(repo))
        return checkout_with_git(repo, target, action, context);
    // The checkout writes the files first and the index last: another Git process that holds
    // the index must stop it before it writes anything, as it stops git.
    if (!dry_run)
        if (auto unlocked = check_index_unlocked(repo); !unlocked) return unlocked;
    git_checkout_options opts;
    git_checkout_options_init(&opts, GIT_CHECKOUT_OPTIONS_VERSION);
    opts.checkout_strategy = GIT_CHECKOUT_SAFE | extra_strategy;
    InTheWay in_the_way;
    opts.notify_flags = GIT_CHECKOUT_NOTIFY_CONFLICT;
    opts.notify_cb = collect_checkout_conflict;
    opts.notify_payload = &in_the_way;
    CheckoutWritten written;
    opts.progress_cb = collect_checkout_progress;
    opts.progress_payload = &written;
    const int rc = git_checkout_tree(repo, target, &opts);
    if (rc == GIT_ECONFLICT && !in_the_way.empty()) {
        git_error_clear();
        return std::unexpected(overwrite_refusal(action, in_the_way));
    }
    if (rc < 0) {
        Error failed = last_error(rc);
        if (!context.empty()) failed = in_context(std::move(failed), context);
        return std::unexpected(stopped_part_way(repo, std::move(failed), action, written));
    }
    return {};
}

std::optional<Error> refusal_in_git_output(const std::string& repo_path, const std::string& action,
                                           const std::string& output) {
    // git lists the files after a line that says what they are, one per line after a tab:
    //   error: Your local changes to the following files would be overwritten by merge:
    //   error: The following untracked working tree files would be removed by checkout:
    // A stash's untracked files meet a file of the same name as "<path> already exists, no
    // checkout". Some refusals name no file: "cannot rebase: You have unstaged changes.",
    // "cannot pull with rebase: Your index contains uncommitted changes."
    InTheWay files;
    std::string verb = "overwrite";
    std::vector<std::string>* listing = nullptr;
    bool names_no_file = false;
    bool unstaged_only = false;
    std::string_view rest = output;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view raw = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (listing && raw.starts_with('\t')) {
            listing->push_back(utf8::visible(unquoted(raw.substr(1))));
            continue;
        }
        listing = nullptr;
        const std::string_view line = without_prefix(raw);
        const bool changes =
            line.starts_with("Your local changes to the following files would be ");
        const bool untracked =
            line.starts_with("The following untracked working tree files would be ");
        if (changes || untracked) {
            listing = changes ? &files.changed : &files.untracked;
            if (line.find("would be removed") != std::string_view::npos) verb = "remove";
        } else if (constexpr std::string_view EXISTS = " already exists, no checkout";
                   line.ends_with(EXISTS)) {
            files.untracked.push_back(
                utf8::visible(unquoted(line.substr(0, line.size() - EXISTS.size()))));
        } else if (auto changed = quoted_path(line, "Entry '", "' not uptodate. Cannot merge.")) {
            files.changed.push_back(utf8::visible(*changed));
        } else if (auto kept = quoted_path(line, "Entry '",
                                           "' would be overwritten by merge. Cannot merge.")) {
            files.changed.push_back(utf8::visible(*kept));
        } else if (auto untracked = quoted_path(line, "Untracked working tree file '",
                                                "' would be overwritten by merge.")) {
            files.untracked.push_back(utf8::visible(*untracked));
        } else if (auto removed = quoted_path(line, "Untracked working tree file '",
                                              "' would be removed by merge.")) {
            files.untracked.push_back(utf8::visible(*removed));
            verb = "remove";
        } else if (line.find("You have unstaged changes.") != std::string_view::npos ||
                   line.find("Your index contains uncommitted changes.") !=
                       std::string_view::npos) {
            names_no_file = true;
        } else if (line.starts_with("You must edit all merge conflicts and then")) {
            // git rebase --continue over unstaged changes, conflicts or not.
            names_no_file = unstaged_only = true;
        }
    }
    if (!files.empty()) return overwrite_refusal(action, files, verb);
    if (!names_no_file) return std::nullopt;
    auto repo = open_repository(repo_path);
    if (!repo) return std::nullopt;
    return changed_files_refusal(repo->get(), action, unstaged_only);
}

} // namespace nubex::git::detail
