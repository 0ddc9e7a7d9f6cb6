/*
 * Plain-data 2D vector whose small inline operations work in double precision and mostly return
 * new values, with the dot and cross products written as operators.
 */
#pragma once

#include "Core/MathUtil.h"

// A declaration is enough here, since only a reference to FVector is taken; neither vector header
// has to include the other.
struct FVector;

// A 2D point or direction (double). For plan and screen coordinates.
struct FVector2D
{
    double X = 0.0;
    double Y = 0.0;

    static const FVector2D ZeroVector;
    // Both components are 1, so its length is about 1.414, not 1.
    static const FVector2D UnitVector;

    constexpr FVector2D() = default;
    constexpr FVector2D(double InX, double InY) : X(InX), Y(InY) {}
    constexpr explicit FVector2D(double InF) : X(InF), Y(InF) {}
    // Drops Z.
    explicit FVector2D(const FVector& V);

    constexpr FVector2D operator+(const FVector2D& V) const { return {X + V.X, Y + V.Y}; }
    constexpr FVector2D operator-(const FVector2D& V) const { return {X - V.X, Y - V.Y}; }
    constexpr FVector2D operator*(double S) const { return {X * S, Y * S}; }
    constexpr FVector2D operator/(double S) const
    {
        // One division serves both components. With S zero the reciprocal is infinite, and a zero
        // component then becomes NaN.
        const double R = 1.0 / S;
        return {X * R, Y * R};
    }
    // Dot product.
    constexpr double operator|(const FVector2D& V) const { return X * V.X + Y * V.Y; }
    // 2D cross product (the Z of the 3D cross).
    constexpr double operator^(const FVector2D& V) const { return X * V.Y - Y * V.X; }
    // Exact comparison; use Equals for computed values.
    constexpr bool operator==(const FVector2D& V) const { return X == V.X && Y == V.Y; }
    constexpr bool operator!=(const FVector2D& V) const { return !(*this == V); }

    static constexpr double DotProduct(const FVector2D& A, const FVector2D& B) { return A | B; }
    static double Distance(const FVector2D& A, const FVector2D& B) { return (B - A).Size(); }

    double Size() const { return std::sqrt(X * X + Y * Y); }
    constexpr double SizeSquared() const { return X * X + Y * Y; }
    constexpr FVector2D ComponentMin(const FVector2D& O) const { return {FMath::Min(X, O.X), FMath::Min(Y, O.Y)}; }
    constexpr FVector2D ComponentMax(const FVector2D& O) const { return {FMath::Max(X, O.X), FMath::Max(Y, O.Y)}; }
    // Tests each axis separately: with Tolerance 1, a difference of (1, 1) passes although the
    // distance is about 1.41.
    bool Equals(const FVector2D& V, double Tolerance = FMath::KINDA_SMALL_NUMBER) const
    {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance;
    }
};

constexpr FVector2D operator*(double S, const FVector2D& V)
{
    return V * S;
}

inline constexpr FVector2D FVector2D::ZeroVector{0.0, 0.0};
inline constexpr FVector2D FVector2D::UnitVector{1.0, 1.0};
