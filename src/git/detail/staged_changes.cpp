#include "git/detail/staged_changes.h"

#include "git/detail/pack_objects.h"
#include "git/detail/repo_helpers.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace nubex::git::detail {

namespace {

enum class ModeType { File, Link, Submodule, Other };

ModeType mode_type(std::uint32_t mode) {
    switch (mode & 0170000) {
    case 0100000: return ModeType::File;
    case 0120000: return ModeType::Link;
    case 0160000: return ModeType::Submodule;
    default: return ModeType::Other;
    }
}

struct Side {
    std::string path;
    git_oid id;
    std::uint32_t mode;
};

class TreeIndexDiff {
public:
    TreeIndexDiff(git_repository* repo, const std::vector<const git_index_entry*>& entries, const CacheTree& cache)
        : repo_(repo), entries_(entries), cache_(cache),
          packs_(std::filesystem::path(git_repository_commondir(repo)) / "objects") {}

    // Compares the tree at `prefix` ("" or "a/b/") with the entries [lo, hi), all under it.
    Status compare(const git_oid& tree_id, const std::string& prefix, std::size_t lo, std::size_t hi) {
        const std::string folder = prefix.empty() ? prefix : prefix.substr(0, prefix.size() - 1);
        if (auto it = cache_.find(folder);
            it != cache_.end() && git_oid_equal(&it->second.id, &tree_id) && it->second.entries == hi - lo)
            return {};
        auto tree = read_tree(tree_id);
        if (!tree) return std::unexpected(tree.error());
        std::size_t i = lo;
        for (const TreeEntry& e : *tree) {
            const std::string& name = e.name;
            const bool is_tree = e.is_tree;
            const std::string key = is_tree ? name + "/" : name;
            std::string_view index_key;
            while (i < hi) {
                index_key = key_of(i, prefix);
                if (index_key.compare(key) >= 0) break;
                i = add_from(i, hi, prefix, index_key);
            }
            if (i < hi && index_key == key) {
                if (is_tree) {
                    const std::size_t j = end_of_folder(i, hi, prefix + key);
                    if (auto ok = compare(e.id, prefix + key, i, j); !ok) return ok;
                    i = j;
                } else {
                    compare_file(*entries_[i], e.id, e.mode);
                    ++i;
                }
            } else if (is_tree) {
                if (auto ok = delete_tree(e.id, prefix + key); !ok) return ok;
            } else {
                deleted_.push_back({prefix + name, e.id, e.mode});
            }
        }
        while (i < hi) i = add_from(i, hi, prefix, key_of(i, prefix));
        return {};
    }

    // Every index entry is new (HEAD has no commit).
    void add_all() {
        for (const git_index_entry* e : entries_) added_.push_back({e->path, e->id, e->mode});
    }

    // The tree of HEAD's commit, none without a commit. The commit comes from the packs when they
    // hold it: libgit2 would map a pack and its index for that one object.
    std::optional<git_oid> head_tree() {
        git_oid commit;
        if (git_reference_name_to_id(&commit, repo_, "HEAD") == 0) {
            constexpr std::string_view TREE = "tree ";
            git_oid tree;
            if (auto raw = packs_.read_commit(commit);
                raw && raw->size() > TREE.size() + GIT_OID_HEXSZ &&
                std::string_view(*raw).starts_with(TREE) &&
                (*raw)[TREE.size() + GIT_OID_HEXSZ] == '\n' &&
                git_oid_fromstrn(&tree, raw->data() + TREE.size(), GIT_OID_HEXSZ) == 0)
                return tree;
        }
        git_error_clear();
        CommitPtr head = head_commit_or_none(repo_);
        if (!head) return std::nullopt;
        return *git_commit_tree_id(head.get());
    }

    std::vector<Side> added_, deleted_;
    std::vector<std::string> modified_, type_changed_;

private:
    // The entry's name under `prefix`: a file's name, or a folder's with its "/".
    std::string_view key_of(std::size_t i, const std::string& prefix) const {
        const std::string_view rest = std::string_view(entries_[i]->path).substr(prefix.size());
        const auto slash = rest.find('/');
        return slash == std::string_view::npos ? rest : rest.substr(0, slash + 1);
    }
    std::size_t end_of_folder(std::size_t i, std::size_t hi, const std::string& folder) const {
        while (i < hi && std::string_view(entries_[i]->path).starts_with(folder)) ++i;
        return i;
    }
    // Adds the entry at `i`, or every entry of the folder it starts; returns the next one.
    std::size_t add_from(std::size_t i, std::size_t hi, const std::string& prefix, std::string_view key) {
        const std::size_t j = key.ends_with('/') ? end_of_folder(i, hi, prefix + std::string(key)) : i + 1;
        for (; i < j; ++i) added_.push_back({entries_[i]->path, entries_[i]->id, entries_[i]->mode});
        return j;
    }
    void compare_file(const git_index_entry& e, const git_oid& id, std::uint32_t mode) {
        if (mode_type(mode) != mode_type(e.mode)) {
            type_changed_.push_back(e.path);
        } else if (!git_oid_equal(&id, &e.id) || mode != e.mode) {
            modified_.push_back(e.path);
        }
    }
    Status delete_tree(const git_oid& tree_id, const std::string& prefix) {
        auto tree = read_tree(tree_id);
        if (!tree) return std::unexpected(tree.error());
        for (const TreeEntry& e : *tree) {
            const std::string path = prefix + e.name;
            if (e.is_tree) {
                if (auto ok = delete_tree(e.id, path + "/"); !ok) return ok;
            } else {
                deleted_.push_back({path, e.id, e.mode});
            }
        }
        return {};
    }
    // From the packs when they hold it, from libgit2 otherwise.
    Result<std::vector<TreeEntry>> read_tree(const git_oid& id) {
        if (auto entries = packs_.read_tree(id)) return std::move(*entries);
        auto tree = lookup_tree(repo_, &id);
        if (!tree) return std::unexpected(tree.error());
        std::vector<TreeEntry> entries;
        const std::size_t count = git_tree_entrycount(tree->get());
        entries.reserve(count);
        for (std::size_t t = 0; t < count; ++t) {
            const git_tree_entry* e = git_tree_entry_byindex(tree->get(), t);
            entries.push_back({git_tree_entry_name(e), *git_tree_entry_id(e),
                               static_cast<std::uint32_t>(git_tree_entry_filemode(e)),
                               git_tree_entry_type(e) == GIT_OBJECT_TREE});
        }
        return entries;
    }

