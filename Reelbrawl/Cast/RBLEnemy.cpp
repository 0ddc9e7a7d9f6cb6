#include "Cast/RBLEnemy.h"

#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLWeaponPickup.h"

#include "World/SceneComponent.h"
#include "World/World.h"

ARBLEnemy::ARBLEnemy()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void ARBLEnemy::DeclareProperties(UClass& Class)
{
    Class.AddProperty("WeaponType", &ARBLEnemy::WeaponType);
    Class.AddProperty("bVIP", &ARBLEnemy::bVIP);
    Class.AddProperty("bCivilian", &ARBLEnemy::bCivilian);
    Class.AddProperty("bSeated", &ARBLEnemy::bSeated);
}

void ARBLEnemy::ResetToHome()
{
    bAlive = true;
    bOutOfFight = false;
    bShutOut = false;
    Super::ResetToHome();
}

bool ARBLEnemy::IsActiveHostile() const
{
    return bAlive && !bCut && !bOutOfFight && !bCivilian && !bShutOut && !bTurncoat;
}

bool ARBLEnemy::IsBodyMoving() const
{
    return false;
}

FVector ARBLEnemy::GetPelvisLocation() const
{
    const USceneComponent* Root = GetRootComponent();
    return Root ? Root->GetComponentLocation() : FVector::ZeroVector;
}

void ARBLEnemy::Die(const FVector& Direction, float Strength, FName Bone, bool bWeaponToLead, float Lift,
                    bool bReportBystander)
{
    (void)Direction;
    (void)Strength;
    (void)Bone;
    (void)bWeaponToLead;
    (void)Lift;
    (void)bReportBystander;
    bAlive = false;
    bOutOfFight = false;
    if (UWorld* World = GetWorld())
    {
        if (ARBLGameMode* GameMode = World->GetAuthGameMode<ARBLGameMode>())
        {
            GameMode->NotifyEnemyKilled(this);
        }
    }
}

bool ARBLEnemy::TakeBulletHit(int32_t Damage, const FHitResult& Hit, const FVector& Direction, ARBLEnemy* Shooter)
{
    (void)Damage;
    (void)Hit;
    (void)Direction;
    (void)Shooter;
    return false;
}

void ARBLEnemy::ApplyBlast(const FVector& Origin, float Strength)
{
    (void)Origin;
    (void)Strength;
}
