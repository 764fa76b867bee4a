#include "git/file_diff.h"

#include "git/detail/renames.h"
#include "git/detail/git_work_tree.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/submodule.h"
#include "git/repository.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace nubex::git {

using namespace detail;

bool is_binary_text(std::string_view bytes) {
    return bytes.substr(0, BINARY_PROBE_BYTES).find('\0') != std::string_view::npos;
}

namespace diff {

namespace {

TreePtr head_tree_or_none(git_repository* repo) {
    CommitPtr head = head_commit_or_none(repo);
    git_error_clear();
    if (!head) return nullptr;
    git_tree* raw = nullptr;
    if (git_commit_tree(&raw, head.get()) < 0) {
        git_error_clear();
        return nullptr;
    }
    return TreePtr(raw);
}

} // namespace

Result<OptionalText> tree_file_text(git_repository* repo, git_tree* tree, const std::string& path) {
    if (!tree) return OptionalText();
    git_tree_entry* raw_entry = nullptr;
    int rc = git_tree_entry_bypath(&raw_entry, tree, path.c_str());
    TreeEntryPtr entry(raw_entry);
    if (rc < 0) {
        git_error_clear();
        return OptionalText();
    }
    if (git_tree_entry_filemode(entry.get()) == GIT_FILEMODE_COMMIT)
        return OptionalText(subproject_commit_text(*git_tree_entry_id(entry.get())));
    git_blob* raw_blob = nullptr;
    rc = git_blob_lookup(&raw_blob, repo, git_tree_entry_id(entry.get()));
    BlobPtr blob(raw_blob);
    if (rc < 0) return git_fail(rc);
    return OptionalText(std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                    static_cast<size_t>(git_blob_rawsize(blob.get()))));
}

Result<OptionalText> head_file_text(git_repository* repo, const std::string& path) {
    TreePtr tree = head_tree_or_none(repo);
    return tree_file_text(repo, tree.get(), path);
}

Result<OptionalText> index_file_text(git_repository* repo, const std::string& path) {
    auto index = repo_index(repo);
    if (!index) return std::unexpected(index.error());
    const git_index_entry* e = git_index_get_bypath(index->get(), path.c_str(), 0);
    if (!e) return OptionalText();
    if (e->mode == GIT_FILEMODE_COMMIT) return OptionalText(subproject_commit_text(e->id));
    git_blob* raw_blob = nullptr;
    const int rc = git_blob_lookup(&raw_blob, repo, &e->id);
    BlobPtr blob(raw_blob);
    if (rc < 0) return git_fail(rc);
    return OptionalText(std::string(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                                    static_cast<size_t>(git_blob_rawsize(blob.get()))));
}

Result<OptionalText> workdir_file_text(git_repository* repo, const std::string& path) {
    const char* workdir = git_repository_workdir(repo);
    if (!workdir) return OptionalText();
    const std::string full = (std::filesystem::path(workdir) / path).string();
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return OptionalText();
        return std::unexpected(detail::file_system_error(errno, "read", full));
    }
    if (S_ISLNK(st.st_mode)) {
        // The link itself, as git stores it: its target path.
        std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(full.c_str(), target.data(), target.size());
        if (n < 0) return std::unexpected(detail::file_system_error(errno, "read", full));
        target.resize(static_cast<std::size_t>(n));
        return OptionalText(std::move(target));
    }
    if (S_ISDIR(st.st_mode)) {
        if (!detail::records_submodule(repo, path)) return OptionalText();
        const auto checkout = read_submodule_checkout(full, true);
        if (!checkout) return OptionalText();
        return OptionalText(subproject_commit_text(checkout->head, checkout->modified_content));
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) return std::unexpected(detail::file_system_error(errno, "read", full));
    std::ostringstream ss;
    ss << in.rdbuf();
    return OptionalText(ss.str());
}

