#include "SetPieces/RBLSetPieceStandIns.h"

#include "SetPieces/RBLBarrel.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <cmath>

namespace
{
// Returns null when the registry gives no material. RegisterDrum passes the result on to its mesh,
// while the other callers want only the registration and ignore it.
UMaterial* MakeLitMaterial(const char* Path, const FLinearColor& Color, float Variation)
{
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(Path);
    if (!Material)
    {
        return nullptr;
    }
    Material->BlendMode = BLEND_Opaque;
    Material->ShadingModel = MSM_DefaultLit;
    Material->SetVectorParameterDefault("Color", Color);
    Material->SetScalarParameterDefault("Variation", Variation);
    return Material;
}

// A steel drum of 50 cm radius and 100 cm height about its centre (the engine cylinder's size):
// red paint, two rolling hoops, a grey lid with its bung.
void RegisterDrum()
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(RBLBarrelAssets::DrumMesh);
    if (!Mesh)
    {
        return;
    }
    const FColor Paint(255, 255, 255, 255); // the drum material's red
    const FColor Hoop(150, 150, 150, 255);
    const FColor Lid(120, 120, 125, 255);
    FMeshBuilder B;
    // The painted body stops 2 cm short of each end, leaving room for the bottom rim and the lid
    // to bring the drum to exactly 100 cm.
    B.SetColor(Paint).AddCylinder(FVector(0.0, 0.0, -48.0), FVector(0.0, 0.0, 48.0), 50.0, 24);
    for (const double Z : {-17.0, 17.0})
    {
        // At a radius of 51.5 the hoops stand 1.5 cm proud of the body, so their sides don't
        // coincide with the paint.
        B.SetColor(Hoop).AddCylinder(FVector(0.0, 0.0, Z - 2.0), FVector(0.0, 0.0, Z + 2.0), 51.5, 24);
    }
    B.SetColor(Hoop).AddCylinder(FVector(0.0, 0.0, -50.0), FVector(0.0, 0.0, -48.0), 51.0, 24);
    B.SetColor(Lid).AddCylinder(FVector(0.0, 0.0, 48.0), FVector(0.0, 0.0, 50.0), 51.0, 24);
    // The bung sits off centre on the lid and rises to 52.5, above the collision hull, which ends
    // at 50.
    B.SetColor(Hoop).AddCylinder(FVector(22.0, 14.0, 50.0), FVector(22.0, 14.0, 52.5), 5.0, 10);
    B.WriteTo(*Mesh);
    UMaterial* Material = MakeLitMaterial("/Game/RBL/Materials/Props/MI_RBL_DrumPaint.MI_RBL_DrumPaint",
                                          FLinearColor(0.55f, 0.05f, 0.03f, 1.f), 0.12f);
    // Assigned after WriteTo, because slot 0 must exist before it can be indexed.
    Mesh->StaticMaterials[0].MaterialInterface = Material;
    // Collision: the drum's outline as one convex prism.
    FKConvexElem Hull;
    // Sixteen steps of 22.5 degrees with a bottom and a top point each give 32 vertices. The
    // hull's corners lie on the 50 cm radius, and its flat sides come in to about 49 cm midway
    // between them.
    for (int32_t I = 0; I < 16; ++I)
    {
        const double A = I * 2.0 * 3.14159265358979 / 16.0;
        for (const double Z : {-50.0, 50.0})
        {
            Hull.VertexData.push_back(FVector(50.0 * std::cos(A), 50.0 * std::sin(A), Z));
        }
    }
    // Replaces the whole list instead of appending, so the mesh ends up with exactly one hull. The
    // change is marked last, once geometry, material and collision are all in place.
    Mesh->AggGeom.ConvexElems.assign(1, Hull);
    Mesh->MarkDataChanged();
}
} // namespace

void RBLRegisterSetPieceStandIns()
{
    RegisterDrum();
    MakeLitMaterial(RBLBarrelAssets::RedMaterial, FLinearColor(0.6f, 0.04f, 0.03f, 1.f), 0.08f);
    MakeLitMaterial(RBLBarrelAssets::IvoryMaterial, FLinearColor(0.8f, 0.74f, 0.6f, 1.f), 0.06f);

    // Colours are linear values from 0 to 1. The variation runs from 0.03 for the car paint to
    // 0.25 for the crate and the roofing.
    MakeLitMaterial(RBLStageMaterials::Floor, FLinearColor(0.16f, 0.15f, 0.14f, 1.f), 0.22f);
    MakeLitMaterial(RBLStageMaterials::Backdrop, FLinearColor(0.22f, 0.28f, 0.34f, 1.f), 0.1f);
    MakeLitMaterial(RBLStageMaterials::Crate, FLinearColor(0.42f, 0.26f, 0.12f, 1.f), 0.25f);
    MakeLitMaterial(RBLStageMaterials::Table, FLinearColor(0.24f, 0.13f, 0.07f, 1.f), 0.2f);
    // The scene stages: light walls behind the cast's dark marker suits, mid-tone floors.
    MakeLitMaterial(RBLStageMaterials::Concrete, FLinearColor(0.27f, 0.26f, 0.24f, 1.f), 0.2f);
    MakeLitMaterial(RBLStageMaterials::Plaster, FLinearColor(0.52f, 0.47f, 0.4f, 1.f), 0.08f);
    MakeLitMaterial(RBLStageMaterials::Brick, FLinearColor(0.42f, 0.2f, 0.13f, 1.f), 0.18f);
    MakeLitMaterial(RBLStageMaterials::Boards, FLinearColor(0.22f, 0.14f, 0.09f, 1.f), 0.2f);
    MakeLitMaterial(RBLStageMaterials::Cladding, FLinearColor(0.42f, 0.46f, 0.47f, 1.f), 0.05f);
    MakeLitMaterial(RBLStageMaterials::Roofing, FLinearColor(0.22f, 0.21f, 0.2f, 1.f), 0.25f);
    MakeLitMaterial(RBLStageMaterials::Asphalt, FLinearColor(0.1f, 0.1f, 0.105f, 1.f), 0.18f);
    MakeLitMaterial(RBLStageMaterials::Sand, FLinearColor(0.55f, 0.46f, 0.32f, 1.f), 0.15f);
    MakeLitMaterial(RBLStageMaterials::CarPaint, FLinearColor(0.05f, 0.06f, 0.09f, 1.f), 0.03f);
    // Built by hand because MakeLitMaterial makes opaque materials and sets no Opacity.
    if (UMaterial* Glass = FAssetRegistry::CreateAsset<UMaterial>(RBLStageMaterials::Glass))
    {
        Glass->BlendMode = BLEND_Translucent;
        Glass->ShadingModel = MSM_DefaultLit;
        Glass->SetVectorParameterDefault("Color", FLinearColor(0.6f, 0.8f, 0.9f, 1.f));
        Glass->SetScalarParameterDefault("Opacity", 0.3f);
    }
}
