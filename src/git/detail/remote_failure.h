#pragma once
// Why a git that talked to a remote failed, said the same way by every operation that talks to
// one (fetch, pull, push, deleting a remote branch, a pull request's branch, a partial clone's
// missing objects). Only src/git includes this.

#include "core/error.h"

#include <optional>
#include <string>
#include <string_view>

namespace nubex::git::detail {

// The plain sentence for what git said when it shows a reason a person can act on: the remote
// (`remote`, its name; empty when not known) wants a user name and password that are not set
// up, or refused the ones it was given; its host is not known; a pull has no branch to pull
// from; the file system refused what git wrote here (detail/local_failure). None otherwise.
// `where` is the repository git ran in, for the paths git names from its top.
std::optional<std::string> remote_failure_reason(std::string_view said, std::string_view remote,
                                                 std::string_view where = {});

// git's words (`said`, without its advice) under that sentence; none when there is no sentence.
std::optional<Error> remote_failure(std::string_view said, std::string_view remote,
                                    std::string_view where = {});

} // namespace nubex::git::detail
