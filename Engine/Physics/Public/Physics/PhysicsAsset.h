#pragma once

#include "World/MeshTypes.h"
#include "World/Name.h"
#include "World/Object.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

// The ragdoll of a skeletal mesh: rigid bodies attached to bones and the joints between them.
// Shapes are in the bone's space (cm). Joints sit in the child bone's space: the frame's X axis is the
// twist axis, and the limits (degrees) are measured from the reference pose, about X (twist), Y and Z.
// Y must stay within +-90 degrees. Asset data, shared by every mesh component that uses it.
struct FPhysicsAssetBody
{
    FName BoneName;
    FKAggregateGeom AggGeom;
    float MassKg = 0.f; // 0: from the shapes' volume at 1 g/cm3
    float LinearDamping = 0.01f;
    float AngularDamping = 0.f;
};

struct FPhysicsAssetConstraint
{
    FName ChildBone;
    FName ParentBone;
    FTransform FrameInChild = FTransform::Identity;
    FVector AngularLower = FVector(-30.0, -30.0, -30.0); // degrees about X, Y, Z
    FVector AngularUpper = FVector(30.0, 30.0, 30.0);
};

class UPhysicsAsset : public UObject
{
public:
    using Super = UObject;

    std::vector<FPhysicsAssetBody> Bodies;
    std::vector<FPhysicsAssetConstraint> Constraints;

    // -1 when no body is attached to the bone.
    int32_t FindBodyIndex(FName BoneName) const;
    // -1 when no joint has the bone as its child.
    int32_t FindConstraintIndex(FName ChildBone) const;
};
