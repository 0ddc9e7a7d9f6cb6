/*
 * Times the step from a finished location plan to a built level, and then the frame cost of that
 * level. Both benchmarks share one engine loop and one plan, made on first use by a function-local
 * static, and each asks for a freshly loaded level before building so that earlier sets do not
 * pile up in it. Building runs the same three calls in both: spawn the set, instance its static
 * scenery, show the first setup. The first benchmark needs only the engine, while the second also
 * needs the renderer, so the two conditions are recorded separately.
 */
#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSceneryInstancing.h"
#include "Locations/RBLSetSpawner.h"

#include "SceneFlow/RBLGameModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/ActorIterator.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/Url.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// A generated location from plan to playable set: the set spawner, scenery instancing and the
// first visibility pass, for the largest plan of the set tests' table (every theme with every
// shape); goal under 150 ms. Then the built set's cost per frame: a world tick and a 1280 x 720
// capture from the first mark on Mesa's software renderer, with the draws it takes.
namespace
{
// Used both to register the empty map and to browse to it, so the two always name the same level.
constexpr const char* LevelPath = "/Game/Bench/L_SetBuild";

struct FBench
{
    std::unique_ptr<FEngineLoop> Loop;
    FRBLLocationPlan Plan;
    // Kept apart from bOk: without a renderer the build benchmark still runs and only the frame
    // benchmark is skipped.
    bool bRendering = false;
    bool bOk = false;
};

// The table's largest plan by shell pieces and actors.
FRBLLocationPlan LargestPlan()
{
    // Tries 7 themes with 6 shape values, 42 plans in all. A plan's size is its shell pieces plus
    // the actors of its setups, and on a tie the earlier plan stays because the comparison is
    // strict.
    FRBLLocationPlan Largest;
    size_t Best = 0;
    for (int32_t Theme = 0; Theme < 7; ++Theme)
    {
        for (int32_t Shape = -1; Shape <= 4; ++Shape)
        {
            FRBLGenParams Params;
            // The theme step of 7 is wider than the 6 shape values, so no two plans share a seed:
            // theme 0 covers 10 to 15 and theme 1 covers 17 to 22.
            Params.seed = 11 + Theme * 7 + Shape;
            Params.theme = static_cast<ERBLTheme>(Theme);
            // Shape starts at -1, so the + 1 keeps the remainder from going negative and the depth
            // within 1 to 5. Theme 3 with shape 2 gives 1 + 6 % 5 = 2, and location 1.
            Params.depth = 1 + (Theme + Shape + 1) % 5;
            Params.location = Params.depth - 1;
            Params.shape = Shape;
            FRBLLocationPlan Plan;
            RBLGeneratePlan(Plan, Params);
            size_t Size = Plan.shell.size();
            for (const FRBLPlanSetup& Setup : Plan.setups)
            {
                Size += Setup.actors.size();
            }
            if (Size > Best)
            {
                Best = Size;
                Largest = std::move(Plan);
            }
        }
    }
    return Largest;
}

FBench& Bench()
{
    static FBench State = []
    {
        FBench B;
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Headless;
        B.bRendering = FRenderModule::Startup(Render);
        FReelbrawlModule::Startup();
        FMapData Map;
        Map.PackagePath = LevelPath;
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = LevelPath;
        Params.bHeadless = true;
        Params.bFixedStep = true;
        Params.FixedDeltaSeconds = 1.0 / 90.0;
        B.Loop = std::make_unique<FEngineLoop>();
        std::string Error;
        if (!B.Loop->Init(Params, Error))
        {
            return B;
        }
        // Generating the 42 plans happens once, here, so plan generation is not part of either
        // timed loop.
        B.Plan = LargestPlan();
        B.bOk = true;
        return B;
    }();
    return State;
}

// Browses to the empty map again and returns the world that is current afterwards; callers take
// this pointer anew each time. A failure aborts the process, because a build into the old level
// would give a wrong figure.
UWorld* FreshLevel()
{
    std::string Error;
    if (!GEngine->Browse(FURL(LevelPath), Error))
    {
        std::fprintf(stderr, "%s\n", Error.c_str());
        std::abort();
    }
    return GEngine->GetCurrentWorld();
}

// The order matters: instancing works on the actors the spawner has placed, and the visibility
// pass comes last so that it covers the result. Index 0 is the setup whose mark the frame
// benchmark films from.
void Build(UWorld* World, const FRBLLocationPlan& Plan)
{
    RBLBuildSet(World, Plan);
    RBLInstanceStaticScenery(World);
    RBLShowOnlySetup(World, 0);
}

int32_t CountActors(const UWorld* World)
{
    int32_t Count = 0;
    for (TActorIterator<AActor> It(World); It; ++It)
    {
        ++Count;
    }
    return Count;
}
} // namespace

