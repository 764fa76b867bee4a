/*
 * Downloads an update package and gives it its final name only once size and SHA-256 match.
 * download_update checks the announced artifact, prepares the folder, opens a TempFile there and
 * streams the body into a PackageWriter, which writes and hashes on a second thread. The network
 * callbacks and that thread exchange two buffers under one mutex. An error on the way returns
 * early, and the destructors then stop the thread before the temporary file is closed and deleted.
 */
#include "workspace/updates/app_update_download.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "api/client_core.h"
#include "api/client_errors.h"
#include "api/http_client.h"
#include "core/posix_handles.h"
#include "core/sha256.h"
#include "core/storage_error.h"
#include "core/text_case.h"
#include "core/utf8.h"

namespace nubex::workspace::app_update {

namespace {

namespace fs = std::filesystem;

bool is_hex_digit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Every system call failing here writes into the updates folder: its error carries why.
Error os_error(const std::string& phrase, int code) {
    return storage_error::from_errno(code, phrase);
}

// Every character but ASCII letters, digits, "_", "-" and "." becomes one "_".
std::string safe_name(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 1;
        const char c = text[i];
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
        // decode sets `len` to the bytes of the whole character, so a two-byte "é" gives one "_".
        // The result is plain ASCII, which lets package_file_name cut it at any byte.
        if (!kept) (void)utf8::decode(text, i, len);
        out.push_back(kept ? c : '_');
        i += len;
    }
    return out;
}

// The URL without its query and fragment: what error texts may show.
std::string_view without_query(std::string_view url) {
    return url.substr(0, url.find_first_of("?#"));
}

std::unexpected<Error> size_mismatch(std::uint64_t expected, const std::string& got) {
    return fail("update artifact size mismatch: expected " + std::to_string(expected) +
                " bytes, " + got);
}

// A file made for the download alone (mkstemp: unique name, 0600), deleted unless it is
// moved onto its final name.
class TempFile {
  public:
    static Result<TempFile> create(const fs::path& folder) {
        // mkostemp writes the chosen name back into `pattern`. The file is made in the target's
        // own folder because rename cannot cross file systems.
        std::string pattern = (folder / ".download-XXXXXX").string();
        const int fd = mkostemp(pattern.data(), O_CLOEXEC);
        if (fd < 0)
            return std::unexpected(
                os_error("failed to create temp artifact in " + folder.string(), errno));
        return TempFile(Fd(fd), fs::path(pattern));
    }
    // The moved-from object gives up ownership; otherwise its destructor would delete the file
    // that the new object still uses.
    TempFile(TempFile&& other) noexcept
        : fd_(std::move(other.fd_)), path_(std::move(other.path_)),
          owned_(std::exchange(other.owned_, false)) {}
    TempFile& operator=(TempFile&&) = delete;
    ~TempFile() {
        fd_.reset();
        if (owned_) ::unlink(path_.c_str());
    }

    [[nodiscard]] Status write(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
            // An interrupted write is repeated, and a short one continues with the rest: after
            // 3000 of 4096 bytes, 1096 remain. A return of 0 sets no errno, so it is reported as
            // EIO.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0)
                return std::unexpected(
                    os_error("failed while writing " + path_.string(), n < 0 ? errno : EIO));
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return {};
    }

    // Renames the file onto `target`, replacing what is there. No fsync: the package is only
    // ever opened in this run, from the page cache; after a crash it is downloaded again.
    [[nodiscard]] Status move_to(const fs::path& target) {
        fd_.reset();
        if (::rename(path_.c_str(), target.c_str()) != 0)
            return std::unexpected(
                os_error("failed to move update artifact into place " + target.string(), errno));
        owned_ = false;
        return {};
    }

  private:
    TempFile(Fd fd, fs::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    Fd fd_;
    fs::path path_;
    bool owned_ = true;
};

// Writes and hashes the package on a thread of its own while the network thread fills the
// next buffer. Two buffers of `BUFFER_BYTES` at most, whatever the package's size.
class PackageWriter {
  public:
    static constexpr std::size_t BUFFER_BYTES = 1024 * 1024;

    explicit PackageWriter(TempFile& file) : file_(file), thread_([this] { run(); }) {
        filling_.reserve(BUFFER_BYTES);
    }
    PackageWriter(const PackageWriter&) = delete;
    PackageWriter& operator=(const PackageWriter&) = delete;
    ~PackageWriter() { stop(); }

