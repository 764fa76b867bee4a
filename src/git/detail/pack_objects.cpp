#include "git/detail/pack_objects.h"

#include "git/detail/commit_graph.h"
#include "git/detail/inflate_stream.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t HASH_SIZE = 20;
constexpr std::uint64_t IDX_HEADER = 8;
constexpr std::uint64_t FANOUT_SIZE = 256 * 4;
constexpr int OBJ_COMMIT = 1;
constexpr int OBJ_TREE = 2;
constexpr int OBJ_TAG = 4;
constexpr int OBJ_OFS_DELTA = 6;
constexpr int OBJ_REF_DELTA = 7;
// Longer chains than git ever writes (its --depth is at most 4095) are left to libgit2.
constexpr int MAX_DEPTH = 5000;
// A tree larger than this is left to libgit2.
constexpr std::uint64_t MAX_OBJECT = 256u << 20;
// Bytes read with an object's header: most tree deltas fit whole.
constexpr std::size_t FIRST_READ = 1024;
// Bytes read at once from the pack for objects that lie together (commits).
constexpr std::size_t BLOCK = 16 * 1024;
// zlib's fast decoding loop needs this much output space left (its longest match, 258 bytes).
constexpr std::size_t INFLATE_SLACK = 258;

// What libgit2's git_tree_entry_filemode makes of a stored mode.
std::uint32_t normalized_mode(std::uint32_t mode) {
    if ((mode & 0170000) == 0040000) return 0040000;
    if (mode & 0100) return 0100755;
    if ((mode & 0170000) == 0160000) return 0160000;
    if ((mode & 0170000) == 0120000) return 0120000;
    return 0100644;
}

// A little-endian base-128 size at `p`, as a delta's header holds two.
bool delta_size(const std::uint8_t*& p, const std::uint8_t* end, std::uint64_t& out) {
    out = 0;
    for (int shift = 0; p < end && shift < 64; shift += 7) {
        const std::uint8_t c = *p++;
        out |= std::uint64_t{c & 0x7fu} << shift;
        if (!(c & 0x80)) return true;
    }
    return false;
}

} // namespace

struct PackObjects::Pack {
    int index_fd = -1;
    int data_fd = -1;
    std::uint32_t count = 0;
    std::uint64_t data_size = 0;
    std::array<std::uint8_t, FANOUT_SIZE> fanout{};
    Pack() = default;
    Pack(Pack&& other) noexcept
        : index_fd(std::exchange(other.index_fd, -1)), data_fd(std::exchange(other.data_fd, -1)), count(other.count),
          data_size(other.data_size), fanout(other.fanout) {}
    Pack& operator=(Pack&&) = delete;
    ~Pack() {
        if (index_fd >= 0) ::close(index_fd);
        if (data_fd >= 0) ::close(data_fd);
    }
};

PackObjects::PackObjects(const fs::path& objects_dir) : stream_(std::make_unique<InflateStream>()) {
    std::error_code ec;
    for (fs::directory_iterator it(objects_dir / "pack", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".idx") continue;
        Pack pack;
        pack.index_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        pack.data_fd = ::open(fs::path(path).replace_extension(".pack").c_str(), O_RDONLY | O_CLOEXEC);
        struct stat index_st {}, data_st {};
        if (pack.index_fd < 0 || pack.data_fd < 0 || ::fstat(pack.index_fd, &index_st) != 0 ||
            ::fstat(pack.data_fd, &data_st) != 0)
            continue;
        std::uint8_t header[IDX_HEADER];
        std::uint8_t pack_header[8];
        // Version 2 indexes only (git has written them since 2007), of version 2 or 3 packs.
        if (!pread_exact(pack.index_fd, header, sizeof header, 0) || std::memcmp(header, "\377tOc", 4) != 0 ||
            be32(header + 4) != 2 || !pread_exact(pack.index_fd, pack.fanout.data(), FANOUT_SIZE, IDX_HEADER) ||
            !pread_exact(pack.data_fd, pack_header, sizeof pack_header, 0) || std::memcmp(pack_header, "PACK", 4) != 0 ||
            (be32(pack_header + 4) != 2 && be32(pack_header + 4) != 3))
            continue;
        pack.count = be32(pack.fanout.data() + FANOUT_SIZE - 4);
        const std::uint64_t needed = IDX_HEADER + FANOUT_SIZE + std::uint64_t{pack.count} * (HASH_SIZE + 4 + 4);
        if (needed > static_cast<std::uint64_t>(index_st.st_size)) continue;
        pack.data_size = static_cast<std::uint64_t>(data_st.st_size);
        packs_.push_back(std::move(pack));
    }
}

