/*
 * Runs one world from set-up through play and ticking to teardown, and owns its actors, physics
 * scene and subsystems. InitWorld prepares the scene and subsystems, the game mode and players are
 * spawned next, BeginPlay starts them, and Tick then advances the clocks and runs the tick groups
 * around the physics step. ActorStorage owns the actors, while Actors, ActorsByName and
 * PlayerControllers hold plain pointers that must be dropped before the memory goes. A destroyed
 * actor therefore stays allocated until FreeDestroyedActors runs.
 */
#include "World/World.h"

#include "ObjectInternals.h"
#include "World/Actor.h"
#include "World/EngineHooks.h"
#include "World/GameInstance.h"
#include "World/GameModeBase.h"
#include "World/Pawn.h"
#include "World/PhysicsScene.h"
#include "World/PlayerCameraManager.h"
#include "World/PlayerController.h"
#include "World/PrimitiveComponent.h"
#include "World/TickableWorldSubsystem.h"
#include "World/WorldSubsystem.h"

#include <algorithm>

namespace
{
// One counter serves both handler lists of every world, so an id is not shared between them. Ids
// start at 1, which leaves 0 unused.
uint64_t NextHandlerId()
{
    static uint64_t Next = 0;
    return ++Next;
}

// Takes the text after the last slash, up to its first dot: "/Game/Maps/Arena.Arena" gives
// "Arena".
std::string ShortMapName(const std::string& PackagePath)
{
    const size_t Slash = PackagePath.rfind('/');
    std::string Name = Slash == std::string::npos ? PackagePath : PackagePath.substr(Slash + 1);
    const size_t Dot = Name.find('.');
    return Dot == std::string::npos ? Name : Name.substr(0, Dot);
}
} // namespace

UWorld::UWorld() = default;

UWorld::~UWorld()
{
    if (!bTearingDown)
    {
        CleanupWorld(EEndPlayReason::RemovedFromWorld);
    }
    // Actors go first (their components may still talk to the physics scene), newest first.
    for (AActor* Actor : Actors)
    {
        if (Actor && !Actor->IsPendingKill())
        {
            Actor->UnregisterAllComponents();
        }
    }
    // Popping one at a time guarantees the order; clearing the vector would leave the order of
    // destruction unspecified.
    while (!ActorStorage.empty())
    {
        ActorStorage.pop_back();
    }
    Actors.clear();
    PhysicsScene.reset();
}

bool UWorld::IsGameWorld() const
{
    return WorldType == EWorldType::Game || WorldType == EWorldType::PIE || WorldType == EWorldType::GamePreview ||
           WorldType == EWorldType::GameRPC;
}

// ---- set-up ----

void UWorld::InitWorld(UGameInstance* InGameInstance, const FURL& InURL, const std::string& InPackagePath)
{
    GameInstance = InGameInstance;
    URL = InURL;
    PackagePath = InPackagePath;
    MapName = ShortMapName(InPackagePath);
    // The scene exists before the subsystems are initialised, so they can already query it. It may
    // be null, which the rest of the world has to allow for.
    PhysicsScene = FEngineHooks::CreatePhysicsScene(*this);
    if (PhysicsScene)
    {
        PhysicsScene->SetGravityZ(GravityZ);
    }
    Subsystems.Initialize(this, StaticClass<UWorldSubsystem>());
    // A second pass, so PostInitialize runs only once the whole collection has gone through
    // Initialize.
    for (USubsystem* S : Subsystems.GetSubsystems())
    {
        if (UWorldSubsystem* WS = dynamic_cast<UWorldSubsystem*>(S))
        {
            WS->PostInitialize();
        }
    }
    FEngineHooks::BroadcastWorldInitialized(*this);
}

void UWorld::SetGravityZ(float NewGravityZ)
{
    // The value is kept even without a scene, and InitWorld applies it when it creates one.
    GravityZ = NewGravityZ;
    if (PhysicsScene)
    {
        PhysicsScene->SetGravityZ(NewGravityZ);
    }
}

