/*
 * Flies a reusable round and decides what it passes through, what stops it and who is told. Fire
 * sets up the flight and turns ticking on; Tick then traces each step, lets the round go on
 * through panes and a few other things, and leaves any other hit to HandleHit. A flight ends in
 * Deactivate, either directly or through Retire, which first sets the time that IsAvailable waits
 * for. Tick brings the position and Travelled up to date before it calls UpdateTracer and
 * CheckNearMiss, as both work from them. The time of the last whoosh is shared by all rounds.
 */
#include "Player/RBLProjectile.h"

#include "Player/RBLPawnAssetPaths.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLProp.h"
#include "Takes/RBLRecordedSound.h"

#include "Audio/SoundBase.h"

#include "Render/ParticleSystemComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/MaterialInterface.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/MathUtil.h"

#include <string>

namespace
{
// Limits how many things a round can go through in one tick, so the loop ends however many panes
// stand in a row.
constexpr int32_t MaxPasses = 16;
constexpr float LifeSpan = 5.f;       // scaled seconds a round flies before it expires
constexpr float HitReuseDelay = 1.5f; // outlasts the impact effect
// Shorter than HitReuseDelay because a missile does not play its own ImpactFX: the explosion is
// left to the game mode.
constexpr float MissileReuseDelay = 0.25f;
constexpr float InterceptReuseDelay = 0.15f;
constexpr double NearMissRadius = 110.0; // cm from the head
constexpr double WhooshGap = 0.12;       // s of world time between two whooshes

// The near-miss whooshes of the sample content, by name.
const char* const PassSlowNames[] = {"BulletPassMed16", "BulletPassMed17", "BulletPassMed19", "BulletPassMed20",
                                     "BulletPassMed22"};
const char* const PassFastNames[] = {"Bullet_RealLayer02", "Bullet_RealLayer03", "Bullet_RealLayer07",
                                     "Bullet_RealLayer08"};

// World time of the last whoosh, shared so that a burst of rounds does not stack its sounds.
double GLastWhoosh = 0.0;

const FName BulletTag("RBLBullet");
const FName ColorParameter("Color");
const FName IntensityParameter("Intensity");
// UpdateTracer writes the trails' whole relative transform, so the quarter turn given at
// construction has to be applied again each time or TrailB would fall flat onto TrailA.
const FQuat TrailBTurn(FRotator(0.0, 0.0, 90.0)); // crosses TrailA along the flight axis

struct FProjectileAssets
{
    UStaticMesh* Sphere = nullptr;
    UStaticMesh* Plane = nullptr;
    UMaterialInterface* Emissive = nullptr;
    UMaterialInterface* Tracer = nullptr;
    std::vector<USoundBase*> PassSlow;
    std::vector<USoundBase*> PassFast;
};

// The search runs once, on the first call, and the result is kept for the process. Assets
// registered after that call are not picked up here.
const FProjectileAssets& ProjectileAssets()
{
    static const FProjectileAssets Assets = []
    {
        FProjectileAssets A;
        A.Sphere = ConstructorHelpers::FObjectFinder<UStaticMesh>("/Engine/BasicShapes/Sphere.Sphere").Object;
        A.Plane = ConstructorHelpers::FObjectFinder<UStaticMesh>(RBLPawnAssetPaths::Plane).Object;
        A.Emissive = ConstructorHelpers::FObjectFinder<UMaterialInterface>(RBLPawnAssetPaths::Emissive).Object;
        A.Tracer = ConstructorHelpers::FObjectFinder<UMaterialInterface>(RBLPawnAssetPaths::Tracer).Object;
        auto Load = [](const char* Name) -> USoundBase*
        {
            // Object paths repeat the name after a dot: the folder, then
            // "BulletPassMed16.BulletPassMed16".
            const std::string Path = std::string(RBLPawnAssetPaths::WhooshFolder) + Name + "." + Name;
            return ConstructorHelpers::FObjectFinder<USoundBase>(Path).Object;
        };
        for (const char* Name : PassSlowNames)
        {
            // Sounds that are not found are left out, so the lists hold no null entries and
            // CheckNearMiss only has to test for an empty list.
            if (USoundBase* Sound = Load(Name))
            {
                A.PassSlow.push_back(Sound);
            }
        }
        for (const char* Name : PassFastNames)
        {
            if (USoundBase* Sound = Load(Name))
            {
                A.PassFast.push_back(Sound);
            }
        }
        return A;
    }();
    return Assets;
}

// Hits come from the line traces in Tick, so the visible parts need no collision of their own.
// They stay hidden until Fire shows them.
void HiddenNoCollisionNoShadow(UPrimitiveComponent* Component)
{
    Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
    Component->SetCastShadow(false);
    Component->SetVisibility(false);
}
} // namespace