    // On the network thread.
    [[nodiscard]] Status append(std::string_view bytes) {
        while (!bytes.empty()) {
            // Fills up to the exact buffer size: with 700 KiB waiting, a 500 KiB chunk gives 324
            // KiB to this buffer and, after the hand-over, 176 KiB to the next.
            const std::size_t take = std::min(bytes.size(), BUFFER_BYTES - filling_.size());
            filling_.append(bytes.substr(0, take));
            bytes.remove_prefix(take);
            if (filling_.size() == BUFFER_BYTES) {
                if (Status ok = hand_over(); !ok) return ok;
            }
        }
        return {};
    }

    // The digest of everything appended, once it is all written.
    [[nodiscard]] Result<Sha256::Digest> finish() {
        // The last buffer is handed over even when partly filled or empty; writing nothing
        // succeeds. hand_over only waits for the buffer before it, hence the second wait. Call
        // this once and append nothing later, since nobody clears `has_work_` after the thread has
        // ended.
        if (Status ok = hand_over(); !ok) return std::unexpected(std::move(ok).error());
        {
            std::unique_lock lock(mutex_);
            idle_.wait(lock, [this] { return !has_work_; });
            if (error_) return std::unexpected(*error_);
        }
        stop();
        return hasher_.finalize();
    }

  private:
    // Gives the filled buffer to the writer once it is done with the last one, and keeps
    // that one's memory to fill next.
    Status hand_over() {
        std::unique_lock lock(mutex_);
        // Blocks the network thread while the writer is still busy, which caps the memory used. A
        // failed write of an earlier buffer surfaces here, so append can fail for bytes it
        // accepted before.
        idle_.wait(lock, [this] { return !has_work_; });
        if (error_) return std::unexpected(*error_);
        std::swap(filling_, work_);
        filling_.clear();
        has_work_ = true;
        work_ready_.notify_one();
        return {};
    }

    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // Pending work is finished before the thread ends, so a stop does not drop a buffer
            // already handed over.
            work_ready_.wait(lock, [this] { return has_work_ || stopping_; });
            if (!has_work_) return;
            // The lock is released during the write so that append can go on filling. `work_`
            // needs no lock here: hand_over does not swap it while `has_work_` is true.
            lock.unlock();
            Status written = file_.write(work_);
            if (written) hasher_.update(work_);
            lock.lock();
            if (!written && !error_) error_ = std::move(written).error();
            has_work_ = false;
            idle_.notify_one();
        }
    }

