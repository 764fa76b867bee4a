#include "git/detail/index_file.h"

#include "git/detail/repo_helpers.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace nubex::git::detail {

namespace {

std::uint16_t be16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

class CacheTreeReader {
public:
    CacheTreeReader(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
    // Reads one folder and the folders under it; false when the data does not read.
    bool node(const std::string& parent, bool root, CacheTree& out, int depth) {
        if (depth > 4096) return false;
        const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p_, 0, static_cast<std::size_t>(end_ - p_)));
        if (!nul) return false;
        const std::string name(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(nul - p_));
        p_ = nul + 1;
        const std::string path = root ? std::string() : parent.empty() ? name : parent + "/" + name;
        long long entries = 0, subtrees = 0;
        if (!number(' ', entries) || !number('\n', subtrees) || subtrees < 0) return false;
        if (entries >= 0) {
            if (end_ - p_ < static_cast<std::ptrdiff_t>(GIT_OID_RAWSZ)) return false;
            CachedTree tree{};
            std::memcpy(tree.id.id, p_, GIT_OID_RAWSZ);
            tree.entries = static_cast<std::uint32_t>(entries);
            p_ += GIT_OID_RAWSZ;
            out.emplace(path, tree);
        }
        for (long long i = 0; i < subtrees; ++i)
            if (!node(path, false, out, depth + 1)) return false;
        return true;
    }

private:
    bool number(char stop, long long& value) {
        bool negative = false;
        if (p_ < end_ && *p_ == '-') {
            negative = true;
            ++p_;
        }
        value = 0;
        const std::uint8_t* start = p_;
        while (p_ < end_ && *p_ >= '0' && *p_ <= '9' && value < (1ll << 40)) value = value * 10 + (*p_++ - '0');
        if (p_ == start || p_ >= end_ || *p_ != stop) return false;
        ++p_;
        if (negative) value = -value;
        return true;
    }
    const std::uint8_t* p_;
    const std::uint8_t* end_;
};

git_index_time time_at(const std::uint8_t* p) { return {static_cast<std::int32_t>(be32(p)), be32(p + 4)}; }

std::uint64_t be64(const std::uint8_t* p) { return (std::uint64_t{be32(p)} << 32) | be32(p + 4); }

bool is_zero_id(const std::uint8_t* id) {
    return std::all_of(id, id + GIT_OID_RAWSZ, [](std::uint8_t b) { return b == 0; });
}

// The size of the bitmap in git's EWAH form at the start of `data`, or 0 when it does not fit:
// its bit count, its word count, the words and the position of its last marker word.
std::size_t ewah_size(const std::uint8_t* data, std::size_t size) {
    if (size < 12) return 0;
    const std::size_t words = be32(data + 4);
    if (words > (size - 12) / 8) return 0;
    return 12 + words * 8;
}

// Calls `fn` with the position of every set bit of an EWAH bitmap (checked by `ewah_size`), in
// order. The words are markers, each followed by as many literal words as it says: a marker's
// lowest bit is the value of a run of (its next 32 bits) whole words of that bit, and its top 31
// bits count the literal words after the run. False when a bit at or past `limit` is set, when
// the words run out, or when `fn` returns false.
template <typename Fn> bool for_each_ewah_bit(const std::vector<std::uint8_t>& bitmap, std::size_t limit, Fn&& fn) {
    if (bitmap.empty()) return true;
    const std::size_t words = be32(bitmap.data() + 4);
    const std::uint8_t* word = bitmap.data() + 8;
    std::size_t pos = 0; // never past `limit`: the bits beyond it may only be clear
    for (std::size_t i = 0; i < words;) {
        const std::uint64_t marker = be64(word + 8 * i++);
        const std::uint64_t run = ((marker >> 1) & 0xffffffffu) * 64;
        const std::uint64_t literals = marker >> 33;
        if (literals > words - i) return false;
        if (marker & 1) {
            if (run > limit - pos) return false;
            for (std::uint64_t k = 0; k < run; ++k)
                if (!fn(pos + k)) return false;
        }
        pos = run >= limit - pos ? limit : pos + run;
        for (std::uint64_t k = 0; k < literals; ++k) {
            const std::uint64_t bits = be64(word + 8 * i++);
            for (unsigned b = 0; b < 64; ++b) {
                if (!(bits & (std::uint64_t{1} << b))) continue;
                if (b >= limit - pos || !fn(pos + b)) return false;
            }
            pos = 64 >= limit - pos ? limit : pos + 64;
        }
    }
    return true;
}