namespace {

// Whether `path` is a symbolic link or a submodule in HEAD, the index or the work tree: its
// versions are then what git's diff shows of them, and the diffs are made from those.
bool is_link_or_submodule(git_repository* repo, const std::string& path) {
    const auto special = [](std::uint32_t mode) {
        return mode == GIT_FILEMODE_LINK || mode == GIT_FILEMODE_COMMIT;
    };
    bool found = false;
    if (const char* workdir = git_repository_workdir(repo)) {
        struct stat st {};
        const std::string full = (std::filesystem::path(workdir) / path).string();
        if (::lstat(full.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) found = true;
    }
    if (auto index = repo_index(repo)) {
        if (const git_index_entry* e = git_index_get_bypath(index->get(), path.c_str(), 0))
            found = found || special(e->mode);
    }
    git_error_clear();
    if (TreePtr tree = head_tree_or_none(repo)) {
        git_tree_entry* raw_entry = nullptr;
        if (git_tree_entry_bypath(&raw_entry, tree.get(), path.c_str()) == 0) {
            TreeEntryPtr entry(raw_entry);
            found = found || special(git_tree_entry_filemode(entry.get()));
        }
        git_error_clear();
    }
    return found;
}

bool marked_binary(git_repository* repo, const std::string& path) {
    const char* value = nullptr;
    const int rc = git_attr_get(&value, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "diff");
    git_error_clear();
    return rc == 0 && git_attr_value(value) == GIT_ATTR_VALUE_FALSE;
}

} // namespace

namespace {

struct Walk {
    std::vector<DiffHunk> hunks;
    std::optional<DiffHunk> open;
    FinalNewlineChange change = FinalNewlineChange::Same;

