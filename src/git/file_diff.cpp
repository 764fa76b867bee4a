#include "git/file_diff.h"

#include "git/detail/repo_helpers.h"
#include "git/repository.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace nubex::git {

using namespace detail;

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
    const std::filesystem::path full = std::filesystem::path(workdir) / path;
    std::error_code ec;
    const auto st = std::filesystem::status(full, ec);
    if (st.type() == std::filesystem::file_type::not_found || st.type() == std::filesystem::file_type::directory) {
        return OptionalText();
    }
    std::ifstream in(full, std::ios::binary);
    if (!in) return fail(std::strerror(errno));
    std::ostringstream ss;
    ss << in.rdbuf();
    return OptionalText(ss.str());
}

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
    auto side = [&](DiffKind kind, const OptionalText& before,
                    const OptionalText& after) -> Result<TextDiff> {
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

Result<std::string> commit_patch_text(git_diff* diff, size_t delta_index) {
    git_patch* raw = nullptr;
    int rc = git_patch_from_diff(&raw, diff, delta_index);
    PatchPtr patch(raw);
    if (rc < 0) return git_fail(rc, "build patch from diff");
    if (!patch) return std::string();
    Buf buf;
    rc = git_patch_to_buf(buf.get(), patch.get());
    if (rc < 0) return git_fail(rc, "serialize patch");
    return utf8_lossy(buf.str());
}

} // namespace diff

namespace {

struct CommitDiff {
    CommitPtr commit;
    TreePtr tree;
    DiffPtr diff;
};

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
    git_diff* raw_diff = nullptr;
    rc = git_diff_tree_to_tree(&raw_diff, repo, parent_tree.get(), out.tree.get(), nullptr);
    out.diff.reset(raw_diff);
    if (rc < 0) return git_fail(rc, "compute commit diff");
    git_diff_find_options find;
    git_diff_find_options_init(&find, GIT_DIFF_FIND_OPTIONS_VERSION);
    find.flags = GIT_DIFF_FIND_RENAMES | GIT_DIFF_FIND_COPIES;
    if (git_diff_find_similar(out.diff.get(), &find) < 0) git_error_clear();
    return out;
}

std::optional<CommitFileChange> change_of(const git_diff_delta* delta) {
    CommitFileChange c;
    switch (delta->status) {
    case GIT_DELTA_ADDED: c.kind = CommitFileChangeKind::Added; break;
    case GIT_DELTA_DELETED: c.kind = CommitFileChangeKind::Deleted; break;
    case GIT_DELTA_MODIFIED: c.kind = CommitFileChangeKind::Modified; break;
    case GIT_DELTA_RENAMED: c.kind = CommitFileChangeKind::Renamed; break;
    case GIT_DELTA_COPIED: c.kind = CommitFileChangeKind::Copied; break;
    case GIT_DELTA_TYPECHANGE: c.kind = CommitFileChangeKind::TypeChange; break;
    case GIT_DELTA_CONFLICTED: c.kind = CommitFileChangeKind::Conflicted; break;
    default: return std::nullopt;
    }
    auto path = utf8_or_none(c.kind == CommitFileChangeKind::Deleted ? delta->old_file.path : delta->new_file.path);
    if (!path) return std::nullopt;
    c.path = *path;
    if (auto old_path = utf8_or_none(delta->old_file.path); old_path && !path_equal(*old_path, c.path)) {
        c.old_path = *old_path;
    }
    return c;
}

} // namespace

Result<std::vector<CommitFileChange>> list_commit_files(const std::string& repo_path, const std::string& commit_id) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto cd = commit_diff(repo->get(), commit_id);
    if (!cd) return std::unexpected(cd.error());
    std::vector<CommitFileChange> out;
    const size_t n = git_diff_num_deltas(cd->diff.get());
    for (size_t i = 0; i < n; ++i) {
        if (auto c = change_of(git_diff_get_delta(cd->diff.get(), i))) out.push_back(std::move(*c));
    }
    return out;
}

Result<CommitFileDiff> commit_file_diff(const std::string& repo_path, const std::string& commit_id,
                                        const std::string& path) {
    auto repo = open_repository(repo_path);
    if (!repo) return std::unexpected(repo.error());
    auto cd = commit_diff(repo->get(), commit_id);
    if (!cd) return std::unexpected(cd.error());
    const std::string wanted = with_slash_separators(path);
    const size_t n = git_diff_num_deltas(cd->diff.get());
    for (size_t i = 0; i < n; ++i) {
        auto c = change_of(git_diff_get_delta(cd->diff.get(), i));
        if (!c) continue;
        if (with_slash_separators(c->path) != wanted) continue;
        CommitFileDiff out;
        out.change = *c;
        auto patch = diff::commit_patch_text(cd->diff.get(), i);
        if (!patch) return std::unexpected(patch.error());
        out.patch = std::move(*patch);
        git_tree_entry* raw_entry = nullptr;
        if (git_tree_entry_bypath(&raw_entry, cd->tree.get(), c->path.c_str()) == 0) {
            TreeEntryPtr entry(raw_entry);
            git_blob* raw_blob = nullptr;
            const int rc = git_blob_lookup(&raw_blob, repo->get(), git_tree_entry_id(entry.get()));
            BlobPtr blob(raw_blob);
            if (rc < 0) return git_fail(rc, "load blob from commit");
            std::string bytes(static_cast<const char*>(git_blob_rawcontent(blob.get())),
                              static_cast<size_t>(git_blob_rawsize(blob.get())));
            if (is_valid_utf8(bytes)) {
                out.text = std::move(bytes);
            } else {
                out.raw_bytes = std::move(bytes);
            }
        } else {
            git_error_clear();
        }
        return out;
    }
    return fail("commit " + commit_id + " does not change path " + path);
}

} // namespace nubex::git
