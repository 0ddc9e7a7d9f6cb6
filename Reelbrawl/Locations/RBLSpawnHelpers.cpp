/*
 * Gives the actors of a generated set one shared way to be named, spawned and stripped of
 * collision. The mesh spawner takes its parameters from the same helper that other spawners can
 * call directly, and it leaves collision as the new actor has it, so a caller that wants none
 * disables it afterwards.
 */
#include "Locations/RBLSpawnHelpers.h"

#include "World/PrimitiveComponent.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/StringUtil.h"

FActorSpawnParameters RBLMakeSpawnParams(const std::string& Name, bool bDeferConstruction)
{
    FActorSpawnParameters Params;
    Params.Name = FName(Name);
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    Params.bDeferConstruction = bDeferConstruction;
    return Params;
}

void RBLDisableCollision(UPrimitiveComponent* Component)
{
    if (!Component)
    {
        return;
    }
    Component->SetCollisionProfileName("OverlapAll");
    Component->SetCollisionProfileName("NoCollision");
    Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
}

AStaticMeshActor* RBLSpawnStaticMeshActor(UWorld& World, const std::string& Name, const FTransform& Transform,
                                          UStaticMesh* Mesh, UMaterialInterface* Material)
{
    AStaticMeshActor* Actor =
        World.SpawnActor<AStaticMeshActor>(StaticClass<AStaticMeshActor>(), Transform, RBLMakeSpawnParams(Name, false));
    if (!Actor)
    {
        return nullptr;
    }
    UStaticMeshComponent* Component = Actor->GetStaticMeshComponent();
    // Mobility is set before the mesh because Unreal refuses a run-time mesh change on a component
    // with static mobility.
    Component->SetMobility(EComponentMobility::Movable);
    Component->SetStaticMesh(Mesh);
    // A null Material leaves the mesh's own materials showing.
    if (Material)
    {
        Component->SetMaterial(0, Material);
    }
    Component->SetCastShadow(false);
    return Actor;
}

std::string RBLSetupPrefix(int32_t Location, int32_t Setup)
{
    // Location 0 with setup 2 gives "Gen_L1_S3_".
    return FStringUtil::Printf("Gen_L%d_S%d_", Location + 1, Setup + 1);
}
