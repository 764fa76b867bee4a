#pragma once
// Helpers shared by the layer's sources; only src/git includes this.

#include "core/error.h"

#include <git2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

// The error for a failed libgit2 call: libgit2's sentence, with its error class and code as the
// detail, under the plain sentence of a file system that refused it or a lock that stood in the
// way (detail/local_failure). libgit2 keeps its last error per thread and does not always clear
// it, so this runs before any other git_ call.
Error last_error(int rc);

// `e` under `phrase`; a plain sentence of the file system's refusal stays outermost, since it
// already names the path.
Error in_context(Error e, std::string phrase);

inline std::unexpected<Error> git_fail(int rc) { return std::unexpected(last_error(rc)); }
inline std::unexpected<Error> git_fail(int rc, std::string phrase) {
    return std::unexpected(in_context(last_error(rc), std::move(phrase)));
}
inline std::unexpected<Error> wrap(Error e, std::string phrase) {
    return std::unexpected(in_context(std::move(e), std::move(phrase)));
}

bool is_valid_utf8(std::string_view s);
// Decodes `s` as UTF-8, replacing every invalid sequence with U+FFFD.
std::string utf8_lossy(std::string_view s);
// Trims Unicode white space from both ends.
std::string trim(std::string_view s);
// The first n Unicode scalar values of `s`.
std::string take_chars(std::string_view s, size_t n);
std::string oid_hex(const git_oid* oid);
// `path` without the slashes at its end; "/" stays.
std::string without_trailing_slashes(std::string path);

// Refuses a path that is not UTF-8 where file names are not bytes (Windows); elsewhere every
// name git can hold is taken as it is.
Status check_utf8_path(std::string_view path);

// `s` with every byte that is not part of valid UTF-8 written as "\xNN", for messages.
std::string escape_invalid_utf8(std::string_view s);

// A repository-relative path checked and joined with "/", ready for index and tree lookups. Only
// the platform's separators split it ("\" too on Windows; on Linux it is a file-name character).
Result<std::string> repo_path(std::string_view path);
// `path` with the platform's other separator ("\\" on Windows) written as "/"; unchanged on Linux.
std::string with_slash_separators(std::string path);
// A pathspec: on Windows "\" becomes "/"; NUL and invalid UTF-8 are refused.
Result<std::string> pathspec(std::string_view path);

// Component-wise path order: "a/b" sorts before "a-b".
bool path_less(std::string_view a, std::string_view b);
bool path_equal(std::string_view a, std::string_view b);

// An optional C string that is valid UTF-8.
std::optional<std::string> utf8_or_none(const char* s);

} // namespace nubex::git::detail
