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
#include "Common/BusyFrameStage.h"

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
using namespace RBLBusyFrame;
constexpr int Members = 20;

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
