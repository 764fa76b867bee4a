/*
 * Checks the reading of RFC 3339 timestamps and the labels and ordering made from them. `at` turns
 * a text into the fixed "now" that the label tests hand to `format_relative_time`, so no result
 * depends on the real clock. The tables sit on both sides of the points where a label changes, and
 * reach years that 64-bit nanoseconds cannot hold. `compare_timestamps` is tested with texts that
 * cannot be read as well, as it has to order those too.
 */
#include "core/relative_time.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace nubex::relative_time {
namespace {

using namespace std::chrono;

system_clock::time_point at(std::string_view text) {
    const auto instant = parse_rfc3339(text);
    // An ASSERT cannot be used in a function that returns a value, so a bad text is recorded as a
    // failure and the default Instant stands in for it below.
    EXPECT_TRUE(instant.has_value()) << text;
    const Instant value = instant.value_or(Instant{});
    return system_clock::time_point(value.seconds) + nanoseconds(value.nanos);
}

TEST(RelativeTime, LabelsAgainstAFixedNow) {
    const auto now = at("2026-12-15T12:00:00Z");
    struct Case {
        std::string_view timestamp;
        std::string_view label;
    };
    // The age is cut to whole seconds, then to whole units. 60 s is still "just now" and 61 s is a
    // minute; 86399 s is "23 hours ago" and 86400 s "yesterday", which lasts until 172800 s makes
    // two days. Months count 30 days, so 359 days give 11; from 360 days on the label is a year,
    // although 360 is less than 365. Future times read "just now", and a text that is no timestamp
    // comes back trimmed.
    const Case cases[] = {
        {"2026-12-15T11:59:00Z", "just now"},
        {"2026-12-15T11:58:59Z", "1 minute ago"},
        {"2026-12-15T11:58:00Z", "2 minutes ago"},
        {"2026-12-15T11:00:01Z", "59 minutes ago"},
        {"2026-12-15T11:00:00Z", "1 hour ago"},
        {"2026-12-15T10:00:00Z", "2 hours ago"},
        {"2026-12-14T12:00:01Z", "23 hours ago"},
        {"2026-12-14T12:00:00Z", "yesterday"},
        {"2026-12-13T12:00:01Z", "yesterday"},
        {"2026-12-13T12:00:00Z", "2 days ago"},
        {"2026-11-15T12:00:01Z", "29 days ago"},
        {"2026-11-15T12:00:00Z", "1 month ago"},
        {"2025-12-21T12:00:00Z", "11 months ago"}, // 359 days
        {"2025-12-20T12:00:00Z", "1 year ago"},    // 360 days
        {"2025-12-16T12:00:00Z", "1 year ago"},    // 364 days
        {"2024-12-15T12:00:00Z", "2 years ago"},
        {"2026-12-15T13:00:00Z", "just now"}, // an hour in the future
        {"2026-12-15T12:00:00+01:00", "1 hour ago"},
        {"2026-12-15T06:30:00-04:30", "1 hour ago"},
        {"  2026-12-15T11:00:00Z\n", "1 hour ago"},
        {"2026-12-15t11:00:00z", "1 hour ago"},
        {"2026-12-15 11:00:00Z", "1 hour ago"},
        {"2026-12-15T11:58:58.999999999999Z", "1 minute ago"}, // fraction digits past nine
        {"2026-12-15T11:58:59.1Z", "just now"}, // 60.9 s truncates to 60
        {"2026-12-15T12:00:00.5Z", "just now"}, // -0.5 s truncates to 0
        {"  not a date  ", "not a date"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(format_relative_time(c.timestamp, now), c.label);
    }
}

TEST(RelativeTime, FarDatesAreCountedWithoutOverflow) {
    // Nanoseconds since 1970 in 64 bits reach only the years 1678 to 2262.
    const auto now = at("2026-12-15T12:00:00Z");
    struct Case {
        std::string_view timestamp;
        std::string_view label;
    };
    // Years are counted as 365 days, without regard to the calendar: from the start of year 0 to
    // now is 740330 days, and 740330 / 365 gives 2028, not 2026. The entries of 1677 and 2262 lie
    // within a second beyond the two ends of the 64-bit nanosecond range.
    const Case cases[] = {
        {"0000-01-01T00:00:00Z", "2028 years ago"},
        {"1500-06-01T00:00:00Z", "526 years ago"},
        {"1677-09-21T00:12:43Z", "349 years ago"},
        {"1900-01-01T00:00:00.5+14:00", "127 years ago"},
        {"2262-04-11T23:47:17Z", "just now"},
        {"9999-12-31T23:59:59.999999999Z", "just now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.timestamp);
        EXPECT_EQ(format_relative_time(c.timestamp, now), c.label);
    }
    // The whole range, end to end, in seconds.
    EXPECT_EQ(whole_seconds_between(*parse_rfc3339("0000-01-01T00:00:00Z"), *parse_rfc3339("9999-12-31T23:59:59Z")),
              std::int64_t{315569519999});
    // Order must also hold before 1970, where the seconds are negative.
    EXPECT_LT(*parse_rfc3339("1500-06-01T00:00:00Z"), *parse_rfc3339("1970-01-01T00:00:00Z"));
}

TEST(RelativeTime, Rfc3339RejectsWhatIsNotADateTimeWithZone) {
    // Near misses: 2026 is no leap year, hour 24 is refused both as a time and as an offset, and
    // an offset needs its colon. The last text holds a full-width digit, which must not pass for
    // an ASCII one.
    for (std::string_view text :
         {"2026-12-15T11:00:00", "2026-12-15", "2026-13-01T00:00:00Z", "2026-02-29T00:00:00Z",
          "2026-04-31T00:00:00Z", "2026-12-15T24:00:00Z", "2026-12-15T11:60:00Z",
          "2026-12-15T11:00:61Z", "2026-12-15T11:00:00.Z", "2026-12-15T11:00:00+0100",
          "2026-12-15T11:00:00+24:00", "2026-12-15X11:00:00Z", "26-12-15T11:00:00Z",
          "2026-12-15T11:00:00Zjunk", "2026-1２-15T11:00:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parse_rfc3339(text).has_value());
    }
    // Leap day of a leap year, and a leap second that counts as the next second.
    EXPECT_TRUE(parse_rfc3339("2024-02-29T00:00:00Z").has_value());
    EXPECT_EQ(parse_rfc3339("2026-12-31T23:59:60Z"), parse_rfc3339("2027-01-01T00:00:00Z"));
}

TEST(RelativeTime, FormatAgo) {
    EXPECT_EQ(format_ago(1, "hour"), "1 hour ago");
    EXPECT_EQ(format_ago(3, "day"), "3 days ago");
    // Only a count of 1 takes the singular, so zero is written with the plural.
    EXPECT_EQ(format_ago(0, "year"), "0 years ago");
}

} // namespace
TEST(CompareTimestamps, MomentsAcrossZonesAndFractionsThenUnreadableTextsFirst) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // Readable texts compare as moments: 10:30 at +02:00 is 08:30 UTC and so comes before 09:00
    // UTC. A date without a time is unreadable and sorts before any readable text here, even one
    // of an earlier day; two unreadable texts compare as plain text.
    const Case cases[] = {
        {"2026-01-02T10:30:00+02:00", "2026-01-02T09:00:00Z", -1},
        {"2026-01-02T10:00:00+01:00", "2026-01-02T09:00:00Z", 0},
        {"2026-01-02T09:00:00.5Z", "2026-01-02T09:00:00Z", 1},
        {"2026-01-02t09:00:00z", "2026-01-02T09:00:00Z", 0},
        {"", "2026-01-02T09:00:00Z", -1},
        {"2026-01-02", "2026-01-01T00:00:00Z", -1},
        {"2026-01-02", "2026-01-01", 1},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(compare_timestamps(c.a, c.b), c.order);
        // Swapping the arguments must flip the sign, or a sort that uses this comparison would
        // have no consistent order.
        EXPECT_EQ(compare_timestamps(c.b, c.a), -c.order);
    }
}

} // namespace nubex::relative_time
