// The segment pipeline: carries every clip of the one film being worked on from not started to
// done (cut, upload, still edit, submit, poll, download, probe, conform), one step per clip per
// pump, and decides when the film stops, joins or keeps its clips apart.
#include "Cinema/RBLCinemaJobRunner.h"

#include "Cinema/RBLCinemaPaths.h"
#include "Cinema/RBLCinemaSavedPaths.h"
#include "Cinema/RBLMockService.h"
#include "Cinema/RBLServiceRequests.h"
#include "Cinema/RBLVideoService.h"

#include "Core/FileUtil.h"
#include "Core/PlatformTime.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
using E = ERBLCinemaStage;

// Halves go up rather than away from zero: 2.5 gives 3 and -2.5 gives -2.
int32_t RoundHalfUp(double Value)
{
    return static_cast<int32_t>(std::floor(Value + 0.5));
}

// Null means the platform clock. RBLSetCinemaClock is what changes it.
double (*GClock)() = nullptr;

// NextTime deadlines are set and compared in this clock's seconds, so the waits in this pipeline
// follow a replaced clock too.
double Now()
{
    return GClock ? GClock() : FPlatformTime::Seconds();
}

// The test is a numeric range over the enum, so it depends on declaration order: a stage declared
// between Uploading and Rendering counts as at the service, and moving one in or out of that range
// changes the limit kept in the Cut step.
bool IsAtService(ERBLCinemaStage Stage)
{
    const uint8_t Value = static_cast<uint8_t>(Stage);
    return Value >= static_cast<uint8_t>(E::Uploading) && Value <= static_cast<uint8_t>(E::Rendering);
}

// The working values of a clip, computed afresh at each pump.
struct FClipWork
{
    // At least 1, since frame counts are divided by it to get seconds.
    int32_t Fps = 1;
    // Width and height are kept even and at least 2, because the yuv420p output of the encoder
    // runs needs even sides.
    int32_t OutWidth = 2;
    int32_t OutHeight = 2;
    // Frames of the film this clip fills. End is exclusive, so First 48 and End 120 give 72.
    int32_t ClipFrames = 0;
    // Frames sent to the service: ClipFrames, or more when the clip is shorter than the service
    // accepts. StartCut pads up to this number and StartConform cuts back to ClipFrames.
    int32_t SendFrames = 0;
    // Height in scene pixels of the strip PictureFilter takes off the bottom of a watermarked
    // scene.
    int32_t Bar = 2;
};

// Nothing here is stored on the clip, so StartCut, StartStillFrame and StartConform agree on sizes
// and frame counts only because they all derive them here from the same job, scene and clip.
FClipWork MakeWork(const FRBLCinemaJob& Job, const FRBLCinemaSegment& S)
{
    const FRBLCinemaScene& Scene = Job.Sources[S.Source].Scene;
    FClipWork W;
    W.Fps = std::max(1, Scene.fps);
    // A job height of zero or less keeps the scene's own height.
    const int32_t H = Job.Height > 0 ? Job.Height : Scene.height;
    // Halving, rounding and doubling gives an even number: 1081 becomes 540.5, then 541, then
    // 1082.
    W.OutHeight = std::max(2, 2 * RoundHalfUp(H / 2.0));
    const float Width =
        static_cast<float>(Scene.width) * static_cast<float>(H) / static_cast<float>(std::max(1, Scene.height)) / 2.0f;
    // The width follows the scene's shape and is made even in the same way. A 1920x1080 scene at
    // height 480 gives 426.67 after halving, which rounds to 427 and doubles to 854.
    W.OutWidth = std::max(2, 2 * static_cast<int32_t>(std::floor(Width + 0.5f)));
    W.ClipFrames = S.End - S.First;
    const FRBLServiceLimits Limits(Job.Service);
    // The shortest clip the service takes is rounded up to whole frames, plus one spare so that it
    // lies above the limit and not on it. With 24 frames a second and a minimum of 3 seconds this
    // is 73, so a 40 frame clip is sent as 73 and a 100 frame clip stays at 100.
    W.SendFrames =
        std::max(W.ClipFrames, static_cast<int32_t>(std::ceil(static_cast<float>(W.Fps) * Limits.MinClipSeconds)) + 1);
    // About a fifteenth of the scene's height, kept even: 1080 / 30 is 36, so the bar is 72.
    W.Bar = std::max(2, 2 * RoundHalfUp(Scene.height / 30.0));
    return W;
}

// The picture filter every cut shares: the watermark bar cropped away, dark scenes lifted, then
// scaled to the film's picture.
std::string PictureFilter(const FRBLCinemaSource& Source, const FClipWork& W)
{
    const FRBLCinemaScene& Scene = Source.Scene;
    // Each piece starts with a comma, so the result has to follow another filter, as it does after
    // trim in StartCut and select in StartStillFrame.
    std::string P;
    if (Source.bWatermarked)
    {
        // The first crop keeps the top of the picture, the scale brings it back to full height and
        // so makes it a little too wide, and the last crop takes the scene's width from the
        // middle. For 1920x1080 with a bar of 72, 1008 lines are kept and enlarged to 1080, and
        // about 137 columns of extra width are cut off.
        P += FStringUtil::Printf(",crop=%d:%d:0:0,scale=-2:%d:flags=lanczos,crop=%d:%d", Scene.width,
                                 Scene.height - W.Bar, Scene.height, Scene.width, Scene.height);
    }
    // A luma of 0.005 or less gets no lift, which also keeps zero away from the logarithm below.
    if (Scene.luma > 0.005f && Scene.luma < 0.24f)
    {
        // Darker scenes get a stronger lift: a luma of 0.2 gives about 1.34 and 0.1 about 1.91,
        // and from about 0.09 downwards the cap of 2 holds.
        const double Gamma = std::clamp(std::log(static_cast<double>(Scene.luma)) * -0.8305835, 1.0, 2.0);
        P += FStringUtil::Printf(",eq=gamma=%.2f:saturation=1.1", Gamma);
    }
    // This comes last so that the crops above can work in the scene's own pixels. setsar=1 makes
    // the pixels square after the resize.
    P += FStringUtil::Printf(",scale=%d:%d:flags=lanczos,setsar=1", W.OutWidth, W.OutHeight);
    return P;
}

