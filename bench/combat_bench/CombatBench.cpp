// What the lead's guns cost: 48 rounds in flight, each tracing its whole step through a set of 200
// boxes and 20 standing humanoids (a body per major bone), and one trigger pull of a rifle (the
// pool search, the shot's log and recorded sound, the flash, the casing, recoil and rumble).
// Goal on one core: the 48 rounds' frame under 0.15 ms.
//
// The machine may be shared: each figure is the mean of a repetition, and the aggregates give the
// median and the minimum of the repetitions.
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Physics/PhysicsModule.h"

#include "World/Actor.h"
#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/RandomStream.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr float Frame = 1.f / 60.f;

// The world both benchmarks measure in, built whole by its constructor and kept alive by Loop.
// Each benchmark makes its own on the stack, so the set is laid out again on each call of the
// benchmark function, before its timed loop. The random seed is fixed, so a later call gets the
// same set and shots.
struct FCombatScene
{
    FEngineLoop Loop;
    std::vector<FVector> Starts;
    std::vector<FVector> Directions;
    // Runs on from one Refill to the next, so successive frames draw new shots instead of
    // repeating the first few.
    size_t NextShot = 0;

    FCombatScene()
    {
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FReelbrawlModule::Startup();
        // The map holds a player start and nothing else; floor, boxes and humanoids are spawned by
        // hand below. It has to be registered before Loop.Init, which is given its path as the
        // start map.
        FMapData Map;
        Map.PackagePath = "/Game/Bench/L_Combat";
        Map.GameMode = "RBLGameMode";
        FMapActorData Start;
        Start.Class = "PlayerStart";
        Start.Name = FName("Start");
        // At X = -2500 the start is on the floor but outside the square of plus or minus 2000 that
        // holds the box centres and the shots' starts.
        Start.Transform = FTransform(FVector(-2500.0, 0.0, 30.0));
        Map.Actors.push_back(Start);
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = Map.PackagePath;
        Params.FixedDeltaSeconds = Frame;
        std::string Error;
        // Without a world there is nothing to measure, so a failed start prints its reason and
        // ends the process.
        if (!Loop.Init(Params, Error))
        {
            std::fprintf(stderr, "%s\n", Error.c_str());
            std::abort();
        }
        UWorld* Scene = World();

        const FRandomStream Stream(2024);
        // Finishes a component that the caller has already sized, placed and given a collision
        // profile, on an actor the caller has spawned. Registration comes last, so it sees the
        // final values.
        auto Spawn = [Scene](UPrimitiveComponent* Component, AActor* Actor)
        {
            Actor->SetRootComponent(Component);
            Actor->AddInstanceComponent(Component);
            Component->RegisterComponent();
        };
        AActor* FloorActor = Scene->SpawnActor<AActor>();
        UBoxComponent* Floor = NewObject<UBoxComponent>(FloorActor);
        // Extents are half sizes: a half height of 50 around a centre at Z = -50 puts the floor's
        // top at Z = 0.
        Floor->SetBoxExtent({3000, 3000, 50});
        Floor->SetWorldLocation(FVector(0, 0, -50));
        Floor->SetCollisionProfileName("BlockAll");
        Spawn(Floor, FloorActor);
        for (int I = 0; I < 200; ++I)
        {
            AActor* Actor = Scene->SpawnActor<AActor>();
            UBoxComponent* Box = NewObject<UBoxComponent>(Actor);
            // Half.Z is also the centre's height below, so a box stands on the floor: a half
            // height of 70 spans Z from 0 to 140.
            const FVector Half(Stream.FRandRange(10.f, 60.f), Stream.FRandRange(10.f, 60.f),
                               Stream.FRandRange(20.f, 120.f));
            Box->SetBoxExtent(Half);
            Box->SetWorldTransform(
                FTransform(FRotator(0.0, Stream.FRandRange(0.f, 90.f), 0.0),
                           FVector(Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(-2000.f, 2000.f), Half.Z)));
            Box->SetCollisionProfileName("BlockAll");
            Spawn(Box, Actor);
        }
        // Has to come before the lookup on the next line, which asks for the same mesh path.
        FPhysicsModule::RegisterHumanoidMesh("/Game/Bench/SK_Humanoid", "/Game/Bench/PA_Humanoid");
        USkeletalMesh* Humanoid = FAssetRegistry::Find<USkeletalMesh>("/Game/Bench/SK_Humanoid");
        for (int I = 0; I < 20; ++I)
        {
            AActor* Actor = Scene->SpawnActor<AActor>();
            USkeletalMeshComponent* Body = NewObject<USkeletalMeshComponent>(Actor);
            Body->SetSkeletalMesh(Humanoid);
            Body->SetWorldTransform(
                FTransform(FRotator(0.0, Stream.FRandRange(0.f, 360.f), 0.0),
                           FVector(Stream.FRandRange(-1800.f, 1800.f), Stream.FRandRange(-1800.f, 1800.f), 0.0)));
            Body->SetCollisionProfileName("PhysicsActor");
            Spawn(Body, Actor);
        }
        // Shots across the set at body height, in every direction.
        for (int I = 0; I < 4096; ++I)
        {
            Starts.emplace_back(Stream.FRandRange(-2000.f, 2000.f), Stream.FRandRange(-2000.f, 2000.f),
                                Stream.FRandRange(20.f, 180.f));
            // Z is at most 0.1 before normalising, so a shot such as (0.6, 0.8, 0.1) climbs less
            // than 6 degrees and crosses the set instead of leaving it at once.
            Directions.push_back(
                FVector(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-0.1f, 0.1f))
                    .GetSafeNormal());
        }
        Loop.Tick(); // the scene start: pools, pawn on its mark
        GameMode()->StartTake();
        Loop.Tick();
    }

    UWorld* World() const { return Loop.GetEngine()->GetCurrentWorld(); }
    ARBLGameMode* GameMode() const { return World()->GetAuthGameMode<ARBLGameMode>(); }

    // Every round that is not in flight is fired again across the set.
    void Refill()
    {
        for (const TWeakObjectPtr<ARBLProjectile>& Weak : GameMode()->Projectiles)
        {
            ARBLProjectile* Round = Weak.Get();
            if (Round && !Round->bActive)
            {
                Round->Deactivate(true);
                // Wraps after 4096 shots: if 48 rounds were refilled each frame, the list would
                // last about 85 frames before starting again.
                const size_t Shot = NextShot++ % Starts.size();
                Round->Fire(Starts[Shot], Directions[Shot], 9000.f, 1, RBLGetPlayerPawn(World()), true, false, false);
            }
        }
    }
};