    void finish_open() {
        if (!open) return;
        finish_hunk(*open, change);
        hunks.push_back(std::move(*open));
        open.reset();
    }
};

int hunk_cb(const git_diff_delta*, const git_diff_hunk* hunk, void* payload) noexcept {
    try {
        auto* w = static_cast<Walk*>(payload);
        w->finish_open();
        DiffHunk h;
        h.old_start = static_cast<uint64_t>(hunk->old_start);
        h.old_count = static_cast<uint64_t>(hunk->old_lines);
        h.new_start = static_cast<uint64_t>(hunk->new_start);
        h.new_count = static_cast<uint64_t>(hunk->new_lines);
        w->open = std::move(h);
        return 0;
    } catch (...) {
        return -1;
    }
}

int line_cb(const git_diff_delta*, const git_diff_hunk*, const git_diff_line* line, void* payload) noexcept {
    try {
        auto* w = static_cast<Walk*>(payload);
        if (!w->open) return 0;
        DiffLineKind kind;
        switch (line->origin) {
        case GIT_DIFF_LINE_CONTEXT: kind = DiffLineKind::Context; break;
        case GIT_DIFF_LINE_ADDITION: kind = DiffLineKind::Added; break;
        case GIT_DIFF_LINE_DELETION: kind = DiffLineKind::Removed; break;
        case GIT_DIFF_LINE_CONTEXT_EOFNL:
        case GIT_DIFF_LINE_ADD_EOFNL:
        case GIT_DIFF_LINE_DEL_EOFNL:
            if (!w->open->lines.empty()) w->open->lines.back().no_newline = true;
            return 0;
        default: return 0;
        }
        // The line's own bytes, ending included: staging a hunk writes them back unchanged.
        w->open->lines.push_back(make_line(std::string_view(line->content, line->content_len), kind));
        return 0;
    } catch (...) {
        return -1;
    }
}

Result<std::vector<DiffHunk>> walk_diff(git_diff* diff, FinalNewlineChange change) {
    Walk w;
    w.change = change;
    const int rc = git_diff_foreach(diff, nullptr, nullptr, hunk_cb, line_cb, &w);
    if (rc < 0) return git_fail(rc);
    w.finish_open();
    return std::move(w.hunks);
}

} // namespace

namespace {

FinalNewlineChange change_between(const OptionalText& before, const OptionalText& after) {
    return (before && after) ? final_newline_change(*before, *after) : FinalNewlineChange::Same;
}

// Hunks of one side of the file's diff; `path` is already checked as a repository path.
Result<std::vector<DiffHunk>> diff_hunks(git_repository* repo, const std::string& path, DiffKind kind,
                                         FinalNewlineChange change) {
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    PathList spec({path});
    opts.pathspec = *spec.get();
    opts.context_lines = 3;
    // The path is the file's name, never a pattern.
    opts.flags |= GIT_DIFF_INCLUDE_UNTRACKED | GIT_DIFF_INDENT_HEURISTIC | GIT_DIFF_SHOW_UNTRACKED_CONTENT |
                  GIT_DIFF_PATIENCE | GIT_DIFF_DISABLE_PATHSPEC_MATCH;
    git_diff* raw = nullptr;
    int rc = 0;
    if (kind == DiffKind::Full) {
        TreePtr tree = head_tree_or_none(repo);
        rc = git_diff_tree_to_workdir(&raw, repo, tree.get(), &opts);
    } else if (kind == DiffKind::Unstaged) {
        auto index = repo_index(repo);
        if (!index) return std::unexpected(index.error());
        rc = git_diff_index_to_workdir(&raw, repo, index->get(), &opts);
    } else {
        TreePtr tree = head_tree_or_none(repo);
        auto index = repo_index(repo);
        if (!index) return std::unexpected(index.error());
        rc = git_diff_tree_to_index(&raw, repo, tree.get(), index->get(), &opts);
    }
    DiffPtr diff(raw);
    if (rc < 0) return git_fail(rc);
    return walk_diff(diff.get(), change);
}

} // namespace

Result<TextDiff> file_diff(git_repository* repo, const std::string& path_in, DiffKind kind) {
    auto checked = repo_path(path_in);
    if (!checked) return std::unexpected(checked.error());
    const std::string& path = *checked;
    Result<OptionalText> before = kind == DiffKind::Unstaged ? index_file_text(repo, path) : head_file_text(repo, path);
    if (!before) return std::unexpected(before.error());
    Result<OptionalText> after = kind == DiffKind::Staged ? index_file_text(repo, path) : workdir_file_text(repo, path);
    if (!after) return std::unexpected(after.error());
    if (is_link_or_submodule(repo, path)) return diff_texts(kind, *before, after->value_or(""), path, false);
    auto hunks = diff_hunks(repo, path, kind, change_between(*before, *after));
    if (!hunks) return std::unexpected(hunks.error());
    return TextDiff{std::move(*hunks), kind};
}

Result<WorkingTreeDiffs> working_tree_diffs(const RepoFilePath& file) {
    auto repo = open_repository(file.repo_root);
    if (!repo) return std::unexpected(repo.error());
    auto rel = repo_relative_path(file);
    if (!rel) return std::unexpected(rel.error());
    auto checked = repo_path(*rel);
    if (!checked) return std::unexpected(checked.error());
    const std::string& path = *checked;
    // Each of the three texts is read once for the three diffs' final-newline checks.
    auto head = head_file_text(repo->get(), path);
    if (!head) return std::unexpected(head.error());
    auto index = index_file_text(repo->get(), path);
    if (!index) return std::unexpected(index.error());
    auto work = workdir_file_text(repo->get(), path);
    if (!work) return std::unexpected(work.error());
    const bool special = is_link_or_submodule(repo->get(), path);
    auto side = [&](DiffKind kind, const OptionalText& before,
                    const OptionalText& after) -> Result<TextDiff> {
        if (special) return diff_texts(kind, before, after.value_or(""), path, false);
        auto hunks = diff_hunks(repo->get(), path, kind, change_between(before, after));
        if (!hunks) return std::unexpected(hunks.error());
        return TextDiff{std::move(*hunks), kind};
    };
    auto full = side(DiffKind::Full, *head, *work);
    if (!full) return std::unexpected(full.error());
    auto unstaged = side(DiffKind::Unstaged, *index, *work);
    if (!unstaged) return std::unexpected(unstaged.error());
    auto staged = side(DiffKind::Staged, *head, *index);
    if (!staged) return std::unexpected(staged.error());
    return WorkingTreeDiffs{std::move(*full), std::move(*unstaged), std::move(*staged)};
}

Result<WorkingTreeDiffs> hunks_from_patch(const std::string& patch) {
    ensure_libgit2();
    git_diff* raw = nullptr;
    const int rc = git_diff_from_buffer(&raw, patch.data(), patch.size());
    DiffPtr diff(raw);
    if (rc < 0) return git_fail(rc);
    auto hunks = walk_diff(diff.get(), FinalNewlineChange::Same);
    if (!hunks) return std::unexpected(hunks.error());
    WorkingTreeDiffs out;
    out.full = TextDiff{std::move(*hunks), DiffKind::Full};
    out.unstaged.kind = DiffKind::Unstaged;
    out.staged.kind = DiffKind::Staged;
    return out;
}

namespace {

// The text of the patch libgit2 just built; `rc` is what building it returned.
Result<std::string> patch_text(int rc, git_patch* raw) {
    PatchPtr patch(raw);
    if (rc < 0) return git_fail(rc, "build patch from diff");
    if (!patch) return std::string();
    Buf buf;
    rc = git_patch_to_buf(buf.get(), patch.get());
    if (rc < 0) return git_fail(rc, "serialize patch");
    return utf8_lossy(buf.str());
}

} // namespace

Result<std::string> commit_patch_text(git_diff* diff, size_t delta_index) {
    git_patch* raw = nullptr;
    const int rc = git_patch_from_diff(&raw, diff, delta_index);
    return patch_text(rc, raw);
}

} // namespace diff

