#include "git/detail/remote_failure.h"

#include "git/runner.h"

namespace nubex::git::detail {

std::optional<std::string> remote_failure_reason(std::string_view said, std::string_view remote) {
    const auto says = [&](std::string_view words) {
        return said.find(words) != std::string_view::npos;
    };
    const std::string the_remote =
        remote.empty() ? "The remote" : "The remote " + std::string(remote);
    // git may not ask on a terminal (there is none): a remote that wants a user name or a
    // password, with no credential helper to give one, ends there.
    if (says("could not read Username") || says("could not read Password") ||
        says("terminal prompts disabled"))
        return the_remote + " wants a user name and password, and none are set up for it.";
    if (says("Authentication failed for"))
        return the_remote + " refused the user name and password it was given.";
    if (says("There is no tracking information for the current branch"))
        return "The current branch has no upstream branch to pull from.";
    if (says("You are not currently on a branch"))
        return "HEAD is detached: there is no branch to pull into.";
    return std::nullopt;
}

std::optional<Error> remote_failure(std::string_view said, std::string_view remote) {
    auto reason = remote_failure_reason(said, remote);
    if (!reason) return std::nullopt;
    return Error(without_hints(said)).context(std::move(*reason));
}

} // namespace nubex::git::detail
