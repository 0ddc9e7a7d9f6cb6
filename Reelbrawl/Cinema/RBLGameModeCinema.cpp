/*
 * Turns the frames of a running export into data for a video service. AnalyseExportFrame adds one
 * record per frame to the shared GAnalysis; ExportCinemaScene then folds those records into shots,
 * beats and clip spans and saves the scene file; RBLStartCinemaClipCut hands the saved spans to a
 * worker that runs the encoder once per span. The three must run in that order, because each step
 * reads what the one before left in GAnalysis. GetMovieSeconds stands apart: it works out the
 * running time from the take's length and speed.
 */
#include "SceneFlow/RBLGameMode.h"

#include "Cinema/RBLCinemaClipCut.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaShots.h"
#include "Cinema/RBLCinemaSubsystem.h"
#include "Cinema/RBLVideoService.h"
#include "Takes/RBLFindFfmpeg.h"
#include "Takes/RBLMovieCamera.h"

#include "Render/SceneCaptureComponent2D.h"

#include "Core/ChildProcess.h"
#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Parse.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"
#include "Core/WorkerPool.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

// What an export leaves for the AI cinema: the shot analysis of every exported frame, the cinema
// scene file beside the movie and, without an outside encoder, the per-shot clip movies.

namespace
{
// The export in progress (one at a time in a process): its frame records, the picture's
// brightness samples, and whether the clip spans of the encoder-less mode are wanted.
struct FRBLExportAnalysis
{
    std::vector<FRBLExportFrameFacts> Records;
    double BrightnessSum = 0.0;
    int32_t BrightnessSamples = 0;
    // RBLShiftFrameFacts changes the records in place, so this flag lets ExportCinemaScene run
    // again over the same records without shifting them twice.
    bool bShifted = false;
    bool bClipsWanted = false;
    ERBLCinemaService Service = ERBLCinemaService::Fal;
    std::string MoviePath;
    // The clips of the scene file last written, still to be cut once the movie is encoded.
    std::vector<FRBLCinemaClip> PendingClips;
    // Absolute path of the movie the pending clips belong to, set together with PendingClips and
    // PendingFps once the scene file is saved.
    std::string PendingMovie;
    int32_t PendingFps = 30;
};
FRBLExportAnalysis GAnalysis;
// Holds the running cut. An invalid future means no cut is in progress, which is why a finished
// one has to be reset before the next can start.
TFuture<int32_t> GClipCut;

std::string AbsolutePath(const std::string& Path)
{
    std::error_code Error;
    const std::filesystem::path Full = std::filesystem::absolute(Path, Error);
    return Error ? Path : FPaths::Normalize(Full.string());
}

// Reads through Capture without a check, so the caller must have made sure it is set, as
// AnalyseExportFrame does.
FRBLCameraView ViewOf(const ARBLMovieCamera& Camera)
{
    FRBLCameraView View;
    View.Transform = Camera.Capture->GetComponentTransform();
    View.Fov = Camera.Capture->FOVAngle;
    return View;
}

// The placed effects that give a beat, by kind.
const char* EffectPhrase(int32_t Kind)
{
    // The index is the effect's kind, so the order of the phrases matters. A kind outside 0 to 4
    // gives null, and ExportCinemaScene then writes no beat for that effect.
    static const char* const Phrases[] = {"an explosion goes off", "blood bursts from a hit", "sparks fly",
                                          "glass shatters", "a cloud of dust kicks up"};
    return Kind >= 0 && Kind < 5 ? Phrases[Kind] : nullptr;
}

// Cuts each clip span out of the clean copy (the movie when there is none) into its own movie.
int32_t CutClipMovies(const std::string& Movie, const std::vector<FRBLCinemaClip>& Clips, int32_t Fps)
{
    const std::string Encoder = RBLFindFfmpeg();
    const std::string Clean = RBLCleanMoviePath(Movie);
    // A clean copy under 1024 bytes, or one that is missing, is passed over and the clips are cut
    // from the movie itself.
    const std::string Source = FFileUtil::FileSize(Clean) >= 1024 ? Clean : Movie;
    int32_t Written = 0;
    for (const FRBLCinemaClip& Clip : Clips)
    {
        const std::string Output = RBLChangeExtension(Movie, Clip.file);
        // The encoder writes to a "partial." name and the result is moved to its final name after
        // it passes the checks, so a failed or interrupted run never leaves a half-written clip
        // under the name the scene file gives.
        const std::string Temp = RBLChangeExtension(Movie, "partial." + Clip.file);
        FChildProcessParams Params;
        Params.Program = Encoder;
        Params.Args = RBLClipTrimArgs(Source, Clip, Fps, Temp);
        Params.bCaptureOutput = false;
        int32_t Code = -1;
        // The time limit grows with the span at half a second per frame: a clip from frame 0 to
        // 150 gets 60 + 75 = 135 seconds.
        const double Timeout = 60.0 + 0.5 * (Clip.end - Clip.first);
        // Without an encoder the test stops at its first part, so each clip counts as failed and
        // the function returns 0.
        if (!Encoder.empty() && FChildProcess::Run(Params, Timeout, Code) && Code == 0 &&
            FFileUtil::FileSize(Temp) >= 1024 && FFileUtil::Move(Temp, Output, true))
        {
            ++Written;
        }
        else
        {
            FFileUtil::Delete(Temp);
        }
    }
    return Written;
}
} // namespace

