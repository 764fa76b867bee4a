/*
 * Pairs files that left with files that came, by content, and reads the limit on what that may
 * cost. find_renames and find_copies share one shape: a first pass matches identical ids through a
 * hash table, a second scores the remaining files by similarity signature if few enough are left.
 * Both wrap the caller's RenameContents in one Cache per side, so costly answers are fetched late
 * and once. Lists, caches and resulting pairs refer to a file by its index, so the lists must not
 * change during a search.
 */
#include "git/detail/renames.h"

#include "git/detail/repo_helpers.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace nubex::git::detail {

namespace {

struct OidHash {
    // An object id is already a hash, so its first bytes serve as the table's hash, while OidEqual
    // compares whole ids. memcpy reads them whatever their alignment.
    std::size_t operator()(const git_oid& id) const noexcept {
        std::size_t h;
        std::memcpy(&h, id.id, sizeof h);
        return h;
    }
};
struct OidEqual {
    bool operator()(const git_oid& a, const git_oid& b) const noexcept { return git_oid_equal(&a, &b); }
};

std::string_view base_name(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Answers asked of the contents, each asked once.
class Cache {
public:
    Cache(RenameContents& contents, RenameSide side, const std::vector<RenameFile>& files)
        : contents_(contents), side_(side), files_(files), ids_(files.size()), sizes_(files.size()),
          signatures_(files.size()) {}

    const std::optional<git_oid>& id(std::size_t i) {
        if (!ids_[i]) ids_[i] = files_[i].id ? files_[i].id : contents_.id(side_, i);
        return *ids_[i];
    }
    std::int64_t size(std::size_t i) {
        if (!sizes_[i]) sizes_[i] = contents_.size(side_, i);
        return *sizes_[i];
    }
    const git_hashsig* signature(std::size_t i) {
        if (!signatures_[i]) signatures_[i] = contents_.signature(side_, i);
        return signatures_[i]->get();
    }

private:
    RenameContents& contents_;
    RenameSide side_;
    const std::vector<RenameFile>& files_;
    // The outer optional says whether the question was asked, the inner one what came back, so a
    // file that could not be read is not tried again. A null HashsigPtr in signatures_ is
    // remembered the same way.
    std::vector<std::optional<std::optional<git_oid>>> ids_;
    std::vector<std::optional<std::int64_t>> sizes_;
    std::vector<std::optional<HashsigPtr>> signatures_;
};

} // namespace

BlobRenameContents::BlobRenameContents(git_repository* repo, const std::vector<RenameFile>& removed,
                                       const std::vector<RenameFile>& added)
    : repo_(repo), removed_(removed), added_(added) {
    // If the object database cannot be opened, odb_ stays null and size() answers -1 for each
    // file. The two lists are held by reference and must outlive this object.
    git_odb* raw = nullptr;
    if (git_repository_odb(&raw, repo) < 0) git_error_clear();
    odb_.reset(raw);
}

const RenameFile& BlobRenameContents::file(RenameSide side, std::size_t i) const {
    return side == RenameSide::Removed ? removed_[i] : added_[i];
}

std::optional<git_oid> BlobRenameContents::id(RenameSide side, std::size_t i) {
    return file(side, i).id;
}

std::int64_t BlobRenameContents::size(RenameSide side, std::size_t i) {
    const auto& id = file(side, i).id;
    if (!id || !odb_) return -1;
    // The header alone: a large blob is never inflated to learn its size.
    std::size_t length = 0;
    git_object_t type = GIT_OBJECT_INVALID;
    if (git_odb_read_header(&length, &type, odb_.get(), &*id) < 0) {
        git_error_clear();
        return -1;
    }
    return static_cast<std::int64_t>(length);
}

HashsigPtr BlobRenameContents::signature(RenameSide side, std::size_t i) {
    const auto& id = file(side, i).id;
    if (!id) return nullptr;
    git_blob* raw_blob = nullptr;
    const int rc = git_blob_lookup(&raw_blob, repo_, &*id);
    BlobPtr blob(raw_blob);
    if (rc < 0) {
        git_error_clear();
        return nullptr;
    }
    git_hashsig* raw = nullptr;
    // Smart whitespace leaves carriage returns and indentation out of the signature, so a change
    // of line endings alone does not lower the score. On failure `raw` stays null, which the
    // finders take as not comparable.
    if (git_hashsig_create(&raw, static_cast<const char*>(git_blob_rawcontent(blob.get())),
                           static_cast<std::size_t>(git_blob_rawsize(blob.get())),
                           GIT_HASHSIG_SMART_WHITESPACE) < 0)
        git_error_clear();
    return HashsigPtr(raw);
}

// source_used and target_used hold across both passes, so each source and each target ends up in
// at most one pair. Identical pairs come first, in target order, then similar ones from the
// highest score down.
std::vector<RenamePair> find_renames(const std::vector<RenameFile>& removed,
                                     const std::vector<RenameFile>& added, RenameContents& contents,
                                     std::size_t limit) {
    std::vector<RenamePair> pairs;
    if (removed.empty() || added.empty()) return pairs;
    Cache sources(contents, RenameSide::Removed, removed);
    Cache targets(contents, RenameSide::Added, added);
    std::vector<bool> source_used(removed.size(), false);
    std::vector<bool> target_used(added.size(), false);

    // Empty files are never renames of one another, as in git: any empty file would do.
    const auto is_empty = [](const std::optional<git_oid>& id) {
        static const git_oid empty_blob = [] {
            git_oid e;
            git_oid_fromstr(&e, "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
            return e;
        }();
        return id && git_oid_equal(&*id, &empty_blob);
    };
    // Identical contents, whatever their number. A target whose id is not known yet is hashed
    // only when a source of its size exists.
    std::unordered_multimap<git_oid, std::size_t, OidHash, OidEqual> by_id;
    std::unordered_map<std::int64_t, std::size_t> source_sizes;
    bool every_source_size_known = true;
    for (std::size_t r = 0; r < removed.size(); ++r) {
        // Leaving empty sources out of the table is enough: an empty target then finds nothing
        // here, and its size of 0 rules it out of the similarity pass.
        if (const auto& id = sources.id(r); id && !is_empty(id)) by_id.emplace(*id, r);
    }
    const bool targets_need_hashing =
        std::any_of(added.begin(), added.end(), [](const RenameFile& f) { return !f.id; });
    if (targets_need_hashing) {
        for (std::size_t r = 0; r < removed.size(); ++r) {
            const std::int64_t size = sources.size(r);
            // One unreadable source size turns the size shortcut off, since that source might
            // match any target.
            if (size < 0) every_source_size_known = false;
            else ++source_sizes[size];
        }
    }
    for (std::size_t a = 0; a < added.size(); ++a) {
        if (!added[a].id && every_source_size_known && !source_sizes.contains(targets.size(a))) continue;
        const auto& id = targets.id(a);
        if (!id) continue;
        const auto [begin, end] = by_id.equal_range(*id);
        // The source with the target's file name, else the first in path order.
        std::optional<std::size_t> best;
        bool best_same_name = false;
        const std::string_view name = base_name(added[a].path);
        for (auto it = begin; it != end; ++it) {
            const std::size_t r = it->second;
            if (source_used[r] || removed[r].is_link != added[a].is_link) continue;
            const bool same_name = base_name(removed[r].path) == name;
            // The smaller pair wins, and false sorts before true: source 1 with the target's name,
            // (false, 1), beats source 0 without it, (true, 0). Comparing the index is needed
            // because the table gives equal ids in no promised order.
            if (!best || std::pair(!same_name, r) < std::pair(!best_same_name, *best)) {
                best = r;
                best_same_name = same_name;
            }
        }
        if (!best) continue;
        source_used[*best] = target_used[a] = true;
        pairs.push_back({*best, a});
    }

    // Similar contents, only among few enough files: every pair is compared.
    std::vector<std::size_t> left_sources, left_targets;
    for (std::size_t r = 0; r < removed.size(); ++r)
        if (!source_used[r]) left_sources.push_back(r);
    for (std::size_t a = 0; a < added.size(); ++a)
        if (!target_used[a]) left_targets.push_back(a);
    // With a limit of 1000, 500 sources and 2000 targets make exactly 1,000,000 pairs and are
    // still compared; one more source skips the pass and returns the identical pairs alone.
    if (left_sources.empty() || left_targets.empty() ||
        left_sources.size() * left_targets.size() > limit * limit)
        return pairs;
    struct Scored {
        int score;
        std::size_t removed;
        std::size_t added;
    };
    std::vector<Scored> scored;
    for (const std::size_t r : left_sources) {
        const std::int64_t size = sources.size(r);
        if (size <= 0) continue;
        const git_hashsig* source = nullptr;
        for (const std::size_t a : left_targets) {
            if (removed[r].is_link != added[a].is_link) continue;
            // Files of very different sizes cannot be half the same.
            const std::int64_t other = targets.size(a);
            // For a source of 100 bytes, targets of 50 to 200 bytes pass, while 49 and 201 do not.
            // The others never have a signature computed for this source.
            if (other < 0 || other * 2 < size || other > size * 2) continue;
            // The source's signature is made at the first target that passes the size test.
            // Without one this source cannot be compared with any target, so its loop ends.
            if (!source && !(source = sources.signature(r))) break;
            const git_hashsig* target = targets.signature(a);
            if (!target) continue;
            const int score = git_hashsig_compare(source, target);
            if (score >= RENAME_SIMILARITY) scored.push_back({score, r, a});
        }
    }
    // Stable, so equal scores keep the order they were found in: by source, then by target.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& x, const Scored& y) { return x.score > y.score; });
    // The best score chooses first: with 90 for A to X, 80 for A to Y and 70 for B to X, A takes X
    // and the other two are skipped, as each shares a file with that pair.
    for (const auto& s : scored) {
        if (source_used[s.removed] || target_used[s.added]) continue;
        source_used[s.removed] = target_used[s.added] = true;
        pairs.push_back({s.removed, s.added});
    }
    return pairs;
}

// Unlike in find_renames, no source is used up, so one can appear in many pairs while each target
// appears in at most one. Empty files take part in the identical pass here. Similar pairs follow
// in target order, not by score.
std::vector<RenamePair> find_copies(const std::vector<RenameFile>& sources,
                                    const std::vector<RenameFile>& targets, RenameContents& contents,
                                    std::size_t limit) {
    std::vector<RenamePair> pairs;
    if (sources.empty() || targets.empty()) return pairs;
    Cache from(contents, RenameSide::Removed, sources);
    Cache to(contents, RenameSide::Added, targets);
    std::vector<bool> copied(targets.size(), false);
    std::unordered_multimap<git_oid, std::size_t, OidHash, OidEqual> by_id;
    for (std::size_t s = 0; s < sources.size(); ++s)
        if (const auto& id = from.id(s)) by_id.emplace(*id, s);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        const auto& id = to.id(t);
        if (!id) continue;
        const auto [begin, end] = by_id.equal_range(*id);
        std::optional<std::size_t> best;
        bool best_same_name = false;
        const std::string_view name = base_name(targets[t].path);
        for (auto it = begin; it != end; ++it) {
            const std::size_t s = it->second;
            if (sources[s].is_link != targets[t].is_link) continue;
            const bool same_name = base_name(sources[s].path) == name;
            if (!best || std::pair(!same_name, s) < std::pair(!best_same_name, *best)) {
                best = s;
                best_same_name = same_name;
            }
        }
        if (!best) continue;
        copied[t] = true;
        pairs.push_back({*best, t});
    }
    std::vector<std::size_t> left;
    for (std::size_t t = 0; t < targets.size(); ++t)
        if (!copied[t]) left.push_back(t);
    if (left.empty() || sources.size() * left.size() > limit * limit) return pairs;
    for (const std::size_t t : left) {
        const std::int64_t size = to.size(t);
        if (size <= 0) continue;
        const git_hashsig* target = nullptr;
        std::optional<std::size_t> best;
        // Starting one below the threshold lets a score of exactly 50 win, and the strict
        // comparison below keeps the earlier source when two score the same.
        int best_score = RENAME_SIMILARITY - 1;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            if (sources[s].is_link != targets[t].is_link) continue;
            const std::int64_t other = from.size(s);
            if (other <= 0 || other * 2 < size || other > size * 2) continue;
            if (!target && !(target = to.signature(t))) break;
            const git_hashsig* source = from.signature(s);
            if (!source) continue;
            const int score = git_hashsig_compare(source, target);
            if (score > best_score) {
                best = s;
                best_score = score;
            }
        }
        if (best) pairs.push_back({*best, t});
    }
    return pairs;
}

std::size_t rename_limit(git_repository* repo, bool for_status) {
    ConfigPtr config = config_snapshot_or_none(repo);
    return rename_limit(config.get(), for_status);
}

// A key that is missing or does not read as an integer gives way to the next one: with only
// diff.renamelimit set to 200, status and diffs both get 200.
std::size_t rename_limit(git_config* config, bool for_status) {
    constexpr std::size_t DEFAULT_LIMIT = 1000;
    if (!config) return DEFAULT_LIMIT;
    int32_t value = 0;
    for (const char* key : {for_status ? "status.renamelimit" : nullptr, "diff.renamelimit"}) {
        if (!key) continue;
        if (git_config_get_int32(&value, config, key) == 0) {
            // git reads 0 and below as no limit.
            return value <= 0 ? static_cast<std::size_t>(1) << 31 : static_cast<std::size_t>(value);
        }
        git_error_clear();
    }
    return DEFAULT_LIMIT;
}

} // namespace nubex::git::detail
