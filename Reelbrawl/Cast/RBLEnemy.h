#pragma once

#include "Cast/RBLGunSpec.h"
#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/Name.h"
#include "World/WeakObjectPtr.h"

#include "Core/Vector.h"

class ARBLWeaponPickup;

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

    ERBLWeapon WeaponType = ERBLWeapon::None;
    bool bVIP = false;      // the VIP: the take is won when the VIPs are down
    bool bCivilian = false; // a bystander: never a threat
    // The enemy's hidden drop item, set at scene start.
    TWeakObjectPtr<ARBLWeaponPickup> DropPickup;

    // ---- runtime state ----
    bool bAlive = true;
    bool bOutOfFight = false; // disarmed and kneeling, or tased
    bool bShutOut = false;    // held off stage by the entrance logic of a generated location
    bool bTurncoat = false;   // turned by the TURNCOAT run item
};
