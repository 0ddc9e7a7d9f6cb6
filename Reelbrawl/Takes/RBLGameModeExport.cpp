// EXPORT VIDEO: the sound pass records what is heard into a WAV, the picture pass reads one frame
// per Tick back from the monitor and pipes it raw into ffmpeg, which encodes the movie and its
// clean copy while the pass runs; a worker then waits for ffmpeg and puts the movies in place.
// Without an encoder to pipe into, the frames are kept as numbered PNG files for the player.
#include "SceneFlow/RBLGameMode.h"

#include "SceneFlow/RBLStatics.h"

#include "Takes/RBLFilmSubsystem.h"
#include "Takes/RBLFindFfmpeg.h"
#include "Takes/RBLFramePipe.h"
#include "Takes/RBLFrameWriter.h"
#include "Takes/RBLMovieCamera.h"
#include "Takes/RBLMovieEncoding.h"

#include "Cinema/RBLCinemaPaths.h"
#include "Player/RBLPlayerPawn.h"
#include "Score/RBLMusicSubsystem.h"

#include "Audio/AudioStatics.h"

#include "Render/SceneCaptureComponent2D.h"
#include "Render/TextureRenderTarget2D.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"

#include <algorithm>
#include <filesystem>

namespace
{
constexpr int32_t ExportWidth = 1280;
constexpr int32_t ExportHeight = 720;
constexpr int32_t ExportFps = 30;
constexpr int32_t SkippedFrames = 2;     // the first frames of the picture pass are not in the movie
constexpr float SoundTailSeconds = 6.6f; // the sound recording's room past the take
constexpr const char* SoundName = "Reelbrawl_Sound";
constexpr int64_t MinSoundBytes = 1024;
// ffmpeg gets this long at least, and two seconds a frame beyond, before it counts as hung.
constexpr double MinEncodeSeconds = 600.0;
constexpr double EncodeSecondsPerFrame = 2.0;

std::string MoviesFolder()
{
    return FPaths::Combine(FPaths::ProjectSavedDir(), "Movies");
}

std::string FullPath(const std::string& Path)
{
    std::error_code Error;
    const std::filesystem::path Full = std::filesystem::absolute(Path, Error);
    return Error ? Path : FPaths::Normalize(Full.string());
}

// How many frames may wait for the worker pool at once.
int32_t FramesInFlight()
{
    return std::max(4, 2 * FWorkerPool::Get().GetNumThreads());
}
} // namespace

bool ARBLGameMode::IsEncoding() const
{
    return EncodeJob.IsValid();
}

void ARBLGameMode::PrepareFramesFolder()
{
    FramesFolder = FullPath(FPaths::Combine(MoviesFolder(), "Frames"));
    FrameWriter.reset();
    FramePipe.reset(); // an encoder of a pass that never ended is stopped
    FFileUtil::DeleteDirectory(FramesFolder, true);
}

void ARBLGameMode::StartFrameOutput()
{
    FrameWriter.reset();
    FramePipe.reset();
    PipedFrames = std::max(CountPictureFrames() - SkippedFrames, 0);
    const std::string Movie = FullPath(MoviePath);
    const std::string Clean = RBLCleanMoviePath(Movie);
    // The movies of an earlier export go: a movie at this path is always this export's, whole.
    for (const std::string& Path :
         {Movie, Clean, RBLChangeExtension(Movie, "partial.mp4"), RBLChangeExtension(Clean, "partial.mp4")})
    {
        FFileUtil::Delete(Path);
    }
    const bool bSound = bSoundWritten && FFileUtil::FileSize(SoundPath) > MinSoundBytes;
    if (PipedFrames >= 1 && RBLIsPlainEncoderPath(Movie) && RBLIsPlainEncoderPath(SoundPath))
    {
        auto Pipe = std::make_shared<FRBLFramePipe>(FramesInFlight());
        FChildProcessParams Params;
        Params.Program = RBLFindFfmpeg();
        Params.Args = RBLExportPipeArgs(ExportWidth, ExportHeight, bSound ? SoundPath : std::string(),
                                        RBLChangeExtension(Movie, "partial.mp4"),
                                        RBLChangeExtension(Clean, "partial.mp4"), PipedFrames);
        if (Pipe->Start(Params))
        {
            FramePipe = std::move(Pipe);
            return;
        }
    }
    // No encoder to feed: the frames go to the frames folder, where the player finds them.
    FFileUtil::MakeDirectory(FramesFolder, true);
    FrameWriter = std::make_shared<FRBLFrameWriter>(FramesFolder, FramesInFlight());
}

