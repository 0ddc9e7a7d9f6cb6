#include "Cast/RBLEnemy.h"

#include "Player/RBLWeaponPickup.h"

#include "World/SceneComponent.h"

ARBLEnemy::ARBLEnemy()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void ARBLEnemy::DeclareProperties(UClass& Class)
{
    Class.AddProperty("WeaponType", &ARBLEnemy::WeaponType);
}
