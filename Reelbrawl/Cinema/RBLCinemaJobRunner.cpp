/*
 * Runs a queue of AI film jobs, with at most one film active or joining at a time. SendFilm checks
 * the movies, plans the clips and their prompts, and adds a saved job to Jobs. Pump, called again
 * and again, hands finished encoder runs and probes to their callbacks, then advances the active
 * film or promotes the next waiting one. A film ends through FinishJob or StopFilm, which also
 * queue news for the caller. Jobs are saved to their folders as their state changes, so
 * RestoreJobs can pick them up on a later start and RetryFailed can resume a stopped one.
 */
#include "Cinema/RBLCinemaJobRunner.h"

#include "Cinema/RBLCinemaClips.h"
#include "Cinema/RBLCinemaJobFile.h"
#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaSavedPaths.h"
#include "Cinema/RBLSaveStringAtomic.h"
#include "Cinema/RBLVideoService.h"

#include "Core/ChildProcess.h"
#include "Core/DateTime.h"
#include "Core/FileUtil.h"
#include "Core/Guid.h"
#include "Core/Paths.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace
{
// The most-significant-bit-first CRC-32 table of the polynomial 0x04C11DB7 (entry 1 is the
// polynomial itself).
const std::array<uint32_t, 256>& MsbCrcTable()
{
    // Built once, on the first call; C++ makes the initialisation of a local static thread-safe.
    static const std::array<uint32_t, 256> Table = []
    {
        std::array<uint32_t, 256> T{};
        for (uint32_t I = 0; I < 256; ++I)
        {
            uint32_t C = I << 24;
            for (int32_t Bit = 0; Bit < 8; ++Bit)
            {
                // Entry 1 starts as 0x01000000, reaches the top bit after seven shifts, and the
                // eighth drops that bit and leaves the polynomial.
                C = (C & 0x80000000u) ? (C << 1) ^ 0x04C11DB7u : (C << 1);
            }
            T[I] = C;
        }
        return T;
    }();
    return Table;
}

// A joining film still holds the single working slot, so it counts as active here.
bool IsActiveOrJoining(const FRBLCinemaJob& Job)
{
    return Job.State == ERBLCinemaJobState::Active || Job.State == ERBLCinemaJobState::Joining;
}

const char* Plural(int32_t Count)
{
    return Count == 1 ? "" : "s";
}

// 2.5 gives 3 and -2.5 gives -2: halves go up, not away from zero.
int32_t RoundHalfUp(double Value)
{
    return static_cast<int32_t>(std::floor(Value + 0.5));
}

// The share of a clip's work that is done, from 0 to 1, for the percentage in the status line.
// Rendering moves from 0.15 to 0.80 with the service's progress. A failed clip counts 0, so a
// failure makes the percentage drop.
float SegmentWeight(const FRBLCinemaSegment& Segment)
{
    const uint8_t Stage = static_cast<uint8_t>(Segment.Stage);
    switch (Segment.Stage)
    {
    case ERBLCinemaStage::Pending:
    case ERBLCinemaStage::Cutting:
    case ERBLCinemaStage::Failed:
        return 0.0f;
    case ERBLCinemaStage::Cut:
    case ERBLCinemaStage::Uploading:
        return 0.05f;
    case ERBLCinemaStage::Rendering:
        return 0.15f + 0.65f * Segment.Progress;
    case ERBLCinemaStage::Rendered:
    case ERBLCinemaStage::Downloading:
        return 0.82f;
    case ERBLCinemaStage::Done:
        return 1.0f;
    default:
        // Stages without a case of their own are judged by their number, so inserting or
        // reordering values in the enum changes what they weigh here.
        return Stage >= 4 && Stage <= 11 ? 0.12f : 0.9f;
    }
}
} // namespace