void BM_RoundsInFlight(benchmark::State& State)
{
    FCombatScene Scene;
    // Weak pointers are resolved once, here, so the timed loop holds nothing but the ticks. The
    // raw pointers rely on the pool's rounds living as long as Scene.
    std::vector<ARBLProjectile*> Rounds;
    for (const TWeakObjectPtr<ARBLProjectile>& Weak : Scene.GameMode()->Projectiles)
    {
        Rounds.push_back(Weak.Get());
    }
    int64_t Hits = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Scene.Refill();
        State.ResumeTiming();
        // Rounds are ticked directly rather than through Loop.Tick, which keeps the rest of the
        // world's frame out of the figure.
        for (ARBLProjectile* Round : Rounds)
        {
            Round->Tick(Frame);
        }
        State.PauseTiming();
        for (const ARBLProjectile* Round : Rounds)
        {
            // Refill has just fired the idle rounds, so one that is inactive here stopped during
            // this tick. It is fired again on the next pass.
            Hits += Round->bActive ? 0 : 1;
        }
        State.ResumeTiming();
    }
    State.counters["rounds"] = static_cast<double>(Rounds.size());
    // kAvgIterations divides the sum by the iteration count: 1200 stopped rounds over 100
    // iterations are reported as 12.
    State.counters["hits_per_frame"] =
        benchmark::Counter(static_cast<double>(Hits), benchmark::Counter::kAvgIterations);
}
// Passing false keeps the five single figures in the report beside the aggregates, so the spread
// and the lowest one can be read.
BENCHMARK(BM_RoundsInFlight)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_TriggerPull(benchmark::State& State)
{
    FCombatScene Scene;
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(Scene.World());
    // The index 1 must match the hand whose cooldown is cleared and whose gun is fired in the
    // loop.
    Pawn->SetHandWeapon(1, ERBLWeapon::Rifle);
    for (auto _ : State)
    {
        State.PauseTiming();
        for (const TWeakObjectPtr<ARBLProjectile>& Round : Scene.GameMode()->Projectiles)
        {
            // Frees the whole pool, so each pull starts its search from the same state instead of
            // a pool filling up with earlier shots.
            Round->Deactivate(true);
        }
        // Emptied between pulls so that the log doesn't grow with the iteration count and make
        // later pulls differ from earlier ones.
        Scene.GameMode()->LiveLog.Events.clear();
        // The world isn't ticked between pulls, so no game time passes to run the cooldown down;
        // it is zeroed by hand.
        Pawn->Hands[1].FireCooldown = 0.f;
        State.ResumeTiming();
        Pawn->FireHandGun(1);
    }
}
BENCHMARK(BM_TriggerPull)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
} // namespace