// Weak references to the runner and the film, and the clip and stage a completion belongs to.
struct FSegmentGuard
{
    // Weak, so a request still under way does not keep a closed runner or a dropped film alive.
    std::weak_ptr<FRBLCinemaJobRunner> Runner;
    std::weak_ptr<FRBLCinemaJob> Job;
    int32_t Index = 0;
    // The stage the clip was put in when the work began. A completion that finds another stage is
    // out of date and is ignored.
    ERBLCinemaStage Stage = E::Pending;

    // The clip, when the runner and the film still exist and the clip is still in Stage.
    FRBLCinemaSegment* Lock(std::shared_ptr<FRBLCinemaJobRunner>& OutRunner,
                            std::shared_ptr<FRBLCinemaJob>& OutJob) const
    {
        // The returned pointer points into the film's Segments, so the caller must hold OutJob for
        // as long as it uses the clip.
        OutRunner = Runner.lock();
        OutJob = Job.lock();
        if (!OutRunner || !OutJob || Index < 0 || Index >= static_cast<int32_t>(OutJob->Segments.size()))
        {
            return nullptr;
        }
        FRBLCinemaSegment& S = OutJob->Segments[Index];
        return S.Stage == Stage ? &S : nullptr;
    }
};

// Sends the clip back to BackTo for another attempt, or fails it when the error is not worth
// retrying or three retries are used up. Tries belongs to the clip and not to one step, so upload,
// submit, render and download failures all draw on the same three. Nothing is saved here; the
// completions that call this save the film afterwards.
void RetryOrFail(FRBLCinemaSegment& S, ERBLCinemaStage BackTo, const std::string& Text, bool bRetry)
{
    if (bRetry)
    {
        ++S.Tries;
        if (S.Tries <= 3)
        {
            // The mask keeps R between 0 and 1 however large RAND_MAX is. The random part keeps
            // clips that failed together from all coming back at the same moment.
            const double R = static_cast<double>(std::rand() & 0x7FFF) / 32767.0;
            S.Stage = BackTo;
            // The wait grows with each try: 15 to 22.5 seconds, then 30 to 45, then 45 to 67.5.
            // PumpSegment leaves the clip alone until then.
            S.NextTime = Now() + S.Tries * (15.0 + 7.5 * R);
            return;
        }
    }
    S.Stage = E::Failed;
    S.Error = Text;
}
} // namespace

// Gives code outside this file the same retry rule, since RetryOrFail itself is local to it.
void RBLRetryOrFailSegment(FRBLCinemaSegment& Segment, ERBLCinemaStage BackTo, const std::string& Text, bool bRetry)
{
    RetryOrFail(Segment, BackTo, Text, bRetry);
}

// Passing null goes back to the platform clock. NextTime values already set are not converted to
// the new clock.
void RBLSetCinemaClock(double (*Clock)())
{
    GClock = Clock;
}

// These two failures would come out the same on another attempt. The match is on the exact text,
// so rewording either message where it is produced, without changing it here, makes it retryable.
bool RBLIsDownloadRetryable(const std::string& Error)
{
    return Error != RBLTlsFailureText && Error != "the finished video is not at an https address";
}

// Shared by the clip and still submissions, where a blind repeat can cost money. It sorts failures
// into those that may have reached the service, which end the clip at once, and the rest, which go
// through RetryOrFail.
void RBLFailedSubmission(FRBLCinemaSegment& Segment, ERBLCinemaStage BackTo, const std::string& Prefix,
                         const FRBLVideoReply& Reply)
{
    if (Reply.bMayHaveArrived)
    {
        // Sent, but the answer never came whole: sending again could pay twice.
        Segment.Stage = ERBLCinemaStage::Failed;
        Segment.Error = std::string("the service's answer to this clip was cut short. ") + RBLMaybeBilledText;
        return;
    }
    RetryOrFail(Segment, BackTo, Prefix + Reply.Error, Reply.bRetry);
    // Checked only when the clip really went back for a retry. The longer wait wins: on a first
    // try of 15 to 22.5 seconds, a service asking for 60 gets 60.
    if (Segment.Stage == BackTo && Reply.RetryAfterSeconds > 0.0)
    {
        Segment.NextTime = std::max(Segment.NextTime, Now() + Reply.RetryAfterSeconds);
    }
}