void ARBLGameMode::StartExport()
{
    if (IsEncoding())
    {
        return;
    }
    bFrameSaveFailed = false;
    bSoundWritten = false;
    bSoundRecording = false;
    StartPlayback(true);
    bExportPicture = false;
    bRecordingSound = true;

    const std::string Movies = FullPath(MoviesFolder());
    SoundPath = FPaths::Combine(Movies, std::string(SoundName) + ".wav");
    MoviePath = FPaths::Combine(
        Movies, FStringUtil::Printf("Reelbrawl_Scene%02d_Take%02d.mp4", SceneIndex + 1, LastTakeNumber));
    if (bRenderingRunClip)
    {
        if (const URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(this))
        {
            MoviePath = FullPath(Film->GetClipMoviePath(RunMovieClip, false));
        }
    }
    FFileUtil::MakeDirectory(FPaths::GetPath(MoviePath), true);
    FFileUtil::MakeDirectory(Movies, true);
    // A sound file of an earlier export is never taken for this one.
    FFileUtil::Delete(SoundPath);

    if (URBLMusicSubsystem* Music = URBLMusicSubsystem::Get(this))
    {
        Music->SetFrozen(false);
    }
    bSoundRecording = FAudioStatics::StartRecordingOutput(this, TakeLog.FilmLength + SoundTailSeconds);
}

void ARBLGameMode::FinishSoundPass()
{
    bRecordingSound = false;
    bSoundWritten = bSoundRecording && FAudioStatics::StopRecordingOutput(this, SoundName, FPaths::GetPath(SoundPath));
    StartPlayback(true);
    StartFrameOutput();
}

void ARBLGameMode::CaptureExportFrame()
{
    FTextureRenderTargetResource* Resource =
        MonitorTarget ? MonitorTarget->GameThread_GetRenderTargetResource() : nullptr;
    if (!Resource)
    {
        bFrameSaveFailed = true;
        return;
    }
    ++ExportFrameCount;
    if (ExportFrameCount <= SkippedFrames)
    {
        return;
    }
    // The live camera films the frame now, so the picture is the one at this frame's playhead.
    if (LiveCamera >= 0 && LiveCamera < static_cast<int32_t>(Cameras.size()))
    {
        ARBLMovieCamera* Camera = Cameras[static_cast<size_t>(LiveCamera)].Get();
        if (Camera && Camera->Capture && Camera->Capture->TextureTarget == MonitorTarget)
        {
            Camera->Capture->CaptureScene();
        }
    }
    std::vector<FColor> Pixels;
    if (!Resource->ReadPixels(Pixels) ||
        Pixels.size() != static_cast<size_t>(ExportWidth) * static_cast<size_t>(ExportHeight))
    {
        // A black frame keeps the picture in step with the sound; the export is reported failed.
        bFrameSaveFailed = true;
        Pixels.assign(static_cast<size_t>(ExportWidth) * static_cast<size_t>(ExportHeight), FColor(0, 0, 0, 255));
    }
    AnalyseExportFrame(Pixels);
    if (FramePipe)
    {
        FramePipe->Write(std::move(Pixels));
    }
    else if (FrameWriter)
    {
        FrameWriter->Write(ExportFrameCount - SkippedFrames, ExportWidth, ExportHeight, std::move(Pixels));
    }
}

void ARBLGameMode::FinishPicturePass()
{
    ExportCinemaScene(MoviePath, ExportFps, ExportWidth, ExportHeight);
    FRBLEncodeJob Job;
    Job.Frames = std::max(ExportFrameCount - SkippedFrames, 0);
    // The encoder was told the film's length in frames when the pass began.
    Job.bFramesFailed = bFrameSaveFailed || (FramePipe && Job.Frames != PipedFrames);
    Job.MoviePath = MoviePath;
    Job.SoundPath = SoundPath;
    Job.FramesFolder = FramesFolder;
    Job.bSoundReady = bSoundWritten;
    Job.Writer = std::move(FrameWriter);
    Job.Pipe = std::move(FramePipe);
    EncodeJob = FWorkerPool::Get().Launch([Job] { return RunEncodeJob(Job); });
}

