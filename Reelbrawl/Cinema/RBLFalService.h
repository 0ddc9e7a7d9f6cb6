#pragma once

#include "Cinema/RBLPendingVideoService.h"

// The fal client (its hosted models, or Lucy Restyle for FalLucy). Not built yet: it answers
// its key check and refuses every request.
class FRBLFalService : public FRBLPendingVideoService
{
public:
    FRBLFalService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
        : FRBLPendingVideoService(InService, InConfig, "no fal key", 4.0f)
    {
    }
};