// A null or unrelated class falls back to AGameModeBase. The result can still be null, for example
// for an abstract subclass or while the world is being torn down.
AGameModeBase* UWorld::SpawnGameMode(UClass* GameModeClass)
{
    if (!GameModeClass || !GameModeClass->IsChildOf(StaticClass<AGameModeBase>()))
    {
        GameModeClass = StaticClass<AGameModeBase>();
    }
    FActorSpawnParameters Params;
    // Skips the overlap test, so geometry at the origin cannot stop the game mode from spawning.
    Params.SpawnCollisionHandlingOverride = ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    GameMode = static_cast<AGameModeBase*>(SpawnActorInternal(GameModeClass, FTransform::Identity, Params));
    return GameMode;
}

void UWorld::SpawnPlayers()
{
    if (!GameMode || GameMode->IsPendingKill())
    {
        return;
    }
    std::string Error;
    APlayerController* PC = GameMode->Login(Error);
    // Login can fail in two ways, by returning null or by filling Error, and either one skips
    // PostLogin.
    if (PC && Error.empty())
    {
        GameMode->PostLogin(PC);
    }
}

void UWorld::BeginPlay()
{
    if (bBegunPlay)
    {
        return;
    }
    // Walks a copy, so a callback that changes the collection cannot invalidate the loop.
    for (USubsystem* S : std::vector<USubsystem*>(Subsystems.GetSubsystems()))
    {
        if (UWorldSubsystem* WS = dynamic_cast<UWorldSubsystem*>(S))
        {
            WS->OnWorldBeginPlay(*this);
        }
    }
    // Set between the two steps: subsystems still see a world that has not begun play, while
    // StartPlay already sees one that has.
    bBegunPlay = true;
    if (GameMode && !GameMode->IsPendingKill())
    {
        GameMode->StartPlay();
    }
    // Game mode first, then the players, then every other actor in spawn order.
    if (GameMode)
    {
        GameMode->DispatchBeginPlay();
    }
    // A copy again, because destroying a controller during begin play erases it from
    // PlayerControllers.
    for (APlayerController* PC : std::vector<APlayerController*>(PlayerControllers))
    {
        if (!PC || PC->IsPendingKill())
        {
            continue;
        }
        PC->DispatchBeginPlay();
        if (PC->PlayerCameraManager && !PC->PlayerCameraManager->IsPendingKill())
        {
            PC->PlayerCameraManager->DispatchBeginPlay();
        }
        if (APawn* Pawn = PC->GetPawn(); Pawn && !Pawn->IsPendingKill())
        {
            Pawn->DispatchBeginPlay();
        }
    }
    // The size is read on each pass, so actors spawned by these calls are reached too, and growth
    // of the vector does no harm. The game mode, controllers and pawns come up again here, so
    // DispatchBeginPlay has to tolerate a repeated call.
    for (size_t I = 0; I < Actors.size(); ++I)
    {
        AActor* Actor = Actors[I];
        if (Actor && !Actor->IsPendingKill())
        {
            Actor->DispatchBeginPlay();
        }
    }
}

void UWorld::CleanupWorld(EEndPlayReason::Type Reason)
{
    // Set first because SpawnActorInternal and Tick refuse to work once it is true, so code run by
    // RouteEndPlay cannot add actors to the list being walked. The destructor also reads it to
    // avoid a second cleanup.
    bTearingDown = true;
    for (size_t I = 0; I < Actors.size(); ++I)
    {
        AActor* Actor = Actors[I];
        if (Actor && !Actor->IsPendingKill())
        {
            Actor->RouteEndPlay(Reason);
        }
    }
    // Subsystems outlive the actors' end of play, so that code can still use them, and go before
    // the components are unregistered.
    Subsystems.Deinitialize();
    for (AActor* Actor : Actors)
    {
        if (Actor && !Actor->IsPendingKill())
        {
            UnregisterTickFunction(Actor->PrimaryActorTick);
            Actor->UnregisterAllComponents();
        }
    }
    bBegunPlay = false;
}

// ---- spawning ----

