#include "Player/RBLWeaponPickup.h"

#include "World/SceneComponent.h"

ARBLWeaponPickup::ARBLWeaponPickup()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    // A placed item starts cut from the scene unless the level or the spawner says otherwise.
    bCuttable = true;
    bStartsCut = true;
}

void ARBLWeaponPickup::DeclareProperties(UClass& Class)
{
    Class.AddProperty("WeaponType", &ARBLWeaponPickup::WeaponType);
    Class.AddProperty("bIsDrop", &ARBLWeaponPickup::bIsDrop);
}

bool ARBLWeaponPickup::CanBeGrabbed() const
{
    return false;
}

FVector ARBLWeaponPickup::GetItemLocation() const
{
    return FVector::ZeroVector;
}

void ARBLWeaponPickup::Drop(ERBLWeapon Kind, const FTransform& Start, const FVector& Velocity, float FloorZ)
{
    (void)Kind;
    (void)Start;
    (void)Velocity;
    (void)FloorZ;
}