ARBLProjectile::ARBLProjectile()
{
    PrimaryActorTick.bCanEverTick = true;
    // Waiting rounds do not tick; Fire turns ticking on and Deactivate turns it off.
    PrimaryActorTick.bStartWithTickEnabled = false;

    SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root"));
    const FProjectileAssets& Assets = ProjectileAssets();

    Slug = CreateDefaultSubobject<UStaticMeshComponent>("Slug");
    Slug->SetStaticMesh(Assets.Sphere);
    if (Assets.Emissive)
    {
        Slug->SetMaterial(0, Assets.Emissive);
    }
    Slug->SetupAttachment(GetRootComponent());
    HiddenNoCollisionNoShadow(Slug);

    TrailA = CreateTrail("TrailA", 0.0);
    TrailB = CreateTrail("TrailB", 90.0);

    ImpactFX = CreateDefaultSubobject<UParticleSystemComponent>("ImpactFX");
    ImpactFX->SetupAttachment(GetRootComponent());
    // Location and rotation are in world space, so an impact effect stays where it was placed when
    // the actor moves; only the scale follows the parent.
    ImpactFX->SetAbsolute(true, true, false);
    // Otherwise the effect would start by itself before the round has hit anything.
    ImpactFX->SetAutoActivate(false);

    PassSlow = Assets.PassSlow;
    PassFast = Assets.PassFast;
}

UStaticMeshComponent* ARBLProjectile::CreateTrail(const char* Name, double RollDegrees)
{
    const FProjectileAssets& Assets = ProjectileAssets();
    UStaticMeshComponent* Trail = CreateDefaultSubobject<UStaticMeshComponent>(Name);
    Trail->SetStaticMesh(Assets.Plane);
    if (Assets.Tracer)
    {
        Trail->SetMaterial(0, Assets.Tracer);
    }
    Trail->SetupAttachment(GetRootComponent());
    Trail->SetRelativeRotation(FRotator(0.0, 0.0, RollDegrees));
    HiddenNoCollisionNoShadow(Trail);
    return Trail;
}

// A round that merely expired keeps its old ReuseTime, which normally passed before it was fired,
// so it is available again at once.
bool ARBLProjectile::IsAvailable() const
{
    const UWorld* World = GetWorld();
    return !bActive && World && World->GetTimeSeconds() >= ReuseTime;
}