// One pass over the film. It makes sure there is a usable client, then either carries on the join
// or gives each clip its turn, and last counts the clips to see whether the film has come to an
// end.
void FRBLCinemaJobRunner::PumpJob(const std::shared_ptr<FRBLCinemaJob>& Job)
{
    if (!Job->Client)
    {
        Job->Client = ClientFactory ? ClientFactory(Job->Service) : nullptr;
        // CheckKey answers with an empty string when the key will do, otherwise with the sentence
        // the film is stopped with. A missing factory, or one that returns nothing, ends up in the
        // same branch.
        const std::string Sentence = Job->Client ? Job->Client->CheckKey() : std::string("no service");
        if (!Sentence.empty())
        {
            StopFilm(Job, Sentence);
            return;
        }
    }
    if (Job->State == ERBLCinemaJobState::Joining)
    {
        JoinFilm(Job);
        return;
    }
    for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
    {
        PumpSegment(Job, I);
        // Once a step has taken the film out of Active, the remaining clips are left alone and the
        // count below cannot overwrite the new state.
        if (Job->State != ERBLCinemaJobState::Active)
        {
            return;
        }
    }
    // One failed clip does not stop the others. With five clips, three done, one failed and one
    // rendering, the film goes on; it is stopped once the fifth is done or failed as well, so work
    // already paid for is still collected.
    int32_t DoneCount = 0, FailedCount = 0;
    int32_t FirstFailed = -1;
    for (int32_t I = 0; I < static_cast<int32_t>(Job->Segments.size()); ++I)
    {
        const ERBLCinemaStage Stage = Job->Segments[I].Stage;
        DoneCount += Stage == E::Done ? 1 : 0;
        if (Stage == E::Failed)
        {
            ++FailedCount;
            FirstFailed = FirstFailed < 0 ? I : FirstFailed;
        }
    }
    const int32_t Count = static_cast<int32_t>(Job->Segments.size());
    if (DoneCount == Count)
    {
        if (!EncoderPath.empty())
        {
            // The join's own progress is reset before the state is saved, so JoinFilm starts from
            // its first step at the next pump.
            Job->State = ERBLCinemaJobState::Joining;
            Job->JoinStep = 0;
            Job->bJoinBusy = false;
            SaveJob(*Job);
        }
        else
        {
            // Joining needs the encoder, so without one the finished clips are left as separate
            // files.
            KeepClipsSeparate(Job);
        }
    }
    else if (FailedCount > 0 && DoneCount + FailedCount == Count)
    {
        // The lowest numbered failure is the one shown, counted from 1 for the reader.
        StopFilm(Job, FStringUtil::Printf("clip %d: %s", FirstFailed + 1, Job->Segments[FirstFailed].Error.c_str()));
    }
}

