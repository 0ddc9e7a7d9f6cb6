#include "Takes/RBLTakeStandIns.h"

#include "Takes/RBLTakeAssetPaths.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/SkeletalMesh.h"

namespace
{
UMaterial* RegisterColor(const char* Path, const FLinearColor& Color)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (Material)
    {
        Material->SetVectorParameterDefault("Color", Color);
    }
    return Material;
}

void Dress(const char* MeshPath, UMaterialInterface* Material)
{
    USkeletalMesh* Mesh = FAssetRegistry::Find<USkeletalMesh>(MeshPath);
    if (!Mesh || !Material)
    {
        return;
    }
    for (FMeshMaterialSlot& Slot : Mesh->Materials)
    {
        Slot.MaterialInterface = Material;
    }
}
} // namespace

void RBLRegisterTakeStandIns()
{
    // The marker suits worn on the set are the cast's (RBLRegisterCastStandIns). The film: dark
    // tactical cloth for the cast, a muted blue coat for civilians.
    UMaterial* Cloth = RegisterColor(RBLTakeAssetPaths::CostumeCloth, FLinearColor(0.06f, 0.06f, 0.05f, 1.f));
    UMaterial* Civilian = RegisterColor(RBLTakeAssetPaths::CivilianCloth, FLinearColor(0.22f, 0.3f, 0.45f, 1.f));
    Dress(RBLTakeAssetPaths::CostumeMesh, Cloth);
    Dress(RBLTakeAssetPaths::CivilianMesh, Civilian);
}
