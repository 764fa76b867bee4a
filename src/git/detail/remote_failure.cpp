#include "git/detail/remote_failure.h"

#include "git/detail/local_failure.h"
#include "git/runner.h"

namespace nubex::git::detail {

std::optional<std::string> remote_failure_reason(std::string_view said, std::string_view remote,
                                                 std::string_view where) {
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
    // curl's words for an https remote, ssh's for an ssh one.
    for (const std::string_view lead :
         {"Could not resolve host: ", "Could not resolve hostname "}) {
        const std::size_t at = said.find(lead);
        if (at == std::string_view::npos) continue;
        const std::size_t start = at + lead.size();
        const std::size_t end = said.find_first_of(":\n", start);
        const std::string_view host =
            said.substr(start, end == std::string_view::npos ? end : end - start);
        return the_remote + " could not be reached: its host " + std::string(host) +
               " was not found.";
    }
    // The disk filled up or turned read-only while git wrote what it fetched.
    return local_failure_reason(said, where);
}

std::optional<Error> remote_failure(std::string_view said, std::string_view remote,
                                    std::string_view where) {
    auto reason = remote_failure_reason(said, remote, where);
    if (!reason) return std::nullopt;
    return Error(without_hints(said)).context(std::move(*reason));
}

} // namespace nubex::git::detail