// Turns a job id into a repeatable seed from 1 to 1000000: the same id gives the same seed, and
// ASCII letter case makes no difference.
int32_t RBLCinemaSeedFromId(const std::string& Id)
{
    const std::array<uint32_t, 256>& T = MsbCrcTable();
    uint32_t H = 0;
    for (const char Char : Id)
    {
        // Each character as a UTF-16 code unit: its low byte, then its high byte (0 for ASCII).
        uint8_t Low = static_cast<uint8_t>(Char);
        if (Low >= 'a' && Low <= 'z')
        {
            Low = static_cast<uint8_t>(Low - 'a' + 'A');
        }
        for (const uint8_t Byte : {Low, static_cast<uint8_t>(0)})
        {
            // A most-significant-bit-first table is combined with a right-shifting update, so this
            // is not a standard CRC-32. Replacing it with a library CRC would change the seed that
            // an id gives. The zero high byte alters the hash too and cannot be skipped.
            H = (H >> 8) ^ T[(H ^ Byte) & 255u];
        }
    }
    // Widened to 64 bits first because the absolute value of the lowest 32-bit number does not fit
    // in 32 bits: -2147483648 gives 483648 + 1 = 483649.
    const int64_t Signed = static_cast<int32_t>(H);
    return static_cast<int32_t>((std::llabs(Signed) % 1000000) + 1);
}

// A relative jobs folder is taken from the executable's folder, not the working directory. An
// empty encoder path is allowed and selects the mode in which SendFilm needs clips that were cut
// beforehand.
FRBLCinemaJobRunner::FRBLCinemaJobRunner(const std::string& InJobsFolder, const std::string& InEncoderPath)
    : JobsFolder(FPaths::Normalize(
          FPaths::IsRelative(InJobsFolder) ? FPaths::Combine(FPaths::ExecutableDir(), InJobsFolder) : InJobsFolder)),
      EncoderPath(InEncoderPath)
{
}

FRBLCinemaJobRunner::~FRBLCinemaJobRunner()
{
    if (EncoderProcess)
    {
        EncoderProcess->Kill();
        EncoderProcess.reset();
    }
    // The callback is dropped without being called, so it cannot reach a runner that is being
    // destroyed.
    EncoderDone = nullptr;
    for (const std::shared_ptr<FProbeStep>& Step : Steps)
    {
        // Blocks until the probe's worker has finished. The probe's callback is not run.
        Step->Result.Wait();
    }
}