// Index order: by path bytes, then by stage.
int compare_entries(const git_index_entry& a, const git_index_entry& b) {
    if (const int by_path = std::strcmp(a.path, b.path)) return by_path;
    return GIT_INDEX_ENTRY_STAGE(&a) - GIT_INDEX_ENTRY_STAGE(&b);
}

} // namespace

std::optional<IndexFile> IndexFile::read(git_repository* repo, bool ignore_case) {
    if (ignore_case) return std::nullopt;
    const char* git_dir = git_repository_path(repo);
    if (!git_dir) return std::nullopt;
    IndexFile file;
    file.path_ = std::string(git_dir) + "index";
    struct stat st {};
    if (::stat(file.path_.c_str(), &st) != 0) {
        if (errno == ENOENT) return file; // no index yet: nothing staged, nothing tracked
        return std::nullopt;
    }
    auto mapped = MappedFile::open(file.path_);
    std::optional<Link> link;
    if (!mapped || !file.parse(mapped->data(), mapped->size(), &link)) return std::nullopt;
    if (link && !is_zero_id(link->base.id) &&
        !file.merge_shared(file.path_.substr(0, file.path_.rfind('/') + 1), *link))
        return std::nullopt;
    return file;
}

bool IndexFile::merge_shared(const std::string& folder, const Link& link) {
    char hex[GIT_OID_HEXSZ + 1];
    git_oid_tostr(hex, sizeof hex, &link.base);
    auto mapped = MappedFile::open(folder + "sharedindex." + hex);
    IndexFile shared;
    if (!mapped || !shared.parse(mapped->data(), mapped->size(), nullptr)) return false;
    // The shared index is named after its checksum (zeros when written with index.skipHash).
    const std::uint8_t* trailer = mapped->data() + mapped->size() - GIT_OID_RAWSZ;
    if (!is_zero_id(trailer) && std::memcmp(trailer, link.base.id, GIT_OID_RAWSZ) != 0) return false;

    // This file's entries are first one replacement for each replaced position, in order and
    // without a name (the shared entry keeps its own), then the added entries.
    std::vector<git_index_entry> base = shared.entries_;
    std::vector<bool> deleted(base.size());
    std::size_t replacements = 0;
    const bool read = for_each_ewah_bit(link.replaced, base.size(), [&](std::size_t pos) {
        if (replacements >= entries_.size() || entries_[replacements].path[0] != '\0') return false;
        git_index_entry& entry = base[pos];
        const char* path = entry.path;
        const std::uint16_t name_length = entry.flags & GIT_INDEX_ENTRY_NAMEMASK;
        entry = entries_[replacements++];
        entry.path = path;
        entry.flags = static_cast<std::uint16_t>((entry.flags & ~GIT_INDEX_ENTRY_NAMEMASK) | name_length);
        return true;
    }) && for_each_ewah_bit(link.deleted, base.size(), [&](std::size_t pos) {
        deleted[pos] = true;
        return true;
    });
    if (!read) return false;
    // Both lists are in index order: they are joined, an added entry taking the place of a
    // shared one of the same path and stage.
    std::vector<git_index_entry> merged;
    merged.reserve(base.size() + entries_.size() - replacements);
    for (std::size_t i = 0, j = replacements; i < base.size() || j < entries_.size();) {
        if (i < base.size() && deleted[i]) {
            ++i;
            continue;
        }
        if (j < entries_.size() && entries_[j].path[0] == '\0') return false;
        const int order = i == base.size() ? 1 : j == entries_.size() ? -1 : compare_entries(base[i], entries_[j]);
        if (order == 0) {
            ++i;
            continue;
        }
        merged.push_back(order < 0 ? base[i++] : entries_[j++]);
    }
    adopt(std::move(merged));
    return true;
}

void IndexFile::adopt(std::vector<git_index_entry> entries) {
    std::size_t total = 0;
    for (const git_index_entry& e : entries) total += std::strlen(e.path) + 1;
    std::vector<char> paths;
    paths.reserve(total);
    std::vector<std::size_t> offsets;
    offsets.reserve(entries.size());
    for (const git_index_entry& e : entries) {
        offsets.push_back(paths.size());
        paths.insert(paths.end(), e.path, e.path + std::strlen(e.path) + 1);
    }
    paths_ = std::move(paths);
    entries_ = std::move(entries);
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_.data() + offsets[i];
}

