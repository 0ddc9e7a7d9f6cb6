/*
 * Holds a pair of signed 32-bit integers with constexpr addition and exact comparison.
 */
#pragma once

#include <cstdint>

// A 2D integer point or size (pixels, grid cells).
struct FIntPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    // Only declared here, since the type is still incomplete; defined below the struct.
    static const FIntPoint ZeroValue;

    constexpr FIntPoint() = default;
    constexpr FIntPoint(std::int32_t InX, std::int32_t InY) : X(InX), Y(InY) {}

    constexpr FIntPoint operator+(const FIntPoint& P) const { return {X + P.X, Y + P.Y}; }
    constexpr bool operator==(const FIntPoint& P) const { return X == P.X && Y == P.Y; }
};

inline constexpr FIntPoint FIntPoint::ZeroValue{0, 0};
