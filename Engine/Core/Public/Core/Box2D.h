/*
 * Holds a 2D box as two corners and a validity flag. The measures and point tests read the corners
 * alone and do not consult bIsValid, so a caller that may hold an empty box checks it first.
 */
#pragma once

#include "Core/Vector2D.h"

#include <vector>

// An axis-aligned 2D box. A default box is invalid (empty); adding a point or a box makes it valid.
struct FBox2D
{
    FVector2D Min = FVector2D::ZeroVector;
    FVector2D Max = FVector2D::ZeroVector;
    bool bIsValid = false;

    constexpr FBox2D() = default;
    // The corners are not sorted: InMin must not exceed InMax on either axis, or sizes turn
    // negative.
    constexpr FBox2D(const FVector2D& InMin, const FVector2D& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
    FBox2D(const FVector2D* Points, int Count);
    explicit FBox2D(const std::vector<FVector2D>& Points);

    FBox2D& operator+=(const FVector2D& P);

    FVector2D GetCenter() const { return (Min + Max) * 0.5; }
    // Half the size: 0..10 gives 5.
    FVector2D GetExtent() const { return (Max - Min) * 0.5; }
    FVector2D GetSize() const { return Max - Min; }
    double GetArea() const { return (Max.X - Min.X) * (Max.Y - Min.Y); }

    // Strictly inside.
    bool IsInside(const FVector2D& P) const { return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y; }
    bool IsInsideOrOn(const FVector2D& P) const { return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y; }
    FBox2D ExpandBy(double W) const { return FBox2D(Min - FVector2D(W, W), Max + FVector2D(W, W)); }
};
