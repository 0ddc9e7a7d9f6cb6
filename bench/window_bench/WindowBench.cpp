// The window on software GL: a 1280 x 720 window (Mesa's llvmpipe through GLX, vsync off) drawing
// a stage after its take has rolled, at a render scale. Needs a display: run it under
//
//     xvfb-run -a -s "-screen 0 1280x720x24" build/bench/window_bench
//
// BM_WindowFrame/STAGE/SCALE: STAGE 0 the test stage, 2 the Warehouse, 9 THE RALLY (the lead holds a
// scoped sniper rifle, so the scope's lens is drawn too); SCALE the render scale in percent.
// Goal: 30 frames a second (fps) on every stage at scale 100 at low load.
//
// The machine may be shared: each figure is the median of the repetitions. CPU is the whole
// process's (the rasterizer's threads included), which a loaded machine disturbs less than wall time.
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

bool StartModules(std::string& OutError)
{
    static std::string Error;
    static const bool bStarted = []
    {
        if (!std::getenv("DISPLAY"))
        {
            Error = "no display: run under xvfb-run -a -s \"-screen 0 1280x720x24\"";
            return false;
        }
        const std::string Saved = (std::filesystem::temp_directory_path() / "rbl-window-bench").string();
        FFileUtil::DeleteDirectory(Saved, true);
        ::setenv("RBL_SAVED_DIR", Saved.c_str(), 1);
        ::setenv("RBL_CONFIG_DIR", (Saved + "/Config").c_str(), 1);
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Window;
        Render.Width = 1280;
        Render.Height = 720;
        Render.bVSync = false;
        if (!FRenderModule::Startup(Render))
        {
            Error = "no window: " + FRenderModule::GetLastError();
            return false;
        }
        FAudioModule::Startup(EAudioDeviceKind::Null);
        FReelbrawlModule::Startup();
        return true;
    }();
    OutError = Error;
    return bStarted;
}

const char* StagePath(int64_t Stage)
{
    switch (Stage)
    {
    case 9:
        return "/Game/RBL/Maps/L_Scene09_Rally";
    case 2:
        return "/Game/RBL/Maps/L_Scene02_Warehouse";
    default:
        return "/Game/RBL/Maps/L_TestStage";
    }
}

void BM_WindowFrame(benchmark::State& State)
{
    std::string Error;
    if (!StartModules(Error))
    {
        State.SkipWithError(Error.c_str());
        return;
    }
    FRenderModule::SetRenderScale(static_cast<float>(State.range(1)) / 100.f);
    FEngineLoopParams Params;
    Params.StartMap = StagePath(State.range(0));
    Params.bHeadless = false;
    Params.bFixedStep = true;
    Params.FixedDeltaSeconds = 1.0 / 90.0;
    FEngineLoop Loop;
    if (!Loop.Init(Params, Error))
    {
        State.SkipWithError(Error.c_str());
        return;
    }
    FCommandLine::Set("-RBLNoLogos -RBLNoAutoCut");
    Loop.Tick();
    UWorld* World = Loop.GetEngine()->GetCurrentWorld();
    auto* GameMode = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
    if (!GameMode)
    {
        State.SkipWithError("no game mode on the stage");
        Loop.Exit();
        return;
    }
    GameMode->StartTake();
    for (int32_t Frame = 0; Frame < WarmFrames; ++Frame)
    {
        Loop.Tick();
    }
    APlayerController* Controller = World->GetFirstPlayerController();
    auto* Pawn = Controller ? dynamic_cast<ARBLPlayerPawn*>(Controller->GetPawn()) : nullptr;
    USceneCaptureComponent2D* Scope = Pawn ? Pawn->ScopeCapture : nullptr;
    const uint64_t Before = Scope ? Scope->GetCaptureCount() : 0;
    for (auto _ : State)
    {
        URBLTimeSubsystem::Get(Loop.GetEngine()->GetCurrentWorld())->ForcedTimeScale = 1.f;
        Loop.Tick();
    }
    State.counters["fps"] = benchmark::Counter(static_cast<double>(State.iterations()), benchmark::Counter::kIsRate);
    State.counters["scope_captures_per_frame"] =
        static_cast<double>((Scope ? Scope->GetCaptureCount() : 0) - Before) / static_cast<double>(State.iterations());
    Loop.Exit();
}
BENCHMARK(BM_WindowFrame)
    ->Args({0, 100})
    ->Args({2, 100})
    ->Args({9, 100})
    ->Args({0, 50})
    ->Args({9, 50})
    ->Iterations(120)
    ->Repetitions(3)
    ->ReportAggregatesOnly(false)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
