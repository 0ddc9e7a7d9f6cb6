// The game mode's live routines for weapons and explosives as objects of the scene: the armoury,
// the lead's dropped weapons, remote satchels and the DETONATE button, blasts and what they reach,
// the tasers' stun test and three weapon sounds.

#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLExplosiveRules.h"
#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "Player/RBLWeaponTables.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"
#include "Takes/RBLRecordedSound.h"

#include "Render/ParticleSystemComponent.h"

#include "World/PhysicsTypes.h"
#include "World/World.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

namespace
{
constexpr int32_t DetonateButtonId = 44;
constexpr float BarrelChainGap = 2.5f; // film seconds

// A null item, as an expired weak pointer yields, counts as not armed.
bool IsArmedSatchel(const ARBLWeaponPickup* Item)
{
    return Item && Item->WeaponType == ERBLWeapon::Satchel && Item->bArmed;
}

// Where a lying item of the armoury rests, in the start mark's frame.
struct FArmorySlot
{
    FVector Point;
    FRotator Rotation;
};

// Practice items are spaced 42 cm apart about slot 3, so slot 0 lies at Y -126 and slot 8 at 210.
// The shield returns early with a place on the floor, which leaves a gap in the row at slot 7. In
// a scene Slot has no effect on the place.
FArmorySlot ArmorySlot(ERBLWeapon Kind, int32_t Slot, bool bPractice)
{
    const FVector Table = bPractice ? FVector(240.0, 0.0, 0.0) : FVector(75.0, -85.0, 0.0);
    if (Kind == ERBLWeapon::RiotShield)
    {
        return {bPractice ? FVector(150.0, 225.0, 0.4) : FVector(40.0, -140.0, 0.4), FRotator(0.0, 0.0, 0.0)};
    }
    const double Along = bPractice ? (Slot - 3) * 42.0 : 0.0;
    const FRotator Lying = Kind == ERBLWeapon::MissileLauncher ? FRotator(90.0, 90.0, 0.0) : FRotator(0.0, 0.0, 90.0);
    return {FVector(Table.X, Table.Y + Along, 90.4), Lying};
}
} // namespace

// Answers from ThrowPool on each call instead of keeping a count, so UpdateDetonateButton follows
// satchels that were set off or removed without being told.
bool ARBLGameMode::HasArmedSatchel() const
{
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : ThrowPool)
    {
        if (IsArmedSatchel(Weak.Get()))
        {
            return true;
        }
    }
    return false;
}

void ARBLGameMode::DetonateSatchels()
{
    if (Phase != ERBLPhase::Action && Phase != ERBLPhase::Practice)
    {
        return;
    }
    // The loop walks a copy, so ThrowPool may change while Detonate runs without invalidating the
    // iteration. The weak pointers are read one at a time, just before use.
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : std::vector<TWeakObjectPtr<ARBLWeaponPickup>>(ThrowPool))
    {
        ARBLWeaponPickup* Item = Weak.Get();
        if (IsArmedSatchel(Item))
        {
            Item->Detonate();
        }
    }
}

void ARBLGameMode::ExplodeCharge(AActor* Instigator, ERBLWeapon Kind, const FVector& Location)
{
    const float Radius = RBLChargeBlastRadius(Kind);
    // Kinds with no blast radius stop here, before any effect or sound is made.
    if ((Phase != ERBLPhase::Action && Phase != ERBLPhase::Practice) || !(Radius > 0.f))
    {
        return;
    }
    FParticleSpawn::SpawnEmitterAtLocation(this, PostExplosionFX, Location);
    // TNT plays the same boom at a lower pitch.
    RBLPlaySoundAtLocationRecorded(this, PostBoomSound, Location, 1.f, Kind == ERBLWeapon::TNT ? 0.8f : 1.f);
    HandleExplosion(Instigator, Location, Radius);
}

