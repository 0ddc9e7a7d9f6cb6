#pragma once

#include "Cinema/RBLServiceClient.h"

// The Runway client: an ephemeral upload in two steps (the form the first reply describes), a
// video-to-video task with a prompt and a seed, the task's state, and the credit balance as its
// key test. It makes no stills.
class FRBLRunwayService : public FRBLServiceClient
{
public:
    FRBLRunwayService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig);

    std::string CheckKey() const override;
    void UploadClip(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitClip(const FRBLVideoRequest& Request, FRBLVideoReplyFn Done) override;
    void Poll(const std::string& TaskId, FRBLVideoPollFn Done) override;
    void TestKey(FRBLVideoReplyFn Done) override;
    float GetPollSeconds() const override { return 6.0f; }

    // A task's reply read into a poll record; false when it holds no "status".
    static bool ParseTask(const std::string& Body, FRBLVideoPoll& Out);
    // The multipart form of the upload: the fields in order, then the file part's head; Suffix
    // closes it after the file's bytes.
    static std::string BuildFormHead(const std::string& Boundary,
                                     const std::vector<std::pair<std::string, std::string>>& Fields,
                                     const std::string& FileName, std::string& OutSuffix);
    // "%s credits" with the whole number grouped as the locale groups digits.
    static std::string CreditsText(double Balance);
};