// Builds the whole job in memory and adds it to Jobs only at the end, so a refusal at any check
// queues nothing. On false, OutMessage holds the reason; on true, a summary for the player.
bool FRBLCinemaJobRunner::SendFilm(const FRBLCinemaFilmRequest& Request, std::string& OutMessage)
{
    if (Request.Movies.empty())
    {
        OutMessage = "There is no film to send.";
        return false;
    }
    // Counted before the new job exists. Stopped films do not count towards the limit, and the
    // same number decides below whether this film waits.
    const int32_t Queued = CountActiveFilms();
    if (Queued >= 12)
    {
        OutMessage =
            FStringUtil::Printf("%d films are already rendering or waiting their turn: let one finish first", Queued);
        return false;
    }

    auto Job = std::make_shared<FRBLCinemaJob>();
    // The random tail keeps two films sent within the same second apart. The id names the folder
    // and also feeds the seed.
    Job->Id = FDateTime::Now().ToString("%Y%m%d_%H%M%S_") + FGuid::NewGuid().ToString().substr(0, 6);
    Job->Folder = FPaths::Combine(JobsFolder, Job->Id);
    Job->Label = Request.Label;
    Job->Service = Request.Service;
    Job->Style = Request.Style;
    Job->Output = Request.Output;
    Job->OutputVertical = Request.OutputVertical;
    const FRBLServiceLimits Limits(Request.Service);
    // Anything below 1 is stored as 0. Other heights are clamped first and then capped by the
    // service: with a maximum of 1080, 4000 becomes 1080 and 200 becomes 360.
    Job->Height = Request.Height < 1 ? 0 : std::min(std::clamp(Request.Height, 360, 2160), Limits.MaxHeight);
    Job->Seed = RBLCinemaSeedFromId(Job->Id);
    const int32_t PromptLimit = Request.PromptChars >= 1 ? Request.PromptChars : Limits.MaxPromptChars;
    Job->bHasReferences = RBLLoadCinemaReferences(Job->References);
    const FRBLCinemaReferences* Refs = Job->bHasReferences ? &Job->References : nullptr;
    const char* Title = RBLCinemaServiceTitle(Request.Service);

    std::string Sheet;
    double FilmSeconds = 0.0;
    for (const std::string& Path : Request.Movies)
    {
        FRBLCinemaSource Source;
        Source.Movie =
            FPaths::Normalize(FPaths::IsRelative(Path) ? FPaths::Combine(FPaths::ExecutableDir(), Path) : Path);
        Source.SceneOutput = RBLCinematicMoviePath(Source.Movie);
        const std::string Name = FPaths::GetCleanFilename(Source.Movie);
        // Checked before the movie or its shot sheet is read.
        if (!RBLIsSavedDataPath(Source.Movie))
        {
            OutMessage = FStringUtil::Printf("%s is not among the game's saved movies, so AI Cinema will not send it.",
                                             Name.c_str());
            return false;
        }
        if (!RBLFileAtLeast(Source.Movie, 1024) || !RBLLoadCinemaScene(Source.Movie, Source.Scene))
        {
            OutMessage = FStringUtil::Printf(
                "%s has no shot sheet beside it: render the scene again (EXPORT VIDEO) and it will.", Name.c_str());
            return false;
        }
        const FRBLCinemaScene& Scene = Source.Scene;
        Source.CleanMovie = RBLCleanMoviePath(Source.Movie);
        // Without a clean copy the movie itself is used, and the source is flagged as watermarked.
        if (!RBLFileAtLeast(Source.CleanMovie, 1024))
        {
            Source.CleanMovie = Source.Movie;
            Source.bWatermarked = true;
        }
        // A missing still is no error at this point; only the branch without an encoder insists on
        // it.
        if (!Scene.stillFile.empty())
        {
            const std::string Still = RBLChangeExtension(Source.Movie, Scene.stillFile);
            if (RBLFileAtLeast(Still, 256))
            {
                Source.StillPicture = Still;
            }
        }

        std::vector<FRBLClipSpan> Spans;
        std::vector<std::string> SpanFiles;
        // With no encoder nothing can be cut now, so the clips must already lie beside the movie.
        if (EncoderPath.empty())
        {
            for (const FRBLCinemaClip& Clip : Scene.clips)
            {
                const std::string File = RBLChangeExtension(Source.Movie, Clip.file);
                if (!RBLFileAtLeast(File, 1024))
                {
                    // All or nothing: one missing clip would leave a hole in the film, so the rest
                    // are discarded and the empty list is refused below.
                    Spans.clear();
                    SpanFiles.clear();
                    break;
                }
                const bool bShotStart =
                    std::any_of(Scene.shots.begin(), Scene.shots.end(),
                                [&Clip](const FRBLCinemaShot& Shot) { return Shot.first == Clip.first; });
                // A clip is mid-shot when it starts after frame 0 and no shot starts on its first
                // frame. With shots at 0 and 120, a clip from 60 is mid-shot and one from 120 is
                // not.
                Spans.push_back({Clip.first, Clip.end, Clip.first > 0 && !bShotStart});
                SpanFiles.push_back(File);
            }
            if (Spans.empty())
            {
                OutMessage = FStringUtil::Printf("%s was rendered before AI Cinema had a key here, so it has no clips "
                                                 "to send: shoot it again, or render it again in Post Production",
                                                 Name.c_str());
                return false;
            }
            // The floor of 1 keeps the division below valid when the sheet has no frame rate.
            const float SpanFps = static_cast<float>(Scene.fps < 2 ? 1 : Scene.fps);
            for (const FRBLClipSpan& Span : Spans)
            {
                const float Seconds = static_cast<float>(Span.End - Span.First) / SpanFps;
                // Clips that are already cut cannot be divided differently, so a length the
                // service does not take ends the request. Frames 30 to 180 at 30 fps make 5 s, as
                // End is exclusive.
                if (Seconds < Limits.MinClipSeconds || Seconds > Limits.MaxClipSeconds)
                {
                    OutMessage = FStringUtil::Printf("%s takes clips of %.0f to %.0f s and this scene has one of %.1f "
                                                     "s: choose another SERVICE, or shoot the scene again",
                                                     Title, Limits.MinClipSeconds, Limits.MaxClipSeconds, Seconds);
                    return false;
                }
            }
            if (RBLCinemaUsesStill(Request.Service) && Source.StillPicture.empty())
            {
                OutMessage = FStringUtil::Printf(
                    "%s has no frame kept for its still: shoot it again, or render it again in Post Production",
                    Name.c_str());
                return false;
            }
        }
        else
        {
            // With an encoder only the spans are planned here, within the service's limits; the
            // segments get no clip file yet.
            RBLSplitSceneIntoClips(Scene, Limits, Spans);
        }

        // The source joins the list at the end of this pass, so the current size is the index it
        // will have.
        const int32_t SourceIndex = static_cast<int32_t>(Job->Sources.size());
        const double Fps = static_cast<double>(std::max(1, Scene.fps));
        const int32_t SpanCount = static_cast<int32_t>(Spans.size());
        Sheet += FStringUtil::Printf("==== %s  (%s, %.1f s, %d clip%s)\n", Name.c_str(), Scene.title.c_str(),
                                     Scene.fps < 1 ? 0.0 : Scene.frames / Fps, SpanCount, Plural(SpanCount));
        if (RBLCinemaUsesStill(Request.Service))
        {
            const int32_t Frame = Scene.PickStillFrame();
            std::string Pictures;
            if (Job->bHasReferences)
            {
                std::vector<std::string> Paths;
                RBLStillReferencePictures(Scene, Frame, Job->References, Paths);
                for (size_t I = 0; I < Paths.size(); ++I)
                {
                    Pictures += (I == 0 ? ", with the cast's pictures " : ", ") + FPaths::GetCleanFilename(Paths[I]);
                }
            }
            Sheet +=
                FStringUtil::Printf("\n-- the scene's still: frame %d%s\n%s\n", Frame, Pictures.c_str(),
                                    RBLBuildStillPrompt(Scene, Frame, Request.Service, Request.Style, Refs).c_str());
        }
        for (int32_t K = 0; K < SpanCount; ++K)
        {
            const FRBLClipSpan& Span = Spans[K];
            FRBLCinemaSegment Segment;
            Segment.Source = SourceIndex;
            Segment.First = Span.First;
            Segment.End = Span.End;
            Segment.bMidShot = Span.bMidShot;
            // SpanFiles is filled only without an encoder and runs parallel to Spans. Such a
            // segment starts at Cut because its clip file exists.
            if (!SpanFiles.empty())
            {
                Segment.Clip = SpanFiles[K];
                Segment.Stage = ERBLCinemaStage::Cut;
            }
            Segment.PromptChars = PromptLimit;
            Segment.Prompt = RBLBuildVideoPrompt(Scene, Span, Request.Service, Request.Style, PromptLimit, Refs);
            // End is one past the last frame, so 0 to 150 is printed as frames 0 to 149, and as
            // 5.0 s at 30 fps.
            Sheet += FStringUtil::Printf("\n-- clip %d of %d: frames %d to %d (%.1f s)%s\n%s\n", K + 1, SpanCount,
                                         Span.First, Span.End - 1, (Span.End - Span.First) / Fps,
                                         Span.bMidShot ? ", starts inside a shot" : "", Segment.Prompt.c_str());
            Job->Segments.push_back(std::move(Segment));
        }
        Sheet += "\n";
        FilmSeconds += Scene.fps < 1 ? 0.0 : Scene.frames / static_cast<double>(Scene.fps);
        // Scene refers into Source, so neither may be used after this move.
        Job->Sources.push_back(std::move(Source));
    }

    // A single movie goes to its own cinematic path and gets no vertical version, whatever the
    // request said. The requested outputs matter only when several movies are joined.
    if (Job->Sources.size() == 1)
    {
        Job->Output = Job->Sources[0].SceneOutput;
        Job->OutputVertical.clear();
    }
    if (Job->Output.empty())
    {
        OutMessage = "AI Cinema was not told where to put the film.";
        return false;
    }
    // Made absolute before the check, so the check sees the path that the job will keep.
    Job->Output = FPaths::Normalize(
        FPaths::IsRelative(Job->Output) ? FPaths::Combine(FPaths::ExecutableDir(), Job->Output) : Job->Output);
    if (!RBLIsSavedDataPath(Job->Output) || (!Job->OutputVertical.empty() && !RBLIsSavedDataPath(Job->OutputVertical)))
    {
        OutMessage = "AI Cinema puts films only among the game's saved movies.";
        return false;
    }
    if (!FFileUtil::MakeDirectory(Job->Folder, true))
    {
        OutMessage = "AI Cinema could not make its working folder.";
        return false;
    }
    RBLSaveStringAtomic(RBLChangeExtension(Job->Output, "prompts.txt"), Sheet);

    // The state is set before saving, so a restart finds the film in the right place in the queue.
    Job->State = Queued > 0 ? ERBLCinemaJobState::Waiting : ERBLCinemaJobState::Active;
    SaveJob(*Job);
    Jobs.push_back(Job);

    const int32_t SegmentCount = static_cast<int32_t>(Job->Segments.size());
    OutMessage =
        FStringUtil::Printf("%s %s %s: %d clip%s, %.0f s of film", Queued > 0 ? "Queued for" : "Sent to", Title,
                            RBLCinemaModelLabel(Request.Service), SegmentCount, Plural(SegmentCount), FilmSeconds);
    if (Queued > 0)
    {
        OutMessage += FStringUtil::Printf(" - it starts after the %d before it", Queued);
    }
    return true;
}

