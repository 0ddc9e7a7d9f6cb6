/*
 * Holds the longer vector operations: conversion between 2D and 3D, normalising, clamping, and
 * turning a direction into a rotation. The normalising methods compare the squared length with
 * their tolerance, so a tolerance of 0.0001 means a length of 0.01. Angles are in radians inside,
 * and degrees appear at the interfaces of Rotation and RotateAngleAxis.
 */
#include "Core/Vector.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector2D.h"

FVector::FVector(const FVector2D& V, double InZ) : X(V.X), Y(V.Y), Z(InZ) {}

FVector2D::FVector2D(const FVector& V) : X(V.X), Y(V.Y) {}

FVector FVector::GetSafeNormal(double Tolerance) const
{
    const double SquareSum = X * X + Y * Y + Z * Z;
    // Already unit length: returned untouched, which saves the square root and adds no rounding.
    if (SquareSum == 1.0)
    {
        return *this;
    }
    if (SquareSum < Tolerance)
    {
        return ZeroVector;
    }
    const double Scale = 1.0 / std::sqrt(SquareSum);
    return {X * Scale, Y * Scale, Z * Scale};
}

FVector FVector::GetSafeNormal2D(double Tolerance) const
{
    const double SquareSum = X * X + Y * Y;
    if (SquareSum == 1.0)
    {
        // Length is judged on X and Y alone, so a leftover Z must still be cleared.
        return Z == 0.0 ? *this : FVector(X, Y, 0.0);
    }
    if (SquareSum < Tolerance)
    {
        return ZeroVector;
    }
    const double Scale = 1.0 / std::sqrt(SquareSum);
    return {X * Scale, Y * Scale, 0.0};
}

bool FVector::Normalize(double Tolerance)
{
    const double SquareSum = X * X + Y * Y + Z * Z;
    if (SquareSum > Tolerance)
    {
        const double Scale = 1.0 / std::sqrt(SquareSum);
        X *= Scale;
        Y *= Scale;
        Z *= Scale;
        return true;
    }
    // Too short to normalise: the vector keeps its value, where GetSafeNormal would give zero.
    return false;
}

FVector FVector::GetClampedToMaxSize(double MaxSize) const
{
    if (MaxSize < FMath::KINDA_SMALL_NUMBER)
    {
        return ZeroVector;
    }
    const double VSq = SizeSquared();
    if (VSq > MaxSize * MaxSize)
    {
        // Keeps the direction: (3, 4, 0) limited to 2.5 has VSq 25 > 6.25, so Scale is 0.5 and the
        // result (1.5, 2, 0).
        const double Scale = MaxSize * (1.0 / std::sqrt(VSq));
        return {X * Scale, Y * Scale, Z * Scale};
    }
    return *this;
}

FRotator FVector::Rotation() const
{
    // Pitch is the height against the horizontal length, yaw the heading in the XY plane. The
    // vector need not be normalised, and a direction cannot supply a roll, hence 0.
    return FRotator(FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y))),
                    FMath::RadiansToDegrees(std::atan2(Y, X)), 0.0);
}

FQuat FVector::ToOrientationQuat() const
{
    // Same as Rotation().Quaternion() with no roll, without the trip through degrees.
    const double YawRad = std::atan2(Y, X);
    const double PitchRad = std::atan2(Z, std::sqrt(X * X + Y * Y));
    const double SP = std::sin(PitchRad * 0.5), CP = std::cos(PitchRad * 0.5);
    const double SY = std::sin(YawRad * 0.5), CY = std::cos(YawRad * 0.5);
    // The half-angle product of yaw and pitch. For (0, 1, 0) the yaw is 90 degrees and the pitch
    // 0, giving about (0, 0, 0.707, 0.707).
    return FQuat(SP * SY, -SP * CY, CP * SY, CP * CY);
}

FVector FVector::RotateAngleAxis(double AngleDeg, const FVector& Axis) const
{
    return RotateAngleAxisRad(FMath::DegreesToRadians(AngleDeg), Axis);
}

FVector FVector::RotateAngleAxisRad(double AngleRad, const FVector& Axis) const
{
    const double S = std::sin(AngleRad), C = std::cos(AngleRad);
    const double XX = Axis.X * Axis.X, YY = Axis.Y * Axis.Y, ZZ = Axis.Z * Axis.Z;
    const double XY = Axis.X * Axis.Y, YZ = Axis.Y * Axis.Z, ZX = Axis.Z * Axis.X;
    const double XS = Axis.X * S, YS = Axis.Y * S, ZS = Axis.Z * S;
    const double OMC = 1.0 - C;
    // The axis-angle rotation matrix written out. Axis must have unit length, as it is not
    // normalised here. Turning (1, 0, 0) by 90 degrees about Z has C = 0 and S = 1, which gives
    // (0, 1, 0).
    return {(OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
            (OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
            (OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z};
}
