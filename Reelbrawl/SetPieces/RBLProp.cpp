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
}
