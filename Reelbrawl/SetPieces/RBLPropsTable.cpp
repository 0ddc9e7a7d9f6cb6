/*
 * Builds the table in two layers: one cube scaled to the full depth, length and height, which does
 * the colliding, and a row of mesh tiles without collision that gives the look. The cube is
 * spawned first either way. Whether the table mesh loads with a usable size then decides if the
 * cube stays visible as plain wood or is hidden under the tiles.
 */
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLSetPieceAssets.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/Parse.h"

#include <algorithm>
#include <cmath>

namespace
{
// The spawn gets rotation and location only; the scale is set on the finished actor. AlwaysSpawn
// matters because the tiles are placed inside the collider box, where an overlap test could turn
// them away.
AStaticMeshActor* SpawnMeshActor(UWorld& World, const FTransform& Transform, UStaticMesh* Mesh)
{
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    AStaticMeshActor* Actor = World.SpawnActor<AStaticMeshActor>(
        StaticClass<AStaticMeshActor>(), FTransform(Transform.GetRotation(), Transform.GetLocation()), Params);
    if (!Actor)
    {
        return nullptr;
    }
    Actor->SetActorScale3D(Transform.GetScale3D());
    UStaticMeshComponent* Component = Actor->GetStaticMeshComponent();
    Component->SetMobility(EComponentMobility::Movable);
    Component->SetStaticMesh(Mesh);
    return Actor;
}
} // namespace

void RBLSpawnPropsTable(UWorld* World, const FTransform& Transform, float Depth, float Length, float Height)
{
    // Written as !(x > 0) so that a NaN size is turned away along with zero and negative ones.
    if (!World || !(Depth > 0.f) || !(Length > 0.f) || !(Height > 0.f))
    {
        return;
    }
    UStaticMesh* Table = FParse::Param(FCommandLine::Get(), "RBLPlainTables")
                             ? nullptr
                             : LoadObject<UStaticMesh>(nullptr, RBLSetPieceAssets::PropsTableMesh);
    const FBox Box = Table ? Table->GetBoundingBox() : FBox(FVector::ZeroVector, FVector::ZeroVector);
    const FVector Size = Box.GetSize();

    // The engine cube is 100 cm wide about its centre, so it is raised by half the height and
    // scaled by size / 100: a 90 cm tall table has its centre at 45 and a Z scale of 0.9.
    const FTransform BodyTransform(Transform.GetRotation(),
                                   Transform.TransformPosition(FVector(0.0, 0.0, Height / 2.0)),
                                   FVector(Depth / 100.0, Length / 100.0, Height / 100.0));
    AStaticMeshActor* Body =
        SpawnMeshActor(*World, BodyTransform, LoadObject<UStaticMesh>(nullptr, RBLSetPieceAssets::Cube));
    // Without a mesh the size is zero, so this also guards the divisions by Size below.
    if (!Table || Size.X < 1.0 || Size.Y < 1.0 || Size.Z < 1.0)
    {
        if (Body)
        {
            Body->GetStaticMeshComponent()->SetMaterial(
                0, LoadObject<UMaterialInterface>(nullptr, RBLSetPieceAssets::DojoWood));
        }
        return;
    }
    if (Body)
    {
        // The box stays as the table's collider under the tiles.
        Body->SetActorHiddenInGame(true);
    }

    const bool bAlongY = Size.Y > Size.X;
    const double Long = bAlongY ? Size.Y : Size.X;
    // Rounds to the nearest whole number of tiles, at least one, then stretches them to fit: a 250
    // cm table with a 100 cm mesh gets floor(2.5 + 0.5) = 3 tiles of 83.3 cm, centred at -83.3, 0
    // and 83.3.
    const int32_t Count = std::max(1, static_cast<int32_t>(std::floor(Length / Long + 0.5)));
    const double TileLength = static_cast<double>(Length) / Count;
    const FVector TileScale = bAlongY ? FVector(Depth / Size.X, TileLength / Size.Y, Height / Size.Z)
                                      : FVector(TileLength / Size.X, Depth / Size.Y, Height / Size.Z);
    // Scale applies before rotation, so a mesh that is long in X is stretched along its own X and
    // then turned 90 degrees onto the table's Y.
    const FQuat Turn = bAlongY ? FQuat::Identity : FQuat(FVector(0.0, 0.0, 1.0), 3.14159265358979323846 / 2.0);
    const FQuat TileRotation = Transform.GetRotation() * Turn;
    const FVector Pivot((Box.Min.X + Box.Max.X) / 2.0, (Box.Min.Y + Box.Max.Y) / 2.0, Box.Min.Z);
    // Where the mesh's bottom centre ends up after scale and rotation. Subtracting it puts that
    // point on the tile's spot, wherever the mesh has its origin.
    const FVector PivotOffset = TileRotation.RotateVector(Pivot * TileScale);
    for (int32_t K = 0; K < Count; ++K)
    {
        const FVector At = Transform.TransformPosition(FVector(0.0, (K + 0.5) * TileLength - Length / 2.0, 0.0));
        if (AStaticMeshActor* Tile =
                SpawnMeshActor(*World, FTransform(TileRotation, At - PivotOffset, TileScale), Table))
        {
            Tile->GetStaticMeshComponent()->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        }
    }
}
