#pragma once

#include "Cinema/RBLPendingVideoService.h"

// The Runway client. Not built yet: it answers its key check and refuses every request.
class FRBLRunwayService : public FRBLPendingVideoService
{
public:
    FRBLRunwayService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
        : FRBLPendingVideoService(InService, InConfig, "no Runway key", 6.0f)
    {
    }
};
