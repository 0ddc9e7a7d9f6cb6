#pragma once

#include "Core/Box.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

// Bounds as a box and a sphere sharing one origin (cm).
struct FBoxSphereBounds
{
    FVector Origin = FVector::ZeroVector;
    FVector BoxExtent = FVector::ZeroVector;
    double SphereRadius = 0.0;

    constexpr FBoxSphereBounds() = default;
    constexpr FBoxSphereBounds(const FVector& InOrigin, const FVector& InExtent, double InRadius)
        : Origin(InOrigin), BoxExtent(InExtent), SphereRadius(InRadius)
    {
    }
    // From a box (radius: half its diagonal). An invalid box gives zero bounds.
    explicit FBoxSphereBounds(const FBox& Box);

    FBox GetBox() const { return FBox(Origin - BoxExtent, Origin + BoxExtent); }
    // Bounds of the transformed box (exact box corners; the radius scaled by the largest axis).
    FBoxSphereBounds TransformBy(const FTransform& M) const;
};
