/*
 * Turns a box into a centre, half extents and enclosing sphere radius, and carries those bounds
 * through a transform.
 */
#include "World/BoxSphereBounds.h"

FBoxSphereBounds::FBoxSphereBounds(const FBox& Box)
{
    if (!Box.IsValid())
    {
        return;
    }
    Box.GetCenterAndExtents(Origin, BoxExtent);
    SphereRadius = BoxExtent.Size();
}

FBoxSphereBounds FBoxSphereBounds::TransformBy(const FTransform& M) const
{
    FBox Out;
    for (int I = 0; I < 8; ++I)
    {
        const FVector Corner(Origin.X + ((I & 1) ? BoxExtent.X : -BoxExtent.X),
                             Origin.Y + ((I & 2) ? BoxExtent.Y : -BoxExtent.Y),
                             Origin.Z + ((I & 4) ? BoxExtent.Z : -BoxExtent.Z));
        Out += M.TransformPosition(Corner);
    }
    FBoxSphereBounds Result(Out);
    // A cube of extent 50 turned 45 degrees about Z gets a box radius of 111.8; the old radius,
    // 86.6, still encloses it.
    const double ScaledRadius = SphereRadius * M.GetMaximumAxisScale();
    if (ScaledRadius < Result.SphereRadius)
    {
        Result.SphereRadius = ScaledRadius;
    }
    return Result;
}
