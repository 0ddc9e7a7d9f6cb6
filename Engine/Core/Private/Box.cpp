/*
 * Builds axis-aligned boxes from points, then merges, tests and transforms them. Growth goes
 * through operator+=, which takes bIsValid as the sign that Min and Max hold bounds; the
 * constructors and both TransformBy overloads start from an empty box and rely on that.
 */
#include "Core/Box.h"

#include "Core/Matrix.h"
#include "Core/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
// The box round the eight corners of Box after Map; an invalid box stays invalid.
template <class FMap> FBox BoundMappedCorners(const FBox& Box, const FMap& Map)
{
    if (!Box.bIsValid)
    {
        return FBox();
    }
    FBox Result;
    for (int I = 0; I < 8; ++I)
    {
        const FVector Corner((I & 1) ? Box.Max.X : Box.Min.X, (I & 2) ? Box.Max.Y : Box.Min.Y,
                             (I & 4) ? Box.Max.Z : Box.Min.Z);
        Result += Map(Corner);
    }
    return Result;
}
} // namespace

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
        // The first point replaces both corners, so whatever an invalid box held in Min and Max
        // stays out of the bounds.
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
    // Strict comparisons let touching faces count as an overlap, as with 0..1 and 1..2.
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

// Clips the segment's 0..1 range by the two planes of each axis and hits when some range is left.
// For a box 0..2 on X, going from -1 to 3 leaves 0.25..0.75.
bool FBox::IntersectsSegment(const FVector& Start, const FVector& End, double ParallelTolerance) const
{
    if (!bIsValid)
    {
        return false;
    }
    double Enter = 0.0;
    double Leave = 1.0;
    for (int Axis = 0; Axis < 3; ++Axis)
    {
        const double From = Start[Axis];
        const double Delta = End[Axis] - From;
        // Dividing by a near-zero Delta is avoided: such an axis just asks whether the start lies
        // between its planes.
        if (std::abs(Delta) < ParallelTolerance)
        {
            if (From < Min[Axis] || From > Max[Axis])
            {
                return false;
            }
            continue;
        }
        double T0 = (Min[Axis] - From) / Delta;
        double T1 = (Max[Axis] - From) / Delta;
        if (T0 > T1)
        {
            std::swap(T0, T1);
        }
        Enter = std::max(Enter, T0);
        Leave = std::min(Leave, T1);
        if (Enter > Leave)
        {
            return false;
        }
    }
    return true;
}

FBox FBox::TransformBy(const FMatrix& M) const
{
    // The result is axis-aligned again, so rotation can enlarge it: a unit cube turned 45 degrees
    // about Z becomes about 1.41 wide.
    return BoundMappedCorners(*this, [&M](const FVector& P) { return M.TransformPosition(P); });
}

FBox FBox::TransformBy(const FTransform& T) const
{
    return BoundMappedCorners(*this, [&T](const FVector& P) { return T.TransformPosition(P); });
}