PackObjects::~PackObjects() = default;

bool PackObjects::find(const Pack& pack, const std::uint8_t* id, std::uint64_t& offset) const {
    const std::uint64_t ids = IDX_HEADER + FANOUT_SIZE;
    const auto row = find_in_fanout(pack.index_fd, ids, pack.fanout.data(), pack.count, id);
    if (!row) return false;
    // The CRC table follows the ids, then the 4-byte offsets, then the 8-byte ones.
    const std::uint64_t offsets = ids + std::uint64_t{pack.count} * (HASH_SIZE + 4);
    std::uint8_t small[4];
    if (!pread_exact(pack.index_fd, small, 4, offsets + 4 * std::uint64_t{*row})) return false;
    const std::uint32_t value = be32(small);
    if (!(value & 0x80000000u)) {
        offset = value;
        return true;
    }
    std::uint8_t large[8];
    if (!pread_exact(pack.index_fd, large, 8, offsets + 4 * std::uint64_t{pack.count} + 8 * std::uint64_t{value & 0x7fffffffu}))
        return false;
    offset = (std::uint64_t{be32(large)} << 32) | be32(large + 4);
    return true;
}

bool PackObjects::inflate_at(const Pack& pack, std::string_view start, std::uint64_t offset, std::size_t size,
                             std::string& out) {
    z_stream& z = stream_->z;
    if (!stream_->ready || inflateReset(&z) != Z_OK) return false;
    // Room past the size the header gave: zlib decodes with its fast loop only while that much
    // output space is left (a commit or a small tree otherwise goes through its slow loop
    // whole), it reports the stream's end even for an empty object, and data beyond the size
    // shows.
    out.resize(size + INFLATE_SLACK);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(size + INFLATE_SLACK);
    // What was read with the header first; then as much as the object inflates to (compressed
    // data is rarely larger), more only when that was not enough.
    std::string chunk;
    std::size_t want = std::max<std::size_t>(size + 64, 512);
    for (;;) {
        if (start.empty()) {
            if (offset >= pack.data_size) return false;
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(want, pack.data_size - offset));
            chunk.resize(n);
            if (!pread_exact(pack.data_fd, chunk.data(), n, offset)) return false;
            offset += n;
            start = chunk;
            want = 64 * 1024;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(start.data()));
        z.avail_in = static_cast<uInt>(start.size());
        // Z_FINISH: an object inflated in one call is not copied into zlib's window.
        const int rc = inflate(&z, Z_FINISH);
        if (rc == Z_STREAM_END) {
            if (z.total_out != size) return false;
            out.resize(size);
            return true;
        }
        if ((rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out == 0 || z.avail_in > 0) return false;
        start = {};
    }
}

std::string_view PackObjects::block_at(const Pack& pack, std::uint64_t offset, bool load) {
    if (block_pack_ == &pack && offset >= block_start_ && offset - block_start_ < block_size_)
        return std::string_view(block_.get(), block_size_).substr(static_cast<std::size_t>(offset - block_start_));
    if (!load) return {};
    block_pack_ = nullptr;
    if (!block_) block_ = std::make_unique_for_overwrite<char[]>(BLOCK);
    block_size_ = static_cast<std::size_t>(std::min<std::uint64_t>(BLOCK, pack.data_size - offset));
    if (!pread_exact(pack.data_fd, block_.get(), block_size_, offset)) return {};
    block_pack_ = &pack;
    block_start_ = offset;
    return std::string_view(block_.get(), block_size_);
}

