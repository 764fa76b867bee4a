/*
 * Turns content into what a filter driver's clean side makes of it, by giving it to "git
 * hash-object" in a temporary file and reading the stored blob back. Two routes lead to run_clean.
 * clean_with_driver looks the attribute up itself. The filter registered with libgit2 goes through
 * its callbacks: driver_check decides and allocates a payload, driver_stream copies that into a
 * stream, stream_write gathers the chunks, and stream_close runs the driver and feeds the next
 * stream. Both routes let configured_driver decide whether anything is to run.
 */
#include "git/detail/filter_driver.h"

#include "git/detail/handles.h"
#include "git/detail/local_failure.h"
#include "git/detail/repo_helpers.h"
#include "git/runner.h"

#include "core/utf8.h"

#include <git2/sys/filter.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>

namespace nubex::git::detail {

namespace {

// The name of this one filter in libgit2's registry, not the name of a driver from the attributes
// or the configuration.
constexpr const char* FILTER_NAME = "nubex-driver";

// The driver `name` as the repository configures it: whether anything is to run for the clean
// side, and whether a failure stops the operation.
struct Driver {
    std::string name;
    bool runs = false;
};

// Looks under "filter.<name>.", so "crypt" reads filter.crypt.clean, filter.crypt.process and
// filter.crypt.required. A null or empty name, or a repository without a readable configuration,
// means no driver.
std::optional<Driver> configured_driver(git_repository* repo, const char* name) {
    if (!name || !*name) return std::nullopt;
    ConfigPtr config = config_snapshot_or_none(repo);
    if (!config) return std::nullopt;
    const std::string prefix = std::string("filter.") + name + ".";
    // A key with an empty value counts as not set. The entry goes to its owner before the result
    // is tested, and the error is cleared because a missing key is an ordinary answer here.
    const auto is_set = [&](const char* key) {
        git_config_entry* raw = nullptr;
        const int rc = git_config_get_entry(&raw, config.get(), (prefix + key).c_str());
        ConfigEntryPtr entry(raw);
        git_error_clear();
        return rc == 0 && entry && entry->value && *entry->value;
    };
    // git runs a required driver even without a command: it then fails, as it should.
    if (!is_set("clean") && !is_set("process") && !config_bool(config.get(), (prefix + "required").c_str(), false))
        return std::nullopt;
    return Driver{name, true};
}

// The driver's name from the path's `filter` attribute.
std::optional<std::string> driver_attribute(git_repository* repo, const std::string& path) {
    const char* value = nullptr;
    const int rc = git_attr_get(&value, repo, GIT_ATTR_CHECK_FILE_THEN_INDEX, path.c_str(), "filter");
    git_error_clear();
    // Only "filter=name" gives a string. A bare "filter", "-filter" and no attribute at all are
    // other kinds of value and name no driver.
    if (rc < 0 || git_attr_value(value) != GIT_ATTR_VALUE_STRING) return std::nullopt;
    return std::string(value);
}

// A file under the repository's own folder, removed when this goes.
class TempFile {
public:
    // The folder must end in a slash, since the file name is appended directly. mkostemp writes
    // the chosen name over the X's in path_, and O_CLOEXEC keeps the descriptor out of the git
    // process started later.
    explicit TempFile(const std::string& folder) : path_(folder + "nubex-clean-XXXXXX") {
        fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
        // Kept apart from fd_, because write_all gives up the descriptor while the file still has
        // to be removed at the end.
        created_ = fd_ >= 0;
        if (!created_) error_ = errno;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (created_) ::unlink(path_.c_str());
    }
    // Writes `bytes` and closes the file; false with `error()` set when that fails.
    bool write_all(std::string_view bytes) {
        // When the constructor could not create the file, error_ still holds its reason, so a
        // caller need only check this result.
        if (fd_ < 0) return false;
        for (std::size_t at = 0; at < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            // A write of zero bytes sets no errno, so EIO stands in for it; going on would loop
            // without progress.
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                return false;
            }
            at += static_cast<std::size_t>(n);
        }
        // fd_ becomes -1 before the result is known, so the destructor does not close the
        // descriptor a second time even if this close fails. A close can still report a failed
        // write, hence the check.
        if (::close(std::exchange(fd_, -1)) != 0) {
            error_ = errno;
            return false;
        }
        return true;
    }
    const std::string& path() const { return path_; }
    int error() const { return error_; }

private:
    std::string path_;
    int fd_ = -1;
    int error_ = 0;
    bool created_ = false;
};

// What git said about the failed driver, without its "error: " and "fatal: " prefixes and without
// the closing line that only repeats which filter failed.
std::string git_reason(const GitOutput& out, const std::string& path, const std::string& driver) {
    const std::string said = trimmed_stderr(out);
    const std::string closing = path + ": clean filter '" + driver + "' failed";
    std::string reason;
    std::size_t start = 0;
    // The "<=" lets the last line through when no newline ends it. For "ab", end is 2 and start
    // becomes 3, which ends the loop.
    while (start <= said.size()) {
        const std::size_t end = std::min(said.find('\n', start), said.size());
        std::string_view line(said.data() + start, end - start);
        for (std::string_view prefix : {"error: ", "fatal: "})
            if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
        // The search is for a substring, so a line is dropped when it repeats an earlier one and
        // also when it is contained in what was already gathered.
        if (!line.empty() && line != closing && reason.find(line) == std::string::npos) {
            if (!reason.empty()) reason += "; ";
            reason += line;
        }
        start = end + 1;
    }
    return reason;
}

// Works on a copy of the content in the repository's folder, which stays on disk until this
// returns and goes away on every path out. A failure to start git, a non-zero exit and output that
// is not an object id are all errors.
Result<std::string> run_clean(git_repository* repo, const std::string& path, const Driver& driver,
                              std::string_view content) {
    const char* workdir = git_repository_workdir(repo);
    if (!workdir) return fail("the filter '" + driver.name + "' needs a work tree");
    TempFile temp(git_repository_path(repo));
    if (!temp.write_all(content))
        return std::unexpected(file_system_error(temp.error(), "write", temp.path()));
    // --path makes git choose the filters by the real path instead of the temporary file's name,
    // and -w stores the result as a blob so that it can be read back below.
    auto out = run_git(workdir, {"hash-object", "-w", "--path=" + path, "--", temp.path()});
    if (!out) return std::unexpected(run_failure(std::move(out).error(), "run the filter '" + driver.name + "'"));
    git_oid id;
    const std::string hex = trim(out->stdout_bytes);
    // git_oid_fromstrn accepts an abbreviated id, so the length is checked too: only a full id may
    // be looked up.
    if (out->exit_code != 0 || git_oid_fromstrn(&id, hex.data(), hex.size()) < 0 || hex.size() != GIT_OID_HEXSZ) {
        git_error_clear();
        // Only a required driver stops git; another one's failure leaves the content as it is.
        std::string message =
            "The required clean filter '" + driver.name + "' of " + utf8::visible(path) + " failed";
        if (const std::string reason = git_reason(*out, path, driver.name); !reason.empty())
            message += ": " + reason;
        return fail(message);
    }
    git_odb* raw_odb = nullptr;
    int rc = git_repository_odb(&raw_odb, repo);
    OdbPtr odb(raw_odb);
    if (rc < 0) return git_fail(rc);
    git_odb_object* raw_object = nullptr;
    rc = git_odb_read(&raw_object, odb.get(), &id);
    OdbObjectPtr object(raw_object);
    if (rc < 0) return git_fail(rc);
    // The size is passed because a blob may hold NUL bytes. The copy outlives the object, which is
    // freed on return.
    return std::string(static_cast<const char*>(git_odb_object_data(object.get())), git_odb_object_size(object.get()));
}

// libgit2's side: a stream that gathers the content and hands the driver's result on.
struct DriverStream {
    // Must stay the first member: libgit2 hands the callbacks a pointer to it, and they cast that
    // back to the whole DriverStream.
    git_writestream parent;
    git_writestream* next;
    git_repository* repo;
    std::string path;
    Driver driver;
    std::string content;
};

// Only gathers the chunk, since the driver needs the whole content at once. Exceptions are caught
// in the callbacks because they must not pass through libgit2's C code.
int stream_write(git_writestream* s, const char* buffer, size_t len) {
    auto* stream = reinterpret_cast<DriverStream*>(s);
    try {
        stream->content.append(buffer, len);
        return 0;
    } catch (const std::exception&) {
        git_error_set_oom();
        return -1;
    }
}

int stream_close(git_writestream* s) {
    auto* stream = reinterpret_cast<DriverStream*>(s);
    try {
        auto cleaned = run_clean(stream->repo, stream->path, stream->driver, stream->content);
        if (!cleaned) {
            const std::string message = cleaned.error().message();
            stream->next->close(stream->next);
            // Set after the next stream is closed, so that nothing the close does to libgit2's
            // error state can replace the driver's message.
            git_error_set_str(GIT_ERROR_FILTER, message.c_str());
            return -1;
        }
        const int rc = stream->next->write(stream->next, cleaned->data(), cleaned->size());
        if (rc < 0) {
            stream->next->close(stream->next);
            return rc;
        }
        return stream->next->close(stream->next);
    } catch (const std::exception&) {
        git_error_set_oom();
        return -1;
    }
}

void stream_free(git_writestream* s) { delete reinterpret_cast<DriverStream*>(s); }

// Acts only on content going into the object database; GIT_PASSTHROUGH leaves this filter out for
// the file. On success the payload belongs to libgit2 until driver_cleanup deletes it.
int driver_check(git_filter*, void** payload, const git_filter_source* src, const char** attr_values) {
    if (git_filter_source_mode(src) != GIT_FILTER_TO_ODB || !attr_values) return GIT_PASSTHROUGH;
    try {
        auto driver = configured_driver(git_filter_source_repo(src), attr_values[0]);
        if (!driver) return GIT_PASSTHROUGH;
        *payload = new Driver(std::move(*driver));
        return 0;
    } catch (const std::exception&) {
        git_error_set_oom();
        return -1;
    }
}

int driver_stream(git_writestream** out, git_filter*, void** payload, const git_filter_source* src,
                  git_writestream* next) {
    try {
        auto* stream = new DriverStream{};
        stream->parent.write = stream_write;
        stream->parent.close = stream_close;
        stream->parent.free = stream_free;
        stream->next = next;
        stream->repo = git_filter_source_repo(src);
        stream->path = git_filter_source_path(src);
        // Copied, so the stream does not depend on how long the payload lives.
        stream->driver = *static_cast<Driver*>(*payload);
        *out = &stream->parent;
        return 0;
    } catch (const std::exception&) {
        git_error_set_oom();
        return -1;
    }
}

void driver_cleanup(git_filter*, void* payload) { delete static_cast<Driver*>(payload); }

} // namespace

