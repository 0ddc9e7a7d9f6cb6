#pragma once

#include "BulletJoint.h"
#include "BulletWorld.h"
#include "ConvexHull.h"

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The Bullet side of the physics layer, free of world types. Everything here is in centimetres,
// seconds and kilograms; Bullet itself runs in metres (its tolerances are tuned for them), and this
// class converts at its edge. Bodies are addressed by ids with a generation, so a stale id reads as
// "no body". Collision is filtered by object types and per-channel responses the way the game's
// engine does it: two bodies touch only when each blocks the other's object type.

using FBulletBodyId = std::uint64_t;
using FBulletJointId = std::uint64_t;

enum class EBulletShape : std::uint8_t
{
    Box,
    Sphere,
    Capsule, // along local Z; HalfHeight includes the caps
    Convex,  // hull of Points
};

struct FBulletShapeDesc
{
    EBulletShape Kind = EBulletShape::Box;
    btVector3 HalfExtent{50.f, 50.f, 50.f};         // cm
    float Radius = 50.f;                            // cm
    float HalfHeight = 50.f;                        // cm
    std::vector<btVector3> Points;                  // cm, body space before scale
    btTransform Local = btTransform::getIdentity(); // in body space before scale (cm)
    std::int32_t Item = -1;                         // reported by hits: instance or chunk index
};

// Response values match ECollisionResponse: 0 ignore, 1 overlap, 2 block.
struct FBulletFilter
{
    std::uint8_t CollisionEnabled = 3; // 0 none, 1 query only, 2 physics only, 3 query and physics
    std::uint8_t ObjectType = 0;
    std::array<std::uint8_t, 32> Responses{};
    FBulletFilter() { Responses.fill(2); }
};

struct FBulletBodyDesc
{
    std::vector<FBulletShapeDesc> Shapes;
    btTransform Transform = btTransform::getIdentity(); // world, cm, without scale
    btVector3 Scale{1.f, 1.f, 1.f};
    FBulletFilter Filter;
    bool bSimulate = false;
    bool bGravity = true;
    float MassKg = 0.f;          // 0: from the volume at 1 g/cm3
    float LinearDamping = 0.01f; // 1/s, velocity *= 1 / (1 + c dt) per step
    float AngularDamping = 0.0f;
    float MaxDepenetrationVelocity = -1.f; // cm/s; negative: no cap
    std::uint8_t Surface = 0;
    std::uint64_t IgnoreGroup = 0;    // bodies sharing a non-zero group never touch each other
    const void* Owner = nullptr;      // the component
    const void* OwnerActor = nullptr; // the component's actor
    std::string BoneName;
    std::int32_t BoneIndex = -1;
};

// One joint between two bodies: a ball joint whose frame is given in each body's frame (cm; X the
// twist axis), with angular limits in radians on the twist and on the Y and Z parts of the swing (see
// FBulletRagdollJoint), measured from the pose in which the two frames coincide.
struct FBulletJointDesc
{
    FBulletBodyId Parent = 0;
    FBulletBodyId Child = 0;
    btTransform FrameInParent = btTransform::getIdentity();
    btTransform FrameInChild = btTransform::getIdentity();
    btVector3 AngularLower{-0.5f, -0.5f, -0.5f};
    btVector3 AngularUpper{0.5f, 0.5f, 0.5f};
};

// What a query looks for. Channel queries use the trace channel and the query's own responses to object
// types (the stricter of the two wins); object queries take every body whose type is in the mask.
struct FBulletQuery
{
    bool bObjectQuery = false;
    std::uint8_t Channel = 0;
    std::array<std::uint8_t, 32> QueryResponses{};
    std::uint32_t ObjectTypeMask = 0;
    bool bMulti = false;
    bool bFindInitialOverlaps = true; // report bodies the query starts inside
    bool bIgnoreTouches = false;
    bool bIgnoreBlocks = false;
    std::vector<const void*> IgnoredOwners;
    std::vector<const void*> IgnoredActors;
    FBulletQuery() { QueryResponses.fill(2); }
};

struct FBulletHit
{
    FBulletBodyId Body = 0;
    float Time = 1.f;            // fraction along the query
    btVector3 Location{0, 0, 0}; // the query shape's centre at the hit (the point for rays)
    btVector3 ImpactPoint{0, 0, 0};
    btVector3 Normal{0, 0, 0};
    btVector3 ImpactNormal{0, 0, 0};
    bool bBlocking = false;
    bool bStartPenetrating = false;
    float PenetrationDepth = 0.f;
    std::int32_t Item = -1;
};

