#pragma once

#include "Cinema/RBLPendingVideoService.h"

// The Higgsfield client (restyle, or the realistic still-based variant for HiggsfieldReal). Not
// built yet: it answers its key check and refuses every request.
class FRBLHiggsfieldService : public FRBLPendingVideoService
{
public:
    FRBLHiggsfieldService(ERBLCinemaService InService, const FRBLVideoServiceConfig& InConfig)
        : FRBLPendingVideoService(InService, InConfig, "no Higgsfield key", 6.0f)
    {
    }
};
