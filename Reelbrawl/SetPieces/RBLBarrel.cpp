#include "SetPieces/RBLBarrel.h"

#include "World/SceneComponent.h"

ARBLBarrel::ARBLBarrel()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

void ARBLBarrel::TakeHit() {}
