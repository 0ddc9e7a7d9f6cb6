#include "SetPieces/RBLSetPieceContent.h"

#include "Physics/PhysicsModule.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include <string>

// The door kit's meshes: each leaf hangs from its hinge at Y 0 and stands on Z 0, 5 cm thick along
// X; a "B" leaf reaches toward -Y (the other side of a pair), every other one toward +Y. Openings
// are left where the kit's "glass" puts the pane. Materials carry the colour; trim is darker by its
// vertex colour.
namespace
{
constexpr const char* Folder = "/Game/RBL/Meshes/Doors/";

const FColor Body(255, 255, 255, 255);
const FColor Trim(150, 150, 150, 255);
const FColor Dark(90, 90, 95, 255);

std::string MeshPath(const char* Name)
{
    return std::string(Folder) + Name + "." + Name;
}

UMaterial* Paint(const char* Name, const FLinearColor& Color)
{
    UMaterial* Material =
        FAssetRegistry::CreateAsset<UMaterial>("/Game/RBL/Materials/Doors/" + std::string(Name) + "." + Name);
    if (Material)
    {
        Material->BlendMode = BLEND_Opaque;
        Material->ShadingModel = MSM_DefaultLit;
        Material->SetVectorParameterDefault("Color", Color);
        Material->SetScalarParameterDefault("Variation", 0.08f);
    }
    return Material;
}

// A box from (Y0, Z0) to (Y1, Z1) across the leaf, X from -Depth/2 to Depth/2 (flipped to -Y for a
// "B" leaf).
struct FLeafBuilder
{
    FMeshBuilder Builder;
    double Sign = 1.0;