// One step of the runner, meant to be called regularly: the encoder first, then the probes, then a
// single film. The callbacks it runs may start new encoder runs or probes.
void FRBLCinemaJobRunner::Pump()
{
    if (EncoderDone && EncoderProcess)
    {
        bool bEnded = !EncoderProcess->IsRunning();
        // An encoder past its deadline is killed and handled as ended in this same call, so it
        // cannot hold up the queue.
        if (!bEnded && FPlatformTime::Seconds() > EncoderDeadline)
        {
            EncoderProcess->Kill();
            bEnded = true;
        }
        if (bEnded)
        {
            // An exit code that cannot be read stays -1 and counts as a failure; only 0 is
            // success.
            int32_t Code = -1;
            if (!EncoderProcess->GetReturnCode(Code))
            {
                Code = -1;
            }
            EncoderProcess.reset();
            // Both members are cleared before the callback runs. StartEncoder refuses while
            // EncoderDone is set, so a callback that starts the next run needs it empty, and
            // clearing it afterwards would wipe out the new run's callback.
            FRBLEncoderDone Done = std::move(EncoderDone);
            EncoderDone = nullptr;
            Done(Code == 0);
        }
    }

    // Goes backwards so that erasing an entry does not shift those still to be visited. The size
    // is tested again in the loop because a callback may change Steps.
    for (size_t I = Steps.size(); I-- > 0;)
    {
        if (I < Steps.size() && Steps[I]->Result.IsReady())
        {
            // This copy keeps the step alive after it is erased, while its callback runs.
            std::shared_ptr<FProbeStep> Step = Steps[I];
            Steps.erase(Steps.begin() + static_cast<std::ptrdiff_t>(I));
            if (Step->Done)
            {
                Step->Done(Step->Result.Get());
            }
        }
    }

    for (const std::shared_ptr<FRBLCinemaJob>& Job : Jobs)
    {
        if (IsActiveOrJoining(*Job))
        {
            // Job is a reference into Jobs, so a copy is held in case the list changes during the
            // call. Returning straight afterwards avoids using the iterator again and limits each
            // pump to one film.
            const std::shared_ptr<FRBLCinemaJob> Keep = Job;
            PumpJob(Keep);
            return;
        }
    }
    for (const std::shared_ptr<FRBLCinemaJob>& Job : Jobs)
    {
        if (Job->State == ERBLCinemaJobState::Waiting)
        {
            // The first waiting film in list order is promoted and saved; its work begins with the
            // next pump.
            Job->State = ERBLCinemaJobState::Active;
            SaveJob(*Job);
            return;
        }
    }
}

