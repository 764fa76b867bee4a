/*
 * Runs a table of IPv4 and IPv6 texts through parse_ip_address and checks what is_public_address
 * says of the parsed result.
 */
#include "api/http_client.h"

#include <gtest/gtest.h>

namespace nubex::api {
namespace {

TEST(IpAddress, OnlyPublicInternetAddressesArePublic) {
    struct Case {
        std::string_view text;
        bool is_public;
    };
    const Case cases[] = {
        {"93.184.216.34", true},
        {"140.82.112.3", true},
        {"2606:4700::6810:85e5", true},
        {"127.0.0.1", false},
        {"127.255.0.9", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.1", true},
        {"192.168.1.1", false},
        {"169.254.169.254", false},
        {"100.64.0.1", false},
        {"0.0.0.0", false},
        {"224.0.0.1", false},
        {"255.255.255.255", false},
        {"198.18.0.1", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fd00::1", false},
        {"ff02::1", false},
        {"2001:db8::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:8.8.8.8", true},
        {"64:ff9b::10.0.0.1", false},
        {"64:ff9b::8.8.8.8", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto address = parse_ip_address(c.text);
        ASSERT_TRUE(address);
        EXPECT_EQ(is_public_address(*address), c.is_public);
    }
    // Host names are not looked up, and an IPv4 text needs all four parts.
    EXPECT_FALSE(parse_ip_address("localhost"));
    EXPECT_FALSE(parse_ip_address("1.2.3"));
}

} // namespace
} // namespace nubex::api
