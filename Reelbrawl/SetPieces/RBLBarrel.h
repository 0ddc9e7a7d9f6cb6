#pragma once

#include "SceneFlow/RBLSceneActor.h"

class UParticleSystem;
class UParticleSystemComponent;
class USoundBase;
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

// The exploding barrel of a set: the director adds it in the edit (a placed barrel starts cut) and
// drags it next to trouble. A hit sets it off at once; a nearby blast lights its fuse, so barrels
// set each other off one after another. The barrel only plays its blast, 40 cm above its base, and
// hands it to the game mode's blast handler, which does the damage. It explodes at most once per
// take and is whole again after the take reset; a cut barrel, or one out of play, never goes off.
class ARBLBarrel : public ARBLSceneActor
{
public:
    using Super = ARBLSceneActor;

    ARBLBarrel();

    static void DeclareProperties(UClass& Class);

    void Tick(float DeltaSeconds) override;
    void ResetToHome() override;
    void SetSceneActive(bool bActive) override;

    // A round, blade, thrown item or blow: the barrel explodes.
    void TakeHit();
    // The blast: once per take, never while cut or out of play.
    void Explode();
    // Lights the fuse for Seconds (scene time); a running fuse is never shortened or restarted.
    void ArmFuse(float Seconds);

    UStaticMeshComponent* Drum = nullptr; // root
    UStaticMeshComponent* Band = nullptr; // only on the fallback cylinder
    UParticleSystemComponent* BlastFX = nullptr;
    float BlastRadius = 420.f; // cm, handed to the blast handler
    UParticleSystem* BlastTemplate = nullptr;
    USoundBase* BlastSound = nullptr;

    bool bExploded = false; // has exploded in the current take
    float FuseTime = -1.f;  // s until a pending fuse fires; -1 none
};
