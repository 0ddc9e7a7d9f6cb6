/*
 * Checks the seeded random stream against a small reference model, so that a given seed keeps
 * producing the same sequence. Step advances a 32-bit state and FractionOf turns that state into a
 * float; the tests run both beside the stream and compare values and states exactly. The state
 * after a call also reveals how many draws it used, which matters because one extra or missing
 * draw would shift the results that follow. The later tests build on this to cover integer ranges,
 * unit vectors and cones.
 */
#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace
{
// The step rule written out independently of the stream.
std::uint32_t Step(std::uint32_t S)
{
    // Unsigned arithmetic wraps modulo 2^32, which the rule relies on; signed overflow would be
    // undefined. From state 1 the sum is 1103947680, or 0x41CCE7A0, the first known state of seed
    // 1 below.
    return S * 196314165u + 907633515u;
}

float FractionOf(std::uint32_t State)
{
    // The top 23 bits become the mantissa under the exponent of 1.0f, giving a float in [1, 2);
    // subtracting 1 moves it to [0, 1). State 0x41CCE7A0 shifted right by 9 is 2156147, and
    // divided by 2^23 that is about 0.25703.
    const std::uint32_t Bits = 0x3F800000u | (State >> 9);
    float F;
    // Copying the bytes reinterprets the bits without breaking the aliasing rules, as a pointer
    // cast would.
    std::memcpy(&F, &Bits, sizeof(F));
    return F - 1.0f;
}

struct FKnownSeed
{
    std::int32_t Seed;
    std::uint32_t States[4];
    float Fractions[4];
};
} // namespace

TEST(RandomStream, FirstStatesAndFractionsOfKnownSeeds)
{
    // States and fractions worked out by hand from s * 196314165 + 907633515 and the top 23 bits.
    const FKnownSeed Cases[] = {
        {1,
         {0x41CCE7A0u, 0x51D3D78Bu, 0x1149AF32u, 0x6EA670C5u},
         {0.25703275203704834f, 0.31963860988616943f, 0.06753051280975342f, 0.43222713470458984f}},
        {0,
         {0x3619636Bu, 0x9D6F2492u, 0xF50D3DA5u, 0xF6FF3A94u},
         {0.2113248109817505f, 0.6149771213531494f, 0.957233190536499f, 0.9648319482803345f}},
        {-12345,
         {0xF257039Eu, 0x91749B21u, 0x564D8540u, 0xF89AF9ABu},
         {0.946640133857727f, 0.5681854486465454f, 0.33712029457092285f, 0.9711146354675293f}},
        {2147483646,
         {0x9EB25B01u, 0xB4A5BEA0u, 0x3C945A8Bu, 0x87B0CE32u},
         {0.6199089288711548f, 0.7056540250778198f, 0.23663866519927979f, 0.5300415754318237f}},
    };
    for (const FKnownSeed& C : Cases)
    {
        FRandomStream S(C.Seed);
        EXPECT_EQ(S.GetInitialSeed(), C.Seed);
        for (int I = 0; I < 4; ++I)
        {
            const float F = S.GetFraction();
            EXPECT_EQ(S.Seed, C.States[I]) << "seed " << C.Seed << " draw " << I;
            EXPECT_EQ(F, C.Fractions[I]) << "seed " << C.Seed << " draw " << I;
        }
    }
}

TEST(RandomStream, FractionMatchesTheBitRuleOverManyDraws)
{
    FRandomStream S(987654321);
    std::uint32_t Ref = 987654321u;
    for (int I = 0; I < 10000; ++I)
    {
        Ref = Step(Ref);
        const float F = S.FRand();
        ASSERT_EQ(F, FractionOf(Ref));
        ASSERT_GE(F, 0.f);
        ASSERT_LT(F, 1.f);
    }
    // The extremes of the state give the extremes of the fraction.
    EXPECT_EQ(FractionOf(0u), 0.f);
    // With all bits set the mantissa is full, so the result is 1 - 2^-23, the largest fraction the
    // rule can give.
    EXPECT_LT(FractionOf(0xFFFFFFFFu), 1.f);
}

