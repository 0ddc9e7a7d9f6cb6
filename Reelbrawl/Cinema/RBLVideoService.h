#pragma once

#include "Cinema/RBLCinemaService.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// One client of an outside video service (or the local stand-in), always held by a shared
// pointer. Every operation with a callback calls it exactly once: at once when it refuses without
// sending, otherwise from the completion of its last HTTP request, on the game thread. A client
// keeps nothing per request, so it may be released while requests are in flight.

// What the factory makes a client from. Key is the key of the service's slot; StoreKey the
// Higgsfield key (only Kling's file store uses it); Model empty for the client's default.
struct FRBLVideoServiceConfig
{
    std::string Key;
    std::string StoreKey;
    std::string ClipHostUrl;
    std::string Model;
    std::string Resolution = "720p"; // "480p", "720p" or "1080p"
};

// What SubmitClip receives.
struct FRBLVideoRequest
{
    std::string VideoUrl;
    std::string Prompt;
    uint32_t Seed = 0;
    std::string Preset;
    std::vector<std::string> ImageUrls;
};

// The answer of an upload, a submission or a key test. Error is one sentence for the player;
// bRetry says whether the same operation may succeed later; HttpCode is the status that decided
// (0 when none did).
struct FRBLVideoReply
{
    bool bOk = false;
    std::string Value;
    std::string Error;
    bool bRetry = false;
    int32_t HttpCode = 0;
    // The request went out but no whole answer came back: the service may have it (and bill it).
    bool bMayHaveArrived = false;
    // The wait the service asked for before the next try (s); 0 for none.
    double RetryAfterSeconds = 0.0;
};

enum class ERBLVideoTaskState : uint8_t
{
    Waiting = 0,
    Running = 1,
    Done = 2,
    Failed = 3,
};

struct FRBLVideoPoll
{
    ERBLVideoTaskState State = ERBLVideoTaskState::Waiting;
    float Progress = 0.0f; // 0..1
    std::string VideoUrl;
    std::string Error;
    bool bRetry = false;
};

using FRBLVideoReplyFn = std::function<void(const FRBLVideoReply&)>;
// bAnswered false: no usable answer this time (the record is meaningless; poll again later).
using FRBLVideoPollFn = std::function<void(bool bAnswered, const FRBLVideoPoll&)>;
using FRBLDownloadFn = std::function<void(bool bOk, const std::string& Error)>;

class IRBLVideoService
{
public:
    virtual ~IRBLVideoService() = default;

    virtual ERBLCinemaService GetService() const = 0;
    // Empty when the configured key can be used, else one sentence for the player. No network.
    virtual std::string CheckKey() const = 0;
    // Value: the address at which the service can read the clip.
    virtual void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) = 0;
    // Value: the service's task id.
    virtual void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) = 0;
    // Value: the picture's address.
    virtual void UploadStill(const std::string& Path, FRBLVideoReplyFn Done) = 0;
    // Value: the id of a picture-edit task.
    virtual void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                             FRBLVideoReplyFn Done) = 0;
    virtual void Poll(const std::string& TaskId, FRBLVideoPollFn Done) = 0;
    // Value: a short sentence ("key accepted", or a credit balance).
    virtual void TestKey(FRBLVideoReplyFn Done) = 0;
    // Seconds between two polls of a task.
    virtual float GetPollSeconds() const = 0;
};

// 0 Runway, 1 Kling, 2 Higgsfield, 3 Higgsfield realistic, 4 fal, 5 fal Lucy; any other number
// gives the local stand-in (which ignores the configuration). Never empty.
std::shared_ptr<IRBLVideoService> RBLMakeVideoService(uint8_t Service, const FRBLVideoServiceConfig& Config);

// Fetches a finished video into Path (https only, size-capped; a body under 1024 bytes is refused).
void RBLDownloadVideo(const std::string& Url, const std::string& Path, FRBLDownloadFn Done);