bool PackObjects::read_object(const Pack& pack, std::uint64_t offset, int& type, std::string& out, int depth,
                              bool neighbours) {
    if (depth > MAX_DEPTH || offset < 12 || offset >= pack.data_size) return false;
    // The header and, for most objects, all of their data in one read: from the block read last
    // when it holds them, else with a read of their own, or of a new block when the neighbours
    // are wanted too.
    std::array<char, FIRST_READ> first;
    std::string_view head = block_at(pack, offset, neighbours);
    if (head.empty()) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(FIRST_READ, pack.data_size - offset));
        if (!pread_exact(pack.data_fd, first.data(), n, offset)) return false;
        head = std::string_view(first.data(), n);
    }
    const std::size_t available = head.size();
    const auto* header = reinterpret_cast<const std::uint8_t*>(head.data());
    const std::size_t header_limit = std::min<std::size_t>(available, 32);
    std::size_t at = 0;
    std::uint8_t c = header[at++];
    type = (c >> 4) & 7;
    std::uint64_t size = c & 15;
    for (int shift = 4; c & 0x80; shift += 7) {
        if (at >= header_limit || shift > 57) return false;
        c = header[at++];
        size |= std::uint64_t{c & 0x7fu} << shift;
    }
    if (size > MAX_OBJECT) return false;
    auto rest = [&] { return head.substr(at); };
    if (type >= 1 && type <= OBJ_TAG) return inflate_at(pack, rest(), offset + available, static_cast<std::size_t>(size), out);

    std::uint64_t base_offset = 0;
    if (type == OBJ_OFS_DELTA) {
        // A big-endian base-128 distance back to the base, each continuation adding one.
        if (at >= header_limit) return false;
        c = header[at++];
        std::uint64_t distance = c & 0x7f;
        while (c & 0x80) {
            if (at >= header_limit || distance > (std::uint64_t{1} << 56)) return false;
            c = header[at++];
            distance = ((distance + 1) << 7) | (c & 0x7f);
        }
        if (distance > offset) return false;
        base_offset = offset - distance;
    } else if (type == OBJ_REF_DELTA) {
        if (at + HASH_SIZE > available || !find(pack, header + at, base_offset)) return false;
        at += HASH_SIZE;
    } else {
        return false;
    }
    std::string delta;
    if (!inflate_at(pack, rest(), offset + available, static_cast<std::size_t>(size), delta)) return false;
    std::string base;
    if (!read_object(pack, base_offset, type, base, depth + 1, false)) return false;
    return apply_delta(base, delta, out);
}

std::optional<std::string> PackObjects::read_object_of_type(const git_oid& id, int wanted) {
    for (const Pack& pack : packs_) {
        std::uint64_t offset = 0;
        if (!find(pack, id.id, offset)) continue;
        int type = 0;
        std::string content;
        // Commits lie together at the front of a pack, newest first: a walk reads them from a
        // few blocks. Trees of one commit lie spread over the pack.
        if (!read_object(pack, offset, type, content, 0, wanted == OBJ_COMMIT) || type != wanted)
            return std::nullopt;
        return content;
    }
    return std::nullopt;
}

std::optional<std::vector<TreeEntry>> PackObjects::read_tree(const git_oid& id) {
    auto content = read_object_of_type(id, OBJ_TREE);
    if (!content) return std::nullopt;
    return parse_tree(*content);
}

std::optional<std::string> PackObjects::read_commit(const git_oid& id) { return read_object_of_type(id, OBJ_COMMIT); }

namespace {

// libgit2's trimming of a signature's name.
bool is_crud(unsigned char c) {
    return c <= 32 || c == '.' || c == ',' || c == ':' || c == ';' || c == '<' || c == '>' || c == '"' ||
           c == '\\' || c == '\'';
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == '\v'; }
bool is_space_but_newline(char c) { return c != '\n' && is_space(c); }

// The value of each lowercase hex digit, 16 for any other byte.
constexpr std::array<std::uint8_t, 256> HEX_VALUE = [] {
    std::array<std::uint8_t, 256> v{};
    v.fill(16);
    for (int c = '0'; c <= '9'; ++c) v[c] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) v[c] = static_cast<std::uint8_t>(c - 'a' + 10);
    return v;
}();

