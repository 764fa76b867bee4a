#pragma once

// Why a write to disk failed, carried as the error's kind, so that whatever layer made the
// error (SQLite, the file system, a download) the window can say the reason in plain words.

#include <string>
#include <string_view>

#include "core/error.h"

namespace nubex::storage_error {

inline constexpr std::string_view DISK_FULL_KIND = "disk-full";
inline constexpr std::string_view READ_ONLY_KIND = "read-only";
inline constexpr std::string_view NOT_PERMITTED_KIND = "not-permitted";
// Any other failed write: an I/O error, a file in the way.
inline constexpr std::string_view WRITE_FAILED_KIND = "write-failed";

// The kind for the errno of a failed write: ENOSPC and EDQUOT are a full disk, EROFS a
// read-only one, EACCES and EPERM a refusal; anything else is WRITE_FAILED_KIND.
std::string_view kind_of_errno(int code);

// The operating system's text for `code`, as the error of a failed write, under `phrase` when
// one is given.
Error from_errno(int code, std::string phrase = {});

// True when `error` or one of its causes carries one of the kinds above.
bool is_write_failure(const Error& error);

} // namespace nubex::storage_error