// Does not check that the round is free: the caller must pick one for which IsAvailable holds, or
// the flight under way is overwritten. bSniperRound only affects looks here and is not stored.
void ARBLProjectile::Fire(const FVector& Origin, const FVector& Direction, float Speed, int32_t InDamage,
                          AActor* Shooter, bool bInFromPlayer, bool bInMissile, bool bSniperRound)
{
    const double Length = Direction.Size();
    const FVector D = Length < 1e-4 ? FVector::ZeroVector : Direction / Length;
    Velocity = D * Speed;
    Damage = InDamage;
    Instigator = Shooter;
    bFromPlayer = bInFromPlayer;
    bMissile = bInMissile;
    LifeSeconds = LifeSpan;
    Travelled = 0.f;
    bActive = true;
    bNearMissDone = bFromPlayer || bMissile; // only the cast's rounds whoosh past the lead

    SetActorLocationAndRotation(Origin, D.Rotation());

    // Instances from an earlier shot are kept, so later shots only rewrite their parameters.
    if (!SlugMID)
    {
        SlugMID = Slug->CreateDynamicMaterialInstance(0);
    }
    if (!TrailMID)
    {
        TrailMID = TrailA->CreateDynamicMaterialInstance(0);
        if (TrailMID)
        {
            TrailB->SetMaterial(0, TrailMID);
        }
    }

    // The sniper case is tested first, so a sniper round has its own colour whoever fired it.
    TracerColor = bSniperRound  ? FLinearColor(1.f, 0.92f, 0.015f, 1.f)
                  : bFromPlayer ? FLinearColor(1.f, 0.62f, 0.2f, 1.f)
                                : FLinearColor(1.f, 0.1f, 0.04f, 1.f);
    TracerLength = bFromPlayer ? 520.f : 150.f;
    TracerWidth = bFromPlayer ? 2.6f : 4.2f;
    if (bSniperRound)
    {
        // Only the length changes; the width still depends on the side, 2.6 for the player and 4.2
        // for the cast.
        TracerLength = 650.f;
    }
    if (SlugMID)
    {
        SlugMID->SetVectorParameterValue("Color", bSniperRound  ? FLinearColor(1.f, 0.95f, 0.04f, 1.f)
                                                  : bFromPlayer ? FLinearColor(1.f, 0.9f, 0.62f, 1.f)
                                                                : FLinearColor(1.f, 0.32f, 0.12f, 1.f));
        SlugMID->SetScalarParameterValue("Intensity", 6.f);
    }
    Slug->SetRelativeScale3D(bFromPlayer ? FVector(0.11, 0.022, 0.022) : FVector(0.12, 0.042, 0.042));
    // Comes after the other cases so that a missile's size wins over what they set.
    if (bMissile)
    {
        Slug->SetRelativeScale3D(FVector(0.45, 0.07, 0.07));
        TracerWidth = 9.f;
        TracerLength = 140.f;
    }
    Slug->SetVisibility(true);
    TrailA->SetVisibility(true);
    TrailB->SetVisibility(true);
    // Travelled is 0 here, so the tracer shrinks to its 4 cm minimum. Without this call the first
    // frame would show the last flight's length and fade.
    UpdateTracer();
    SetActorTickEnabled(true);
}

void ARBLProjectile::Deactivate(bool bStopImpactFX)
{
    // With false, an impact effect that is playing runs on and ReuseTime stays as it is.
    if (bStopImpactFX)
    {
        ImpactFX->KillParticlesForced();
        ImpactFX->Deactivate();
        ReuseTime = 0.f;
    }
    bActive = false;
    Slug->SetVisibility(false);
    TrailA->SetVisibility(false);
    TrailB->SetVisibility(false);
    SetActorTickEnabled(false);
}

// Passes false to Deactivate, since true would clear the ReuseTime just set. At world time 12.0 a
// delay of 1.5 frees the round at 13.5.
void ARBLProjectile::Retire(float ReuseDelay)
{
    const UWorld* World = GetWorld();
    ReuseTime = static_cast<float>((World ? World->GetTimeSeconds() : 0.0) + ReuseDelay);
    Deactivate(false);
}

void ARBLProjectile::ResetLastWhoosh()
{
    GLastWhoosh = 0.0;
}

void ARBLProjectile::UpdateTracer()
{
    // The tracer is no longer than the distance flown, so it does not reach back behind the
    // muzzle. After 260 cm a player's round shows 260 of its 520 cm.
    const float Visible = FMath::Max(FMath::Min(TracerLength, Travelled), 4.f);
    // Runs from 0 at the muzzle to 1 at 2600 cm, where the width is down to 45 % and the intensity
    // to 0.9. At 260 cm it is 0.1: the width is 94.5 % and the intensity 2.97.
    const float Fade = FMath::Clamp(Travelled / 2600.f, 0.f, 1.f);
    // The plane is centred on its own origin, so moving it back by half its length puts the front
    // end on the round.
    const FVector Location(-Visible * 0.5, 0.0, 0.0);
    // The factor 0.01 turns centimetres into a scale for a plane 100 cm across.
    const FVector Scale(Visible * 0.01, (1.f - 0.55f * Fade) * TracerWidth * 0.01, 1.0);
    TrailA->SetRelativeTransform(FTransform(FQuat::Identity, Location, Scale));
    TrailB->SetRelativeTransform(FTransform(TrailBTurn, Location, Scale));
    if (TrailMID)
    {
        TrailMID->SetVectorParameterValue(ColorParameter, TracerColor);
        TrailMID->SetScalarParameterValue(IntensityParameter, 3.2f - 2.3f * Fade);
    }
}

