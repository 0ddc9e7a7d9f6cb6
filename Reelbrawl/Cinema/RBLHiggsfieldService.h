#pragma once

#include "Cinema/RBLServiceClient.h"

// The Higgsfield client: restyle with a look's preset (service Higgsfield), or motion transfer
// that follows a still (HiggsfieldReal, bRealistic). Both upload files to Higgsfield's public store
// (which is why Kling uses one as its file store) and have a still edited by a picture model.
class FRBLHiggsfieldService : public FRBLServiceClient
{
public:
    FRBLHiggsfieldService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig);

    ERBLCinemaService GetService() const override
    {
        return bRealistic ? ERBLCinemaService::HiggsfieldReal : ERBLCinemaService::Higgsfield;
    }
    std::string CheckKey() const override;
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void UploadStill(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                     FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return 6.0f; }

    // A request's status read into a poll record; false when it holds no "status".
    static bool ParseStatus(const std::string& Body, FRBLVideoPoll& Out);
    // The body of a motion transfer (at most 8 pictures) and of a still edit (at most 3).
    std::string BuildMotionBody(const FRBLVideoRequest& Request) const;
    static std::string BuildStillBody(const std::vector<std::string>& ImageUrls, const std::string& Prompt);

private:
    void RequestUpload(const std::string& Path, const std::string& ContentType, FRBLVideoReplyFn Done) const;
    void PostModel(const std::string& Model, const std::string& Body, FRBLVideoReplyFn Done) const;

    bool bRealistic = false;
};