TEST(RandomStream, InitializeResetAndCopy)
{
    FRandomStream S(77);
    const float First = S.GetFraction();
    S.GetFraction();
    EXPECT_NE(S.GetCurrentSeed(), 77);
    EXPECT_EQ(S.GetInitialSeed(), 77);

    FRandomStream Copy = S;
    // Both streams stand after two draws here and advance separately from now on.
    EXPECT_EQ(Copy.GetFraction(), S.GetFraction()); // copying a stream copies its future

    // Reset goes back to the initial seed, not to zero, so the first fraction comes out again.
    S.Reset();
    EXPECT_EQ(S.GetCurrentSeed(), 77);
    EXPECT_EQ(S.GetFraction(), First);

    S.Initialize(5);
    EXPECT_EQ(S.GetInitialSeed(), 5);
    EXPECT_EQ(S.GetCurrentSeed(), 5);

    FRandomStream Default;
    EXPECT_EQ(Default.GetCurrentSeed(), 0);
}

TEST(RandomStream, GenerateNewSeedSetsBothWords)
{
    FRandomStream S(3);
    // The new seed is not predictable here, so the test checks just that the initial and current
    // words agree, which is what lets Reset replay the sequence.
    S.GenerateNewSeed();
    EXPECT_EQ(S.GetInitialSeed(), S.GetCurrentSeed());
}

TEST(RandomStream, RandHelperTruncatesInSinglePrecision)
{
    struct FCase
    {
        std::int32_t Seed;
        std::int32_t N;
    };
    const FCase Cases[] = {{1, 10}, {1, 3}, {0, 7}, {-12345, 100}, {2147483646, 1}, {99, 1 << 30}};
    for (const FCase& C : Cases)
    {
        FRandomStream S(C.Seed);
        const float F = FractionOf(Step(static_cast<std::uint32_t>(C.Seed)));
        // The product is formed in float and cut towards zero. For seed -12345 and N = 100,
        // 0.94664 * 100 = 94.664 gives 94. A product in double could truncate to a different index
        // for large N.
        std::int32_t Expected = static_cast<std::int32_t>(F * static_cast<float>(C.N));
        // The cap holds the expected index at N - 1, the last valid one.
        Expected = Expected < C.N - 1 ? Expected : C.N - 1;
        EXPECT_EQ(S.RandHelper(C.N), Expected) << C.Seed << " " << C.N;
        EXPECT_EQ(S.Seed, Step(static_cast<std::uint32_t>(C.Seed))); // exactly one draw
    }
    // Seed 1's first fraction 0.257 gives index 2 of 10.
    EXPECT_EQ(FRandomStream(1).RandHelper(10), 2);
}

TEST(RandomStream, EmptyRangesDrawNothing)
{
    // A count of zero or less gives index 0, and a maximum below the minimum gives the minimum.
    // The seed is still 1 at the end, so such calls do not disturb later draws.
    FRandomStream S(1);
    EXPECT_EQ(S.RandHelper(0), 0);
    EXPECT_EQ(S.RandHelper(-5), 0);
    EXPECT_EQ(S.RandRange(4, 3), 4);
    EXPECT_EQ(S.GetCurrentSeed(), 1);
}

TEST(RandomStream, RandRangeIsInclusiveAndOffsetsTheIndex)
{
    // Equal seeds keep the two streams in step. The range -3 to 5 holds 5 - (-3) + 1 = 9 values,
    // so a draw from A must equal -3 plus an index below 9 from B.
    FRandomStream A(12), B(12);
    for (int I = 0; I < 50; ++I)
    {
        EXPECT_EQ(A.RandRange(-3, 5), -3 + B.RandHelper(9));
    }
    FRandomStream S(2024);
    bool bSawLo = false, bSawHi = false;
    for (int I = 0; I < 2000; ++I)
    {
        const std::int32_t V = S.RandRange(0, 2);
        ASSERT_GE(V, 0);
        ASSERT_LE(V, 2);
        bSawLo |= V == 0;
        bSawHi |= V == 2;
    }
    EXPECT_TRUE(bSawLo);
    EXPECT_TRUE(bSawHi);
    // A single value.
    EXPECT_EQ(FRandomStream(5).RandRange(7, 7), 7);
}