    void Box(double Y0, double Z0, double Y1, double Z1, double Depth, const FColor& Color, double X = 0.0)
    {
        const double A = Sign * Y0;
        const double B = Sign * Y1;
        Builder.SetColor(Color).AddBoxMinMax(FVector(X - Depth / 2.0, std::min(A, B), Z0),
                                             FVector(X + Depth / 2.0, std::max(A, B), Z1));
    }
};

void Write(const char* Name, FLeafBuilder& Leaf, UMaterial* Material, int32_t Chunks)
{
    const std::string Path = MeshPath(Name);
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(Path);
    if (!Mesh)
    {
        return;
    }
    Leaf.Builder.WriteTo(*Mesh);
    Mesh->StaticMaterials[0].MaterialInterface = Material;
    if (Chunks > 0)
    {
        FPhysicsModule::RegisterBreakableMesh(Path, Chunks);
    }
}

// A panelled wooden leaf 100 x 210 with its glass opening at 20..80 across and 117.6..180.6 up.
void DoorLeaf(const char* Name, double Sign, UMaterial* Wood)
{
    FLeafBuilder L;
    L.Sign = Sign;
    L.Box(0.0, 0.0, 100.0, 117.6, 5.0, Body);
    L.Box(0.0, 180.6, 100.0, 210.0, 5.0, Body);
    L.Box(0.0, 117.6, 20.0, 180.6, 5.0, Body);
    L.Box(80.0, 117.6, 100.0, 180.6, 5.0, Body);
    for (const double X : {2.9, -2.9})
    {
        L.Box(14.0, 14.0, 86.0, 54.0, 0.8, Trim, X);
        L.Box(14.0, 64.0, 86.0, 104.0, 0.8, Trim, X);
    }
    L.Box(88.0, 96.0, 94.0, 112.0, 3.0, Dark, 4.0);
    Write(Name, L, Wood, 10);
}

void StairDoor(UMaterial* Steel)
{
    FLeafBuilder L;
    L.Box(0.0, 0.0, 100.0, 126.0, 5.0, Body);
    L.Box(0.0, 168.0, 100.0, 210.0, 5.0, Body);
    L.Box(0.0, 126.0, 56.0, 168.0, 5.0, Body);
    L.Box(84.0, 126.0, 100.0, 168.0, 5.0, Body);
    L.Box(10.0, 96.0, 90.0, 104.0, 3.0, Dark, 4.0); // the push bar
    L.Box(4.0, 2.0, 96.0, 24.0, 0.8, Trim, 2.9);    // the kick plate
    Write("SM_RBL_StairDoor", L, Steel, 10);
}

void GateLeaf(UMaterial* Iron)
{
    FLeafBuilder L;
    L.Box(0.0, 0.0, 100.0, 10.0, 5.0, Body);
    L.Box(0.0, 95.0, 100.0, 105.0, 5.0, Body);
    L.Box(0.0, 190.0, 100.0, 200.0, 5.0, Body);
    L.Box(0.0, 10.0, 6.0, 190.0, 5.0, Body);
    L.Box(94.0, 10.0, 100.0, 190.0, 5.0, Body);
    for (double Y = 16.0; Y < 94.0; Y += 13.0)
    {
        L.Box(Y - 1.5, 10.0, Y + 1.5, 190.0, 3.0, Trim);
    }
    Write("SM_RBL_GateLeaf", L, Iron, 0);
    // Two break pieces, half a leaf wide and a quarter high about their centres.
    for (int32_t P = 0; P < 2; ++P)
    {
        FLeafBuilder Piece;
        Piece.Box(-25.0, -25.0 + 20.0 * P, 25.0, -20.0 + 20.0 * P, 5.0, Body);
        for (const double Y : {-18.0, -5.0, 8.0, 21.0})
        {
            Piece.Box(Y - 1.5, -25.0, Y + 1.5, 25.0, 3.0, Trim);
        }
        Write(P == 0 ? "SM_RBL_GatePiece_0" : "SM_RBL_GatePiece_1", Piece, Iron, 0);
    }
}

void LiftLeaf(const char* Name, double Sign, UMaterial* Steel)
{
    FLeafBuilder L;
    L.Sign = Sign;
    L.Box(0.0, 0.0, 100.0, 220.0, 5.0, Body);
    L.Box(0.0, 96.0, 100.0, 104.0, 5.6, Dark);
    L.Box(94.0, 0.0, 100.0, 220.0, 5.4, Trim);
    Write(Name, L, Steel, 10);
}

void RollerCurtain(UMaterial* Steel)
{
    FLeafBuilder L;
    for (int32_t S = 0; S < 10; ++S)
    {
        L.Box(0.0, S * 10.0 + 0.6, 100.0, S * 10.0 + 9.4, 4.0, Body);
        L.Box(0.0, S * 10.0 + 9.4, 100.0, S * 10.0 + 10.6, 2.5, Dark);
    }
    L.Box(0.0, 0.0, 100.0, 4.0, 6.0, Trim);
    Write("SM_RBL_RollerCurtain", L, Steel, 10);
}
} // namespace

void RBLRegisterDoorKitContent()
{
    UMaterial* Wood = Paint("MI_RBL_DoorWood", FLinearColor(0.36f, 0.2f, 0.09f, 1.f));
    UMaterial* Stair = Paint("MI_RBL_StairDoorPaint", FLinearColor(0.42f, 0.08f, 0.05f, 1.f));
    UMaterial* Iron = Paint("MI_RBL_GateIron", FLinearColor(0.08f, 0.14f, 0.09f, 1.f));
    UMaterial* Steel = Paint("MI_RBL_LiftSteel", FLinearColor(0.56f, 0.58f, 0.61f, 1.f));
    UMaterial* Shutter = Paint("MI_RBL_ShutterSteel", FLinearColor(0.44f, 0.47f, 0.51f, 1.f));
    DoorLeaf("SM_RBL_DoorLeaf", 1.0, Wood);
    DoorLeaf("SM_RBL_DoorLeafB", -1.0, Wood);
    StairDoor(Stair);
    GateLeaf(Iron);
    LiftLeaf("SM_RBL_LiftLeaf", 1.0, Steel);
    LiftLeaf("SM_RBL_LiftLeafB", -1.0, Steel);
    RollerCurtain(Shutter);
}
