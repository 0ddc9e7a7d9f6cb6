/*
 * Shoots a two-man take through the real game mode and leaves it in the cutting phase, so that an
 * export can start from a complete take, and reads exported movies back with ffprobe and ffmpeg.
 * ShootAndEnterCutting has to come first: it opens the map that GameMode and Cache look into on
 * each call, and it fills Cast. StepUntilExported then runs frames until a result is there. The
 * two movie readers share no state with the fixture and need only a path.
 */
#include "ExportTakeWorld.h"

#include "Cast/RBLEnemy.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "Takes/RBLTakeCache.h"

#include "Audio/AudioModule.h"

#include "Physics/PhysicsModule.h"

#include "Render/ImageUtils.h"

#include "World/AssetRegistry.h"
#include "World/SkeletalMesh.h"
#include "World/SkeletalMeshComponent.h"
#include "World/World.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Json.h"
#include "Core/StringUtil.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include <unistd.h>

namespace
{
// ShootAndEnterCutting finds the enemies by the names Alpha and Bravo, and Alpha's location is
// repeated there as the start of his walk, so change both places together.
constexpr const char* StageJson = R"({
    "version": 1,
    "gameMode": "RBLGameMode",
    "actors": [
        {"class": "StaticMeshActor", "name": "Floor", "location": [0, 0, -5], "scale": [40, 40, 0.1],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "StaticMeshActor", "name": "Wall", "location": [900, 0, 200], "scale": [0.2, 16, 4],
         "components": {"StaticMeshComponent0": {"StaticMesh": "/Engine/BasicShapes/Cube.Cube"}}},
        {"class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0]},
        {"class": "RBLEnemy", "name": "Alpha", "location": [400, -150, 92], "rotation": [0, 180, 0],
         "properties": {"WeaponType": "None"}},
        {"class": "RBLEnemy", "name": "Bravo", "location": [500, 120, 92], "rotation": [0, 200, 0],
         "properties": {"WeaponType": "None"}}
    ]
})";
constexpr const char* StuntPath = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";
} // namespace

FGameTestOptions FExportTakeTest::MakeOptions() const
{
    FGameTestOptions Options;
    Options.CommandLine = "-RBLNoLogos -RBLNoAutoCut";
    // Physics and audio start before the game module. The audio startup takes a device kind, so a
    // lambda wraps it to fit a list of calls without arguments.
    Options.ModuleStartups = {&FPhysicsModule::Startup, [] { FAudioModule::Startup(EAudioDeviceKind::Null); },
                              &FReelbrawlModule::Startup};
    return Options;
}

ARBLGameMode* FExportTakeTest::GameMode() const
{
    // Looked up afresh on each call, so no pointer outlives a map change; null while no world is
    // open.
    return GetWorld() ? GetWorld()->GetAuthGameMode<ARBLGameMode>() : nullptr;
}

ARBLTakeCache* FExportTakeTest::Cache() const
{
    return GameMode() ? GameMode()->TakeCache.Get() : nullptr;
}