void register_filter_driver() {
    // Static because libgit2 keeps the pointer after registration, so the struct has to outlive
    // this call.
    static git_filter filter = [] {
        git_filter f;
        git_filter_init(&f, GIT_FILTER_VERSION);
        // Matches a "filter" attribute with any value; the value itself reaches driver_check as
        // attr_values[0].
        f.attributes = "filter=*";
        f.check = driver_check;
        f.stream = driver_stream;
        f.cleanup = driver_cleanup;
        return f;
    }();
    git_filter_register(FILTER_NAME, &filter, GIT_FILTER_DRIVER_PRIORITY);
    git_error_clear();
}

// An empty optional is not the same as an empty string: a driver that turns the content into zero
// bytes gives a present, empty string, which is a result to store.
Result<std::optional<std::string>> clean_with_driver(git_repository* repo, const std::string& path,
                                                     std::string_view content) {
    const auto name = driver_attribute(repo, path);
    if (!name) return std::optional<std::string>();
    auto driver = configured_driver(repo, name->c_str());
    if (!driver) return std::optional<std::string>();
    auto cleaned = run_clean(repo, path, *driver, content);
    if (!cleaned) return std::unexpected(cleaned.error());
    return std::optional<std::string>(std::move(*cleaned));
}

} // namespace nubex::git::detail