// Reloads the unfinished films from the jobs folder. Folders that do not load, and films that are
// ready or cancelled, are passed over.
void FRBLCinemaJobRunner::RestoreJobs()
{
    for (const std::string& Name : FFileUtil::ListDirectories(JobsFolder))
    {
        std::shared_ptr<FRBLCinemaJob> Job = LoadJob(FPaths::Combine(JobsFolder, Name));
        if (!Job || Job->State == ERBLCinemaJobState::Ready || Job->State == ERBLCinemaJobState::Cancelled)
        {
            continue;
        }
        if (IsActiveOrJoining(*Job) &&
            std::any_of(Jobs.begin(), Jobs.end(), [](const auto& Other) { return IsActiveOrJoining(*Other); }))
        {
            // One film renders at a time: a second one found active waits its turn.
            Job->State = ERBLCinemaJobState::Waiting;
        }
        Jobs.push_back(Job);
        if (Job->State == ERBLCinemaJobState::Stopped)
        {
            // With several stopped films the last one leaves its message, which is also the one
            // GetFilmToRetry picks.
            Message = FStringUtil::Printf(
                "AI CINEMA stopped: %s\nWhat was rendered is kept. RETRY sends only what is missing.",
                Job->Error.c_str());
        }
    }
}

// The last stopped film in list order, or null when there is none.
std::shared_ptr<FRBLCinemaJob> FRBLCinemaJobRunner::GetFilmToRetry() const
{
    std::shared_ptr<FRBLCinemaJob> Job;
    for (const std::shared_ptr<FRBLCinemaJob>& Candidate : Jobs)
    {
        if (Candidate->State == ERBLCinemaJobState::Stopped)
        {
            Job = Candidate;
        }
    }
    return Job;
}

