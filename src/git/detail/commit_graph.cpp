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
// Reads of single rows before the walk maps the files instead, about as many as the faults of
// mapping the rows of the whole file would cost: a few hundred commits (three reads each) are
// cheaper read, more cheaper mapped, and a walk that turns out long pays at most twice.
constexpr std::size_t MAP_AFTER_READS = 1024;
// Index rows read at once around the place an id should be.
constexpr std::uint32_t LOOKUP_WINDOW = 128;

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

// The rows of a fanout entry: those of ids whose first byte is `first_byte`; false when the
// fanout points past `count`.
bool fanout_rows(const std::uint8_t* fanout, std::uint32_t count, std::uint8_t first_byte, std::uint32_t& first,
                 std::uint32_t& last) {
    first = first_byte == 0 ? 0 : be32(fanout + 4 * (first_byte - 1));
    last = be32(fanout + 4 * first_byte);
    return last <= count && first <= last;
}

} // namespace

bool pread_exact(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* p = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = ::pread(fd, p, size, static_cast<off_t>(offset));
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

std::optional<std::uint32_t> find_in_fanout(const std::uint8_t* fanout, const std::uint8_t* ids,
                                            std::uint32_t count, const std::uint8_t* id) {
    std::uint32_t first = 0, last = 0;
    if (!fanout_rows(fanout, count, id[0], first, last)) return std::nullopt;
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

std::optional<std::uint32_t> find_in_fanout(int fd, std::uint64_t ids_offset, const std::uint8_t* fanout,
                                            std::uint32_t count, const std::uint8_t* id) {
    std::uint32_t first = 0, last = 0;
    if (!fanout_rows(fanout, count, id[0], first, last)) return std::nullopt;
    // Ids are spread evenly, so the rest of the id says about where in its fan-out row it lies:
    // one read of the rows around that place nearly always holds it (or shows it is absent).
    // When it does not, the rows left are halved one read at a time.
    std::array<std::uint8_t, LOOKUP_WINDOW * GRAPH_HASH_SIZE> rows;
    bool guessed = false;
    while (first < last) {
        std::uint32_t lo = first, hi = last;
        if (!guessed && last - first > LOOKUP_WINDOW) {
            guessed = true;
            const std::uint64_t place = first + ((std::uint64_t{be32(id + 1)} * (last - first)) >> 32);
            lo = static_cast<std::uint32_t>(
                std::max<std::uint64_t>(first, place > LOOKUP_WINDOW / 2 ? place - LOOKUP_WINDOW / 2 : 0));
            hi = std::min(last, lo + LOOKUP_WINDOW);
            lo = hi - LOOKUP_WINDOW;
        } else if (last - first > LOOKUP_WINDOW) {
            lo = first + (last - first) / 2;
            hi = lo + 1;
        }
        if (!pread_exact(fd, rows.data(), std::size_t{hi - lo} * GRAPH_HASH_SIZE,
                         ids_offset + std::uint64_t{lo} * GRAPH_HASH_SIZE))
            return std::nullopt;
        // Binary search in what was read.
        std::uint32_t a = 0, b = hi - lo;
        while (a < b) {
            const std::uint32_t mid = a + (b - a) / 2;
            const int cmp = std::memcmp(rows.data() + std::size_t{mid} * GRAPH_HASH_SIZE, id, GRAPH_HASH_SIZE);
            if (cmp == 0) return lo + mid;
            if (cmp < 0) {
                a = mid + 1;
            } else {
                b = mid;
            }
        }
        // Not among rows lo..hi: it lies below them, above them, or nowhere (between two of them).
        if (a == 0 && lo > first) {
            last = lo;
        } else if (a == hi - lo && hi < last) {
            first = hi;
        } else {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::unique_ptr<MappedFile> MappedFile::open(const fs::path& path) {
    const Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return nullptr;
    return map(fd.get()); // the mapping stays valid without the descriptor
}

std::unique_ptr<MappedFile> MappedFile::map(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size <= 0 || !S_ISREG(st.st_mode)) return nullptr;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mem = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mem == MAP_FAILED) return nullptr;
    return std::unique_ptr<MappedFile>(new MappedFile(static_cast<const std::uint8_t*>(mem), size));
}

MappedFile::~MappedFile() {
    ::munmap(const_cast<std::uint8_t*>(data_), size_);
}

std::optional<CommitGraph::Layer> CommitGraph::read_layer(const fs::path& path, std::size_t expected_bases,
                                                         std::uint32_t base) {
    Layer layer;
    layer.file = Fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    const int fd = layer.file.get();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto size = static_cast<std::uint64_t>(st.st_size);
    std::uint8_t header[HEADER_SIZE];
    if (size < HEADER_SIZE + CHUNK_ENTRY_SIZE + GRAPH_HASH_SIZE || !pread_exact(fd, header, HEADER_SIZE, 0))
        return std::nullopt;
    if (std::memcmp(header, "CGPH", 4) != 0 || header[4] != 1 || header[5] != 1) return std::nullopt;
    const std::size_t chunks = header[6];
    if (header[7] != expected_bases) return std::nullopt;
    if (HEADER_SIZE + (chunks + 1) * CHUNK_ENTRY_SIZE > size - GRAPH_HASH_SIZE) return std::nullopt;
    std::vector<std::uint8_t> entries((chunks + 1) * CHUNK_ENTRY_SIZE);
    if (!pread_exact(fd, entries.data(), entries.size(), HEADER_SIZE)) return std::nullopt;

    struct Chunk {
        std::uint32_t id;
        std::uint64_t offset, length;
    };
    std::vector<Chunk> table;
    for (std::size_t i = 0; i < chunks; ++i) {
        const std::uint8_t* e = entries.data() + i * CHUNK_ENTRY_SIZE;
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
    if (!fanout || !ids || !data || fanout->length != FANOUT_BYTES) return std::nullopt;
    if (!pread_exact(fd, layer.fanout.data(), FANOUT_BYTES, fanout->offset)) return std::nullopt;
    std::uint32_t previous = 0;
    for (int i = 0; i < 256; ++i) {
        const std::uint32_t f = be32(layer.fanout.data() + 4 * i);
        if (f < previous) return std::nullopt;
        previous = f;
    }
    layer.count = previous;
    if (ids->length != std::uint64_t{layer.count} * GRAPH_HASH_SIZE ||
        data->length != std::uint64_t{layer.count} * DATA_WIDTH)
        return std::nullopt;
    layer.ids = ids->offset;
    layer.data = data->offset;
    if (const Chunk* edges = chunk(chunk_id("EDGE"))) {
        if (edges->length % 4 != 0) return std::nullopt;
        layer.edges = edges->offset;
        layer.edge_count = edges->length / 4;
    }
    // Earlier git wrote offsets that could be wrong under the ids GDAT and GDOV; git reads only
    // the ones written under the ids since, and so do we. A table cut short leaves the layer
    // with its levels.
    const Chunk* offsets = chunk(chunk_id("GDA2"));
    if (offsets && offsets->length == std::uint64_t{layer.count} * 4) {
        layer.has_date_offsets = true;
        layer.date_offsets = offsets->offset;
        if (const Chunk* long_offsets = chunk(chunk_id("GDO2"))) {
            layer.long_offsets = long_offsets->offset;
            layer.long_count = long_offsets->length / 8;
        }
    }
    if (expected_bases > 0) {
        const Chunk* bases = chunk(chunk_id("BASE"));
        if (!bases || bases->length != expected_bases * GRAPH_HASH_SIZE) return std::nullopt;
        layer.bases.resize(bases->length);
        if (!pread_exact(fd, layer.bases.data(), layer.bases.size(), bases->offset)) return std::nullopt;
    }
    // Git before 2.18 wrote no levels (zeros); git looks at the first commit to tell, and so do
    // we. The rows themselves are checked as the walks meet them (see Row::consistent).
    const std::uint64_t limit = std::uint64_t{base} + layer.count;
    if (limit >= PARENT_NONE) return std::nullopt;
    if (layer.count > 0) {
        std::uint8_t level[4];
        if (!pread_exact(fd, level, 4, layer.data + GRAPH_HASH_SIZE + 8) || (be32(level) >> 2) == 0)
            return std::nullopt;
    }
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
                if (std::memcmp(layer->bases.data() + b * GRAPH_HASH_SIZE, hashes[b].data(), GRAPH_HASH_SIZE) != 0)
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
                                                            [](const Layer& l) { return l.has_date_offsets; });
    // Levels bound the walks loosely (see above): they meet thousands of commits.
    if (!graph.corrected_dates_) graph.map_files();
    return graph;
}

void CommitGraph::map_files() const {
    for (const Layer& layer : layers_)
        if (!layer.mapped) layer.mapped = MappedFile::map(layer.file.get());
}

bool CommitGraph::read(const Layer& layer, std::uint64_t offset, void* out, std::size_t size) const {
    if (!layer.mapped && ++reads_ > MAP_AFTER_READS) {
        reads_ = 0;
        map_files();
    }
    if (layer.mapped) {
        if (offset > layer.mapped->size() || size > layer.mapped->size() - offset) return false;
        std::memcpy(out, layer.mapped->data() + offset, size);
        return true;
    }
    return pread_exact(layer.file.get(), out, size, offset);
}

const CommitGraph::Layer& CommitGraph::layer_of(std::uint32_t pos) const {
    for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
        if (pos >= it->base) return *it;
    return layers_.front();
}

std::optional<std::uint32_t> CommitGraph::find(const std::uint8_t* id) const {
    for (const auto& layer : layers_) {
        const auto row = layer.mapped ? find_in_fanout(layer.fanout.data(), layer.mapped->data() + layer.ids,
                                                       layer.count, id)
                                      : find_in_fanout(layer.file.get(), layer.ids, layer.fanout.data(),
                                                       layer.count, id);
        if (row) return layer.base + *row;
    }
    return std::nullopt;
}

CommitGraph::Row CommitGraph::row(std::uint32_t pos) const {
    Row out;
    if (pos >= total_) return out;
    const Layer& layer = layer_of(pos);
    const std::size_t row = pos - layer.base;
    // After the root tree's id: two parents, then the level with the date's top bits, then the
    // date's low 32 bits.
    std::uint8_t d[16];
    if (!read(layer, layer.ids + row * GRAPH_HASH_SIZE, out.id.data(), GRAPH_HASH_SIZE) ||
        !read(layer, layer.data + row * DATA_WIDTH + GRAPH_HASH_SIZE, d, sizeof d))
        return out;
    out.parents = {be32(d), be32(d + 4)};
    const std::uint32_t level = be32(d + 8) >> 2;
    const std::uint64_t time = (std::uint64_t{be32(d + 8) & 0x3u} << 32) | be32(d + 12);
    out.time = static_cast<std::int64_t>(time);
    const std::uint32_t limit = layer.base + layer.count;
    const auto [first, second] = out.parents;
    if (first != PARENT_NONE && first >= limit) return out;
    if (second != PARENT_NONE && !(second & EDGE_FLAG) && second >= limit) return out;
    if ((second & EDGE_FLAG) && (second & ~EDGE_FLAG) >= layer.edge_count) return out;
    if (level == 0) return out;
    if (!corrected_dates_) {
        out.generation = level;
        out.consistent = true;
        return out;
    }
    std::uint8_t offset_bytes[4];
    if (!read(layer, layer.date_offsets + 4 * row, offset_bytes, 4)) return out;
    const std::uint32_t offset = be32(offset_bytes);
    if (!(offset & LONG_OFFSET_FLAG)) {
        out.generation = time + offset;
        out.consistent = true;
        return out;
    }
    const std::size_t long_row = offset & ~LONG_OFFSET_FLAG;
    std::uint8_t long_bytes[8];
    if (long_row >= layer.long_count || !read(layer, layer.long_offsets + 8 * long_row, long_bytes, 8)) return out;
    // A damaged file's offset must not reach the generations of commits outside the graph.
    out.generation = std::min(time + std::min(be64(long_bytes), MAX_GENERATION), MAX_GENERATION);
    out.consistent = true;
    return out;
}

bool CommitGraph::parents(std::uint32_t pos, const ParentRefs& refs, std::vector<std::uint32_t>& out) const {
    const Layer& layer = layer_of(pos);
    // Every parent lies in the commit's own layer or below.
    const std::uint32_t limit = layer.base + layer.count;
    auto push = [&](std::uint32_t value) {
        if (value >= limit) return false;
        out.push_back(value);
        return true;
    };
    if (refs.first == PARENT_NONE) return true;
    if (!push(refs.first)) return false;
    if (refs.second == PARENT_NONE) return true;
    if (!(refs.second & EDGE_FLAG)) return push(refs.second);
    // An octopus merge: its second and later parents run in the edge list up to the flagged one.
    for (std::size_t i = refs.second & ~EDGE_FLAG; i < layer.edge_count; ++i) {
        std::uint8_t bytes[4];
        if (!read(layer, layer.edges + 4 * i, bytes, 4)) return false;
        const std::uint32_t value = be32(bytes);
        if (!push(value & ~EDGE_FLAG)) return false;
        if (value & EDGE_FLAG) return true;
    }
    return false;
}

} // namespace nubex::git::detail
