/*
 * Reads the first lines of commit objects out of a repository's pack files. The constructor opens
 * the usable index and pack pairs once; read_header then has find turn an id into a pack and
 * offset, decodes the entry's type and length there, and inflates in small chunks until
 * header_complete is satisfied. Calls share one inflate stream, which is reset for each commit, so
 * two calls on the same reader must not overlap.
 */
#include "git/detail/pack_reader.h"

#include "git/detail/inflate_stream.h"

#include <zlib.h>

#include <cstring>

namespace nubex::git::detail {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t IDX_HEADER = 8;
constexpr std::size_t FANOUT_SIZE = 256 * 4;
constexpr int OBJ_COMMIT = 1;
constexpr int OBJ_TAG = 4;
// Header lines are short; a commit whose committer line has not come within this many bytes
// is read by libgit2 instead.
constexpr std::size_t HEADER_LIMIT = 64 * 1024;

// True once `text` holds a whole committer line, or the blank line that ends the header.
bool header_complete(const std::string& text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        // A line cut off by the end of a chunk does not count yet; the caller appends more and
        // asks again.
        if (end == std::string::npos) return false;
        if (end == pos) return true;
        if (text.compare(pos, 10, "committer ") == 0) return true;
        pos = end + 1;
    }
    return false;
}

} // namespace

PackCommitReader::PackCommitReader(const fs::path& objects_dir) : stream_(std::make_unique<InflateStream>()) {
    std::error_code ec;
    // A missing or unreadable pack folder raises nothing: the loop ends, and with no packs every
    // lookup gives Elsewhere.
    for (fs::directory_iterator it(objects_dir / "pack", ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".idx") continue;
        Pack pack;
        pack.index = MappedFile::open(path);
        pack.data = MappedFile::open(fs::path(path).replace_extension(".pack"));
        if (!pack.index || !pack.data) continue;
        const std::uint8_t* p = pack.index->data();
        const std::size_t size = pack.index->size();
        // Version 2 indexes only (git has written them since 2007).
        if (size < IDX_HEADER + FANOUT_SIZE || std::memcmp(p, "\377tOc", 4) != 0 || be32(p + 4) != 2) continue;
        // Fanout slots are cumulative, so the last one holds the number of objects in the pack.
        pack.count = be32(p + IDX_HEADER + FANOUT_SIZE - 4);
        // Each object takes an id, a 4-byte checksum and a 4-byte offset: 1000 objects need 8 +
        // 1024 + 28000 = 29032 bytes. find reads these tables without checking bounds again.
        const std::uint64_t needed = IDX_HEADER + FANOUT_SIZE + std::uint64_t{pack.count} * (GRAPH_HASH_SIZE + 4 + 4);
        if (needed > size || pack.data->size() < 12 || std::memcmp(pack.data->data(), "PACK", 4) != 0) continue;
        packs_.push_back(std::move(pack));
    }
}

PackCommitReader::~PackCommitReader() = default;

// The first pack holding the id wins. `found` points into packs_, which does not change after
// construction.
bool PackCommitReader::find(const std::uint8_t* id, const Pack*& found, std::uint64_t& offset) const {
    for (const auto& pack : packs_) {
        const std::uint8_t* p = pack.index->data();
        const std::uint8_t* fanout = p + IDX_HEADER;
        const std::uint8_t* ids = fanout + FANOUT_SIZE;
        const auto row = find_in_fanout(fanout, ids, pack.count, id);
        if (!row) continue;
        const std::uint8_t* offsets = ids + std::size_t{pack.count} * (GRAPH_HASH_SIZE + 4);
        const std::uint32_t small = be32(offsets + 4 * std::size_t{*row});
        // With the top bit set, the other 31 bits are a row in the table of 8-byte offsets:
        // 0x80000002 reads 16 bytes into it. The constructor's size check leaves that table out,
        // hence the check here.
        if (small & 0x80000000u) {
            const std::uint8_t* large = offsets + 4 * std::size_t{pack.count} + 8 * std::size_t{small & 0x7fffffffu};
            if (large + 8 > p + pack.index->size()) return false;
            offset = (std::uint64_t{be32(large)} << 32) | be32(large + 4);
        } else {
            offset = small;
        }
        found = &pack;
        return true;
    }
    return false;
}

// `header` may hold partial data unless the outcome is Read, and even then can run past the
// committer line, as whole chunks are appended.
PackCommitReader::Outcome PackCommitReader::read_header(const std::uint8_t* id, std::string& header) {
    header.clear();
    const Pack* pack = nullptr;
    std::uint64_t offset = 0;
    if (!stream_->ready || !find(id, pack, offset)) return Outcome::Elsewhere;
    const std::uint8_t* data = pack->data->data();
    const std::size_t size = pack->data->size();
    // The first 12 bytes are the pack's own header, so no object starts there.
    if (offset < 12 || offset >= size) return Outcome::Elsewhere;
    // The entry's type and inflated size, a little-endian base-128 number after the type bits.
    std::size_t at = offset;
    std::uint8_t c = data[at++];
    const int type = (c >> 4) & 7;
    std::uint64_t length = c & 15;
    int shift = 4;
    // Bytes 0x95 0x0A give type 1 and length 5 + (10 << 4) = 165. The limit on `shift` keeps the
    // shifts within 64 bits.
    while (c & 0x80) {
        if (at >= size || shift > 57) return Outcome::Elsewhere;
        c = data[at++];
        length |= std::uint64_t{c & 0x7fu} << shift;
        shift += 7;
    }
    if (type != OBJ_COMMIT) {
        // Trees, blobs and tags are stored whole; deltas may be anything and go to libgit2.
        return type >= 2 && type <= OBJ_TAG ? Outcome::NotCommit : Outcome::Elsewhere;
    }

    z_stream& z = stream_->z;
    // The previous call usually stopped in mid-stream, so its state must be dropped first.
    if (inflateReset(&z) != Z_OK) return Outcome::Elsewhere;
    z.next_in = const_cast<Bytef*>(data + at);
    // avail_in is narrower than size_t, hence the cap. The input may extend into later entries;
    // inflate stops at the end of its own stream.
    z.avail_in = static_cast<uInt>(std::min<std::size_t>(size - at, 1u << 30));
    char chunk[512];
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) return Outcome::Elsewhere;
        header.append(chunk, sizeof chunk - z.avail_out);
        if (header.size() > length) return Outcome::Elsewhere;
        if (header_complete(header)) return Outcome::Read;
        // Without a complete header, the result counts only if the whole object was inflated,
        // which its declared length confirms.
        if (rc == Z_STREAM_END || header.size() > HEADER_LIMIT || (z.avail_out != 0 && z.avail_in == 0))
            return header.size() == length ? Outcome::Read : Outcome::Elsewhere;
    }
}

} // namespace nubex::git::detail
