/*
 * Loads files into snapshots, reads them plainly, checks their place in a repository and saves
 * them. load_file_snapshot opens the path and hands the descriptor to read_snapshot_bytes, or
 * falls back to repository content when the file is gone; failures land in the snapshot's
 * load_error, whereas the other readers and the save return an error. The save builds a complete
 * temporary file before it touches the target's name.
 */
#include "editor/core/file_io.h"

#include "core/utf8.h"
#include "git/file_diff.h"
#include "git/index_entry.h"
#include "git/status.h"
#include "syntax/language_registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace nubex::editor {

namespace fs = std::filesystem;

namespace {

// The path of `path` below `root` ("/"-separated), when it lies there by its components.
std::optional<std::string> relative_below(const fs::path& root, const fs::path& path) {
    // Comparing components rather than characters keeps "/a/bc" from counting as below "/a/b". The
    // check is lexical and does not resolve links, so a caller that cares about them passes
    // canonical paths, as resolve_repo_paths does.
    const fs::path r = root.lexically_normal(), p = path.lexically_normal();
    auto pi = p.begin();
    for (auto ri = r.begin(); ri != r.end(); ++ri) {
        // A trailing slash yields an empty last component, which must not take part in the match.
        if (ri->empty()) continue;
        if (pi == p.end() || *pi != *ri) return std::nullopt;
        ++pi;
    }
    std::string rel;
    for (; pi != p.end(); ++pi) {
        if (pi->empty()) continue;
        if (!rel.empty()) rel += '/';
        rel += pi->string();
    }
    // The root itself is not below the root.
    if (rel.empty()) return std::nullopt;
    return rel;
}

std::string errno_text(int error) {
    return std::strerror(error);
}

} // namespace

std::optional<FileTime> modification_time(const fs::path& path) {
    std::error_code ec;
    const auto t = fs::last_write_time(path, ec);
    if (ec) return std::nullopt;
    return t;
}

namespace {

// Reads an open file into `s`: its first bytes, then the rest only when they are text.
void read_snapshot_bytes(int fd, const fs::path& path, FileSnapshot& s) {
    // The checks use the open descriptor, not the path, so they describe the very file being read
    // even if the path is replaced meanwhile. Folders and pipes are refused here.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        s.load_error = "Could not read " + path.string() + ".";
        return;
    }
    s.size = static_cast<std::uint64_t>(st.st_size);
    std::string bytes;
    // Reads until `total` bytes are there or the file ends; false on a read error.
    const auto read_up_to = [&](std::size_t total) {
        while (bytes.size() < total) {
            const std::size_t at = bytes.size();
            // The first request is at most 64 KiB and later ones at most double what is there (64,
            // 128, 256 KiB), so memory follows the file's real content instead of the large total.
            const std::size_t want = std::min(total - at, std::max<std::size_t>(at, 64 << 10));
            bytes.resize(at + want);
            const ssize_t n = ::read(fd, bytes.data() + at, want);
            bytes.resize(at + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return n == 0;
        }
        return true;
    };
    // A file reporting size 0 gives an empty probe, yet the second read still runs to its end.
    const auto probe = static_cast<std::size_t>(std::min<std::uint64_t>(s.size, git::BINARY_PROBE_BYTES));
    bool read = read_up_to(probe);
    if (read && !git::is_binary_text(bytes) && s.size <= git::TEXT_FILE_LIMIT) {
        bytes.reserve(static_cast<std::size_t>(s.size) + 1);
        // To the file's end, also when it grew since its size was taken.
        read = read_up_to(static_cast<std::size_t>(git::TEXT_FILE_LIMIT) + 1);
    }
    if (!read) {
        s.load_error = "Could not read " + path.string() + ": " + errno_text(errno) + ".";
        return;
    }
    // Tested again because the second read may have brought in more than the size promised; it
    // asks for one byte past the limit so that an oversized file shows.
    if (git::is_binary_text(bytes) || bytes.size() > git::TEXT_FILE_LIMIT || s.size > git::TEXT_FILE_LIMIT) {
        s.binary = true;
        s.raw_bytes = bytes.substr(0, probe); // a copy: the rest's memory goes back now
        s.load_error = "This file is not text; it is shown read-only.";
        return;
    }
    if (utf8::is_valid(bytes)) {
        s.text = std::move(bytes);
    } else {
        s.raw_bytes = std::move(bytes);
        s.load_error = "This file is not UTF-8 text; it is shown read-only.";
    }
}

} // namespace