static void BM_PlanToPlayableSet(benchmark::State& State)
{
    FBench& B = Bench();
    if (!B.bOk)
    {
        State.SkipWithError("the engine did not start");
        return;
    }
    int32_t Actors = 0;
    for (auto _ : State)
    {
        // Loading the level and counting its actors are kept off the clock, which leaves only
        // Build in the measured time.
        State.PauseTiming();
        UWorld* World = FreshLevel();
        State.ResumeTiming();
        Build(World, B.Plan);
        State.PauseTiming();
        Actors = CountActors(World);
        State.ResumeTiming();
    }
    size_t PlanActors = 0;
    for (const FRBLPlanSetup& Setup : B.Plan.setups)
    {
        PlanActors += Setup.actors.size();
    }
    // The counters set the plan's own numbers beside the actors found in the level after
    // instancing, taken from the last iteration.
    State.counters["shell"] = static_cast<double>(B.Plan.shell.size());
    State.counters["plan_actors"] = static_cast<double>(PlanActors);
    State.counters["level_actors"] = Actors;
}
BENCHMARK(BM_PlanToPlayableSet)->Unit(benchmark::kMillisecond)->MinTime(3.0);

static void BM_BuiltSetFrame1280x720(benchmark::State& State)
{
    FBench& B = Bench();
    if (!B.bOk || !B.bRendering)
    {
        State.SkipWithError("no headless renderer");
        return;
    }
    UWorld* World = FreshLevel();
    Build(World, B.Plan);
    // Needs a plan with at least one setup, since front() on an empty vector is undefined.
    const FRBLPlanSetup& Setup = B.Plan.setups.front();
    // The eye sits 165 units above the mark and looks along the mark's yaw, pitched 4 degrees
    // down.
    const FVector Eye = Setup.mark + FVector(0.0, 0.0, 165.0);
    const FRotator View(-4.0, static_cast<double>(Setup.markYaw), 0.0);
    AActor* Camera = World->SpawnActor<AActor>(Eye, View);
    USceneCaptureComponent2D* Capture = NewObject<USceneCaptureComponent2D>(Camera);
    Camera->SetRootComponent(Capture);
    Camera->AddInstanceComponent(Capture);
    Capture->RegisterComponent();
    Capture->SetWorldLocationAndRotation(Eye, View);
    Capture->CaptureSource = SCS_FinalColorLDR;
    Capture->FOVAngle = 90.f;
    UTextureRenderTarget2D* Target = NewObject<UTextureRenderTarget2D>(nullptr);
    Target->InitAutoFormat(1280, 720);
    Capture->TextureTarget = Target;
    std::vector<FColor> Pixels;
    for (auto _ : State)
    {
        // An iteration is one world step of 1/90 s, one capture and one read-back, so the figure
        // is their sum.
        B.Loop->Tick();
        Capture->CaptureScene();
        Target->GameThread_GetRenderTargetResource()->ReadPixels(Pixels);
        benchmark::DoNotOptimize(Pixels.data());
    }
    State.counters["draws"] = FRenderModule::GetLastSceneDrawCount();
    // Includes the camera actor spawned above, so it is one higher than the built level alone.
    State.counters["level_actors"] = CountActors(World);
    State.SetLabel(FRenderModule::GetRendererName());
}
BENCHMARK(BM_BuiltSetFrame1280x720)->Unit(benchmark::kMillisecond)->MinTime(3.0);