FName UWorld::MakeUniqueActorName(FName Requested, const UClass* Class)
{
    auto IsFree = [this](FName N) { return ActorsByName.find(N) == ActorsByName.end(); };
    if (!Requested.IsNone() && IsFree(Requested))
    {
        return Requested;
    }
    // A taken name gets "_N" after its whole text; an unrequested one is "<Class>_N".
    const FName Base = Requested.IsNone() ? Class->GetFName() : Requested;
    // A new base starts at 0. The counter is kept per base, so later calls carry on from the last
    // suffix instead of searching from the start.
    uint32_t& Next = NextNameSuffix[Base];
    // Requested names count from 1 and class names from 0. Asking for "Door" twice gives Door and
    // Door_1, while two unnamed actors of a class called Crate become Crate_0 and Crate_1.
    if (Next == 0 && !Requested.IsNone())
    {
        Next = 1;
    }
    for (;;)
    {
        // A candidate can already be taken, as when someone asked for "Crate_0" by name, so each
        // one is tested before use.
        const FName Candidate(Base, Next++);
        if (IsFree(Candidate))
        {
            return Candidate;
        }
    }
}

// Judges the spawn from the class default object, before anything is built. Without a scene, or
// with a root that is not a primitive or takes no part in queries, the answer is false and the
// spawn goes ahead.
bool UWorld::EncroachesBlockingGeometry(const UClass* Class, const FTransform& Transform) const
{
    if (!PhysicsScene || !Class)
    {
        return false;
    }
    const AActor* Default = static_cast<const AActor*>(Class->GetDefaultObject());
    const UPrimitiveComponent* Root =
        Default ? dynamic_cast<const UPrimitiveComponent*>(Default->GetRootComponent()) : nullptr;
    if (!Root || !CollisionEnabledHasQuery(Root->GetCollisionEnabledSetting()) || !Default->GetActorEnableCollision())
    {
        return false;
    }
    // Includes the root's own relative offset, so the test is made where the root would end up and
    // not at the bare spawn point.
    const FTransform RootWorld = Root->GetRelativeTransform() * Transform;
    FCollisionQueryParams Params;
    FCollisionResponseParams Response(Root->GetCollisionResponseToChannels());
    return PhysicsScene->OverlapBlockingTestByChannel(RootWorld.GetLocation(), RootWorld.GetRotation(),
                                                      Root->GetCollisionObjectType(), Root->GetCollisionShape(), Params,
                                                      Response);
}

AActor* UWorld::SpawnActorInternal(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params)
{
    if (!Class || Class->IsAbstract() || !Class->IsChildOf(StaticClass<AActor>()) || bTearingDown)
    {
        return nullptr;
    }
    // The caller's choice comes first, then the class default's, and AlwaysSpawn if there is no
    // default object.
    ESpawnActorCollisionHandlingMethod Handling = Params.SpawnCollisionHandlingOverride;
    if (Handling == ESpawnActorCollisionHandlingMethod::Undefined)
    {
        const AActor* Default = static_cast<const AActor*>(Class->GetDefaultObject());
        Handling = Default ? Default->SpawnCollisionHandlingMethod : ESpawnActorCollisionHandlingMethod::AlwaysSpawn;
    }
    // Only the two modes that may refuse a spawn pay for the overlap test.
    if ((Handling == ESpawnActorCollisionHandlingMethod::DontSpawnIfColliding ||
         Handling == ESpawnActorCollisionHandlingMethod::AdjustIfPossibleButDontSpawnIfColliding) &&
        EncroachesBlockingGeometry(Class, Transform))
    {
        return nullptr;
    }
    const FName Name = MakeUniqueActorName(Params.Name, Class);
    std::unique_ptr<UObject> Made = FObjectInternals::Construct(Class, this, Name, EObjectFlags::None);
    AActor* Actor = dynamic_cast<AActor*>(Made.get());
    if (!Actor)
    {
        return nullptr;
    }
    // Ownership moves from Made to ActorStorage. Releasing only after the cast has succeeded means
    // an object that is not an actor is still freed by Made.
    Made.release();
    Actor->World = this;
    ActorStorage.emplace_back(Actor);
    Actors.push_back(Actor);
    // The actor is entered in all three containers before its own set-up code runs, so that code
    // can already find it by name.
    ActorsByName[Name] = Actor;
    Actor->PostInitProperties();
    Actor->PostSpawnInitialize(Transform, Params.Owner, Params.Instigator, Params.bDeferConstruction);
    // Set-up code may destroy the actor. The caller then gets null, while the storage keeps the
    // object until FreeDestroyedActors.
    if (Actor->IsPendingKill())
    {
        return nullptr;
    }
    return Actor;
}

