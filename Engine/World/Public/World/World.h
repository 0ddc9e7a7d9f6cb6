#pragma once

#include "World/ActorSpawnParameters.h"
#include "World/EngineTypes.h"
#include "World/Object.h"
#include "World/PhysicsTypes.h"
#include "World/Subsystem.h"
#include "World/Url.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class AActor;
class AGameModeBase;
class APawn;
class APlayerController;
class IPhysicsScene;
class UActorComponent;
class UGameInstance;
class UWorldSubsystem;
struct FTickFunction;

// What a map load skipped: one sentence per actor or property left out.
struct FMapLoadReport
{
    std::string MapPath;
    int32_t ActorsLoaded = 0;
    std::vector<std::string> Skipped;

    bool IsClean() const { return Skipped.empty(); }
};

// One level being played (or edited): its actors in spawn order, the frame, the clocks, the world
// subsystems, the physics scene and the game framework objects. Made and freed by the engine;
// a level change frees the world and everything in it.
//
// Frame order (Tick): world time advances; pre-physics tick group; physics step (the physics
// scene, then the physics-step handlers); during-, end- and post-physics groups; life spans;
// tickable world subsystems; post-update-work and last groups. Within a group, tick functions run in
// the order they were registered (BeginPlay order: game mode, player controllers and pawns, then the
// other actors in spawn order); an actor's components tick after it.
//
// Clocks: GetTimeSeconds is world time (frame deltas times the global time dilation, each frame at
// most MaxUndilatedFrameTime); GetRealTimeSeconds is real time (undilated, unclamped frame times);
// both start at 0 with the world. The platform's seconds clock (FPlatformTime::Seconds) and the
// frame counter (GetFrameCounter, GFrameCounter for the engine) are separate.
class UWorld : public UObject
{
public:
    using Super = UObject;

    UWorld();
    ~UWorld() override;

    UWorld* GetWorld() const override { return const_cast<UWorld*>(this); }

    // ---- identity ----
    EWorldType::Type WorldType = EWorldType::Game;
    bool IsGameWorld() const;
    // Short map name ("L_MainMenu"); empty for a world made without a map.
    const std::string& GetMapName() const { return MapName; }
    // Map package path ("/Game/RBL/Maps/L_MainMenu").
    const std::string& GetPackagePath() const { return PackagePath; }
    // The URL the level was opened with (map and options).
    const FURL& GetURL() const { return URL; }
    UGameInstance* GetGameInstance() const { return GameInstance; }
    template <class T> T* GetGameInstance() const { return dynamic_cast<T*>(GameInstance); }

