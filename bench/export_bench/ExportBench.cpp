// The movie export's picture pass against the outside encoder, at 1280 x 720 on a busy setup:
// twenty men in the stunt body standing in rows among crates, barrels and walls, filmed by the
// cutting room's live camera on Mesa's software renderer.
//
// BM_PicturePass: one game frame of the export's picture pass as the game runs it (the replay's
// seek, the cut, the camera aims, the live camera's capture, the read-back, the frame handed to the
// worker pool as a PNG), frames per second in items_per_second.
// BM_EncodePngFrames: ffmpeg alone encoding the same PNG frames into the movie and its clean copy
// with the export's own arguments, frames per second in items_per_second.
// Goal: the pass no slower than the encode (the ratio of the two items_per_second at least 1).
// captures_per_frame tells whether the live camera was drawn once a frame, as it should be.
//
// The machine may be shared: each figure is the median of the repetitions.
#include "Render/SceneCaptureComponent2D.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLFindFfmpeg.h"
#include "Takes/RBLFrameWriter.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLMovieEncoding.h"
#include "Takes/RBLTakeCache.h"

#include "Cast/RBLEnemy.h"

#include "Audio/AudioModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/RenderModule.h"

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
    std::string FramesFolder;
    std::string Error;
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

void BM_PicturePass(benchmark::State& State)
{
    FExportScene& S = Scene();
    if (!S.GameMode)
    {
        State.SkipWithError(S.Error.c_str());
        return;
    }
    ARBLGameMode& GM = *S.GameMode;
    GM.bFrameSaveFailed = false;
    GM.StartPlayback(true); // the picture pass (the sound pass is real time, not measured)
    auto CaptureCount = [&GM]
    {
        uint64_t Count = 0;
        for (const TWeakObjectPtr<ARBLMovieCamera>& Camera : GM.Cameras)
        {
            Count += Camera.IsValid() && Camera->Capture ? Camera->Capture->GetCaptureCount() : 0;
        }
        return Count;
    };
    const uint64_t CapturesBefore = CaptureCount();
    for (auto _ : State)
    {
        S.Loop->Tick();
    }
    // One capture a frame: the live camera's, read back.
    State.counters["captures_per_frame"] =
        static_cast<double>(CaptureCount() - CapturesBefore) / static_cast<double>(State.iterations());
    S.FramesFolder = GM.FramesFolder;
    if (GM.FrameWriter)
    {
        GM.FrameWriter->Wait(); // the last frames' PNG writes belong to the pass
    }
    GM.StopPlayback();
    State.SetItemsProcessed(State.iterations());
    State.counters["frames_failed"] = GM.bFrameSaveFailed ? 1 : 0;
}
BENCHMARK(BM_PicturePass)
    ->Iterations(PassFrames)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_EncodePngFrames(benchmark::State& State)
{
    FExportScene& S = Scene();
    const int32_t Frames = PassFrames - 2;
    if (S.FramesFolder.empty() || !FFileUtil::FileExists(FRBLFrameWriter::FramePath(S.FramesFolder, Frames)))
    {
        State.SkipWithError("no frames: BM_PicturePass runs first");
        return;
    }
    const std::string Movie = FPaths::Combine(FPaths::GetPath(S.FramesFolder), "Bench.mp4");
    FChildProcessParams Params;
    Params.Program = RBLFindFfmpeg();
    Params.Args = RBLExportEncodeArgs(S.FramesFolder, std::string(), Movie,
                                      FPaths::Combine(FPaths::GetPath(S.FramesFolder), "Bench.clean.mp4"), Frames);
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
    State.SetItemsProcessed(State.iterations() * Frames);
}
BENCHMARK(BM_EncodePngFrames)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
