#pragma once

#include "Cinema/RBLServiceClient.h"

#include <memory>

class FRBLHiggsfieldService;
struct FRBLHttpReply;

// The Kling client: Kling reads the source video only from a web address, so clips go to a
// Higgsfield file store made from the player's Higgsfield key, or to a clip host of the player's
// own (ClipHostUrl, a plain PUT). It submits an edit of the base video, reads the task list and
// tests a key against the account's cost report. It makes no stills.
class FRBLKlingService : public FRBLServiceClient
{
public:
    FRBLKlingService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig);

    std::string CheckKey() const override;
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return 8.0f; }

    // The submission's answer, read from the body whatever the status.
    static FRBLVideoReply ParseSubmit(const FRBLHttpReply& Reply);
    // The task list read into a poll record; false when it is not an answer.
    static bool ParseTask(const std::string& Body, FRBLVideoPoll& Out);
    bool HasFileStore() const { return FileStore != nullptr; }

private:
    std::shared_ptr<FRBLHiggsfieldService> FileStore;
};
