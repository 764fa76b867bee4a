#include "git/repository.h"

#include "git/detail/handles.h"
#include "git/detail/util.h"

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
    if (rc < 0) return git_fail(rc, "open repo at " + path);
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

} // namespace nubex::git
