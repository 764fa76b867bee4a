// The status read: what changed between HEAD, the index and the work tree. Read-only: the
// index is never written, so another git holding index.lock neither blocks nor breaks it.
//
// HEAD against the index, compared meanwhile on a thread of its own, skips the folders the
// index's cache-tree shows unchanged and pairs exact renames; what needs more goes through
// libgit2's diff and the rename finder (every identical pair, then similar ones while few files are
// left). The work tree side is done here, as git does it: the index entries are compared with lstat
// data taken in parallel, folder by folder relative to an open folder (no full path walks),
// contents are hashed only where the stat data cannot decide, and untracked files come from the
// same folder reads, with the ignore rules read once per folder for the walk (see ignore_rules.h).

#include "git/status.h"

#include "git/detail/git_work_tree.h"
#include "git/detail/ignore_rules.h"
#include "git/detail/index_file.h"
#include "git/detail/index_tree.h"
#include "git/detail/renames.h"
#include "git/detail/repo_helpers.h"
#include "git/detail/staged_changes.h"
#include "git/detail/submodule.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace nubex::git {

using namespace detail;

namespace {

// Status bits, as libgit2 names them, so the kind mapping reads the same.
enum : unsigned {
    IX_NEW = 1u << 0,
    IX_MODIFIED = 1u << 1,
    IX_DELETED = 1u << 2,
    IX_RENAMED = 1u << 3,
    IX_TYPECHANGE = 1u << 4,
    WT_NEW = 1u << 7,
    WT_MODIFIED = 1u << 8,
    WT_DELETED = 1u << 9,
    WT_TYPECHANGE = 1u << 10,
    WT_RENAMED = 1u << 11,
    CONFLICTED = 1u << 15,
    // Not libgit2's: the index entry is an intent to add (`git add -N`), so a new file in the
    // work tree is an added file of the work tree, not an untracked one.
    INTENT_TO_ADD = 1u << 20,
    // Not libgit2's either: the stages an unmerged path has in the index (base, ours, theirs).
    CONFLICT_BASE = 1u << 21,
    CONFLICT_OURS = 1u << 22,
    CONFLICT_THEIRS = 1u << 23,
};
constexpr unsigned IX_ANY = IX_NEW | IX_MODIFIED | IX_DELETED | IX_RENAMED | IX_TYPECHANGE;
constexpr unsigned WT_ANY = WT_NEW | WT_MODIFIED | WT_DELETED | WT_TYPECHANGE | WT_RENAMED;

struct Change {
    unsigned flags = 0;
    std::optional<std::string> index_old_path; // a rename in the index
    std::optional<std::string> wt_old_path;    // a rename in the work tree
};

// One tracked file of the index, with what the work tree says about it.
struct Tracked {
    const git_index_entry* entry;
    std::string_view name; // within its folder
    enum class Verdict : std::uint8_t { Same, Modified, Deleted, TypeChange, Hash, Submodule };
    Verdict verdict = Verdict::Same;
};

// A folder of the work tree and what the parallel pass found in it.
struct Folder {
    std::string rel; // "" for the root, else "a/b"
    std::vector<Tracked> tracked;             // sorted by name
    std::vector<std::string_view> subfolders; // the names of those holding tracked files, sorted
    // Names present on disk that the index does not track (files, links, folders).
    std::vector<std::pair<std::string, bool>> untracked; // name, is a folder
};

struct StatOptions {
    bool filemode = true;
    bool trust_ctime = true;
    bool check_stat = true; // core.checkStat=default; "minimal" compares less
    struct timespec index_mtime {};
    // Whether a file the index marks skip-worktree is compared when it is on disk: a sparse
    // checkout takes such a file back (git drops the mark), anywhere else the mark says to leave
    // the file alone.
    bool compare_present_skipped = false;
};

// What a status reads from the repository's configuration, read once from one snapshot.
struct StatusConfig {
    bool ignore_case = false;
    StatOptions stat;
    std::size_t rename_limit = 0;
    std::vector<std::string> exclude_files; // in order of precedence
};

// git's place for the user's excludes file when core.excludesFile is not set.
std::string default_excludes_file() {
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/git/ignore";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.config/git/ignore";
    return {};
}

StatusConfig read_config(git_repository* repo) {
    StatusConfig out;
    ConfigPtr config = config_snapshot_or_none(repo);
    git_config* c = config.get();
    if (c) {
        out.ignore_case = config_bool(c, "core.ignorecase", false);
        out.stat.filemode = config_bool(c, "core.filemode", true);
        out.stat.trust_ctime = config_bool(c, "core.trustctime", true);
        const char* check = nullptr;
        if (git_config_get_string(&check, c, "core.checkstat") == 0 && check && std::string_view(check) == "minimal")
            out.stat.check_stat = false;
        git_error_clear();
    }
    out.stat.compare_present_skipped =
        is_sparse_checkout(repo) &&
        !(c && config_bool(c, "sparse.expectfilesoutsideofpatterns", false));
    out.rename_limit = rename_limit(c, true);
    if (const char* git_dir = git_repository_path(repo)) out.exclude_files.push_back(std::string(git_dir) + "info/exclude");
    Buf excludes;
    if (c && git_config_get_path(excludes.get(), c, "core.excludesfile") == 0) {
        out.exclude_files.push_back(excludes.str());
    } else {
        out.exclude_files.push_back(default_excludes_file());
    }
    git_error_clear();
    return out;
}

bool time_differs(const git_index_time& t, const struct timespec& s) {
    return static_cast<std::int64_t>(t.seconds) != static_cast<std::int64_t>(s.tv_sec) ||
           t.nanoseconds != static_cast<std::uint32_t>(s.tv_nsec);
}

bool is_racy(const git_index_time& mtime, const struct timespec& index_mtime) {
    if (index_mtime.tv_sec == 0) return true;
    if (static_cast<std::int64_t>(mtime.seconds) != index_mtime.tv_sec)
        return static_cast<std::int64_t>(mtime.seconds) > index_mtime.tv_sec;
    return mtime.nanoseconds >= static_cast<std::uint32_t>(index_mtime.tv_nsec);
}

// What lstat data says about a tracked file.
Tracked::Verdict judge(const git_index_entry& e, const struct stat& st, const StatOptions& o) {
    const std::uint32_t mode = e.mode;
    if (mode == GIT_FILEMODE_COMMIT) return S_ISDIR(st.st_mode) ? Tracked::Verdict::Submodule
                                                                : Tracked::Verdict::TypeChange;
    const bool index_link = mode == GIT_FILEMODE_LINK;
    if (S_ISDIR(st.st_mode)) return Tracked::Verdict::Deleted;
    if (S_ISLNK(st.st_mode) != index_link) return Tracked::Verdict::TypeChange;
    if (!S_ISLNK(st.st_mode) && !S_ISREG(st.st_mode)) return Tracked::Verdict::TypeChange;
    if (o.filemode && !index_link) {
        const bool exec = (st.st_mode & S_IXUSR) != 0;
        if (exec != (mode == GIT_FILEMODE_BLOB_EXECUTABLE)) return Tracked::Verdict::Modified;
    }
    if (e.file_size != static_cast<std::uint32_t>(st.st_size))
        return e.file_size == 0 ? Tracked::Verdict::Hash : Tracked::Verdict::Modified;
    bool same = !time_differs(e.mtime, st.st_mtim);
    if (o.check_stat) {
        if (o.trust_ctime && time_differs(e.ctime, st.st_ctim)) same = false;
        if (e.ino != static_cast<std::uint32_t>(st.st_ino) || e.uid != st.st_uid || e.gid != st.st_gid)
            same = false;
    }
    if (!same || is_racy(e.mtime, o.index_mtime)) return Tracked::Verdict::Hash;
    return Tracked::Verdict::Same;
}

// Runs `fn(i)` for every i below `count` on a few threads.
template <typename F> void parallel_for(std::size_t count, std::size_t per_thread, F fn) {
    const std::size_t hardware = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t threads = std::min({hardware, std::size_t{8}, count / std::max<std::size_t>(1, per_thread)});
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) fn(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) fn(i);
    };
    std::vector<std::thread> pool;
    pool.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (auto& thread : pool) thread.join();
}

