#pragma once
// Reads tree objects straight from a repository's pack files with pread, resolving deltas.
// libgit2 maps the whole pack and reads through the mapping: every page a delta chain touches
// is mapped with its neighbours and stays counted in the process's resident memory until the
// repository is freed, and mapping and unmapping them costs more than the reads themselves. A
// status that reads the trees of a hundred folders walks thousands of deltas spread over the
// pack. Trees this reader cannot read (loose objects, other object folders, anything unusual)
// are left to libgit2. Only src/git includes this.

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

struct TreeEntry {
    std::string name;
    git_oid id;
    std::uint32_t mode; // as libgit2's git_tree_entry_filemode reports it
    bool is_tree;
};

class PackTrees {
public:
    explicit PackTrees(const std::filesystem::path& objects_dir);
    PackTrees(const PackTrees&) = delete;
    PackTrees& operator=(const PackTrees&) = delete;
    ~PackTrees();

    // The entries of tree `id` in stored order, or none when it is not read here.
    std::optional<std::vector<TreeEntry>> read(const git_oid& id);

private:
    struct Pack;
    struct Stream;
    bool find(const Pack& pack, const std::uint8_t* id, std::uint64_t& offset) const;
    bool read_object(const Pack& pack, std::uint64_t offset, int& type, std::string& out, int depth);
    // Inflates `size` bytes from `start` (data already read) and then from `offset` on.
    bool inflate_at(const Pack& pack, std::string_view start, std::uint64_t offset, std::size_t size, std::string& out);

    std::vector<Pack> packs_;
    std::unique_ptr<Stream> stream_;
};

// Parses a tree object's content; none when it is malformed.
std::optional<std::vector<TreeEntry>> parse_tree(const std::string& content);

// Applies a git delta to `base`; false when the delta does not fit it.
bool apply_delta(const std::string& base, const std::string& delta, std::string& out);

} // namespace nubex::git::detail
