#pragma once
// Reads tree and commit objects straight from a repository's pack files with pread, resolving
// deltas.
// libgit2 maps the whole pack and reads through the mapping: every page a delta chain touches
// is mapped with its neighbours and stays counted in the process's resident memory until the
// repository is freed, and mapping and unmapping them costs more than the reads themselves. A
// status that reads the trees of a hundred folders walks thousands of deltas spread over the
// pack, and each object libgit2 finds costs a binary search through the mapped pack index.
// Objects this reader cannot read (loose objects, other object folders, anything unusual) are
// left to libgit2. Only src/git includes this.

#include <git2.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

struct InflateStream;

struct TreeEntry {
    std::string name;
    git_oid id;
    std::uint32_t mode; // as libgit2's git_tree_entry_filemode reports it
    bool is_tree;
};

class PackObjects {
public:
    explicit PackObjects(const std::filesystem::path& objects_dir);
    PackObjects(const PackObjects&) = delete;
    PackObjects& operator=(const PackObjects&) = delete;
    ~PackObjects();

    // The entries of tree `id` in stored order, or none when it is not read here.
    std::optional<std::vector<TreeEntry>> read_tree(const git_oid& id);
    // The raw content of commit `id`, or none when it is not read here.
    std::optional<std::string> read_commit(const git_oid& id);

private:
    struct Pack;
    std::optional<std::string> read_object_of_type(const git_oid& id, int wanted);
    bool find(const Pack& pack, const std::uint8_t* id, std::uint64_t& offset) const;
    // `neighbours`: the objects after this one are likely read next (see block_at).
    bool read_object(const Pack& pack, std::uint64_t offset, int& type, std::string& out, int depth,
                     bool neighbours);
    // The bytes of the block read last from `offset` to its end; when it does not hold `offset`,
    // none, or with `load` the block read anew from there.
    std::string_view block_at(const Pack& pack, std::uint64_t offset, bool load);
    // Inflates the object of `size` bytes whose stream starts with `start` (data already read)
    // and goes on at `offset` in the pack.
    bool inflate_at(const Pack& pack, std::string_view start, std::uint64_t offset, std::size_t size, std::string& out);

    std::vector<Pack> packs_;
    std::unique_ptr<InflateStream> stream_;
    const Pack* block_pack_ = nullptr;
    std::uint64_t block_start_ = 0;
    std::size_t block_size_ = 0;
    std::unique_ptr<char[]> block_;
};

// What a history row shows of a commit, read from its raw content as libgit2 reads it: the
// parents in order, the author's name (trimmed as libgit2 trims it) and the message's summary
// (git_commit_summary). None for anything but the plain form (one author, well-formed
// signatures, no NUL in the message): such commits are left to libgit2.
struct CommitRow {
    std::vector<git_oid> parents;
    std::string author;
    std::string summary;
    // The "encoding" header: what the author and the message are written in (UTF-8 without).
    std::optional<std::string> encoding;
};
std::optional<CommitRow> parse_commit_row(std::string_view raw);

// Parses a tree object's content; none when it is malformed.
std::optional<std::vector<TreeEntry>> parse_tree(const std::string& content);

// Applies a git delta to `base`; false when the delta does not fit it.
bool apply_delta(const std::string& base, const std::string& delta, std::string& out);

} // namespace nubex::git::detail
