#pragma once

// The scene's own records of bodies, joints and their shapes, and the units shared by the scene's
// source files (BulletScene.cpp: bodies and joints; BulletSceneStep.cpp: the step;
// BulletSceneQueries.cpp: traces, sweeps and overlaps).

#include "BulletScene.h"
#include "ConvexHull.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr float ToM = 0.01f;               // cm -> m
constexpr float ToCm = 100.f;              // m -> cm
constexpr float Density = 0.001f;          // kg per cm3
constexpr float DepenetrationSlop = 0.1f;  // cm of penetration below which the cap is not applied
constexpr float PenetrationReport = 0.01f; // cm: a sweep starting deeper than this starts penetrating

inline btTransform ScaleTransform(const btTransform& T, float S)
{
    return btTransform(T.getBasis(), T.getOrigin() * S);
}
} // namespace

// A shape as placed in its body frame, scale applied, kept in cm for the exact queries.
struct FBakedShape
{
    EBulletShape Kind = EBulletShape::Box;
    btTransform Local = btTransform::getIdentity();
    btVector3 HalfExtent{0, 0, 0};
    float Radius = 0.f;
    float HalfHeight = 0.f;
    FConvexHull Hull;                                  // convex only, in the shape frame (identity local)
    btTransform InBullet = btTransform::getIdentity(); // the shape frame in the Bullet frame (cm)
    bool bInBulletFrame = false;                       // InBullet is the identity
    std::int32_t Item = -1;
    float Volume = 0.f;
    btVector3 Centroid{0, 0, 0}; // body frame
};

struct FBulletScene::FBody
{
    FBulletBodyId Id = 0;
    FBulletBodyDesc Desc;
    std::vector<FBakedShape> Baked;
    btTransform ComOffset = btTransform::getIdentity(); // cm, body frame -> Bullet frame
    float ComputedMass = 1.f;
    btVector3 LocalMin{0, 0, 0};
    btVector3 LocalMax{0, 0, 0};
    std::unique_ptr<btCollisionShape> Shape;
    std::unique_ptr<btConvexShape> SweepShape; // thinner, for continuous collision (single shapes)
    std::vector<std::unique_ptr<btCollisionShape>> Children;
    std::vector<std::int32_t> ChildItems;
    std::unique_ptr<btRigidBody> Rigid;
    bool bInWorld = false;
    btVector3 FrameForce{0, 0, 0};  // N
    btVector3 FrameTorque{0, 0, 0}; // N m
    btVector3 PreStepPosition{0, 0, 0};
    btVector3 PreStepVelocity{0, 0, 0};
    float StillTime = 0.f;
    bool bTouching = false;
    std::int32_t PushIndex = -1; // its entry in the depenetration pass's list, while that pass runs
    std::vector<FBulletJointId> Joints;
    std::uint32_t JointDepth = 0; // joints between this body and the root of its figure

    bool IsSimulating() const { return Desc.bSimulate && (Desc.Filter.CollisionEnabled & 2) && bInWorld; }
    bool HasQuery() const { return (Desc.Filter.CollisionEnabled & 1) != 0 && bInWorld; }
    float Mass() const { return Desc.MassKg > 0.f ? Desc.MassKg : ComputedMass; }
};

struct FBulletScene::FJoint
{
    FBulletJointId Id = 0;
    FBulletJointDesc Desc;
    std::unique_ptr<FBulletRagdollJoint> Constraint;
    bool bInWorld = false;
};
