#pragma once

#include "Cinema/RBLCinemaPrompts.h"
#include "Cinema/RBLCinemaScene.h"
#include "Cinema/RBLCinemaService.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IRBLVideoService;

// One film sent to the AI cinema: its scenes, the clips cut from them and how far each clip has
// come. Everything needed to pick a film up again after a restart lives in its job folder
// ("Jobs/<Id>" of the AI cinema folder), described by "job.json".

enum class ERBLCinemaJobState : uint8_t
{
    Active = 0,
    Joining = 1,
    Ready = 2,
    Stopped = 3,
    Cancelled = 4,
    Waiting = 5,
};

enum class ERBLCinemaStage : uint8_t
{
    Pending = 0,
    Cutting = 1,
    Cut = 2,
    Uploading = 3,
    Uploaded = 4,
    Framing = 5,
    Framed = 6,
    StillUploading = 7,
    StillUploaded = 8,
    StillSubmitting = 9,
    StillRendering = 10,
    Submitting = 11,
    Rendering = 12,
    Rendered = 13,
    Downloading = 14,
    Downloaded = 15,
    Probing = 16,
    Probed = 17,
    Conforming = 18,
    Done = 19,
    Failed = 20,
};

constexpr int32_t RBLCinemaStageCount = 21;

// The stage's word in the job file ("pending", "stillUploading", ...).
const char* RBLCinemaStageWord(ERBLCinemaStage Stage);
// The stage whose word equals Word without regard to case; false for none.
bool RBLParseCinemaStage(const std::string& Word, ERBLCinemaStage& OutStage);

// The end of the error of a clip whose send may have reached the service although no task came
// back: the service may have it, and bill it.
constexpr const char* RBLMaybeBilledText =
    "It may have been accepted and billed: look at the service's dashboard, then RETRY";

// One scene of the film. Only Movie is saved; the rest is derived from the files beside it.
struct FRBLCinemaSource
{
    std::string Movie;
    std::string CleanMovie;
    bool bWatermarked = false;
    std::string SceneOutput;
    FRBLCinemaScene Scene;
    uint8_t ProbeState = 0; // 0 not probed, 1 probing, 2 probed
    bool bHasAudio = false;
    std::string StyledStill;
    std::string StillPicture;
};

// One clip. The working fields are not saved and start from zero after a restart.
struct FRBLCinemaSegment
{
    int32_t Source = 0;
    int32_t First = 0;
    int32_t End = 0;
    bool bMidShot = false;
    std::string Prompt;
    int32_t PromptChars = 0;
    ERBLCinemaStage Stage = ERBLCinemaStage::Pending;
    std::string Uri;
    std::string Task;
    std::string Url;
    std::string Error;
    int32_t Tries = 0;
    // Working.
    int32_t PollMisses = 0;
    double NextTime = 0.0; // platform seconds before which the clip waits
    float Progress = 0.0f;
    float ReturnedSeconds = 0.0f;
    bool bBusy = false;
    // RETRY asks the service about Task again: a failed or unknown task sends the clip again.
    bool bAskingAgain = false;
    // Saved.
    std::string StillUri;
    std::string StillTask;
    std::string Still;
    std::string Clip;
};

struct FRBLCinemaJob
{
    std::string Id;
    std::string Folder;
    std::string Label;
    std::string Output;
    std::string OutputVertical;
    ERBLCinemaService Service = ERBLCinemaService::Mock;
    int32_t Style = 0;
    int32_t Height = 0;
    int32_t Seed = 1;
    std::vector<FRBLCinemaSource> Sources;
    std::vector<FRBLCinemaSegment> Segments;
    ERBLCinemaJobState State = ERBLCinemaJobState::Active;
    int32_t JoinStep = 0;
    bool bJoinBusy = false;
    std::string Error;
    std::shared_ptr<IRBLVideoService> Client;
    FRBLCinemaReferences References;
    bool bHasReferences = false;
    std::map<std::string, std::string> UploadedPictures;
    bool bPictureUploadBusy = false;
    int32_t FailedPictureUploads = 0;
    int32_t KeptClipCount = 0;

    // Folder joined with "raw_%03d.mp4", "done_%03d.mp4", "key_%03d.png", "clip_%03d.mp4".
    std::string RawClipPath(int32_t Index) const;
    std::string DoneClipPath(int32_t Index) const;
    std::string KeyStillPath(int32_t Index) const;
    std::string CutClipPath(int32_t Index) const;
    // The segment's own Clip when set, else CutClipPath.
    std::string ClipToSend(int32_t Index) const;
};

// A failed clip that RETRY would send again although the service may already have it: its send
// was never answered in full (or the game closed during it) and there is no task to ask about.
bool RBLIsUnsureSubmit(const FRBLCinemaSegment& Segment);
