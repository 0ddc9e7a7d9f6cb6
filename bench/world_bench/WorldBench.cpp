// Per-frame cost of the world's tick dispatch and of spawning and destroying actors.
#include "World/Actor.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The tick does a single addition, so what is measured is nearly all dispatch. It creates no
// component, unlike ABenchSceneActor.
class ABenchTicker : public AActor
{
public:
    using Super = AActor;
    // Set in the constructor so that it is in place before the spawned actor's tick is registered.
    ABenchTicker() { PrimaryActorTick.bCanEverTick = true; }
    void Tick(float DeltaSeconds) override { Accumulated += DeltaSeconds; }
    float Accumulated = 0.f;
};

// Adds one root component per actor; against ABenchTicker this shows what a component costs in
// spawning and destroying.
class ABenchSceneActor : public AActor
{
public:
    using Super = AActor;
    ABenchSceneActor() { SetRootComponent(CreateDefaultSubobject<USceneComponent>("Root")); }
};

// A running engine with an empty level.
struct FBenchWorld
{
    // Each bench function builds its own FBenchWorld, so actors of one run do not weigh on the
    // next.
    FEngineLoop Loop;

    FBenchWorld()
    {
        FWorldModule::Startup();
        FMapData Map;
        Map.PackagePath = "/Game/Bench/L_Empty";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = Map.PackagePath;
        std::string Error;
        // There is nothing to measure without a world, so a failed start ends the process.
        if (!Loop.Init(Params, Error))
        {
            std::fprintf(stderr, "%s\n", Error.c_str());
            std::abort();
        }
    }
    UWorld* World() const { return Loop.GetEngine()->GetCurrentWorld(); }
};

void BM_TickDispatch(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    FBenchWorld Bench;
    UWorld* World = Bench.World();
    for (int I = 0; I < Count; ++I)
    {
        World->SpawnActor<ABenchTicker>();
    }
    for (auto _ : State)
    {
        // Ticks the world directly, leaving out the rest of the engine's frame, which
        // BM_EngineFrame includes.
        World->Tick(LEVELTICK_All, 1.f / 90.f);
    }
    // The rate flag multiplies by the iterations and divides by the time; the invert flag turns
    // that into seconds per actor. With 10000 actors, an iteration of 500 us reads as 50 ns.
    State.counters["per_actor"] = benchmark::Counter(
        static_cast<double>(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TickDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The whole engine frame (hooks, tick, end-of-frame freeing and collection).
void BM_EngineFrame(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    FBenchWorld Bench;
    for (int I = 0; I < Count; ++I)
    {
        Bench.World()->SpawnActor<ABenchTicker>();
    }
    for (auto _ : State)
    {
        Bench.Loop.Tick();
    }
    State.counters["per_actor"] = benchmark::Counter(
        static_cast<double>(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EngineFrame)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Spawning N actors, destroying them and freeing them at the end of a frame.
template <class T> void BM_SpawnDestroy(benchmark::State& State)
{
    const int Count = static_cast<int>(State.range(0));
    FBenchWorld Bench;
    UWorld* World = Bench.World();
    std::vector<AActor*> Spawned;
    // Reserved up front so the vector does not grow inside the timed loop.
    Spawned.reserve(static_cast<size_t>(Count));
    for (auto _ : State)
    {
        // Drops the pointers to last iteration's freed actors but keeps the capacity.
        Spawned.clear();
        for (int I = 0; I < Count; ++I)
        {
            Spawned.push_back(World->SpawnActor<T>());
        }
        // Destroying starts only once all are spawned, so the full count is alive at the same
        // time.
        for (AActor* A : Spawned)
        {
            A->Destroy();
        }
        // Freeing and collecting are timed too, and they keep destroyed actors from piling up
        // across iterations.
        World->FreeDestroyedActors();
        CollectGarbage();
    }
    State.counters["per_actor"] = benchmark::Counter(
        static_cast<double>(Count), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_TEMPLATE(BM_SpawnDestroy, ABenchTicker)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_SpawnDestroy, ABenchSceneActor)->Arg(1000)->Unit(benchmark::kMicrosecond);
} // namespace
