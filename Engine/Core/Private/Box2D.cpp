#include "Core/Box2D.h"

FBox2D::FBox2D(const FVector2D* Points, int Count)
{
    for (int I = 0; I < Count; ++I)
    {
        *this += Points[I];
    }
}

FBox2D::FBox2D(const std::vector<FVector2D>& Points) : FBox2D(Points.data(), static_cast<int>(Points.size())) {}

FBox2D& FBox2D::operator+=(const FVector2D& P)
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

FBox2D& FBox2D::operator+=(const FBox2D& Other)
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

FBox2D FBox2D::Overlap(const FBox2D& Other) const
{
    if (!Intersect(Other))
    {
        return FBox2D();
    }
    return FBox2D(Min.ComponentMax(Other.Min), Max.ComponentMin(Other.Max));
}

FVector2D FBox2D::GetClosestPointTo(const FVector2D& P) const
{
    return {FMath::Clamp(P.X, Min.X, Max.X), FMath::Clamp(P.Y, Min.Y, Max.Y)};
}

double FBox2D::ComputeSquaredDistanceToPoint(const FVector2D& P) const
{
    return (GetClosestPointTo(P) - P).SizeSquared();
}
