/*
 * Prepares a scene for its first take. StartScene gathers the actors placed in the world, finds
 * the start mark, fills the pools, then picks the opening phase and freezes time. The order
 * matters: the pools are sized by the generated plan and by the enemies already gathered. Pooled
 * items join the same lists as placed ones, so later searches and resets treat both alike.
 */
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTextUtilities.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Locations/RBLSceneryInstancing.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLEntrance.h"
#include "Takes/RBLTakeCache.h"

#include "World/ActorIterator.h"
#include "World/PlayerStart.h"
#include "World/World.h"

#include "Core/CommandLine.h"
#include "Core/MathUtil.h"
#include "Core/Parse.h"

namespace
{
// Lives as long as the process, so loading another level does not bring the logos back.
bool GLogosShown = false;

// Where pooled actors wait until used.
const FVector PoolLocation(0.0, 0.0, -5000.0);

// Throw-pool size: knives for the lead's throws.
constexpr int32_t ThrowPoolSize = 16;

// Pooled actors all wait at one spot, where the usual collision handling could shift them or
// refuse the spawn.
FActorSpawnParameters AlwaysSpawn()
{
    FActorSpawnParameters Params;
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    return Params;
}

// A hidden pooled item, spawned deferred so its flags are set before it begins play.
ARBLWeaponPickup* SpawnPooledPickup(UWorld& World, ERBLWeapon Kind, int32_t SetupIndex, bool bChallengeOnly)
{
    const FTransform At(PoolLocation);
    ARBLWeaponPickup* Pickup = World.SpawnActorDeferred<ARBLWeaponPickup>(
        StaticClass<ARBLWeaponPickup>(), At, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
    if (!Pickup)
    {
        return nullptr;
    }
    // IsActionMoving counts a drop only while bDropInPlay is set, so an item waiting in the pool
    // can't hold up the end of a take.
    Pickup->bIsDrop = true;
    Pickup->bStartsCut = false;
    Pickup->bCuttable = false;
    Pickup->WeaponType = Kind;
    Pickup->SetupIndex = SetupIndex;
    Pickup->bChallengeOnly = bChallengeOnly;
    Pickup->FinishSpawning(At);
    return Pickup;
}
} // namespace

bool ARBLGameMode::HaveLogosBeenShown()
{
    return GLogosShown;
}

void ARBLGameMode::ResetLogosShown()
{
    // The next StartScene opens with the logos again, unless RBLNoLogos is on the command line.
    GLogosShown = false;
}

void ARBLGameMode::StartScene()
{
    UWorld* World = GetWorld();
    bSceneStarted = true;
    RBLApplyUITextMaterialToWorld(World);

    // Runs ahead of the actor sweep below, so scene actors it puts into the world are collected
    // too.
    if (StartGeneratedLevel())
    {
        // The plan can only enlarge the pool: with 32 set, a plan asking for 20 leaves 32. It must
        // be settled before SpawnPools reads it.
        ProjectilePoolSize = FMath::Max(ProjectilePoolSize, Plan.projectilePool);
    }
    RBLInstanceStaticScenery(World);

    // Every scene actor lands in SceneActors; enemies, pickups and entrances are also kept in a
    // list of their own. The sweep has to come before SpawnPools, which lists its own pickups and
    // would otherwise have them entered twice.
    for (TActorIterator<ARBLSceneActor> It(World); It; ++It)
    {
        ARBLSceneActor* Actor = *It;
        SceneActors.emplace_back(Actor);
        if (ARBLEnemy* Enemy = Cast<ARBLEnemy>(Actor))
        {
            Enemies.emplace_back(Enemy);
        }
        else if (ARBLWeaponPickup* Pickup = Cast<ARBLWeaponPickup>(Actor))
        {
            Pickups.emplace_back(Pickup);
        }
        else if (ARBLEntrance* Entrance = Cast<ARBLEntrance>(Actor))
        {
            Entrances.emplace_back(Entrance);
        }
    }

    FindStartMark();
    SpawnPools();

    const std::string CommandLine = FCommandLine::Get();
    bAutoPlay = FParse::Param(CommandLine, "RBLAutoPlay");
    bAutoPlayQuits = !FParse::Param(CommandLine, "RBLAutoPlayNoQuit");

    LevelKind = RBLLevelKindFromMap(World ? World->GetMapName() : std::string(), OptionsString);

    if (!GLogosShown && !FParse::Param(CommandLine, "RBLNoLogos"))
    {
        Phase = ERBLPhase::Logos;
        bEnterMenuDirectly = false;
    }
    else
    {
        Phase = ERBLPhase::Slate;
        bEnterMenuDirectly = true;
    }
    // Set even when the command line suppressed the logos, so a later scene in the same run skips
    // them too.
    GLogosShown = true;
    PhaseTimer = 0.f;

    if (URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this))
    {
        // Time stays frozen through the logos and slate until StartTake releases it.
        Time->SetFrozen(true, true);
    }