// Looks only at the film that RetryFailed would take up, and gives 0 when there is none.
int32_t FRBLCinemaJobRunner::CountUnsureSubmits() const
{
    const std::shared_ptr<FRBLCinemaJob> Job = GetFilmToRetry();
    return Job ? static_cast<int32_t>(std::count_if(Job->Segments.begin(), Job->Segments.end(), RBLIsUnsureSubmit)) : 0;
}

// Puts each failed clip back at the furthest stage that its remaining data allows. The tests run
// from most to least finished: the raw clip on disk, a video address without a task, a task to ask
// about, the cut clip, and then nothing. Changing their order could send work to the service again
// that is already done. Clips that have not failed keep their stage.
bool FRBLCinemaJobRunner::RetryFailed()
{
    const std::shared_ptr<FRBLCinemaJob> Job = GetFilmToRetry();
    if (!Job)
    {
        return false;
    }
    // Taken while this film is still stopped, so it counts only the others.
    const int32_t Queued = CountActiveFilms();
    for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
    {
        FRBLCinemaSegment& Segment = Job->Segments[I];
        if (Segment.Stage != ERBLCinemaStage::Failed)
        {
            continue;
        }
        Segment.Error.clear();
        Segment.Tries = 0;
        Segment.PollMisses = 0;
        Segment.NextTime = 0.0;
        // The rendered clip is already on disk, so the service is not needed for it.
        if (RBLFileAtLeast(Job->RawClipPath(I), 1024))
        {
            Segment.Stage = ERBLCinemaStage::Downloaded;
            continue;
        }
        // A finished render without a task to ask about is fetched again.
        if (!Segment.Url.empty() && Segment.Task.empty())
        {
            Segment.Stage = ERBLCinemaStage::Rendered;
            continue;
        }
        // A task the service stopped answering about, or whose video could not be fetched or read:
        // the service is asked about it again, and only a failed or unknown task is sent again.
        if (!Segment.Task.empty())
        {
            Segment.Stage = ERBLCinemaStage::Rendering;
            // The old address is dropped, so the service's new answer has to supply one.
            Segment.Url.clear();
            Segment.Progress = 0.0f;
            Segment.bAskingAgain = true;
            continue;
        }
        // Nothing from the earlier upload or task is reused. The clip goes out again from its cut
        // file, or is cut first when that file is gone.
        Segment.Stage = RBLFileAtLeast(Job->ClipToSend(I), 1024) ? ERBLCinemaStage::Cut : ERBLCinemaStage::Pending;
        Segment.Task.clear();
        Segment.Url.clear();
        Segment.Uri.clear();
    }
    Job->State = Queued > 0 ? ERBLCinemaJobState::Waiting : ERBLCinemaJobState::Active;
    Job->Error.clear();
    // Joining starts over from its first step, since the clips may change.
    Job->JoinStep = 0;
    Job->bJoinBusy = false;
    SaveJob(*Job);
    return true;
}

// Ends the active, joining and waiting films. Stopped films are left alone and can still be
// retried.
void FRBLCinemaJobRunner::CancelAll()
{
    int32_t Cancelled = 0;
    for (const std::shared_ptr<FRBLCinemaJob>& Job : Jobs)
    {
        if (IsActiveOrJoining(*Job) || Job->State == ERBLCinemaJobState::Waiting)
        {
            Job->State = ERBLCinemaJobState::Cancelled;
            SaveJob(*Job);
            ++Cancelled;
        }
    }
    // With nothing to cancel, the current message stays in place.
    if (Cancelled == 0)
    {
        return;
    }
    bFilmReady = false;
    Message = Cancelled == 1 ? std::string("AI Cinema: cancelled. Clips already at the service may still be billed.")
                             : FStringUtil::Printf("AI Cinema: %d films cancelled. Clips already at the service may "
                                                   "still be billed.",
                                                   Cancelled);
}