struct FBulletQueryShape
{
    EBulletShape Kind = EBulletShape::Sphere; // Convex is not a query shape
    btVector3 HalfExtent{0, 0, 0};
    float Radius = 0.f;
    float HalfHeight = 0.f;
    bool IsLine() const;
};

class FBulletScene
{
public:
    FBulletScene();
    ~FBulletScene();
    FBulletScene(const FBulletScene&) = delete;
    FBulletScene& operator=(const FBulletScene&) = delete;

    // ---- bodies ----
    FBulletBodyId CreateBody(const FBulletBodyDesc& Desc);
    void DestroyBody(FBulletBodyId Id);
    bool IsValid(FBulletBodyId Id) const;

    std::uint8_t GetSurface(FBulletBodyId Id) const;

    // World transform of the body frame (cm). A move keeps the velocities and updates the bounds at
    // once, so queries see it.
    btTransform GetTransform(FBulletBodyId Id) const;
    void SetTransform(FBulletBodyId Id, const btTransform& Transform);
    btVector3 GetScale(FBulletBodyId Id) const;

    void SetFilter(FBulletBodyId Id, const FBulletFilter& Filter);

    // ---- rigid body state ----
    void SetSimulate(FBulletBodyId Id, bool bSimulate);
    bool IsSimulating(FBulletBodyId Id) const; // simulated now: flag set and physics collision on
    // Grows whenever a body enters or leaves the world or its simulate flag changes: while it holds,
    // no body's IsSimulating has changed.
    std::uint64_t GetSimulationVersion() const { return SimulationVersion; }
    void SetMass(FBulletBodyId Id, float MassKg); // <= 0 back to the computed mass
    float GetMass(FBulletBodyId Id) const;
    void SetDamping(FBulletBodyId Id, float Linear, float Angular);
    float GetLinearDamping(FBulletBodyId Id) const;
    float GetAngularDamping(FBulletBodyId Id) const;
    void SetGravityEnabled(FBulletBodyId Id, bool bEnabled);
    bool IsGravityEnabled(FBulletBodyId Id) const;
    void SetMaxDepenetrationVelocity(FBulletBodyId Id, float CmPerSecond); // negative: no cap
    float GetMaxDepenetrationVelocity(FBulletBodyId Id) const;

    // Velocities of the body frame's origin (cm/s) and angular (rad/s).
    btVector3 GetLinearVelocity(FBulletBodyId Id) const;
    btVector3 GetAngularVelocity(FBulletBodyId Id) const;
    btVector3 GetVelocityAtPoint(FBulletBodyId Id, const btVector3& WorldPoint) const;
    void SetLinearVelocity(FBulletBodyId Id, const btVector3& V);
    void SetAngularVelocity(FBulletBodyId Id, const btVector3& W);
    btVector3 GetCenterOfMass(FBulletBodyId Id) const;

    // Impulses act at once (kg cm/s, or cm/s with bVelChange); forces and accelerations act over the
    // next Step and are then cleared.
    void AddImpulse(FBulletBodyId Id, const btVector3& Impulse, bool bVelChange);
    void AddImpulseAtLocation(FBulletBodyId Id, const btVector3& Impulse, const btVector3& WorldPoint);
    void AddAngularImpulse(FBulletBodyId Id, const btVector3& Impulse, bool bVelChange);
    void AddForce(FBulletBodyId Id, const btVector3& Force, bool bAccelChange);
    void AddForceAtLocation(FBulletBodyId Id, const btVector3& Force, const btVector3& WorldPoint);

    void Wake(FBulletBodyId Id);
    void Sleep(FBulletBodyId Id); // velocities zeroed
    bool IsAwake(FBulletBodyId Id) const;
    // Asleep, or moving slower than the sleep thresholds for AtRestSeconds.
    bool IsAtRest(FBulletBodyId Id) const;

    // ---- joints ----
    FBulletJointId CreateJoint(const FBulletJointDesc& Desc);
    void DestroyJoint(FBulletJointId Id);

    // ---- stepping ----
    void SetGravityZ(float CmPerSecond2);
    float GetGravityZ() const { return GravityZ; }
    // Advances by DeltaSeconds in equal sub-steps no longer than MaxSubstep.
    void Step(float DeltaSeconds);