// Carries one blast to the enemies, the set pieces, the lead and the flow of time, in that order.
// The caller makes the visible explosion and its sound; this routine only deals out the
// consequences. Each kind of target has its own measure of distance and its own reach, so a change
// to Radius shifts them all, but not equally.
void ARBLGameMode::HandleExplosion(AActor* Source, const FVector& Origin, float Radius)
{
    NotifyActionStarted();

    if (Cast<ARBLBarrel>(Source))
    {
        // The gap is measured from the barrel before, not from the first of the chain. With
        // barrels at film times 10, 12 and 15, the second adds to the chain and the third, 3 s
        // later, does not.
        if (FilmTime - LastBarrelTime < BarrelChainGap)
        {
            ++BarrelChain;
        }
        LastBarrelTime = FilmTime;
    }

    // A copy is walked because ApplyBlast acts on the enemies while the loop runs; the list itself
    // may then change. Cut enemies are out of the scene and are passed over.
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : std::vector<TWeakObjectPtr<ARBLEnemy>>(Enemies))
    {
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy || Enemy->bCut)
        {
            continue;
        }
        const float D = static_cast<float>(FVector::Dist(Origin, Enemy->GetActorLocation()));
        if (D < Radius)
        {
            // An enemy at 175 cm from a grenade (radius 350) gets 1 - 0.55 * 0.5 = 0.725.
            Enemy->ApplyBlast(Origin, RBLBlastEnemyStrength(D, Radius));
        }
    }

    for (const TWeakObjectPtr<ARBLSceneActor>& Weak : std::vector<TWeakObjectPtr<ARBLSceneActor>>(SceneActors))
    {
        ARBLSceneActor* Piece = Weak.Get();
        // Skipping Source keeps a barrel from lighting its own fuse again.
        if (!Piece || Piece == Source || Piece->bCut)
        {
            continue;
        }
        // Drones, props and barrels are measured to the centre of their bounds; the vehicle and
        // door cases below do not use T.
        const FVector Center = Piece->GetEditBounds().GetCenter();
        const float T = static_cast<float>(FVector::Dist(Origin, Center));
        if (ARBLDrone* Drone = Cast<ARBLDrone>(Piece))
        {
            if (T < Radius)
            {
                Drone->TakeHits(6);
            }
        }
        else if (ARBLProp* Prop = Cast<ARBLProp>(Piece))
        {
            // Props break only within 0.85 of the radius, 467.5 cm for TNT, and are pushed away
            // from the origin.
            if (T < 0.85f * Radius && Prop->bBreakable && Prop->bInPlay)
            {
                Prop->Break(Origin, Center - Origin);
            }
        }
        else if (ARBLBarrel* Barrel = Cast<ARBLBarrel>(Piece))
        {
            if (T < Radius && Barrel->bInPlay)
            {
                // A barrel is given a short fuse instead of being blown up within this call, so
                // neighbours go off one after another. At half the radius the fuse is 0.17 s.
                Barrel->ArmFuse(RBLBlastBarrelFuse(T, Radius));
            }
        }
        else if (ARBLVehicle* Car = Cast<ARBLVehicle>(Piece))
        {
            const FVector Offset = Car->GetActorLocation() - Origin;
            // Height is left out and 120 cm is added to the reach, since the distance runs to the
            // car's actor location and not to its body. A satchel reaches 0.8 * 450 + 120 = 480
            // cm.
            if (FVector(Offset.X, Offset.Y, 0.0).Size() < 0.8 * Radius + 120.0)
            {
                Car->Blast(Origin);
            }
        }
        else if (ARBLShutDoor* Shut = Cast<ARBLShutDoor>(Piece))
        {
            if (Shut->bInPlay)
            {
                // There is no distance test here: the door routine is handed the origin and radius
                // instead.
                RBLBreakDoorInBlast(Shut->Door, Origin, Radius);
            }
        }
        else if (ARBLEntrance* Entrance = Cast<ARBLEntrance>(Piece))
        {
            if (Entrance->bInPlay)
            {
                RBLBreakDoorInBlast(Entrance->Door, Origin, Radius);
            }
        }
    }

    if (ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this))
    {
        // The shake goes by the head, while the hit below goes by the target point, so the two
        // distances can differ.
        const float Head = static_cast<float>(FVector::Dist(Origin, Pawn->GetHeadLocation()));
        Pawn->AddViewShake(3, RBLBlastShakeStrength(Head, Radius));
        // Only the Action phase can hurt the lead; in practice a blast just shakes and rumbles.
        // The reach is short: 192.5 cm for a grenade.
        if (Phase == ERBLPhase::Action && FVector::Dist(Origin, Pawn->GetTargetPoint()) < 0.55 * Radius)
        {
            Pawn->TakeHit(1, Source);
        }
        // The rumble does not depend on distance, unlike the shake, which fades to 0 at three
        // radii.
        Pawn->Rumble(1.f, 0.35f, true);
    }

    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->HitStop(0.12f, 0.03f);
        Time->PulseMotion(0.9f, 0.7f);
    }
}

