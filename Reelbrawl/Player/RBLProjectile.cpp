#include "Player/RBLProjectile.h"

#include "World/SceneComponent.h"

ARBLProjectile::ARBLProjectile()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

bool ARBLProjectile::IsAvailable() const
{
    return false;
}

void ARBLProjectile::Fire(const FVector& Origin, const FVector& Direction, float Speed, int32_t Damage, AActor* Shooter,
                          bool bFromPlayer, bool bMissile, bool bSniperRound)
{
    (void)Origin;
    (void)Direction;
    (void)Speed;
    (void)Damage;
    (void)Shooter;
    (void)bFromPlayer;
    (void)bMissile;
    (void)bSniperRound;
}

void ARBLProjectile::Deactivate(bool bStopImpactFX)
{
    (void)bStopImpactFX;
}
