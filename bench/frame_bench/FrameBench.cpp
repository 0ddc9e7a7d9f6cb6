// The whole game thread of one frame of a busy take, without rendering: 20 cast members fighting
// (15 firing bursts at the lead, 5 falling as ragdolls and knocked over again whenever they come to
// rest), the round pool's 48 rounds in flight, 40 casings flying, a shattered pane's shards, the time
// subsystem and the score. Goal: 1.5 ms, the game's share of a 90 Hz headset frame (11.1 ms).
//
// BM_GameFrame: the frame as the engine runs it headless (every actor's tick in its group, the
// physics step, the world subsystems, the game mode), the figure the goal is for: /1 with the lead
// on the move (the time subsystem gets a full-motion pulse every frame; its time_scale counter is the
// scale the scene ran at, below 1 most likely from the falling men's kill hit-stops), /0 with the lead standing
// still and the scene all but stopped.
// The parts, each measured alone on the same stage (the frame itself runs outside the measure):
// BM_PartCast (every member's Tick and his body's animation), BM_PartRounds (the 48 rounds' Tick),
// BM_PartCasings (the casing pool's Tick), BM_PartShards (the pane's Tick), BM_PartPhysics (the
// physics step), BM_PartTimeAndScore (the time subsystem's and the score's Tick).
//
// The machine may be shared: each figure is the mean of a repetition (a fixed count of frames: a
// part's iteration runs a whole frame outside its measure), and the aggregates give the median of
// the repetitions.
#include "Common/BenchStage.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLProjectile.h"
#include "Player/RBLShellPool.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Score/RBLMusicSubsystem.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLProp.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapFile.h"
#include "World/PhysicsScene.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/Json.h"
#include "Core/RandomStream.h"
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int Members = 20;
constexpr int Falling = 5;
constexpr int Casings = 40;
constexpr float FrameSeconds = 1.f / 90.f;

std::string StageJson()
{
    // The lead stands behind a wall the cast fires into; the pane stands off to the side.
    std::string Actors = R"({ "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5],
        "scale": [80, 80, 0.1], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "StaticMeshActor", "name": "Wall", "location": [-300, 0, 150], "scale": [0.2, 60, 3],
        "components": { "StaticMeshComponent0": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [-600, 0, 30], "rotation": [0, 0, 0] },
        { "class": "RBLProp", "name": "Pane", "location": [300, 2400, 100], "scale": [0.01, 1.0, 2.0],
          "properties": { "Surface": "Glass", "DebrisSeconds": 3 },
          "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
    for (int Index = 0; Index < Members; ++Index)
    {
        const double X = 600.0 + 150.0 * (Index % 5);
        const double Y = -900.0 + 450.0 * (Index / 5);
        Actors += FStringUtil::Printf(R"(, { "class": "RBLEnemy", "name": "Member%d", "location": [%g, %g, 92],
            "rotation": [0, 180, 0], "properties": { "WeaponType": "Rifle", "ShotsPerBurst": 3,
            "BurstInterval": 0.6, "FirstShotDelay": 0.1, "MaxHealth": 1000 } })",
                                      Index, X, Y);
    }
    return R"({ "version": 1, "gameMode": "RBLGameMode", "gravityZ": -980, "actors": [)" + Actors + "] }";
}

struct FBusyTake
{
    FEngineLoop Loop;
    UWorld* World = nullptr;
    ARBLGameMode* GameMode = nullptr;
    ARBLPlayerPawn* Lead = nullptr;
    ARBLShellPool* Shells = nullptr;
    ARBLProp* Pane = nullptr;
    std::vector<ARBLEnemy*> Cast;
    std::vector<ARBLProjectile*> Rounds;
    FRandomStream Stream{90};

