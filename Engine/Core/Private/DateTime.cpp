/*
 * Converts between the system clock, Unix timestamps, calendar fields and text. A date is a set of
 * plain fields plus bUtc, which says whether they are UTC or local time and decides how they turn
 * back into a timestamp. UTC fields are converted by pure calendar arithmetic, local ones by the C
 * library's time zone rules. ToIso8601 uses the difference between the two to find the zone
 * offset.
 */
#include "Core/DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace
{
FDateTime FromTm(const std::tm& Tm, int32_t Millisecond, bool bUtc)
{
    FDateTime Result;
    // std::tm counts years from 1900 and months from 0, while the fields here use the full year
    // and months from 1.
    Result.Year = Tm.tm_year + 1900;
    Result.Month = Tm.tm_mon + 1;
    Result.Day = Tm.tm_mday;
    Result.Hour = Tm.tm_hour;
    Result.Minute = Tm.tm_min;
    // std::tm allows second 60 for a leap second; it is folded into 59.
    Result.Second = Tm.tm_sec > 59 ? 59 : Tm.tm_sec;
    Result.Millisecond = Millisecond;
    Result.bUtc = bUtc;
    return Result;
}

FDateTime FromClock(bool bUtc)
{
    const auto Now = std::chrono::system_clock::now();
    // Seconds and milliseconds come from one clock reading, so they can't disagree at a second
    // boundary: 1234567 ms splits into 1234 s and 567 ms.
    const int64_t Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Now.time_since_epoch()).count();
    const std::time_t Seconds = static_cast<std::time_t>(Ms / 1000);
    std::tm Tm{};
    if (bUtc)
        gmtime_r(&Seconds, &Tm);
    else
        localtime_r(&Seconds, &Tm);
    return FromTm(Tm, static_cast<int32_t>(Ms % 1000), bUtc);
}

bool IsLeapYear(int32_t Year)
{
    // Century years are leap only when divisible by 400: 2000 is, 1900 isn't.
    return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t Year, int64_t Month, int64_t Day)
{
    // Counts years from March, so January and February belong to the year before and the leap day
    // falls at the end.
    Year -= Month <= 2 ? 1 : 0;
    // Splits time into 400-year cycles, which all have 146097 days. Subtracting 399 makes the
    // division round down for negative years too.
    const int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
    const int64_t YearOfEra = Year - Era * 400;
    // The formula yields the days before each month counted from March: 0 for March, 31 for April,
    // 306 for January.
    const int64_t DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Day - 1;
    const int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    // Shifts day zero from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era 4 gives 584388 and
    // the day of era is 135080; together they make 719468, so the result is 0.
    return Era * 146097 + DayOfEra - 719468;
}
} // namespace

FDateTime FDateTime::Now()
{
    return FromClock(false);
}

FDateTime FDateTime::UtcNow()
{
    return FromClock(true);
}

FDateTime FDateTime::FromUnixTimestamp(int64_t Seconds, int32_t Millisecond)
{
    const std::time_t Time = static_cast<std::time_t>(Seconds);
    std::tm Tm{};
    gmtime_r(&Time, &Tm);
    // Millisecond is stored as given and isn't carried into the seconds.
    return FromTm(Tm, Millisecond, true);
}

int64_t FDateTime::ToUnixTimestamp() const
{
    const int64_t Civil = DaysFromCivil(Year, Month, Day) * 86400 + Hour * 3600 + Minute * 60 + Second;
    if (bUtc)
        return Civil;
    std::tm Tm{};
    Tm.tm_year = Year - 1900;
    Tm.tm_mon = Month - 1;
    Tm.tm_mday = Day;
    Tm.tm_hour = Hour;
    Tm.tm_min = Minute;
    Tm.tm_sec = Second;
    // A negative value lets mktime work out whether daylight saving applies on that date. mktime
    // may adjust its argument, which here is a local copy.
    Tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&Tm));
}

int64_t FDateTime::ToUnixMilliseconds() const
{
    return ToUnixTimestamp() * 1000 + Millisecond;
}

int32_t FDateTime::GetDayOfYear() const
{
    static const int32_t DaysBefore[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    // Clamps the month so that the table index stays within 0 to 11.
    const int32_t MonthIndex = Month < 1 ? 0 : (Month > 12 ? 11 : Month - 1);
    // The leap day counts from March on: 2024-03-01 is 59 + 1 + 1 = 61.
    return DaysBefore[MonthIndex] + Day + ((MonthIndex >= 2 && IsLeapYear(Year)) ? 1 : 0);
}

// Expands strftime-like codes, except that %s here means milliseconds. A null format gives an
// empty string.
std::string FDateTime::ToString(const char* Format) const
{
    std::string Out;
    if (!Format)
        return Out;
    // Each code yields at most one int, 11 characters with its sign, so 16 bytes are enough.
    char Buffer[16];
    for (const char* P = Format; *P; ++P)
    {
        // A lone '%' at the end is copied as it is; stepping past it would run over the
        // terminator.
        if (*P != '%' || P[1] == '\0')
        {
            Out.push_back(*P);
            continue;
        }
        ++P;
        switch (*P)
        {
        case 'Y':
            std::snprintf(Buffer, sizeof(Buffer), "%04d", Year);
            break;
        case 'y':
            // The second modulo keeps the result positive for negative years: -1 gives 99.
            std::snprintf(Buffer, sizeof(Buffer), "%02d", ((Year % 100) + 100) % 100);
            break;
        case 'm':
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Month);
            break;
        case 'd':
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Day);
            break;
        case 'H':
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Hour);
            break;
        case 'I':
            // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 01.
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Hour % 12 == 0 ? 12 : Hour % 12);
            break;
        case 'p':
            std::snprintf(Buffer, sizeof(Buffer), "%s", Hour < 12 ? "AM" : "PM");
            break;
        case 'M':
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Minute);
            break;
        case 'S':
            std::snprintf(Buffer, sizeof(Buffer), "%02d", Second);
            break;
        case 's':
            std::snprintf(Buffer, sizeof(Buffer), "%03d", Millisecond);
            break;
        case 'j':
            std::snprintf(Buffer, sizeof(Buffer), "%03d", GetDayOfYear());
            break;
        case '%':
            std::snprintf(Buffer, sizeof(Buffer), "%%");
            break;
        default:
            // An unknown code is left in the text unchanged, percent sign included.
            std::snprintf(Buffer, sizeof(Buffer), "%%%c", *P);
            break;
        }
        Out += Buffer;
    }
    return Out;
}

std::string FDateTime::ToIso8601() const
{
    std::string Out = ToString("%Y-%m-%dT%H:%M:%S.%s");
    if (bUtc)
        return Out + "Z";
    // Reads the local fields as if they were UTC and subtracts the real timestamp, leaving the
    // zone offset for that date. Noon at two hours ahead of UTC gives 7200, written +02:00.
    const int64_t Civil = DaysFromCivil(Year, Month, Day) * 86400 + Hour * 3600 + Minute * 60 + Second;
    const int64_t Offset = Civil - ToUnixTimestamp();
    // The sign is printed separately, so hours and minutes are taken from the absolute value:
    // -12600 gives -03:30.
    const int64_t Abs = Offset < 0 ? -Offset : Offset;
    char Buffer[16];
    std::snprintf(Buffer, sizeof(Buffer), "%c%02d:%02d", Offset < 0 ? '-' : '+', static_cast<int>(Abs / 3600),
                  static_cast<int>((Abs / 60) % 60));
    return Out + Buffer;
}