void ARBLProjectile::Tick(float DeltaSeconds)
{
    Super::Tick(DeltaSeconds);
    if (!bActive)
    {
        return;
    }
    LifeSeconds -= DeltaSeconds;
    if (LifeSeconds <= 0.f)
    {
        Deactivate(false); // expired: free again at once
        return;
    }

    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    const FVector First = GetActorLocation();
    const FVector End = First + Velocity * DeltaSeconds;
    const FVector Direction = Velocity.GetSafeNormal();

    // The query's ignore lists keep their storage from tick to tick.
    QueryParams.TraceTag = BulletTag;
    // What a round went through is ignored for that tick only. Without the clearing, the entries
    // would pile up and carry over into later shots; this actor and the shooter are added afresh.
    QueryParams.ClearIgnoredActors();
    QueryParams.ClearIgnoredComponents();
    QueryParams.AddIgnoredActor(this);
    QueryParams.AddIgnoredActor(Instigator.Get());

    FVector Start = First;
    for (int32_t Pass = 0; Pass < MaxPasses; ++Pass)
    {
        FHitResult Hit;
        const bool bHit = World && World->LineTraceSingleByChannel(Hit, Start, End, ECC_Visibility, QueryParams);

        // A held shield or blade may stop the round before what it would hit.
        FVector Stopped;
        // Hit.Time is a fraction of the way from this pass's Start to End, so the pawn is asked
        // only about the stretch before the hit. With no hit, 1 covers it all.
        if (Pawn && Pawn->InterceptProjectile(Start, End, Stopped, bHit ? Hit.Time : 1.f, bFromPlayer))
        {
            SetActorLocation(Stopped);
            if (bMissile && GameMode)
            {
                // A missile goes off where it is stopped.
                GameMode->ExplodeCharge(this, ERBLWeapon::TNT, Stopped);
            }
            Retire(bMissile ? MissileReuseDelay : InterceptReuseDelay);
            return;
        }

        if (!bHit)
        {
            // Measured from First, not Start, so the distance covered in earlier passes of this
            // tick counts too.
            Travelled += static_cast<float>(FVector::Dist(First, End));
            SetActorLocation(End);
            UpdateTracer();
            CheckNearMiss(End);
            return;
        }

        SetActorLocation(Hit.ImpactPoint);
        AActor* HitActor = Hit.GetActor();
        UPrimitiveComponent* HitComponent = Hit.GetComponent();
        ARBLProp* Prop = Cast<ARBLProp>(HitActor);
        ARBLDoor* Door = Cast<ARBLDoor>(HitActor);
        ARBLEnemy* Enemy = Cast<ARBLEnemy>(HitActor);
        ARBLVehicle* Car = Cast<ARBLVehicle>(HitActor);
        if (Prop && Prop->bIsPane && !bMissile)
        {
            // A pane takes the round; one that does not break stops it.
            if (bFromPlayer || !Prop->bCastFiresThrough)
            {
                // A cast round skips this call when the pane has bCastFiresThrough set: it flies
                // on and the pane is not told. The player's rounds are always reported.
                const bool bBroke = Prop->TakeHit(Hit, Direction);
                if (bFromPlayer && GameMode)
                {
                    GameMode->NotifyActionStarted();
                }
                if (!bBroke)
                {
                    // No impact effect was started, so there is nothing to wait for and Retire is
                    // not needed.
                    Deactivate(false);
                    return;
                }
            }
            // The next pass starts on this surface and would hit it again. Ignoring the component
            // rather than the actor keeps its other parts solid.
            QueryParams.AddIgnoredComponent(HitComponent);
        }
        else if (Door && !bMissile && Door->IsPaneComponent(HitComponent))
        {
            // Unlike a prop's pane, this one cannot stop the round, which goes on whatever HitPane
            // does.
            Door->HitPane(HitComponent, Hit.ImpactPoint, Direction);
            if (bFromPlayer && GameMode)
            {
                GameMode->NotifyActionStarted();
            }
            QueryParams.AddIgnoredComponent(HitComponent);
        }
        else if (Enemy && !bFromPlayer && !bMissile && Enemy->bAlive && Enemy->bSeated && Enemy != Instigator.Get())
        {
            // Cast rounds fly through living, seated fellow cast members. The whole actor is
            // ignored, so no other part of the body can stop the round later in this tick.
            QueryParams.AddIgnoredActor(Enemy);
        }
        else if (Car && !bMissile && Car->HandleBulletTrace(Hit, Direction, bFromPlayer, Instigator.Get()))
        {
            // HandleBulletTrace returned true, so the round goes on past this part. On false it
            // falls to HandleHit, where the car gets TakeProjectileHit instead.
            if (bFromPlayer && GameMode)
            {
                GameMode->NotifyActionStarted();
            }
            QueryParams.AddIgnoredComponent(HitComponent);
        }
        else
        {
            // HandleHit takes the round out of flight on each of its paths, so the loop must not
            // go on after it.
            HandleHit(Hit);
            return;
        }
        Start = Hit.ImpactPoint;
    }
    // Every pass went on through something: the round rests at the last of them until next tick.
    Travelled += static_cast<float>(FVector::Dist(First, Start));
    // The rest of the step is dropped, not carried over: the next tick starts a full step from
    // this point.
    UpdateTracer();
}

