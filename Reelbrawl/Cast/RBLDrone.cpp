/*
 * Flies an explosive quadcopter at the lead and ends it in a single blast, by contact or by hits.
 * Tick counts flight time while the scene is live, waits out the launch delay, then steers and
 * moves the collision sphere that carries the hull and rotors. Contact and lost health both lead
 * to BringDown, which clears bFlying. Tick, TakeHits and SetSceneActive read that flag, so a
 * downed drone stays inert until ResetToHome raises it again.
 */
#include "Cast/RBLDrone.h"

#include "Cast/RBLCastAssetPaths.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPlayerPawn.h"

#include "World/AssetRegistry.h"
#include "World/PlayerController.h"
#include "World/PropertyJson.h"
#include "World/SphereComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <string>

namespace
{
struct FDroneMeshes
{
    UStaticMesh* Hull = FAssetRegistry::Find<UStaticMesh>(RBLCastAssetPaths::Quadcopter);
    UStaticMesh* Rotor = FAssetRegistry::Find<UStaticMesh>(RBLCastAssetPaths::DroneRotor);
};

const FDroneMeshes& Meshes()
{
    // Filled on the first call, so the two lookups run once per process and later drones share
    // whatever they found.
    static const FDroneMeshes Loaded;
    return Loaded;
}
} // namespace

ARBLDrone::ARBLDrone()
{
    PrimaryActorTick.bCanEverTick = true;
    DisplayName = "Attack quadcopter";
    EditHint = "Two hits. Shoot it before it reaches you, or cut it from the scene.";
    bCuttable = true;
    bMovable = true;

    Collision = CreateDefaultSubobject<USphereComponent>("Collision");
    SetRootComponent(Collision);
    Collision->SetSphereRadius(26.f);
    Collision->SetCollisionEnabled(ECollisionEnabled::QueryOnly);
    Collision->SetCollisionObjectType(ECC_Pawn);
    Collision->SetCollisionResponseToAllChannels(ECR_Block);

    Hull = CreateDefaultSubobject<UStaticMeshComponent>("Hull");
    Hull->SetupAttachment(Collision);
    Hull->SetStaticMesh(Meshes().Hull);
    // Hull and rotors take no collision, which leaves the root sphere as the shape that Tick's
    // sweeps move through the scene.
    Hull->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Hull->SetCastShadow(false);
    for (int32_t I = 0; I < 4; ++I)
    {
        UStaticMeshComponent* Rotor = CreateDefaultSubobject<UStaticMeshComponent>("Rotor" + std::to_string(I));
        Rotor->SetupAttachment(Collision);
        Rotor->SetRelativeLocation(FVector(I < 2 ? -18.0 : 18.0, I % 2 == 0 ? 18.0 : -18.0, 4.5));
        Rotor->SetStaticMesh(Meshes().Rotor);
        Rotor->SetCollisionEnabled(ECollisionEnabled::NoCollision);
        Rotor->SetCastShadow(false);
        Rotors[I] = Rotor;
    }
}

void ARBLDrone::DeclareProperties(UClass& Class)
{
    Class.AddProperty("LaunchDelay", &ARBLDrone::LaunchDelay);
    Class.AddProperty("FlightSpeed", &ARBLDrone::FlightSpeed);
    Class.AddProperty("MaxHealth", &ARBLDrone::MaxHealth);
}

void ARBLDrone::BeginPlay()
{
    Super::BeginPlay();
    ResetToHome();
}

void ARBLDrone::ResetToHome()
{
    Health = MaxHealth;
    // Raised before the base reset, so a SetSceneActive call made from there would find a flying
    // drone.
    bFlying = true;
    FlightTime = 0.f;
    Super::ResetToHome();
    for (UStaticMeshComponent* Rotor : Rotors)
    {
        Rotor->SetRelativeRotation(FRotator(0.0, 0.0, 0.0));
    }
}

void ARBLDrone::SetSceneActive(bool bActive)
{
    Super::SetSceneActive(bActive && bFlying);
    Collision->SetCollisionEnabled(bActive && bFlying ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision);
}

