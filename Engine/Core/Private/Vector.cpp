#include "Core/Vector.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector2D.h"

FVector::FVector(const FVector2D& V, double InZ) : X(V.X), Y(V.Y), Z(InZ) {}

FVector2D::FVector2D(const FVector& V) : X(V.X), Y(V.Y) {}

double FVector::CosineAngle2D(FVector A, FVector B)
{
    A.Z = 0.0;
    B.Z = 0.0;
    A.Normalize();
    B.Normalize();
    return A | B;
}

FVector FVector::PointPlaneProject(const FVector& Point, const FVector& PlaneBase, const FVector& PlaneNormal)
{
    return Point - PlaneNormal * ((Point - PlaneBase) | PlaneNormal);
}

FVector FVector::VectorPlaneProject(const FVector& V, const FVector& PlaneNormal)
{
    return V - V.ProjectOnToNormal(PlaneNormal);
}

FVector FVector::GetSafeNormal(double Tolerance) const
{
    const double SquareSum = X * X + Y * Y + Z * Z;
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
    return false;
}

void FVector::ToDirectionAndLength(FVector& OutDir, double& OutLength, double Tolerance) const
{
    OutLength = Size();
    if (OutLength > Tolerance)
    {
        const double Inv = 1.0 / OutLength;
        OutDir = {X * Inv, Y * Inv, Z * Inv};
    }
    else
    {
        OutDir = ZeroVector;
    }
}

FVector FVector::GetClampedToSize(double Min, double Max) const
{
    double Len;
    FVector Dir;
    ToDirectionAndLength(Dir, Len);
    return Dir * FMath::Clamp(Len, Min, Max);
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
        const double Scale = MaxSize * (1.0 / std::sqrt(VSq));
        return {X * Scale, Y * Scale, Z * Scale};
    }
    return *this;
}

FVector FVector::GetClampedToSize2D(double Min, double Max) const
{
    const double Len = Size2D();
    if (Len <= FMath::SMALL_NUMBER)
    {
        return {0.0, 0.0, Z};
    }
    const double Scale = FMath::Clamp(Len, Min, Max) / Len;
    return {X * Scale, Y * Scale, Z};
}

FVector FVector::GetClampedToMaxSize2D(double MaxSize) const
{
    if (MaxSize < FMath::KINDA_SMALL_NUMBER)
    {
        return {0.0, 0.0, Z};
    }
    const double VSq2D = SizeSquared2D();
    if (VSq2D > MaxSize * MaxSize)
    {
        const double Scale = MaxSize * (1.0 / std::sqrt(VSq2D));
        return {X * Scale, Y * Scale, Z};
    }
    return *this;
}

FRotator FVector::Rotation() const
{
    return FRotator(FMath::RadiansToDegrees(std::atan2(Z, std::sqrt(X * X + Y * Y))),
                    FMath::RadiansToDegrees(std::atan2(Y, X)), 0.0);
}

FRotator FVector::ToOrientationRotator() const
{
    return Rotation();
}

FQuat FVector::ToOrientationQuat() const
{
    // Same as Rotation().Quaternion() with no roll, without the trip through degrees.
    const double YawRad = std::atan2(Y, X);
    const double PitchRad = std::atan2(Z, std::sqrt(X * X + Y * Y));
    const double SP = std::sin(PitchRad * 0.5), CP = std::cos(PitchRad * 0.5);
    const double SY = std::sin(YawRad * 0.5), CY = std::cos(YawRad * 0.5);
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
    return {(OMC * XX + C) * X + (OMC * XY - ZS) * Y + (OMC * ZX + YS) * Z,
            (OMC * XY + ZS) * X + (OMC * YY + C) * Y + (OMC * YZ - XS) * Z,
            (OMC * ZX - YS) * X + (OMC * YZ + XS) * Y + (OMC * ZZ + C) * Z};
}

double FVector::HeadingAngle() const
{
    const FVector PlaneDir = FVector(X, Y, 0.0).GetSafeNormal();
    double Angle = FMath::Acos(PlaneDir.X);
    if (PlaneDir.Y < 0.0)
    {
        Angle = -Angle;
    }
    return Angle;
}

FVector FVector::GridSnap(double GridSz) const
{
    auto Snap = [GridSz](double V) { return GridSz == 0.0 ? V : std::floor((V + 0.5 * GridSz) / GridSz) * GridSz; };
    return {Snap(X), Snap(Y), Snap(Z)};
}