// Panes do not get here: Tick deals with them for ordinary rounds, and a missile returns before
// the receivers are looked up.
void ARBLProjectile::HandleHit(const FHitResult& Hit)
{
    UWorld* World = GetWorld();
    ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const FVector Direction = Velocity.GetSafeNormal();

    if (bMissile)
    {
        // The round is already hidden and out of flight when the explosion is handled.
        Retire(MissileReuseDelay);
        if (GameMode)
        {
            // The centre is lifted 5 cm off the surface along its normal, so the blast does not
            // start inside it: on a floor at Z 0 it lies at Z 5.
            GameMode->ExplodeCharge(this, ERBLWeapon::TNT, Hit.ImpactPoint + Hit.ImpactNormal * 5.0);
        }
        return;
    }

    AActor* HitActor = Hit.GetActor();
    if (ARBLDrone* Drone = Cast<ARBLDrone>(HitActor))
    {
        Drone->TakeHits(Damage);
        // A drone hit plays no impact effect from this round, so it is free again without a delay.
        Deactivate(false);
        return;
    }

    bool bFlesh = false;
    bool bShowImpact = true;
    UParticleSystem* Template = nullptr;
    ARBLEnemy* Enemy = Cast<ARBLEnemy>(HitActor);
    if (Enemy)
    {
        // Null for the player's rounds; otherwise the enemy who fired, if it was one.
        ARBLEnemy* Shooter = bFromPlayer ? nullptr : Cast<ARBLEnemy>(Instigator.Get());
        bFlesh = Enemy->TakeBulletHit(Damage, Hit, Direction, Shooter);
    }
    else if (ARBLPlayerPawn* Lead = Cast<ARBLPlayerPawn>(HitActor))
    {
        // A player's round that hits the lead does no harm but still shows an impact. A cast round
        // does harm and shows none.
        if (!bFromPlayer)
        {
            Lead->TakeHit(Damage, Instigator.Get());
            bShowImpact = false;
        }
    }
    else if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(HitActor))
    {
        Barrel->TakeHit();
    }
    else if (ARBLVehicle* Car = Cast<ARBLVehicle>(HitActor))
    {
        Car->TakeProjectileHit(Hit, Direction, Damage, bFromPlayer);
    }
    else if (ARBLButton* Button = Cast<ARBLButton>(HitActor))
    {
        // Only the player can press a button by shooting it; a cast round just leaves an impact.
        if (bFromPlayer && GameMode)
        {
            GameMode->PressButtonByHit(Button, true);
        }
    }
    else if (ARBLProp* Prop = Cast<ARBLProp>(HitActor))
    {
        // Read before TakeHit, so nothing the hit does to the prop can change which effect is
        // shown.
        Template = Prop->GetImpactFX();
        Prop->TakeHit(Hit, Direction);
    }
    else if (ARBLDoor* Door = Cast<ARBLDoor>(HitActor))
    {
        Door->TakeHit(Direction, Damage);
    }

    if (bShowImpact && GameMode)
    {
        if (bFromPlayer && !Enemy)
        {
            GameMode->NotifyActionStarted(); // an enemy's own receiver marks it
        }
        GameMode->PlayImpact(ImpactFX, Hit.ImpactPoint, Hit.ImpactNormal, bFlesh, Template);
    }
    Retire(HitReuseDelay);
}