// Ends a film but keeps its folder, which holds the clips that RetryFailed looks for. The job is
// saved with its error text, which RestoreJobs shows again after a restart.
void FRBLCinemaJobRunner::StopFilm(const std::shared_ptr<FRBLCinemaJob>& Job, const std::string& Text)
{
    Job->State = ERBLCinemaJobState::Stopped;
    Job->Error = Text;
    Job->bJoinBusy = false;
    Message = FStringUtil::Printf("AI CINEMA stopped: %s\nWhat was rendered is kept. RETRY sends only what is missing.",
                                  Text.c_str());
    bFilmReady = false;
    PushNews(Message, false);
    SaveJob(*Job);
}

// The single exit for a film's end: a failure goes on to StopFilm, a success sets the ready texts
// and removes the working folder.
void FRBLCinemaJobRunner::FinishJob(const std::shared_ptr<FRBLCinemaJob>& Job, bool bOk, const std::string& Text)
{
    if (!bOk)
    {
        StopFilm(Job, Text);
        return;
    }
    Job->State = ERBLCinemaJobState::Ready;
    Job->Error = Text;
    Job->bJoinBusy = false;
    LastOutput = Job->Output;
    const char* Title = RBLCinemaServiceTitle(Job->Service);
    // A count above zero means the clips were delivered one by one and not as one film, so the
    // texts give the number of clips and the folder.
    if (Job->KeptClipCount < 1)
    {
        Message = FStringUtil::Printf("AI CINEMATIC CUT READY  (%s)\n%s", Title, Job->Output.c_str());
        ReadyText = FStringUtil::Printf("YOUR AI VIDEO IS READY\n%s by %s\nSaved as %s", Job->Label.c_str(), Title,
                                        FPaths::GetCleanFilename(Job->Output).c_str());
    }
    else
    {
        Message = FStringUtil::Printf("AI CINEMATIC CLIPS READY  (%s): %d clip%s, each on its own\n%s", Title,
                                      Job->KeptClipCount, Plural(Job->KeptClipCount), Job->Output.c_str());
        ReadyText = FStringUtil::Printf("YOUR AI VIDEO IS READY\n%s: %d clip%s by %s\nSaved to %s", Job->Label.c_str(),
                                        Job->KeptClipCount, Plural(Job->KeptClipCount), Title,
                                        FPaths::GetPath(Job->Output).c_str());
    }
    PushNews(Message, true);
    bFilmReady = true;
    // This also removes the saved job that RestoreJobs would read. The entry in Jobs stays, marked
    // Ready.
    FFileUtil::DeleteDirectory(Job->Folder, true);
}

void FRBLCinemaJobRunner::PushNews(const std::string& Text, bool bNewsFilmReady)
{
    News.push_back({Text, bNewsFilmReady});
}

// Hands out the oldest news first, one per call. On false the outputs are left untouched.
bool FRBLCinemaJobRunner::PopNews(std::string& OutText, bool& bOutFilmReady)
{
    if (News.empty())
    {
        return false;
    }
    OutText = News.front().Text;
    bOutFilmReady = News.front().bFilmReady;
    News.erase(News.begin());
    return true;
}