bool is_skipped(const git_index_entry& e) {
    return (e.flags_extended & GIT_INDEX_ENTRY_SKIP_WORKTREE) != 0;
}

// A tracked file that is not on disk: deleted, unless the index keeps it out of the work tree.
Tracked::Verdict missing(const git_index_entry& e) {
    return is_skipped(e) ? Tracked::Verdict::Same : Tracked::Verdict::Deleted;
}

// Reads one folder: lstat of its tracked files, and the names on disk the index lacks.
void read_folder(Folder& folder, const std::string& root, const StatOptions& options) {
    const std::string abs = folder.rel.empty() ? root : root + "/" + folder.rel;
    DIR* handle = ::opendir(abs.c_str());
    if (!handle) {
        for (auto& t : folder.tracked) t.verdict = missing(*t.entry);
        return;
    }
    const int dir = ::dirfd(handle);
    for (auto& t : folder.tracked) {
        struct stat st {};
        const std::string name(t.name);
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            t.verdict = missing(*t.entry);
            continue;
        }
        t.verdict = is_skipped(*t.entry) && !options.compare_present_skipped
                        ? Tracked::Verdict::Same
                        : judge(*t.entry, st, options);
    }
    // Both lists are sorted, so a name on disk is looked up without building a set per folder.
    const auto tracked_file = [&](std::string_view name) {
        const auto it =
            std::lower_bound(folder.tracked.begin(), folder.tracked.end(), name,
                             [](const Tracked& t, std::string_view n) { return t.name < n; });
        return it != folder.tracked.end() && it->name == name;
    };
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (name == ".git") continue; // git never lists one, in any folder
        if (tracked_file(name)) continue;
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_dir = ::fstatat(::dirfd(handle), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(st.st_mode);
        }
        if (is_dir && std::binary_search(folder.subfolders.begin(), folder.subfolders.end(), name))
            continue;
        folder.untracked.emplace_back(std::string(name), is_dir);
    }
    ::closedir(handle);
}