    // ---- spawning ----
    // Spawns an actor of Class at Transform. Null when the class is abstract or not an actor class, or
    // when a collision rule refuses the spawn.
    AActor* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params = {});
    AActor* SpawnActor(UClass* Class, const FVector* Location = nullptr, const FRotator* Rotation = nullptr,
                       const FActorSpawnParameters& Params = {});
    template <class T> T* SpawnActor(const FActorSpawnParameters& Params = {});
    template <class T>
    T* SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& Params = {});
    template <class T>
    T* SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation,
                  const FActorSpawnParameters& Params = {});
    template <class T>
    T* SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params = {});
    template <class T> T* SpawnActor(UClass* Class, const FActorSpawnParameters& Params = {});
    // Spawns without construction: set properties, then call AActor::FinishSpawning.
    template <class T>
    T* SpawnActorDeferred(
        UClass* Class, const FTransform& Transform, AActor* Owner = nullptr, APawn* Instigator = nullptr,
        ESpawnActorCollisionHandlingMethod CollisionHandling = ESpawnActorCollisionHandlingMethod::Undefined);

    // ---- actors ----
    // Every actor in spawn order, including ones pending kill until the end of the frame (use
    // TActorIterator, which skips them).
    const std::vector<AActor*>& GetActorList() const { return Actors; }
    // Live actors.
    int32_t GetActorCount() const;
    AActor* FindActorByName(FName ActorName) const;
    // Called for every actor spawned after the handler is added (after its BeginPlay when the
    // world has begun play).
    FDelegateHandle AddOnActorSpawnedHandler(std::function<void(AActor*)> Handler);
    void RemoveOnActorSpawnedHandler(FDelegateHandle Handle);

    // ---- frame ----
    void Tick(ELevelTick TickType, float DeltaSeconds);
    // Called right after the physics scene steps (also without a physics scene), with the world delta.
    FDelegateHandle AddOnPhysicsStepHandler(std::function<void(float)> Handler);

    // ---- clocks ----
    double GetTimeSeconds() const { return TimeSeconds; }
    double GetRealTimeSeconds() const { return RealTimeSeconds; }
    // World delta of the current (or last) frame.
    float GetDeltaSeconds() const { return DeltaTimeSeconds; }
    // Frames ticked by this world.
    uint64_t GetFrameCounter() const { return FrameCounter; }
    // Global time dilation (scales world time and every tick delta); 1 by default.
    float TimeDilation = 1.f;
    // Longest world delta of one frame (s).
    float MaxUndilatedFrameTime = 0.4f;

    // ---- framework ----
    AGameModeBase* GetAuthGameMode() const { return GameMode; }
    template <class T> T* GetAuthGameMode() const { return dynamic_cast<T*>(GameMode); }
    APlayerController* GetFirstPlayerController() const;
    template <class T> T* GetFirstPlayerController() const { return dynamic_cast<T*>(GetFirstPlayerController()); }
    const std::vector<APlayerController*>& GetPlayerControllers() const { return PlayerControllers; }
    bool HasBegunPlay() const { return bBegunPlay; }

    // ---- physics ----
    // Gravity along Z (cm/s^2); -980 by default.
    float GetGravityZ() const { return GravityZ; }
    void SetGravityZ(float NewGravityZ);
    // Null when no physics module registered a factory.
    IPhysicsScene* GetPhysicsScene() const { return PhysicsScene.get(); }

    // ---- collision queries (simple collision of every registered primitive that has query collision).
    // Traces and sweeps return true when a blocking hit was found; OutHit is the first blocking hit.
    // Multi forms give the overlaps met before the first block and that block, sorted by distance;
    // object-type forms return true when anything was hit, and their multi forms give every hit. A
    // sweep of a shape with no extent is a line trace. Overlaps at a pose: the multi forms list
    // blocking and overlapping bodies (true by channel when one blocks, by object type when any is
    // found); any-tests are true on a block or an overlap, blocking tests on a block only.
    // Without a physics scene nothing is hit: false, OutHit reset to the trace, lists empty. ----
    bool LineTraceSingleByChannel(
        FHitResult& OutHit, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool LineTraceMultiByChannel(
        std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, ECollisionChannel TraceChannel,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool
    LineTraceSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End,
                                const FCollisionObjectQueryParams& ObjectParams,
                                const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
    bool
    LineTraceMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                               const FCollisionObjectQueryParams& ObjectParams,
                               const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
    bool SweepSingleByChannel(
        FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot, ECollisionChannel TraceChannel,
        const FCollisionShape& Shape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool SweepMultiByChannel(
        std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End, const FQuat& Rot,
        ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool SweepSingleByObjectType(FHitResult& OutHit, const FVector& Start, const FVector& End, const FQuat& Rot,
                                 const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                 const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
    bool SweepMultiByObjectType(std::vector<FHitResult>& OutHits, const FVector& Start, const FVector& End,
                                const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                                const FCollisionShape& Shape,
                                const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
    bool OverlapMultiByChannel(
        std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel,
        const FCollisionShape& Shape, const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool OverlapMultiByObjectType(std::vector<FOverlapResult>& OutOverlaps, const FVector& Pos, const FQuat& Rot,
                                  const FCollisionObjectQueryParams& ObjectParams, const FCollisionShape& Shape,
                                  const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;
    bool OverlapAnyTestByChannel(
        const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool OverlapBlockingTestByChannel(
        const FVector& Pos, const FQuat& Rot, ECollisionChannel TraceChannel, const FCollisionShape& Shape,
        const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam,
        const FCollisionResponseParams& ResponseParams = FCollisionResponseParams::DefaultResponseParam) const;
    bool
    OverlapAnyTestByObjectType(const FVector& Pos, const FQuat& Rot, const FCollisionObjectQueryParams& ObjectParams,
                               const FCollisionShape& Shape,
                               const FCollisionQueryParams& Params = FCollisionQueryParams::DefaultQueryParam) const;

    // ---- subsystems ----
    template <class T> T* GetSubsystem() const { return Subsystems.GetSubsystem<T>(); }
    template <class T> static T* GetSubsystem(const UWorld* World)
    {
        return World ? World->GetSubsystem<T>() : nullptr;
    }
    const FSubsystemCollectionBase& GetSubsystemCollection() const { return Subsystems; }

    // ---- map load ----
    const FMapLoadReport& GetLoadReport() const { return LoadReport; }

    // ---- engine side (called by UEngine and the map loader) ----
    void InitWorld(UGameInstance* InGameInstance, const FURL& InURL, const std::string& InPackagePath);
    // Spawns the game mode (from the map's class, the URL's "game" option or the engine default).
    AGameModeBase* SpawnGameMode(UClass* GameModeClass);
    // Logs in the first player: player controller, pawn at a player start.
    void SpawnPlayers();
    // World subsystems' OnWorldBeginPlay, the game mode's StartPlay, then every actor's BeginPlay.
    void BeginPlay();
    // EndPlay for every actor, world subsystems deinitialised, physics scene freed.
    void CleanupWorld(EEndPlayReason::Type Reason);
    // Frees actors destroyed so far (and their components).
    void FreeDestroyedActors();
    FMapLoadReport& GetMutableLoadReport() { return LoadReport; }

    // Internal: tick registration and actor bookkeeping.
    void RegisterTickFunction(FTickFunction& Function, AActor* Actor, UActorComponent* Component);
    void UnregisterTickFunction(FTickFunction& Function);
    void NotifyActorDestroyed(AActor* Actor);
    void SetActorLifeSpan(AActor* Actor, bool bSet);
    void AddPlayerController(APlayerController* Controller);
    void RemovePlayerController(APlayerController* Controller);
    void BroadcastActorSpawned(AActor* Actor);
    void SetActorsInitialized() { bActorsInitialized = true; }

private:
    struct FTickEntry
    {
        FTickFunction* Function = nullptr;
        AActor* Actor = nullptr;
        UActorComponent* Component = nullptr;
    };

    AActor* SpawnActorInternal(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params);
    FName MakeUniqueActorName(FName Requested, const UClass* Class);
    void RunTickGroup(ETickingGroup Group, ELevelTick TickType);
    void CompactTickGroups();
    void ProcessLifeSpans();
    bool EncroachesBlockingGeometry(const UClass* Class, const FTransform& Transform) const;

    std::string MapName;
    std::string PackagePath;
    FURL URL;
    UGameInstance* GameInstance = nullptr;
    AGameModeBase* GameMode = nullptr;
    std::vector<APlayerController*> PlayerControllers;

    std::vector<AActor*> Actors;
    std::vector<std::unique_ptr<AActor>> ActorStorage;
    std::unordered_map<FName, AActor*> ActorsByName;
    std::unordered_map<FName, uint32_t> NextNameSuffix;
    bool bHasDestroyedActors = false;

    std::vector<FTickEntry> TickGroups[TG_MAX];
    bool bTickGroupDirty[TG_MAX] = {};
    std::vector<AActor*> LifeSpanActors;

    std::vector<std::pair<uint64_t, std::function<void(AActor*)>>> SpawnHandlers;
    std::vector<std::pair<uint64_t, std::function<void(float)>>> PhysicsStepHandlers;

    FSubsystemCollectionBase Subsystems;
    std::unique_ptr<IPhysicsScene> PhysicsScene;
    FMapLoadReport LoadReport;

    double TimeSeconds = 0.0;
    double RealTimeSeconds = 0.0;
    double UnpausedTimeSeconds = 0.0;
    float DeltaTimeSeconds = 0.f;
    uint64_t FrameCounter = 0;
    float GravityZ = -980.f;
    ETickingGroup CurrentTickGroup = TG_PrePhysics;
    bool bInTick = false;
    bool bBegunPlay = false;
    bool bActorsInitialized = false;
    bool bTearingDown = false;
};

#include "World/Actor.h"

template <class T> T* UWorld::SpawnActor(const FActorSpawnParameters& Params)
{
    return static_cast<T*>(SpawnActorInternal(StaticClass<T>(), FTransform::Identity, Params));
}
template <class T>
T* UWorld::SpawnActor(const FVector& Location, const FRotator& Rotation, const FActorSpawnParameters& Params)
{
    return static_cast<T*>(SpawnActorInternal(StaticClass<T>(), FTransform(Rotation, Location), Params));
}
template <class T>
T* UWorld::SpawnActor(UClass* Class, const FVector& Location, const FRotator& Rotation,
                      const FActorSpawnParameters& Params)
{
    return SpawnActor<T>(Class, FTransform(Rotation, Location), Params);
}
template <class T>
T* UWorld::SpawnActor(UClass* Class, const FTransform& Transform, const FActorSpawnParameters& Params)
{
    if (!Class)
    {
        Class = StaticClass<T>();
    }
    if (!Class->IsChildOf(StaticClass<T>()))
    {
        return nullptr;
    }
    return static_cast<T*>(SpawnActorInternal(Class, Transform, Params));
}
template <class T> T* UWorld::SpawnActor(UClass* Class, const FActorSpawnParameters& Params)
{
    return SpawnActor<T>(Class, FTransform::Identity, Params);
}
template <class T>
T* UWorld::SpawnActorDeferred(UClass* Class, const FTransform& Transform, AActor* Owner, APawn* Instigator,
                              ESpawnActorCollisionHandlingMethod CollisionHandling)
{
    FActorSpawnParameters Params;
    Params.Owner = Owner;
    Params.Instigator = Instigator;
    Params.SpawnCollisionHandlingOverride = CollisionHandling;
    Params.bDeferConstruction = true;
    return SpawnActor<T>(Class, Transform, Params);
}