// Called after each unobstructed step until the matter is settled. Returning without setting
// bNearMissDone means "not yet", and the next tick asks again.
void ARBLProjectile::CheckNearMiss(const FVector& Position)
{
    if (bNearMissDone)
    {
        return;
    }
    const UWorld* World = GetWorld();
    const ARBLGameMode* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    const double Speed = Velocity.Size();
    // The speed test also protects the division below, as a round fired without a direction stands
    // still.
    if (!Pawn || !GameMode || GameMode->Phase != ERBLPhase::Action || Speed < 1.0)
    {
        bNearMissDone = true;
        return;
    }
    const FVector Unit = Velocity / Speed;
    const FVector Head = Pawn->GetHeadLocation();
    // Distance still to fly to the point nearest the head. With the head 300 cm ahead and 40 cm to
    // the side, Along is 300 and Miss is 40.
    const double Along = FVector::DotProduct(Head - Position, Unit);
    if (Along < 0.0)
    {
        bNearMissDone = true; // already past the head
        return;
    }
    const double Miss = (Head - Position - Unit * Along).Size();
    if (Miss > NearMissRadius)
    {
        // Left unsettled, because the head may still move towards the path.
        return;
    }
    const URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);
    // The floor of 0.02 keeps the division below finite when time almost stands still.
    const double Scale = FMath::Max(Time ? Time->TimeScale : 1.f, 0.02f);
    const double ToPass = Along / (Scale * Speed); // real seconds
    // Without slow sounds, slow motion falls back to the fast list and its shorter lead time.
    const bool bSlow = Scale < 0.5 && !PassSlow.empty();
    const std::vector<USoundBase*>& Sounds = bSlow ? PassSlow : PassFast;
    if (Sounds.empty())
    {
        bNearMissDone = true;
        return;
    }
    // The sound starts ahead of the pass. At 3000 cm/s and time scale 0.1, 300 cm takes 1.0 s, so
    // it waits; at 200 cm it is 0.67 s, under the slow limit of 0.75, and it plays.
    if (ToPass > (bSlow ? 0.75 : 0.25))
    {
        return;
    }
    // Set before the gap test, so a round silenced by another's whoosh stays silent instead of
    // trying again next tick.
    bNearMissDone = true;
    const double Now = World->GetTimeSeconds();
    if (GLastWhoosh > Now)
    {
        GLastWhoosh = 0.0; // a new level's clock
    }
    if (Now - GLastWhoosh < WhooshGap)
    {
        return;
    }
    GLastWhoosh = Now;
    // The distance flown picks the sound, which varies it without a random generator: 1234 cm with
    // four sounds gives index 2.
    USoundBase* Sound = Sounds[static_cast<size_t>(static_cast<int64_t>(Travelled)) % Sounds.size()];
    // Full volume up to 25 cm from the head, falling evenly to 0.55 at 110 cm, the edge of
    // NearMissRadius; 67.5 cm gives 0.775.
    const float Volume = 1.f - 0.45f * FMath::Clamp(static_cast<float>((Miss - 25.0) / 85.0), 0.f, 1.f);
    // Played at the point of the path nearest the head, not where the round is now.
    RBLPlaySoundAtLocationRecorded(this, Sound, Position + Unit * Along, Volume, 1.f);
}
