/*
 * Builds a barrel from a drum, a band and a blast effect, and runs its single explosion per take.
 * A hit calls Explode directly, while ArmFuse starts a countdown that Tick runs down to the same
 * call. Explode marks the barrel as exploded, lets SetSceneActive hide the drum and drop its
 * collision, plays effect and sound, and passes the blast to the game mode. ResetToHome clears the
 * mark and the fuse for the next take.
 */
#include "SetPieces/RBLBarrel.h"

#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLSetPieceAssets.h"
#include "Takes/RBLRecordedSound.h"

#include "Audio/SoundBase.h"

#include "Render/ParticleSystem.h"
#include "Render/ParticleSystemComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInterface.h"
#include "World/PropertyJson.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

namespace
{
// A pointer stays null when its asset is not found. The constructor tests the materials and
// Explode tests the effect and the sound before using them.
struct FBarrelAssets
{
    UStaticMesh* Drum = nullptr;
    bool bFallback = false; // the drum is the engine cylinder
    UMaterialInterface* Red = nullptr;
    UMaterialInterface* Ivory = nullptr;
    UParticleSystem* Blast = nullptr;
    USoundBase* Boom = nullptr;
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
            // Set only if the cylinder was really found, since the flag also gives the band its
            // mesh and the drum its red material.
            A.bFallback = A.Drum != nullptr;
        }
        A.Red = FAssetRegistry::Find<UMaterialInterface>(RBLBarrelAssets::RedMaterial);
        A.Ivory = FAssetRegistry::Find<UMaterialInterface>(RBLBarrelAssets::IvoryMaterial);
        A.Blast = FAssetRegistry::Find<UParticleSystem>(RBLSetPieceAssets::FxExplosion);
        A.Boom = FAssetRegistry::Find<USoundBase>(RBLSetPieceAssets::Explosion);
        return A;
    }();
    return Assets;
}
} // namespace

ARBLBarrel::ARBLBarrel()
{
    const FBarrelAssets& Assets = GetBarrelAssets();
    bCuttable = true;
    bMovable = true;
    bFreeMove = true;
    bStartsCut = true;
    DisplayName = "Exploding Barrel";
    EditHint = "Add it, drag it next to trouble, shoot it";
    PrimaryActorTick.bCanEverTick = true;
    PrimaryActorTick.bStartWithTickEnabled = true;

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
    // With a real drum or barrel mesh the band gets no mesh and so draws nothing.
    if (Assets.bFallback)
    {
        Band->SetStaticMesh(Assets.Drum);
    }
    Band->SetRelativeLocation(FVector(0.0, 0.0, 12.0));
    // Relative to the drum, so the scales multiply: 1.03 * 0.58 is about 0.6 across, just wider
    // than the drum, and 0.2 * 0.88 is about 0.18 in height.
    Band->SetRelativeScale3D(FVector(1.03, 1.03, 0.2));
    Band->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Band->SetCastShadow(false);
    if (Assets.Ivory)
    {
        Band->SetMaterial(0, Assets.Ivory);
    }

    BlastTemplate = Assets.Blast;
    BlastSound = Assets.Boom;
    BlastFX = CreateDefaultSubobject<UParticleSystemComponent>("BlastFX");
    BlastFX->SetupAttachment(Drum);
    // Only the location follows the drum. Rotation and scale are absolute, so a turned barrel does
    // not tilt the blast and the drum's uneven scale does not squash it.
    BlastFX->SetAbsolute(false, true, true);
    BlastFX->SetAutoActivate(false);
    BlastFX->SetTemplate(BlastTemplate);
}

void ARBLBarrel::DeclareProperties(UClass& Class)
{
    Class.AddProperty("BlastRadius", &ARBLBarrel::BlastRadius);
}

void ARBLBarrel::TakeHit()
{
    Explode();
}

void ARBLBarrel::Explode()
{
    if (bExploded || bCut || !bInPlay)
    {
        return;
    }
    const FVector Point =
        (GetRootComponent() ? GetRootComponent()->GetComponentLocation() : FVector::ZeroVector) + FVector(0, 0, 40.0);
    // Must be set before the next call, which reads it to hide the drum and switch off its
    // collision. It also makes Explode return at once if the blast handler reaches this barrel
    // again.
    bExploded = true;
    SetSceneActive(true);
    if (BlastTemplate)
    {
        BlastFX->SetWorldLocation(Point);
        BlastFX->SetTemplate(BlastTemplate);
        BlastFX->Activate(true);
    }
    if (BlastSound)
    {
        RBLPlaySoundAtLocationRecorded(this, BlastSound, Point, 1.f, 1.f);
    }
    // Without a world or a game mode of this class the barrel still shows and sounds its blast,
    // but no blast is handed on.
    if (ARBLGameMode* GameMode = GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->HandleExplosion(this, Point, BlastRadius);
    }
}

void ARBLBarrel::ArmFuse(float Seconds)
{
    // A negative FuseTime means no fuse is lit, so a second blast cannot change a running one.
    // Zero seconds fires on the next Tick.
    if (!bExploded && !bCut && bInPlay && FuseTime < 0.f)
    {
        FuseTime = Seconds;
    }
}

void ARBLBarrel::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (FuseTime >= 0.f)
    {
        FuseTime -= DeltaSeconds;
        if (!(FuseTime > 0.f))
        {
            // Put out before the call, so the fuse is spent even when Explode refuses because the
            // barrel was cut meanwhile. A fuse of 0.15 s with steps of 0.1 s fires on the second
            // Tick.
            FuseTime = -1.f;
            Explode();
        }
    }
}

void ARBLBarrel::SetSceneActive(bool bActive)
{
    Super::SetSceneActive(bActive);
    // The second argument passes the visibility on to the attached parts, so the band vanishes
    // with the drum; the effect is caught too and has to be turned back on afterwards.
    Drum->SetVisibility(!bExploded, true);
    // The blast hangs on the drum but must show while the drum is gone.
    BlastFX->SetVisibility(true);
    Drum->SetCollisionEnabled(bActive && !bExploded ? ECollisionEnabled::QueryAndPhysics
                                                    : ECollisionEnabled::NoCollision);
}

void ARBLBarrel::ResetToHome()
{
    // Cleared ahead of the base reset, so that a SetSceneActive call from here on shows the drum
    // and restores its collision. Nothing in this body does that itself.
    bExploded = false;
    FuseTime = -1.f;
    BlastFX->Deactivate();
    // Deactivating only stops new particles; those already in the air would otherwise hang over
    // into the next take.
    BlastFX->KillParticlesForced();
    Super::ResetToHome();
}