    PickSceneFromMap();
    if (bGeneratedLevel)
    {
        BeginGeneratedLocation();
    }
    else
    {
        SpawnArmoury();
        PrepareStageEntrances();
    }
    SettleItemsAtHome();
    // The engine offers no head-mounted display loading screen: nothing to hide.
}

// Uses the first player start the iterator finds. Without one, StartMark keeps the value it had.
void ARBLGameMode::FindStartMark()
{
    const UWorld* World = GetWorld();
    TActorIterator<APlayerStart> Start(World);
    if (!World || !Start)
    {
        return;
    }
    const USceneComponent* Root = Start->GetRootComponent();
    StartMark = Root ? Root->GetComponentTransform() : FTransform::Identity;

    // Drop the mark onto the floor below it.
    const FVector From = StartMark.GetLocation();
    const FVector To = From - FVector(0.0, 0.0, 500.0);
    FHitResult Hit;
    // Only the height changes. A start at Z 92 above a floor at Z 0 gives a mark at Z 0; with no
    // static floor within 500 cm the mark stays at the start's height.
    if (World->LineTraceSingleByChannel(Hit, From, To, ECC_WorldStatic))
    {
        StartMark.SetLocation(FVector(From.X, From.Y, Hit.ImpactPoint.Z));
    }
}

// A spawn that fails is skipped, so a pool can end up smaller than its set size and no list
// receives a null entry.
void ARBLGameMode::SpawnPools()
{
    UWorld* World = GetWorld();
    if (!World)
    {
        return;
    }
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(this);

    for (int32_t Index = 0; Index < ProjectilePoolSize; ++Index)
    {
        ARBLProjectile* Projectile =
            World->SpawnActor<ARBLProjectile>(PoolLocation, FRotator(0.0, 0.0, 0.0), AlwaysSpawn());
        if (!Projectile)
        {
            continue;
        }
        Projectiles.emplace_back(Projectile);
        if (Time)
        {
            Time->RegisterActor(Projectile);
        }
    }

    // A hidden drop item per enemy, holding the enemy's weapon.
    for (const TWeakObjectPtr<ARBLEnemy>& Weak : std::vector<TWeakObjectPtr<ARBLEnemy>>(Enemies))
    {
        // The loop walks a copy of Enemies, so a change to the list while items spawn can't
        // invalidate it.
        ARBLEnemy* Enemy = Weak.Get();
        if (!Enemy)
        {
            continue;
        }
        ARBLWeaponPickup* Drop = SpawnPooledPickup(*World, Enemy->WeaponType, Enemy->SetupIndex, Enemy->bChallengeOnly);
        if (!Drop)
        {
            continue;
        }
        // The enemy keeps its own drop. The entry in Pickups lets FindPickupForHand offer it, and
        // the one in SceneActors lets StartTake send it home.
        Enemy->DropPickup = Drop;
        Pickups.emplace_back(Drop);
        SceneActors.emplace_back(Drop);
    }

    for (int32_t Index = 0; Index < ThrowPoolSize; ++Index)
    {
        ARBLWeaponPickup* Item = SpawnPooledPickup(*World, ERBLWeapon::Knife, -1, false);
        if (!Item)
        {
            continue;
        }
        // A knife sits in three lists: this one for throwing, the other two for grabbing and
        // resetting like any other item.
        ThrowPool.emplace_back(Item);
        Pickups.emplace_back(Item);
        SceneActors.emplace_back(Item);
    }

    // If this spawn fails the pointer stays null, which EjectShell and the take code check for.
    ShellPool = World->SpawnActor<ARBLShellPool>(FVector::ZeroVector, FRotator(0.0, 0.0, 0.0), AlwaysSpawn());
    TakeCache = World->SpawnActor<ARBLTakeCache>(AlwaysSpawn());
}
