#pragma once

#include "Cinema/RBLPendingVideoService.h"

// The Kling client. Not built yet: it answers its key check and refuses every request.
class FRBLKlingService : public FRBLPendingVideoService
{
public:
    FRBLKlingService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
        : FRBLPendingVideoService(InService, InConfig, "no Kling key", 8.0f)
    {
    }
};