AActor* UWorld::SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params)
{
    return SpawnActorInternal(Class, Transform, Params);
}

AActor* UWorld::SpawnActor(UClass* Class, const FVector* Location, const FRotator* Rotation,
                           const FActorSpawnParameters& Params)
{
    // A null rotation or location means zero rotation or the world origin.
    const FTransform T(Rotation ? *Rotation : FRotator(0.0, 0.0, 0.0), Location ? *Location : FVector::ZeroVector);
    return SpawnActorInternal(Class, T, Params);
}

// Removes the actor from the name table, the game mode slot and the controller list, but leaves it
// in Actors and ActorStorage, so loops in progress stay valid. Its name is free for reuse at once.
void UWorld::NotifyActorDestroyed(AActor* Actor)
{
    if (auto It = ActorsByName.find(Actor->GetFName()); It != ActorsByName.end() && It->second == Actor)
    {
        ActorsByName.erase(It);
    }
    if (Actor == GameMode)
    {
        GameMode = nullptr;
    }
    PlayerControllers.erase(std::remove(PlayerControllers.begin(), PlayerControllers.end(), Actor),
                            PlayerControllers.end());
    bHasDestroyedActors = true;
}

void UWorld::FreeDestroyedActors()
{
    if (!bHasDestroyedActors)
    {
        return;
    }
    bHasDestroyedActors = false;
    // Must come before the actors are freed, because the test reads each actor.
    Actors.erase(std::remove_if(Actors.begin(), Actors.end(), [](AActor* A) { return A->IsPendingKill(); }),
                 Actors.end());
    // Free in spawn order; an actor's destructor must not spawn or destroy others.
    std::vector<std::unique_ptr<AActor>> Dead;
    // The stable form keeps the survivors in spawn order, which the destructor relies on for its
    // newest-first order.
    auto Split = std::stable_partition(ActorStorage.begin(), ActorStorage.end(),
                                       [](const std::unique_ptr<AActor>& A) { return !A->IsPendingKill(); });
    // The dead actors move to a separate vector first, so ActorStorage is already consistent when
    // their destructors run.
    Dead.insert(Dead.end(), std::make_move_iterator(Split), std::make_move_iterator(ActorStorage.end()));
    ActorStorage.erase(Split, ActorStorage.end());
    Dead.clear();
}

int32_t UWorld::GetActorCount() const
{
    int32_t Count = 0;
    for (const AActor* A : Actors)
    {
        // Actors that are destroyed but not yet freed are still in the list and are not counted.
        Count += A->IsPendingKill() ? 0 : 1;
    }
    return Count;
}

AActor* UWorld::FindActorByName(FName ActorName) const
{
    auto It = ActorsByName.find(ActorName);
    return It != ActorsByName.end() ? It->second : nullptr;
}

FDelegateHandle UWorld::AddOnActorSpawnedHandler(std::function<void(AActor*)> Handler)
{
    FDelegateHandle H{NextHandlerId()};
    SpawnHandlers.emplace_back(H.Id, std::move(Handler));
    return H;
}

void UWorld::RemoveOnActorSpawnedHandler(FDelegateHandle Handle)
{
    SpawnHandlers.erase(
        std::remove_if(SpawnHandlers.begin(), SpawnHandlers.end(), [&](const auto& P) { return P.first == Handle.Id; }),
        SpawnHandlers.end());
}

void UWorld::BroadcastActorSpawned(AActor* Actor)
{
    // The copy lets a handler add or remove handlers safely. One added now misses this broadcast,
    // and one removed now still gets it.
    const auto Handlers = SpawnHandlers;
    for (const auto& [Id, Handler] : Handlers)
    {
        (void)Id;
        // Tested before each call, since the previous handler may have destroyed the actor.
        if (Actor->IsPendingKill())
        {
            return;
        }
        Handler(Actor);
    }
}