Result<bool> is_marked_binary(const std::string& repo_path, const std::string& path) {
    auto checked = detail::repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    return diff::marked_binary(repo->get(), *checked);
}

Result<std::optional<PathVersions>> link_or_submodule_versions(const std::string& repo_path,
                                                               const std::string& path) {
    auto checked = detail::repo_path(path);
    if (!checked) return std::unexpected(checked.error());
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    if (!diff::is_link_or_submodule(repo->get(), *checked)) return std::optional<PathVersions>();
    PathVersions out;
    auto head = diff::head_file_text(repo->get(), *checked);
    if (!head) return std::unexpected(head.error());
    auto index = diff::index_file_text(repo->get(), *checked);
    if (!index) return std::unexpected(index.error());
    auto work = diff::workdir_file_text(repo->get(), *checked);
    if (!work) return std::unexpected(work.error());
    out.head = std::move(*head);
    out.index = std::move(*index);
    out.work = std::move(*work);
    return std::optional<PathVersions>(std::move(out));
}

namespace {

// One changed path of a commit: the delta it comes from, and for a rename the delta of the
// path it left.
struct CommitChange {
    CommitFileChange change;
    std::size_t delta = 0;
    std::optional<std::size_t> source_delta;
};

struct CommitDiff {
    CommitPtr commit;
    TreePtr tree;
    DiffPtr diff;
    std::vector<CommitChange> changes;
};

std::optional<CommitFileChangeKind> kind_of(git_delta_t status) {
    switch (status) {
    case GIT_DELTA_ADDED: return CommitFileChangeKind::Added;
    case GIT_DELTA_DELETED: return CommitFileChangeKind::Deleted;
    case GIT_DELTA_MODIFIED: return CommitFileChangeKind::Modified;
    case GIT_DELTA_RENAMED: return CommitFileChangeKind::Renamed;
    case GIT_DELTA_COPIED: return CommitFileChangeKind::Copied;
    case GIT_DELTA_TYPECHANGE: return CommitFileChangeKind::TypeChange;
    case GIT_DELTA_CONFLICTED: return CommitFileChangeKind::Conflicted;
    default: return std::nullopt;
    }
}

// The commit's changes in path order, renames paired as git pairs them (every identical pair,
// then similar ones while few enough files are left), then copies as git -C finds them. Names
// are kept as their bytes, as git keeps them; the views show them escaped.
std::vector<CommitChange> commit_changes(git_repository* repo, git_diff* diff) {
    const size_t n = git_diff_num_deltas(diff);
    std::vector<RenameFile> removed, added;
    std::vector<std::size_t> removed_delta, added_delta;
    for (size_t i = 0; i < n; ++i) {
        const git_diff_delta* d = git_diff_get_delta(diff, i);
        if (d->status == GIT_DELTA_DELETED && d->old_file.mode != GIT_FILEMODE_COMMIT) {
            removed.push_back({d->old_file.path, d->old_file.id, d->old_file.mode == GIT_FILEMODE_LINK});
            removed_delta.push_back(i);
        } else if (d->status == GIT_DELTA_ADDED && d->new_file.mode != GIT_FILEMODE_COMMIT) {
            added.push_back({d->new_file.path, d->new_file.id, d->new_file.mode == GIT_FILEMODE_LINK});
            added_delta.push_back(i);
        }
    }
    BlobRenameContents contents(repo, removed, added);
    std::map<std::size_t, std::size_t> source_of; // target delta -> source delta
    std::vector<bool> is_source(n, false);
    const std::size_t limit = rename_limit(repo, false);
    for (const auto& [r, a] : find_renames(removed, added, contents, limit)) {
        source_of[added_delta[a]] = removed_delta[r];
        is_source[removed_delta[r]] = true;
    }
    // Copies, as git -C finds them: a file that came which copies one the commit changed (as it
    // was before) or removed.
    std::vector<RenameFile> copy_sources, copy_targets;
    std::vector<std::size_t> copy_source_delta, copy_target_delta;
    for (size_t i = 0; i < n; ++i) {
        const git_diff_delta* d = git_diff_get_delta(diff, i);
        if ((d->status == GIT_DELTA_MODIFIED || d->status == GIT_DELTA_DELETED) &&
            d->old_file.mode != GIT_FILEMODE_COMMIT) {
            copy_sources.push_back({d->old_file.path, d->old_file.id, d->old_file.mode == GIT_FILEMODE_LINK});
            copy_source_delta.push_back(i);
        }
    }
    for (std::size_t a = 0; a < added.size(); ++a) {
        if (source_of.count(added_delta[a])) continue;
        copy_targets.push_back(added[a]);
        copy_target_delta.push_back(added_delta[a]);
    }
    std::map<std::size_t, std::size_t> copy_of; // target delta -> source delta
    BlobRenameContents copy_contents(repo, copy_sources, copy_targets);
    for (const auto& [s, t] : find_copies(copy_sources, copy_targets, copy_contents, limit))
        copy_of[copy_target_delta[t]] = copy_source_delta[s];
    std::vector<CommitChange> out;
    for (size_t i = 0; i < n; ++i) {
        if (is_source[i]) continue;
        const git_diff_delta* d = git_diff_get_delta(diff, i);
        const auto kind = kind_of(d->status);
        if (!kind) continue;
        CommitChange c;
        c.delta = i;
        c.change.kind = *kind;
        const char* path = *kind == CommitFileChangeKind::Deleted ? d->old_file.path : d->new_file.path;
        if (!path) continue;
        c.change.path = path;
        if (const auto found = source_of.find(i); found != source_of.end()) {
            c.source_delta = found->second;
            c.change.kind = CommitFileChangeKind::Renamed;
            c.change.old_path = git_diff_get_delta(diff, found->second)->old_file.path;
        } else if (const auto copy = copy_of.find(i); copy != copy_of.end()) {
            c.source_delta = copy->second;
            c.change.kind = CommitFileChangeKind::Copied;
            c.change.old_path = git_diff_get_delta(diff, copy->second)->old_file.path;
        }
        out.push_back(std::move(c));
    }
    return out;
}

Result<CommitDiff> commit_diff(git_repository* repo, const std::string& commit_id) {
    git_oid id;
    int rc = git_oid_fromstrn(&id, commit_id.c_str(), commit_id.size());
    if (rc < 0 || commit_id.size() != GIT_OID_HEXSZ) {
        if (rc >= 0) git_error_set_str(GIT_ERROR_INVALID, "object id is not 40 hexadecimal digits");
        return git_fail(rc < 0 ? rc : -1, "invalid oid " + commit_id);
    }
    CommitDiff out;
    auto commit = lookup_commit(repo, &id);
    if (!commit) return wrap(commit.error(), "find commit " + commit_id);
    out.commit = std::move(*commit);
    git_tree* raw_tree = nullptr;
    rc = git_commit_tree(&raw_tree, out.commit.get());
    out.tree.reset(raw_tree);
    if (rc < 0) return git_fail(rc, "read commit tree");
    TreePtr parent_tree;
    if (git_commit_parentcount(out.commit.get()) > 0) {
        git_commit* raw_parent = nullptr;
        if (git_commit_parent(&raw_parent, out.commit.get(), 0) == 0) {
            CommitPtr parent(raw_parent);
            git_tree* raw_pt = nullptr;
            if (git_commit_tree(&raw_pt, parent.get()) == 0) parent_tree.reset(raw_pt);
        }
        git_error_clear();
    }
    // A path that stays but changes its type (a link became a file) is one change, as git
    // lists it, not a deletion and an addition of the same name.
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    opts.flags |= GIT_DIFF_INCLUDE_TYPECHANGE;
    git_diff* raw_diff = nullptr;
    rc = git_diff_tree_to_tree(&raw_diff, repo, parent_tree.get(), out.tree.get(), &opts);
    out.diff.reset(raw_diff);
    if (rc < 0) return git_fail(rc, "compute commit diff");
    out.changes = commit_changes(repo, out.diff.get());
    return out;
}

// The size of a blob from its header, without inflating it; none when it cannot be read.
std::optional<std::uint64_t> blob_size(git_repository* repo, const git_oid& id) {
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    OdbPtr odb(raw);
    std::size_t length = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&length, &type, odb.get(), &id) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return length;
}

