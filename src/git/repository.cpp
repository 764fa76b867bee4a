#include "git/repository.h"

#include "git/detail/filter_driver.h"
#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/interactive_rebase.h"
#include "git/runner.h"

#include "core/text_case.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <mutex>
#include <string_view>

namespace nubex::git {

using namespace detail;

void RepositoryDeleter::operator()(git_repository* repo) const noexcept { git_repository_free(repo); }
void SignatureDeleter::operator()(git_signature* sig) const noexcept { git_signature_free(sig); }

void ensure_libgit2() {
    static std::once_flag once;
    std::call_once(once, [] {
        git_libgit2_init();
        // Objects are checked by zlib as they are read, as git does; hashing every blob again on
        // each read costs more than the read itself on large files.
        git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
        detail::register_filter_driver();
    });
}

namespace {

// The folder that holds the configuration of the repository at `path`, found without opening it
// (with a "/" at its end); empty when there is none.
std::string config_folder(const std::string& path) {
    Buf found;
    if (git_repository_discover(found.get(), path.c_str(), 0, nullptr) < 0) {
        git_error_clear();
        return {};
    }
    std::string folder = found.str();
    // A linked work tree's own folder names the common one, which holds the configuration.
    std::ifstream common_file(folder + "commondir");
    std::string common;
    if (common_file && std::getline(common_file, common) && !common.empty())
        folder = (common.front() == '/' ? common : folder + common) + "/";
    return folder;
}

// The object format that the configuration of the repository at `path` names ("sha256"),
// lower-cased; empty when it names none.
std::string configured_object_format(const std::string& path) {
    const std::string folder = config_folder(path);
    if (folder.empty()) return {};
    git_config* raw = nullptr;
    const int rc = git_config_open_ondisk(&raw, (folder + "config").c_str());
    ConfigPtr config(raw);
    Buf value;
    if (rc < 0 ||
        git_config_get_string_buf(value.get(), config.get(), "extensions.objectformat") < 0) {
        git_error_clear();
        return {};
    }
    return text_case::to_lower_ascii(value.str());
}

// The sentence for a repository that libgit2 refuses to open because it needs a repository
// extension libgit2 does not know; none for any other failure (`error`, made from libgit2's
// last error). libgit2 names the extension's configuration key in its message ("unsupported
// extension name extensions.objectformat").
std::optional<std::string> unknown_extension_sentence(const std::string& path, int klass,
                                                      const Error& error) {
    constexpr std::string_view PREFIX = "unsupported extension name extensions.";
    const std::string_view message(error.message());
    if (klass != GIT_ERROR_REPOSITORY || !message.starts_with(PREFIX)) return std::nullopt;
    const std::string extension(message.substr(PREFIX.size()));
    const std::string folder = without_trailing_slashes(path);
    if (extension == "objectformat" && configured_object_format(path) == "sha256")
        return folder + " is a SHA-256 repository, which this program cannot read";
    return folder + " uses the repository extension '" + extension +
           "', which this program cannot read";
}

// The sentence for a repository libgit2 refuses as git refuses it ("detected dubious ownership"):
// its folder belongs to another user and the user's configuration does not trust it. It says how
// to trust it in git's own command, for the work tree's folder.
std::string not_owned_sentence(const std::string& path) {
    std::string folder = without_trailing_slashes(path);
    if (folder.ends_with("/.git")) folder.resize(folder.size() - 5);
    // Quoted for a shell where it must be, as git quotes it in its own advice.
    const bool plain = std::all_of(folder.begin(), folder.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("+,-./:=@_^").find(c) != std::string_view::npos;
    });
    std::string quoted = folder;
    if (!plain) {
        quoted = "'";
        for (const char c : folder)
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        quoted += "'";
    }
    return folder +
           " is owned by someone else, so Git does not trust it. To trust it, run: git config "
           "--global "
           "--add safe.directory " +
           quoted;
}

} // namespace

Result<RepositoryPtr> open_repository(const std::string& path) {
    ensure_libgit2();
    git_repository* raw = nullptr;
    const int rc = git_repository_open(&raw, path.c_str());
    RepositoryPtr repo(raw);
    if (rc < 0) {
        const git_error* last = git_error_last();
        const int klass = last ? last->klass : GIT_ERROR_NONE;
        Error error = last_error(rc);
        if (rc == GIT_EOWNER) {
            error = Error(not_owned_sentence(path), UNREADABLE_REPOSITORY_KIND)
                        .with_detail(error.message() + "; " + error.detail());
        } else if (klass == GIT_ERROR_CONFIG) {
            error = Error(error.message(), CONFIG_UNREADABLE_KIND).with_detail(error.detail());
        } else if (auto sentence = unknown_extension_sentence(path, klass, error)) {
            error = Error(std::move(*sentence), UNREADABLE_REPOSITORY_KIND)
                        .with_detail(error.message() + "; " + error.detail());
        }
        return std::unexpected(in_context(std::move(error), "open repo at " + path));
    }
    return repo;
}

Result<RepositoryPtr> open_repository(const RepoHandle& handle) { return open_repository(handle.root); }

uint64_t diff_handle_revision(const RepoHandle& handle) {
    return handle.revision ? handle.revision->load() : 0;
}

Result<SignaturePtr> default_signature(git_repository* repo) {
    git_signature* raw = nullptr;
    const int rc = git_signature_default(&raw, repo);
    SignaturePtr sig(raw);
    if (rc < 0) {
        return git_fail(rc, "git user identity is not configured (set user.name and user.email)");
    }
    return sig;
}

std::optional<std::string> global_config_path() {
    ensure_libgit2();
    Buf buf;
    if (git_config_find_global(buf.get()) < 0) {
        git_error_clear();
        return std::nullopt;
    }
    return buf.str();
}

Status check_config_text(const std::string& text, const std::string& shown_path) {
    auto folder = TempFolder::create("config-check");
    if (!folder) return std::unexpected(folder.error());
    auto file = write_temp_file(folder->path(), "config", "", text);
    if (!file) return std::unexpected(file.error());
    const std::string copy = file->path().string();
    auto out = run_git(folder->path().string(), {"config", "--no-includes", "--file", copy, "--list"});
    if (!out) return std::unexpected(run_failure(out.error(), "run git config"));
    if (out->exit_code == 0) return {};
    // git names the copy it read: the user knows the file by its own name.
    std::string message = trimmed_stderr(*out);
    for (std::size_t at = message.find(copy); at != std::string::npos; at = message.find(copy, at + shown_path.size()))
        message.replace(at, copy.size(), shown_path);
    for (const std::string_view prefix : {"fatal: ", "error: "})
        if (message.starts_with(prefix)) message.erase(0, prefix.size());
    if (message.empty()) message = "git cannot read this configuration";
    return fail(message);
}

} // namespace nubex::git
