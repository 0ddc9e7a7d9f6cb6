#pragma once

#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "World/WeakObjectPtr.h"

class ARBLWeaponPickup;

// A member of the cast: gunman, brawler, boss, sniper, bystander, VIP or hostage taker.
class ARBLEnemy : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLEnemy();

    static void DeclareProperties(UClass& Class);

    ERBLWeapon WeaponType = ERBLWeapon::None;
    // The enemy's hidden drop item, set at scene start.
    TWeakObjectPtr<ARBLWeaponPickup> DropPickup;
};
