#pragma once

#include "Cinema/RBLVideoService.h"

// What the four outside clients share: their own copy of the configuration (the key copies are
// wiped when the client goes) and the refusal of stills by a service that makes none.
class FRBLServiceClient : public IRBLVideoService
{
public:
    FRBLServiceClient(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig);
    ~FRBLServiceClient() override;
    FRBLServiceClient(const FRBLServiceClient&) = delete;
    FRBLServiceClient& operator=(const FRBLServiceClient&) = delete;

    ERBLCinemaService GetService() const override { return Service; }
    // Refused at once: "this service makes no stills".
    void UploadStill(const std::string& Path, FRBLVideoReplyFn Done) override;
    void SubmitStill(const std::vector<std::string>& ImageUrls, const std::string& Prompt,
                     FRBLVideoReplyFn Done) override;
    // The configuration as the client settled it (model and resolution normalised).
    const FRBLVideoServiceConfig& GetConfig() const { return Config; }

protected:
    ERBLCinemaService Service;
    FRBLVideoServiceConfig Config;
};
