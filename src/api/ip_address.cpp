/*
 * Parses textual IP addresses and decides whether an address belongs to the public internet. Both
 * families meet in one set of IPv4 rules: a mapped, compatible or NAT64 IPv6 address is judged by
 * its last four bytes. The functions share no state, and each result depends on its argument
 * alone.
 */
#include "api/http_client.h"

#ifdef _WIN32
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#endif

#include <cstring>
#include <string>

namespace nubex::api {
namespace {

bool v4_is_public(const std::uint8_t* a) {
    const auto in = [&](std::uint8_t first, std::uint8_t second_min, std::uint8_t second_max) {
        return a[0] == first && a[1] >= second_min && a[1] <= second_max;
    };
    if (a[0] == 0 || a[0] == 10 || a[0] == 127) return false; // "this network", private, loopback
    if (in(100, 64, 127)) return false;                       // shared address space
    if (in(169, 254, 254) || in(172, 16, 31) || in(192, 168, 168)) return false;
    if (a[0] == 192 && a[1] == 0 && (a[2] == 0 || a[2] == 2)) return false; // protocol, docs
    if (in(198, 18, 19)) return false;                                      // benchmarking
    if (a[0] == 198 && a[1] == 51 && a[2] == 100) return false;             // documentation
    if (a[0] == 203 && a[1] == 0 && a[2] == 113) return false;              // documentation
    if (a[0] >= 224) return false; // multicast, reserved, broadcast
    return true;
}

} // namespace

std::optional<IpAddress> parse_ip_address(std::string_view text) {
    // inet_pton needs a terminating NUL, which a string_view does not promise.
    const std::string copy(text);
    IpAddress address;
    unsigned char buffer[16] = {};
    if (inet_pton(AF_INET, copy.c_str(), buffer) == 1) {
        // Only four bytes are filled; the other twelve stay zero, so the defaulted comparison
        // finds equal IPv4 addresses equal.
        std::memcpy(address.bytes.data(), buffer, 4);
        return address;
    }
    if (inet_pton(AF_INET6, copy.c_str(), buffer) == 1) {
        address.v6 = true;
        std::memcpy(address.bytes.data(), buffer, 16);
        return address;
    }
    return std::nullopt;
}

bool is_public_address(const IpAddress& address) {
    const std::uint8_t* a = address.bytes.data();
    if (!address.v6) return v4_is_public(a);
    const auto zeros = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            if (a[i] != 0) return false;
        }
        return true;
    };
    if (zeros(0, 10) && a[10] == 0xff && a[11] == 0xff) return v4_is_public(a + 12); // mapped
    if (zeros(0, 12)) return zeros(12, 15) ? false : v4_is_public(a + 12); // ::, ::1, compatible
    if (a[0] == 0x00 && a[1] == 0x64 && a[2] == 0xff && a[3] == 0x9b && zeros(4, 12))
        return v4_is_public(a + 12);                         // NAT64
    // The mask drops the lowest bit, so 0xfc and 0xfd both match.
    if ((a[0] & 0xfe) == 0xfc) return false;                 // unique local
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0x80) return false; // link-local
    if (a[0] == 0xfe && (a[1] & 0xc0) == 0xc0) return false; // site-local (deprecated)
    if (a[0] == 0xff) return false;                          // multicast
    // This range lies inside 2000::/3, so it must be refused before the final test accepts it.
    if (a[0] == 0x20 && a[1] == 0x01 && a[2] == 0x0d && a[3] == 0xb8) return false; // docs
    if (a[0] == 0x01 && a[1] == 0x00 && zeros(2, 8)) return false;                  // discard-only
    // Keeps the top three bits, which accepts first bytes 0x20 to 0x3f; whatever was not decided
    // above is refused.
    return (a[0] & 0xe0) == 0x20; // global unicast 2000::/3
}

} // namespace nubex::api
