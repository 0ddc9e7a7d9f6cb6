#include "SetPieces/RBLSliceDebris.h"

#include "Render/ProceduralMeshComponent.h"

ARBLSliceDebris::ARBLSliceDebris()
{
    Mesh = CreateDefaultSubobject<UProceduralMeshComponent>("Mesh");
    SetRootComponent(Mesh);
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = false;
}
