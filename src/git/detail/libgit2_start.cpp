// libgit2's start without its certificate authorities.
//
// Debian's libgit2 is built with mbedTLS, and git_libgit2_init parses the whole system CA
// bundle (~220 KB of PEM, ~140 certificates: about 5 ms of CPU) into its TLS configuration on
// every start, with no option to skip it. This program never lets libgit2 open a network
// connection: fetch, pull and push run the git command, which verifies servers with its own TLS
// stack and its own certificate store. So the bundle is only ever parsed to be thrown away.
//
// The two mbedTLS loaders libgit2 calls are defined here. An executable's definition takes
// precedence over a shared library's, so libgit2 reaches these; they forward to mbedTLS's own
// except while ensure_libgit2 runs git_libgit2_init on its thread, when they load nothing and
// report success. libgit2 then holds an empty list of authorities: an https connection through
// libgit2 would find no trusted root and be refused (never accepted unverified). A caller that
// ever needs one sets the authorities first (git_libgit2_opts with
// GIT_OPT_SET_SSL_CERT_LOCATIONS), which reaches mbedTLS's loader unchanged.

#include "git/detail/libgit2_start.h"

#include <git2.h>

#include <dlfcn.h>

struct mbedtls_x509_crt;

namespace nubex::git::detail {

namespace {

thread_local bool starting_libgit2 = false;

// mbedTLS's MBEDTLS_ERR_X509_FILE_IO_ERROR: what a loader that cannot be reached reports.
constexpr int LOADER_MISSING = -0x2900;

template <typename Loader> Loader next_loader(const char* name) {
    return reinterpret_cast<Loader>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void start_libgit2_without_certificates() {
    starting_libgit2 = true;
    git_libgit2_init();
    starting_libgit2 = false;
}

} // namespace nubex::git::detail

extern "C" {

// Exported from the executable (default visibility) so that libgit2's calls bind to them.
__attribute__((visibility("default"))) int mbedtls_x509_crt_parse_file(mbedtls_x509_crt* chain, const char* path) {
    if (nubex::git::detail::starting_libgit2) return 0;
    using Loader = int (*)(mbedtls_x509_crt*, const char*);
    static const Loader next = nubex::git::detail::next_loader<Loader>("mbedtls_x509_crt_parse_file");
    return next ? next(chain, path) : nubex::git::detail::LOADER_MISSING;
}

__attribute__((visibility("default"))) int mbedtls_x509_crt_parse_path(mbedtls_x509_crt* chain, const char* path) {
    if (nubex::git::detail::starting_libgit2) return 0;
    using Loader = int (*)(mbedtls_x509_crt*, const char*);
    static const Loader next = nubex::git::detail::next_loader<Loader>("mbedtls_x509_crt_parse_path");
    return next ? next(chain, path) : nubex::git::detail::LOADER_MISSING;
}

} // extern "C"