// Lays a weapon of the given kind into the scene at the hand's transform, using a free actor from
// PlayerDrops before spawning one. Returns null outside the live phases, for None, for kinds from
// Count on, and when the spawn or the drop itself fails.
ARBLWeaponPickup* ARBLGameMode::DropFromHand(ERBLWeapon Kind, const FTransform& At)
{
    if ((Phase != ERBLPhase::Action && Phase != ERBLPhase::Practice) || Kind == ERBLWeapon::None ||
        static_cast<uint8_t>(Kind) >= static_cast<uint8_t>(ERBLWeapon::Count))
    {
        return nullptr;
    }
    ARBLWeaponPickup* Drop = nullptr;
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : PlayerDrops)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        // A drop that is held or hidden counts as free; one lying in view is left alone.
        if (Item && (Item->bHeld || Item->IsHidden()))
        {
            Drop = Item;
            break;
        }
    }
    if (!Drop)
    {
        UWorld* World = GetWorld();
        Drop = World ? World->SpawnActorDeferred<ARBLWeaponPickup>(StaticClass<ARBLWeaponPickup>(), At) : nullptr;
        if (!Drop)
        {
            return nullptr;
        }
        // The flags and kind are set between the deferred spawn and FinishSpawning, so they are in
        // place when the actor completes its start.
        Drop->bIsDrop = true;
        Drop->bTracked = false;
        Drop->bStartsCut = false;
        Drop->bCuttable = false;
        Drop->WeaponType = Kind;
        Drop->FinishSpawning(At);
        // Only a newly spawned drop is added to the lists; a reused one is in them already and
        // would be entered twice.
        PlayerDrops.emplace_back(Drop);
        Pickups.emplace_back(Drop);
        SceneActors.emplace_back(Drop);
        if (bGeneratedLevel)
        {
            AllSceneActors.emplace_back(Drop);
        }
    }
    const ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(this);
    // Without a pawn the start mark's height stands for the floor.
    const float Floor = Pawn ? Pawn->GetFloorZ() : static_cast<float>(StartMark.GetLocation().Z);
    return Drop->Drop(Kind, At, FVector(0.0, 0.0, -35.0), Floor) ? Drop : nullptr;
}

void ARBLGameMode::SettleItemsAtHome()
{
    for (const TWeakObjectPtr<ARBLWeaponPickup>& Weak : Pickups)
    {
        ARBLWeaponPickup* Item = Weak.Get();
        // Drops are in Pickups too but have no place to go back to, and held, thrown or tumbling
        // items are in use, so they stay where they are.
        if (!Item || Item->bIsDrop || Item->bHeld || Item->bThrown || Item->bTumbling)
        {
            continue;
        }
        // The item is put at its home pose without a sweep first, because SettleOnSupport works
        // from where the item then is.
        Item->SetActorTransform(Item->HomeTransform, false, nullptr, ETeleportType::TeleportPhysics);
        Item->SettleOnSupport();
    }
}