// Takes the clip at most one step on and never waits. Steps that start outside work set the stage
// first and then make the call, so the completion's guard matches even if the answer comes before
// the call returns. Stages without a case here are either finished or waiting for such a
// completion to move them.
void FRBLCinemaJobRunner::PumpSegment(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    // Both the waits between retries and the pauses between polls are kept by this one test.
    if (Now() < S.NextTime)
    {
        return;
    }
    FRBLCinemaSource& Source = Job->Sources[S.Source];
    const std::weak_ptr<FRBLCinemaJobRunner> WeakRunner = weak_from_this();
    const std::weak_ptr<FRBLCinemaJob> WeakJob = Job;

    switch (S.Stage)
    {
    case E::Pending:
        // Cutting needs the encoder. Without it a clip can only go on from a file that was cut
        // earlier, and a Pending clip has none to use.
        if (EncoderPath.empty())
        {
            S.Stage = E::Failed;
            S.Error = "the clip that was sent is no longer on this device: shoot the scene again";
            SaveJob(*Job);
        }
        else if (Source.ProbeState == 0)
        {
            // ProbeState is 0 before the question, 1 while it is open and 2 once answered. It
            // lives on the source, so clips cut from the same scene share one probe and wait for
            // it together.
            Source.ProbeState = 1;
            const int32_t SourceIndex = S.Source;
            // The answer concerns the source and not one clip, so the completion checks only that
            // the film still exists and not which stage a clip is in.
            ProbeMovie(Source.CleanMovie,
                       [WeakJob, SourceIndex](const FRBLMovieProbe& Probe)
                       {
                           if (const std::shared_ptr<FRBLCinemaJob> Film = WeakJob.lock())
                           {
                               Film->Sources[SourceIndex].bHasAudio = Probe.bHasAudio;
                               Film->Sources[SourceIndex].ProbeState = 2;
                           }
                       });
        }
        else if (Source.ProbeState == 2 && !IsEncoderBusy())
        {
            // StartCut reads bHasAudio, which is why the probe has to be answered first. While the
            // encoder is busy the clip stays Pending and tries again at the next pump.
            StartCut(Job, Index);
        }
        break;
    case E::Cut:
    {
        // At most two clips are let into the service's stages at a time. Clips are pumped in
        // order, so with the first two uploading or rendering the third waits in Cut until one of
        // them leaves that range.
        const int32_t AtService =
            static_cast<int32_t>(std::count_if(Job->Segments.begin(), Job->Segments.end(),
                                               [](const FRBLCinemaSegment& O) { return IsAtService(O.Stage); }));
        if (AtService >= 2)
        {
            break;
        }
        S.Stage = E::Uploading;
        const FSegmentGuard Guard{WeakRunner, WeakJob, Index, E::Uploading};
        Job->Client->UploadClip(Job->ClipToSend(Index),
                                [Guard](const FRBLVideoReply& Reply)
                                {
                                    std::shared_ptr<FRBLCinemaJobRunner> Runner;
                                    std::shared_ptr<FRBLCinemaJob> Film;
                                    FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                                    if (!Seg)
                                        return;
                                    if (Reply.bOk)
                                    {
                                        Seg->Uri = Reply.Value;
                                        Seg->Stage = E::Uploaded;
                                    }
                                    else
                                    {
                                        // Back to Cut and not Pending: the cut file is still good,
                                        // so only the upload is repeated.
                                        RetryOrFail(*Seg, E::Cut, "upload: " + Reply.Error, Reply.bRetry);
                                    }
                                    Runner->SaveJob(*Film);
                                });
        break;
    }
    case E::Uploaded:
        // A clip can pass through Uploaded twice. Where the service works from a still, the first
        // visit gets one made and the second, with Still filled in, goes on to StartSubmit.
        if (RBLCinemaUsesStill(Job->Service) && S.Still.empty())
        {
            if (!Source.StyledStill.empty())
            {
                // Takes over the still already made for another clip of the scene. The clip stays
                // in Uploaded, and the next pump submits it.
                S.Still = Source.StyledStill;
                break;
            }
            // Finds the lowest numbered clip of the same source, which may be this one.
            int32_t First = Index;
            for (int32_t K = 0; K < static_cast<int32_t>(Job->Segments.size()); ++K)
            {
                if (Job->Segments[K].Source == S.Source)
                {
                    First = K;
                    break;
                }
            }
            // The first clip of a scene makes the still and the others wait for it, so the scene
            // gets one look and one still is paid for. If that first clip fails, the others stop
            // waiting and go on to make one themselves.
            if (First != Index && Job->Segments[First].Stage != E::Failed)
            {
                break;
            }
            if (!Source.StillPicture.empty())
            {
                // A picture kept with the source is used as it is, which skips the encoder run.
                S.Stage = E::Framed;
            }
            else if (EncoderPath.empty())
            {
                S.Stage = E::Failed;
                S.Error = "no frame of the scene was kept for its still";
                SaveJob(*Job);
            }
            else if (!IsEncoderBusy())
            {
                StartStillFrame(Job, Index);
            }
            break;
        }
        StartSubmit(Job, Index);
        break;
    case E::Framed:
    {
        S.Stage = E::StillUploading;
        const FSegmentGuard Guard{WeakRunner, WeakJob, Index, E::StillUploading};
        // The same choice as in the Uploaded step: the kept picture if there is one, otherwise the
        // frame StartStillFrame wrote. A retry goes back to Framed and sends that picture again.
        Job->Client->UploadStill(Source.StillPicture.empty() ? Job->KeyStillPath(Index) : Source.StillPicture,
                                 [Guard](const FRBLVideoReply& Reply)
                                 {
                                     std::shared_ptr<FRBLCinemaJobRunner> Runner;
                                     std::shared_ptr<FRBLCinemaJob> Film;
                                     FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                                     if (!Seg)
                                         return;
                                     if (Reply.bOk)
                                     {
                                         Seg->StillUri = Reply.Value;
                                         Seg->Stage = E::StillUploaded;
                                     }
                                     else
                                     {
                                         RetryOrFail(*Seg, E::Framed, "still upload: " + Reply.Error, Reply.bRetry);
                                     }
                                     Runner->SaveJob(*Film);
                                 });
        break;
    }
    case E::StillUploaded:
        StartStillSubmit(Job, Index);
        break;
    case E::StillRendering:
    {
        // The stage does not change while the service works, so bBusy is what keeps a second poll
        // from starting before the first is answered.
        if (S.bBusy)
            break;
        S.bBusy = true;
        const FSegmentGuard Guard{WeakRunner, WeakJob, Index, E::StillRendering};
        Job->Client->Poll(S.StillTask,
                          [Guard](bool bAnswered, const FRBLVideoPoll& Poll)
                          {
                              std::shared_ptr<FRBLCinemaJobRunner> Runner;
                              std::shared_ptr<FRBLCinemaJob> Film;
                              FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                              if (!Seg)
                                  return;
                              Seg->bBusy = false;
                              Seg->NextTime = Now() + 4.0;
                              if (!bAnswered)
                              {
                                  // Up to 60 unanswered polls in a row are let pass. The 61st, at
                                  // least four minutes in at 4 seconds apart, sends the still back
                                  // to be submitted again.
                                  if (++Seg->PollMisses <= 60)
                                      return;
                                  const char* Text = "the service stopped answering about the still";
                                  // The same three tries and growing waits as in RetryOrFail,
                                  // counted on the same Tries.
                                  if (++Seg->Tries > 3)
                                  {
                                      Seg->Stage = E::Failed;
                                      Seg->Error = Text;
                                  }
                                  else
                                  {
                                      const double R = static_cast<double>(std::rand() & 0x7FFF) / 32767.0;
                                      Seg->Stage = E::StillUploaded;
                                      Seg->NextTime = Now() + Seg->Tries * (15.0 + 7.5 * R);
                                  }
                                  // Cleared so that a new submission starts with its full
                                  // allowance of misses.
                                  Seg->PollMisses = 0;
                                  Runner->SaveJob(*Film);
                                  return;
                              }
                              Seg->PollMisses = 0;
                              if (Poll.State == ERBLVideoTaskState::Done)
                              {
                                  // For a still task this field carries the address of the
                                  // picture, not of a video.
                                  Seg->Still = Poll.VideoUrl;
                                  Seg->Stage = E::Uploaded;
                                  // Cancels the pause set above, so the clip can be submitted at
                                  // the next pump.
                                  Seg->NextTime = 0.0;
                                  FRBLCinemaSource& Src = Film->Sources[Seg->Source];
                                  // The first still finished for a source is the one its other
                                  // clips take over; a later one does not replace it.
                                  if (Src.StyledStill.empty())
                                      Src.StyledStill = Poll.VideoUrl;
                                  Runner->SaveJob(*Film);
                              }
                              else if (Poll.State == ERBLVideoTaskState::Failed)
                              {
                                  Seg->StillTask.clear();
                                  RetryOrFail(*Seg, E::StillUploaded, "still: " + Poll.Error, Poll.bRetry);
                                  Runner->SaveJob(*Film);
                              }
                          });
        break;
    }
    case E::Rendering:
    {
        if (S.bBusy)
            break;
        S.bBusy = true;
        // Read now and captured by value, so the completion does not need the client.
        const float PollSeconds = Job->Client->GetPollSeconds();
        const FSegmentGuard Guard{WeakRunner, WeakJob, Index, E::Rendering};
        Job->Client->Poll(S.Task,
                          [Guard, PollSeconds](bool bAnswered, const FRBLVideoPoll& Poll)
                          {
                              std::shared_ptr<FRBLCinemaJobRunner> Runner;
                              std::shared_ptr<FRBLCinemaJob> Film;
                              FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                              if (!Seg)
                                  return;
                              Seg->bBusy = false;
                              Seg->NextTime = Now() + PollSeconds;
                              if (!bAnswered)
                              {
                                  // Only misses in a row count, since an answer sets the number
                                  // back to 0. The 151st fails the clip without sending it again,
                                  // because the render may well be finished. Task is kept, so the
                                  // service can still be asked about it.
                                  if (++Seg->PollMisses <= 150)
                                      return;
                                  Seg->bAskingAgain = false;
                                  Seg->Stage = E::Failed;
                                  Seg->Error = "the service stopped answering. The clip may still be finished there: "
                                               "RETRY later";
                                  Runner->SaveJob(*Film);
                                  return;
                              }
                              Seg->PollMisses = 0;
                              if (Poll.State == ERBLVideoTaskState::Done)
                              {
                                  Seg->bAskingAgain = false;
                                  Seg->Url = Poll.VideoUrl;
                                  Seg->Stage = E::Rendered;
                                  // The poll pause no longer applies, so the download can start at
                                  // the next pump.
                                  Seg->NextTime = 0.0;
                                  Runner->SaveJob(*Film);
                              }
                              else if (Poll.State == ERBLVideoTaskState::Failed)
                              {
                                  Seg->Task.clear();
                                  if (Seg->bAskingAgain)
                                  {
                                      // Asked again on RETRY: the service has no render of it, so
                                      // the clip goes again from its cut.
                                      Seg->bAskingAgain = false;
                                      // The old upload is not used again; going back to Cut or
                                      // Pending brings the clip through the upload step, which
                                      // fills this in afresh.
                                      Seg->Uri.clear();
                                      Seg->NextTime = 0.0;
                                      // If the cut file is still there it is uploaded again. If it
                                      // is missing or under 1024 bytes the clip goes back to
                                      // Pending to be cut anew.
                                      Seg->Stage =
                                          RBLFileAtLeast(Film->ClipToSend(Guard.Index), 1024) ? E::Cut : E::Pending;
                                  }
                                  else
                                  {
                                      // Back to Uploaded, so the upload and the still are kept and
                                      // only the submission is repeated.
                                      RetryOrFail(*Seg, E::Uploaded, Poll.Error, Poll.bRetry);
                                  }
                                  Runner->SaveJob(*Film);
                              }
                              else
                              {
                                  // A lower figure from the service is ignored, so the progress
                                  // shown never runs backwards during a render. StartSubmit sets
                                  // it back to 0 for a new one.
                                  Seg->Progress = std::max(Seg->Progress, Poll.Progress);
                              }
                          });
        break;
    }
    case E::Rendered:
        StartDownload(Job, Index);
        break;
    case E::Downloaded:
        if (EncoderPath.empty())
        {
            // Without an encoder the video cannot be conformed, so the downloaded file counts as
            // the finished clip.
            S.Stage = E::Done;
            SaveJob(*Job);
        }
        else
        {
            S.Stage = E::Probing;
            const FSegmentGuard Guard{WeakRunner, WeakJob, Index, E::Probing};
            ProbeMovie(Job->RawClipPath(Index),
                       [Guard](const FRBLMovieProbe& Probe)
                       {
                           std::shared_ptr<FRBLCinemaJobRunner> Runner;
                           std::shared_ptr<FRBLCinemaJob> Film;
                           if (FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film))
                           {
                               // StartConform works out the playing speed from this length, which
                               // is why the probe comes before it.
                               Seg->ReturnedSeconds = Probe.Seconds;
                               Seg->Stage = E::Probed;
                           }
                       });
        }
        break;
    case E::Probed:
        if (!IsEncoderBusy())
        {
            StartConform(Job, Index);
        }
        break;
    default:
        break;
    }
}

