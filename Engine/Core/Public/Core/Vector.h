#pragma once

#include "Core/Check.h"
#include "Core/MathUtil.h"

struct FVector2D;
struct FRotator;
struct FQuat;

// A point or direction in centimetres. Left-handed frame: X forward, Y right, Z up.
// Double precision; FVector3f below holds the single-precision form for float computations.
struct FVector
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;

    static const FVector ZeroVector;
    static const FVector OneVector;
    static const FVector UpVector;
    static const FVector DownVector;
    static const FVector ForwardVector;
    static const FVector BackwardVector;
    static const FVector RightVector;
    static const FVector LeftVector;
    static const FVector XAxisVector;
    static const FVector YAxisVector;
    static const FVector ZAxisVector;

    constexpr FVector() = default;
    constexpr FVector(double InX, double InY, double InZ) : X(InX), Y(InY), Z(InZ) {}
    constexpr explicit FVector(double InF) : X(InF), Y(InF), Z(InF) {}
    explicit FVector(const FVector2D& V, double InZ = 0.0);

    // ---- operators: * and / by a vector are componentwise; | is dot, ^ is cross ----
    constexpr FVector operator+(const FVector& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
    constexpr FVector operator-(const FVector& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
    constexpr FVector operator*(const FVector& V) const { return {X * V.X, Y * V.Y, Z * V.Z}; }
    constexpr FVector operator/(const FVector& V) const { return {X / V.X, Y / V.Y, Z / V.Z}; }
    constexpr FVector operator*(double S) const { return {X * S, Y * S, Z * S}; }
    constexpr FVector operator/(double S) const
    {
        const double R = 1.0 / S;
        return {X * R, Y * R, Z * R};
    }
    constexpr FVector operator-() const { return {-X, -Y, -Z}; }
    constexpr double operator|(const FVector& V) const { return X * V.X + Y * V.Y + Z * V.Z; }
    constexpr FVector operator^(const FVector& V) const
    {
        return {Y * V.Z - Z * V.Y, Z * V.X - X * V.Z, X * V.Y - Y * V.X};
    }
    FVector& operator+=(const FVector& V)
    {
        X += V.X;
        Y += V.Y;
        Z += V.Z;
        return *this;
    }
    FVector& operator-=(const FVector& V)
    {
        X -= V.X;
        Y -= V.Y;
        Z -= V.Z;
        return *this;
    }
    FVector& operator*=(double S)
    {
        X *= S;
        Y *= S;
        Z *= S;
        return *this;
    }
    FVector& operator/=(double S)
    {
        const double R = 1.0 / S;
        X *= R;
        Y *= R;
        Z *= R;
        return *this;
    }
    constexpr bool operator==(const FVector& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    constexpr bool operator!=(const FVector& V) const { return !(*this == V); }
    // Component by index 0..2 (X, Y, Z).
    double& operator[](int Index)
    {
        RBL_CHECK(Index >= 0 && Index < 3);
        return Index == 0 ? X : (Index == 1 ? Y : Z);
    }
    double operator[](int Index) const
    {
        RBL_CHECK(Index >= 0 && Index < 3);
        return Index == 0 ? X : (Index == 1 ? Y : Z);
    }

    static constexpr double DotProduct(const FVector& A, const FVector& B) { return A | B; }
    static constexpr FVector CrossProduct(const FVector& A, const FVector& B) { return A ^ B; }
    static double Dist(const FVector& A, const FVector& B) { return (B - A).Size(); }
    static constexpr double DistSquared(const FVector& A, const FVector& B) { return (B - A).SizeSquared(); }
    static double Dist2D(const FVector& A, const FVector& B) { return (B - A).Size2D(); }

    // ---- queries ----
    double Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z; }
    double Size2D() const { return std::sqrt(X * X + Y * Y); }
    constexpr double SizeSquared2D() const { return X * X + Y * Y; }
    constexpr double GetMax() const { return FMath::Max(FMath::Max(X, Y), Z); }
    constexpr double GetMin() const { return FMath::Min(FMath::Min(X, Y), Z); }
    constexpr double GetAbsMax() const { return FMath::Max(FMath::Max(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
    constexpr double GetAbsMin() const { return FMath::Min(FMath::Min(FMath::Abs(X), FMath::Abs(Y)), FMath::Abs(Z)); }
    constexpr FVector GetAbs() const { return {FMath::Abs(X), FMath::Abs(Y), FMath::Abs(Z)}; }
    constexpr FVector ComponentMin(const FVector& O) const
    {
        return {FMath::Min(X, O.X), FMath::Min(Y, O.Y), FMath::Min(Z, O.Z)};
    }
    constexpr FVector ComponentMax(const FVector& O) const
    {
        return {FMath::Max(X, O.X), FMath::Max(Y, O.Y), FMath::Max(Z, O.Z)};
    }
    // Each component becomes 1 when >= 0, else -1.
    constexpr FVector GetSignVector() const
    {
        return {X >= 0.0 ? 1.0 : -1.0, Y >= 0.0 ? 1.0 : -1.0, Z >= 0.0 ? 1.0 : -1.0};
    }
    // True when every component is within Tolerance of zero.
    bool IsNearlyZero(double Tolerance = FMath::KINDA_SMALL_NUMBER) const
    {
        return FMath::Abs(X) <= Tolerance && FMath::Abs(Y) <= Tolerance && FMath::Abs(Z) <= Tolerance;
    }
    constexpr bool IsZero() const { return X == 0.0 && Y == 0.0 && Z == 0.0; }
    bool ContainsNaN() const { return !std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z); }
    // True when every component differs from V's by at most Tolerance.
    bool Equals(const FVector& V, double Tolerance = FMath::KINDA_SMALL_NUMBER) const
    {
        return FMath::Abs(X - V.X) <= Tolerance && FMath::Abs(Y - V.Y) <= Tolerance && FMath::Abs(Z - V.Z) <= Tolerance;
    }

    // ---- normals ----
    // Unit vector, or zero when the squared length is below Tolerance; an exact unit vector is returned as is.
    FVector GetSafeNormal(double Tolerance = FMath::SMALL_NUMBER) const;
    // Unit vector of (X, Y, 0), or zero when its squared length is below Tolerance.
    FVector GetSafeNormal2D(double Tolerance = FMath::SMALL_NUMBER) const;
    FVector GetUnsafeNormal() const { return *this * (1.0 / std::sqrt(SizeSquared())); }
    // Scales to unit length in place; false (and unchanged) when the squared length is not above Tolerance.
    bool Normalize(double Tolerance = FMath::SMALL_NUMBER);
    // Direction and length; direction zero when the length is below Tolerance.
    FVector GetClampedToMaxSize(double MaxSize) const;

    // ---- rotations and projections ----
    // Rotator whose forward vector points along this vector (roll 0).
    FRotator Rotation() const;
    // Quaternion whose forward vector points along this vector (no roll).
    FQuat ToOrientationQuat() const;
    // Rotates by AngleDeg about Axis (unit), right-hand rule about the axis in this frame:
    // 90 degrees about +Z turns +X into +Y.
    FVector RotateAngleAxis(double AngleDeg, const FVector& Axis) const;
    FVector RotateAngleAxisRad(double AngleRad, const FVector& Axis) const;
    // Projection onto a unit normal.
    constexpr FVector ProjectOnToNormal(const FVector& Normal) const { return Normal * (*this | Normal); }
};

constexpr FVector operator*(double S, const FVector& V)
{
    return V * S;
}

inline constexpr FVector FVector::ZeroVector{0.0, 0.0, 0.0};
inline constexpr FVector FVector::OneVector{1.0, 1.0, 1.0};
inline constexpr FVector FVector::UpVector{0.0, 0.0, 1.0};
inline constexpr FVector FVector::DownVector{0.0, 0.0, -1.0};
inline constexpr FVector FVector::ForwardVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::BackwardVector{-1.0, 0.0, 0.0};
inline constexpr FVector FVector::RightVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::LeftVector{0.0, -1.0, 0.0};
inline constexpr FVector FVector::XAxisVector{1.0, 0.0, 0.0};
inline constexpr FVector FVector::YAxisVector{0.0, 1.0, 0.0};
inline constexpr FVector FVector::ZAxisVector{0.0, 0.0, 1.0};

// Single-precision vector for the computations that must run in float; every operation stays in float.
struct FVector3f
{
    float X = 0.f;
    float Y = 0.f;
    float Z = 0.f;

    constexpr FVector3f() = default;
    constexpr FVector3f(float InX, float InY, float InZ) : X(InX), Y(InY), Z(InZ) {}
    constexpr explicit FVector3f(const FVector& V)
        : X(static_cast<float>(V.X)), Y(static_cast<float>(V.Y)), Z(static_cast<float>(V.Z))
    {
    }
    constexpr FVector ToDouble() const { return {X, Y, Z}; }
    constexpr explicit operator FVector() const { return ToDouble(); }

    constexpr FVector3f operator+(const FVector3f& V) const { return {X + V.X, Y + V.Y, Z + V.Z}; }
    constexpr FVector3f operator-(const FVector3f& V) const { return {X - V.X, Y - V.Y, Z - V.Z}; }
    constexpr FVector3f operator*(float S) const { return {X * S, Y * S, Z * S}; }
    constexpr FVector3f operator/(float S) const
    {
        const float R = 1.f / S;
        return {X * R, Y * R, Z * R};
    }
    constexpr bool operator==(const FVector3f& V) const { return X == V.X && Y == V.Y && Z == V.Z; }
    constexpr bool operator!=(const FVector3f& V) const { return !(*this == V); }

    float Size() const { return std::sqrt(X * X + Y * Y + Z * Z); }
    constexpr float SizeSquared() const { return X * X + Y * Y + Z * Z; }
    // Unit vector, or zero below Tolerance (squared length); an exact unit vector is returned as is.
    FVector3f GetSafeNormal(float Tolerance = FMath::FLOAT_SMALL_NUMBER) const
    {
        const float S = SizeSquared();
        if (S == 1.f)
        {
            return *this;
        }
        if (S < Tolerance)
        {
            return {};
        }
        const float R = 1.f / std::sqrt(S);
        return {X * R, Y * R, Z * R};
    }
};

constexpr FVector3f operator*(float S, const FVector3f& V)
{
    return V * S;
}