bool too_large_for_text(git_repository* repo, const git_diff_file& file) {
    if (git_oid_is_zero(&file.id) || file.mode == GIT_FILEMODE_COMMIT) return false;
    const auto size = blob_size(repo, file.id);
    return size && *size > TEXT_FILE_LIMIT;
}

// The patch of the source's old blob against the target's new one: a rename's, and a type
// change's (one delta for both sides), for which libgit2's patch of the delta holds no lines.
Result<std::string> blobs_patch_text(git_repository* repo, const git_diff_delta& source,
                                     const git_diff_delta& target) {
    git_blob* raw_old = nullptr;
    int rc = git_blob_lookup(&raw_old, repo, &source.old_file.id);
    BlobPtr old_blob(raw_old);
    if (rc < 0) return git_fail(rc, "load blob from commit");
    git_blob* raw_new = nullptr;
    rc = git_blob_lookup(&raw_new, repo, &target.new_file.id);
    BlobPtr new_blob(raw_new);
    if (rc < 0) return git_fail(rc, "load blob from commit");
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    git_patch* raw_patch = nullptr;
    rc = git_patch_from_blobs(&raw_patch, old_blob.get(), source.old_file.path, new_blob.get(),
                              target.new_file.path, &opts);
    return diff::patch_text(rc, raw_patch);
}

} // namespace