// Returns true when each picture in Paths has an address at the service, which an empty list meets
// at once. Otherwise it starts at most one upload and returns false; the caller leaves its stage
// alone and asks again at a later pump. With two new pictures the first goes up, then the second,
// and only then does a call return true. The addresses are kept on the film, so clips share them.
bool FRBLCinemaJobRunner::UploadMissingPictures(const std::shared_ptr<FRBLCinemaJob>& Job,
                                                const std::vector<std::string>& Paths)
{
    for (const std::string& Path : Paths)
    {
        if (Job->UploadedPictures.count(Path))
        {
            continue;
        }
        // One flag for the whole film, so two clips that need the same picture do not both send
        // it.
        if (!Job->bPictureUploadBusy)
        {
            Job->bPictureUploadBusy = true;
            const std::weak_ptr<FRBLCinemaJob> WeakJob = Job;
            Job->Client->UploadStill(Path,
                                     [WeakJob, Path](const FRBLVideoReply& Reply)
                                     {
                                         const std::shared_ptr<FRBLCinemaJob> Film = WeakJob.lock();
                                         if (!Film)
                                             return;
                                         Film->bPictureUploadBusy = false;
                                         // A failed picture is not marked in the map, so a later
                                         // call tries it again. The failures are counted over the
                                         // whole film, and from two onwards StartSubmit and
                                         // StartStillSubmit go on without reference pictures.
                                         if (Reply.bOk)
                                             Film->UploadedPictures[Path] = Reply.Value;
                                         else
                                             ++Film->FailedPictureUploads;
                                     });
        }
        return false;
    }
    return true;
}

