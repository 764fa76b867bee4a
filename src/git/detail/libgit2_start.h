#pragma once

namespace nubex::git::detail {

// git_libgit2_init without loading the system's certificate authorities into libgit2's TLS
// set-up (see libgit2_start.cpp). Called once, by ensure_libgit2.
void start_libgit2_without_certificates();

} // namespace nubex::git::detail