    void stop() {
        {
            // Setting the flag under the mutex keeps the thread from missing it between its test
            // and its wait. After finish the destructor calls this again, and the joinable check
            // then skips the join.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_ready_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    TempFile& file_;
    Sha256 hasher_;                // the writer thread's alone until it has stopped
    std::string filling_;          // the network thread's
    std::string work_;             // the writer's while `has_work_`
    std::mutex mutex_;
    std::condition_variable work_ready_;
    std::condition_variable idle_;
    bool has_work_ = false;
    bool stopping_ = false;
    std::optional<Error> error_;
    std::thread thread_;           // last: starts once everything above exists
};

} // namespace

Status check_artifact(const api::DesktopUpdateArtifact& artifact) {
    const std::string_view scheme = std::string_view(artifact.url).substr(0, 8);
    if (!text_case::equal_ignoring_ascii_case(scheme, "https://"))
        return fail("update artifact address is not https");
    if (artifact.size == 0 || artifact.size > MAX_PACKAGE_SIZE)
        return fail("update artifact size is not between 1 byte and 2 GiB");
    // A checksum of another shape could not match the digest's hex text, so it is refused before
    // anything is downloaded.
    if (artifact.sha256.size() != 64 ||
        !std::all_of(artifact.sha256.begin(), artifact.sha256.end(), is_hex_digit))
        return fail("update artifact checksum is not 64 hexadecimal digits");
    return {};
}

std::string package_file_name(const UpdateInfo& info) {
    // Takes the last path segment: "files/my app.bin?x=1" gives "my_app.bin". The query is cut
    // first because it may hold slashes of its own.
    std::string_view segment = without_query(info.artifact.url);
    if (const auto slash = segment.rfind('/'); slash != std::string_view::npos)
        segment.remove_prefix(slash + 1);
    std::string name = safe_name(utf8::trim_whitespace(segment));
    // Empty names, as from an address ending in "/", and names with a leading dot, such as "..",
    // fall back to one built from the version, whose own odd characters safe_name replaces too.
    if (name.empty() || name.starts_with('.'))
        name = safe_name("nubex-" + info.latest_version + "-update.bin");
    if (name.size() > MAX_FILE_NAME) {
        const auto dot = name.rfind('.');
        const std::size_t extension = dot == std::string::npos ? 0 : name.size() - dot;
        // Shortens the stem and keeps the extension, dot included: ".AppImage" counts 9 and
        // survives. Past 16 characters the tail is not taken for an extension and the name is just
        // cut.
        name = extension > 0 && extension <= 16
                   ? name.substr(0, MAX_FILE_NAME - extension) + name.substr(dot)
                   : name.substr(0, MAX_FILE_NAME);
    }
    return name;
}

Status prepare_updates_folder(const fs::path& folder) {
    const std::string phrase = "failed to create updates directory " + folder.string();
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    if (ec) return std::unexpected(os_error(phrase, ec.value()));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::unexpected(os_error(phrase, errno));
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(os_error(phrase, errno));
    // A link, or a folder someone else made, could hand the package to another user.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return fail("updates directory is not a private folder of this user: " + folder.string());
    // 077 selects the rights of group and others: 0755 leaves 055 and is narrowed to 0700, while
    // 0700 leaves 0 and is not touched.
    if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
        return std::unexpected(os_error(phrase, errno));
    return {};
}

Result<Ready> download_update(const UpdateInfo& info, const DownloadOptions& options) {
    const api::DesktopUpdateArtifact& artifact = info.artifact;
    if (Status ok = check_artifact(artifact); !ok) return std::unexpected(std::move(ok).error());
    if (options.folder.empty()) return fail("missing system config directory");
    if (Status ok = prepare_updates_folder(options.folder); !ok)
        return std::unexpected(std::move(ok).error());
    const fs::path target = options.folder / package_file_name(info);
    auto temp = TempFile::create(options.folder);
    if (!temp) return std::unexpected(std::move(temp).error());

    // Its own client: no cookies, no token, and https for the address and every redirect.
    api::HttpClientOptions http;
    http.user_agent = api::default_user_agent();
    http.timeout = std::chrono::milliseconds(0);
    http.connect_timeout = options.connect_timeout;
    http.low_speed_bytes = options.low_speed_bytes;
    http.low_speed_time = options.low_speed_time;
    http.max_redirects = options.max_redirects;
    http.https_only = true;
    http.cookies = false;
    http.ca_file = options.ca_file;
    auto client = api::HttpClient::create(std::move(http));
    if (!client) return std::unexpected(std::move(client).error());

    // Declared after `temp`, so it is destroyed first: the thread has ended before the file it
    // writes to is closed.
    PackageWriter writer(*temp);
    std::uint64_t received = 0;
    bool replied = false;
    bool refused = false; // the failure is one of ours below, already worded
    api::HttpStream stream;
    stream.on_reply = [&](std::uint16_t status, std::optional<std::uint64_t> length) -> Status {
        replied = true;
        // Set before the checks and cleared after them, so an early return leaves it true and the
        // error passes through below without extra wording.
        refused = true;
        if (status < 200 || status > 299)
            return fail("update artifact download failed with status " + api::status_display(status));
        if (length && *length != artifact.size)
            return size_mismatch(artifact.size,
                                 "the server announced " + std::to_string(*length) + " bytes");
        refused = false;
        return {};
    };
    stream.on_body = [&](std::string_view bytes) -> Status {
        refused = true;
        // `received` never exceeds the size, so the subtraction cannot wrap: with 100 expected and
        // 90 received, a chunk of 11 is refused before it is written.
        if (bytes.size() > artifact.size - received)
            return size_mismatch(artifact.size, "got more");
        if (Status ok = writer.append(bytes); !ok) return ok;
        received += bytes.size();
        if (options.on_progress) options.on_progress(received);
        refused = false;
        return {};
    };
    stream.is_cancelled = options.is_cancelled;

    const Status fetched = client->stream({api::Method::Get, artifact.url, {}, {}}, stream);
    if (!fetched) {
        const Error& error = fetched.error();
        if (refused) return std::unexpected(error);
        if (error.kind() == api::CANCELLED_KIND)
            return fail("update download cancelled", std::string(api::CANCELLED_KIND));
        if (error.kind() == api::NOT_HTTPS_KIND)
            return fail("update download redirected to an address that is not https");
        // A timeout after the reply means the body stopped arriving; before it, the general
        // message below applies.
        if (error.kind() == api::TIMED_OUT_KIND && replied) return fail("update download stalled");
        return std::unexpected(error.context("failed to download update artifact from " +
                                             std::string(without_query(artifact.url))));
    }
    if (received != artifact.size)
        return size_mismatch(artifact.size, "got " + std::to_string(received) + " bytes");
    const auto digest = writer.finish();
    if (!digest) return std::unexpected(digest.error());
    if (!text_case::equal_ignoring_ascii_case(to_hex(*digest), artifact.sha256))
        return fail("update artifact checksum mismatch");
    // Comes last, so a download that fails earlier leaves a package already under that name
    // untouched.
    if (Status ok = temp->move_to(target); !ok) return std::unexpected(std::move(ok).error());
    return Ready{info, target};
}

} // namespace nubex::workspace::app_update