TEST(RandomStream, RandRangeAtTheEndsOfTheIntegerRange)
{
    constexpr std::int32_t Lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t Hi = std::numeric_limits<std::int32_t>::max();
    // Max below Min gives Min without a draw, however far apart they are.
    for (const auto [Min, Max] : {std::pair{Hi, Lo}, std::pair{2000000000, -2000000000}, std::pair{1, -Hi}})
    {
        FRandomStream S(9);
        EXPECT_EQ(S.RandRange(Min, Max), Min) << Min << " " << Max;
        EXPECT_EQ(S.GetCurrentSeed(), 9) << "no draw";
    }
    // Spans wider than the int32 range draw by the same rule.
    const float F = FractionOf(Step(9u));
    {
        FRandomStream S(9);
        // The full range holds 2^32 values, so the offset needs 64 bits before Lo is added. Seed 9
        // steps to 2674461000; dropping the low 9 bits leaves 2674460672, and adding Lo gives
        // 526977024.
        EXPECT_EQ(S.RandRange(Lo, Hi), static_cast<std::int32_t>(Lo + static_cast<std::int64_t>(F * 4294967296.f)));
        EXPECT_NE(S.GetCurrentSeed(), 9);
    }
    {
        FRandomStream S(9);
        const std::int32_t V = S.RandRange(-2000000000, 2000000000);
        // The span of 4000000001 does not fit a float exactly and rounds to 4000000000; the
        // expected value uses that same rounded factor.
        EXPECT_EQ(V, static_cast<std::int32_t>(-2000000000 + static_cast<std::int64_t>(F * 4000000001.f)));
    }
    // With two values at the very top of the range, an index of 2 or more would pass the int32
    // maximum, so many seeds are tried.
    for (std::int32_t Seed = 0; Seed < 200; ++Seed)
    {
        FRandomStream S(Seed);
        const std::int32_t V = S.RandRange(Hi - 1, Hi);
        EXPECT_TRUE(V == Hi - 1 || V == Hi) << V;
    }
}

TEST(RandomStream, FRandRangeKeepsTheCallersPrecision)
{
    const float F = FractionOf(Step(1u));
    // Float bounds are computed in float throughout; double bounds widen the fraction first, and
    // integer bounds follow the double formula too. For seed 1 and -1 to 1 that is -1 + 2 *
    // 0.25703, about -0.486.
    EXPECT_EQ(FRandomStream(1).FRandRange(10.f, 20.f), 10.f + (20.f - 10.f) * F);
    EXPECT_EQ(FRandomStream(1).FRandRange(10.0, 20.0), 10.0 + (20.0 - 10.0) * static_cast<double>(F));
    EXPECT_EQ(FRandomStream(1).FRandRange(-1, 1), -1.0 + 2.0 * static_cast<double>(F));
}

TEST(RandomStream, UnitVectorByRejectionInDrawOrder)
{
    // Seed 1: the first triple (-0.486, -0.361, -0.865) lies outside the unit ball and is rejected;
    // the second is normalised. Values worked out with the same float and double steps.
    FRandomStream S(1);
    // Components are 2 * fraction - 1, taken in X, Y, Z order. The first three fractions of seed 1
    // give squares of about 0.236 + 0.130 + 0.748 = 1.114, which is above 1 and forces the second
    // triple.
    const FVector V = S.GetUnitVector();
    EXPECT_DOUBLE_EQ(V.X, -0.2649241928157473);
    EXPECT_DOUBLE_EQ(V.Y, -0.9551026943217183);
    EXPECT_DOUBLE_EQ(V.Z, 0.13264243423700842);
    std::uint32_t Ref = 1u;
    for (int I = 0; I < 6; ++I)
    {
        Ref = Step(Ref);
    }
    EXPECT_EQ(S.Seed, Ref); // six draws: one rejected triple, one accepted

    FRandomStream S42(42);
    const FVector V42 = S42.VRand();
    EXPECT_DOUBLE_EQ(V42.X, -0.7729574924688961);
    EXPECT_DOUBLE_EQ(V42.Y, -0.6059739067043973);
    EXPECT_DOUBLE_EQ(V42.Z, 0.18796898475441806);

    FRandomStream Many(7);
    for (int I = 0; I < 1000; ++I)
    {
        ASSERT_NEAR(Many.GetUnitVector().Size(), 1.0, 1e-12);
    }
}

