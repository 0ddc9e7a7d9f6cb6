#pragma once

#include "Cinema/RBLVideoService.h"

// The clients of the four outside services are not built yet: each keeps its configuration and
// answers its key check, and refuses every request at once with a sentence that says so, so a
// film for it is refused before anything is queued.
class FRBLPendingVideoService : public IRBLVideoService
{
public:
    FRBLPendingVideoService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig,
                            const char* InNoKeyText, float InPollSeconds);

    ERBLCinemaService GetService() const override { return Service; }
    std::string CheckKey() const override;
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void UploadStill(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                     FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return PollSeconds; }
    // The configuration the client was made with.
    const FRBLVideoServiceConfig& GetConfig() const { return Config; }

protected:
    std::string NotBuiltText() const;

    ERBLCinemaService Service;
    FRBLVideoServiceConfig Config;
    const char* NoKeyText;
    float PollSeconds;
};