    git_repository* repo_;
    const std::vector<const git_index_entry*>& entries_;
    const CacheTree& cache_;
    PackObjects packs_;
};

bool oid_less(const git_oid& a, const git_oid& b) { return git_oid_cmp(&a, &b) < 0; }

} // namespace

Result<std::optional<std::vector<StagedChange>>> staged_changes(git_repository* repo,
                                                                const IndexFile& index) {
    using Out = std::optional<std::vector<StagedChange>>;
    std::vector<const git_index_entry*> entries;
    entries.reserve(index.entries().size());
    for (const git_index_entry& e : index.entries()) {
        if (GIT_INDEX_ENTRY_STAGE(&e) > 0 || (e.flags_extended & GIT_INDEX_ENTRY_INTENT_TO_ADD) ||
            mode_type(e.mode) == ModeType::Other)
            return Out();
        entries.push_back(&e);
    }

    TreeIndexDiff diff(repo, entries, index.cache_tree());
    if (const auto head_tree = diff.head_tree()) {
        if (auto ok = diff.compare(*head_tree, "", 0, entries.size()); !ok)
            return std::unexpected(ok.error());
    } else {
        diff.add_all();
    }

    // Exact renames: the same content added under one name and deleted under another. Anything
    // that only similarity could pair, or that could pair more than one way, is left to libgit2.
    std::vector<StagedChange> out;
    std::vector<bool> deleted_taken(diff.deleted_.size(), false);
    std::vector<bool> added_taken(diff.added_.size(), false);
    if (!diff.added_.empty() && !diff.deleted_.empty()) {
        static const git_oid empty_blob = [] {
            git_oid id;
            git_oid_fromstr(&id, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
            return id;
        }();
        auto pairable = [&](const Side& s) {
            return mode_type(s.mode) == ModeType::File && !git_oid_equal(&s.id, &empty_blob);
        };
        std::vector<std::pair<git_oid, std::size_t>> by_id;
        for (std::size_t d = 0; d < diff.deleted_.size(); ++d) {
            if (!pairable(diff.deleted_[d])) return Out();
            by_id.emplace_back(diff.deleted_[d].id, d);
        }
        std::sort(by_id.begin(), by_id.end(), [](const auto& a, const auto& b) { return oid_less(a.first, b.first); });
        for (std::size_t k = 1; k < by_id.size(); ++k)
            if (git_oid_equal(&by_id[k - 1].first, &by_id[k].first)) return Out();
        std::vector<git_oid> added_ids;
        for (const Side& a : diff.added_) {
            if (!pairable(a)) return Out();
            added_ids.push_back(a.id);
        }
        std::sort(added_ids.begin(), added_ids.end(), oid_less);
        for (std::size_t k = 1; k < added_ids.size(); ++k)
            if (git_oid_equal(&added_ids[k - 1], &added_ids[k])) return Out();
        for (std::size_t a = 0; a < diff.added_.size(); ++a) {
            auto it = std::lower_bound(by_id.begin(), by_id.end(), diff.added_[a].id,
                                       [](const auto& item, const git_oid& id) { return oid_less(item.first, id); });
            if (it == by_id.end() || !git_oid_equal(&it->first, &diff.added_[a].id)) continue;
            added_taken[a] = deleted_taken[it->second] = true;
            out.push_back({diff.added_[a].path, StagedChange::Kind::Renamed, diff.deleted_[it->second].path});
        }
        const bool added_left = std::find(added_taken.begin(), added_taken.end(), false) != added_taken.end();
        const bool deleted_left = std::find(deleted_taken.begin(), deleted_taken.end(), false) != deleted_taken.end();
        if (added_left && deleted_left) return Out();
    }
    for (std::size_t a = 0; a < diff.added_.size(); ++a)
        if (!added_taken[a]) out.push_back({std::move(diff.added_[a].path), StagedChange::Kind::Added, std::nullopt});
    for (std::size_t d = 0; d < diff.deleted_.size(); ++d)
        if (!deleted_taken[d]) out.push_back({std::move(diff.deleted_[d].path), StagedChange::Kind::Deleted, std::nullopt});
    for (auto& path : diff.modified_) out.push_back({std::move(path), StagedChange::Kind::Modified, std::nullopt});
    for (auto& path : diff.type_changed_) out.push_back({std::move(path), StagedChange::Kind::TypeChange, std::nullopt});
    return Out(std::move(out));
}

} // namespace nubex::git::detail
