#include "git/detail/commit_graph.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t PARENT_NONE = 0x70000000u;
constexpr std::uint32_t EDGE_FLAG = 0x80000000u;
constexpr std::uint32_t LONG_OFFSET_FLAG = 0x80000000u;
constexpr std::size_t HEADER_SIZE = 8;
constexpr std::size_t CHUNK_ENTRY_SIZE = 12;
constexpr std::size_t DATA_WIDTH = GRAPH_HASH_SIZE + 16;

std::uint64_t be64(const std::uint8_t* p) {
    return (std::uint64_t{be32(p)} << 32) | be32(p + 4);
}

constexpr std::uint32_t chunk_id(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::vector<std::uint8_t>> hash_from_hex(const std::string& hex) {
    if (hex.size() != GRAPH_HASH_SIZE * 2) return std::nullopt;
    std::vector<std::uint8_t> out(GRAPH_HASH_SIZE);
    for (std::size_t i = 0; i < GRAPH_HASH_SIZE; ++i) {
        const int hi = hex_value(hex[2 * i]), lo = hex_value(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
    return out;
}

} // namespace

std::optional<std::uint32_t> find_in_fanout(const std::uint8_t* fanout, const std::uint8_t* ids,
                                            std::uint32_t count, const std::uint8_t* id) {
    std::uint32_t first = id[0] == 0 ? 0 : be32(fanout + 4 * (id[0] - 1));
    std::uint32_t last = be32(fanout + 4 * id[0]);
    if (last > count || first > last) return std::nullopt;
    while (first < last) {
        const std::uint32_t mid = first + (last - first) / 2;
        const int cmp = std::memcmp(ids + std::size_t{mid} * GRAPH_HASH_SIZE, id, GRAPH_HASH_SIZE);
        if (cmp == 0) return mid;
        if (cmp < 0) {
            first = mid + 1;
        } else {
            last = mid;
        }
    }
    return std::nullopt;
}

std::unique_ptr<MappedFile> MappedFile::open(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mem = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd); // the mapping stays valid without the descriptor
    if (mem == MAP_FAILED) return nullptr;
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(mem), size));
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::optional<CommitGraph::Layer> CommitGraph::read_layer(const fs::path& path, std::size_t expected_bases,
                                                         std::uint32_t base) {
    Layer layer;
    layer.file = MappedFile::open(path);
    if (!layer.file) return std::nullopt;
    const std::uint8_t* p = layer.file->data();
    const std::size_t size = layer.file->size();
    if (size < HEADER_SIZE + CHUNK_ENTRY_SIZE + GRAPH_HASH_SIZE) return std::nullopt;
    if (std::memcmp(p, "CGPH", 4) != 0 || p[4] != 1 || p[5] != 1) return std::nullopt;
    const std::size_t chunks = p[6];
    if (p[7] != expected_bases) return std::nullopt;
    if (HEADER_SIZE + (chunks + 1) * CHUNK_ENTRY_SIZE > size - GRAPH_HASH_SIZE) return std::nullopt;

    struct Chunk {
        std::uint32_t id;
        std::uint64_t offset, length;
    };
    std::vector<Chunk> table;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::uint8_t* e = p + HEADER_SIZE + i * CHUNK_ENTRY_SIZE;
        const std::uint64_t offset = be64(e + 4);
        const std::uint64_t next = be64(e + CHUNK_ENTRY_SIZE + 4);
        if (be32(e) == 0 || offset > next || next > size - GRAPH_HASH_SIZE) return std::nullopt;
        table.push_back({be32(e), offset, next - offset});
    }
    auto chunk = [&](std::uint32_t id) -> const Chunk* {
        for (const auto& c : table)
            if (c.id == id) return &c;
        return nullptr;
    };
    const Chunk* fanout = chunk(chunk_id("OIDF"));
    const Chunk* ids = chunk(chunk_id("OIDL"));
    const Chunk* data = chunk(chunk_id("CDAT"));
    if (!fanout || !ids || !data || fanout->length != 256 * 4) return std::nullopt;
    layer.fanout = p + fanout->offset;
    std::uint32_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t f = be32(layer.fanout + 4 * i);
        if (f < previous) return std::nullopt;
        previous = f;
    }
    layer.count = previous;
    if (ids->length != std::uint64_t{layer.count} * GRAPH_HASH_SIZE ||
        data->length != std::uint64_t{layer.count} * DATA_WIDTH)
        return std::nullopt;
    layer.ids = p + ids->offset;
    layer.data = p + data->offset;
    if (const Chunk* edges = chunk(chunk_id("EDGE"))) {
        if (edges->length % 4 != 0) return std::nullopt;
        layer.edges = p + edges->offset;
        layer.edge_count = edges->length / 4;
    }
    // Earlier git wrote offsets that could be wrong under the ids GDAT and GDOV; git reads only
    // the ones written under the ids since, and so do we. A table cut short leaves the layer
    // with its levels.
    const Chunk* offsets = chunk(chunk_id("GDA2"));
    if (offsets && offsets->length == std::uint64_t{layer.count} * 4) {
        layer.date_offsets = p + offsets->offset;
        if (const Chunk* long_offsets = chunk(chunk_id("GDO2"))) {
            layer.long_offsets = p + long_offsets->offset;
            layer.long_count = long_offsets->length / 8;
        }
    }
    if (expected_bases > 0) {
        const Chunk* bases = chunk(chunk_id("BASE"));
        if (!bases || bases->length != expected_bases * GRAPH_HASH_SIZE) return std::nullopt;
        layer.bases = p + bases->offset;
    }
    // Git before 2.18 wrote no levels (zeros); git looks at the first commit to tell, and so do
    // we. The rows themselves are checked as the walks meet them (see row_consistent).
    const std::uint64_t limit = std::uint64_t{base} + layer.count;
    if (limit >= PARENT_NONE) return std::nullopt;
    if (layer.count > 0 && (be32(layer.data + GRAPH_HASH_SIZE + 8) >> 2) == 0) return std::nullopt;
    layer.base = base;
    return layer;
}

