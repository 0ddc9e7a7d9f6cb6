#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Takes/RBLRecordedSound.h"

#include "Render/ParticleSystemComponent.h"

#include <algorithm>

// The game mode's weapon and explosive routines are built as far as the bolt's sound and charges
// going off: the level's item table is not laid out and there is no remote detonation.

void ARBLGameMode::SpawnArmoury() {}

void ARBLGameMode::UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    (void)Pawn;
    (void)Input;
}

void ARBLGameMode::PlayBoltSound(const FVector& Location, bool bForward)
{
    RBLPlaySoundAtLocationRecorded(this, ShellSound, Location, 0.85f, bForward ? 1.2f : 0.85f);
    RBLPlaySoundAtLocationRecorded(this, CutSound, Location, 0.55f, bForward ? 1.1f : 0.8f);
}

void ARBLGameMode::ExplodeCharge(AActor* Instigator, ERBLWeapon Kind, const FVector& Location)
{
    const bool bLive = Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice;
    float Radius = 0.f;
    switch (Kind)
    {
    case ERBLWeapon::Grenade:
        Radius = 350.f;
        break;
    case ERBLWeapon::Satchel:
        Radius = 450.f;
        break;
    case ERBLWeapon::TNT:
        Radius = 550.f;
        break;
    default:
        return;
    }
    if (!bLive)
    {
        return;
    }
    if (PostExplosionFX)
    {
        FParticleSpawn::SpawnEmitterAtLocation(this, PostExplosionFX, Location);
    }
    RBLPlaySoundAtLocationRecorded(this, PostBoomSound, Location, 1.f, Kind == ERBLWeapon::TNT ? 0.8f : 1.f);
    HandleExplosion(Instigator, Location, Radius);
}

// Props, barrels, cars and doors answer a blast once they are built; the cast, the drones and the
// lead answer it now.
void ARBLGameMode::HandleExplosion(AActor* Source, const FVector& Origin, float Radius)
{
    NotifyActionStarted();
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : std::vector<TWeakObjectPtr<ARBLEnemy>>(Enemies))
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy || Enemy->bCut)
        {
            continue;
        }
        const double D = FVector::Dist(Origin, Enemy->GetActorLocation());
        if (D < Radius)
        {
            Enemy->ApplyBlast(Origin, static_cast<float>(1.0 - 0.55 * D / Radius));
        }
    }
    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
    {
        ARBLSceneActor* Actor = Weak.Get();
        if (!Actor || Actor == Source || Actor->bCut)
        {
            continue;
        }
        if (ARBLDrone* Drone = Cast<ARBLDrone>(Actor))
        {
            if (FVector::Dist(Origin, Drone->GetEditBounds().GetCenter()) < Radius)
            {
                Drone->TakeHits(6);
            }
        }
    }
    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        const double H = FVector::Dist(Origin, Pawn->GetHeadLocation());
        Pawn->AddViewShake(3, Radius > 0.f ? std::clamp(static_cast<float>(0.5 * (3.0 * Radius - H) / Radius), 0.f, 1.f)
                                           : 0.f);
        if (Phase == ERBLPhase::Action && FVector::Dist(Origin, Pawn->GetTargetPoint()) < 0.55 * Radius)
        {
            Pawn->TakeHit(1, Source);
        }
        Pawn->Rumble(1.f, 0.35f, true);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->HitStop(0.12f, 0.03f);
        Time->PulseMotion(0.9f, 0.7f);
    }
}

void ARBLGameMode::PlayBladeImpact(const FVector& Location, bool bBat)
{
    RBLPlaySoundAtLocationRecorded(this, bBat ? BatHitSound : BladeHitSound, Location, 0.8f, 1.15f);
    if (PostSparksFX)
    {
        FParticleSpawn::SpawnEmitterAtLocation(this, PostSparksFX, Location);
    }
}