// Called at each pump while the clip is in Uploaded and ready to go. It may return without doing
// more than start a picture upload, and the clip leaves Uploaded only when everything it sends
// along has an address.
void FRBLCinemaJobRunner::StartSubmit(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const FRBLCinemaScene& Scene = Job->Sources[S.Source].Scene;
    const FRBLClipSpan Span{S.First, S.End, S.bMidShot};
    std::vector<std::string> Pictures;
    // Reference pictures go along only with a still.
    if (!S.Still.empty() && Job->bHasReferences)
    {
        RBLClipReferencePictures(Scene, Span, Job->References, Pictures);
        if (!Pictures.empty() && Job->FailedPictureUploads >= 2)
        {
            Pictures.clear();
            // The prompt is built again without the references, so that it does not speak of
            // pictures that are not sent.
            S.Prompt = RBLBuildVideoPrompt(Scene, Span, Job->Service, Job->Style, S.PromptChars, nullptr);
        }
    }
    if (!UploadMissingPictures(Job, Pictures))
    {
        return;
    }
    S.Stage = E::Submitting;
    SaveJob(*Job);
    const float PollSeconds = Job->Client->GetPollSeconds();
    FRBLVideoRequest Request;
    Request.VideoUrl = S.Uri;
    Request.Prompt = S.Prompt;
    Request.Seed = static_cast<uint32_t>(Job->Seed);
    const FRBLCinemaLook& Look = RBLGetCinemaLook(Job->Service, Job->Style);
    // PresetId may be null, and a std::string must not be built from a null pointer.
    Request.Preset = Look.PresetId ? Look.PresetId : "";
    if (!S.Still.empty())
    {
        // The still comes first and the reference pictures follow in the order of Pictures. Each
        // lookup finds an entry, because UploadMissingPictures has just returned true for the same
        // list.
        Request.ImageUrls.push_back(S.Still);
        for (const std::string& Path : Pictures)
        {
            Request.ImageUrls.push_back(Job->UploadedPictures[Path]);
        }
    }
    const FSegmentGuard Guard{weak_from_this(), Job, Index, E::Submitting};
    const int32_t Style = Job->Style;
    Job->Client->SubmitClip(Request,
                            [Guard, PollSeconds, Style](const FRBLVideoReply& Reply)
                            {
                                std::shared_ptr<FRBLCinemaJobRunner> Runner;
                                std::shared_ptr<FRBLCinemaJob> Film;
                                FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                                if (!Seg)
                                    return;
                                if (Reply.bOk)
                                {
                                    Seg->Task = Reply.Value;
                                    Seg->Stage = E::Rendering;
                                    Seg->Progress = 0.0f;
                                    Seg->PollMisses = 0;
                                    Seg->NextTime = Now() + PollSeconds;
                                }
                                else if (Reply.HttpCode == 400 && FStringUtil::Contains(Reply.Error, "prompt", true) &&
                                         Seg->PromptChars > 500)
                                {
                                    // A 400 that mentions the prompt is taken as a prompt that is
                                    // too long. The limit is halved, the text rebuilt and the clip
                                    // submitted again at the next pump, without using up a try.
                                    // From 2000 this goes to 1000 and then 500, where a further
                                    // refusal is handled as an ordinary failure.
                                    Seg->PromptChars /= 2;
                                    const FRBLCinemaScene& Scene = Film->Sources[Seg->Source].Scene;
                                    Seg->Prompt = RBLBuildVideoPrompt(
                                        Scene, {Seg->First, Seg->End, Seg->bMidShot}, Film->Service, Style,
                                        Seg->PromptChars, Film->bHasReferences ? &Film->References : nullptr);
                                    Seg->Stage = E::Uploaded;
                                }
                                else
                                {
                                    RBLFailedSubmission(*Seg, E::Uploaded, "send: ", Reply);
                                }
                                Runner->SaveJob(*Film);
                            });
}

void FRBLCinemaJobRunner::StartStillSubmit(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const FRBLCinemaScene& Scene = Job->Sources[S.Source].Scene;
    // StartStillFrame picks its frame with the same call, so the prompt describes the frame that
    // was cut. Change both together.
    const int32_t Frame = Scene.PickStillFrame();
    std::vector<std::string> Pictures;
    // After two failed picture uploads the still is made without references, so a picture that
    // will not upload cannot hold up the film.
    if (Job->bHasReferences && Job->FailedPictureUploads < 2)
    {
        RBLStillReferencePictures(Scene, Frame, Job->References, Pictures);
    }
    if (!UploadMissingPictures(Job, Pictures))
    {
        return;
    }
    S.Stage = E::StillSubmitting;
    // Saved before the request goes out, as a clip's submission is: a restart never pays twice.
    SaveJob(*Job);
    std::vector<std::string> Urls{S.StillUri};
    for (const std::string& Path : Pictures)
    {
        Urls.push_back(Job->UploadedPictures[Path]);
    }
    // Declared out here because Refs may point to it until the prompt has been built.
    FRBLCinemaReferences WithoutFigures;
    const FRBLCinemaReferences* Refs = nullptr;
    if (Job->bHasReferences)
    {
        if (!Pictures.empty())
        {
            Refs = &Job->References;
        }
        else
        {
            // No pictures go along, so the figures are cleared from a copy and the prompt does not
            // refer to them. The rest of the references still counts, and the film's own set is
            // left unchanged for later clips.
            WithoutFigures = Job->References;
            WithoutFigures.Lead.figure.clear();
            WithoutFigures.Cast.figure.clear();
            Refs = &WithoutFigures;
        }
    }
    const std::string Prompt = RBLBuildStillPrompt(Scene, Frame, Job->Service, Job->Style, Refs);
    const FSegmentGuard Guard{weak_from_this(), Job, Index, E::StillSubmitting};
    Job->Client->SubmitStill(Urls, Prompt,
                             [Guard](const FRBLVideoReply& Reply)
                             {
                                 std::shared_ptr<FRBLCinemaJobRunner> Runner;
                                 std::shared_ptr<FRBLCinemaJob> Film;
                                 FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                                 if (!Seg)
                                     return;
                                 if (Reply.bOk)
                                 {
                                     Seg->StillTask = Reply.Value;
                                     Seg->Stage = E::StillRendering;
                                     Seg->PollMisses = 0;
                                     Seg->NextTime = Now() + 3.0;
                                 }
                                 else
                                 {
                                     RBLFailedSubmission(*Seg, E::StillUploaded, "still: ", Reply);
                                 }
                                 Runner->SaveJob(*Film);
                             });
}

namespace
{
// The completion of an encoder run of a clip: success needs exit code 0 and the output file.
FRBLEncoderDone EncoderCompletion(const FSegmentGuard& Guard, const std::string& Output, ERBLCinemaStage Next,
                                  const char* FailureText)
{
    // FailureText is captured as a bare pointer and read when the run ends, so callers must pass a
    // string literal or other text that lives as long.
    return [Guard, Output, Next, FailureText](bool bOk)
    {
        std::shared_ptr<FRBLCinemaJobRunner> Runner;
        std::shared_ptr<FRBLCinemaJob> Film;
        FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
        if (!Seg)
            return;
        if (bOk && RBLFileAtLeast(Output, 1024))
        {
            Seg->Stage = Next;
        }
        else
        {
            // Encoder failures are not retried on their own, unlike those of the service: the same
            // input and arguments would most likely fail again.
            Seg->Stage = E::Failed;
            Seg->Error = FailureText;
        }
        Runner->SaveJob(*Film);
    };
}

std::vector<std::string> EncoderPrefix(const std::string& Input)
{
    // -y lets a repeated step overwrite its earlier output, and -nostdin keeps the encoder from
    // waiting for a console. The movie is input 0, which the -map arguments in StartCut rely on.
    return {"-y", "-nostdin", "-loglevel", "error", "-i", Input};
}
} // namespace

