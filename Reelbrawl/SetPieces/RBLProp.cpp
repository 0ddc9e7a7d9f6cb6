#include "SetPieces/RBLProp.h"

#include "World/StaticMeshComponent.h"

ARBLProp::ARBLProp()
{
    Mesh = CreateDefaultSubobject<UStaticMeshComponent>("Mesh");
    SetRootComponent(Mesh);
}

void ARBLProp::DeclareProperties(UClass& Class)
{
    Class.AddProperty("bBreakable", &ARBLProp::bBreakable);
    Class.AddProperty("bCastFiresThrough", &ARBLProp::bCastFiresThrough);
}

bool ARBLProp::TakeHit(const FHitResult& Hit, const FVector& Direction)
{
    (void)Hit;
    (void)Direction;
    return bBroken;
}

UParticleSystem* ARBLProp::GetImpactFX() const
{
    return nullptr;
}
