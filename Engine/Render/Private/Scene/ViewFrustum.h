#pragma once

#include "Core/Box.h"
#include "Core/Vector.h"

// An off-centre lens, as a headset eye has: the tangents of the view's four half-angles (left
// and down negative).
struct FOffCenterProjection
{
    float TanLeft = -1.f;
    float TanRight = 1.f;
    float TanUp = 1.f;
    float TanDown = -1.f;
};

// The planes (normals inward) that bound a perspective view; boxes outside are not drawn.
struct FViewFrustum
{
    FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                 float HorizontalFovDegrees, float Aspect, float Near, bool bInKeepShadowCasters);
    FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                 const FOffCenterProjection& Lens, float Near, bool bInKeepShadowCasters);
    // False only when the box lies wholly outside one plane.
    bool Intersects(const FBox& Box) const;
    // Whether a shadow caster with these world bounds may cast into the key light's shadow map: true
    // for an invalid box, false when the box lies wholly outside the light's box (where the shadow
    // pass would clip it all away) or shadow casters are not kept.
    bool KeepsShadowCaster(const FBox& Box) const;
    // The key light's box: its centre, three unit axes and the half extent along each.
    void SetShadowVolume(const FVector& Center, const FVector Axes[3], const double HalfExtents[3]);

    FVector Eye;
    FVector Normals[5];
    FVector Points[5];
    // Primitives outside the view still cast key-light shadows into it.
    bool bKeepShadowCasters = false;
    bool bShadowVolume = false;
    FVector ShadowCenter;
    FVector ShadowAxes[3];
    double ShadowHalfExtents[3] = {0.0, 0.0, 0.0};
};
