#include "SetPieces/RBLBarrel.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

namespace
{
struct FBarrelAssets
{
    UStaticMesh* Drum = nullptr;
    bool bFallback = false; // the drum is the engine cylinder
    UMaterialInterface* Red = nullptr;
    UMaterialInterface* Ivory = nullptr;
};

// Looked up once per process: the drum, else the barrel mesh, else the engine cylinder in red.
const FBarrelAssets& GetBarrelAssets()
{
    static const FBarrelAssets Assets = []
    {
        FBarrelAssets A;
        A.Drum = FAssetRegistry::Find<UStaticMesh>(RBLBarrelAssets::DrumMesh);
        if (!A.Drum)
        {
            A.Drum = FAssetRegistry::Find<UStaticMesh>(RBLBarrelAssets::BarrelMesh);
        }
        if (!A.Drum)
        {
            A.Drum = FAssetRegistry::Find<UStaticMesh>(RBLBarrelAssets::CylinderMesh);
            A.bFallback = A.Drum != nullptr;
        }
        A.Red = FAssetRegistry::Find<UMaterialInterface>(RBLBarrelAssets::RedMaterial);
        A.Ivory = FAssetRegistry::Find<UMaterialInterface>(RBLBarrelAssets::IvoryMaterial);
        return A;
    }();
    return Assets;
}
} // namespace

ARBLBarrel::ARBLBarrel()
{
    const FBarrelAssets& Assets = GetBarrelAssets();
    Drum = CreateDefaultSubobject<UStaticMeshComponent>("Drum");
    SetRootComponent(Drum);
    Drum->SetStaticMesh(Assets.Drum);
    if (Assets.bFallback && Assets.Red)
    {
        Drum->SetMaterial(0, Assets.Red);
    }
    Drum->SetRelativeScale3D(FVector(0.58, 0.58, 0.88));
    Drum->SetMobility(EComponentMobility::Movable);
    Drum->SetCollisionProfileName(FName("BlockAll"));
    Drum->SetCastShadow(false);

    Band = CreateDefaultSubobject<UStaticMeshComponent>("Band");
    Band->SetupAttachment(Drum);
    if (Assets.bFallback)
    {
        Band->SetStaticMesh(Assets.Drum);
    }
    Band->SetRelativeLocation(FVector(0.0, 0.0, 12.0));
    Band->SetRelativeScale3D(FVector(1.03, 1.03, 0.2));
    Band->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Band->SetCastShadow(false);
    if (Assets.Ivory)
    {
        Band->SetMaterial(0, Assets.Ivory);
    }
}

void ARBLBarrel::TakeHit() {}

void ARBLBarrel::ArmFuse(float Seconds)
{
    if (!bExploded && !bCut && FuseSeconds < 0.f)
    {
        FuseSeconds = Seconds;
    }
}
