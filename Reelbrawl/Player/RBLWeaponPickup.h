#pragma once

#include "Player/RBLWeapon.h"
#include "SceneFlow/RBLSceneActor.h"

#include "Core/Transform.h"
#include "Core/Vector.h"

// An item lying in the scene that the lead can take into a hand: a gun, blade, club, throwable,
// explosive or tool. Pooled items (drops of the cast, the throw pool) stay hidden until used.
class ARBLWeaponPickup : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLWeaponPickup();

    static void DeclareProperties(UClass& Class);

    // Whether a hand may take the item now; false until items can be held.
    bool CanBeGrabbed() const;
    // The visible item's centre; the zero vector until items have models.
    FVector GetItemLocation() const;
    // Puts the item into play as a loose drop of Kind at Start, moving with Velocity until it
    // rests on FloorZ. Loose items are built with the item actor: until then a drop stays out of play.
    void Drop(ERBLWeapon Kind, const FTransform& Start, const FVector& Velocity, float FloorZ);

    ERBLWeapon WeaponType = ERBLWeapon::Rifle;
    bool bIsDrop = false; // a pooled item that stays hidden until it is put into play

    // ---- runtime state ----
    bool bHeld = false;       // taken into a hand or spent
    bool bDropInPlay = false; // a drop item that has been put into play
    bool bTumbling = false;   // loose flight or settling
};
