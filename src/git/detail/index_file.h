#pragma once
// The index file read as git reads it for a status: the entries with their stat data, and the
// cache-tree extension (the tree ids of folders unchanged since they were last written). Like
// git, and unlike libgit2, the file's trailing checksum is not recomputed on every read, which on
// an index of 100 000 entries is most of the read (and an index written with index.skipHash has
// none: zeros). A split index is read with the shared index it links to. Only src/git includes
// this.

#include "core/error.h"
#include "git/detail/commit_graph.h"

#include <git2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace nubex::git::detail {

// A folder's tree id as the cache-tree records it, with the number of index entries under it;
// folders changed since the tree was written are absent. Keys: "" for the root, else "a/b".
struct CachedTree {
    git_oid id;
    std::uint32_t entries;
};
using CacheTree = std::unordered_map<std::string, CachedTree>;

class IndexFile {
public:
    // The index of `repo`, empty when there is no index file yet; none when this reader leaves
    // it to libgit2: a sparse index, a version it does not know, a case-insensitive repository
    // (`ignore_case`, core.ignoreCase: libgit2 orders its entries otherwise) or a file that does
    // not read.
    [[nodiscard]] static std::optional<IndexFile> read(git_repository* repo, bool ignore_case);

    IndexFile(IndexFile&&) = default;
    IndexFile& operator=(IndexFile&&) = default;

    // Every entry in the file's order (path, then stage); paths live as long as this object.
    const std::vector<git_index_entry>& entries() const { return entries_; }
    const CacheTree& cache_tree() const { return cache_tree_; }
    const std::string& path() const { return path_; }

private:
    // What a split index's "link" extension says: the shared index's id and the two bitmaps,
    // as git writes them (empty when the extension holds the id alone).
    struct Link {
        git_oid base{};
        std::vector<std::uint8_t> deleted;
        std::vector<std::uint8_t> replaced;
    };

    IndexFile() = default;
    bool parse(const std::uint8_t* p, std::size_t size, std::optional<Link>* link);
    // Reads the shared index named by `link` from `folder` and puts its entries together with
    // this file's, as git does.
    bool merge_shared(const std::string& folder, const Link& link);
    // Makes `entries` (whose paths may point anywhere) this file's entries, with their paths
    // copied into its own buffer.
    void adopt(std::vector<git_index_entry> entries);

    std::string path_;
    // Every entry's path, each ending in NUL; never changed after the read (a move keeps the
    // buffer, so the entries' pointers stay good).
    std::vector<char> paths_;
    std::vector<git_index_entry> entries_;
    CacheTree cache_tree_;
};

} // namespace nubex::git::detail
