// What the drive-by cars cost: four kit-built cars lapping their circuits with two riders each (the
// drive with its route, speed profile, queue and obstacle probes, the wheels, the shadow and the
// riders placed every frame), the whole engine frame around them, and four wrecked cars a moment
// after their blasts (glass, flying bumpers and fracture chunks kept in step with the scene).
//
// The machine may be shared: each figure is the mean of a repetition, and the aggregates give the
// median and the minimum of the repetitions.
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Physics/PhysicsModule.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr float Frame = 1.f / 60.f;

struct FCarScene
{
    FEngineLoop Loop;
    std::vector<ARBLVehicle*> Cars;

    FCarScene()
    {
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FReelbrawlModule::Startup();
        FMapData Map;
        Map.PackagePath = "/Game/Bench/L_Cars";
        Map.GameMode = "RBLGameMode";
        FMapActorData Floor;
        Floor.Class = "StaticMeshActor";
        Floor.Name = FName("Floor");
        Floor.Transform = FTransform(FQuat::Identity, FVector(0.0, 0.0, -5.0), FVector(100.0, 100.0, 0.1));
        Floor.Components["StaticMeshComponent0"]["StaticMesh"] = "/Engine/BasicShapes/Cube.Cube";
        Map.Actors.push_back(Floor);
        FMapActorData Start;
        Start.Class = "PlayerStart";
        Start.Name = FName("Start");
        Start.Transform = FTransform(FVector(-3000.0, 0.0, 30.0));
        Map.Actors.push_back(Start);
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

        // A gunman far off keeps the take running.
        World()->SpawnActor<ARBLEnemy>(FVector(4500.0, -4500.0, 0.0), FRotator());
        const char* Models[] = {"Sedan", "Suv", "Sedan", "Hatch"};
        for (int32_t I = 0; I < 4; ++I)
        {
            const FVector At(-1500.0, -3000.0 + 1800.0 * I, 0.0);
            for (int32_t Seat = 0; Seat < 2; ++Seat)
            {
                ARBLEnemy* Rider =
                    World()->SpawnActor<ARBLEnemy>(At + ARBLVehicle::GetSeatLocation(Models[I], Seat), FRotator());
                Rider->bSeated = true;
            }
            const FTransform Where(FRotator(), At);
            ARBLVehicle* Car = World()->SpawnActorDeferred<ARBLVehicle>(StaticClass<ARBLVehicle>(), Where);
            Car->Speed = 900.f;
            Car->Distance = 1500.f;
            Car->bEscapeFails = false;
            Car->bStopsForObstacles = true;
            Car->BuildFromKit(Models[I], I);
            Car->CircuitWidth = 700.f;
            Car->FinishSpawning(Where);
            Cars.push_back(Car);
        }
        Loop.Tick(); // the scene start
        GameMode()->StartTake();
        URBLTimeSubsystem::Get(World())->ForcedTimeScale = 1.f;
        Loop.Tick();
    }

    UWorld* World() const { return Loop.GetEngine()->GetCurrentWorld(); }
    ARBLGameMode* GameMode() const { return World()->GetAuthGameMode<ARBLGameMode>(); }
};

void BM_FourCarsDriving(benchmark::State& State)
{
    FCarScene Scene;
    for (auto _ : State)
    {
        for (ARBLVehicle* Car : Scene.Cars)
        {
            Car->Tick(Frame);
        }
    }
    State.counters["laps"] = Scene.Cars[0]->LapsDone;
}
BENCHMARK(BM_FourCarsDriving)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_FourCarsWholeFrame(benchmark::State& State)
{
    FCarScene Scene;
    for (auto _ : State)
    {
        Scene.Loop.Tick();
    }
}
BENCHMARK(BM_FourCarsWholeFrame)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

// The counters split the frames: chunks_us while the chunks fly (the first 3 s after a blast, when the
// cars wake them every frame), after_us for the last second (chunks asleep, the flung riders' ragdolls
// kept awake by the time subsystem); slowest_us is the longest frame (the first after a blast, when the
// chunks enter the broadphase).
void BM_FourWrecksSettling(benchmark::State& State)
{
    FCarScene Scene;
    int64_t Frames = 0;
    double Seconds[2] = {0.0, 0.0};
    double Slowest = 0.0;
    int64_t Counts[2] = {0, 0};
    for (auto _ : State)
    {
        const int64_t InCycle = Frames++ % 240;
        if (InCycle == 0)
        {
            // Every four seconds the wrecks are put back and blown up again.
            State.PauseTiming();
            Scene.GameMode()->StartTake();
            for (ARBLVehicle* Car : Scene.Cars)
            {
                Car->Blast(Car->GetActorTransform().TransformPosition(FVector(50.0, -250.0, 30.0)));
            }
            State.ResumeTiming();
        }
        const auto Start = std::chrono::steady_clock::now();
        Scene.Loop.Tick();
        const int Phase = InCycle < 180 ? 0 : 1;
        const double Took = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Seconds[Phase] += Took;
        Slowest = std::max(Slowest, Took);
        ++Counts[Phase];
    }
    State.counters["chunks_us"] = Counts[0] > 0 ? 1e6 * Seconds[0] / static_cast<double>(Counts[0]) : 0.0;
    State.counters["after_us"] = Counts[1] > 0 ? 1e6 * Seconds[1] / static_cast<double>(Counts[1]) : 0.0;
    State.counters["slowest_us"] = 1e6 * Slowest;
}
BENCHMARK(BM_FourWrecksSettling)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
} // namespace
