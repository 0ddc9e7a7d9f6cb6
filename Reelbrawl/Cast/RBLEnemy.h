#pragma once

#include "Cast/RBLGunSpec.h"
#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

class ARBLWeaponPickup;
class USkeletalMeshComponent;
struct FHitResult;

// A member of the cast: gunman, brawler, boss, sniper, bystander, VIP or hostage taker. For now
// only the roles and the fight state the game mode's take logic reads; the body, its animation,
// damage and behaviour come with the cast.
class ARBLEnemy : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLEnemy();

    static void DeclareProperties(UClass& Class);

    // The firing parameters of a weapon kind (the one gun table); kinds without a row and values
    // outside the enumeration get the default row.
    static FRBLGunSpec GetGunSpec(ERBLWeapon Kind);

    // Back home for a take: alive again.
    void ResetToHome() override;

    // Alive, in the scene and fighting: not out of the fight, a civilian, shut out or a turncoat.
    bool IsActiveHostile() const;
    // The body is still in motion; false while no body is simulated.
    bool IsBodyMoving() const;
    // The pelvis while the body is a ragdoll, else the root's location (zero without a root).
    FVector GetPelvisLocation() const;
    // A death: out of the fight and no longer alive, and the game mode is told. The fall itself
    // (ragdoll, impulses, the weapon flung) is not built yet.
    void Die(const FVector& Direction, float Strength, FName Bone, bool bWeaponToLead, float Lift,
             bool bReportBystander);
    // A round's hit (Direction the unit flight direction; Shooter the enemy who fired it, null for
    // the lead's rounds). True when it struck flesh. Until the cast's damage is built: nothing, false.
    bool TakeBulletHit(int32_t Damage, const FHitResult& Hit, const FVector& Direction, ARBLEnemy* Shooter);
    // A blast from Origin. Until the cast's damage is built: nothing.
    void ApplyBlast(const FVector& Origin, float Strength);

    ERBLWeapon WeaponType = ERBLWeapon::None;
    bool bVIP = false;      // the VIP: the take is won when the VIPs are down
    bool bCivilian = false; // a bystander: never a threat
    bool bSeated = false;   // a seated figure: the cast's own rounds pass it
    // The enemy's hidden drop item, set at scene start.
    TWeakObjectPtr<ARBLWeaponPickup> DropPickup;
    // The body mesh (bones "head", "spine_03", "pelvis", ...); null until the cast has bodies.
    USkeletalMeshComponent* Body = nullptr;

    // ---- runtime state ----
    bool bAlive = true;
    bool bOutOfFight = false;     // disarmed and kneeling, or tased
    bool bShutOut = false;        // held off stage by the entrance logic of a generated location
    bool bTurncoat = false;       // turned by the TURNCOAT run item
    bool bWaitingToEnter = false; // off stage until its entrance lets it in
};
