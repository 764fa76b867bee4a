/*
 * Checks the update logic that needs no network: how version texts are normalized, how a check
 * reply becomes a state, and how that state is merged with the current one. States are compared as
 * whole values, so the info and the installer path they carry count too.
 */
#include <gtest/gtest.h>

#include "workspace/updates/app_update.h"

namespace nubex::workspace::app_update {
namespace {

TEST(NormalizeVersion, ThreeNumbersOrTheTextUnchanged) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Either all three numbers parse or the input comes back untouched, outer spaces included, as
    // " V1.2.3" shows. One lower-case v or a plus sign is dropped, and leading zeros go. The
    // largest unsigned 64-bit number still passes; one more does not fit and leaves the text as it
    // was.
    const Case cases[] = {
        {"  v1.2.3 ", "1.2.3"},
        {"1.02.003", "1.2.3"},
        {"+1.2.3", "1.2.3"},
        {"0.4.0", "0.4.0"},
        {" V1.2.3", " V1.2.3"},
        {"vv1.2.3", "vv1.2.3"},
        {"1.2", "1.2"},
        {"1.2.3.4", "1.2.3.4"},
        {"1.2.3.", "1.2.3."},
        {"1.2.3-beta ", "1.2.3-beta "},
        {"1..3", "1..3"},
        {"1.+.3", "1.+.3"},
        {"1.-2.3", "1.-2.3"},
        {"18446744073709551616.0.0", "18446744073709551616.0.0"},
        {"18446744073709551615.0.0", "18446744073709551615.0.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalize_version(c.in), c.out);
    }
}

// Digest and size are fixed, so two infos differ only by their version.
UpdateInfo info_of(const std::string& version) {
    UpdateInfo i;
    i.latest_version = version;
    i.artifact = {"https://h/p.deb", std::string(64, 'a'), 10};
    return i;
}

TEST(UpdateState, CheckRepliesAndWhatEachStateOffers) {
    api::DesktopUpdateCheckResponse none;
    EXPECT_EQ(state_from_check_response(none), UpdateState(Idle{}));
    api::DesktopUpdateCheckResponse no_package;
    no_package.update_available = true;
    const UpdateState missing = state_from_check_response(no_package);
    EXPECT_EQ(missing,
              UpdateState(Failed{"Update artifact is missing for this platform.", std::nullopt}));
    api::DesktopUpdateCheckResponse found = no_package;
    found.latest_version = "1.3.0";
    found.artifact = info_of("1.3.0").artifact;
    EXPECT_EQ(state_from_check_response(found), UpdateState(Available{info_of("1.3.0")}));

    struct Case {
        const char* name;
        UpdateState state;
        bool checks;
        bool has_info;
    };
    // Failed appears twice because its info decides: without one there is nothing to retry and
    // periodic checks go on, with one the update is still on offer and they stop.
    const Case cases[] = {
        {"idle", Idle{}, true, false},
        {"no package", missing, true, false},
        {"available", Available{info_of("1.3.0")}, false, true},
        {"downloading", Downloading{info_of("1.3.0")}, false, true},
        {"ready", Ready{info_of("1.3.0"), "/x"}, false, true},
        {"download failed", Failed{"update artifact checksum mismatch", info_of("1.3.0")}, false,
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(should_check_periodically(c.state), c.checks);
        EXPECT_EQ(available_update(c.state).has_value(), c.has_info);
    }
}

TEST(UpdateState, AReplyForTheVersionBeingDownloadedOrDownloadedLeavesItBe) {
    const UpdateState same = Available{info_of("1.3.0")};
    const UpdateState newer = Available{info_of("1.4.0")};
    struct Case {
        const char* name;
        UpdateState current;
        UpdateState reply;
        UpdateState after;
    };
    // Only a download running or finished for the same version survives the reply. A newer version
    // or no update replaces it, and a failed download becomes Available again, even for the same
    // version.
    const Case cases[] = {
        {"downloading, same", Downloading{info_of("1.3.0")}, same, Downloading{info_of("1.3.0")}},
        {"ready, same", Ready{info_of("1.3.0"), "/u/p.deb"}, same,
         Ready{info_of("1.3.0"), "/u/p.deb"}},
        {"downloading, newer", Downloading{info_of("1.3.0")}, newer, newer},
        {"failed, same", Failed{"x", info_of("1.3.0")}, same, same},
        {"ready, no update", Ready{info_of("1.3.0"), "/u/p.deb"}, Idle{}, Idle{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(after_check(c.current, c.reply), c.after);
    }
}

} // namespace
} // namespace nubex::workspace::app_update
