#pragma once

#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Box.h"
#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UPrimitiveComponent;
class USkeletalMesh;
class USkeletalMeshComponent;
class UStaticMesh;
class UStaticMeshComponent;
struct FCollisionShape;
struct FHitResult;

// The sniper bolt's state that travels with a dropped gun, so the hand that takes it again finds
// the bolt where it was left.
struct FRBLBoltState
{
    bool bBoltDue = false;
    bool bBoltBack = false;
    float BoltPull = 0.f; // 0 home .. 1 fully back
};

// One weapon or item of the set: it lies on a table or the floor, the lead pulls it into a hand,
// throws or drops it, and it flies, sticks, explodes or tumbles to rest. An editable set piece: the
// director can cut, restore and move it, and every take starts with it back at home. The same class
// serves the items placed in the level or laid out by the armoury, the hidden drop of each enemy's
// weapon, the game mode's throw pool and the lead's dropped guns. A hand never carries the actor:
// taking an item hides it and the hand shows its own model of the kind.
//
// The item moves itself on scaled time (registered with the time subsystem by the base): thrown
// flight by line traces, loose tumbling by sphere sweeps and a seeded random stream, so the same
// throw or drop repeats exactly in every take. No physics bodies. Units: cm, cm/s, degrees, s.
class ARBLWeaponPickup : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLWeaponPickup();

    static void DeclareProperties(UClass& Class);

    void BeginPlay() override;
    void Tick(float DeltaSeconds) override;
    void ResetToHome() override;
    // Shown only when active, not held or spent, and (for a pooled drop) put into play; a held item
    // or a drop out of play stays hidden in the director's edit view too.
    void SetSceneActive(bool bActive) override;

    // ---- showing and queries ----
    // Shows the kind's gun or item model and recomputes the bounds; a kind outside the table
    // (Count and above) is refused and nothing changes.
    void SetWeapon(ERBLWeapon Kind);
    // Not while held, cut, a drop not in play, thrown, armed, or an arrow.
    bool CanBeGrabbed() const;
    // The centre of the shown model's world bounds.
    FVector GetItemLocation() const;
    // World seconds since the item came to rest; -1 while armed or when it is not at rest.
    float GetSecondsAtRest() const;
    void SetHighlighted(bool bOn);

    // ---- taking and spending ----
    void TakeIntoHand();
    // Ends a loose tumble (the grab beam takes over); thrown flight is left alone.
    void StopTumble();
    // Exploded, broken or fallen out of the world: hidden and out of play until the reset.
    void Consume();
    // An armed item goes off (live play only, not held, not cut).
    void Detonate();

    // ---- dropping, throwing and what a throw meets ----
    // Falls loose from At with Velocity onto FloorZ, tumbling from a seeded spin. False (nothing
    // changed) for a kind outside the table.
    bool Drop(ERBLWeapon Kind, const FTransform& At, const FVector& InVelocity, float InFloorZ);
    // Flies as a thrown item; explosives arm. False (nothing changed) for a kind outside the table.
    bool Launch(ERBLWeapon Kind, const FTransform& At, const FVector& InVelocity, float InFloorZ);
    // Bounces off a surface with the given normal.
    void Deflect(const FVector& Normal);
    // The tip goes 6 cm into the surface at Point along Direction; not attached.
    void StickInto(const FVector& Point, const FVector& Direction);
    // A satchel lies flat on the surface (Direction is its normal); other kinds stick in. With a
    // component the item is attached to it at Bone.
    void StickToSurface(UPrimitiveComponent* Component, FName Bone, const FVector& Point, const FVector& Direction);
    // Every motion flag off, the velocity zero, at rest from now.
    void StopMoving();

    // ---- loose tumbling and settling ----
    void StartTumble(const FVector& InSpin, bool bInRecordRest);
    void TickTumble(float Dt);
    void TickSettle(float Dt, FVector Center, FQuat Rotation);
    // A sphere sweep (a line for radius 0) that passes through enemies, pawns and other items.
    bool SweepLoose(const FVector& Start, const FVector& End, float Radius, FHitResult& OutHit);
    // The same sweep with any shape, unturned.
    bool SweepLooseShape(const FVector& Start, const FVector& End, const FCollisionShape& Shape, FHitResult& OutHit);
    // The floor under Center within 1.6 HalfHeight + 3 cm; false without one or on a steep slope.
    bool FindFloor(const FVector& Center, float HalfHeight, FVector& OutPoint, FVector& OutNormal);
    void ComputeLocalBounds();
    FVector GetBoundsCentre() const;
    float GetRestHalfHeight() const;
    // The rotation that lays the item on the flat side nearer the floor of normal N.
    FQuat ComputeRestRotation(const FQuat& Q, const FVector& N) const;
    // The actor placed so that the bounds' centre lies at Point with rotation Q.
    void PlaceBoundsCentre(const FVector& Point, const FQuat& Q);
    // Lying where it is put, the item drops straight down, keeping its turn, onto what lies under
    // the middle of its footprint (nothing when something holds it up already or nothing is under
    // it). True when it moved. Pooled drops, held, thrown and tumbling items are left alone.
    bool SettleOnSupport();
    // A falling gun clatters (at most every 0.07 s, impacts of 45 cm/s or more).
    void ClatterOnImpact(const FVector& Point, float ImpactSpeed);

    // ---- reflected properties ----
    USkeletalMeshComponent* Mesh = nullptr; // root; shows a gun model
    UStaticMeshComponent* Item = nullptr;   // shows an item model at its grip transform
    ERBLWeapon WeaponType = ERBLWeapon::Rifle;
    bool bIsDrop = false;                  // a pooled item that stays hidden until it is put into play
    std::vector<USkeletalMesh*> GunMeshes; // 24, by kind
    std::vector<UStaticMesh*> ItemMeshes;  // 24, by kind

    // ---- runtime state ----
    FRBLBoltState BoltState; // a dropped gun's bolt, carried to the hand that takes it again
    bool bArmed = false;
    float FuseSeconds = -1.f; // -1: no fuse
    bool bHeld = false;       // taken into a hand or spent
    bool bDropInPlay = false; // a drop item that has been put into play
    bool bTumbling = false;   // loose flight or settling
    bool bThrown = false;     // thrown ballistic flight
    bool bHighlighted = false;
    FVector Velocity = FVector::ZeroVector; // cm/s
    FVector Spin = FVector::ZeroVector;     // world axis times degrees per second
    FBox LocalBounds;                       // actor space
    int32_t ThinAxis = 2;                   // 0, 1 or 2: the thinnest side of LocalBounds
    bool bSettling = false;
    bool bResting = false;
    bool bRecordRest = false;
    bool bNoFloor = false;
    bool bFloorFound = false;
    FVector FloorNormal = FVector(0.0, 0.0, 1.0);
    float RideHeight = 0.f;
    float RollRate = 0.f; // degrees per second about the floor normal
    float StartHeight = 0.f;
    float TumbleSeconds = 0.f;
    float ClatterSeconds = 1.f;
    float RestCheckSeconds = 0.f;
    int32_t Bounces = 0;
    int32_t StuckCount = 0;
    FRandomStream Stream;
    std::vector<TWeakObjectPtr<AActor>> IgnoredActors;
    float FloorZ = 0.f; // floor height given by whoever threw or dropped the item
    float LandingHeight = 0.f;
    float FlightSeconds = 0.f;
    float Reach = 0.f;      // cm the item model reaches forward of its grip
    double RestTime = -1.0; // world seconds when it came to rest, was taken or spent; -1 unset

private:
    void TickThrown(float Dt);
    void ClearOverlay();
    // Seconds of the world's game clock (0 without a world).
    double Now() const;
};

// The seed of a loose item's tumble: the integer nearest to 3x + 7y + 13z + 17vx + 29vy (halves
// upward), saturated to the int32 range.
int32_t RBLTumbleSeed(const FVector& Location, const FVector& Velocity);
