/*
 * Declares the bookkeeping that ties engine components to bodies in a Bullet world, in both
 * directions. One map leads from a component to the ids of its bodies and joints, the other from a
 * body id back to its component and bone, so both have to change together whenever a body is made
 * or removed. Queries are turned into a Bullet query, run, and their hits turned back into engine
 * results. A step works on a cached list of components: the skeletal sync gathers per-body reads,
 * and the write-back uses those same reads afterwards, so that order is fixed.
 */
#pragma once

#include "BulletScene.h"

#include "World/PhysicsScene.h"
#include "World/WeakObjectPtr.h"

#include <unordered_map>
#include <vector>

// Pointers are all this header needs of the two component types. Code that passes them on as
// UPrimitiveComponent needs the full definitions, because the compiler can't convert an incomplete
// type to its base.
class UBlastMeshComponent;
class USkeletalMeshComponent;

// The physics scene of a world on Bullet: keeps, per primitive component, the bodies (and for
// skeletal meshes the joints) it made, translates queries to the Bullet scene and writes simulated
// transforms back to the components after each step.
class FPhysicsSceneBullet final : public IPhysicsScene
{
public:
    explicit FPhysicsSceneBullet(float InGravityZ);
    ~FPhysicsSceneBullet() override;

    void CreatePhysicsState(UPrimitiveComponent* Component) override;
    void DestroyPhysicsState(UPrimitiveComponent* Component) override;
    void UpdatePhysicsShape(UPrimitiveComponent* Component) override;
    void UpdateCollisionSettings(UPrimitiveComponent* Component) override;
    void UpdateBodyTransform(UPrimitiveComponent* Component, ETeleportType Teleport) override;

    void Step(float DeltaSeconds) override;
    // Gravity is held by the Bullet scene alone; with no second copy here, the getter and setter
    // can't drift apart.
    float GetGravityZ() const override { return Bullet.GetGravityZ(); }
    void SetGravityZ(float GravityZ) override { Bullet.SetGravityZ(GravityZ); }