FDelegateHandle UWorld::AddOnPhysicsStepHandler(std::function<void(float)> Handler)
{
    FDelegateHandle H{NextHandlerId()};
    PhysicsStepHandlers.emplace_back(H.Id, std::move(Handler));
    return H;
}

APlayerController* UWorld::GetFirstPlayerController() const
{
    for (APlayerController* PC : PlayerControllers)
    {
        if (PC && !PC->IsPendingKill())
        {
            return PC;
        }
    }
    return nullptr;
}

// Null and repeated controllers are ignored, so each appears at most once and in order of arrival.
void UWorld::AddPlayerController(APlayerController* Controller)
{
    if (Controller &&
        std::find(PlayerControllers.begin(), PlayerControllers.end(), Controller) == PlayerControllers.end())
    {
        PlayerControllers.push_back(Controller);
    }
}

void UWorld::RemovePlayerController(APlayerController* Controller)
{
    PlayerControllers.erase(std::remove(PlayerControllers.begin(), PlayerControllers.end(), Controller),
                            PlayerControllers.end());
}

// ---- ticking ----

void UWorld::RegisterTickFunction(FTickFunction& Function, AActor* Actor, UActorComponent* Component)
{
    if (Function.IsTickFunctionRegistered())
    {
        return;
    }
    // A group outside the table falls back to TG_PrePhysics. The group is stored separately, so a
    // later change to TickGroup does not mislead UnregisterTickFunction.
    const ETickingGroup Group = Function.TickGroup < TG_MAX ? Function.TickGroup : TG_PrePhysics;
    Function.RegisteredGroup = Group;
    // Remembering the slot lets UnregisterTickFunction go straight to it without a search;
    // CompactTickGroups has to keep it up to date.
    Function.RegisteredIndex = static_cast<int32_t>(TickGroups[Group].size());
    TickGroups[Group].push_back(FTickEntry{&Function, Actor, Component});
}

void UWorld::UnregisterTickFunction(FTickFunction& Function)
{
    if (!Function.IsTickFunctionRegistered())
    {
        return;
    }
    std::vector<FTickEntry>& Group = TickGroups[Function.RegisteredGroup];
    if (Function.RegisteredIndex < static_cast<int32_t>(Group.size()) &&
        Group[Function.RegisteredIndex].Function == &Function)
    {
        // The slot is blanked, not erased, so other functions keep their indices and a
        // RunTickGroup in progress neither skips nor repeats an entry.
        Group[Function.RegisteredIndex] = FTickEntry{};
        bTickGroupDirty[Function.RegisteredGroup] = true;
    }
    Function.RegisteredIndex = -1;
}

// Closes the gaps left by UnregisterTickFunction while keeping the order: A, blank, C becomes A,
// C, and C's index drops from 2 to 1. It must not run while a group is being walked, so Tick calls
// it after the last group.
void UWorld::CompactTickGroups()
{
    for (int G = 0; G < TG_MAX; ++G)
    {
        if (!bTickGroupDirty[G])
        {
            continue;
        }
        bTickGroupDirty[G] = false;
        std::vector<FTickEntry>& Group = TickGroups[G];
        size_t Write = 0;
        for (size_t I = 0; I < Group.size(); ++I)
        {
            if (Group[I].Function)
            {
                Group[Write] = Group[I];
                Group[Write].Function->RegisteredIndex = static_cast<int32_t>(Write);
                ++Write;
            }
        }
        Group.resize(Write);
    }
}

void UWorld::RunTickGroup(ETickingGroup Group, ELevelTick TickType)
{
    CurrentTickGroup = Group;
    std::vector<FTickEntry>& Entries = TickGroups[Group];
    // Fixed on entry, so functions registered into this group while it runs wait for its next run.
    const size_t Count = Entries.size();
    const float Delta = DeltaTimeSeconds;
    for (size_t I = 0; I < Count; ++I)
    {
        // Copied because a tick may register another function and reallocate the vector.
        const FTickEntry Entry = Entries[I];
        if (!Entry.Function || !Entry.Function->bTickEnabled)
        {
            continue;
        }
        if (Entry.Component)
        {
            // Each actor's own dilation comes on top of the world's: a delta of 0.02 with a factor
            // of 0.5 ticks as 0.01. Entries without a component must carry an actor.
            const float Dilation = Entry.Actor ? Entry.Actor->CustomTimeDilation : 1.f;
            Entry.Component->TickComponent(Delta * Dilation, TickType,
                                           static_cast<FActorComponentTickFunction*>(Entry.Function));
        }
        else
        {
            Entry.Actor->Tick(Delta * Entry.Actor->CustomTimeDilation);
        }
    }
}

