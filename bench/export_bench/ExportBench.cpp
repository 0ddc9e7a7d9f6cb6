// The movie export's passes against the outside encoder, at 1280 x 720 on a busy setup: twenty
// men in the stunt body standing in rows among crates, barrels and walls, filmed by the cutting
// room's live camera on Mesa's software renderer.
//
// BM_SoundPass/N: one game frame of the export's sound pass (90 a film second), frames per second
// in items_per_second; N = 1 as the game runs it headless (the monitor is drawn only when read),
// N = 0 with the live camera drawn every frame (as it was before).
// BM_PicturePass: one game frame of the export's picture pass as the game runs it (the replay's
// seek, the cut, the camera aims, the live camera's capture, the read-back, the frame handed to the
// encoder's pipe while ffmpeg encodes beside it), frames per second in items_per_second.
// BM_CaptureAndReadBack: the live camera's capture and read-back alone. BM_PngFrame: the PNG
// compression each frame cost when the frames were files.
// BM_EncodeRawFrames: ffmpeg alone encoding the same frames fed raw through the pipe into the movie
// and its clean copy with the export's own arguments; BM_EncodePngFrames: the same frames as PNG
// files, the way the export encoded before. Frames per second in items_per_second.
// Goal: the picture pass no slower than twice the encode (the pass's items_per_second at least half
// of BM_EncodeRawFrames'). captures_per_frame tells whether the live camera was drawn once a frame.
//
// The machine may be shared: each figure is the median of the repetitions.
#include "Render/SceneCaptureComponent2D.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLFindFfmpeg.h"
#include "Takes/RBLFramePipe.h"
#include "Takes/RBLFrameWriter.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLMovieEncoding.h"
#include "Takes/RBLTakeCache.h"

#include "Cast/RBLEnemy.h"

#include "Audio/AudioModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/ImageUtils.h"
#include "Render/RenderModule.h"
#include "Render/TextureRenderTarget2D.h"

#include "World/AssetRegistry.h"
#include "World/Engine.h"
#include "World/EngineLoop.h"
#include "World/MapData.h"
#include "World/MapFile.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"
#include "World/WorldModule.h"

#include "Core/ChildProcess.h"
#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace
{
constexpr int32_t Members = 20;
constexpr int32_t TakeFrames = 900; // 10 s of film: a 348-frame picture pass
constexpr int32_t PassFrames = 120; // measured frames of the pass (it never reaches its end)
constexpr int32_t SoundFrames = 180;
constexpr int32_t EncodeFrames = 60; // frames kept in memory for the encoder's benchmarks
constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";

std::string StageJson()
{
    std::string Actors =
        R"({"class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [60, 60, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "Back", "location": [1400, 0, 200], "scale": [0.2, 30, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "Side", "location": [600, 1100, 200], "scale": [16, 0.2, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]})";
    for (int32_t Index = 0; Index < Members; ++Index)
    {
        Actors += FStringUtil::Printf(R"(, {"class": "RBLEnemy", "name": "Member%d", "location": [%d, %d, 92],
            "rotation": [0, 180, 0], "properties": {"WeaponType": "Rifle"}})",
                                      Index, 400 + 120 * (Index % 5), -500 + 250 * (Index / 5));
    }
    for (int32_t Index = 0; Index < 12; ++Index)
    {
        Actors += FStringUtil::Printf(R"(, {"class": "StaticMeshActor", "name": "Crate%d", "location": [%d, %d, 40],
            "scale": [0.8, 0.8, 0.8], "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}})",
                                      Index, 300 + 90 * Index, Index % 2 ? 600 : -750);
    }
    return R"({"version": 1, "gameMode": "RBLGameMode", "actors": [)" + Actors + "]}";
}

struct FExportScene
{
    std::unique_ptr<FEngineLoop> Loop;
    ARBLGameMode* GameMode = nullptr;
    std::string Error;
    std::vector<std::vector<FColor>> Frames; // pictures of the pass, for the encoder alone
};

