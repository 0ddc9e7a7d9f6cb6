#pragma once

#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

// The single-precision twin of FTransform: rotation quaternion, translation (cm) and scale as
// floats, for data kept in bulk (recorded keys and bones). Converting from a double transform
// rounds each component to float; converting back widens them exactly.
struct FTransform3f
{
    float RotationX = 0.f;
    float RotationY = 0.f;
    float RotationZ = 0.f;
    float RotationW = 1.f;
    FVector3f Translation = FVector3f(0.f, 0.f, 0.f);
    FVector3f Scale3D = FVector3f(1.f, 1.f, 1.f);

    constexpr FTransform3f() = default;
    explicit FTransform3f(const FTransform& T)
        : RotationX(static_cast<float>(T.Rotation.X)), RotationY(static_cast<float>(T.Rotation.Y)),
          RotationZ(static_cast<float>(T.Rotation.Z)), RotationW(static_cast<float>(T.Rotation.W)),
          Translation(T.Translation), Scale3D(T.Scale3D)
    {
    }

    FTransform ToTransform() const
    {
        return FTransform(FQuat(RotationX, RotationY, RotationZ, RotationW),
                          FVector(Translation.X, Translation.Y, Translation.Z),
                          FVector(Scale3D.X, Scale3D.Y, Scale3D.Z));
    }

    bool operator==(const FTransform3f& O) const
    {
        return RotationX == O.RotationX && RotationY == O.RotationY && RotationZ == O.RotationZ &&
               RotationW == O.RotationW && Translation == O.Translation && Scale3D == O.Scale3D;
    }
    bool operator!=(const FTransform3f& O) const { return !(*this == O); }
};
