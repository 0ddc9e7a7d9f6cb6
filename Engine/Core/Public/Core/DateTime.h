#pragma once

#include <cstdint>
#include <string>

// A calendar date and time of day, either local or UTC (bUtc). Fields are plain values:
// Month 1..12, Day 1..31, Hour 0..23, Millisecond 0..999.
struct FDateTime
{
    int32_t Year = 1970;
    int32_t Month = 1;
    int32_t Day = 1;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Second = 0;
    int32_t Millisecond = 0;
    bool bUtc = true;

    static FDateTime Now(); // local time
    static FDateTime UtcNow();
    // From seconds since 1970-01-01 UTC (as UTC).
    static FDateTime FromUnixTimestamp(int64_t Seconds, int32_t Millisecond = 0);

    // Seconds since 1970-01-01 UTC (local values are converted through the time zone).
    int64_t ToUnixTimestamp() const;
    int64_t ToUnixMilliseconds() const;

    // strftime-like: %Y year (4 digits), %y (2), %m %d %H %M %S (2 digits), %s milliseconds (3),
    // %I 12-hour, %p AM/PM, %j day of year (3), %% a percent; other characters are copied.
    // Default "%Y.%m.%d-%H.%M.%S".
    std::string ToString(const char* Format = "%Y.%m.%d-%H.%M.%S") const;
    // "2026-05-18T14:22:33.000Z" for UTC; local values get their "+hh:mm" offset.
    std::string ToIso8601() const;
    int32_t GetDayOfYear() const; // 1..366
};