bool RBLIsCinemaClipCutRunning()
{
    // Asking also tidies up: a finished cut is dropped here, its count of written clips unread, so
    // true means a worker is still cutting.
    if (GClipCut.IsValid() && GClipCut.IsReady())
    {
        GClipCut.Reset();
    }
    return GClipCut.IsValid();
}

void RBLStartCinemaClipCut(bool bExported)
{
    FRBLExportAnalysis& A = GAnalysis;
    // The lambda takes copies of the movie, the clips and the rate, because the next export may
    // reset GAnalysis while the worker is still cutting. The pending list is emptied whether or
    // not a cut starts, so one saved scene is cut at most once.
    if (bExported && !A.PendingClips.empty() && !RBLIsCinemaClipCutRunning())
    {
        // One encoder run per span, on a worker, from the encoded movie.
        GClipCut = FWorkerPool::Get().Launch([Movie = A.PendingMovie, Clips = A.PendingClips, Fps = A.PendingFps]
                                             { return CutClipMovies(Movie, Clips, Fps); });
    }
    A.PendingClips.clear();
}

void ARBLGameMode::AnalyseExportFrame(const std::vector<FColor>& Pixels)
{
    FRBLExportAnalysis& A = GAnalysis;
    if (ExportFrameCount <= 3)
    {
        // Each call with a frame count of 3 or less starts the record afresh, so nothing of an
        // earlier export remains. If calls come with counts 1, 2, 3 and 4, two records are left
        // after the fourth.
        A = FRBLExportAnalysis();
        // The encoder-less mode sends per-shot clips: their spans are planned for the current
        // service when its key can be used and the picture is the export's size.
        const bool bNoEncoder = FParse::Param(FCommandLine::Get(), "RBLCinemaNoEncoder");
        const URBLCinemaSubsystem* Cinema = URBLCinemaSubsystem::Get(this);
        A.Service = Cinema ? Cinema->Service : ERBLCinemaService::Fal;
        A.bClipsWanted = bNoEncoder && Cinema && Cinema->CheckServiceKey().empty() && !MoviePath.empty() &&
                         Pixels.size() == 1280u * 720u;
        A.MoviePath = MoviePath;
    }
    FRBLExportFrameFacts Facts;
    Facts.Time = Playhead;
    Facts.Camera = LiveCamera;
    Facts.Speed = GetSpeedAt(Playhead);
    const ARBLMovieCamera* Camera = LiveCamera >= 0 && LiveCamera < static_cast<int32_t>(Cameras.size())
                                        ? Cameras[static_cast<size_t>(LiveCamera)].Get()
                                        : nullptr;
    const int32_t Samples = static_cast<int32_t>(AutoAnalysis.LeadPath.size());
    if (Camera && Camera->Capture && Samples >= 2)
    {
        const FRBLCameraView View = ViewOf(*Camera);
        const float Clamped = std::min(Playhead, AutoAnalysis.Duration > 0.f ? AutoAnalysis.Duration : Playhead);
        // The lead's path is sampled ten times a second, so the time is rounded to the nearest
        // tenth and held inside the path: 2.34 s gives floor(23.4 + 0.5) = 23. A Duration of zero
        // leaves the time unclamped, and the index clamp still keeps it in range.
        const int32_t M = std::clamp(static_cast<int32_t>(std::floor(Clamped * 10.0f + 0.5f)), 0, Samples - 1);
        const FVector Lead = AutoAnalysis.LeadPath[static_cast<size_t>(M)];
        Facts.bLeadVisible = RBLIsInView(View, Lead);
        Facts.LeadSize = Facts.bLeadVisible ? RBLLeadSize(View, Lead) : 0.0f;
        Facts.Attackers = 0;
        for (const FRBLAutoSubject& Subject : AutoAnalysis.Subjects)
        {
            const bool bPresent = M < static_cast<int32_t>(Subject.Pelvis.size()) &&
                                  M < static_cast<int32_t>(Subject.Visible.size()) && Subject.Visible[M] != 0;
            // A negative KillTime means the subject is never killed; otherwise it counts as an
            // attacker until the playhead reaches that time.
            const bool bAlive = Subject.KillTime < 0.f || Subject.KillTime > Playhead;
            if (bPresent && bAlive && RBLIsInView(View, Subject.Pelvis[static_cast<size_t>(M)]))
            {
                ++Facts.Attackers;
            }
        }
    }
    A.Records.push_back(Facts);
    // Brightness is sampled on records 1, 7, 13 and so on, and from every 97th pixel, which keeps
    // the cost low. A 1280 x 720 picture gives 9502 samples, and since 97 does not divide 1280
    // they fall on different columns from row to row. The weights are the Rec. 709 luma weights,
    // so the mean lies between 0 and 1.
    if (A.Records.size() % 6 == 1 && !Pixels.empty())
    {
        double Sum = 0.0;
        int32_t Count = 0;
        for (size_t I = 0; I < Pixels.size(); I += 97)
        {
            const FColor& P = Pixels[I];
            Sum += (0.2126 * P.R + 0.7152 * P.G + 0.0722 * P.B) / 255.0;
            ++Count;
        }
        A.BrightnessSum += Sum / Count;
        ++A.BrightnessSamples;
    }
}