FExportScene& Scene()
{
    static FExportScene State = []
    {
        FExportScene S;
        const std::string Saved = (std::filesystem::temp_directory_path() / "rbl-export-bench").string();
        FFileUtil::DeleteDirectory(Saved, true);
        ::setenv("RBL_SAVED_DIR", Saved.c_str(), 1);
        FWorldModule::Startup();
        FPhysicsModule::Startup();
        FRenderStartupParams Render;
        Render.Mode = ERenderMode::Headless;
        Render.Width = 1280;
        Render.Height = 720;
        if (!FRenderModule::Startup(Render))
        {
            S.Error = "no headless renderer: " + FRenderModule::GetLastError();
            return S;
        }
        FAudioModule::Startup(EAudioDeviceKind::Null);
        FReelbrawlModule::Startup();
        FMapData Map;
        FJson Document;
        std::vector<std::string> Skipped;
        if (!FJsonUtil::Parse(StageJson(), Document) || !FMapFile::ParseJson(Document, Map, Skipped, S.Error))
        {
            return S;
        }
        Map.PackagePath = "/Game/Bench/L_ExportBench";
        FMapFile::RegisterMap(Map);
        FEngineLoopParams Params;
        Params.StartMap = Map.PackagePath;
        Params.StartOptions = "";
        S.Loop = std::make_unique<FEngineLoop>();
        if (!S.Loop->Init(Params, S.Error))
        {
            return S;
        }
        FCommandLine::Set("-RBLNoLogos -RBLNoAutoCut");
        S.Loop->Tick();
        UWorld* World = S.Loop->GetEngine()->GetCurrentWorld();
        ARBLGameMode* GM = World ? World->GetAuthGameMode<ARBLGameMode>() : nullptr;
        if (!GM)
        {
            S.Error = "the stage has no game mode";
            return S;
        }
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : GM->Enemies)
        {
            if (Enemy.IsValid())
            {
                Enemy->Body->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(StuntPath));
                Enemy->SetActorTickEnabled(false);
            }
        }
        GM->StartTake();
        for (int32_t Frame = 0; Frame < TakeFrames; ++Frame)
        {
            URBLTimeSubsystem::Get(World)->ForcedTimeScale = 1.f;
            S.Loop->Tick();
        }
        GM->WrapTake();
        S.Loop->Tick();
        GM->EnterPostProduction();
        if (GM->Phase != ERBLPhase::Cutting)
        {
            S.Error = "the cutting room did not open";
            return S;
        }
        S.GameMode = GM;
        return S;
    }();
    return State;
}

uint64_t CaptureCount(const ARBLGameMode& GM)
{
    uint64_t Count = 0;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
    {
        Count += Camera.IsValid() && Camera->Capture ? Camera->Capture->GetCaptureCount() : 0;
    }
    return Count;
}

void SetMonitorDrawnEveryFrame(ARBLGameMode& GM, bool bEveryFrame)
{
    for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
    {
        if (Camera.IsValid() && Camera->Capture)
        {
            Camera->Capture->bOnlyOnDrawnFrames = !bEveryFrame;
        }
    }
}

// Ends a pass that never reached its end; its encoder is stopped.
void AbandonPass(ARBLGameMode& GM)
{
    GM.StopPlayback();
    GM.PrepareFramesFolder();
}

void BM_SoundPass(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!S.GameMode)
    {
        State.SkipWithError(S.Error.c_str());
        return;
    }
    ARBLGameMode& GM = *S.GameMode;
    SetMonitorDrawnEveryFrame(GM, State.range(0) == 0);
    GM.StartExport();
    const uint64_t CapturesBefore = CaptureCount(GM);
    for (auto _ : State)
    {
        S.Loop->Tick();
    }
    State.counters["captures_per_frame"] =
        static_cast<double>(CaptureCount(GM) - CapturesBefore) / static_cast<double>(State.iterations());
    State.counters["in_sound_pass"] = GM.bRecordingSound ? 1 : 0;
    GM.FinishSoundPass();
    AbandonPass(GM);
    SetMonitorDrawnEveryFrame(GM, false);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_SoundPass)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(SoundFrames)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PicturePass(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!S.GameMode)
    {
        State.SkipWithError(S.Error.c_str());
        return;
    }
    ARBLGameMode& GM = *S.GameMode;
    GM.StartExport();
    GM.FinishSoundPass(); // straight to the picture pass: the sound pass is measured above
    const bool bPiped = GM.FramePipe != nullptr;
    const uint64_t CapturesBefore = CaptureCount(GM);
    for (auto _ : State)
    {
        S.Loop->Tick();
    }
    // One capture a frame: the live camera's, read back.
    State.counters["captures_per_frame"] =
        static_cast<double>(CaptureCount(GM) - CapturesBefore) / static_cast<double>(State.iterations());
    State.counters["piped"] = bPiped ? 1 : 0;
    State.counters["frames_failed"] = GM.bFrameSaveFailed || (GM.FramePipe && GM.FramePipe->HasFailed()) ? 1 : 0;
    AbandonPass(GM);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_PicturePass)
    ->Iterations(PassFrames)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Pictures of the picture pass kept in memory (once), for the benchmarks of the encoder alone.