    bool LineTraceSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                  ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                  const FCollisionResponseParams& ResponseParams) const override;
    bool LineTraceMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                 ECollisionChannel TraceChannel, const FCollisionQueryParams& Params,
                                 const FCollisionResponseParams& ResponseParams) const override;
    bool LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                     const FCollisionObjectQueryParams& ObjectParams,
                                     const FCollisionQueryParams& Params) const override;
    bool LineTraceMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                    const FCollisionObjectQueryParams& ObjectParams,
                                    const FCollisionQueryParams& Params) const override;
    bool SweepSingleByChannel(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                              ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                              const FCollisionQueryParams& Params,
                              const FCollisionResponseParams& ResponseParams) const override;
    bool SweepMultiByChannel(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                             const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                             const FCollisionQueryParams& Params,
                             const FCollisionResponseParams& ResponseParams) const override;
    bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                                 const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                 const FCollisionQueryParams& Params) const override;
    bool SweepMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                                const FCollisionShape& Shape, const FCollisionQueryParams& Params) const override;
    bool OverlapMultiByChannel(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                               ECollisionChannel TraceChannel, const FCollisionShape& Shape,
                               const FCollisionQueryParams& Params,
                               const FCollisionResponseParams& ResponseParams) const override;
    bool OverlapMultiByObjectType(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                  const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params) const override;
    // The test variants report only a yes or no. A caller that needs to know which components were
    // found has to use the multi overlaps.
    bool OverlapAnyTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                                 const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                 const FCollisionResponseParams& ResponseParams) const override;
    bool OverlapBlockingTestByChannel(const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
                                      const FCollisionShape& Shape, const FCollisionQueryParams& Params,
                                      const FCollisionResponseParams& ResponseParams) const override;
    bool OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot,
                                    const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                    const FCollisionQueryParams& Params) const override;

    FPhysicsBodyHandle FindBody(const UPrimitiveComponent* Component, FName BoneName) const override;
    void GetBodies(const UPrimitiveComponent* Component, std::vector<FPhysicsBodyHandle>& OutBodies) const override;
    // Handles are passed by value, so a copy kept by a caller doesn't change when its body goes
    // away. This is the way to ask before using a stored one.
    bool IsValidBody(FPhysicsBodyHandle Body) const override;
    FName GetBodyBoneName(FPhysicsBodyHandle Body) const override;

    bool IsSimulatingPhysics(FPhysicsBodyHandle Body) const override;
    void SetSimulatePhysics(FPhysicsBodyHandle Body, bool bSimulate) override;
    float GetMass(FPhysicsBodyHandle Body) const override;
    void SetMassOverrideInKg(FPhysicsBodyHandle Body, float MassKg, bool bOverride) override;
    float GetLinearDamping(FPhysicsBodyHandle Body) const override;
    float GetAngularDamping(FPhysicsBodyHandle Body) const override;
    void SetLinearDamping(FPhysicsBodyHandle Body, float Damping) override;
    void SetAngularDamping(FPhysicsBodyHandle Body, float Damping) override;
    FVector GetLinearVelocity(FPhysicsBodyHandle Body) const override;
    // Angular values cross this interface in radians; a caller holding degrees has to convert
    // first, for example 90 degrees per second to about 1.5708.
    FVector GetAngularVelocityInRadians(FPhysicsBodyHandle Body) const override;
    FVector GetVelocityAtPoint(FPhysicsBodyHandle Body, const FVector& Point) const override;
    void SetLinearVelocity(FPhysicsBodyHandle Body, const FVector& Velocity, bool bAddToCurrent) override;
    void SetAngularVelocityInRadians(FPhysicsBodyHandle Body, const FVector& AngularVelocity,
                                     bool bAddToCurrent) override;
    void AddImpulse(FPhysicsBodyHandle Body, const FVector& Impulse, bool bVelChange) override;
    void AddImpulseAtLocation(FPhysicsBodyHandle Body, const FVector& Impulse, const FVector& Location) override;
    void AddAngularImpulseInRadians(FPhysicsBodyHandle Body, const FVector& Impulse, bool bVelChange) override;
    void AddForce(FPhysicsBodyHandle Body, const FVector& Force, bool bAccelChange) override;
    void AddForceAtLocation(FPhysicsBodyHandle Body, const FVector& Force, const FVector& Location) override;
    void AddRadialImpulse(FPhysicsBodyHandle Body, const FVector& Origin, float Radius, float Strength,
                          ERadialImpulseFalloff Falloff, bool bVelChange) override;
    bool IsGravityEnabled(FPhysicsBodyHandle Body) const override;
    void SetEnableGravity(FPhysicsBodyHandle Body, bool bEnable) override;
    void WakeBody(FPhysicsBodyHandle Body) override;
    void PutBodyToSleep(FPhysicsBodyHandle Body) override;
    bool IsBodyAwake(FPhysicsBodyHandle Body) const override;
    bool IsBodyAtRest(FPhysicsBodyHandle Body) const override;
    void SetMaxDepenetrationVelocity(FPhysicsBodyHandle Body, float MaxVelocity) override;
    float GetMaxDepenetrationVelocity(FPhysicsBodyHandle Body) const override;
    FTransform GetBodyTransform(FPhysicsBodyHandle Body) const override;
    void SetBodyTransform(FPhysicsBodyHandle Body, const FTransform& Transform, ETeleportType Teleport) override;
    FVector GetBodyCenterOfMass(FPhysicsBodyHandle Body) const override;
    void SetPhysicsBlendWeight(FPhysicsBodyHandle Body, float Weight) override;

    void SetAllBodiesBelowSimulatePhysics(UPrimitiveComponent* Component, FName BoneName, bool bSimulate,
                                          bool bIncludeSelf) override;
    void SetAllBodiesBelowPhysicsBlendWeight(UPrimitiveComponent* Component, FName BoneName, float Weight,
                                             bool bIncludeSelf) override;
    // Takes the new transform of the component, not of a body, unlike SetBodyTransform, which
    // places one body by its own transform.
    void TeleportBodies(UPrimitiveComponent* Component, const FTransform& NewComponentTransform) override;

    // ---- fracture support (the destructible component builds its fragments through these) ----
    // A body for a set of chunks of Component's fracture asset, its frame at Frame (world, no scale).
    FPhysicsBodyHandle CreateChunkBody(UBlastMeshComponent* Component, int32_t ActorIndex,
                                       const std::vector<int32_t>& Chunks, const FTransform& Frame, bool bSimulate);
    // Needs the component as well as the handle because a body is listed twice, in the component's
    // state and in the scene-wide body map. An entry left in either would refer to a body that no
    // longer exists.
    void DestroyChunkBody(UBlastMeshComponent* Component, FPhysicsBodyHandle Body);

