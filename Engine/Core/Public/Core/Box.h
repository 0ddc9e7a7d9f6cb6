#pragma once

#include "Core/Vector.h"

#include <vector>

struct FMatrix;
struct FTransform;

// An axis-aligned box. A default box is invalid (empty); adding a point or a box makes it valid.
struct FBox
{
    FVector Min = FVector::ZeroVector;
    FVector Max = FVector::ZeroVector;
    bool bIsValid = false;

    constexpr FBox() = default;
    // A valid box from its corners (taken as given).
    constexpr FBox(const FVector& InMin, const FVector& InMax) : Min(InMin), Max(InMax), bIsValid(true) {}
    // The bounds of the points; invalid when there are none.
    FBox(const FVector* Points, int Count);
    explicit FBox(const std::vector<FVector>& Points);

    // Grows to include the point (or becomes the point when invalid).
    FBox& operator+=(const FVector& P);
    // Grows to include the other box; an invalid other leaves this box unchanged.
    FBox& operator+=(const FBox& Other);
    FBox operator+(const FVector& P) const { return FBox(*this) += P; }
    bool operator==(const FBox& Other) const { return Min == Other.Min && Max == Other.Max; }
    bool operator!=(const FBox& Other) const { return !(*this == Other); }
    bool Equals(const FBox& Other, double Tolerance = FMath::KINDA_SMALL_NUMBER) const
    {
        return Min.Equals(Other.Min, Tolerance) && Max.Equals(Other.Max, Tolerance);
    }
    bool IsValid() const { return bIsValid; }

    FVector GetCenter() const { return (Min + Max) * 0.5; }
    // Half size.
    FVector GetExtent() const { return (Max - Min) * 0.5; }
    FVector GetSize() const { return Max - Min; }
    void GetCenterAndExtents(FVector& OutCenter, FVector& OutExtents) const
    {
        OutExtents = GetExtent();
        OutCenter = Min + OutExtents;
    }
    double GetVolume() const
    {
        const FVector S = GetSize();
        return S.X * S.Y * S.Z;
    }

    // Strictly inside (a point on a face is outside).
    bool IsInside(const FVector& P) const
    {
        return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z;
    }
    bool IsInsideOrOn(const FVector& P) const
    {
        return P.X >= Min.X && P.X <= Max.X && P.Y >= Min.Y && P.Y <= Max.Y && P.Z >= Min.Z && P.Z <= Max.Z;
    }
    // Other lies wholly strictly inside this box.
    bool IsInside(const FBox& Other) const { return IsInside(Other.Min) && IsInside(Other.Max); }
    // The boxes touch or overlap (shared faces count).
    bool Intersect(const FBox& Other) const;

    // Some point of the segment Start..End lies inside the box or on its faces (slab clipping). An
    // axis along which the segment moves less than ParallelTolerance needs Start within the box's
    // range on it. An invalid box meets nothing.
    bool IntersectsSegment(const FVector& Start, const FVector& End, double ParallelTolerance) const;

    FBox ExpandBy(double W) const { return FBox(Min - FVector(W), Max + FVector(W)); }
    FBox ExpandBy(const FVector& V) const { return FBox(Min - V, Max + V); }
    FBox ShiftBy(const FVector& Offset) const { return FBox(Min + Offset, Max + Offset); }
    FBox MoveTo(const FVector& Destination) const { return ShiftBy(Destination - GetCenter()); }
    // Bounds of the transformed box (all eight corners); invalid stays invalid.
    FBox TransformBy(const FTransform& T) const;
    FBox TransformBy(const FMatrix& M) const;
};
