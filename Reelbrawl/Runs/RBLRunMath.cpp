/*
 * Rounds, adds and scales numbers with the result held inside the int32 range, and turns a
 * calendar time into a run seed. RBLScaleByHeat passes its product through RBLRoundHalfUpToInt,
 * and NewRun feeds RBLMillisecondsSinceYearOne into RBLSeedFromClock. The functions share no
 * state.
 */
#include "Runs/RBLRunMath.h"

#include "Core/DateTime.h"

#include <cmath>
#include <limits>

int32_t RBLRoundHalfUpToInt(double Value)
{
    // NaN would fail both range tests below and reach the integer cast, which is undefined for it.
    if (std::isnan(Value))
    {
        return 0;
    }
    const double Rounded = std::floor(Value + 0.5);
    if (Rounded <= static_cast<double>(std::numeric_limits<int32_t>::min()))
    {
        return std::numeric_limits<int32_t>::min();
    }
    if (Rounded >= static_cast<double>(std::numeric_limits<int32_t>::max()))
    {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(Rounded);
}

int32_t RBLAddClamped(int32_t A, int32_t B)
{
    const int64_t Sum = static_cast<int64_t>(A) + static_cast<int64_t>(B);
    if (Sum > std::numeric_limits<int32_t>::max())
    {
        return std::numeric_limits<int32_t>::max();
    }
    if (Sum < std::numeric_limits<int32_t>::min())
    {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(Sum);
}

float RBLHeatFactor(float PerLevel, int32_t HeatLevel)
{
    return 1.0f + PerLevel * static_cast<float>(HeatLevel);
}

int32_t RBLScaleByHeat(int32_t Amount, float PerLevel, int32_t HeatLevel)
{
    const float Product = static_cast<float>(Amount) * RBLHeatFactor(PerLevel, HeatLevel);
    // The inner floor already rounds in single precision, so the call adds just the clamp. 101 at
    // 0.15 and level 2 is about 131.3 and gives 131.
    return RBLRoundHalfUpToInt(std::floor(Product + 0.5f));
}

int64_t RBLMillisecondsSinceYearOne(const FDateTime& Time)
{
    // Days from 0001-01-01 by the civil-from-days rule (years counted from March).
    const int64_t Month = Time.Month;
    // January and February count as the last months of the year before, which puts the leap day at
    // the year's end.
    const int64_t Year = static_cast<int64_t>(Time.Year) - (Month <= 2 ? 1 : 0);
    const int64_t Era = (Year >= 0 ? Year : Year - 399) / 400;
    const int64_t YearOfEra = Year - Era * 400;
    const int64_t DayOfYear = (153 * (Month + (Month > 2 ? -3 : 9)) + 2) / 5 + Time.Day - 1;
    const int64_t DayOfEra = YearOfEra * 365 + YearOfEra / 4 - YearOfEra / 100 + DayOfYear;
    const int64_t DaysFrom0000March = Era * 146097 + DayOfEra;
    // 0001-01-01 is day 306 after 0000-03-01.
    const int64_t Days = DaysFrom0000March - 306;
    const int64_t Seconds = ((Days * 24 + Time.Hour) * 60 + Time.Minute) * 60 + Time.Second;
    return Seconds * 1000 + Time.Millisecond;
}

int32_t RBLSeedFromClock(int64_t Milliseconds)
{
    int64_t Rest = Milliseconds % 899999;
    // The remainder takes the sign of the dividend: -1 leaves -1, becomes 899998 here and gives
    // seed 999998.
    if (Rest < 0)
    {
        Rest += 899999;
    }
    return static_cast<int32_t>(Rest + 100000);
}