// The ASSERT macros return from this function only. A caller that must not go on after a failed
// setup has to check for a fatal failure itself.
void FExportTakeTest::ShootAndEnterCutting(int32_t TakeFrames, float FilmSeconds)
{
    ASSERT_TRUE(Game().OpenMapJson(StageJson, "/Game/Test/L_ExportStage")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    ASSERT_NE(Cache(), nullptr);
    const char* Names[2] = {"Alpha", "Bravo"};
    for (size_t Index = 0; Index < Cast.size(); ++Index)
    {
        Cast[Index] = dynamic_cast<ARBLEnemy*>(GetWorld()->FindActorByName(FName(Names[Index])));
        ASSERT_NE(Cast[Index], nullptr) << Names[Index];
        // The mesh is set before StartTake so that the men wear it from the first frame of the
        // take.
        Cast[Index]->Body->SetSkeletalMesh(FAssetRegistry::Find<USkeletalMesh>(StuntPath));
    }
    GM->StartTake();
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    // With actor and body ticks off, neither man acts or animates by his own tick, and Alpha's
    // position comes from the loop below alone.
    for (ARBLEnemy* Enemy : Cast)
    {
        Enemy->SetActorTickEnabled(false);
        Enemy->Body->SetComponentTickEnabled(false);
    }
    URBLTimeSubsystem* Time = URBLTimeSubsystem::Get(GetWorld());
    ASSERT_NE(Time, nullptr);
    for (int32_t Frame = 0; Frame < TakeFrames; ++Frame)
    {
        Time->ForcedTimeScale = 1.f;
        // Alpha walks across the set so the film has something to follow.
        Cast[0]->SetActorLocation(FVector(400.0, -150.0 + 0.3 * Frame, 92.0));
        Game().Step(1);
        ASSERT_EQ(GM->Phase, ERBLPhase::Action) << "frame " << Frame;
    }
    GM->WrapTake();
    Game().Step(1);
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    ASSERT_TRUE(Cache()->IsTakeComplete());
    if (FilmSeconds > 0.f)
    {
        // The take's length to the film second (film time lags a frame behind the frames).
        ASSERT_NEAR(GM->TakeLog.FilmLength, FilmSeconds, 0.02f);
        // Set after the check and before the cutting room opens. The check keeps the correction
        // under 0.02 s, less than two frames at 90 per second; 180 frames should measure about 2
        // s.
        GM->TakeLog.FilmLength = FilmSeconds;
    }
    GM->EnterPostProduction();
    ASSERT_EQ(GM->Phase, ERBLPhase::Cutting);
}

bool FExportTakeTest::StepUntilExported(int32_t MaxFrames)
{
    ARBLGameMode* GM = GameMode();
    for (int32_t Frame = 0; Frame < MaxFrames; ++Frame)
    {
        // All three must hold in the same frame. The test comes before the step, so a result that
        // is already there returns true without running a frame.
        if (GM->PostMode == ERBLPostMode::CutReady && !GM->IsEncoding() && !GM->ExportResult.empty())
        {
            return true;
        }
        // The pause makes MaxFrames a limit on real time too: 1000 encoding frames wait at least
        // 10 s.
        if (GM->IsEncoding())
        {
            // Leave the machine to ffmpeg while the frames only poll the worker.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Game().Step(1);
    }
    return false;
}

FMovieProbe RBLTestProbeMovie(const std::string& Path)
{
    FMovieProbe Probe;
    FChildProcessParams Params;
    Params.Program = "ffprobe";
    // Counting frames makes ffprobe decode the whole stream, so nb_read_frames is what can really
    // be read and not a number from the header.
    Params.Args = {"-v",
                   "error",
                   "-count_frames",
                   "-show_entries",
                   "stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames:format=duration",
                   "-of",
                   "json",
                   Path};
    Params.bCaptureOutput = true;
    int32_t Code = -1;
    std::string Output;
    FJson Report;
    // Any failure returns the defaults with bRead still false, which tells an unreadable movie
    // from one without streams.
    if (!FChildProcess::Run(Params, 120.0, Code, &Output) || Code != 0 || !FJsonUtil::ParseObject(Output, Report))
    {
        return Probe;
    }
    Probe.bRead = true;
    if (const FJson* Streams = FJsonUtil::GetArrayField(Report, "streams"))
    {
        for (const FJson& Stream : *Streams)
        {
            const std::string Kind = FJsonUtil::GetStringField(Stream, "codec_type");
            Probe.bHasAudio = Probe.bHasAudio || Kind == "audio";
            if (Kind != "video")
            {
                continue;
            }
            Probe.VideoCodec = FJsonUtil::GetStringField(Stream, "codec_name");
            Probe.Width = FJsonUtil::GetIntField(Stream, "width");
            Probe.Height = FJsonUtil::GetIntField(Stream, "height");
            Probe.FrameRate = FJsonUtil::GetStringField(Stream, "r_frame_rate");
            // ffprobe writes this count as a JSON string, unlike width and height, so it is
            // converted here; text that is no number gives 0.
            Probe.VideoFrames = std::atoll(FJsonUtil::GetStringField(Stream, "nb_read_frames").c_str());
        }
    }
    if (const FJson* Format = FJsonUtil::GetObjectField(Report, "format"))
    {
        Probe.Duration = std::atof(FJsonUtil::GetStringField(*Format, "duration").c_str());
    }
    return Probe;
}

bool RBLTestDecodeFrame(const std::string& Movie, double Seconds, int32_t& OutWidth, int32_t& OutHeight,
                        std::vector<FColor>& OutPixels)
{
    // The process id keeps test processes that run side by side from overwriting each other's
    // picture.
    const std::string Picture =
        (std::filesystem::temp_directory_path() / ("rbl-frame-" + std::to_string(::getpid()) + ".png")).string();
    FChildProcessParams Params;
    Params.Program = "ffmpeg";
    // Placed before the input, -ss seeks in the movie instead of decoding and dropping everything
    // up to that time.
    Params.Args = {"-y", "-v",  "error",     "-ss", FStringUtil::Printf("%.3f", Seconds),
                   "-i", Movie, "-frames:v", "1",   Picture};
    int32_t Code = -1;
    std::vector<uint8_t> Png;
    // The picture is loaded only after exit code 0, and loading can still fail, as ffmpeg may
    // write no picture for a time past the end.
    const bool bOk = FChildProcess::Run(Params, 120.0, Code) && Code == 0 && FFileUtil::LoadFileToBytes(Picture, Png) &&
                     FImageUtils::DecompressPNG(Png, OutWidth, OutHeight, OutPixels);
    // Deleted on success and failure alike, so a later call cannot read this picture as its own.
    FFileUtil::Delete(Picture);
    return bOk;
}
