/*
 * Turns a location plan into a 32-bit mask of its gags, and compares generator parameters so that
 * FRBLGagMaskCache can tell when a mask may be reused.
 */
#include "Runs/RBLRunLocationGags.h"

#include "Locations/RBLLocationPlan.h"
#include "Locations/RBLPlanGeneration.h"

uint32_t RBLPlanGagMask(const FRBLLocationPlan& Plan)
{
    uint32_t Mask = 0;
    for (const FRBLPlanSetup& Setup : Plan.setups)
    {
        const uint32_t Gag = static_cast<uint32_t>(Setup.gag);
        const uint32_t Second = static_cast<uint32_t>(Setup.second);
        // Shifting a 32-bit value by 32 or more is undefined, so larger gag values set no bit.
        // Gags 3 and 9 give 0x208.
        if (Gag < 32)
        {
            Mask |= 1u << Gag;
        }
        if (Setup.second != ERBLGag::None && Second < 32)
        {
            Mask |= 1u << Second;
        }
    }
    return Mask;
}

uint32_t RBLLocationGagMask(const FRBLGenParams& Params)
{
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, Params);
    return RBLPlanGagMask(Plan);
}

bool RBLSameGenParams(const FRBLGenParams& A, const FRBLGenParams& B)
{
    // A parameter left out of this comparison would let the cache return another plan's mask.
    return A.seed == B.seed && A.location == B.location && A.theme == B.theme && A.depth == B.depth &&
           A.heat == B.heat && A.unlocks == B.unlocks && A.runLevel == B.runLevel && A.shape == B.shape;
}
