#pragma once

#include "Locations/RBLGenParams.h"
#include "Locations/RBLLocationPlan.h"

#include <string>
#include <vector>

// The door into the generator: up to eight reproducible attempts, the first valid one kept.

// Fills OutPlan from the parameters and returns it. Attempts 0..7 are built and validated in
// turn; the first without a broken rule is kept, and when none passes the plan of attempt 7 stays
// (callers still build it). When OutErrors is given it receives the validator's messages for the
// plan kept: empty when an attempt passed, else those of attempt 7.
FRBLLocationPlan& RBLGeneratePlan(FRBLLocationPlan& OutPlan, const FRBLGenParams& Params,
                                  std::vector<std::string>* OutErrors = nullptr);