bool IndexFile::parse(const std::uint8_t* p, std::size_t size, std::optional<Link>* link) {
    if (size < 12 + GIT_OID_RAWSZ || std::memcmp(p, "DIRC", 4) != 0) return false;
    const std::uint32_t version = be32(p + 4);
    if (version < 2 || version > 4) return false;
    const std::uint32_t count = be32(p + 8);
    const std::size_t body = size - GIT_OID_RAWSZ;
    constexpr std::size_t FIXED = 62;
    if (count > body / FIXED) return false;
    // Every path once, in one buffer: room for all of them from the start (the paths of a
    // version 2 or 3 index take less than the file), so that it is not copied as it grows.
    std::vector<char>& paths = paths_;
    paths.reserve(body);
    std::vector<std::size_t> offsets;
    entries_.reserve(count);
    offsets.reserve(count);
    std::string previous; // version 4 stores each path against the one before
    std::size_t at = 12;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + FIXED > body) return false;
        const std::uint8_t* e = p + at;
        git_index_entry entry{};
        entry.ctime = time_at(e);
        entry.mtime = time_at(e + 8);
        entry.dev = be32(e + 16);
        entry.ino = be32(e + 20);
        entry.mode = be32(e + 24);
        entry.uid = be32(e + 28);
        entry.gid = be32(e + 32);
        entry.file_size = be32(e + 36);
        std::memcpy(entry.id.id, e + 40, GIT_OID_RAWSZ);
        entry.flags = be16(e + 60);
        std::size_t fixed = FIXED;
        if (version >= 3 && (entry.flags & GIT_INDEX_ENTRY_EXTENDED)) {
            if (at + FIXED + 2 > body) return false;
            entry.flags_extended = be16(e + 62);
            fixed += 2;
        }
        const std::size_t name_at = at + fixed;
        if (version == 4) {
            // How much of the previous path to drop, as git's offset varint, then the rest.
            std::size_t q = name_at;
            if (q >= body) return false;
            std::uint8_t c = p[q++];
            std::uint64_t strip = c & 127;
            while (c & 128) {
                if (q >= body || strip > (1ull << 40)) return false;
                c = p[q++];
                strip = ((strip + 1) << 7) + (c & 127);
            }
            const auto* nul = static_cast<const std::uint8_t*>(std::memchr(p + q, 0, body - q));
            if (!nul || strip > previous.size()) return false;
            previous.erase(previous.size() - strip);
            previous.append(reinterpret_cast<const char*>(p + q), static_cast<std::size_t>(nul - (p + q)));
            at = static_cast<std::size_t>(nul - p) + 1;
        } else {
            std::size_t length = entry.flags & GIT_INDEX_ENTRY_NAMEMASK;
            if (length == GIT_INDEX_ENTRY_NAMEMASK) {
                const auto* nul = name_at < body ? static_cast<const std::uint8_t*>(std::memchr(p + name_at, 0, body - name_at)) : nullptr;
                if (!nul) return false;
                length = static_cast<std::size_t>(nul - (p + name_at));
            }
            const std::size_t entry_size = (fixed + length + 8) & ~std::size_t{7};
            if (at + entry_size > body) return false;
            previous.assign(reinterpret_cast<const char*>(p + name_at), length);
            at += entry_size;
        }
        offsets.push_back(paths.size());
        paths.insert(paths.end(), previous.begin(), previous.end());
        paths.push_back('\0');
        entries_.push_back(entry);
    }
    while (at + 8 <= body) {
        const std::uint8_t* signature = p + at;
        const std::uint32_t length = be32(p + at + 4);
        if (length > body - at - 8) return false;
        const std::uint8_t* data = p + at + 8;
        if (std::memcmp(signature, "TREE", 4) == 0) {
            CacheTreeReader reader(data, length);
            if (length > 0 && !reader.node("", true, cache_tree_, 0)) cache_tree_.clear();
        } else if (std::memcmp(signature, "link", 4) == 0) {
            // A split index; a shared index never links on.
            if (!link || *link || length < GIT_OID_RAWSZ) return false;
            Link& read = link->emplace();
            std::memcpy(read.base.id, data, GIT_OID_RAWSZ);
            if (length > GIT_OID_RAWSZ) {
                const std::uint8_t* bitmaps = data + GIT_OID_RAWSZ;
                const std::size_t rest = length - GIT_OID_RAWSZ;
                const std::size_t deleted = ewah_size(bitmaps, rest);
                const std::size_t replaced = deleted ? ewah_size(bitmaps + deleted, rest - deleted) : 0;
                if (!replaced || deleted + replaced != rest) return false;
                read.deleted.assign(bitmaps, bitmaps + deleted);
                read.replaced.assign(bitmaps + deleted, bitmaps + rest);
            }
        } else if (signature[0] < 'A' || signature[0] > 'Z') {
            return false; // an extension that must be understood (a sparse index, …)
        }
        at += 8 + length;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_.data() + offsets[i];
    return true;
}

} // namespace nubex::git::detail
