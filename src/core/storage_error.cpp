/*
 * Gives an Error for a failed write one of four kind strings chosen from its errno, and recognises
 * such an error later by looking for the same strings.
 */
#include "core/storage_error.h"

#include <cerrno>
#include <system_error>

namespace nubex::storage_error {

std::string_view kind_of_errno(int code) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return DISK_FULL_KIND;
    case EROFS:
        return READ_ONLY_KIND;
    case EACCES:
    case EPERM:
        return NOT_PERMITTED_KIND;
    default:
        return WRITE_FAILED_KIND;
    }
}

Error from_errno(int code, std::string phrase) {
    Error error(std::generic_category().message(code), std::string(kind_of_errno(code)));
    if (phrase.empty()) return error;
    return std::move(error).context(std::move(phrase));
}

bool is_write_failure(const Error& error) {
    // A kind added to kind_of_errno must be listed here too, or errors carrying it stop counting
    // as write failures.
    for (const auto kind :
         {DISK_FULL_KIND, READ_ONLY_KIND, NOT_PERMITTED_KIND, WRITE_FAILED_KIND}) {
        if (error.has_kind(kind)) return true;
    }
    return false;
}

} // namespace nubex::storage_error
