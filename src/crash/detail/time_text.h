#pragma once

// RFC 3339 UTC time text without the C library's time functions, so the crash path can use it.
// Only src/crash includes this.

#include "crash/detail/json_out.h"

#include <cstdint>

namespace nubex::crash::detail {

struct CivilTime {
    std::int64_t year;
    unsigned month, day, hour, minute, second;
};

inline CivilTime civil_from_unix(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rem = seconds % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    // Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's algorithm).
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned day = doy - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = static_cast<std::int64_t>(yoe) + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, static_cast<unsigned>(rem / 3600),
            static_cast<unsigned>(rem % 3600 / 60), static_cast<unsigned>(rem % 60)};
}

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z"; the fraction is the nanoseconds as nine digits with
// trailing zeros removed, left out when zero. A year outside 0..9999 gives the epoch's text.
template <class Out> void append_rfc3339(Out& out, std::int64_t seconds, std::uint32_t nanos) {
    const CivilTime t = civil_from_unix(seconds);
    if (t.year < 0 || t.year > 9999 || nanos >= 1000000000u) {
        out.append("1970-01-01T00:00:00Z");
        return;
    }
    append_padded(out, static_cast<std::uint64_t>(t.year), 4);
    out.put('-');
    append_padded(out, t.month, 2);
    out.put('-');
    append_padded(out, t.day, 2);
    out.put('T');
    append_padded(out, t.hour, 2);
    out.put(':');
    append_padded(out, t.minute, 2);
    out.put(':');
    append_padded(out, t.second, 2);
    if (nanos) {
        char digits[9];
        std::uint32_t v = nanos;
        for (int i = 8; i >= 0; --i) {
            digits[i] = static_cast<char>('0' + v % 10);
            v /= 10;
        }
        int len = 9;
        while (digits[len - 1] == '0') --len;
        out.put('.');
        out.append(std::string_view(digits, static_cast<std::size_t>(len)));
    }
    out.put('Z');
}

} // namespace nubex::crash::detail