// Cuts the clip out of the scene's clean movie in the size and with the audio the service wants.
// Needs the source to be probed and the encoder to be free, both of which PumpSegment checks
// first.
void FRBLCinemaJobRunner::StartCut(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const FRBLCinemaSource& Source = Job->Sources[S.Source];
    const FClipWork W = MakeWork(*Job, S);
    const FRBLServiceLimits Limits(Job->Service);
    // The end frame is exclusive. After the trim the times still count from the start of the
    // scene, so setpts moves them to begin at zero.
    std::string V = FStringUtil::Printf("trim=start_frame=%d:end_frame=%d,setpts=PTS-STARTPTS", S.First, S.End) +
                    PictureFilter(Source, W);
    if (W.ClipFrames < W.SendFrames)
    {
        // A clip that is too short is filled up by holding its last frame. A clip of 40 frames
        // that must be 73 at 24 a second gets 33 / 24, or 1.375 seconds, more.
        V += FStringUtil::Printf(",tpad=stop_mode=clone:stop_duration=%.3f",
                                 static_cast<double>(W.SendFrames - W.ClipFrames) / W.Fps);
    }
    std::vector<std::string> Args = EncoderPrefix(Source.CleanMovie);
    if (!Limits.bClipAudio)
    {
        Args.insert(Args.end(), {"-vf", V, "-an"});
    }
    else if (Source.bHasAudio)
    {
        // Sound is trimmed by time and not by frame, so the clip's bounds are turned into seconds:
        // frame 48 at 24 a second is 2.0.
        const float Start = static_cast<float>(S.First) / static_cast<float>(W.Fps);
        const float End = static_cast<float>(S.End) / static_cast<float>(W.Fps);
        Args.insert(Args.end(), {"-vf", V, "-af",
                                 FStringUtil::Printf("atrim=start=%.4f:end=%.4f,asetpts=PTS-STARTPTS", Start, End)});
    }
    else
    {
        // The service wants sound and the scene has none, so a silent track is made. Its source
        // never ends, so -t in front of its -i limits it to the length sent. With two inputs the
        // maps say which gives picture and which gives sound.
        Args.insert(Args.end(),
                    {"-f", "lavfi", "-t", FStringUtil::Printf("%.3f", static_cast<double>(W.SendFrames) / W.Fps), "-i",
                     "anullsrc=r=48000:cl=stereo", "-vf", V, "-map", "0:v:0", "-map", "1:a:0"});
    }
    // The frame limit makes the count exact even if the padding, given in thousandths of a second,
    // comes out slightly long.
    Args.insert(Args.end(), {"-r", std::to_string(W.Fps), "-frames:v", std::to_string(W.SendFrames), "-c:v", "libx264",
                             "-preset", "medium", "-crf", std::to_string(Limits.ClipCrf), "-pix_fmt", "yuv420p"});
    if (Limits.bClipAudio)
    {
        Args.insert(Args.end(), {"-c:a", "aac", "-b:a", "160k"});
    }
    // faststart puts the file's index at the front, so it can be read before the whole file has
    // arrived. The output path has to be the last argument.
    Args.insert(Args.end(), {"-movflags", "+faststart", Job->CutClipPath(Index)});
    S.Stage = E::Cutting;
    StartEncoder(Args, EncoderCompletion({weak_from_this(), Job, Index, E::Cutting}, Job->CutClipPath(Index), E::Cut,
                                         "the clip could not be cut from the scene (is ffmpeg installed?)"));
}

void FRBLCinemaJobRunner::StartStillFrame(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const FRBLCinemaSource& Source = Job->Sources[S.Source];
    const FClipWork W = MakeWork(*Job, S);
    // The frame number counts from the start of the scene, not of the clip, as the whole movie is
    // the input. The comma inside eq() is escaped because a bare one would end the filter. The
    // shared picture filter gives the still the same size and brightness as the cut clip.
    const std::string Filter =
        FStringUtil::Printf("select='eq(n\\,%d)'", Source.Scene.PickStillFrame()) + PictureFilter(Source, W);
    std::vector<std::string> Args = EncoderPrefix(Source.CleanMovie);
    Args.insert(Args.end(), {"-vf", Filter, "-frames:v", "1", Job->KeyStillPath(Index)});
    S.Stage = E::Framing;
    const FSegmentGuard Guard{weak_from_this(), Job, Index, E::Framing};
    const std::string Output = Job->KeyStillPath(Index);
    StartEncoder(Args,
                 [Guard, Output](bool bOk)
                 {
                     std::shared_ptr<FRBLCinemaJobRunner> Runner;
                     std::shared_ptr<FRBLCinemaJob> Film;
                     FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                     if (!Seg)
                         return;
                     // A single picture can be much smaller than a video, so the limit here is 256
                     // bytes and not the 1024 of EncoderCompletion.
                     if (bOk && RBLFileAtLeast(Output, 256))
                     {
                         Seg->Stage = E::Framed;
                     }
                     else
                     {
                         Seg->Stage = E::Failed;
                         Seg->Error = "a frame could not be taken from the scene";
                     }
                     Runner->SaveJob(*Film);
                 });
}

