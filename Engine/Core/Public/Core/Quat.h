#pragma once

#include "Core/Rotator.h"
#include "Core/Vector.h"

struct FMatrix;

// A rotation as a unit quaternion (X, Y, Z vector part, W scalar part). A * B is the rotation
// that applies B first, then A.
struct FQuat
{
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    double W = 1.0;

    static const FQuat Identity;

    constexpr FQuat() = default;
    constexpr FQuat(double InX, double InY, double InZ, double InW) : X(InX), Y(InY), Z(InZ), W(InW) {}
    // Rotation of AngleRad about the unit Axis (right-hand rule about the axis in this frame).
    FQuat(const FVector& Axis, double AngleRad);
    explicit FQuat(const FRotator& R);
    // From the rotation part of a matrix (rows are the axes; scale is expected to be removed).
    explicit FQuat(const FMatrix& M);

    static FQuat MakeFromAxisAngle(const FVector& Axis, double AngleRad) { return FQuat(Axis, AngleRad); }

    // Hamilton product: (A * B).RotateVector(V) == A.RotateVector(B.RotateVector(V)).
    FQuat operator*(const FQuat& Q) const
    {
        return FQuat(W * Q.X + X * Q.W + Y * Q.Z - Z * Q.Y, W * Q.Y - X * Q.Z + Y * Q.W + Z * Q.X,
                     W * Q.Z + X * Q.Y - Y * Q.X + Z * Q.W, W * Q.W - X * Q.X - Y * Q.Y - Z * Q.Z);
    }
    // Rotates a vector (same as RotateVector).
    FVector operator*(const FVector& V) const { return RotateVector(V); }
    constexpr FQuat operator*(double S) const { return {X * S, Y * S, Z * S, W * S}; }
    constexpr FQuat operator/(double S) const { return {X / S, Y / S, Z / S, W / S}; }
    constexpr FQuat operator+(const FQuat& Q) const { return {X + Q.X, Y + Q.Y, Z + Q.Z, W + Q.W}; }
    constexpr FQuat operator-(const FQuat& Q) const { return {X - Q.X, Y - Q.Y, Z - Q.Z, W - Q.W}; }
    constexpr FQuat operator-() const { return {-X, -Y, -Z, -W}; }
    // Four-component dot product.
    constexpr double operator|(const FQuat& Q) const { return X * Q.X + Y * Q.Y + Z * Q.Z + W * Q.W; }
    constexpr bool operator==(const FQuat& Q) const { return X == Q.X && Y == Q.Y && Z == Q.Z && W == Q.W; }
    constexpr bool operator!=(const FQuat& Q) const { return !(*this == Q); }

    // Same rotation within Tolerance per component (q and -q count as equal).
    bool Equals(const FQuat& Q, double Tolerance = FMath::KINDA_SMALL_NUMBER) const;
    bool IsIdentity(double Tolerance = FMath::SMALL_NUMBER) const { return Equals(Identity, Tolerance); }
    constexpr double SizeSquared() const { return X * X + Y * Y + Z * Z + W * W; }
    double Size() const { return std::sqrt(SizeSquared()); }
    // Scales to unit length; becomes Identity when the squared size is not above Tolerance.
    void Normalize(double Tolerance = FMath::SMALL_NUMBER);
    FQuat GetNormalized(double Tolerance = FMath::SMALL_NUMBER) const
    {
        FQuat Q = *this;
        Q.Normalize(Tolerance);
        return Q;
    }
    // Conjugate: the inverse of a unit quaternion.
    constexpr FQuat Inverse() const { return {-X, -Y, -Z, W}; }

    FVector RotateVector(const FVector& V) const
    {
        // V' = V + 2w (q x V) + 2 q x (q x V)
        const FVector Q(X, Y, Z);
        const FVector T = (Q ^ V) * 2.0;
        return V + T * W + (Q ^ T);
    }
    FVector UnrotateVector(const FVector& V) const;
    FRotator Rotator() const;

    // Rotation angle in radians, in [0, 2 PI].
    double GetAngle() const { return 2.0 * FMath::Acos(W); }
    // Rotation axis (unit); +X when the angle is nearly zero.
    FVector GetRotationAxis() const;
    // Angle in radians between the two rotations: acos(2 (A|B)^2 - 1), in [0, PI].
    double AngularDistance(const FQuat& Q) const;

    FVector GetAxisX() const { return RotateVector(FVector(1.0, 0.0, 0.0)); }
    FVector GetAxisY() const { return RotateVector(FVector(0.0, 1.0, 0.0)); }
    FVector GetAxisZ() const { return RotateVector(FVector(0.0, 0.0, 1.0)); }
    FVector GetForwardVector() const { return GetAxisX(); }
    FVector GetRightVector() const { return GetAxisY(); }
    FVector GetUpVector() const { return GetAxisZ(); }

    // Shortest rotation taking unit vector A onto unit vector B; opposite vectors turn 180 degrees
    // about an axis perpendicular to A.
    static FQuat FindBetweenNormals(const FVector& A, const FVector& B);
    // As FindBetweenNormals for vectors of any length.
    static FQuat FindBetweenVectors(const FVector& A, const FVector& B);

    // Spherical interpolation along the shorter arc; the result is normalised.
    static FQuat Slerp(const FQuat& A, const FQuat& B, double Alpha);
    // Slerp without the final normalisation.
    static FQuat Slerp_NotNormalized(const FQuat& A, const FQuat& B, double Alpha);
    // Normalised linear blend along the shorter arc.
    static FQuat FastLerp(const FQuat& A, const FQuat& B, double Alpha);
};

constexpr FQuat operator*(double S, const FQuat& Q)
{
    return Q * S;
}

inline constexpr FQuat FQuat::Identity{0.0, 0.0, 0.0, 1.0};
