/*
 * Bounds a perspective view with five inward-facing planes, the near plane and four sides through
 * the eye, and has no far plane. Either constructor fills the same arrays, from a field of view or
 * from lens tangents, so Intersects treats both alike. Shadow casters get a separate test against
 * the light's box, which narrows nothing until SetShadowVolume has been called.
 */
#include "Scene/ViewFrustum.h"

#include <algorithm>
#include <cmath>

FViewFrustum::FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                           float HorizontalFovDegrees, float Aspect, float Near, bool bInKeepShadowCasters)
    : Eye(InEye), bKeepShadowCasters(bInKeepShadowCasters)
{
    const double HalfX =
        std::clamp(static_cast<double>(HorizontalFovDegrees), 1.0, 170.0) * 0.5 * 3.14159265358979 / 180.0;
    // The aspect divides the tangent, not the angle: 90 degrees at aspect 2 gives atan(1 / 2),
    // about 26.6 degrees of vertical half-angle.
    const double HalfY = std::atan(std::tan(HalfX) / std::max(static_cast<double>(Aspect), 1e-4));
    Normals[0] = Forward;
    Points[0] = Eye + Forward * static_cast<double>(Near);
    Normals[1] = Forward * std::sin(HalfX) - Right * std::cos(HalfX); // right side
    Normals[2] = Forward * std::sin(HalfX) + Right * std::cos(HalfX); // left side
    Normals[3] = Forward * std::sin(HalfY) - Up * std::cos(HalfY);    // top
    Normals[4] = Forward * std::sin(HalfY) + Up * std::cos(HalfY);    // bottom
    for (int I = 1; I < 5; ++I)
    {
        Points[I] = Eye;
    }
}

FViewFrustum::FViewFrustum(const FVector& InEye, const FVector& Forward, const FVector& Right, const FVector& Up,
                           const FOffCenterProjection& Lens, float Near, bool bInKeepShadowCasters)
    : Eye(InEye), bKeepShadowCasters(bInKeepShadowCasters)
{
    Normals[0] = Forward;
    Points[0] = Eye + Forward * static_cast<double>(Near);
    // A point at depth d is inside while its rightward offset is at most d * TanRight. Normalising
    // changes only the length, not the sign that Intersects reads.
    Normals[1] = (Forward * static_cast<double>(Lens.TanRight) - Right).GetSafeNormal();
    Normals[2] = (Right - Forward * static_cast<double>(Lens.TanLeft)).GetSafeNormal();
    Normals[3] = (Forward * static_cast<double>(Lens.TanUp) - Up).GetSafeNormal();
    Normals[4] = (Up - Forward * static_cast<double>(Lens.TanDown)).GetSafeNormal();
    for (int I = 1; I < 5; ++I)
    {
        Points[I] = Eye;
    }
}

bool FViewFrustum::Intersects(const FBox& Box) const
{
    for (int I = 0; I < 5; ++I)
    {
        const FVector& N = Normals[I];
        // Picks the corner furthest along the normal; if even that one is behind the plane, the
        // whole box is. A box beyond an edge where two planes meet can still pass.
        const FVector Farthest(N.X >= 0.0 ? Box.Max.X : Box.Min.X, N.Y >= 0.0 ? Box.Max.Y : Box.Min.Y,
                               N.Z >= 0.0 ? Box.Max.Z : Box.Min.Z);
        if (((Farthest - Points[I]) | N) < 0.0)
        {
            return false;
        }
    }
    return true;
}

void FViewFrustum::SetShadowVolume(const FVector& Center, const FVector Axes[3], const double HalfExtents[3])
{
    bShadowVolume = true;
    ShadowCenter = Center;
    for (int I = 0; I < 3; ++I)
    {
        ShadowAxes[I] = Axes[I];
        ShadowHalfExtents[I] = HalfExtents[I];
    }
}

bool FViewFrustum::KeepsShadowCaster(const FBox& Box) const
{
    if (!bKeepShadowCasters)
    {
        return false;
    }
    if (!bShadowVolume || !Box.IsValid())
    {
        return true;
    }
    const FVector Offset = Box.GetCenter() - ShadowCenter;
    const FVector Half = Box.GetExtent();
    for (int I = 0; I < 3; ++I)
    {
        const FVector& A = ShadowAxes[I];
        // Half the box's length projected on the axis: half extents (1, 1, 1) on axis (0.6, 0.8,
        // 0) reach 1.4.
        const double Reach = std::abs(A.X) * Half.X + std::abs(A.Y) * Half.Y + std::abs(A.Z) * Half.Z;
        if (std::abs(Offset | A) > ShadowHalfExtents[I] + Reach)
        {
            return false;
        }
    }
    return true;
}
