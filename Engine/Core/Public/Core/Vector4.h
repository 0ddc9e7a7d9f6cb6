#pragma once

#include "Core/Vector.h"

// Four doubles: a homogeneous point, a plane or packed parameters.
struct FVector4
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double W = 0.0;

    constexpr FVector4() = default;
    constexpr FVector4(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    constexpr explicit FVector4(const FVector& V, double InW = 1.0) : X(V.X), Y(V.Y), Z(V.Z), W(InW) {}

    constexpr FVector4 operator+(const FVector4& V) const { return {X + V.X, Y + V.Y, Z + V.Z, W + V.W}; }
    constexpr FVector4 operator-(const FVector4& V) const { return {X - V.X, Y - V.Y, Z - V.Z, W - V.W}; }
    constexpr FVector4 operator*(const FVector4& V) const { return {X * V.X, Y * V.Y, Z * V.Z, W * V.W}; }
    constexpr FVector4 operator*(double S) const { return {X * S, Y * S, Z * S, W * S}; }
    constexpr FVector4 operator/(double S) const { return {X / S, Y / S, Z / S, W / S}; }
    constexpr FVector4 operator-() const { return {-X, -Y, -Z, -W}; }
    constexpr bool operator==(const FVector4& V) const { return X == V.X && Y == V.Y && Z == V.Z && W == V.W; }
    constexpr bool operator!=(const FVector4& V) const { return !(*this == V); }
    double& operator[](int I) { return I == 0 ? X : (I == 1 ? Y : (I == 2 ? Z : W)); }
    double operator[](int I) const { return I == 0 ? X : (I == 1 ? Y : (I == 2 ? Z : W)); }
};
