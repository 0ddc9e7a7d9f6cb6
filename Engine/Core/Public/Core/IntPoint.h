#pragma once

#include <cstdint>

// A 2D integer point or size (pixels, grid cells).
struct FIntPoint
{
    std::int32_t X = 0;
    std::int32_t Y = 0;

    static const FIntPoint ZeroValue;

    constexpr FIntPoint() = default;
    constexpr FIntPoint(std::int32_t InX, std::int32_t InY) : X(InX), Y(InY) {}

    constexpr FIntPoint operator+(const FIntPoint& P) const { return {X + P.X, Y + P.Y}; }
    constexpr FIntPoint operator-(const FIntPoint& P) const { return {X - P.X, Y - P.Y}; }
    constexpr FIntPoint operator*(std::int32_t S) const { return {X * S, Y * S}; }
    // Integer division toward zero; the caller keeps D non-zero.
    constexpr FIntPoint operator/(std::int32_t D) const { return {X / D, Y / D}; }
    FIntPoint& operator+=(const FIntPoint& P)
    {
        X += P.X;
        Y += P.Y;
        return *this;
    }
    FIntPoint& operator-=(const FIntPoint& P)
    {
        X -= P.X;
        Y -= P.Y;
        return *this;
    }
    constexpr bool operator==(const FIntPoint& P) const { return X == P.X && Y == P.Y; }
    constexpr bool operator!=(const FIntPoint& P) const { return !(*this == P); }
};

inline constexpr FIntPoint FIntPoint::ZeroValue{0, 0};
