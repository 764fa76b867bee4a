#include "git/detail/index_file.h"

#include "git/detail/repo_helpers.h"

#include <sys/stat.h>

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
    if (!mapped || !file.parse(mapped->data(), mapped->size())) return std::nullopt;
    return file;
}

bool IndexFile::parse(const std::uint8_t* p, std::size_t size) {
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
        if (std::memcmp(signature, "TREE", 4) == 0) {
            CacheTreeReader reader(p + at + 8, length);
            if (length > 0 && !reader.node("", true, cache_tree_, 0)) cache_tree_.clear();
        } else if (signature[0] < 'A' || signature[0] > 'Z') {
            return false; // an extension that must be understood (split or sparse index, …)
        }
        at += 8 + length;
    }
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].path = paths_.data() + offsets[i];
    return true;
}

} // namespace nubex::git::detail
