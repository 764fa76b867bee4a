#pragma once
// A reader of git's commit-graph files (the single `info/commit-graph` or the split chain under
// `info/commit-graphs/`), which git writes during `gc`, `maintenance` and some fetches. libgit2
// 1.5 does not use them for its walks; the history read does. Only src/git includes this.
//
// A commit's generation bounds the walks: every parent's is below its child's. git writes
// corrected commit dates by default (a commit's date, raised to just above its parents' where a
// clock ran behind) in the generation data chunks; older graphs hold only topological levels.
// Dates cut a walk where levels cannot: a topic branch forked from an old commit has a low level
// however recent its work, so a walk bounded by levels reads everything merged since the fork.
//
// The rows are in id order, so the few hundred commits a walk meets lie all over the file. They
// are read with pread, a few bytes each: through a mapping, every page touched would cost a
// fault that maps its neighbours too, and the unmapping at the end clears them all again, which
// together cost more than the reads. A walk that meets many commits maps the files after all,
// and one known to be long (counting ahead and behind, or any walk bounded by levels) maps them
// from the start.

#include "core/posix_handles.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace nubex::git::detail {

// One file (a commit-graph, a pack or its index) mapped read-only; unmapped when dropped.
class MappedFile {
public:
    static std::unique_ptr<MappedFile> open(const std::filesystem::path& path);
    // The whole of an open regular file; the descriptor stays the caller's.
    static std::unique_ptr<MappedFile> map(int fd);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    MappedFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    const std::uint8_t* data_;
    std::size_t size_;
};

inline constexpr std::size_t GRAPH_HASH_SIZE = 20; // SHA-1 only, like libgit2 1.5
// Every generation a graph gives is at most this; walks rank the commits it lacks above it.
inline constexpr std::uint64_t MAX_GENERATION = (std::uint64_t{1} << 62) - 1;
inline constexpr std::size_t FANOUT_BYTES = 256 * 4; // a fanout: 256 big-endian counts

// The big-endian 32-bit number at `p`, as git's index files store them.
inline std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Reads `size` bytes at `offset` of `fd`; false on an error or the end of the file.
bool pread_exact(int fd, void* out, std::size_t size, std::uint64_t offset);

// The row of `id` (20 raw bytes) in a sorted table of `count` ids behind git's 256-entry fanout
// (commit-graph files and pack indexes alike), or none. A fanout that points past `count` finds
// nothing.
std::optional<std::uint32_t> find_in_fanout(const std::uint8_t* fanout, const std::uint8_t* ids,
                                            std::uint32_t count, const std::uint8_t* id);
// The same with the ids read from `fd` at `ids_offset`, a few rows at a time.
std::optional<std::uint32_t> find_in_fanout(int fd, std::uint64_t ids_offset, const std::uint8_t* fanout,
                                            std::uint32_t count, const std::uint8_t* id);

class CommitGraph {
public:
    // The graph of an objects folder, or none when there is none or it does not read as a
    // well-formed graph (the caller then walks the objects themselves). Its generations are
    // corrected commit dates when `corrected_dates` allows them (git's
    // `commitGraph.generationVersion` of 2, the default) and every layer holds them; otherwise
    // topological levels, never a mix of both across the layers of a chain.
    static std::optional<CommitGraph> open(const std::filesystem::path& objects_dir, bool corrected_dates = true);

    // A commit's parents as its row names them, resolved by parents().
    struct ParentRefs {
        std::uint32_t first = 0, second = 0;
    };
    // What the walks read of one commit.
    struct Row {
        std::array<std::uint8_t, GRAPH_HASH_SIZE> id{};
        // The corrected commit date or the topological level (see corrected_dates()).
        std::uint64_t generation = MAX_GENERATION;
        std::int64_t time = 0;
        ParentRefs parents;
        // Whether the row can be trusted: its parents in its own layer or below, a known level,
        // a date offset inside its table. Opening a graph looks at no row, so that it costs the
        // same for a million commits as for ten; the walks check every commit they meet.
        bool consistent = false;
    };

    std::uint32_t size() const { return total_; }
    // The graph position of a commit id (20 raw bytes), or none when the graph lacks it.
    std::optional<std::uint32_t> find(const std::uint8_t* id) const;
    Row row(std::uint32_t pos) const;
    std::uint64_t generation(std::uint32_t pos) const { return row(pos).generation; }
    bool corrected_dates() const { return corrected_dates_; }
    // Appends the positions of the parents `row(pos)` gave, in parent order; false when they do
    // not resolve.
    bool parents(std::uint32_t pos, const ParentRefs& refs, std::vector<std::uint32_t>& out) const;
    // Maps the files now, for a walk known to meet thousands of commits.
    void map_files() const;

private:
    struct Layer {
        Fd file;
        mutable std::unique_ptr<MappedFile> mapped; // once the walks have read many rows
        std::array<std::uint8_t, FANOUT_BYTES> fanout{};
        // Where the chunks start in the file.
        std::uint64_t ids = 0;
        std::uint64_t data = 0;
        std::uint64_t edges = 0;
        std::uint64_t date_offsets = 0; // corrected date minus commit date, one a commit
        std::uint64_t long_offsets = 0; // the offsets that do not fit 31 bits
        bool has_date_offsets = false;
        std::vector<std::uint8_t> bases; // the hashes of the layers below, bottom first
        std::size_t long_count = 0;
        std::size_t edge_count = 0;
        std::uint32_t count = 0;
        std::uint32_t base = 0; // commits in the layers below this one
    };
    // `base` is the number of commits in the layers below; a layer whose positions would reach
    // PARENT_NONE does not read.
    static std::optional<Layer> read_layer(const std::filesystem::path& path, std::size_t expected_bases,
                                           std::uint32_t base);
    const Layer& layer_of(std::uint32_t pos) const;
    // `size` bytes at `offset` of the layer's file, read or copied from its mapping.
    bool read(const Layer& layer, std::uint64_t offset, void* out, std::size_t size) const;

    std::vector<Layer> layers_; // base first
    std::uint32_t total_ = 0;
    bool corrected_dates_ = false;
    mutable std::size_t reads_ = 0;
};

} // namespace nubex::git::detail
