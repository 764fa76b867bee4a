#pragma once
// The callbacks of every fetch and push; only src/git includes this.

#include <git2.h>

#include <string>
#include <string_view>
#include <vector>

namespace nubex::git::detail {

// One network operation's state: which credential types were offered already (each at most
// once, so a rejected credential never loops) and the refs the remote refused.
struct RemoteSession {
    bool tried_agent = false;
    bool tried_default = false;
    std::vector<std::string> rejected;  // "refs/heads/x: reason"
};

void init_remote_callbacks(git_remote_callbacks& callbacks, RemoteSession& session);

int credentials_callback(git_credential** out, const char* url, const char* username_from_url,
                         unsigned int allowed_types, void* payload) noexcept;

enum class KnownHost { Match, Mismatch, NotFound, Unreadable };

// Looks `host`'s raw key up in an OpenSSH known_hosts file (hashed entries included).
KnownHost check_known_host(const std::string& known_hosts_file, const std::string& host,
                           std::string_view raw_key, git_cert_ssh_raw_type_t raw_type);

} // namespace nubex::git::detail
