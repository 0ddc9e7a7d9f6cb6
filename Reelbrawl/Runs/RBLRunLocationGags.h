#pragma once

#include "Locations/RBLGenParams.h"

#include <cstdint>

struct FRBLLocationPlan;

// Which gags a location holds, as one bit per gag (ERBLGag value): the draft weighs its cards by
// the gags of the next location.

// Bit of every setup's gag and of its second gag unless that is none.
uint32_t RBLPlanGagMask(const FRBLLocationPlan& Plan);
// The gag mask of the plan those parameters generate.
uint32_t RBLLocationGagMask(const FRBLGenParams& Params);
// All eight parameters equal.
bool RBLSameGenParams(const FRBLGenParams& A, const FRBLGenParams& B);

// The gag mask of the last parameters asked for, so a plan is generated once per set of
// parameters however often the draft asks.
class FRBLGagMaskCache
{
public:
    // The mask of Params; Compute(Params) runs only when Params differ from the last call's.
    template <class FCompute> uint32_t Get(const FRBLGenParams& Params, FCompute&& Compute)
    {
        if (!bValid || !RBLSameGenParams(Params, CachedParams))
        {
            Mask = Compute(Params);
            CachedParams = Params;
            bValid = true;
        }
        return Mask;
    }

private:
    bool bValid = false;
    FRBLGenParams CachedParams;
    uint32_t Mask = 0;
};
