#include "Takes/RBLLeadDouble.h"

#include "World/SceneComponent.h"

ARBLLeadDouble::ARBLLeadDouble()
{
    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
}

FVector ARBLLeadDouble::GetHeadLocation() const
{
    return FVector::ZeroVector;
}

void ARBLLeadDouble::SetShown(bool bShown)
{
    SetActorHiddenInGame(!bShown);
}
