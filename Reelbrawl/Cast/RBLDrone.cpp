#include "Cast/RBLDrone.h"

#include "World/SceneComponent.h"

ARBLDrone::ARBLDrone()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    DisplayName = "Attack quadcopter";
    EditHint = "Two hits. Shoot it before it reaches you, or cut it from the scene.";
    bCuttable = true;
    bMovable = true;
}

void ARBLDrone::ResetToHome()
{
    bFlying = true;
    Super::ResetToHome();
}

void ARBLDrone::TakeHits(int32_t Hits)
{
    (void)Hits;
}
