#pragma once

#include "Core/Vector.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

// The engine's seeded stream: a 32-bit linear congruential generator. Each draw first steps the
// state (Seed = Seed * 196314165 + 907633515, wrapping) and then reads it, so the seed itself is
// never read. A plain value: copying a stream copies its future.
struct FRandomStream
{
    std::int32_t InitialSeed = 0;   // kept for Reset
    mutable std::uint32_t Seed = 0; // current state (draws from a const stream still advance it)

    constexpr FRandomStream() = default;
    constexpr FRandomStream(std::int32_t InSeed) : InitialSeed(InSeed), Seed(static_cast<std::uint32_t>(InSeed)) {}

    // Both words become InSeed.
    void Initialize(std::int32_t InSeed)
    {
        InitialSeed = InSeed;
        Seed = static_cast<std::uint32_t>(InSeed);
    }
    // Back to the initial seed.
    void Reset() { Seed = static_cast<std::uint32_t>(InitialSeed); }
    std::int32_t GetInitialSeed() const { return InitialSeed; }
    std::int32_t GetCurrentSeed() const { return static_cast<std::int32_t>(Seed); }
    // Initialises with a seed taken from the process-wide unseeded stream.
    void GenerateNewSeed();

    // One draw: the float with bits 0x3F800000 | (state >> 9), minus 1 (single precision); in [0, 1).
    float GetFraction() const
    {
        MutateSeed();
        const std::uint32_t Bits = 0x3F800000u | (Seed >> 9);
        return std::bit_cast<float>(Bits) - 1.0f;
    }
    float FRand() const { return GetFraction(); }
    // Index below A: trunc(fraction * float(A)) (single precision), at most A - 1; 0 without a draw when A <= 0.
    std::int32_t RandHelper(std::int32_t A) const
    {
        if (A <= 0)
        {
            return 0;
        }
        const std::int32_t I = static_cast<std::int32_t>(GetFraction() * static_cast<float>(A));
        return I < A - 1 ? I : A - 1;
    }
    // Integer in Min..Max inclusive: Min + RandHelper(Max - Min + 1); Min without a draw when Max < Min.
    // Counts beyond the int32 range (spans of more than half of it) follow the same rule in 64 bits.
    std::int32_t RandRange(std::int32_t Min, std::int32_t Max) const
    {
        if (Max < Min)
        {
            return Min;
        }
        const std::int64_t Count = static_cast<std::int64_t>(Max) - Min + 1;
        if (Count <= std::numeric_limits<std::int32_t>::max())
        {
            return Min + RandHelper(static_cast<std::int32_t>(Count));
        }
        const std::int64_t I = static_cast<std::int64_t>(GetFraction() * static_cast<float>(Count));
        return static_cast<std::int32_t>(Min + (I < Count - 1 ? I : Count - 1));
    }
    // Min + (Max - Min) * fraction, in the precision of the arguments.
    float FRandRange(float Min, float Max) const { return Min + (Max - Min) * GetFraction(); }
    double FRandRange(double Min, double Max) const { return Min + (Max - Min) * static_cast<double>(GetFraction()); }
    template <typename T, typename U>
    requires(std::is_arithmetic_v<T>&& std::is_arithmetic_v<U>) double FRandRange(T Min, U Max) const
    {
        return FRandRange(static_cast<double>(Min), static_cast<double>(Max));
    }

    // Unit vector by rejection: three fractions mapped to 2f - 1 (X, Y, Z in that order) until the
    // squared length lies in [KINDA_SMALL_NUMBER, 1], then normalised.
    FVector GetUnitVector() const;
    FVector VRand() const { return GetUnitVector(); }
    // Unit vector inside the cone of the given half-angle about Dir (two draws); Dir's safe normal,
    // with no draw, when the angle is not above 0.
    FVector VRandCone(const FVector& Dir, float ConeHalfAngleRad) const;
    // As above with an elliptical cone: the horizontal half-angle bounds the spread sideways (toward
    // Dir's right), the vertical one the spread up and down.
    FVector VRandCone(const FVector& Dir, float HorizontalConeHalfAngleRad, float VerticalConeHalfAngleRad) const;

private:
    void MutateSeed() const { Seed = Seed * 196314165u + 907633515u; }
};
