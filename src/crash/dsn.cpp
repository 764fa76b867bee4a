#include "crash/dsn.h"

#include <charconv>

namespace nubex::crash {
namespace {

std::unexpected<Error> invalid(std::string_view why) {
    return fail("Invalid Sentry DSN: " + std::string(why), "invalid_dsn");
}

bool has_space(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return true;
    return false;
}

} // namespace

Result<Dsn> parse_dsn(std::string_view text) {
    Dsn dsn;
    const auto sep = text.find("://");
    if (sep == std::string_view::npos) return invalid("missing scheme");
    dsn.scheme = std::string(text.substr(0, sep));
    if (dsn.scheme != "http" && dsn.scheme != "https") return invalid("unsupported scheme");
    std::string_view rest = text.substr(sep + 3);
    if (has_space(rest)) return invalid("contains white space");
    if (rest.find_first_of("?#") != std::string_view::npos)
        return invalid("query or fragment not allowed");

    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return invalid("missing project id");
    const std::string_view authority = rest.substr(0, slash);
    const std::string_view path = rest.substr(slash);

    const auto at = authority.rfind('@');
    if (at == std::string_view::npos) return invalid("missing public key");
    const std::string_view userinfo = authority.substr(0, at);
    std::string_view hostport = authority.substr(at + 1);
    const auto colon = userinfo.find(':');
    dsn.public_key = std::string(userinfo.substr(0, colon));
    if (dsn.public_key.empty()) return invalid("missing public key");
    if (colon != std::string_view::npos) dsn.secret_key = std::string(userinfo.substr(colon + 1));

    std::string_view host = hostport;
    std::string_view port;
    if (!hostport.empty() && hostport.front() == '[') {
        const auto close = hostport.find(']');
        if (close == std::string_view::npos) return invalid("bad host");
        host = hostport.substr(0, close + 1);
        const std::string_view after = hostport.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return invalid("bad host");
            port = after.substr(1);
            if (port.empty()) return invalid("bad port");
        }
    } else if (const auto pc = hostport.rfind(':'); pc != std::string_view::npos) {
        host = hostport.substr(0, pc);
        port = hostport.substr(pc + 1);
        if (port.empty()) return invalid("bad port");
    }
    if (host.empty() || host == "[]") return invalid("missing host");
    dsn.host = std::string(host);
    if (!port.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return invalid("bad port");
        dsn.port = value;
    }

    const auto last = path.rfind('/');
    dsn.project_id = std::string(path.substr(last + 1));
    if (dsn.project_id.empty()) return invalid("missing project id");
    for (char c : dsn.project_id)
        if (c < '0' || c > '9') return invalid("project id is not a number");
    dsn.path = std::string(path.substr(0, last + 1));
    return dsn;
}

std::string Dsn::envelope_url() const {
    std::string url = scheme + "://" + host;
    if (port) url += ":" + std::to_string(*port);
    url += path + "api/" + project_id + "/envelope/";
    return url;
}

std::string Dsn::auth_header(std::string_view client) const {
    std::string h = "Sentry sentry_version=7, sentry_client=";
    h += client;
    h += ", sentry_key=" + public_key;
    if (secret_key) h += ", sentry_secret=" + *secret_key;
    return h;
}

} // namespace nubex::crash