// Lists the files under an untracked, not ignored folder (not entering nested repositories),
// as repository-relative paths; folders come back for an ignore check of their own.
void list_untracked_folder(const std::string& root, const std::string& rel,
                           std::vector<std::pair<std::string, bool>>& out) {
    const std::string abs = root + "/" + rel;
    DIR* handle = ::opendir(abs.c_str());
    if (!handle) return;
    while (const dirent* entry = ::readdir(handle)) {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || name == ".git") continue;
        bool is_dir = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) {
            struct stat st {};
            is_dir = ::fstatat(::dirfd(handle), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                     S_ISDIR(st.st_mode);
        }
        out.emplace_back(rel + "/" + std::string(name), is_dir);
    }
    ::closedir(handle);
}

// libgit2's answer, for case-insensitive repositories (the rules read here match case exactly).
bool libgit2_is_ignored(git_repository* repo, const std::string& rel, bool is_dir) {
    int ignored = 0;
    const std::string path = is_dir ? rel + "/" : rel;
    if (git_ignore_path_is_ignored(&ignored, repo, path.c_str()) < 0) {
        git_error_clear();
        return false;
    }
    return ignored != 0;
}

std::optional<git_oid> hash_work_file(git_repository* repo, const std::string& root,
                                      const std::string& rel) {
    const std::string abs = root + "/" + rel;
    struct stat st {};
    if (::lstat(abs.c_str(), &st) != 0) return std::nullopt;
    git_oid oid;
    if (S_ISLNK(st.st_mode)) {
        std::string target(static_cast<std::size_t>(st.st_size) + 1, '\0');
        const ssize_t n = ::readlink(abs.c_str(), target.data(), target.size());
        if (n < 0) return std::nullopt;
        if (git_odb_hash(&oid, target.data(), static_cast<std::size_t>(n), GIT_OBJECT_BLOB) < 0) {
            git_error_clear();
            return std::nullopt;
        }
        return oid;
    }
    // The repository's filters (line endings, ident) apply, as they would when staging.
    if (git_repository_hashfile(&oid, repo, abs.c_str(), GIT_OBJECT_BLOB, rel.c_str()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return oid;
}

// Whether git's status lists a submodule as modified: its checkout moved from the commit the
// index records, or (as far as its ignore setting lets them count) its files changed.
bool submodule_modified(git_repository* repo, const std::string& abs_dir, const std::string& path,
                        const git_oid& recorded) {
    const SubmoduleIgnore ignore = submodule_ignore(repo, path);
    if (ignore == SubmoduleIgnore::All) return false;
    const auto moved = read_submodule_checkout(abs_dir, false);
    if (!moved) return false; // not checked out: git shows nothing
    if (!git_oid_equal(&moved->head, &recorded)) return true;
    if (ignore == SubmoduleIgnore::Dirty) return false;
    const auto content = read_submodule_checkout(abs_dir, true);
    if (!content) return false;
    return content->modified_content ||
           (ignore == SubmoduleIgnore::None && content->untracked_content);
}

using Changes = std::map<std::string, Change, std::less<>>;

// libgit2's index of a repository, read when first asked for.
class LazyIndex {
public:
    explicit LazyIndex(git_repository* repo) : repo_(repo) {}
    Result<git_index*> get() {
        if (!index_) {
            auto loaded = repo_index(repo_);
            if (!loaded) return std::unexpected(loaded.error());
            index_ = std::move(*loaded);
        }
        return index_.get();
    }

private:
    git_repository* repo_;
    IndexPtr index_;
};

// `file` is the index as read here, or null when libgit2 reads it; `index` gives libgit2's.
Status diff_head_to_index(git_repository* repo, const IndexFile* file, LazyIndex& index, std::size_t rename_limit,
                          Changes& changes) {
    Result<std::optional<std::vector<StagedChange>>> staged = std::optional<std::vector<StagedChange>>();
    if (file) staged = staged_changes(repo, *file);
    if (!staged) return std::unexpected(staged.error());
    if (*staged) {
        for (auto& change : **staged) {
            Change& c = changes[change.path];
            switch (change.kind) {
            case StagedChange::Kind::Added: c.flags |= IX_NEW; break;
            case StagedChange::Kind::Deleted: c.flags |= IX_DELETED; break;
            case StagedChange::Kind::Modified: c.flags |= IX_MODIFIED; break;
            case StagedChange::Kind::TypeChange: c.flags |= IX_TYPECHANGE; break;
            case StagedChange::Kind::Renamed:
                c.flags |= IX_RENAMED;
                c.index_old_path = std::move(change.old_path);
                break;
            }
        }
        return {};
    }
    TreePtr tree;
    if (CommitPtr commit = head_commit_or_none(repo)) {
        git_tree* raw = nullptr;
        if (git_commit_tree(&raw, commit.get()) < 0) return git_fail(-1);
        tree.reset(raw);
    }
    git_diff_options opts;
    git_diff_options_init(&opts, GIT_DIFF_OPTIONS_VERSION);
    opts.flags = GIT_DIFF_INCLUDE_TYPECHANGE;
    auto libgit2_index = index.get();
    if (!libgit2_index) return std::unexpected(libgit2_index.error());
    git_diff* raw_diff = nullptr;
    const int rc = git_diff_tree_to_index(&raw_diff, repo, tree.get(), *libgit2_index, &opts);
    DiffPtr diff(raw_diff);
    if (rc < 0) return git_fail(rc);
    // Submodules never take part in renames.
    std::vector<RenameFile> removed, added;
    const auto remove = [&](const git_diff_file& file) {
        if (file.mode == GIT_FILEMODE_COMMIT)
            changes[file.path].flags |= IX_DELETED;
        else
            removed.push_back({file.path, file.id, file.mode == GIT_FILEMODE_LINK});
    };
    const size_t count = git_diff_num_deltas(diff.get());
    for (size_t i = 0; i < count; ++i) {
        const git_diff_delta* d = git_diff_get_delta(diff.get(), i);
        // libgit2 reads an intent-to-add entry as a staged empty file; to git the index does not
        // hold that path yet, so HEAD's version of it (if any) is staged for deletion.
        if (d->status != GIT_DELTA_DELETED && is_intent_to_add(*libgit2_index, d->new_file.path)) {
            if (d->status != GIT_DELTA_ADDED) remove(d->old_file);
            continue;
        }
        switch (d->status) {
        case GIT_DELTA_ADDED:
            if (d->new_file.mode == GIT_FILEMODE_COMMIT) changes[d->new_file.path].flags |= IX_NEW;
            else added.push_back({d->new_file.path, d->new_file.id, d->new_file.mode == GIT_FILEMODE_LINK});
            break;
        case GIT_DELTA_DELETED:
            remove(d->old_file);
            break;
        case GIT_DELTA_MODIFIED:
            changes[d->new_file.path].flags |= IX_MODIFIED;
            break;
        case GIT_DELTA_TYPECHANGE:
            changes[d->new_file.path].flags |= IX_TYPECHANGE;
            break;
        default:
            break;
        }
    }
    BlobRenameContents contents(repo, removed, added);
    std::vector<bool> renamed_from(removed.size(), false), renamed_to(added.size(), false);
    for (const auto& [r, a] : find_renames(removed, added, contents, rename_limit)) {
        renamed_from[r] = renamed_to[a] = true;
        Change& c = changes[added[a].path];
        c.flags |= IX_RENAMED;
        c.index_old_path = removed[r].path;
    }
    for (std::size_t r = 0; r < removed.size(); ++r)
        if (!renamed_from[r]) changes[removed[r].path].flags |= IX_DELETED;
    for (std::size_t a = 0; a < added.size(); ++a)
        if (!renamed_to[a]) changes[added[a].path].flags |= IX_NEW;
    return {};
}

// Tracked files gone from the work tree are index blobs; untracked files are read from disk,
// hashed only when a gone file has their size.
class WorkTreeRenameContents final : public BlobRenameContents {
public:
    WorkTreeRenameContents(git_repository* repo, std::string root, const std::vector<RenameFile>& removed,
                           const std::vector<RenameFile>& added, std::vector<std::int64_t> removed_sizes)
        : BlobRenameContents(repo, removed, added), root_(std::move(root)),
          removed_sizes_(std::move(removed_sizes)) {}

    std::optional<git_oid> id(RenameSide side, std::size_t i) override {
        if (side == RenameSide::Removed) return BlobRenameContents::id(side, i);
        return hash_work_file(repo_, root_, file(side, i).path);
    }
    std::int64_t size(RenameSide side, std::size_t i) override {
        // An entry written from a tree (a reset, an unstaged rename) has no stat data: its size
        // is then the blob's.
        if (side == RenameSide::Removed)
            return removed_sizes_[i] > 0 ? removed_sizes_[i] : BlobRenameContents::size(side, i);
        struct stat st {};
        if (::lstat(absolute(i).c_str(), &st) != 0) return -1;
        return st.st_size;
    }
    HashsigPtr signature(RenameSide side, std::size_t i) override {
        if (side == RenameSide::Removed) return BlobRenameContents::signature(side, i);
        git_hashsig* raw = nullptr;
        if (git_hashsig_create_fromfile(&raw, absolute(i).c_str(), GIT_HASHSIG_SMART_WHITESPACE) < 0)
            git_error_clear();
        return HashsigPtr(raw);
    }

private:
    std::string absolute(std::size_t i) const { return root_ + "/" + file(RenameSide::Added, i).path; }
    std::string root_;
    std::vector<std::int64_t> removed_sizes_;
};

// Pairs files gone from the work tree with untracked ones of the same or similar content, as
// libgit2's work-tree rename detection does.
void find_work_tree_renames(git_repository* repo, const std::string& root,
                            std::map<std::string, Change, std::less<>>& changes,
                            const std::unordered_map<std::string, const git_index_entry*>& deleted_ids) {
    std::vector<RenameFile> removed, added;
    std::vector<std::int64_t> removed_sizes;
    for (const auto& [path, c] : changes) {
        if ((c.flags & WT_DELETED) && !(c.flags & IX_ANY)) {
            const auto found = deleted_ids.find(path);
            if (found == deleted_ids.end() || found->second->mode == GIT_FILEMODE_COMMIT) continue;
            const git_index_entry& gone = *found->second;
            removed.push_back({path, gone.id, gone.mode == GIT_FILEMODE_LINK});
            removed_sizes.push_back(static_cast<std::int64_t>(gone.file_size));
        }
        if (c.flags == WT_NEW && !path.ends_with('/')) {
            struct stat st {};
            const bool link = ::lstat((root + "/" + path).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
            added.push_back({path, std::nullopt, link});
        }
    }
    if (removed.empty() || added.empty()) return;
    WorkTreeRenameContents contents(repo, root, removed, added, std::move(removed_sizes));
    for (const auto& [r, a] : find_renames(removed, added, contents, 200)) {
        changes.erase(removed[r].path);
        Change& c = changes[added[a].path];
        c.flags = WT_RENAMED;
        c.wt_old_path = removed[r].path;
    }
}

// What the index holds against HEAD, and the work tree against the index, each as one kind.
ChangeKind index_side(unsigned s) {
    if (s & IX_NEW) return ChangeKind::Added;
    if (s & IX_DELETED) return ChangeKind::Deleted;
    if (s & IX_RENAMED) return ChangeKind::Renamed;
    if (s & IX_TYPECHANGE) return ChangeKind::TypeChange;
    return ChangeKind::Modified;
}

ChangeKind work_tree_side(unsigned s) {
    if (s & WT_NEW) return (s & INTENT_TO_ADD) ? ChangeKind::Added : ChangeKind::Untracked;
    if (s & WT_DELETED) return ChangeKind::Deleted;
    if (s & WT_RENAMED) return ChangeKind::Renamed;
    if (s & WT_TYPECHANGE) return ChangeKind::TypeChange;
    return ChangeKind::Modified;
}

ConflictSides conflict_sides(unsigned s) {
    const bool base = s & CONFLICT_BASE, ours = s & CONFLICT_OURS, theirs = s & CONFLICT_THEIRS;
    if (base && ours && theirs) return ConflictSides::BothModified;
    if (base && ours) return ConflictSides::DeletedByThem;
    if (base && theirs) return ConflictSides::DeletedByUs;
    if (ours && theirs) return ConflictSides::BothAdded;
    if (ours) return ConflictSides::AddedByUs;
    if (theirs) return ConflictSides::AddedByThem;
    return ConflictSides::BothDeleted;
}

StatusEntry to_entry(const std::string& path, const Change& c) {
    const unsigned s = c.flags;
    const bool w = (s & WT_ANY) != 0;
    const bool ix = (s & IX_ANY) != 0;
    StatusEntry entry;
    entry.path = path;
    entry.stage = (w && ix) ? StageState::Both : ix ? StageState::Staged : StageState::Unstaged;
    if (s & CONFLICTED) {
        entry.kind = ChangeKind::Conflicted;
        entry.stage = StageState::Unstaged;
        entry.conflict = conflict_sides(s);
    } else if ((s & WT_NEW) && !ix) {
        // Added when the index holds an intent to add it, else untracked. A new file beside a
        // staged deletion of its path (`git rm --cached`) makes the entry that deletion.
        entry.kind = work_tree_side(s);
    } else if (s & IX_NEW) {
        entry.kind = ChangeKind::Added;
    } else if (s & (IX_DELETED | WT_DELETED)) {
        entry.kind = ChangeKind::Deleted;
    } else if (s & (IX_RENAMED | WT_RENAMED)) {
        entry.kind = ChangeKind::Renamed;
    } else if (s & (IX_TYPECHANGE | WT_TYPECHANGE)) {
        entry.kind = ChangeKind::TypeChange;
    } else {
        entry.kind = ChangeKind::Modified;
    }
    // Changed on both sides, and differently: each side says its own, as git status lists a
    // staged deletion beside the untracked file, or a staged edit of a file since deleted.
    if (entry.stage == StageState::Both) {
        const ChangeKind staged = index_side(s), unstaged = work_tree_side(s);
        if (staged != unstaged) {
            entry.staged_kind = staged;
            entry.unstaged_kind = unstaged;
        }
    }
    const auto renamed = [](const std::optional<ChangeKind>& kind) {
        return kind == ChangeKind::Renamed;
    };
    if (entry.kind == ChangeKind::Renamed || renamed(entry.staged_kind) ||
        renamed(entry.unstaged_kind)) {
        const auto& old_path = c.index_old_path ? c.index_old_path : c.wt_old_path;
        if (old_path && !path_equal(*old_path, path)) entry.old_path = *old_path;
    }
    return entry;
}

} // namespace

std::string_view conflict_sides_words(ConflictSides sides) {
    switch (sides) {
    case ConflictSides::BothModified:
        return "both modified";
    case ConflictSides::DeletedByUs:
        return "deleted by us";
    case ConflictSides::DeletedByThem:
        return "deleted by them";
    case ConflictSides::BothAdded:
        return "both added";
    case ConflictSides::AddedByUs:
        return "added by us";
    case ConflictSides::AddedByThem:
        return "added by them";
    case ConflictSides::BothDeleted:
        return "both deleted";
    }
    return "both modified";
}

Result<std::vector<StatusEntry>> list_status_entries(const std::string& repo_path_text) {
    auto repo = open_repository(repo_path_text);
    if (!repo) return std::unexpected(repo.error());
    const char* workdir = git_repository_workdir(repo->get());
    if (!workdir) return fail("cannot status a bare repository");
    std::string root = without_trailing_slashes(workdir);
    // The index as git reads it; libgit2's only where that reader leaves it to libgit2 (or a
    // staged rename needs content similarity).
    const StatusConfig config = read_config(repo->get());
    const std::optional<IndexFile> file = IndexFile::read(repo->get(), config.ignore_case);
    LazyIndex libgit2_index(repo->get());
    std::vector<const git_index_entry*> all_entries;
    std::string index_path;
    if (file) {
        all_entries.reserve(file->entries().size());
        for (const git_index_entry& e : file->entries()) all_entries.push_back(&e);
        index_path = file->path();
    } else {
        auto loaded = libgit2_index.get();
        if (!loaded) return std::unexpected(loaded.error());
        const size_t count = git_index_entrycount(*loaded);
        all_entries.reserve(count);
        for (size_t i = 0; i < count; ++i) all_entries.push_back(git_index_get_byindex(*loaded, i));
        if (const char* path = git_index_path(*loaded)) index_path = path;
    }
    StatOptions options = config.stat;
    if (struct stat st {}; !index_path.empty() && ::stat(index_path.c_str(), &st) == 0) options.index_mtime = st.st_mtim;

    // HEAD against the index reads trees from the packs while the work tree is read: with the
    // index read here it runs on a thread of its own, through a repository handle of its own
    // (libgit2 shares no object between threads), and its changes join the others at the end.
    Changes changes, staged;
    std::future<Status> staged_read;
    if (file) {
        staged_read = std::async(std::launch::async, [&repo_path_text, &file, &config, &staged]() -> Status {
            auto own = open_repository(repo_path_text);
            if (!own) return std::unexpected(own.error());
            LazyIndex own_index(own->get());
            return diff_head_to_index(own->get(), &*file, own_index, config.rename_limit, staged);
        });
    } else if (auto read = diff_head_to_index(repo->get(), nullptr, libgit2_index, config.rename_limit, staged);
               !read) {
        return std::unexpected(read.error());
    }

    // The index, folder by folder: every folder holding tracked files, and the folders above
    // them, with their tracked files and the names of their tracked subfolders. Conflicted paths
    // are reported as such and not compared. Folder names are views into the index's own paths,
    // which live as long as the index read.
    std::unordered_map<std::string_view, std::size_t> folder_of;
    std::vector<Folder> folders;
    std::function<std::size_t(std::string_view)> folder_for =
        [&](std::string_view rel) -> std::size_t {
        const auto [it, added] = folder_of.try_emplace(rel, folders.size());
        if (!added) return it->second;
        const std::size_t index = folders.size();
        folders.push_back(Folder{std::string(rel), {}, {}, {}});
        if (!rel.empty()) {
            const auto slash = rel.rfind('/');
            const std::size_t parent = folder_for(
                slash == std::string_view::npos ? std::string_view() : rel.substr(0, slash));
            folders[parent].subfolders.push_back(
                slash == std::string_view::npos ? rel : rel.substr(slash + 1));
        }
        return index;
    };
    folder_for("");
    std::vector<const git_index_entry*> entries;
    entries.reserve(all_entries.size());
    std::unordered_set<std::string_view> submodules;
    for (const git_index_entry* e : all_entries) {
        if (e->mode == GIT_FILEMODE_COMMIT) submodules.insert(e->path);
        if (const int stage = GIT_INDEX_ENTRY_STAGE(e); stage > 0) {
            changes[e->path].flags |= CONFLICTED | (CONFLICT_BASE << (stage - 1));
            continue;
        }
        entries.push_back(e);
    }
    // The index is sorted by path: an entry's folder is most often the one before it.
    std::optional<std::string_view> last_dir;
    std::size_t last_folder = 0;
    for (const git_index_entry* e : entries) {
        const std::string_view path = e->path;
        if (!changes.empty())
            if (const auto it = changes.find(path);
                it != changes.end() && (it->second.flags & CONFLICTED))
                continue;
        const auto slash = path.rfind('/');
        const std::string_view dir =
            slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
        if (dir != last_dir) {
            last_folder = folder_for(dir);
            last_dir = dir;
        }
        folders[last_folder].tracked.push_back(
            {e, slash == std::string_view::npos ? path : path.substr(slash + 1)});
    }
    // Index order puts "a-b/x" before "a/x", and a case-insensitive index (read by libgit2)
    // orders names otherwise: the lookups need byte order.
    for (Folder& folder : folders) {
        const auto by_name = [](const Tracked& a, const Tracked& b) { return a.name < b.name; };
        if (!std::is_sorted(folder.tracked.begin(), folder.tracked.end(), by_name))
            std::sort(folder.tracked.begin(), folder.tracked.end(), by_name);
        if (!std::is_sorted(folder.subfolders.begin(), folder.subfolders.end()))
            std::sort(folder.subfolders.begin(), folder.subfolders.end());
    }

    parallel_for(folders.size(), 4, [&](std::size_t i) { read_folder(folders[i], root, options); });

    std::unordered_map<std::string, const git_index_entry*> deleted_ids;
    std::vector<std::pair<std::string, bool>> candidates;
    for (const Folder& folder : folders) {
        for (const Tracked& t : folder.tracked) {
            const bool intent_to_add =
                (t.entry->flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) != 0;
            if (t.verdict == Tracked::Verdict::Same && !intent_to_add) continue;
            const std::string path = t.entry->path;
            unsigned flag = 0;
            switch (t.verdict) {
            case Tracked::Verdict::Same:
                break;
            case Tracked::Verdict::Modified:
                flag = WT_MODIFIED;
                break;
            case Tracked::Verdict::TypeChange:
                flag = WT_TYPECHANGE;
                break;
            case Tracked::Verdict::Deleted:
                flag = WT_DELETED;
                deleted_ids.emplace(path, t.entry);
                break;
            case Tracked::Verdict::Hash: {
                const auto id = hash_work_file(repo->get(), root, path);
                if (!id || !git_oid_equal(&*id, &t.entry->id)) flag = WT_MODIFIED;
                break;
            }
            case Tracked::Verdict::Submodule:
                if (submodule_modified(repo->get(), root + "/" + path, path, t.entry->id))
                    flag = WT_MODIFIED;
                break;
            }
            // An intent to add is compared with nothing: the file is new unless it is gone.
            if (intent_to_add) flag = (flag == WT_DELETED ? WT_DELETED : WT_NEW) | INTENT_TO_ADD;
            if (flag) changes[path].flags |= flag;
        }
        for (const auto& [name, is_dir] : folder.untracked)
            candidates.emplace_back(folder.rel.empty() ? name : folder.rel + "/" + name, is_dir);
    }

    // Untracked files: ignored ones are left out, untracked folders are entered (a nested
    // repository is listed as its folder).
    IgnoreRules ignore_rules(root, config.exclude_files);
    auto is_ignored = [&](const std::string& path, bool is_dir) {
        return config.ignore_case ? libgit2_is_ignored(repo->get(), path, is_dir) : ignore_rules.is_ignored(path, is_dir);
    };
    while (!candidates.empty()) {
        std::vector<std::string> open_folders;
        for (auto& [path, is_dir] : candidates) {
            if (is_ignored(path, is_dir)) continue;
            if (!is_dir) {
                changes[path].flags |= WT_NEW;
            } else if (holds_own_repository(root + "/" + path)) {
                changes[path + "/"].flags |= WT_NEW;
            } else {
                open_folders.push_back(std::move(path));
            }
        }
        std::vector<std::vector<std::pair<std::string, bool>>> listed(open_folders.size());
        // Fewer than 64 untracked folders are listed on this thread: starting threads for them
        // costs more than the listing, and on a busy machine they wait for a processor too.
        parallel_for(open_folders.size(), 32, [&](std::size_t i) {
            list_untracked_folder(root, open_folders[i], listed[i]);
        });
        candidates.clear();
        for (auto& list : listed)
            for (auto& item : list) candidates.push_back(std::move(item));
    }

    if (staged_read.valid())
        if (auto read = staged_read.get(); !read) return std::unexpected(read.error());
    for (auto& [path, c] : staged) {
        Change& merged = changes[path];
        // A conflicted path is reported as a conflict and nothing else.
        if (merged.flags & CONFLICTED) continue;
        merged.flags |= c.flags;
        if (c.index_old_path) merged.index_old_path = std::move(c.index_old_path);
    }

    find_work_tree_renames(repo->get(), root, changes, deleted_ids);

    std::vector<StatusEntry> out;
    out.reserve(changes.size());
    for (const auto& [path, c] : changes) {
        if (!c.flags) continue;
        out.push_back(to_entry(path, c));
        out.back().is_submodule = submodules.contains(path);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const StatusEntry& a, const StatusEntry& b) { return path_less(a.path, b.path); });
    return out;
}

} // namespace nubex::git
