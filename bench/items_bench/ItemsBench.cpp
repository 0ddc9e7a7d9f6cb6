// What loose and thrown items cost: 40 items dropped onto a floor set with 100 boxes, tumbling,
// settling and (once at rest) dropped again, plus 10 thrown knives flying across the set, each
// relaunched when its flight ends. One figure is the Tick of all 50 items for one 60 Hz frame.
//
// The machine may be shared: each figure is the mean of a repetition, and the aggregates give the
// median and the minimum of the repetitions.
#include "Player/RBLWeaponPickup.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "World/Actor.h"
#include "World/BoxComponent.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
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
// The same step is given to the engine as its fixed delta and to each item's Tick, so the take's
// opening ticks and the measured ones advance by equal time.
constexpr float Frame = 1.f / 60.f;
constexpr int32_t LooseItems = 40;
constexpr int32_t ThrownItems = 10;

// Builds the whole stage in its constructor and owns the engine loop that runs it; the item
// pointers are plain views of actors spawned into that loop's world. BM_ItemsFrame makes a new one
// on each call, so no repetition inherits the resting places of the one before.
struct FItemScene
{
    FEngineLoop Loop;
    std::vector<ARBLWeaponPickup*> Loose;
    std::vector<ARBLWeaponPickup*> Thrown;
    // One sequence lays out the boxes and then feeds Refill, so an extra draw anywhere shifts
    // every position and velocity drawn after it.
    FRandomStream Stream{77};

    FItemScene()
    {
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FReelbrawlModule::Startup();
        FMapData Map;
        Map.PackagePath = "/Game/Bench/L_Items";
        Map.GameMode = "RBLGameMode";
        FMapActorData Start;
        Start.Class = "PlayerStart";
        Start.Name = FName("Start");
        Start.Transform = FTransform(FVector(-2500.0, 0.0, 30.0));
        Map.Actors.push_back(Start);
        // The map has to be registered before Init, because StartMap refers to it only by its
        // package path.
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = Map.PackagePath;
        Params.FixedDeltaSeconds = Frame;
        std::string Error;
        if (!Loop.Init(Params, Error))
        {
            std::fprintf(stderr, "%s\n", Error.c_str());
            std::abort();
        }
        UWorld* Scene = World();

        // Extent, transform and collision profile are set before RegisterComponent, so the box is
        // complete when it is registered.
        auto Spawn = [Scene](const FVector& Half, const FTransform& At)
        {
            AActor* Actor = Scene->SpawnActor<AActor>();
            UBoxComponent* Box = NewObject<UBoxComponent>(Actor);
            Box->SetBoxExtent(Half);
            Box->SetWorldTransform(At);
            Box->SetCollisionProfileName("BlockAll");
            Actor->SetRootComponent(Box);
            Actor->AddInstanceComponent(Box);
            Box->RegisterComponent();
        };
        // Centred at -50 with a half height of 50, the floor has its top at exactly 0, the level
        // the boxes stand on.
        Spawn(FVector(3000.0, 3000.0, 50.0), FTransform(FVector(0.0, 0.0, -50.0)));
        for (int32_t I = 0; I < 100; ++I)
        {
            const FVector Half(Stream.FRandRange(10.f, 60.f), Stream.FRandRange(10.f, 60.f),
                               Stream.FRandRange(20.f, 80.f));
            // Using Half.Z as the centre height rests the box on the floor: a half height of 35
            // spans 0 to 70.
            Spawn(Half,
                  FTransform(FRotator(0.0, Stream.FRandRange(0.f, 90.f), 0.0),
                             FVector(Stream.FRandRange(-1500.f, 1500.f), Stream.FRandRange(-1500.f, 1500.f), Half.Z)));
        }
        Loop.Tick(); // the scene start: pools, pawn on its mark
        GameMode()->StartTake();
        Loop.Tick();

        const ERBLWeapon Kinds[] = {ERBLWeapon::Pistol, ERBLWeapon::Rifle, ERBLWeapon::Knife, ERBLWeapon::Bat,
                                    ERBLWeapon::Grenade};
        for (int32_t I = 0; I < LooseItems + ThrownItems; ++I)
        {
            ARBLWeaponPickup* Item = Scene->SpawnActorDeferred<ARBLWeaponPickup>(
                StaticClass<ARBLWeaponPickup>(), FTransform::Identity, nullptr, nullptr,
                ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
            // These are set between the deferred spawn and FinishSpawning, so they are in place
            // when the spawn completes.
            Item->bStartsCut = false;
            // The remainder cycles through the five kinds, which gives the 40 loose items eight of
            // each.
            Item->WeaponType = Kinds[I % 5];
            Item->FinishSpawning(FTransform::Identity);
            (I < LooseItems ? Loose : Thrown).push_back(Item);
        }
    }

    UWorld* World() const { return Loop.GetEngine()->GetCurrentWorld(); }
    ARBLGameMode* GameMode() const { return World()->GetAuthGameMode<ARBLGameMode>(); }

    // Items at rest fall again and landed knives are thrown again.
    void Refill()
    {
        // New items wait at the origin; the first call, made before the first measured tick, drops
        // those not already tumbling. Later calls leave moving items alone.
        for (ARBLWeaponPickup* Item : Loose)
        {
            if (!Item->bTumbling)
            {
                const FVector At(Stream.FRandRange(-1500.f, 1500.f), Stream.FRandRange(-1500.f, 1500.f),
                                 Stream.FRandRange(80.f, 200.f));
                Item->Drop(Item->WeaponType, FTransform(FRotator(0.0, Stream.FRandRange(0.f, 360.f), 0.0), At),
                           FVector(Stream.FRandRange(-200.f, 200.f), Stream.FRandRange(-200.f, 200.f), 0.0), 0.f);
            }
        }
        for (ARBLWeaponPickup* Item : Thrown)
        {
            if (!Item->bThrown)
            {
                const FVector At(Stream.FRandRange(-1500.f, 1500.f), Stream.FRandRange(-1500.f, 1500.f), 150.0);
                // The constant 0.1 keeps the vector from being zero when both draws are near 0.
                // Normalising fixes the speed at 1500 whatever the draws: (0.6, 0.8, 0.1) becomes
                // about (896, 1194, 149).
                const FVector Velocity(Stream.FRandRange(-1.f, 1.f), Stream.FRandRange(-1.f, 1.f), 0.1f);
                Item->Launch(ERBLWeapon::Knife, FTransform(At), Velocity.GetSafeNormal() * 1500.0, 0.f);
            }
        }
    }
};

void BM_ItemsFrame(benchmark::State& State)
{
    FItemScene Scene;
    int64_t Settling = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Scene.Refill();
        State.ResumeTiming();
        for (ARBLWeaponPickup* Item : Scene.Loose)
        {
            Item->Tick(Frame);
        }
        for (ARBLWeaponPickup* Item : Scene.Thrown)
        {
            Item->Tick(Frame);
        }
        // Counting stays outside the measure, and timing resumes afterwards because the next
        // iteration begins by pausing a running timer.
        State.PauseTiming();
        for (const ARBLWeaponPickup* Item : Scene.Loose)
        {
            Settling += Item->bSettling ? 1 : 0;
        }
        State.ResumeTiming();
    }
    State.counters["items"] = static_cast<double>(Scene.Loose.size() + Scene.Thrown.size());
    // The sum is divided by the iterations: 1200 over 300 frames reports 4.
    State.counters["settling_per_frame"] =
        benchmark::Counter(static_cast<double>(Settling), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ItemsFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
} // namespace