// Builds the props table and its weapons around the start mark, so StartMark must be set before
// this runs. Practice levels get all nine kinds; a scene gets one weapon chosen by SceneIndex and
// the shield.
void ARBLGameMode::SpawnArmoury()
{
    UWorld* World = GetWorld();
    if (!World || LevelKind == ERBLLevelKind::MainMenu)
    {
        return;
    }
    const std::string Map = World->GetMapName();
    if (FStringUtil::Contains(Map, "Scene14", true) || FStringUtil::Contains(Map, "Scene15", true))
    {
        return; // the unarmed and sword scenes have no table
    }
    // Every level kind but Scene counts as practice here, the main menu having returned above.
    const bool bPractice = LevelKind != ERBLLevelKind::Scene;
    std::vector<std::pair<ERBLWeapon, int32_t>> Items;
    if (bPractice)
    {
        for (int32_t Slot = 0; Slot < RBLArmorySlots; ++Slot)
        {
            Items.emplace_back(RBLArmoryKind(Slot), Slot);
        }
    }
    else
    {
        Items.emplace_back(RBLSceneArmoryKind(SceneIndex), 0);
        Items.emplace_back(ERBLWeapon::RiotShield, 1);
    }
    // The props table under the items: ahead of the mark on practice levels, ahead and to the left in
    // a scene.
    const FVector TablePoint = bPractice ? FVector(240.0, 0.0, 0.0) : FVector(75.0, -85.0, 0.0);
    // TablePoint repeats the offsets in ArmorySlot: change both together or the items will miss
    // the table. The items' 90.4 cm sits just above the table's 90.
    RBLSpawnPropsTable(World, FTransform(StartMark.GetRotation(), StartMark.TransformPosition(TablePoint)), 140.f,
                       bPractice ? 420.f : 150.f, 90.f);

    const FQuat MarkRotation = StartMark.GetRotation();
    for (const auto& [Kind, Slot] : Items)
    {
        const FArmorySlot Place = ArmorySlot(Kind, Slot, bPractice);
        // The slot's own turn applies first, then the mark's, so the layout turns with the mark.
        const FQuat Rotation = MarkRotation * FQuat(Place.Rotation);
        const FVector Point = StartMark.TransformPosition(Place.Point);
        // AlwaysSpawn keeps an item from being refused or moved aside when it overlaps the table
        // or a neighbour.
        ARBLWeaponPickup* Item = World->SpawnActorDeferred<ARBLWeaponPickup>(
            StaticClass<ARBLWeaponPickup>(), FTransform(Rotation, Point), nullptr, nullptr,
            ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
        if (!Item)
        {
            continue;
        }
        Item->WeaponType = Kind;
        Item->DisplayName = RBLWeaponDisplayName(Kind);
        Item->bStartsCut = false;
        // The kind's model is set before LocalBounds is read, since the settling below depends on
        // its size.
        Item->SetWeapon(Kind);
        // Rest the model's bounds on the table top (or the shield on the floor), centred on the slot.
        const FBox Bounds = Item->LocalBounds.TransformBy(FTransform(Rotation, Point));
        const FVector Center = Bounds.GetCenter();
        // Each axis is shifted by the error measured at Point. If the lowest point comes out at
        // 88.4 for a Point.Z of 90.4, the item is raised by 2 and its underside rests at 90.4.
        const FVector Settled(Point.X + (Point.X - Center.X), Point.Y + (Point.Y - Center.Y),
                              Point.Z + (Point.Z - Bounds.Min.Z));
        Item->FinishSpawning(FTransform(Rotation, Settled));
        Pickups.emplace_back(Item);
        SceneActors.emplace_back(Item);
    }
}

// Brings the button in line with the current state: it is spawned when wanted and absent, and
// removed when present and not wanted. It is wanted in a live phase while a satchel is armed and
// neither hand holds a detonator.
void ARBLGameMode::UpdateDetonateButton(ARBLPlayerPawn* Pawn, const FRBLPawnInput& Input)
{
    const bool bLive = Phase == ERBLPhase::Action || Phase == ERBLPhase::Practice;
    const bool bDetonatorInHand = Pawn && (Pawn->Hands[0].WeaponKind == ERBLWeapon::Detonator ||
                                           Pawn->Hands[1].WeaponKind == ERBLWeapon::Detonator);
    const bool bWanted = bLive && HasArmedSatchel() && !bDetonatorInHand;

    ARBLButton* Existing = nullptr;
    for (const TWeakObjectPtr<ARBLButton>& Weak : Buttons)
    {
        ARBLButton* Button = Weak.Get();
        // A button already being destroyed does not count, so a fresh one can take its place at
        // once.
        if (Button && Button->Id == DetonateButtonId && !Button->IsActorBeingDestroyed())
        {
            Existing = Button;
            break;
        }
    }

    if (bWanted)
    {
        if (!Existing)
        {
            Existing = SpawnMenuButton(DetonateButtonId, "DETONATE",
                                       StartMark.TransformPosition(FVector(55.0, -60.0, 115.0)), 34.f, 10.f, 4.f, true);
            // Cleared after the spawn so that this lone button does not leave a menu marked as
            // active during play.
            bMenuActive = false;
            const UWorld* World = GetWorld();
            // The cooldown is set half a second ahead of world time, so it has to be compared with
            // that same clock.
            PressCooldownTime = static_cast<float>((World ? World->GetTimeSeconds() : 0.0) + 0.5);
        }
        if (Phase == ERBLPhase::Action)
        {
            UpdateMenuPointer(Pawn, Input, false);
        }
        return;
    }
    if (Existing)
    {
        // Hover and touch are cleared first, so neither keeps pointing at a button about to go.
        if (HoveredButton.Get() == Existing)
        {
            HoveredButton = nullptr;
        }
        if (TouchedButton.Get() == Existing)
        {
            TouchedButton = nullptr;
        }
        // The entry is removed before Destroy, while the weak pointer still resolves to Existing
        // and the comparison can match.
        Buttons.erase(std::remove_if(Buttons.begin(), Buttons.end(),
                                     [Existing](const TWeakObjectPtr<ARBLButton>& W) { return W.Get() == Existing; }),
                      Buttons.end());
        Existing->Destroy();
    }
}

// Sweeps a small sphere from From toward To and tries to stun the first thing hit. Returns true
// only if that was an enemy and Tase accepted; sparks and the snap come with a miss as well.
bool ARBLGameMode::FireTaser(const FVector& From, const FVector& To, bool bRanged)
{
    if (Phase != ERBLPhase::Action && Phase != ERBLPhase::Practice)
    {
        return false;
    }
    NotifyActionStarted();
    // The lead's pawn is ignored, or a sweep starting at the hand could stop on it.
    FCollisionQueryParams Params(FName("RBLTaser"), false, RBLGetPlayerPawn(this));
    const FVector D = (To - From).GetSafeNormal();
    const float Reach = RBLTaserReach(static_cast<float>(FVector::Dist(From, To)), bRanged);
    // The sweep never goes past To: a target 500 cm away gives a ranged sweep of 500, one at 2000
    // gives 1200. If both points coincide, D is zero and End equals From.
    const FVector End = From + D * Reach;
    FHitResult Hit;
    const UWorld* World = GetWorld();
    const bool bHit = World && World->SweepSingleByChannel(Hit, From, End, FQuat::Identity, ECC_Visibility,
                                                           FCollisionShape::MakeSphere(bRanged ? 2.f : 4.f), Params);
    bool bStunned = false;
    if (bHit)
    {
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Hit.GetActor()))
        {
            bStunned = Enemy->Tase();
        }
    }
    // On a miss the sparks appear at the end of the reach; either way they face back along the
    // shot.
    const FVector Spark = bHit ? Hit.ImpactPoint : End;
    FParticleSpawn::SpawnEmitterAtLocation(this, PostSparksFX, Spark, (-D).Rotation());
    RBLPlaySoundAtLocationRecorded(this, SnapSound, From, 0.55f, 1.65f);
    if (bStunned)
    {
        RBLPlaySoundAtLocationRecorded(this, BoneSound, Spark, 0.35f, 1.8f);
    }
    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        Time->PulseMotion(0.18f, 0.8f);
    }
    return bStunned;
}

