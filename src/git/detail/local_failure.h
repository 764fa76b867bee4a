#pragma once
// Why an operation failed when the file system refused it (the disk is full, the quota is used
// up, the disk is read-only, a permission is missing), another Git process holds a lock, or a
// tree holds a path Git never writes in a work tree: said the same way by every operation of the
// layer, whether libgit2, a spawned git or the C library met it. Only src/git includes this.

#include "core/error.h"
#include "git/runner.h"

#include <optional>
#include <string>
#include <string_view>

namespace nubex::git::detail {

// The plain sentence for the file system's error `err` (an errno value) at `path` (none known:
// empty); none for a code of another kind. `verb` is what was done to the path ("write",
// "read", "remove").
std::optional<std::string> file_system_reason(int err, std::string_view path,
                                              std::string_view verb = "write");

// The sentence for what libgit2, git or the C library said (`said`): the cause known by the
// system's words for it (in English, as git says them, or as this process's locale does), the
// path as the words name it, else `where` (the repository, say); the lock file another process
// holds; the path git will not write. Where git says only that it could not write a file, a byte
// written beside it finds out why. None for any other words.
std::optional<std::string> local_failure_reason(std::string_view said, std::string_view where = {});

// git's words (`said`, without its advice) under that sentence; none when there is none.
std::optional<Error> local_failure(std::string_view said, std::string_view where = {});

// `error` under the sentence its innermost words call for; unchanged when they call for none or
// it is said that way already.
Error said_plainly(Error error);

// Whether `error` says such a sentence outermost.
bool is_local_failure(const Error& error);
// Whether it says the disk is full or the quota used up.
bool is_out_of_space(const Error& error);
// The file such a sentence says could not be written; none for a folder or another sentence.
std::optional<std::string> failed_path(const Error& error);

// The error of a failed call of the C library about `path` with errno `err`: its words under
// "{doing} {path}", the sentence over them when there is one.
Error file_system_error(int err, const std::string& doing, const std::string& path);

// The refusal for a lock file (`lock_path`, "….lock") that exists: another Git process holds the
// index, a branch or the file it guards.
Error lock_refusal(const std::string& lock_path);

// What a failed git run in `repo_path` says: the sentence over git's words when they call for
// one; when git said nothing, why the index lock cannot be taken, if it cannot; else
// `failure_message(label, out)`.
Error git_run_failure(const std::string& label, const GitOutput& out, const std::string& repo_path);

} // namespace nubex::git::detail