FileSnapshot load_file_snapshot(const fs::path& root, const fs::path& path) {
    FileSnapshot s;
    s.language = syntax::language_name_for_path(path.string());
    // Non-blocking, so that a named pipe in the work tree cannot hold the open forever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Saved at once, since the exists check below may overwrite errno.
    const int open_error = fd < 0 ? errno : 0;
    std::error_code ec;
    const bool exists = fs::exists(path, ec);
    if (fd >= 0) {
        read_snapshot_bytes(fd, path, s);
        ::close(fd);
    } else if (!exists && !ec) {
        s.missing_on_disk = true;
        if (const auto rel = relative_below(root, path)) {
            const auto contents =
                git::read_head_and_index_contents(git::RepoHandle{root.string()}, *rel);
            if (contents) {
                if (contents->second)
                    s.text = *contents->second;
                else if (contents->first)
                    s.text = *contents->first;
            }
        }
    } else {
        s.load_error = "Could not read " + path.string() +
                       (open_error ? ": " + errno_text(open_error) : "") + ".";
    }
    s.file_modified = modification_time(path);
    if (auto index = git::index_file_path(root.string())) {
        s.index_modified = modification_time(*index);
        s.index_path = std::move(*index);
    }
    return s;
}

// fs::canonical needs existing paths, so a missing file fails here. It also resolves links: one
// inside the repository that points outside is rejected.
Result<RepoPaths> resolve_repo_paths(const fs::path& root, const fs::path& path) {
    std::error_code ec;
    const fs::path canonical_root = fs::canonical(root, ec);
    if (ec)
        return std::unexpected(
            Error(ec.message()).context("canonicalize repo root " + root.string()));
    const fs::path canonical_file = fs::canonical(path, ec);
    if (ec)
        return std::unexpected(
            Error(ec.message()).context("canonicalize file path " + path.string()));
    if (!relative_below(canonical_root, canonical_file))
        return fail("file path " + canonical_file.string() + " is not inside repo root " +
                    canonical_root.string());
    return RepoPaths{canonical_root.string(), canonical_file.string()};
}

FileTimes probe_times(const fs::path& file, const std::optional<std::string>& index_path) {
    FileTimes t;
    t.file = modification_time(file);
    if (index_path) t.index = modification_time(*index_path);
    return t;
}

Result<std::string> read_file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("Could not read " + path.string() + ": " + errno_text(errno));
    // A folder opens, and libstdc++ throws at its first read.
    std::error_code ec;
    if (fs::is_directory(path, ec)) return fail("Could not read " + path.string() + ": " + errno_text(EISDIR));
    try {
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return fail("Could not read " + path.string() + ".");
        return bytes;
    } catch (const std::exception&) {
        return fail("Could not read " + path.string() + ".");
    }
}

Result<std::string> read_text_file(const fs::path& path) {
    auto bytes = read_file_bytes(path);
    if (!bytes) return bytes;
    if (!utf8::is_valid(*bytes)) return fail(path.string() + " is not UTF-8 text.");
    return bytes;
}

Status write_file_atomically(const fs::path& path, const std::string& text) {
    std::error_code ec;
    fs::path target = path;
    // Renaming over a link would replace the link itself, so the real target is found first. A
    // dangling link makes the save fail.
    if (fs::is_symlink(path, ec)) {
        target = fs::canonical(path, ec);
        if (ec) return fail("Could not save " + path.string() + ": " + ec.message());
    }
    struct stat original {};
    const bool had_file = ::stat(target.c_str(), &original) == 0;
    // The same folder keeps both names on one file system, which rename needs. mkstemp fills in
    // the X's in place, so temp holds the real name afterwards.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".nubex-save-XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail("Could not save " + path.string() + ": " + errno_text(errno));
    // Takes the error as an argument because close and unlink may change errno.
    auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail("Could not save " + path.string() + ": " + errno_text(error));
    };
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return give_up(errno);
        }
        written += static_cast<std::size_t>(n);
    }
    // mkstemp creates the file private to its owner, so the mode is set explicitly: the old file's
    // bits, or 0644 for a new one.
    const mode_t mode = had_file ? (original.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0) return give_up(errno);
    // The data is flushed before the rename, so that a crash cannot leave the new name on
    // unwritten content.
    if (::fsync(fd) != 0) return give_up(errno);
    // give_up is not used from here on, as it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("Could not save " + path.string() + ": " + errno_text(error));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("Could not save " + path.string() + ": " + errno_text(error));
    }
    return {};
}

} // namespace nubex::editor
