/*
 * Reads timestamps into instants, measures the time between two of them and words the result as a
 * short label. The reader moves one position through the text, and its helpers advance that
 * position only when they succeed; the first mismatch ends the reading with none. Labels and
 * ordering both build on this reader, and each has its own fallback for a text that does not read.
 */
#include "core/relative_time.h"

#include "core/utf8.h"

#include <algorithm>

namespace nubex::relative_time {

namespace {

// Reads exactly `n` ASCII digits at `pos`.
bool digits(std::string_view s, std::size_t& pos, int n, int& out) {
    // The subtraction is unsigned, so `pos` must not be past the end of `s`.
    if (s.size() - pos < static_cast<std::size_t>(n)) return false;
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const char c = s[pos + static_cast<std::size_t>(i)];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    pos += static_cast<std::size_t>(n);
    out = v;
    return true;
}

bool expect(std::string_view s, std::size_t& pos, char c) {
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
    // `m` must be 1 to 12, as it indexes the table.
    static constexpr int DAYS[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && is_leap(y) ? 29 : DAYS[m - 1];
}

} // namespace

std::optional<Instant> parse_rfc3339(std::string_view s) {
    std::size_t pos = 0;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!digits(s, pos, 4, year) || !expect(s, pos, '-') || !digits(s, pos, 2, month) ||
        !expect(s, pos, '-') || !digits(s, pos, 2, day))
        return std::nullopt;
    if (pos >= s.size() || (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ')) return std::nullopt;
    ++pos;
    if (!digits(s, pos, 2, hour) || !expect(s, pos, ':') || !digits(s, pos, 2, minute) ||
        !expect(s, pos, ':') || !digits(s, pos, 2, second))
        return std::nullopt;
    // The month is tested before the day, so the table lookup is reached only with a valid month.
    if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month) || hour > 23 ||
        minute > 59 || second > 60)
        return std::nullopt;

    std::int64_t nanos = 0;
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        const std::size_t start = pos;
        // The first digit is worth 100,000,000 ns and each later one a tenth of that: ".25" gives
        // 200,000,000 + 50,000,000. After the ninth digit the scale is 0, so further digits add
        // nothing and cannot overflow.
        std::int64_t scale = 100'000'000;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            nanos += (s[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        // A point must be followed by at least one digit.
        if (pos == start) return std::nullopt;
    }

    int offset_minutes = 0;
    if (pos < s.size() && (s[pos] == 'Z' || s[pos] == 'z')) {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        const int sign = s[pos] == '-' ? -1 : 1;
        ++pos;
        int oh = 0, om = 0;
        if (!digits(s, pos, 2, oh) || !expect(s, pos, ':') || !digits(s, pos, 2, om) || oh > 23 ||
            om > 59)
            return std::nullopt;
        offset_minutes = sign * (oh * 60 + om);
    } else {
        return std::nullopt;
    }
    if (pos != s.size()) return std::nullopt;

    using namespace std::chrono;
    const sys_days date{year_month_day{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                       std::chrono::day(unsigned(day))}};
    // The offset is subtracted to reach UTC: 10:30 at +02:00 becomes 08:30. Second 60 needs no
    // case of its own, as the sum carries it into the next minute.
    return Instant{sys_seconds(date) + hours(hour) + minutes(minute) + seconds(second) - minutes(offset_minutes),
                   static_cast<std::uint32_t>(nanos)};
}

Instant instant_of(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    // Rounding down, not toward zero, keeps the nanoseconds from being negative before 1970: half
    // a second before the epoch is second -1 with 500,000,000 ns.
    const auto whole = floor<seconds>(time);
    return Instant{whole, static_cast<std::uint32_t>(duration_cast<nanoseconds>(time - whole).count())};
}

std::int64_t whole_seconds_between(const Instant& from, const Instant& to) {
    // Both parts are far from the limits of 64 bits for any year the reader accepts; the
    // fraction moves the count by one toward zero when its sign differs from the seconds'.
    const std::int64_t s = (to.seconds - from.seconds).count();
    // The parts are widened to signed first, since an unsigned difference would wrap and hide its
    // sign.
    const std::int64_t ns = static_cast<std::int64_t>(to.nanos) - static_cast<std::int64_t>(from.nanos);
    // From 10.9 s to 12.1 s the seconds differ by 2 and the fractions by -0.8, so only 1 whole
    // second has passed.
    if (s > 0 && ns < 0) return s - 1;
    if (s < 0 && ns > 0) return s + 1;
    return s;
}

std::string format_ago(std::uint64_t count, std::string_view unit) {
    if (count == 1) return "1 " + std::string(unit) + " ago";
    return std::to_string(count) + " " + std::string(unit) + "s ago";
}

std::string format_relative_time(std::string_view timestamp,
                                 std::chrono::system_clock::time_point now) {
    const std::string_view trimmed = utf8::trim_whitespace(timestamp);
    const auto instant = parse_rfc3339(trimmed);
    if (!instant) return std::string(trimmed);
    const std::int64_t s = whole_seconds_between(*instant, instant_of(now));
    constexpr std::int64_t MINUTE = 60, HOUR = 3600, DAY = 86'400, MONTH = 30 * DAY,
                           YEAR = 365 * DAY;
    // This also takes negative differences, so the casts to unsigned below see positive values
    // only.
    if (s <= 60) return "just now";
    if (s < HOUR) return format_ago(static_cast<std::uint64_t>(s / MINUTE), "minute");
    if (s < DAY) return format_ago(static_cast<std::uint64_t>(s / HOUR), "hour");
    // Counted as 24 to 48 hours elapsed, not by the calendar day.
    if (s < 2 * DAY) return "yesterday";
    if (s < MONTH) return format_ago(static_cast<std::uint64_t>(s / DAY), "day");
    if (s < 12 * MONTH) return format_ago(static_cast<std::uint64_t>(s / MONTH), "month");
    // Twelve months of 30 days end at 360 days, five short of a year. From 360 to 364 days the
    // division gives 0, which is raised to 1.
    return format_ago(std::max<std::uint64_t>(1, static_cast<std::uint64_t>(s / YEAR)), "year");
}

int compare_timestamps(std::string_view a, std::string_view b) {
    const auto at_a = parse_rfc3339(a);
    const auto at_b = parse_rfc3339(b);
    if (at_a && at_b) return *at_a < *at_b ? -1 : (*at_b < *at_a ? 1 : 0);
    // Exactly one of the two reads here, and the one that does not goes first.
    if (at_a || at_b) return at_a ? 1 : -1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

} // namespace nubex::relative_time
