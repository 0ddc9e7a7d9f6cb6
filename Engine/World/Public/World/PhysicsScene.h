#pragma once

#include "World/EngineTypes.h"
#include "World/Name.h"
#include "World/PhysicsBodyHandle.h"
#include "World/PhysicsTypes.h"

#include "Core/Box.h"
#include "Core/Quat.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class UPrimitiveComponent;
class UWorld;

// The physics of one world, owned by the world and made by the factory the physics module registers.
// Units: cm, s, kg; angular values in radians. Gravity is -980 cm/s2 along Z unless set.
//
// Components own their bodies through this interface: the world creates a primitive component's
// physics state when the component is registered, tells the scene when its collision settings or its
// transform change, and destroys the state when the component goes. A primitive has one body (bone
// None); a skeletal mesh component has one body per bone of its physics asset; a fractured mesh one per
// fragment. The scene steps inside the world's physics step and writes simulated transforms back to the
// components (bone poses for skeletal meshes). Game thread only.
class IPhysicsScene
{
public:
    virtual ~IPhysicsScene() = default;

    // ---- component bodies ----
    // Builds the component's bodies from its shape and collision settings (replacing any it had).
    virtual void CreatePhysicsState(UPrimitiveComponent* Component) = 0;
    virtual void DestroyPhysicsState(UPrimitiveComponent* Component) = 0;
    // The shape changed (box extent, radius, mesh, instances, scale): bodies rebuilt, motion kept.
    virtual void UpdatePhysicsShape(UPrimitiveComponent* Component) = 0;
    // Collision enabled mode, object type or responses changed; takes effect at once.
    virtual void UpdateCollisionSettings(UPrimitiveComponent* Component) = 0;
    // The component moved. Bodies that do not simulate follow at once; simulating bodies are moved
    // along (velocities kept) only with a teleport, a whole ragdoll rigidly.
    virtual void UpdateBodyTransform(UPrimitiveComponent* Component, ETeleportType Teleport) = 0;

    // ---- stepping ----
    // Advances the simulation by DeltaSeconds (fixed sub-steps of at most 1/60 s) and writes the
    // results back. Forces and accelerations added since the last step act over this one.
    virtual void Step(float DeltaSeconds) = 0;
    virtual float GetGravityZ() const = 0;
    virtual void SetGravityZ(float GravityZ) = 0;