FRBLEncodeResult ARBLGameMode::RunEncodeJob(const FRBLEncodeJob& Job)
{
    FRBLEncodeResult Result;
    Result.Frames = Job.Frames;
    Result.MoviePath = FullPath(Job.MoviePath);
    Result.FramesFolder = Job.FramesFolder;
    Result.SoundPath = FullPath(Job.SoundPath);
    bool bFramesFailed = Job.bFramesFailed;
    if (Job.Writer)
    {
        Job.Writer->Wait();
        bFramesFailed = bFramesFailed || Job.Writer->HasFailed();
    }
    // The sound pass reported its WAV written; a file that is not this export's is never used.
    Result.bHasSound = Job.bSoundReady && FFileUtil::FileSize(Result.SoundPath) > MinSoundBytes;
    const std::string Clean = RBLCleanMoviePath(Result.MoviePath);
    // ffmpeg writes beside the movies; they take their names only once both are whole.
    const std::string PartialMovie = RBLChangeExtension(Result.MoviePath, "partial.mp4");
    const std::string PartialClean = RBLChangeExtension(Clean, "partial.mp4");
    const double Timeout = std::max(MinEncodeSeconds, EncodeSecondsPerFrame * Job.Frames);

    if (Job.Pipe)
    {
        Result.bPiped = true;
        const bool bFinished = Job.Pipe->Finish(Timeout);
        Result.bEncoded = bFinished && Job.Pipe->GetWritten() == Job.Frames && FFileUtil::FileExists(PartialMovie);
        if (!Result.bEncoded)
        {
            Result.EncoderError = Job.Pipe->GetError();
        }
    }
    else
    {
        for (const std::string* Path : {&Result.MoviePath, &Result.FramesFolder, &Result.SoundPath})
        {
            if (!RBLIsPlainEncoderPath(*Path))
            {
                Result.Refused = "The movie cannot be made: a folder name holds a quote or a percent sign:\n" + *Path;
                return Result;
            }
        }
        if (Job.Frames >= 1)
        {
            FFileUtil::Delete(PartialMovie);
            FFileUtil::Delete(PartialClean);
            FChildProcessParams Params;
            Params.Program = RBLFindFfmpeg();
            Params.Args = RBLExportEncodeArgs(Job.FramesFolder, Result.bHasSound ? Result.SoundPath : std::string(),
                                              PartialMovie, PartialClean, Job.Frames);
            Params.bCaptureOutput = true;
            int32_t Code = -1;
            Result.bEncoded =
                FChildProcess::Run(Params, Timeout, Code) && Code == 0 && FFileUtil::FileExists(PartialMovie);
        }
    }
    // The clean copy first: a movie in place always has its copy beside it.
    Result.bEncoded =
        Result.bEncoded && FFileUtil::Move(PartialClean, Clean) && FFileUtil::Move(PartialMovie, Result.MoviePath);
    if (Result.bEncoded)
    {
        FFileUtil::DeleteDirectory(Job.FramesFolder, true);
    }
    else
    {
        FFileUtil::Delete(PartialMovie);
        FFileUtil::Delete(PartialClean);
    }
    Result.bFramesFailed = bFramesFailed;
    Result.bOk = Result.bEncoded && !bFramesFailed;
    return Result;
}

void ARBLGameMode::FinishExport()
{
    if (!EncodeJob.IsValid() || !EncodeJob.IsReady())
    {
        return;
    }
    const FRBLEncodeResult Result = EncodeJob.Get();
    EncodeJob.Reset();
    if (Result.bOk)
    {
        ExportResult = FStringUtil::Printf("Saved %d frames %s to\n%s", Result.Frames,
                                           Result.bHasSound ? "with sound" : "(no sound)", Result.MoviePath.c_str());
    }
    else if (!Result.Refused.empty())
    {
        ExportResult = Result.Refused;
    }
    else if (Result.bEncoded)
    {
        // The frames went with the encode: what is left is the movie, with its bad frames black.
        ExportResult =
            "Some frames could not be rendered, so the movie has black frames. It is in\n" + Result.MoviePath;
    }
    else if (Result.bPiped)
    {
        // The frames went straight into the encoder: nothing of this export is left to keep.
        ExportResult = "Video encoding failed: ffmpeg stopped before the movie was made." +
                       (Result.EncoderError.empty() ? std::string() : "\n" + Result.EncoderError);
    }
    else if (Result.Frames < 1)
    {
        ExportResult = Result.bFramesFailed ? "Video encoding failed: no picture could be rendered."
                                            : "Video encoding failed: the film is too short to have a frame.";
    }
    else
    {
        ExportResult = "Video encoding failed. Recorded frames are in\n" + Result.FramesFolder;
    }
    SendExportToCinema(Result.bOk);
    // A run clip counts as rendered with its sound; with no sound to record (no audio device) its
    // silent track will do, so the run movie can still be made.
    FinishRunClip(Result.bOk && (Result.bHasSound || !bSoundRecording));
}
