#include "Player/RBLShellPool.h"

#include "World/SceneComponent.h"

ARBLShellPool::ARBLShellPool()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void ARBLShellPool::Eject(const FVector& Location, const FVector& Velocity, bool bRifle, float FloorZ)
{
    (void)Location;
    (void)Velocity;
    (void)bRifle;
    (void)FloorZ;
}

void ARBLShellPool::ResetShells() {}
