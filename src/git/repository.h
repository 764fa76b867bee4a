#pragma once

#include "core/error.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct git_repository;
struct git_signature;

namespace nubex::git {

struct RepositoryDeleter {
    void operator()(git_repository* repo) const noexcept;
};
using RepositoryPtr = std::unique_ptr<git_repository, RepositoryDeleter>;

struct SignatureDeleter {
    void operator()(git_signature* sig) const noexcept;
};
using SignaturePtr = std::unique_ptr<git_signature, SignatureDeleter>;

// The editor's reference to a repository: its folder and a revision counter shared by every
// copy of the handle. The editor bumps the counter; the layer only reads it.
struct RepoHandle {
    std::string root;
    std::shared_ptr<std::atomic<uint64_t>> revision = std::make_shared<std::atomic<uint64_t>>(0);
};

// Initialises libgit2 once per process; every operation calls it before its first libgit2 call.
void ensure_libgit2();

// The kind of the error of a repository that git cannot open because a configuration file it
// reads (the repository's own, the user's or the system's) does not parse. The innermost
// message is libgit2's, naming the file and the line.
inline constexpr const char* CONFIG_UNREADABLE_KIND = "git:config-unreadable";

// The kind of the error of a repository that cannot be read though it is one: one that needs a
// repository extension libgit2 does not know (a SHA-256 repository, a partial clone that names
// its extension, …), or one owned by another user that git does not trust. Its message is a
// whole sentence naming the folder and why it cannot be read.
inline constexpr const char* UNREADABLE_REPOSITORY_KIND = "git:unreadable-repository";

// Opens exactly `path` (a work tree, its .git folder or a bare repository); no upward search.
[[nodiscard]] Result<RepositoryPtr> open_repository(const std::string& path);
[[nodiscard]] Result<RepositoryPtr> open_repository(const RepoHandle& handle);

uint64_t diff_handle_revision(const RepoHandle& handle);

// The configured identity with the current time, or the identity sentence.
[[nodiscard]] Result<SignaturePtr> default_signature(git_repository* repo);

// The user's global Git configuration file, when there is one.
std::optional<std::string> global_config_path();

// Whether git reads `text` as a configuration file (its includes not followed). Fails with git's
// own message, which names the line, with `shown_path` standing for the file.
[[nodiscard]] Status check_config_text(const std::string& text, const std::string& shown_path);

} // namespace nubex::git
