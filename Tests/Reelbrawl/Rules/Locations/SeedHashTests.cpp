/*
 * Pins the seed hash and the random stream to exact values, since anything generated from a seed
 * changes as soon as one result or the number of draws does. The hash is checked for fixed
 * results, range and input order. The stream tests compare the raw state after each draw, which
 * shows both the value and how many steps were taken. A draw moves the state even through a const
 * stream, so the order of calls within a test matters.
 */
#include "Locations/RBLSeedHash.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Multiplicative inverse modulo 2^32 of an odd number (Newton iteration).
std::uint32_t InverseOdd(std::uint32_t A)
{
    // An odd number is its own inverse modulo 8, so the start is right in the lowest 3 bits. Each
    // round doubles that: 6, 12, 24, then past 32, so five rounds are enough. An even number has
    // no inverse, and the loop would return a meaningless value.
    std::uint32_t X = A;
    for (int I = 0; I < 5; ++I)
    {
        X *= 2u - A * X;
    }
    return X;
}
} // namespace

TEST(SeedHash, WorkedValues)
{
    struct FCase
    {
        std::uint32_t A, B, C, Expected;
    };
    const FCase Cases[] = {
        {0, 0, 0, 1362079470u},
        {1, 0, 10, 1413620919u},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLSeedHash(Case.A, Case.B, Case.C), Case.Expected) << Case.A << " " << Case.B << " " << Case.C;
    }
}

TEST(SeedHash, StaysInRange)
{
    // The values sit at both ends of the unsigned range and around 2^31, where signed arithmetic
    // would turn negative. All 512 triples are tried.
    const std::uint32_t Values[] = {0u, 1u, 2u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    for (std::uint32_t A : Values)
    {
        for (std::uint32_t B : Values)
        {
            for (std::uint32_t C : Values)
            {
                const std::uint32_t H = RBLSeedHash(A, B, C);
                EXPECT_GE(H, 1u);
                // With 0 and 0x7FFFFFFF both excluded, the hash fits a positive signed 32-bit
                // seed.
                EXPECT_LE(H, 0x7FFFFFFEu);
            }
        }
    }
    // The order of the inputs matters.
    EXPECT_NE(RBLSeedHash(1, 2, 3), RBLSeedHash(3, 2, 1));
    EXPECT_NE(RBLSeedHash(7, 4242, 0), RBLSeedHash(7, 0, 4242));
}

TEST(SeedStream, FirstDrawsOfSeedOne)
{
    const FRandomStream Stream(1);
    const std::uint32_t States[] = {0x41CCE7A0u, 0x51D3D78Bu, 0x1149AF32u};
    const float Fractions[] = {0.25703275f, 0.31963861f, 0.06753051f};
    for (int I = 0; I < 3; ++I)
    {
        // The draw comes first because GetFraction steps the state and then builds the fraction
        // from the new one: 0x41CCE7A0 / 2^32 is about 0.257.
        EXPECT_FLOAT_EQ(Stream.GetFraction(), Fractions[I]);
        EXPECT_EQ(static_cast<std::uint32_t>(Stream.GetCurrentSeed()), States[I]);
    }
}

TEST(SeedStream, FractionBelowOne)
{
    // Step back from a state whose top 23 bits are all ones.
    FRandomStream Stream(0);
    // Solves state * 196314165 + 907633515 = 0xFFFFFFFF for the state before the draw; unsigned
    // wrap-around does the modulo.
    Stream.Seed = (0xFFFFFFFFu - 907633515u) * InverseOdd(196314165u);
    const float F = Stream.GetFraction();
    EXPECT_EQ(Stream.Seed, 0xFFFFFFFFu);
    // The largest fraction there is: 23 one bits give 1 - 2^-23, which a float holds exactly, so
    // it is not rounded up to 1.
    EXPECT_EQ(F, 1.0f - 1.0f / 8388608.0f);
    EXPECT_LT(F, 1.0f);
}

TEST(SeedStream, DrawCounts)
{
    struct FCase
    {
        const char* Name;
        int ExpectedDraws;
        void (*Draw)(const FRandomStream&);
    };
    const FCase Cases[] = {
        {"index below 0", 0, [](const FRandomStream& S) { EXPECT_EQ(S.RandHelper(0), 0); }},
        {"index below -3", 0, [](const FRandomStream& S) { EXPECT_EQ(S.RandHelper(-3), 0); }},
        {"index below 1", 1, [](const FRandomStream& S) { EXPECT_EQ(S.RandHelper(1), 0); }},
        {"range hi < lo", 0, [](const FRandomStream& S) { EXPECT_EQ(S.RandRange(5, 2), 5); }},
        {"range hi = lo", 1, [](const FRandomStream& S) { EXPECT_EQ(S.RandRange(4, 4), 4); }},
        {"shuffle of 1", 0,
         [](const FRandomStream& S)
         {
             std::vector<int> L = {9};
             RBLShuffle(S, L);
             EXPECT_EQ(L[0], 9);
         }},
        {"shuffle of 0", 0,
         [](const FRandomStream& S)
         {
             std::vector<int> L;
             RBLShuffle(S, L);
         }},
        {"shuffle of 7", 6,
         [](const FRandomStream& S)
         {
             // Seven entries take six draws, as the last one left has nothing to swap with.
             std::vector<int> L = {0, 1, 2, 3, 4, 5, 6};
             RBLShuffle(S, L);
         }},
    };
    for (const FCase& Case : Cases)
    {
        const FRandomStream Stream(12345);
        FRandomStream Reference(12345);
        Case.Draw(Stream);
        for (int I = 0; I < Case.ExpectedDraws; ++I)
        {
            Reference.GetFraction();
        }
        // Equal states mean equal draw counts: this generator runs through all 2^32 states before
        // it repeats, so one draw too many or too few shows up.
        EXPECT_EQ(Stream.Seed, Reference.Seed) << Case.Name;
    }
}

TEST(SeedStream, TwoStepsCombine)
{
    const std::uint32_t Seeds[] = {0u, 1u, 77u, 0x7FFFFFFEu, 0xDEADBEEFu};
    for (std::uint32_t Seed : Seeds)
    {
        const FRandomStream A(static_cast<std::int32_t>(Seed));
        const FRandomStream B(static_cast<std::int32_t>(Seed));
        A.GetFraction();
        A.GetFraction();
        // Two steps a * (a * s + c) + c folded into one, with a * a and (a + 1) * c worked out
        // beforehand. For seed 1 the sum wraps to 0x51D3D78B, the second state listed in
        // FirstDrawsOfSeedOne.
        EXPECT_EQ(A.Seed, Seed * 0xB464B2F9u + 0x9D6F2492u);
        for (int I = 0; I < 2; ++I)
        {
            B.GetFraction();
        }
        EXPECT_EQ(A.Seed, B.Seed);
    }
}

TEST(SeedStream, IndexBelowUsesSinglePrecision)
{
    // trunc(f * n) with the product in float: for the first draw of seed 1 (f = 0.25703275).
    const FRandomStream Stream(1);
    EXPECT_EQ(Stream.RandHelper(4), 1);
    // 31.96 is cut to 31, not rounded to 32. The range below holds ten values, so 0.675 is cut to
    // 0 and gives its lower end, 10.
    EXPECT_EQ(Stream.RandHelper(100), 31);   // 0.31963861
    EXPECT_EQ(Stream.RandRange(10, 19), 10); // 0.06753051
}