// "<prefix><40 lowercase hex digits>\n" at `p`; moves past it. The digits are checked and
// turned into the id's bytes in one pass.
bool take_id_line(std::string_view& p, std::string_view prefix, git_oid* id) {
    if (!p.starts_with(prefix) || p.size() < prefix.size() + GIT_OID_HEXSZ + 1 ||
        p[prefix.size() + GIT_OID_HEXSZ] != '\n')
        return false;
    const auto* hex = reinterpret_cast<const unsigned char*>(p.data() + prefix.size());
    unsigned bad = 0;
    for (std::size_t i = 0; i < GIT_OID_RAWSZ; ++i) {
        const unsigned hi = HEX_VALUE[hex[2 * i]], lo = HEX_VALUE[hex[2 * i + 1]];
        bad |= hi | lo;
        if (id) id->id[i] = static_cast<unsigned char>((hi << 4) | (lo & 15));
    }
    if (bad & 16) return false;
    p.remove_prefix(prefix.size() + GIT_OID_HEXSZ + 1);
    return true;
}

// "<prefix>NAME <EMAIL> SECONDS +HHMM\n" in its plain form at `p`; moves past it and gives the
// name as libgit2 trims it.
bool take_signature_line(std::string_view& p, std::string_view prefix, std::string* name) {
    const auto end = p.find('\n');
    if (end == std::string_view::npos || !p.starts_with(prefix)) return false;
    const std::string_view line = p.substr(prefix.size(), end - prefix.size());
    if (line.find('\0') != std::string_view::npos) return false;
    const auto open = line.find('<');
    const auto close = line.find('>');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open ||
        line.find('<', open + 1) != std::string_view::npos || line.find('>', close + 1) != std::string_view::npos)
        return false;
    const std::string_view when = line.substr(close + 1);
    // " SECONDS +HHMM"
    std::size_t at = 0;
    if (when.size() < 8 || when[at++] != ' ') return false;
    const std::size_t digits = at;
    while (at < when.size() && when[at] >= '0' && when[at] <= '9') ++at;
    if (at == digits || at - digits > 18 || at >= when.size() || when[at++] != ' ') return false;
    if (when.size() - at != 5 || (when[at] != '+' && when[at] != '-')) return false;
    for (std::size_t i = at + 1; i < when.size(); ++i)
        if (when[i] < '0' || when[i] > '9') return false;
    if (name) {
        std::string_view n = line.substr(0, open);
        while (!n.empty() && is_crud(static_cast<unsigned char>(n.front()))) n.remove_prefix(1);
        while (!n.empty() && is_crud(static_cast<unsigned char>(n.back()))) n.remove_suffix(1);
        *name = std::string(n);
    }
    p.remove_prefix(end + 1);
    return true;
}

// git_commit_summary: the first paragraph, runs of white space that hold a line break made one
// space, other runs kept.
std::string summary_of(std::string_view message) {
    while (!message.empty() && message.front() == '\n') message.remove_prefix(1);
    std::string summary;
    std::size_t space = std::string_view::npos;
    bool space_has_newline = false;
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\n') {
            if (i + 1 == message.size() || message[i + 1] == '\n') break;
            std::size_t next = i + 1;
            while (next < message.size() && is_space_but_newline(message[next])) ++next;
            if (next == message.size() || message[next] == '\n') break;
        }
        if (is_space(c)) {
            if (space == std::string_view::npos) {
                space = i;
                space_has_newline = false;
            }
            space_has_newline |= c == '\n';
        } else {
            if (space != std::string_view::npos) {
                if (space_has_newline) {
                    summary += ' ';
                } else {
                    summary.append(message.substr(space, i - space));
                }
                space = std::string_view::npos;
            }
            summary += c;
        }
    }
    return summary;
}

} // namespace