    // ---- traces and sweeps: true when a blocking hit was found; multi forms give the overlaps met
    // before the first block and that block, sorted by distance (object forms: every hit, none
    // blocking). Sweeps with a zero-extent shape are line traces. ----
    virtual bool LineTraceSingleByChannel(
        FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    virtual bool LineTraceMultiByChannel(
        std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    // Object forms return true when anything was hit.
    virtual bool LineTraceSingleByObjectType(
        FHitResult& OutHit, const FVector& Start, const FVector& End, const FCollisionObjectQueryParams& ObjectParams,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;
    virtual bool LineTraceMultiByObjectType(
        std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
        const FCollisionObjectQueryParams& ObjectParams,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;
    virtual bool SweepSingleByChannel(
        FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
        const FCollisionShape& Shape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    virtual bool SweepMultiByChannel(
        std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
        ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    virtual bool
    SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                            const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                            const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;
    virtual bool
    SweepMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
                           const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                           const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;

    // ---- overlaps at a pose. Multi forms: true when any blocking overlap; OutOverlaps lists blocking
    // and overlapping bodies (one entry per body and item). Any-tests: true on a block or an overlap;
    // blocking tests: true on a block only. ----
    virtual bool OverlapMultiByChannel(
        std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
        const FCollisionShape& Shape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    // True when anything was found.
    virtual bool
    OverlapMultiByObjectType(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                             const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                             const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;
    virtual bool OverlapAnyTestByChannel(
        const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    virtual bool OverlapBlockingTestByChannel(
        const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const = 0;
    virtual bool OverlapAnyTestByObjectType(
        const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
        const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const = 0;

    // ---- finding bodies ----
    // The body of a bone (skeletal meshes) or the component's body (BoneName None); invalid when none.
    // A skeletal mesh with BoneName None gives the body of its root-most bone.
    virtual FPhysicsBodyHandle FindBody(const UPrimitiveComponent* Component, FName BoneName = NAME_None) const = 0;
    // Every body of the component, in bone order for skeletal meshes.
    virtual void GetBodies(const UPrimitiveComponent* Component, std::vector<FPhysicsBodyHandle>& OutBodies) const = 0;
    virtual bool IsValidBody(FPhysicsBodyHandle Body) const = 0;
    // Null for an invalid handle.
    virtual FName GetBodyBoneName(FPhysicsBodyHandle Body) const = 0;

    // ---- body operations (nothing for an invalid handle) ----
    virtual bool IsSimulatingPhysics(FPhysicsBodyHandle Body) const = 0;
    // Simulates only while the component's collision includes physics.
    virtual void SetSimulatePhysics(FPhysicsBodyHandle Body, bool bSimulate) = 0;
    virtual float GetMass(FPhysicsBodyHandle Body) const = 0; // kg; 0 when invalid
    // bOverride false: back to the mass from the shape's volume (1 g/cm3).
    virtual void SetMassOverrideInKg(FPhysicsBodyHandle Body, float MassKg, bool bOverride = true) = 0;
    virtual float GetLinearDamping(FPhysicsBodyHandle Body) const = 0;
    virtual float GetAngularDamping(FPhysicsBodyHandle Body) const = 0;
    virtual void SetLinearDamping(FPhysicsBodyHandle Body, float Damping) = 0;  // 1/s
    virtual void SetAngularDamping(FPhysicsBodyHandle Body, float Damping) = 0; // 1/s

    // Velocity of the centre of mass (cm/s) and angular velocity (rad/s), world space.
    virtual FVector GetLinearVelocity(FPhysicsBodyHandle Body) const = 0;
    virtual FVector GetAngularVelocityInRadians(FPhysicsBodyHandle Body) const = 0;
    virtual FVector GetVelocityAtPoint(FPhysicsBodyHandle Body, const FVector& Point) const = 0;
    virtual void SetLinearVelocity(FPhysicsBodyHandle Body, const FVector& Velocity, bool bAddToCurrent = false) = 0;
    virtual void SetAngularVelocityInRadians(FPhysicsBodyHandle Body, const FVector& AngularVelocity,
                                             bool bAddToCurrent = false) = 0;

    // Impulses change the velocity at once: kg cm/s, or cm/s with bVelChange (mass ignored).
    virtual void AddImpulse(FPhysicsBodyHandle Body, const FVector& Impulse, bool bVelChange = false) = 0;
    virtual void AddImpulseAtLocation(FPhysicsBodyHandle Body, const FVector& Impulse, const FVector& Location) = 0;
    virtual void AddAngularImpulseInRadians(FPhysicsBodyHandle Body, const FVector& Impulse,
                                            bool bVelChange = false) = 0;
    // Forces act over the next step only: kg cm/s2, or cm/s2 with bAccelChange (an acceleration).
    virtual void AddForce(FPhysicsBodyHandle Body, const FVector& Force, bool bAccelChange = false) = 0;
    virtual void AddForceAtLocation(FPhysicsBodyHandle Body, const FVector& Force, const FVector& Location) = 0;
    // Pushes away from Origin when the body's centre lies within Radius; Strength falls off as given.
    virtual void AddRadialImpulse(FPhysicsBodyHandle Body, const FVector& Origin, float Radius, float Strength,
                                  ERadialImpulseFalloff Falloff, bool bVelChange = false) = 0;

    virtual bool IsGravityEnabled(FPhysicsBodyHandle Body) const = 0;
    virtual void SetEnableGravity(FPhysicsBodyHandle Body, bool bEnable) = 0;
    virtual void WakeBody(FPhysicsBodyHandle Body) = 0;
    // Velocities become zero.
    virtual void PutBodyToSleep(FPhysicsBodyHandle Body) = 0;
    virtual bool IsBodyAwake(FPhysicsBodyHandle Body) const = 0;
    // Asleep, not simulating, or slower than the sleep thresholds for half a second.
    virtual bool IsBodyAtRest(FPhysicsBodyHandle Body) const = 0;
    // The most speed (cm/s) at which the body is pushed out of what it penetrates; negative: no cap.
    virtual void SetMaxDepenetrationVelocity(FPhysicsBodyHandle Body, float MaxVelocity) = 0;
    virtual float GetMaxDepenetrationVelocity(FPhysicsBodyHandle Body) const = 0;

    // World transform of the body's frame (its bone, or its component); identity when invalid.
    virtual FTransform GetBodyTransform(FPhysicsBodyHandle Body) const = 0;
    // Moves the body at once, keeping its velocities (ResetPhysics zeroes them).
    virtual void SetBodyTransform(FPhysicsBodyHandle Body, const FTransform& Transform,
                                  ETeleportType Teleport = ETeleportType::TeleportPhysics) = 0;
    virtual FVector GetBodyCenterOfMass(FPhysicsBodyHandle Body) const = 0;

    virtual void SetPhysicsBlendWeight(FPhysicsBodyHandle Body, float Weight) = 0;

    // ---- skeletal helpers ----
    // Every body at the bone and below it (the bone's own body only with bIncludeSelf).
    virtual void SetAllBodiesBelowSimulatePhysics(UPrimitiveComponent* Component, FName BoneName, bool bSimulate,
                                                  bool bIncludeSelf = true) = 0;
    virtual void SetAllBodiesBelowPhysicsBlendWeight(UPrimitiveComponent* Component, FName BoneName, float Weight,
                                                     bool bIncludeSelf = true) = 0;
    // Moves every body of the component rigidly so that the component would stand at NewTransform
    // (velocities kept): a whole ragdoll teleported.
    virtual void TeleportBodies(UPrimitiveComponent* Component, const FTransform& NewComponentTransform) = 0;
};

// Makes the physics scene of a world; the physics module registers one at start-up.
using FPhysicsSceneFactory = std::function<std::unique_ptr<IPhysicsScene>(UWorld& World)>;
