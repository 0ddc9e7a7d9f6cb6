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
// twist axis, and the limits (degrees, within +-175) are measured from the reference pose by the
// right-hand rule: X is the twist about the child's X, Y and Z are the parts of the swing (the shortest
// turn that carries the parent's X onto the child's, as a rotation vector) about Y and Z. For small
// turns these are the turns about X, Y and Z. Asset data, shared by every mesh component that uses it.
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
};