    FBusyTake()
    {
        // The scene has started: pools, the lead on his mark.
        World = RBLOpenBenchStage(Loop, StageJson(), "/Game/Bench/L_FrameBench", FrameSeconds, "frame_bench");
        GameMode = World->GetAuthGameMode<ARBLGameMode>();
        Lead = RBLGetPlayerPawn(World);
        Shells = GameMode->ShellPool.Get();
        for (TActorIterator<ARBLProp> It(World); It; ++It)
        {
            Pane = *It;
        }
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode->Enemies)
        {
            Cast.push_back(Weak.Get());
        }
        for (const TWeakObjectPtr<ARBLProjectile>& Weak : GameMode->Projectiles)
        {
            Rounds.push_back(Weak.Get());
        }
        if (!Lead || !Shells || !Pane || !Pane->bIsPane || Cast.size() != Members || Rounds.size() != 48)
        {
            std::fprintf(stderr, "frame_bench: the stage is not as built (%zu cast, %zu rounds)\n", Cast.size(),
                         Rounds.size());
            std::abort();
        }
        GameMode->StartTake();
        GameMode->bActionStarted = true;
        for (int Frame = 0; Frame < 45; ++Frame)
        {
            KeepBusy();
            Loop.Tick();
        }
    }

    // Before each frame: five bodies falling, every round in flight, every casing flying, the pane's
    // shards in the air, and a take that never ends.
    void KeepBusy(bool bFullSpeed = true)
    {
        if (bFullSpeed)
        {
            // What the lead's motion asks of the time subsystem when he moves fast.
            URBLTimeSubsystem::Get(World)->PulseMotion(0.1f, 1.f);
        }
        for (int Index = Members - Falling; Index < Members; ++Index)
        {
            ARBLEnemy* E = Cast[Index];
            if (E->bAlive || !E->IsBodyMoving())
            {
                E->ResetToHome();
                E->Die(FVector(1.0, 0.3, 0.0), 300.f, "spine_03", false, 120.f, false);
            }
        }
        for (ARBLProjectile* Round : Rounds)
        {
            if (!Round->bActive)
            {
                // From a standing member's gun height into the wall before the lead, wide of him.
                Round->Deactivate(true);
                ARBLEnemy* From = Cast[Stream.RandRange(0, Members - Falling - 1)];
                const FVector Start = From->GetActorLocation() + FVector(-40.0, 0.0, 50.0);
                const FVector Target(-300.0, Stream.FRandRange(-2500.f, 2500.f), Stream.FRandRange(40.f, 260.f));
                Round->Fire(Start, Target - Start, 3000.f, 1, From, false, false, false);
            }
        }
        int32_t Flying = 0;
        for (const FRBLShellState& Shell : Shells->States)
        {
            Flying += Shell.bActive ? 1 : 0;
        }
        for (; Flying < Casings; ++Flying)
        {
            Shells->Eject(Lead->GetActorLocation() + FVector(30.0, 20.0, 120.0),
                          FVector(Stream.FRandRange(-50.f, 50.f), 180.f, 220.f), true, 0.f);
        }
        if (Pane->GlassShards->Shards.empty())
        {
            Pane->ResetToHome();
            Pane->Break(Pane->GetActorLocation() + FVector(0.0, 20.0, 30.0), FVector(1.0, 0.1, 0.0));
        }
        Lead->HeartsLeft = 3;
        GameMode->TakeEndKind = 0;
        GameMode->Kills = 0;
    }

    int32_t RoundsInFlight() const
    {
        int32_t Count = 0;
        for (const ARBLProjectile* Round : Rounds)
        {
            Count += Round->bActive ? 1 : 0;
        }
        return Count;
    }
};

FBusyTake& Take()
{
    static FBusyTake Busy;
    return Busy;
}

void BM_GameFrame(benchmark::State& State)
{
    FBusyTake& T = Take();
    int64_t Rounds = 0;
    int64_t Engaged = 0;
    int64_t Shards = 0;
    double Scale = 0.0;
    for (auto _ : State)
    {
        State.PauseTiming();
        T.KeepBusy(State.range(0) != 0);
        Scale += URBLTimeSubsystem::Get(T.World)->TimeScale;
        Rounds += T.RoundsInFlight();
        Shards += static_cast<int64_t>(T.Pane->GlassShards->Shards.size());
        for (const ARBLEnemy* E : T.Cast)
        {
            Engaged += E->bEngaged ? 1 : 0;
        }
        State.ResumeTiming();
        T.Loop.Tick();
    }
    State.counters["rounds"] = benchmark::Counter(static_cast<double>(Rounds), benchmark::Counter::kAvgIterations);
    State.counters["firing"] = benchmark::Counter(static_cast<double>(Engaged), benchmark::Counter::kAvgIterations);
    State.counters["shards"] = benchmark::Counter(static_cast<double>(Shards), benchmark::Counter::kAvgIterations);
    State.counters["time_scale"] = benchmark::Counter(Scale, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_GameFrame)
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

// One part of the frame, measured alone: the frame runs before it outside the measure.
template <class FPart> void RunPart(benchmark::State& State, FPart&& Part)
{
    FBusyTake& T = Take();
    for (auto _ : State)
    {
        State.PauseTiming();
        T.KeepBusy();
        T.Loop.Tick();
        State.ResumeTiming();
        Part(T);
    }
}

void BM_PartCast(benchmark::State& State)
{
    RunPart(State,
            [](FBusyTake& T)
            {
                for (ARBLEnemy* E : T.Cast)
                {
                    E->Tick(FrameSeconds);
                    E->Body->TickComponent(FrameSeconds, LEVELTICK_All, nullptr);
                }
            });
}
BENCHMARK(BM_PartCast)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PartRounds(benchmark::State& State)
{
    RunPart(State,
            [](FBusyTake& T)
            {
                for (ARBLProjectile* Round : T.Rounds)
                {
                    if (Round->bActive)
                    {
                        Round->Tick(FrameSeconds);
                    }
                }
            });
}
BENCHMARK(BM_PartRounds)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PartCasings(benchmark::State& State)
{
    RunPart(State, [](FBusyTake& T) { T.Shells->Tick(FrameSeconds); });
}
BENCHMARK(BM_PartCasings)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PartShards(benchmark::State& State)
{
    RunPart(State, [](FBusyTake& T) { T.Pane->GlassShards->Advance(FrameSeconds); });
}
BENCHMARK(BM_PartShards)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PartPhysics(benchmark::State& State)
{
    RunPart(State, [](FBusyTake& T) { T.World->GetPhysicsScene()->Step(FrameSeconds); });
}
BENCHMARK(BM_PartPhysics)->Unit(benchmark::kMicrosecond)->Iterations(1000)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PartTimeAndScore(benchmark::State& State)
{
    RunPart(State,
            [](FBusyTake& T)
            {
                URBLTimeSubsystem::Get(T.World)->Tick(FrameSeconds);
                URBLMusicSubsystem::Get(T.World)->Tick(FrameSeconds);
            });
}
BENCHMARK(BM_PartTimeAndScore)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);
} // namespace