void FRBLCinemaJobRunner::StartDownload(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const char* const CouldNotRender = "the stand-in could not render";
    // Only the stand-in's own jobs may name a local render; a real service's answer never can.
    if (dynamic_cast<const FRBLMockService*>(Job->Client.get()) && FStringUtil::StartsWith(S.Url, "mock://", true))
    {
        const std::string File = S.Url.substr(7);
        if (EncoderPath.empty())
        {
            // The path is checked before the copy, so a file outside the saved data is never read.
            // The copy is done on the spot, so the clip goes straight to its next stage without a
            // completion.
            const bool bOk = RBLIsSavedDataPath(File) && FFileUtil::Copy(File, Job->RawClipPath(Index), true) &&
                             RBLFileAtLeast(Job->RawClipPath(Index), 1024);
            S.Stage = bOk ? E::Downloaded : E::Failed;
            if (!bOk)
            {
                S.Error = CouldNotRender;
            }
            SaveJob(*Job);
            return;
        }
        if (IsEncoderBusy())
        {
            // The clip stays in Rendered and comes back here at the next pump.
            return;
        }
        if (!RBLIsSavedDataPath(File))
        {
            S.Stage = E::Failed;
            S.Error = CouldNotRender;
            SaveJob(*Job);
            return;
        }
        std::vector<std::string> Args = EncoderPrefix(File);
        // The result differs from the clip that was sent in frame rate, size and colour. A width
        // of 1280 becomes 960, for instance, and StartConform then has to bring it back to the
        // film's own format.
        Args.insert(Args.end(),
                    {"-vf", "fps=24,eq=saturation=0.35:contrast=1.25,scale=iw*3/4:-2", "-an", "-c:v", "libx264",
                     "-preset", "veryfast", "-crf", "20", "-pix_fmt", "yuv420p", Job->RawClipPath(Index)});
        S.Stage = E::Downloading;
        StartEncoder(Args, EncoderCompletion({weak_from_this(), Job, Index, E::Downloading}, Job->RawClipPath(Index),
                                             E::Downloaded, CouldNotRender));
        return;
    }
    S.Stage = E::Downloading;
    const FSegmentGuard Guard{weak_from_this(), Job, Index, E::Downloading};
    // A failure worth retrying goes back to Rendered with Url still set, so only the download is
    // repeated and the render is not paid for again.
    RBLDownloadVideo(S.Url, Job->RawClipPath(Index),
                     [Guard](bool bOk, const std::string& Error)
                     {
                         std::shared_ptr<FRBLCinemaJobRunner> Runner;
                         std::shared_ptr<FRBLCinemaJob> Film;
                         FRBLCinemaSegment* Seg = Guard.Lock(Runner, Film);
                         if (!Seg)
                             return;
                         if (bOk)
                             Seg->Stage = E::Downloaded;
                         else
                             RetryOrFail(*Seg, E::Rendered, Error, RBLIsDownloadRetryable(Error));
                         Runner->SaveJob(*Film);
                     });
}

// Brings the returned video to the film's frame rate, picture size and exact number of frames, so
// that the clips fit together when joined.
void FRBLCinemaJobRunner::StartConform(const std::shared_ptr<FRBLCinemaJob>& Job, int32_t Index)
{
    FRBLCinemaSegment& S = Job->Segments[Index];
    const FClipWork W = MakeWork(*Job, S);
    std::string Filter;
    // A length of 0.2 seconds or less is taken as unknown: the speed is left alone and the
    // division below never sees zero.
    if (S.ReturnedSeconds > 0.2f)
    {
        // Compared with SendFrames, since the service was given the padded clip. If 73 frames were
        // sent at 24 a second and 3.2 seconds came back, this is 73 / 76.8, about 0.95, and the
        // video plays slightly faster.
        const double Speed = static_cast<double>(W.SendFrames) / (static_cast<double>(S.ReturnedSeconds) * W.Fps);
        // Differences within 0.2 percent are left alone. Outside 0.4 to 2.5 the length is too far
        // off to be corrected by speed, so the video keeps its own.
        if (std::abs(Speed - 1.0) > 0.002 && Speed >= 0.4 && Speed <= 2.5)
        {
            Filter += FStringUtil::Printf("setpts=PTS*%.5f,", Speed);
        }
    }
    // The picture is scaled until it covers the frame and the excess is cropped, so another shape
    // gives no black bars. The last frame is held for up to 3 seconds more, so a video that came
    // back short can still fill its frames.
    Filter += FStringUtil::Printf("fps=%d,scale=%d:%d:flags=lanczos:force_original_aspect_ratio=increase,crop=%d:%d,"
                                  "setsar=1,tpad=stop_mode=clone:stop_duration=3",
                                  W.Fps, W.OutWidth, W.OutHeight, W.OutWidth, W.OutHeight);
    std::vector<std::string> Args = EncoderPrefix(Job->RawClipPath(Index));
    // Stopping at ClipFrames removes both the extra hold and the padding StartCut added. The sound
    // is dropped here.
    Args.insert(Args.end(),
                {"-vf", Filter, "-frames:v", std::to_string(W.ClipFrames), "-an", "-r", std::to_string(W.Fps), "-c:v",
                 "libx264", "-preset", "medium", "-crf", "16", "-pix_fmt", "yuv420p", Job->DoneClipPath(Index)});
    S.Stage = E::Conforming;
    // A returned video that cannot be conformed is dropped, so RETRY fetches it again.
    StartEncoder(Args,
                 [Raw = Job->RawClipPath(Index), Output = Job->DoneClipPath(Index),
                  Done = EncoderCompletion({weak_from_this(), Job, Index, E::Conforming}, Job->DoneClipPath(Index),
                                           E::Done, "the model's video could not be read")](bool bOk)
                 {
                     // The same test EncoderCompletion makes, done before Done runs, so the raw
                     // file is gone by the time the clip is marked as failed. The paths are
                     // captured by value, so this works even if the film has since been dropped.
                     if (!bOk || !RBLFileAtLeast(Output, 1024))
                     {
                         (void)FFileUtil::Delete(Raw);
                     }
                     Done(bOk);
                 });
}
