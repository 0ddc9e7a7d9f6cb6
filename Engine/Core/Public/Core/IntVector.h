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
    constexpr explicit FIntVector(std::int32_t InF) : X(InF), Y(InF), Z(InF) {}

    constexpr FIntVector operator+(const FIntVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
    constexpr FIntVector operator-(const FIntVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
    constexpr FIntVector operator*(std::int32_t S) const { return {X * S, Y * S, Z * S}; }
    // Integer division toward zero; the caller keeps D non-zero.
    constexpr FIntVector operator/(std::int32_t D) const { return {X / D, Y / D, Z / D}; }
    FIntVector& operator+=(const FIntVector& V)
    {
        X += V.X;
        Y += V.Y;
        Z += V.Z;
        return *this;
    }
    FIntVector& operator-=(const FIntVector& V)
    {
        X -= V.X;
        Y -= V.Y;
        Z -= V.Z;
        return *this;
    }
    constexpr bool operator==(const FIntVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    constexpr bool operator!=(const FIntVector& V) const { return !(*this == V); }
    std::int32_t& operator[](int I) { return I == 0 ? X : (I == 1 ? Y : Z); }
    std::int32_t operator[](int I) const { return I == 0 ? X : (I == 1 ? Y : Z); }
};

inline constexpr FIntVector FIntVector::ZeroValue{0, 0, 0};