private:
    enum class EKind : uint8_t
    {
        Simple,
        Skeletal,
        Chunks,
    };
    // The way back from a body id to the engine side. The -1 defaults mean no bone and no fracture
    // actor, since 0 is a usable index for both.
    struct FBodyInfo
    {
        UPrimitiveComponent* Component = nullptr;
        FName BoneName;
        int32_t BoneIndex = -1;
        float BlendWeight = 0.f;
        int32_t ActorIndex = -1;
    };
    struct FComponentState
    {
        UPrimitiveComponent* Component = nullptr;
        // The raw pointer can't show that its object has been destroyed, while the weak one can be
        // tested for it.
        TWeakObjectPtr<UPrimitiveComponent> Weak;
        EKind Kind = EKind::Simple;
        std::vector<FBulletBodyId> Bodies;
        // A Bullet constraint refers to the rigid bodies it links, so a joint must not outlive the
        // bodies listed above.
        std::vector<FBulletJointId> Joints;
        FTransform LastTransform = FTransform::Identity;
        // Zero until a group is assigned: NextGroup starts at 1, so the first number handed out
        // already differs from this default.
        std::uint64_t Group = 0;
        // Skeletal write-back: the pose last written, and the root body's bone in the reference pose.
        std::vector<FTransform> WrittenPose;
        // Applying the inverse takes the bone's reference offset off again. With pure translation,
        // a bone 90 units up in the reference pose and now at 100 leaves 10.
        FTransform RootRefInverse = FTransform::Identity;
        // Parent-space offsets of the bones without a weighted body, valid while the pose is WrittenPose.
        std::vector<FTransform> LocalPose;
        // Flags for LocalPose. They have to be reset when the pose stops being WrittenPose, or
        // offsets from an older pose would be taken as current.
        std::vector<std::uint8_t> LocalValid;
    };

    // The pointer leads into the Components map. Insertions and rehashing don't move the elements
    // of an unordered_map, so it stays good until that component's own entry is erased.
    FComponentState* FindState(const UPrimitiveComponent* Component);
    const FComponentState* FindState(const UPrimitiveComponent* Component) const;
    FBulletBodyDesc MakeBaseDesc(UPrimitiveComponent* Component, const FComponentState& State) const;
    void CreateSimpleBody(UPrimitiveComponent* Component, FComponentState& State);
    void CreateSkeletalBodies(USkeletalMeshComponent* Component, FComponentState& State);
    // Works from the state alone, which lists both the bodies and the joints to remove, and so
    // doesn't need the component passed in.
    void DestroyBodies(FComponentState& State);
    // What the step reads of a skeletal component's body once: its bone, blend weight, whether it
    // has a record and whether it simulates.
    struct FBodyRead
    {
        // The defaults describe a body without a record: no bone, no weight, not known and not
        // simulating.
        int32_t Bone = -1;
        float BlendWeight = 0.f;
        bool bKnown = false;
        bool bSimulating = false;
    };
    struct FStepState
    {
        FComponentState* State = nullptr;
        // An index and not a pointer, because StepReads may reallocate while later components
        // append to it. With two skeletal components of 3 and 2 bodies, the first starts at 0 and
        // the second at 3, for 5 reads in all.
        std::size_t FirstRead = 0; // its bodies' reads in StepReads (skeletal components)
    };
    // Puts the kinematic bodies on their bones; with OutReads, appends one read per body.
    void SyncKinematicBones(FComponentState& State, std::vector<FBodyRead>* OutReads);
    // Reads: the component's body reads of this step (skeletal components).
    void WriteBack(FComponentState& State, const FBodyRead* Reads);

    // The channel and object queries differ only in how this description is built. Whether one hit
    // or several are wanted is settled here by bMulti, as Trace has no such argument.
    FBulletQuery MakeChannelQuery(ECollisionChannel Channel, const FCollisionQueryParams& Params,
                                  const FCollisionResponseParams& ResponseParams, bool bMulti) const;
    FBulletQuery MakeObjectQuery(const FCollisionObjectQueryParams& ObjectParams, const FCollisionQueryParams& Params,
                                 bool bMulti) const;
    void ToHitResults(const std::vector<FBulletHit>& Hits, const FVector& Start, const FVector& End,
                      const FCollisionQueryParams& Params, std::vector<FHitResult>& Out) const;
    void FillHit(const FBulletHit& Hit, const FVector& Start, const FVector& End, FHitResult& Out) const;
    void ToOverlapResults(const std::vector<FBulletHit>& Hits, const FCollisionQueryParams& Params,
                          std::vector<FOverlapResult>& Out) const;
    // Shared path for lines and shapes: Shape is a pointer, so a line trace can go without one.
    // Results arrive in a vector even for a single query, whose caller then has to take its one
    // hit out of it.
    bool Trace(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
               const FCollisionShape* Shape, const FBulletQuery& Query, const FCollisionQueryParams& Params) const;

    // Declared first, so it is constructed before the maps and destroyed after them.
    FBulletScene Bullet;
    std::unordered_map<const UPrimitiveComponent*, FComponentState> Components;
    // Keyed by body id, which therefore needs a std::hash and equality.
    std::unordered_map<FBulletBodyId, FBodyInfo> Bodies;
    std::uint64_t NextGroup = 1;
    // As a member and not a local, it is visible to calls that re-enter the scene while components
    // are being moved.
    bool bWritingBack = false;
    // Scratch for the skeletal write-back, kept to spare allocations.
    std::vector<float> ScratchWeight;
    // One set of buffers serves one skeletal component after another, so each use has to fill them
    // afresh and must not rely on what the previous component left.
    std::vector<FBulletBodyId> ScratchBodyOfBone;
    std::vector<FTransform> ScratchPose;
    // Holds pointers into the Components map, so its contents mean nothing once an entry they
    // refer to is erased.
    std::vector<FStepState> StepStates;
    std::vector<FBodyRead> StepReads;
    // The components a step may move, in the map's order (skeletal ones, and simple ones with a
    // simulating body), kept while neither the map nor any body's simulation changes.
    std::vector<FComponentState*> StepCandidates;
    // Has to change with each insertion into or removal from Components. A missed removal would
    // leave a dangling pointer in StepCandidates, and a missed insertion would leave the new
    // component out of the step.
    std::uint64_t ComponentsVersion = 0;
    // The ComponentsVersion for which the candidates were gathered. If that was 4 and the map has
    // since moved to 5, the list is stale. Starting with all bits set differs from the initial 0,
    // so the first comparison fails and the list gets built.
    std::uint64_t CandidatesVersion = ~std::uint64_t{0};
    // The same kind of stamp for changes in body simulation. Both stamps have to match before the
    // list can be reused, since a simple component joins or leaves it when its body starts or
    // stops simulating, with the map unchanged.
    std::uint64_t CandidatesSimulation = ~std::uint64_t{0};
};