bool KeepFrames(FExportScene& S)
{
    if (!S.Frames.empty() || !S.GameMode)
    {
        return !S.Frames.empty();
    }
    ARBLGameMode& GM = *S.GameMode;
    GM.StartExport();
    GM.FinishSoundPass();
    for (int32_t Frame = 0; Frame < EncodeFrames + 2 && GM.MonitorTarget; ++Frame)
    {
        S.Loop->Tick();
        std::vector<FColor> Pixels;
        if (Frame >= 2 && GM.MonitorTarget->GameThread_GetRenderTargetResource()->ReadPixels(Pixels))
        {
            S.Frames.push_back(std::move(Pixels));
        }
    }
    AbandonPass(GM);
    return static_cast<int32_t>(S.Frames.size()) == EncodeFrames;
}

void BM_CaptureAndReadBack(benchmark::State& State)
{
    FExportScene& S = Scene();
    ARBLMovieCamera* Camera = S.GameMode && S.GameMode->LiveCamera >= 0 &&
                                      S.GameMode->LiveCamera < static_cast<int32_t>(S.GameMode->Cameras.size())
                                  ? S.GameMode->Cameras[static_cast<size_t>(S.GameMode->LiveCamera)].Get()
                                  : nullptr;
    if (!Camera || !Camera->Capture || !Camera->Capture->TextureTarget)
    {
        State.SkipWithError("no live camera");
        return;
    }
    std::vector<FColor> Pixels;
    for (auto _ : State)
    {
        Camera->Capture->CaptureScene();
        Camera->Capture->TextureTarget->GameThread_GetRenderTargetResource()->ReadPixels(Pixels);
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_CaptureAndReadBack)
    ->Iterations(60)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_PngFrame(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!KeepFrames(S))
    {
        State.SkipWithError("no frames");
        return;
    }
    size_t Index = 0;
    for (auto _ : State)
    {
        std::vector<uint8_t> Png;
        FImageUtils::PNGCompressImageArray(1280, 720, S.Frames[Index++ % S.Frames.size()], Png);
        benchmark::DoNotOptimize(Png.data());
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_PngFrame)
    ->Iterations(30)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

std::string BenchFolder()
{
    return FPaths::Combine(FPaths::ProjectSavedDir(), "EncodeBench");
}

void BM_EncodeRawFrames(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!KeepFrames(S))
    {
        State.SkipWithError("no frames");
        return;
    }
    FFileUtil::MakeDirectory(BenchFolder(), true);
    FChildProcessParams Params;
    Params.Program = RBLFindFfmpeg();
    Params.Args = RBLExportPipeArgs(1280, 720, std::string(), FPaths::Combine(BenchFolder(), "Raw.mp4"),
                                    FPaths::Combine(BenchFolder(), "Raw.clean.mp4"), EncodeFrames);
    for (auto _ : State)
    {
        FRBLFramePipe Pipe(4);
        if (!Pipe.Start(Params))
        {
            State.SkipWithError("ffmpeg did not start");
            return;
        }
        for (const std::vector<FColor>& Frame : S.Frames)
        {
            Pipe.Write(std::vector<FColor>(Frame));
        }
        if (!Pipe.Finish(600.0))
        {
            State.SkipWithError("ffmpeg failed");
            return;
        }
    }
    State.SetItemsProcessed(State.iterations() * EncodeFrames);
}
BENCHMARK(BM_EncodeRawFrames)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_EncodePngFrames(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!KeepFrames(S))
    {
        State.SkipWithError("no frames");
        return;
    }
    const std::string Folder = FPaths::Combine(BenchFolder(), "Frames");
    if (!FFileUtil::FileExists(FRBLFrameWriter::FramePath(Folder, EncodeFrames)))
    {
        FFileUtil::MakeDirectory(Folder, true);
        FRBLFrameWriter Writer(Folder, 4);
        for (int32_t Index = 0; Index < EncodeFrames; ++Index)
        {
            Writer.Write(Index + 1, 1280, 720, std::vector<FColor>(S.Frames[static_cast<size_t>(Index)]));
        }
        Writer.Wait();
    }
    FChildProcessParams Params;
    Params.Program = RBLFindFfmpeg();
    Params.Args = RBLExportEncodeArgs(Folder, std::string(), FPaths::Combine(BenchFolder(), "Png.mp4"),
                                      FPaths::Combine(BenchFolder(), "Png.clean.mp4"), EncodeFrames);
    Params.bCaptureOutput = true;
    for (auto _ : State)
    {
        int32_t Code = -1;
        if (!FChildProcess::Run(Params, 600.0, Code) || Code != 0)
        {
            State.SkipWithError("ffmpeg failed");
            return;
        }
    }
    State.SetItemsProcessed(State.iterations() * EncodeFrames);
}
BENCHMARK(BM_EncodePngFrames)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
