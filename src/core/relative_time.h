#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Timestamps of the backend's records ("2026-12-15T11:00:00Z") and the short English labels
// every GitHub view shows for them ("5 minutes ago", "yesterday").
namespace nubex::relative_time {

// A moment as whole seconds since the Unix epoch and the nanoseconds past them. Seconds are
// kept apart from the fraction so that every date the reader accepts (years 0000 to 9999) fits:
// a single count of nanoseconds covers only the years 1678 to 2262.
struct Instant {
    std::chrono::sys_seconds seconds{};
    std::uint32_t nanos = 0; // 0..999 999 999
    auto operator<=>(const Instant&) const = default;
};

// The clock's time as an instant.
Instant instant_of(std::chrono::system_clock::time_point time);
// `to` minus `from` in whole seconds, truncated toward zero (60.9 s is 60, -0.5 s is 0).
std::int64_t whole_seconds_between(const Instant& from, const Instant& to);

// An RFC 3339 date-time with its zone designator: "Z" or "z", or an offset "+HH:MM"/"-HH:MM";
// "T", "t" or a space between date and time; any number of fraction digits (past the ninth
// they are read and dropped). Second 60 (a leap second) counts as the next second. None for
// anything else, including dates that do not exist and a missing zone.
std::optional<Instant> parse_rfc3339(std::string_view text);

// Orders two timestamps as the moments they name ("2026-01-02T10:30:00+02:00" is earlier than
// "2026-01-02T09:00:00Z"): negative, zero or positive as `a` is earlier than, at the same moment
// as, or later than `b`. A text that does not read comes before every one that does, and such
// texts are ordered byte by byte, so that sorting with it is well defined.
int compare_timestamps(std::string_view a, std::string_view b);

// "1 <unit> ago" for a count of 1, otherwise "<count> <unit>s ago".
std::string format_ago(std::uint64_t count, std::string_view unit);

// The label of `timestamp` (white space around it ignored) at `now`: "just now" up to a minute
// (and for times in the future), then minutes, hours, "yesterday", days, months of 30 days and
// years of 365 days. A text that does not read comes back trimmed, unchanged otherwise.
std::string format_relative_time(std::string_view timestamp, std::chrono::system_clock::time_point now);

} // namespace nubex::relative_time
