// Number rules of the run: half-up rounding, heat factors in single precision, clock seeds.
#include "Runs/RBLRunMath.h"

#include "Core/DateTime.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
TEST(RunMath, RoundsHalvesUpward)
{
    // A tie goes towards plus infinity, as in floor(x + 0.5), so -2.5 gives -2 where std::round
    // would give -3.
    EXPECT_EQ(RBLRoundHalfUpToInt(2.5), 3);
    EXPECT_EQ(RBLRoundHalfUpToInt(-2.5), -2);
    EXPECT_EQ(RBLRoundHalfUpToInt(2.4999), 2);
    // Values beyond int32 stop at its limits; a plain cast of such a double is undefined in C++.
    EXPECT_EQ(RBLRoundHalfUpToInt(1e12), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(RBLRoundHalfUpToInt(-1e12), std::numeric_limits<int32_t>::min());
}

TEST(RunMath, HeatScalingInSinglePrecision)
{
    struct FCase
    {
        int32_t Amount;
        float PerLevel;
        int32_t Level;
        int32_t Expected;
    };
    // 74 x (1 + 0.15 x 8) = 162.8 gives 163, and 5 x 1.3 = 6.5 is a tie that goes up to 7. At
    // level 0 the factor is 1, so -10 stays as it is.
    const FCase Cases[] = {
        {1000, 0.2f, 8, 2600}, {100, 0.15f, 8, 220}, {74, 0.15f, 8, 163}, {5, 0.15f, 1, 6},
        {5, 0.15f, 2, 7},      {1, 0.15f, 3, 1},     {0, 0.2f, 8, 0},     {-10, 0.2f, 0, -10},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLScaleByHeat(Case.Amount, Case.PerLevel, Case.Level), Case.Expected)
            << Case.Amount << " " << Case.Level;
    }
    EXPECT_FLOAT_EQ(RBLHeatFactor(0.2f, 8), 2.6f);
}

TEST(RunMath, ClockSeedsCountMillisecondsFromYearOne)
{
    FDateTime Epoch;
    // Month, day and time are left at their defaults, which must mean 1 January at midnight for
    // the expected value to hold.
    Epoch.Year = 1970;
    // The engine's tick count of 1970-01-01 is 621355968000000000 (100 ns ticks).
    EXPECT_EQ(RBLMillisecondsSinceYearOne(Epoch), 62135596800000LL);
    FDateTime YearOne;
    YearOne.Year = 1;
    EXPECT_EQ(RBLMillisecondsSinceYearOne(YearOne), 0);
    FDateTime Leap;
    Leap.Year = 2024;
    Leap.Month = 3;
    Leap.Day = 1;
    // The two dates are one millisecond apart only if 29 February 2024 counts as a day of its own.
    FDateTime DayBefore = Leap;
    DayBefore.Month = 2;
    DayBefore.Day = 29;
    DayBefore.Hour = 23;
    DayBefore.Minute = 59;
    DayBefore.Second = 59;
    DayBefore.Millisecond = 999;
    EXPECT_EQ(RBLMillisecondsSinceYearOne(Leap) - RBLMillisecondsSinceYearOne(DayBefore), 1);

    // The seed is milliseconds % 899999 + 100000, so it runs from 100000 to 999998 and then wraps
    // to the bottom.
    EXPECT_EQ(RBLSeedFromClock(0), 100000);
    EXPECT_EQ(RBLSeedFromClock(899998), 999998);
    EXPECT_EQ(RBLSeedFromClock(899999), 100000);
    EXPECT_EQ(RBLSeedFromClock(62135596800000LL), static_cast<int32_t>(62135596800000LL % 899999 + 100000));
}
} // namespace
