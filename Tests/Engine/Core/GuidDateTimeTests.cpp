/*
 * Checks GUID creation and its text forms, calendar formatting of a time stamp, and the platform
 * clock. The GUID and date tests compare with fixed literals, and printed GUIDs also go back
 * through the parser. The clock test measures real time, so it uses bounds instead of exact
 * values.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "Core/DateTime.h"
#include "Core/Guid.h"
#include "Core/PlatformTime.h"

TEST(Guid, NewGuidsAndStringForms)
{
    std::set<std::string> Seen;
    for (int I = 0; I < 100; ++I)
    {
        const FGuid Guid = FGuid::NewGuid();
        EXPECT_TRUE(Guid.IsValid());
        // insert().second is false for a duplicate, so a repeated GUID fails here.
        EXPECT_TRUE(Seen.insert(Guid.ToString()).second);
    }
    const FGuid Guid{0x1A2B3C4Du, 0x5E6F7081u, 0x92A3B4C5u, 0xD6E7F809u};
    EXPECT_EQ(Guid.ToString(), "1A2B3C4D5E6F708192A3B4C5D6E7F809");
    EXPECT_EQ(Guid.ToString(EGuidFormats::DigitsLower), "1a2b3c4d5e6f708192a3b4c5d6e7f809");
    EXPECT_EQ(Guid.ToString(EGuidFormats::DigitsWithHyphens), "1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809");
    EXPECT_EQ(Guid.ToString(EGuidFormats::DigitsWithHyphensInBraces), "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
    for (EGuidFormats Format : {EGuidFormats::Digits, EGuidFormats::DigitsLower, EGuidFormats::DigitsWithHyphens,
                                EGuidFormats::DigitsWithHyphensLower, EGuidFormats::DigitsWithHyphensInBraces})
    {
        FGuid Back;
        EXPECT_TRUE(FGuid::Parse(Guid.ToString(Format), Back));
        EXPECT_EQ(Back, Guid);
    }
    FGuid Back;
    // Refused in turn: 31 digits, a G as last digit, and an underscore in place of the first
    // hyphen.
    EXPECT_FALSE(FGuid::Parse("1A2B3C4D5E6F708192A3B4C5D6E7F80", Back));
    EXPECT_FALSE(FGuid::Parse("1A2B3C4D5E6F708192A3B4C5D6E7F80G", Back));
    EXPECT_FALSE(FGuid::Parse("1A2B3C4D_5E6F-7081-92A3-B4C5D6E7F809", Back));
    EXPECT_FALSE(FGuid{}.IsValid());
}

TEST(DateTime, FormatsAndUnixTime)
{
    const FDateTime Time = FDateTime::FromUnixTimestamp(1779114153, 7); // 2026-05-18 14:22:33 UTC
    EXPECT_EQ(Time.ToString("%Y%m%d_%H%M%S_"), "20260518_142233_");
    EXPECT_EQ(Time.ToString(), "2026.05.18-14.22.33");
    EXPECT_EQ(Time.ToString("%d%H%M%S"), "18142233");
    // Day of the year is 31+28+31+30+18 = 138, %s pads 7 milliseconds to 007, and the unknown %q
    // stays as written.
    EXPECT_EQ(Time.ToString("%y %j %I%p %s %% %q"), "26 138 02PM 007 % %q");
    EXPECT_EQ(Time.ToIso8601(), "2026-05-18T14:22:33.007Z");
    EXPECT_EQ(Time.ToUnixTimestamp(), 1779114153);
    EXPECT_EQ(Time.ToUnixMilliseconds(), 1779114153007);
    EXPECT_EQ(FDateTime::FromUnixTimestamp(951782400).ToString("%Y-%m-%d %j"), "2000-02-29 060");

    // Local and UTC "now" describe the same instant.
    const FDateTime Utc = FDateTime::UtcNow();
    const FDateTime Local = FDateTime::Now();
    EXPECT_FALSE(Local.bUtc);
    // The clock is read twice, so a second may turn over in between.
    EXPECT_LE(std::llabs(Local.ToUnixTimestamp() - Utc.ToUnixTimestamp()), 2);
    EXPECT_GT(Utc.Year, 2024);
}

TEST(PlatformTime, MonotonicSecondsAndSleep)
{
    // Seconds, not another unit: the sleep measured inside a span of the standard steady clock.
    const auto Outer = std::chrono::steady_clock::now();
    const double Start = FPlatformTime::Seconds();
    FPlatformTime::Sleep(0.02);
    const double Elapsed = FPlatformTime::Seconds() - Start;
    const double Span = std::chrono::duration<double>(std::chrono::steady_clock::now() - Outer).count();
    // One millisecond of slack below the 20 ms sleep.
    EXPECT_GE(Elapsed, 0.019);
    // Outer starts before Start and Span ends after Elapsed, so Span encloses it; 1e-6 absorbs
    // rounding.
    EXPECT_LE(Elapsed, Span + 1e-6);
    FPlatformTime::Sleep(0.0);
    EXPECT_GE(FPlatformTime::Seconds(), Start + Elapsed);
}