void ARBLDrone::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    UWorld* World = GetWorld();
    const ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!GameMode ||
        !(GameMode->Phase == ERBLPhase::Action || GameMode->Phase == ERBLPhase::Practice || GameMode->bPlaybackOn) ||
        !bFlying || bCut || DeltaSeconds <= 0.f)
    {
        return;
    }
    FlightTime += DeltaSeconds;
    for (int32_t I = 0; I < 4; ++I)
    {
        // Spun the other way on odd rotors; the yaw is kept in range however long it flies.
        const double Spin = (I % 2 == 0 ? -1900.0 : 1900.0) * DeltaSeconds;
        const FRotator Now = Rotors[I]->GetRelativeRotation();
        Rotors[I]->SetRelativeRotation(FRotator(Now.Pitch, FRotator::NormalizeAxis(Now.Yaw + Spin), Now.Roll));
    }
    // Tested after the spin, so the rotors already turn while the drone waits.
    if (FlightTime < LaunchDelay)
    {
        return;
    }
    APlayerController* Controller = World->GetFirstPlayerController();
    const ARBLPlayerPawn* Pawn = Controller ? dynamic_cast<ARBLPlayerPawn*>(Controller->GetPawn()) : nullptr;
    if (!Pawn)
    {
        return;
    }
    const FVector Delta = Pawn->GetTargetPoint() - Collision->GetComponentLocation();
    const double Distance = Delta.Size();
    // Leaving here at under 48 cm also keeps the division below away from a zero distance.
    if (Distance < 48.0)
    {
        BringDown();
        return;
    }
    const FVector U = Delta / Distance;
    SetActorRotation(FMath::RInterpTo(Collision->GetComponentRotation(),
                                      FRotator(U.Rotation().Pitch, U.Rotation().Yaw, 0.0), DeltaSeconds, 4.f));
    // Capped so that a long frame cannot overshoot: at 240 cm/s and 50 cm to go, a 0.25 s frame
    // moves 50, not 60.
    const FVector Step = U * std::min(Distance, static_cast<double>(FlightSpeed * DeltaSeconds));
    FHitResult Hit;
    AddActorWorldOffset(Step, true, &Hit);
    if (!Hit.bBlockingHit)
    {
        return;
    }
    if (Hit.GetActor() == Pawn)
    {
        BringDown();
        return;
    }
    const FVector N = Hit.ImpactNormal.IsNearlyZero() ? Hit.Normal : Hit.ImpactNormal;
    const FVector Slide = Step - N * FVector::DotProduct(Step, N);
    // What is left of the step along the surface must be about 0.32 of its length, or roughly 18
    // degrees off head-on. Below that it climbs instead, at 156 cm/s for a speed of 240.
    if (Slide.SizeSquared() >= 0.1 * Step.SizeSquared())
    {
        AddActorWorldOffset(Slide, true);
    }
    else
    {
        AddActorWorldOffset(FVector(0.0, 0.0, FlightSpeed * 0.65 * DeltaSeconds), true);
    }
}

void ARBLDrone::TakeHits(int32_t Hits)
{
    if (!bFlying || bCut)
    {
        return;
    }
    Health -= std::max(Hits, 1);
    UWorld* World = GetWorld();
    if (ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->NotifyActionStarted();
        GameMode->PlayBladeImpact(Collision->GetComponentLocation(), false);
    }
    if (Health <= 0)
    {
        BringDown();
    }
}

void ARBLDrone::BringDown()
{
    if (!bFlying || bCut)
    {
        return;
    }
    // Cleared before the blast, so if the explosion reaches this drone, TakeHits and BringDown
    // return at once and there is no second explosion or kill.
    bFlying = false;
    SetSceneActive(false);
    UWorld* World = GetWorld();
    if (ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr)
    {
        GameMode->ExplodeCharge(this, ERBLWeapon::Grenade, Collision->GetComponentLocation());
        GameMode->NotifyEnemyKilled(nullptr);
    }
}