Result<std::vector<CommitFileChange>> list_commit_files(const std::string& repo_path, const std::string& commit_id) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto cd = commit_diff(repo->get(), commit_id);
    if (!cd) return std::unexpected(cd.error());
    std::vector<CommitFileChange> out;
    out.reserve(cd->changes.size());
    for (auto& c : cd->changes) out.push_back(std::move(c.change));
    return out;
}

Result<CommitFileDiff> commit_file_diff(const std::string& repo_path, const std::string& commit_id,
                                        const std::string& path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto cd = commit_diff(repo->get(), commit_id);
    if (!cd) return std::unexpected(cd.error());
    const std::string wanted = with_slash_separators(path);
    for (const auto& c : cd->changes) {
        if (with_slash_separators(c.change.path) != wanted) continue;
        CommitFileDiff out;
        out.change = c.change;
        const git_diff_delta& delta = *git_diff_get_delta(cd->diff.get(), c.delta);
        const git_diff_delta* source = c.source_delta ? git_diff_get_delta(cd->diff.get(), *c.source_delta) : nullptr;
        // A partial clone may not have the contents yet: git fetches them, as it would to show them.
        if (auto fetched = fetch_missing_objects(
                repo->get(), {(source ? source->old_file : delta.old_file).id, delta.new_file.id},
                "the contents of " + c.change.path + " at " + take_chars(commit_id, 7));
            !fetched)
            return std::unexpected(fetched.error());
        out.old_mode = (source ? source->old_file : delta.old_file).mode;
        out.new_mode = delta.new_file.mode;
        // A file past the text limit is never read: it cannot be shown as text anyway.
        if (too_large_for_text(repo->get(), source ? source->old_file : delta.old_file) ||
            too_large_for_text(repo->get(), delta.new_file)) {
            out.binary = true;
            return out;
        }
        // A type change between a file and a link has both blobs to compare, as git's patch
        // removes the one and adds the other; a submodule's side has no blob.
        const bool blob_type_change = delta.status == GIT_DELTA_TYPECHANGE &&
                                      delta.old_file.mode != GIT_FILEMODE_COMMIT &&
                                      delta.new_file.mode != GIT_FILEMODE_COMMIT;
        auto patch = source             ? blobs_patch_text(repo->get(), *source, delta)
                     : blob_type_change ? blobs_patch_text(repo->get(), delta, delta)
                                        : diff::commit_patch_text(cd->diff.get(), c.delta);
        if (!patch) return std::unexpected(patch.error());
        out.patch = std::move(*patch);
        auto text = diff::tree_file_text(repo->get(), cd->tree.get(), c.change.path);
        if (!text) return wrap(text.error(), "load blob from commit");
        if (*text) {
            if (is_valid_utf8(**text)) out.text = std::move(**text);
            else out.raw_bytes = std::move(**text);
        }
        out.binary = is_binary_text(out.raw_bytes ? *out.raw_bytes : out.text) ||
                     diff::marked_binary(repo->get(), c.change.path);
        return out;
    }
    return fail("commit " + commit_id + " does not change path " + path);
}

} // namespace nubex::git
