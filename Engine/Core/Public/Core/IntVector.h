/*
 * Holds three signed 32-bit integers with constexpr scaling and exact comparison.
 */
#pragma once

#include <cstdint>

// A 3D integer vector (grid cells, voxel indices).
struct FIntVector
{
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t Z = 0;

    static const FIntVector ZeroValue;

    constexpr FIntVector() = default;
    constexpr FIntVector(std::int32_t InX, std::int32_t InY, std::int32_t InZ) : X(InX), Y(InY), Z(InZ) {}
    // Explicit, so a lone integer never silently becomes a vector; FIntVector(4) gives (4, 4, 4).
    constexpr explicit FIntVector(std::int32_t InF) : X(InF), Y(InF), Z(InF) {}

    // Each product must fit in int32_t, as signed overflow is undefined.
    constexpr FIntVector operator*(std::int32_t S) const { return {X * S, Y * S, Z * S}; }
    constexpr bool operator==(const FIntVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
};

inline constexpr FIntVector FIntVector::ZeroValue{0, 0, 0};