// Describes the film being worked on, or gives the last message when no film is active or joining.
std::string FRBLCinemaJobRunner::GetStatusLine() const
{
    const auto It = std::find_if(Jobs.begin(), Jobs.end(), [](const auto& Job) { return IsActiveOrJoining(*Job); });
    if (It == Jobs.end())
    {
        return Message;
    }
    const FRBLCinemaJob& Job = **It;
    std::string Line = FStringUtil::Printf("AI CINEMA  %s %s  -  %s", RBLCinemaServiceTitle(Job.Service),
                                           RBLCinemaModelLabel(Job.Service), Job.Label.c_str());
    const int32_t Active = CountActiveFilms();
    if (Active > 1)
    {
        // The count includes the film shown, so 3 active films read as +2 waiting.
        Line += FStringUtil::Printf("   (+%d waiting)", Active - 1);
    }
    Line += "\n";
    if (Job.State == ERBLCinemaJobState::Joining)
    {
        return Line + "joining the clips and laying the sound back under them";
    }
    int32_t DoneCount = 0, RenderingCount = 0, FailedCount = 0;
    float BestProgress = 0.0f;
    double Weights = 0.0;
    for (const FRBLCinemaSegment& Segment : Job.Segments)
    {
        DoneCount += Segment.Stage == ERBLCinemaStage::Done ? 1 : 0;
        FailedCount += Segment.Stage == ERBLCinemaStage::Failed ? 1 : 0;
        if (Segment.Stage == ERBLCinemaStage::Rendering)
        {
            ++RenderingCount;
            // The line shows the progress of the clip that is furthest along, not an average.
            BestProgress = std::max(BestProgress, Segment.Progress);
        }
        Weights += SegmentWeight(Segment);
    }
    const int32_t Count = static_cast<int32_t>(Job.Segments.size());
    Line += FStringUtil::Printf("%d of %d clips back", DoneCount, Count);
    if (RenderingCount > 0)
    {
        Line += BestProgress > 0.0f
                    ? FStringUtil::Printf(", %d rendering (%d%%)", RenderingCount, RoundHalfUp(BestProgress * 100.0))
                    : FStringUtil::Printf(", %d rendering", RenderingCount);
    }
    if (FailedCount > 0)
    {
        Line += FStringUtil::Printf(", %d failed", FailedCount);
    }
    // Clips fill 95% at most, leaving the rest for joining. Of four clips, two done, one half
    // rendered (0.475) and one pending weigh 2.475, and 2.475 * 0.95 / 4 is shown as 59%.
    const double Progress = Count == 0 ? 0.0 : Weights * 0.95 / Count;
    return Line + FStringUtil::Printf("   %d%%", RoundHalfUp(Progress * 100.0));
}

// Estimates from a made-up 30 fps scene without shots, run through the same splitter that SendFilm
// uses with an encoder. A real scene's shots may lead to other clips, so this is a guide and not a
// quote.
std::string FRBLCinemaJobRunner::GetCostLine(ERBLCinemaService Service, float Seconds, int32_t Height) const
{
    FRBLCinemaScene Scene;
    Scene.fps = 30;
    Scene.width = 1280;
    Scene.height = 720;
    // At least one frame, so that a length of zero still gives the splitter a scene.
    Scene.frames = std::max(1, RoundHalfUp(static_cast<double>(Seconds) * 30.0));
    std::vector<FRBLClipSpan> Spans;
    RBLSplitSceneIntoClips(Scene, FRBLServiceLimits(Service), Spans);
    const int32_t Count = static_cast<int32_t>(Spans.size());
    std::string Line = FStringUtil::Printf("%.0f s in %d clip%s", Seconds, Count, Plural(Count));
    const float Price = RBLCinemaPricePerSecond(Service, Height);
    if (Price > 0.0f)
    {
        double Billed = 0.0;
        for (const FRBLClipSpan& Span : Spans)
        {
            // Each clip is rounded up to whole seconds, with a minimum of 2. Clips of 130 and 40
            // frames count as 5 and 2, so at 0.10 a second the line says US$0.70.
            Billed += std::max(2.0, std::ceil((Span.End - Span.First) / 30.0));
        }
        Line += FStringUtil::Printf(", about US$%.2f", Billed * Price);
    }
    else if (Service != ERBLCinemaService::Mock)
    {
        Line += FStringUtil::Printf(", billed by %s by the second", RBLCinemaServiceTitle(Service));
    }
    return Line;
}

// Films that occupy the queue: active, joining or waiting. SendFilm and RetryFailed use it to
// decide whether a film must wait.
int32_t FRBLCinemaJobRunner::CountActiveFilms() const
{
    return static_cast<int32_t>(std::count_if(
        Jobs.begin(), Jobs.end(),
        [](const auto& Job) { return IsActiveOrJoining(*Job) || Job->State == ERBLCinemaJobState::Waiting; }));
}

// True exactly when GetFilmToRetry would return a film.
bool FRBLCinemaJobRunner::HasStoppedFilm() const
{
    return std::any_of(Jobs.begin(), Jobs.end(),
                       [](const auto& Job) { return Job->State == ERBLCinemaJobState::Stopped; });
}

void FRBLCinemaJobRunner::SaveJob(const FRBLCinemaJob& Job) const
{
    RBLSaveCinemaJob(Job);
}

std::shared_ptr<FRBLCinemaJob> FRBLCinemaJobRunner::LoadJob(const std::string& Folder) const
{
    // The loader is told whether this session has an encoder, which may differ from the session
    // that saved the job.
    return RBLLoadCinemaJob(Folder, !EncoderPath.empty());
}