// Layers two sounds whose volumes both follow the impact: at 330 cm/s they play at 0.5 and 0.3.
// Large guns sound lower, and the slow-motion factor scales both pitches.
void ARBLGameMode::PlayGunDropSound(const FVector& Location, float ImpactSpeed, bool bLarge)
{
    const float Volume = RBLGunDropVolume(ImpactSpeed);
    const float Slow = RBLSlowMotionPitch(this);
    RBLPlaySoundAtLocationRecorded(this, CutSound, Location, Volume, Slow * (bLarge ? 0.62f : 0.8f));
    RBLPlaySoundAtLocationRecorded(this, ShellSound, Location, 0.6f * Volume, Slow * (bLarge ? 0.7f : 0.95f));
}

void ARBLGameMode::PlayBladeImpact(const FVector& Location, bool bBat)
{
    RBLPlaySoundAtLocationRecorded(this, bBat ? BatHitSound : BladeHitSound, Location, 0.8f, 1.15f);
    FParticleSpawn::SpawnEmitterAtLocation(this, PostSparksFX, Location);
}

// The forward stroke plays both layers at a higher pitch than the backward one, which tells the
// two apart by ear.
void ARBLGameMode::PlayBoltSound(const FVector& Location, bool bForward)
{
    RBLPlaySoundAtLocationRecorded(this, ShellSound, Location, 0.85f, bForward ? 1.2f : 0.85f);
    RBLPlaySoundAtLocationRecorded(this, CutSound, Location, 0.55f, bForward ? 1.1f : 0.8f);
}