    // ---- queries (cm) ----
    // Hits sorted by time. Single queries return at most one blocking hit; multi channel queries return
    // the overlaps before the first block and that block; multi object queries return every hit.
    bool LineTrace(const btVector3& Start, const btVector3& End, const FBulletQuery& Query,
                   std::vector<FBulletHit>& OutHits) const;
    bool Sweep(const FBulletQueryShape& Shape, const btQuaternion& Rotation, const btVector3& Start,
               const btVector3& End, const FBulletQuery& Query, std::vector<FBulletHit>& OutHits) const;
    // Every body the shape overlaps (one entry per body and item); bAny stops at the first.
    bool Overlap(const FBulletQueryShape& Shape, const btTransform& Pose, const FBulletQuery& Query, bool bAny,
                 std::vector<FBulletHit>& OutHits) const;

    struct FBody;
    struct FJoint;
    // A node of the flat query tree.
    struct FQueryNode
    {
        btVector3 Min;
        btVector3 Max;
        std::int32_t First = 0; // leaves: first item; inner nodes: right child (left is the next node)
        std::int32_t Count = 0; // items in a leaf, 0 for an inner node
    };

    static constexpr float SleepLinear = 6.f;   // cm/s
    static constexpr float SleepAngular = 0.6f; // rad/s
    static constexpr float AtRestSeconds = 0.5f;

private:
    FBody* Find(FBulletBodyId Id);
    const FBody* Find(FBulletBodyId Id) const;
    void BuildShape(FBody& B);
    void UpdateMassProps(FBody& B);
    void AddToWorld(FBody& B);
    void RemoveFromWorld(FBody& B);
    void RefreshInWorld(FBody& B);
    void AfterSubstep(float H);
    void OptimizeTrees() const;
    void PrepareQueryTree() const;
    // The pushes of one depenetration pass: a body and the sum of its contact normals.
    struct FPush
    {
        FBody* Body;
        btVector3 Normal;
    };
    void ClampDepenetration(float H);
    std::uint8_t ResponseFor(const FBody& B, const FBulletQuery& Q) const; // 0 none, 1 overlap, 2 block
    void FinishHits(std::vector<FBulletHit>& Hits, const FBulletQuery& Query) const;
    // Game code's numbers are checked at this boundary so that no NaN or infinity reaches Bullet:
    // a change of velocity, impulse, force or torque whose result is not finite is undone.
    template <class F> void ChangeMotion(FBody& B, const char* What, F&& Change);
    void RefuseNonFinite(const FBody& B, const char* What);
    void WarnNonFinite(const char* What, const std::string* BoneName);

    friend struct FBulletPairFilter;
    friend struct FBulletRayCallback;
    friend struct FBulletSweepCallback;
    friend struct FBulletContactCallback;

    std::unique_ptr<btCollisionAlgorithmCreateFunc> CapsuleBoxFunc;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> BoxCapsuleFunc;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> HullBoxFunc;
    std::unique_ptr<btCollisionAlgorithmCreateFunc> BoxHullFunc;
    std::unique_ptr<btDefaultCollisionConfiguration> Config;
    std::unique_ptr<btCollisionDispatcher> Dispatcher;
    std::unique_ptr<btDbvtBroadphase> Broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> Solver;
    std::unique_ptr<FBulletDynamicsWorld> World;
    std::unique_ptr<btOverlapFilterCallback> PairFilter;

    std::vector<std::unique_ptr<FBody>> Slots;
    std::vector<std::uint32_t> Generations;
    std::vector<std::uint32_t> FreeSlots;
    std::size_t RefusedInputs = 0; // only the first is logged
    FConvexHullCache HullCache;
    std::vector<std::unique_ptr<FJoint>> JointSlots;
    std::vector<std::uint32_t> JointGenerations;
    std::vector<std::uint32_t> FreeJointSlots;
    std::uint64_t SimulationVersion = 0;
    std::vector<FPush> ScratchPushes; // kept to spare allocations
    int NextSerial = 0; // creation order of bodies and joints: the order contacts and joints are solved in

    float GravityZ = -980.f;
    float MaxSubstep = 1.f / 60.f;
    FBulletJointContext JointContext;
    mutable int TreeLeaves[2] = {-1, -1};

    // A flat tree over the bodies that answer queries, for line traces: rebuilt when that set changes,
    // refitted when bodies have moved.
    mutable std::vector<FQueryNode> QueryNodes;
    mutable std::vector<const FBody*> QueryItems;
    mutable bool bQueryTreeStale = true;
    mutable bool bQueryTreeMoved = true;
    friend struct FQueryTreeBuilder;
};