// Keeps at most one entry per actor; setting twice or clearing an absent actor changes nothing.
void UWorld::SetActorLifeSpan(AActor* Actor, bool bSet)
{
    auto It = std::find(LifeSpanActors.begin(), LifeSpanActors.end(), Actor);
    if (bSet && It == LifeSpanActors.end())
    {
        LifeSpanActors.push_back(Actor);
    }
    else if (!bSet && It != LifeSpanActors.end())
    {
        LifeSpanActors.erase(It);
    }
}

void UWorld::ProcessLifeSpans()
{
    if (LifeSpanActors.empty())
    {
        return;
    }
    // A copy, since expiry removes entries from LifeSpanActors during the loop.
    const std::vector<AActor*> Pending = LifeSpanActors;
    for (AActor* Actor : Pending)
    {
        if (Actor->IsPendingKill() || !Actor->bLifeSpanSet || Actor->LifeSpanEndTime > TimeSeconds)
        {
            continue;
        }
        // The flag and the list entry are cleared before the callback, so a new life span set
        // inside LifeSpanExpired is not wiped out afterwards.
        Actor->bLifeSpanSet = false;
        SetActorLifeSpan(Actor, false);
        Actor->LifeSpanExpired();
    }
}

void UWorld::Tick(ELevelTick TickType, float DeltaSeconds)
{
    if (bTearingDown)
    {
        return;
    }
    bInTick = true;
    ++FrameCounter;
    // Negative and NaN deltas both fail the comparison and become 0, so the clocks never run
    // backwards from them.
    const float RealDelta = DeltaSeconds > 0.f ? DeltaSeconds : 0.f;
    // Caps a long frame before dilation. With a cap of 0.4 and a dilation of 0.5, a 1.0 second
    // frame advances TimeSeconds by 0.2 but RealTimeSeconds by the full 1.0.
    const float Undilated = RealDelta < MaxUndilatedFrameTime ? RealDelta : MaxUndilatedFrameTime;
    DeltaTimeSeconds = Undilated * TimeDilation;
    TimeSeconds += DeltaTimeSeconds;
    UnpausedTimeSeconds += DeltaTimeSeconds;
    RealTimeSeconds += RealDelta;

    // These two groups run before the physics step, so what they change is seen by it; the later
    // groups see its results.
    RunTickGroup(TG_PrePhysics, TickType);
    RunTickGroup(TG_StartPhysics, TickType);
    CurrentTickGroup = TG_StartPhysics;
    if (PhysicsScene)
    {
        PhysicsScene->Step(DeltaTimeSeconds);
    }
    if (!PhysicsStepHandlers.empty())
    {
        // Copied so that a handler can register another one during the loop.
        const auto Handlers = PhysicsStepHandlers;
        for (const auto& [Id, Handler] : Handlers)
        {
            (void)Id;
            Handler(DeltaTimeSeconds);
        }
    }
    RunTickGroup(TG_DuringPhysics, TickType);
    RunTickGroup(TG_EndPhysics, TickType);
    RunTickGroup(TG_PostPhysics, TickType);
    // Runs after the clock has moved and the physics groups have finished, so an actor still gets
    // those ticks in the frame in which it expires.
    ProcessLifeSpans();
    for (USubsystem* S : std::vector<USubsystem*>(Subsystems.GetSubsystems()))
    {
        UTickableWorldSubsystem* Tickable = dynamic_cast<UTickableWorldSubsystem*>(S);
        if (Tickable && !Tickable->IsPendingKill() && Tickable->IsTickable())
        {
            Tickable->Tick(DeltaTimeSeconds);
        }
    }
    RunTickGroup(TG_PostUpdateWork, TickType);
    RunTickGroup(TG_LastDemotable, TickType);
    CompactTickGroups();
    bInTick = false;
}
