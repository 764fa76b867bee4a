#include "git/repository.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"
#include "git/interactive_rebase.h"
#include "git/runner.h"

#include <mutex>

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
    });
}

Result<RepositoryPtr> open_repository(const std::string& path) {
    ensure_libgit2();
    git_repository* raw = nullptr;
    const int rc = git_repository_open(&raw, path.c_str());
    RepositoryPtr repo(raw);
    if (rc < 0) {
        const git_error* last = git_error_last();
        const bool config = last && last->klass == GIT_ERROR_CONFIG;
        Error error = last_error(rc);
        if (config) error = Error(error.message(), CONFIG_UNREADABLE_KIND).with_detail(error.detail());
        return std::unexpected(std::move(error).context("open repo at " + path));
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
