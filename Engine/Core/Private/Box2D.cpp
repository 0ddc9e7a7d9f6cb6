/*
 * Grows a 2D bounding box point by point: the first point sets both corners, later ones widen it,
 * and no points leave it invalid.
 */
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