std::optional<CommitGraph> CommitGraph::open(const fs::path& objects_dir, bool corrected_dates) {
    CommitGraph graph;
    // git reads the single file first and the split chain only when there is none.
    if (auto single = read_layer(objects_dir / "info" / "commit-graph", 0, 0)) {
        graph.layers_.push_back(std::move(*single));
    } else {
        const fs::path folder = objects_dir / "info" / "commit-graphs";
        std::ifstream chain(folder / "commit-graph-chain");
        if (!chain) return std::nullopt;
        std::vector<std::vector<std::uint8_t>> hashes;
        std::uint32_t total = 0;
        std::string line;
        while (std::getline(chain, line)) {
            if (line.empty()) continue;
            auto hash = hash_from_hex(line);
            if (!hash) return std::nullopt;
            auto layer = read_layer(folder / ("graph-" + line + ".graph"), hashes.size(), total);
            if (!layer) return std::nullopt;
            // A layer names the layers below it; a chain that disagrees is not trusted.
            for (std::size_t b = 0; b < hashes.size(); ++b)
                if (std::memcmp(layer->bases + b * GRAPH_HASH_SIZE, hashes[b].data(), GRAPH_HASH_SIZE) != 0)
                    return std::nullopt;
            total += layer->count;
            hashes.push_back(std::move(*hash));
            graph.layers_.push_back(std::move(*layer));
        }
        if (graph.layers_.empty()) return std::nullopt;
    }
    const Layer& top = graph.layers_.back();
    graph.total_ = top.base + top.count;
    graph.corrected_dates_ = corrected_dates && std::all_of(graph.layers_.begin(), graph.layers_.end(),
                                                            [](const Layer& l) { return l.date_offsets != nullptr; });
    return graph;
}

const CommitGraph::Layer& CommitGraph::layer_of(std::uint32_t pos) const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (pos >= it->base) return *it;
    return layers_.front();
}

std::optional<std::uint32_t> CommitGraph::find(const std::uint8_t* id) const {
    for (const auto& layer : layers_)
        if (auto row = find_in_fanout(layer.fanout, layer.ids, layer.count, id)) return layer.base + *row;
    return std::nullopt;
}

