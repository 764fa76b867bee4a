/*
 * Ties libgit2's network operations to this program's rules for host keys, credentials and refused
 * refs. init_remote_callbacks installs three callbacks and gives them a RemoteSession, where
 * credentials_callback notes what it has offered and push_update_reference collects refusals.
 * certificate_check keeps no state: it asks check_known_host about one known_hosts file after
 * another and accepts an SSH host only on a match. libgit2 calls them from C code, so each
 * callback catches its exceptions and returns an error code.
 */
#include "git/detail/remote_callbacks.h"

#include "git/detail/handles.h"

#include <libssh2.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace nubex::git::detail {

namespace {

int key_type_mask(git_cert_ssh_raw_type_t type) {
    switch (type) {
    case GIT_CERT_SSH_RAW_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case GIT_CERT_SSH_RAW_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case GIT_CERT_SSH_RAW_TYPE_KEY_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// libgit2 1.5 accepts any SSH host key unless told otherwise; HTTPS certificates are left to
// libgit2's own verification, which refuses invalid ones.
int certificate_check(git_cert* cert, int valid, const char* host, void* /*payload*/) noexcept {
    try {
        if (cert->cert_type != GIT_CERT_HOSTKEY_LIBSSH2) return valid ? 0 : GIT_PASSTHROUGH;
        const auto* key = reinterpret_cast<const git_cert_hostkey*>(cert);
        if (!(key->type & GIT_CERT_SSH_RAW) || !host) {
            git_error_set_str(GIT_ERROR_SSH, "the SSH host key cannot be checked");
            return GIT_ECERTIFICATE;
        }
        const std::string_view raw(key->hostkey, key->hostkey_len);
        std::vector<std::string> files;
        if (const char* home = std::getenv("HOME")) files.push_back(std::string(home) + "/.ssh/known_hosts");
        files.emplace_back("/etc/ssh/ssh_known_hosts");
        for (const auto& file : files) {
            // The first file with a verdict decides: a mismatch in the user's file refuses the
            // host even if the system-wide file holds the right key. NotFound and Unreadable move
            // on to the next file, and running out of files refuses.
            switch (check_known_host(file, host, raw, key->raw_type)) {
            case KnownHost::Match: return 0;
            case KnownHost::Mismatch:
                git_error_set_str(GIT_ERROR_SSH, ("the SSH host key of " + std::string(host) +
                                                  " does not match the one in " + file).c_str());
                return GIT_ECERTIFICATE;
            default: break;
            }
        }
        git_error_set_str(GIT_ERROR_SSH, ("the SSH host " + std::string(host) +
                                          " is not in known_hosts; connect once with ssh to add it")
                                             .c_str());
        return GIT_ECERTIFICATE;
    } catch (...) {
        return GIT_ECERTIFICATE;
    }
}

// A null status means the remote took the ref. A refusal also returns 0, so libgit2 goes on to
// report the other refs, and the caller learns of it only from `rejected`, as in "refs/heads/main:
// non-fast-forward".
int push_update_reference(const char* refname, const char* status, void* payload) noexcept {
    try {
        if (status) {
            static_cast<RemoteSession*>(payload)->rejected.push_back(std::string(refname ? refname : "") +
                                                                      ": " + status);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace

KnownHost check_known_host(const std::string& known_hosts_file, const std::string& host,
                           std::string_view raw_key, git_cert_ssh_raw_type_t raw_type) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(known_hosts_file, ec)) return KnownHost::NotFound;
    // libssh2 ties a known-hosts collection to a session, so one is made without connecting
    // anywhere. It is declared before `hosts` so that it is destroyed after it.
    SshSessionPtr session(libssh2_session_init());
    if (!session) return KnownHost::Unreadable;
    SshKnownHostsPtr hosts(libssh2_knownhost_init(session.get()));
    if (!hosts) return KnownHost::Unreadable;
    // The call returns the number of entries read: an empty file gives 0 and ends as NotFound,
    // while a negative value is an error.
    if (libssh2_knownhost_readfile(hosts.get(), known_hosts_file.c_str(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) < 0) {
        return KnownHost::Unreadable;
    }
    struct libssh2_knownhost* found = nullptr;
    // The key type in the mask limits the comparison to entries of that type. Port -1 below looks
    // the host up by its bare name.
    const int mask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | key_type_mask(raw_type);
    const int rc = libssh2_knownhost_checkp(hosts.get(), host.c_str(), -1, raw_key.data(), raw_key.size(),
                                            mask, &found);
    switch (rc) {
    case LIBSSH2_KNOWNHOST_CHECK_MATCH: return KnownHost::Match;
    case LIBSSH2_KNOWNHOST_CHECK_MISMATCH: return KnownHost::Mismatch;
    case LIBSSH2_KNOWNHOST_CHECK_NOTFOUND: return KnownHost::NotFound;
    default: return KnownHost::Unreadable;
    }
}

int credentials_callback(git_credential** out, const char* /*url*/, const char* username_from_url,
                         unsigned int allowed_types, void* payload) noexcept {
    try {
        auto* session = static_cast<RemoteSession*>(payload);
        if (username_from_url && (allowed_types & GIT_CREDENTIAL_SSH_KEY) && !session->tried_agent) {
            // Set before the agent is asked, so an agent that fails is not asked again either; the
            // same call then goes on to the default credential if that type is allowed.
            session->tried_agent = true;
            if (git_credential_ssh_key_from_agent(out, username_from_url) == 0) return 0;
        }
        if ((allowed_types & GIT_CREDENTIAL_DEFAULT) && !session->tried_default) {
            session->tried_default = true;
            if (git_credential_default_new(out) == 0) return 0;
        }
        // Every type we can offer was tried once: give up instead of asking again forever.
        git_error_set_str(GIT_ERROR_NET, "authentication failed: no accepted credentials are available");
        return GIT_EAUTH;
    } catch (...) {
        return GIT_EAUTH;
    }
}

void init_remote_callbacks(git_remote_callbacks& callbacks, RemoteSession& session) {
    // This fills the whole struct with defaults, so it must come before the assignments. The
    // struct keeps a bare pointer to `session`, which must outlive every operation using these
    // callbacks.
    git_remote_init_callbacks(&callbacks, GIT_REMOTE_CALLBACKS_VERSION);
    callbacks.credentials = credentials_callback;
    callbacks.certificate_check = certificate_check;
    callbacks.push_update_reference = push_update_reference;
    callbacks.payload = &session;
}

} // namespace nubex::git::detail
