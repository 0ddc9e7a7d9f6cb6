/*
 * Tries the same parameters with attempt numbers 0 to 7 until the validator accepts the plan;
 * clearing the messages before each validation matters because the validator only appends, so an
 * earlier attempt's sentences would otherwise remain.
 */
#include "Locations/RBLPlanGeneration.h"

#include "Locations/RBLPlanBuilder.h"
#include "Locations/RBLPlanValidator.h"

FRBLLocationPlan& RBLGeneratePlan(FRBLLocationPlan& OutPlan, const FRBLGenParams& Params,
                                  std::vector<std::string>* OutErrors)
{
    OutPlan = FRBLLocationPlan();
    std::vector<std::string> Errors;
    for (std::int32_t Attempt = 0; Attempt < 8; ++Attempt)
    {
        FRBLPlanBuilder Builder = FRBLPlanBuilder::Init(Params, OutPlan, Attempt);
        Builder.Build();
        Errors.clear();
        if (RBLValidatePlan(OutPlan, Errors))
        {
            break;
        }
    }
    if (OutErrors)
    {
        *OutErrors = std::move(Errors);
    }
    return OutPlan;
}