const std::uint8_t* CommitGraph::id(std::uint32_t pos) const {
    const Layer& layer = layer_of(pos);
    return layer.ids + std::size_t{pos - layer.base} * GRAPH_HASH_SIZE;
}

namespace {

// The 34-bit commit date of a commit data row.
std::uint64_t row_time(const std::uint8_t* d) {
    const std::uint64_t high = be32(d + GRAPH_HASH_SIZE + 8) & 0x3u;
    return (high << 32) | be32(d + GRAPH_HASH_SIZE + 12);
}

} // namespace

std::uint64_t CommitGraph::generation(std::uint32_t pos) const {
    const Layer& layer = layer_of(pos);
    const std::size_t row = pos - layer.base;
    const std::uint8_t* d = layer.data + row * DATA_WIDTH;
    if (!corrected_dates_) return be32(d + GRAPH_HASH_SIZE + 8) >> 2;
    const std::uint32_t offset = be32(layer.date_offsets + 4 * row);
    if (!(offset & LONG_OFFSET_FLAG)) return row_time(d) + offset;
    const std::size_t long_row = offset & ~LONG_OFFSET_FLAG;
    if (long_row >= layer.long_count) return MAX_GENERATION; // row_consistent says no
    // A damaged file's offset must not reach the generations of commits outside the graph.
    const std::uint64_t long_offset = be64(layer.long_offsets + 8 * long_row);
    return std::min(row_time(d) + std::min(long_offset, MAX_GENERATION), MAX_GENERATION);
}

bool CommitGraph::row_consistent(std::uint32_t pos) const {
    if (pos >= total_) return false;
    const Layer& layer = layer_of(pos);
    const std::size_t row = pos - layer.base;
    const std::uint8_t* d = layer.data + row * DATA_WIDTH;
    const std::uint32_t limit = layer.base + layer.count;
    const std::uint32_t first = be32(d + GRAPH_HASH_SIZE), second = be32(d + GRAPH_HASH_SIZE + 4);
    if (first != PARENT_NONE && first >= limit) return false;
    if (second != PARENT_NONE && !(second & EDGE_FLAG) && second >= limit) return false;
    if ((second & EDGE_FLAG) && (second & ~EDGE_FLAG) >= layer.edge_count) return false;
    if ((be32(d + GRAPH_HASH_SIZE + 8) >> 2) == 0) return false;
    if (corrected_dates_) {
        const std::uint32_t offset = be32(layer.date_offsets + 4 * row);
        if ((offset & LONG_OFFSET_FLAG) && (offset & ~LONG_OFFSET_FLAG) >= layer.long_count) return false;
    }
    return true;
}

std::int64_t CommitGraph::commit_time(std::uint32_t pos) const {
    const Layer& layer = layer_of(pos);
    return static_cast<std::int64_t>(row_time(layer.data + std::size_t{pos - layer.base} * DATA_WIDTH));
}

bool CommitGraph::push_parent(std::uint32_t value, std::uint32_t limit, std::vector<std::uint32_t>& out) const {
    if (value >= limit) return false;
    out.push_back(value);
    return true;
}

bool CommitGraph::parents(std::uint32_t pos, std::vector<std::uint32_t>& out) const {
    const Layer& layer = layer_of(pos);
    const std::uint8_t* d = layer.data + std::size_t{pos - layer.base} * DATA_WIDTH;
    const std::uint32_t first = be32(d + GRAPH_HASH_SIZE);
    const std::uint32_t second = be32(d + GRAPH_HASH_SIZE + 4);
    // Every parent lies in the commit's own layer or below.
    const std::uint32_t limit = layer.base + layer.count;
    if (first == PARENT_NONE) return true;
    if (!push_parent(first, limit, out)) return false;
    if (second == PARENT_NONE) return true;
    if (!(second & EDGE_FLAG)) return push_parent(second, limit, out);
    // An octopus merge: its second and later parents run in the edge list up to the flagged one.
    for (std::size_t i = second & ~EDGE_FLAG; i < layer.edge_count; ++i) {
        const std::uint32_t value = be32(layer.edges + 4 * i);
        if (!push_parent(value & ~EDGE_FLAG, limit, out)) return false;
        if (value & EDGE_FLAG) return true;
    }
    return false;
}

} // namespace nubex::git::detail