TEST(RandomStream, ConeStaysInsideItsHalfAngleAndUsesTwoDraws)
{
    const FVector Dirs[] = {{1, 0, 0}, {0, 0, 1}, {0.3, -0.8, 0.2}, {0, -5, 0}};
    const float HalfAngles[] = {0.01f, 0.2f, 1.0f, 3.0f};
    FRandomStream S(31337);
    for (const FVector& Dir : Dirs)
    {
        // Some directions are not of unit length, and the dot product below is a cosine only
        // between unit vectors.
        const FVector Unit = Dir.GetSafeNormal();
        for (const float Half : HalfAngles)
        {
            double MaxAngle = 0.0;
            for (int I = 0; I < 300; ++I)
            {
                const std::uint32_t Before = S.Seed;
                const FVector V = S.VRandCone(Dir, Half);
                // Two draws per call, whatever the direction or angle in these lists, so the cost
                // in the sequence is fixed.
                ASSERT_EQ(S.Seed, Step(Step(Before)));
                ASSERT_NEAR(V.Size(), 1.0, 1e-9);
                // Rounding can push the dot product slightly above 1, where acos returns NaN; the
                // minimum prevents that.
                MaxAngle = std::max(MaxAngle, std::acos(std::min(1.0, V | Unit)));
            }
            EXPECT_LE(MaxAngle, Half + 1e-5);
            EXPECT_GT(MaxAngle, Half * 0.5); // the cone is actually used, not just the axis
        }
    }
}

TEST(RandomStream, ZeroConeReturnsTheDirectionWithoutDrawing)
{
    FRandomStream S(9);
    const FVector V = S.VRandCone(FVector(0, 0, 10), 0.f);
    EXPECT_TRUE(V.Equals(FVector(0, 0, 1), 1e-12));
    EXPECT_EQ(S.GetCurrentSeed(), 9);
    // A zero horizontal angle gives the plain axis and draws nothing even though the vertical
    // angle is 0.2.
    const FVector E = S.VRandCone(FVector(0, 0, 10), 0.f, 0.2f);
    EXPECT_TRUE(E.Equals(FVector(0, 0, 1), 1e-12));
    EXPECT_EQ(S.GetCurrentSeed(), 9);
}

TEST(RandomStream, EllipticalConeIsBoundedPerAxis)
{
    // Narrow sideways, wide up and down.
    const float H = 0.05f, V = 0.5f;
    FRandomStream S(4);
    const FVector Dir(1, 0, 0);
    double MaxSide = 0.0, MaxUp = 0.0;
    for (int I = 0; I < 2000; ++I)
    {
        const FVector D = S.VRandCone(Dir, H, V);
        const double Angle = std::acos(std::min(1.0, D | Dir));
        ASSERT_LE(Angle, V + 1e-5);
        MaxSide = std::max(MaxSide, std::abs(D.Y));
        MaxUp = std::max(MaxUp, std::abs(D.Z));
    }
    // For a unit vector around X, the sideways component is at most the sine of the horizontal
    // angle, about 0.05. The vertical check asks for more than 0.8 * sin(0.5), about 0.38, which
    // shows that the wide axis is really used.
    EXPECT_LE(MaxSide, std::sin(H) + 1e-3);
    EXPECT_GT(MaxUp, std::sin(V) * 0.8);
}
