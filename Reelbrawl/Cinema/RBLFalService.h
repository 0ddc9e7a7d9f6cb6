#pragma once

#include "Cinema/RBLServiceClient.h"

struct FRBLHttpReply;

// The fal client, for fal's queue of hosted models (service Fal) or Lucy Restyle (FalLucy,
// bLucy): an upload to fal's file storage, a request on the model's queue, its status and then its
// result (a poll of a finished request makes two requests), and a key test by the status of a
// request that does not exist. It makes no stills.
class FRBLFalService : public FRBLServiceClient
{
public:
    FRBLFalService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig);

    ERBLCinemaService GetService() const override
    {
        return bLucy ? ERBLCinemaService::FalLucy : ERBLCinemaService::Fal;
    }
    std::string CheckKey() const override;
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return 4.0f; }

    // The finished request's result read into a poll record.
    static FRBLVideoPoll ParseResult(const FRBLHttpReply& Reply);
    // The submission's body for the configured model.
    std::string BuildSubmitBody(const FRBLVideoRequest& Request) const;

private:
    bool bLucy = false;
};

// "https://<queue host>/<part 1>/<part 2>/requests/<id>"; empty when the model has fewer than two
// non-empty parts or the model or the id fails the address check (an id may hold no "/").
std::string RBLFalQueueUrl(const std::string& Model, const std::string& RequestId);
