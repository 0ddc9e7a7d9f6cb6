#pragma once

#include "SceneFlow/RBLSceneActor.h"

class UStaticMeshComponent;

// Asset paths of the barrel.
namespace RBLBarrelAssets
{
inline constexpr const char* DrumMesh = "/Game/RBL/Meshes/Props/SM_RBL_Drum.SM_RBL_Drum";
inline constexpr const char* BarrelMesh = "/Game/RBL/Meshes/SM_RBL_Barrel.SM_RBL_Barrel";
inline constexpr const char* CylinderMesh = "/Engine/BasicShapes/Cylinder.Cylinder";
inline constexpr const char* RedMaterial = "/Game/RBL/Materials/MI_RBL_ClapRed.MI_RBL_ClapRed";
inline constexpr const char* IvoryMaterial = "/Game/RBL/Materials/MI_RBL_ClapIvory.MI_RBL_ClapIvory";
} // namespace RBLBarrelAssets

// An explosive barrel of the set: the drum (the root, solid, "BlockAll") and, on the fallback
// cylinder only, a band 12 cm up. The blast, the fuse and the take reset come with the barrel's
// own behaviour.
class ARBLBarrel : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLBarrel();

    // A bullet, blade or thrown item hit: the barrel explodes. Until barrels explode: nothing.
    void TakeHit();
    // Lights the fuse (unless exploded, cut or already burning). Until barrels explode: the fuse
    // is only noted in FuseSeconds.
    void ArmFuse(float Seconds);

    UStaticMeshComponent* Drum = nullptr;
    UStaticMeshComponent* Band = nullptr;

    bool bExploded = false;   // has exploded in the current take
    float FuseSeconds = -1.f; // the lit fuse; -1 none
};
