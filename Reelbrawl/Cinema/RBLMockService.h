#pragma once

#include "Cinema/RBLVideoService.h"

#include <string>
#include <vector>

// The local stand-in service: sends nothing anywhere. It accepts uploads of files that exist,
// makes a task for every submission with words, reports each task finished 0.6 s after it was
// submitted and answers a "mock://" address that the pipeline renders locally. Every answer comes
// at once; its task table lives as long as the object.
class FRBLMockService : public IRBLVideoService
{
public:
    ERBLCinemaService GetService() const override { return ERBLCinemaService::Mock; }
    std::string CheckKey() const override { return std::string(); }
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void UploadStill(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                     FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return 0.3f; }

    // Seconds from a submission to its finished render.
    static constexpr double RenderSeconds = 0.6;

private:
    struct FRBLMockTask
    {
        std::string Id;
        double SubmittedAt = 0.0; // platform seconds
        std::string Source;
    };

    FRBLVideoReply MakeTask(const std::string& Source);

    std::vector<FRBLMockTask> Tasks;
};
