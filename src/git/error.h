#pragma once

#include "core/error.h"

#include <string>
#include <string_view>

namespace nubex::git {

// Errors made from a failed libgit2 call carry the libgit2 code in their kind, so callers can
// branch on it without reading the message.
inline constexpr std::string_view LIBGIT2_KIND_PREFIX = "libgit2:";

// The libgit2 code of `error` or of its innermost libgit2 cause; 0 when none came from libgit2.
int libgit2_code(const Error& error);

// True when a file of the work tree changed between the moment it was measured and the moment it
// was read (libgit2 compares the sizes and fails): reading it again may well succeed.
bool is_changed_while_read_error(const Error& error);

// `text` with the user name and password removed from every "scheme://user:pass@host" URL in it.
std::string redact_url_credentials(std::string_view text);

} // namespace nubex::git