std::optional<CommitRow> parse_commit_row(std::string_view raw) {
    CommitRow row;
    std::string_view p = raw;
    if (!take_id_line(p, "tree ", nullptr)) return std::nullopt;
    git_oid parent;
    while (take_id_line(p, "parent ", &parent)) row.parents.push_back(parent);
    if (!take_signature_line(p, "author ", &row.author) || p.starts_with("author ") ||
        !take_signature_line(p, "committer ", nullptr))
        return std::nullopt;
    // Other header lines (encoding, signatures, merged tags) up to the blank line.
    const std::size_t header_end = raw.size() - p.size();
    std::size_t blank = header_end;
    if (!(header_end > 0 && raw[header_end - 1] == '\n' && header_end < raw.size() && raw[header_end] == '\n')) {
        const auto found = raw.find("\n\n", header_end);
        blank = found == std::string_view::npos ? std::string_view::npos : found + 1;
    }
    // The encoding header, as libgit2 reads it: the first line of its name among them.
    constexpr std::string_view ENCODING = "encoding ";
    for (std::size_t at = header_end; at < std::min(blank, raw.size());) {
        const std::size_t end = std::min(raw.find('\n', at), raw.size());
        const std::string_view line = raw.substr(at, end - at);
        if (line.starts_with(ENCODING)) {
            row.encoding = std::string(line.substr(ENCODING.size()));
            break;
        }
        at = end + 1;
    }
    const std::string_view message = blank == std::string_view::npos ? std::string_view() : raw.substr(blank + 1);
    if (message.find('\0') != std::string_view::npos) return std::nullopt;
    row.summary = summary_of(message);
    return row;
}

std::optional<std::vector<TreeEntry>> parse_tree(const std::string& content) {
    std::vector<TreeEntry> entries;
    const char* p = content.data();
    const char* end = p + content.size();
    while (p < end) {
        std::uint32_t mode = 0;
        const char* digits = p;
        while (p < end && *p >= '0' && *p <= '7') mode = mode * 8 + static_cast<std::uint32_t>(*p++ - '0');
        if (p == digits || p - digits > 6 || p >= end || *p++ != ' ' || mode > 0xffff) return std::nullopt;
        const void* nul = std::memchr(p, 0, static_cast<std::size_t>(end - p));
        if (!nul) return std::nullopt;
        const char* name_end = static_cast<const char*>(nul);
        if (name_end == p || end - name_end < static_cast<std::ptrdiff_t>(1 + HASH_SIZE)) return std::nullopt;
        TreeEntry entry{std::string(p, name_end), {}, normalized_mode(mode), (mode & 0170000) == 0040000};
        std::memcpy(entry.id.id, name_end + 1, HASH_SIZE);
        entries.push_back(std::move(entry));
        p = name_end + 1 + HASH_SIZE;
    }
    return entries;
}

bool apply_delta(const std::string& base, const std::string& delta, std::string& out) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(delta.data());
    const std::uint8_t* end = p + delta.size();
    std::uint64_t base_size = 0, result_size = 0;
    if (!delta_size(p, end, base_size) || base_size != base.size() || !delta_size(p, end, result_size) ||
        result_size > MAX_OBJECT)
        return false;
    out.clear();
    out.reserve(static_cast<std::size_t>(result_size));
    while (p < end) {
        const std::uint8_t op = *p++;
        if (op & 0x80) {
            // Copy from the base: the set bits say which offset and length bytes follow.
            std::uint64_t offset = 0, length = 0;
            for (int i = 0; i < 4; ++i)
                if (op & (1 << i)) {
                    if (p >= end) return false;
                    offset |= std::uint64_t{*p++} << (8 * i);
                }
            for (int i = 0; i < 3; ++i)
                if (op & (0x10 << i)) {
                    if (p >= end) return false;
                    length |= std::uint64_t{*p++} << (8 * i);
                }
            if (length == 0) length = 0x10000;
            if (offset + length > base.size() || out.size() + length > result_size) return false;
            out.append(base, static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        } else if (op != 0) {
            // Insert the next `op` bytes of the delta.
            if (static_cast<std::uint64_t>(end - p) < op || out.size() + op > result_size) return false;
            out.append(reinterpret_cast<const char*>(p), op);
            p += op;
        } else {
            return false;
        }
    }
    return out.size() == result_size;
}

} // namespace nubex::git::detail
