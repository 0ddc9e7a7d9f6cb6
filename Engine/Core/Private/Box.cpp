#include "Core/Box.h"

#include "Core/Matrix.h"
#include "Core/Transform.h"

FBox::FBox(const FVector* Points, int Count)
{
    for (int I = 0; I < Count; ++I)
    {
        *this += Points[I];
    }
}

FBox::FBox(const std::vector<FVector>& Points) : FBox(Points.data(), static_cast<int>(Points.size())) {}

FBox& FBox::operator+=(const FVector& P)
{
    if (bIsValid)
    {
        Min = Min.ComponentMin(P);
        Max = Max.ComponentMax(P);
    }
    else
    {
        Min = Max = P;
        bIsValid = true;
    }
    return *this;
}

FBox& FBox::operator+=(const FBox& Other)
{
    if (bIsValid && Other.bIsValid)
    {
        Min = Min.ComponentMin(Other.Min);
        Max = Max.ComponentMax(Other.Max);
    }
    else if (Other.bIsValid)
    {
        *this = Other;
    }
    return *this;
}

bool FBox::Intersect(const FBox& Other) const
{
    if (Min.X > Other.Max.X || Other.Min.X > Max.X)
    {
        return false;
    }
    if (Min.Y > Other.Max.Y || Other.Min.Y > Max.Y)
    {
        return false;
    }
    if (Min.Z > Other.Max.Z || Other.Min.Z > Max.Z)
    {
        return false;
    }
    return true;
}

bool FBox::IntersectXY(const FBox& Other) const
{
    return !(Min.X > Other.Max.X || Other.Min.X > Max.X || Min.Y > Other.Max.Y || Other.Min.Y > Max.Y);
}

FBox FBox::Overlap(const FBox& Other) const
{
    if (!Intersect(Other))
    {
        return FBox();
    }
    return FBox(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
}

FVector FBox::GetClosestPointTo(const FVector& P) const
{
    return {FMath::Clamp(P.X, Min.X, Max.X), FMath::Clamp(P.Y, Min.Y, Max.Y), FMath::Clamp(P.Z, Min.Z, Max.Z)};
}

double FBox::ComputeSquaredDistanceToPoint(const FVector& P) const
{
    return (GetClosestPointTo(P) - P).SizeSquared();
}

FBox FBox::TransformBy(const FMatrix& M) const
{
    if (!bIsValid)
    {
        return FBox();
    }
    FBox Result;
    for (int I = 0; I < 8; ++I)
    {
        const FVector Corner((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z);
        Result += M.TransformPosition(Corner);
    }
    return Result;
}

FBox FBox::TransformBy(const FTransform& T) const
{
    if (!bIsValid)
    {
        return FBox();
    }
    FBox Result;
    for (int I = 0; I < 8; ++I)
    {
        const FVector Corner((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z);
        Result += T.TransformPosition(Corner);
    }
    return Result;
}

FBox FBox::InverseTransformBy(const FTransform& T) const
{
    if (!bIsValid)
    {
        return FBox();
    }
    FBox Result;
    for (int I = 0; I < 8; ++I)
    {
        const FVector Corner((I & 1) ? Max.X : Min.X, (I & 2) ? Max.Y : Min.Y, (I & 4) ? Max.Z : Min.Z);
        Result += T.InverseTransformPosition(Corner);
    }
    return Result;
}