void ARBLGameMode::ExportCinemaScene(const std::string& Movie, int32_t Fps, int32_t Width, int32_t Height)
{
    FRBLExportAnalysis& A = GAnalysis;
    A.PendingClips.clear();
    A.PendingMovie.clear();
    if (Movie.empty() || A.Records.size() < 2)
    {
        return;
    }
    if (!A.bShifted)
    {
        RBLShiftFrameFacts(A.Records);
        A.bShifted = true;
    }
    FRBLCinemaScene Scene;
    Scene.setting = "a training hall";
    Scene.hero = "a man with short dark hair in a black jacket and red-tinted glasses";
    Scene.cast = "stunt performers in tactical costume";
    const UWorld* World = GetWorld();
    Scene.title = World ? FPaths::GetBaseFilename(World->GetMapName()) : std::string();
    Scene.look = Look;
    Scene.fps = Fps;
    Scene.width = Width;
    Scene.height = Height;
    Scene.frames = static_cast<int32_t>(A.Records.size());
    // A luma of -1 marks a scene without brightness samples, as 0 would mean a black picture.
    Scene.luma = A.BrightnessSamples > 0 ? static_cast<float>(A.BrightnessSum / A.BrightnessSamples) : -1.0f;

    std::vector<FRBLShotCamera> Views;
    for (const TWeakObjectPtr<ARBLMovieCamera>& Weak : Cameras)
    {
        FRBLShotCamera View;
        if (const ARBLMovieCamera* Camera = Weak.Get())
        {
            View.bExists = true;
            View.bDrone = Camera->RigMode == 1; // the drone rig
            View.Name = ARBLMovieCamera::GetShotName(Camera->ShotKind);
            View.Fov = Camera->FieldOfView;
            View.bHandheld = Camera->ShakeAmount > 0.05f;
            View.bPushIn = Camera->PushIn > 0.001f;
        }
        // A camera that is gone still adds an entry with default values, because the records name
        // cameras by their index in Cameras and Views has to keep the same numbering.
        Views.push_back(View);
    }
    Scene.shots = RBLBuildCinemaShots(A.Records, Views);

    // Beats at the first record at or after their moment; later than the last record, none.
    const float LastTime = A.Records.back().Time;
    auto AddBeat = [&](ERBLCinemaBeat Kind, float Time, const std::string& Detail)
    {
        // A beat just past the end still lands on the last frame: with the last record at 10.00 s,
        // one at 10.03 s is kept and one at 10.06 s is dropped.
        if (Time > LastTime + 0.05f)
            return;
        int32_t Frame = Scene.frames - 1;
        for (int32_t K = 0; K < Scene.frames; ++K)
        {
            if (A.Records[static_cast<size_t>(K)].Time >= Time)
            {
                Frame = K;
                break;
            }
        }
        Scene.beats.push_back({Kind, Frame, Detail});
    };
    for (const FRBLAutoEvent& Event : AutoAnalysis.Events)
    {
        switch (static_cast<ERBLAutoEventKind>(Event.Kind))
        {
        case ERBLAutoEventKind::Shot:
            AddBeat(ERBLCinemaBeat::Gunshot, Event.Time, std::string());
            break;
        case ERBLAutoEventKind::Punch:
            AddBeat(ERBLCinemaBeat::Punch, Event.Time, std::string());
            break;
        case ERBLAutoEventKind::Kill:
            AddBeat(Event.bFell ? ERBLCinemaBeat::Fall : ERBLCinemaBeat::Kill, Event.Time, std::string());
            break;
        case ERBLAutoEventKind::Takedown:
            AddBeat(ERBLCinemaBeat::Throw, Event.Time, std::string());
            break;
        default:
            break;
        }
    }
    for (const FRBLAutoSubject& Subject : AutoAnalysis.Subjects)
    {
        // Subjects seen within the first 0.3 s count as present from the start and make no
        // entrance.
        if (Subject.FirstSeen > 0.3f)
            AddBeat(ERBLCinemaBeat::Entrance, Subject.FirstSeen, std::string());
    }
    for (const FRBLFilmEffect& Effect : Effects)
    {
        if (const char* Phrase = EffectPhrase(Effect.Kind))
            AddBeat(ERBLCinemaBeat::Effect, Effect.Time, Phrase);
    }
    // The beats were added by source, so they are sorted by frame here; the stable sort keeps
    // events before entrances and entrances before effects on the same frame.
    std::stable_sort(Scene.beats.begin(), Scene.beats.end(),
                     [](const FRBLCinemaBeat& L, const FRBLCinemaBeat& R) { return L.frame < R.frame; });

    // The spans were asked for the movie that was current when the analysis began, so a scene
    // written for another path from the same records gets no clips.
    if (A.bClipsWanted && FStringUtil::EqualsIgnoreCase(A.MoviePath, Movie))
    {
        std::vector<int32_t> Starts;
        for (const FRBLCinemaShot& Shot : Scene.shots)
            Starts.push_back(Shot.first);
        Scene.clips = RBLPlanCinemaClips(FRBLServiceLimits(A.Service), Fps, Scene.frames, Starts);
    }
    const std::string Full = AbsolutePath(Movie);
    // Clips become pending only once the scene file that lists them is saved; after a failed save
    // nothing is left to cut.
    if (RBLSaveCinemaScene(Full, Scene))
    {
        A.PendingClips = Scene.clips;
        A.PendingMovie = Full;
        A.PendingFps = Fps;
    }
}

float ARBLGameMode::GetMovieSeconds() const
{
    // Adds up the film in steps of 0.05 s, each lasting 0.05 / speed, so a step at half speed
    // counts 0.1 s. The speed is held at 0.05 or more, which limits a step to one second and rules
    // out a division by zero. Outside the cutting phase the speed is 1, and a 10 s film comes to
    // about 11.6 s with its tail.
    const float Length = TakeLog.FilmLength + 1.6f;
    float Seconds = 0.f;
    for (int32_t Step = 0; static_cast<float>(Step) * 0.05f < Length; ++Step)
    {
        const float T = static_cast<float>(Step) * 0.05f;
        const float Speed = Phase == ERBLPhase::Cutting ? GetSpeedAt(T) : 1.f;
        Seconds += 0.05f / std::max(Speed, 0.05f);
    }
    return Seconds;
}
