#include "SetPieces/RBLDoor.h"

#include "World/SceneComponent.h"

ARBLDoor::ARBLDoor()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

bool ARBLDoor::IsPaneComponent(const UPrimitiveComponent* Component) const
{
    (void)Component;
    return false;
}

bool ARBLDoor::HitPane(UPrimitiveComponent* Component, const FVector& ImpactPoint, const FVector& Direction)
{
    (void)Component;
    (void)ImpactPoint;
    (void)Direction;
    return false;
}

void ARBLDoor::TakeHit(const FVector& Direction, int32_t Amount)
{
    (void)Direction;
    (void)Amount;
}
