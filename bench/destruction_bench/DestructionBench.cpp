// What breaking the set costs on the game thread, without rendering.
//
// BM_PaneShatter: one pane of 100 x 200 cm shattering (its 24 shards laid out, thrown and charged to
// the world's glass budget), the pane put back whole between iterations.
// BM_BudgetShardsFlying: one frame of the budget's full 192 shards flying (eight panes of 24, each
// shard moved, bounced, spun and faded, and its instance written). Goal: under 0.3 ms a frame.
// BM_PropFracture: one crate of 80 cm bursting into its fracture chunks (the fractured twin's bodies
// made, the radial damage, each chunk kicked), the crate put back whole between iterations.
// BM_ChunksFalling: one physics step of the stage with a crate's chunks flying and landing.
//
// The machine may be shared: each figure is the mean of a repetition, and the aggregates give the
// median and the minimum of the repetitions.
#include "Common/BenchStage.h"

#include "SceneFlow/RBLGameModule.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLGlassBudget.h"
#include "SetPieces/RBLProp.h"

#include "Physics/BlastMeshComponent.h"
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
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
constexpr float FrameSeconds = 1.f / 90.f;
constexpr int Panes = URBLGlassBudget::MaxLiveShards / URBLGlassBudget::MaxShardsPerPane;

std::string StageJson()
{
    std::string Actors = R"({ "class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5],
        "scale": [60, 60, 0.1], "components": { "StaticMeshComponent0": {
        "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } },
        { "class": "PlayerStart", "name": "Start", "location": [-600, 0, 30], "rotation": [0, 0, 0] },
        { "class": "RBLProp", "name": "Crate", "location": [0, -800, 40], "scale": [0.8, 0.8, 0.8],
          "properties": { "Surface": "Wood", "DebrisSeconds": 600 },
          "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })";
    for (int Index = 0; Index < Panes + 1; ++Index)
    {
        Actors += FStringUtil::Printf(R"(, { "class": "RBLProp", "name": "Pane%d", "location": [%d, %d, 100],
            "scale": [0.01, 1.0, 2.0], "properties": { "Surface": "Glass", "DebrisSeconds": 3 },
            "components": { "Mesh": { "StaticMesh": "/Engine/BasicShapes/Cube.Cube" } } })",
                                      Index, 300 + 150 * (Index % 3), -600 + 200 * Index);
    }
    return R"({ "version": 1, "gameMode": "RBLGameMode", "gravityZ": -980, "actors": [)" + Actors + "] }";
}

struct FBreakingStage
{
    FEngineLoop Loop;
    UWorld* World = nullptr;
    std::vector<ARBLProp*> PaneProps; // the budget's eight, then a spare
    ARBLProp* Crate = nullptr;

    FBreakingStage()
    {
        World =
            RBLOpenBenchStage(Loop, StageJson(), "/Game/Bench/L_DestructionBench", FrameSeconds, "destruction_bench");
        for (int Index = 0; Index < Panes + 1; ++Index)
        {
            PaneProps.push_back(Find(FStringUtil::Printf("Pane%d", Index)));
        }
        Crate = Find("Crate");
        if (!Crate->BlastAsset || !PaneProps.back()->bIsPane)
        {
            std::fprintf(stderr, "destruction_bench: the crate has no fractured twin or the panes are no panes\n");
            std::abort();
        }
    }

    ARBLProp* Find(const std::string& Name) const
    {
        for (TActorIterator<ARBLProp> It(World); It; ++It)
        {
            if (It->GetName() == Name)
            {
                return *It;
            }
        }
        std::fprintf(stderr, "destruction_bench: no prop %s\n", Name.c_str());
        std::abort();
    }

    static void Shatter(ARBLProp& Pane)
    {
        const FVector Center = Pane.GetActorLocation();
        Pane.Break(Center + FVector(0.0, 20.0, 30.0), FVector(1.0, 0.1, 0.0));
    }

    URBLGlassBudget* Budget() const { return World->GetSubsystem<URBLGlassBudget>(); }
};

FBreakingStage& Stage()
{
    static FBreakingStage Busy;
    return Busy;
}

void BM_PaneShatter(benchmark::State& State)
{
    FBreakingStage& S = Stage();
    ARBLProp& Pane = *S.PaneProps.back();
    int64_t Shards = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Pane.ResetToHome();
        State.ResumeTiming();
        FBreakingStage::Shatter(Pane);
        State.PauseTiming();
        Shards += static_cast<int64_t>(Pane.GlassShards->Shards.size());
        State.ResumeTiming();
    }
    Pane.ResetToHome();
    State.counters["shards"] = benchmark::Counter(static_cast<double>(Shards), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaneShatter)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_BudgetShardsFlying(benchmark::State& State)
{
    FBreakingStage& S = Stage();
    int64_t Flying = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        // A pane whose shards have gone shatters again, so the budget stays full.
        for (int Index = 0; Index < Panes; ++Index)
        {
            ARBLProp& Pane = *S.PaneProps[Index];
            if (Pane.GlassShards->Shards.empty())
            {
                Pane.ResetToHome();
                FBreakingStage::Shatter(Pane);
            }
        }
        Flying += S.Budget()->LiveShards;
        State.ResumeTiming();
        for (int Index = 0; Index < Panes; ++Index)
        {
            S.PaneProps[Index]->GlassShards->Advance(FrameSeconds);
        }
    }
    for (int Index = 0; Index < Panes; ++Index)
    {
        S.PaneProps[Index]->ResetToHome();
    }
    State.counters["shards"] = benchmark::Counter(static_cast<double>(Flying), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BudgetShardsFlying)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_PropFracture(benchmark::State& State)
{
    FBreakingStage& S = Stage();
    ARBLProp& Crate = *S.Crate;
    int64_t Chunks = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Crate.ResetToHome();
        State.ResumeTiming();
        Crate.Break(Crate.GetActorLocation() - FVector(60.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0));
        State.PauseTiming();
        Chunks += static_cast<int64_t>(Crate.Blast->GetActorIndices().size());
        State.ResumeTiming();
    }
    Crate.ResetToHome();
    State.counters["chunks"] = benchmark::Counter(static_cast<double>(Chunks), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PropFracture)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);

void BM_ChunksFalling(benchmark::State& State)
{
    FBreakingStage& S = Stage();
    ARBLProp& Crate = *S.Crate;
    IPhysicsScene* Scene = S.World->GetPhysicsScene();
    int Frame = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        // A fresh burst every second: the chunks fly, land and settle over it.
        if (Frame++ % 90 == 0)
        {
            Crate.ResetToHome();
            Crate.Break(Crate.GetActorLocation() - FVector(60.0, 0.0, 0.0), FVector(1.0, 0.0, 0.0));
        }
        Crate.UpdateChunks(1.f, FVector(0.0, 0.0, -980.0));
        State.ResumeTiming();
        Scene->Step(FrameSeconds);
    }
    State.counters["chunks"] = static_cast<double>(Crate.Blast->GetActorIndices().size());
    Crate.ResetToHome();
}
BENCHMARK(BM_ChunksFalling)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(false);
} // namespace
