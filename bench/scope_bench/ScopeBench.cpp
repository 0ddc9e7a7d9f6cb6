// The scope stage headless: THE RALLY, where the lead starts with a scoped sniper rifle, run as
// unattended play and the tests run it (the renderer up on Mesa's software GL, no window, no game
// view drawn), against the Warehouse, which has no scoped gun. Milliseconds of game thread a frame.
//
// BM_SceneFrame/9: THE RALLY. BM_SceneFrame/2: the Warehouse.
// Goal: the scope costs nothing while nobody looks (the Rally's frame near the Warehouse's, well
// under its 24-29 ms before); scope_captures_per_frame says how often the lens's picture was drawn.
//
// The machine may be shared: each figure is the median of the repetitions.
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Audio/AudioModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"
#include "Render/SceneCaptureComponent2D.h"

#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/PlayerController.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int32_t WarmFrames = 60;

struct FSceneStage
{
    std::unique_ptr<FEngineLoop> Loop;
    ARBLGameMode* GameMode = nullptr;
    std::string Error;
};

bool StartModules(std::string& OutError)
{
    static const bool bStarted = []
    {
        const std::string Saved = (std::filesystem::temp_directory_path() / "rbl-scope-bench").string();
        FFileUtil::DeleteDirectory(Saved, true);
        ::setenv("RBL_SAVED_DIR", Saved.c_str(), 1);
        ::setenv("RBL_CONFIG_DIR", (Saved + "/Config").c_str(), 1);
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Headless;
        if (!FRenderModule::Startup(Render))
        {
            return false;
        }
        FAudioModule::Startup(EAudioDeviceKind::Null);
        FReelbrawlModule::Startup();
        return true;
    }();
    if (!bStarted)
    {
        OutError = "no headless renderer: " + FRenderModule::GetLastError();
    }
    return bStarted;
}

// Opens the scene's map and rolls its take.
void OpenScene(FSceneStage& S, const char* PackagePath)
{
    if (!StartModules(S.Error))
    {
        return;
    }
    FEngineLoopParams Params;
    Params.StartMap = PackagePath;
    Params.bHeadless = true;
    Params.bFixedStep = true;
    Params.FixedDeltaSeconds = 1.0 / 90.0;
    S.Loop = std::make_unique<FEngineLoop>();
    if (!S.Loop->Init(Params, S.Error))
    {
        return;
    }
    FCommandLine::Set("-RBLNoLogos -RBLNoAutoCut");
    S.Loop->Tick();
    UWorld* World = S.Loop->GetEngine()->GetCurrentWorld();
    S.GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!S.GameMode)
    {
        S.Error = std::string("no game mode on ") + PackagePath;
        return;
    }
    S.GameMode->StartTake();
    for (int32_t Frame = 0; Frame < WarmFrames; ++Frame)
    {
        S.Loop->Tick();
    }
}

void BM_SceneFrame(benchmark::State& State)
{
    const char* Path = State.range(0) == 9 ? "/Game/RBL/Maps/L_Scene09_Rally" : "/Game/RBL/Maps/L_Scene02_Warehouse";
    FSceneStage S;
    OpenScene(S, Path);
    if (!S.GameMode)
    {
        State.SkipWithError(S.Error.c_str());
        if (S.Loop)
        {
            S.Loop->Exit();
        }
        return;
    }
    APlayerController* Controller = S.Loop->GetEngine()->GetCurrentWorld()->GetFirstPlayerController();
    auto* Pawn = Controller ? dynamic_cast<ARBLPlayerPawn*>(Controller->GetPawn()) : nullptr;
    USceneCaptureComponent2D* Scope = Pawn ? Pawn->ScopeCapture : nullptr;
    const uint64_t Before = Scope ? Scope->GetCaptureCount() : 0;
    for (auto _ : State)
    {
        URBLTimeSubsystem::Get(S.Loop->GetEngine()->GetCurrentWorld())->ForcedTimeScale = 1.f;
        S.Loop->Tick();
    }
    State.counters["scope_held"] = Pawn && Pawn->ScopedHand >= 0 ? 1 : 0;
    State.counters["scope_captures_per_frame"] =
        static_cast<double>((Scope ? Scope->GetCaptureCount() : 0) - Before) / static_cast<double>(State.iterations());
    S.Loop->Exit();
}
BENCHMARK(BM_SceneFrame)
    ->Arg(9)
    ->Arg(2)
    ->Iterations(200)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
