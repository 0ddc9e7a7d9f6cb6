// Fuzz target of the plan JSON reader. Any text must be read or refused without a crash; a text
// that reads as a plan must survive the validator, and its JSON must be a fixed point: writing
// the plan, reading that back and writing again gives the same text.

#include "Locations/RBLPlanJson.h"
#include "Locations/RBLPlanValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    FRBLLocationPlan Plan;
    if (!RBLPlanFromJson(Plan, Text))
    {
        return 0;
    }
    std::vector<std::string> Errors;
    RBLValidatePlan(Plan, Errors);

    const std::string First = RBLPlanToJson(Plan);
    FRBLLocationPlan Again;
    if (!RBLPlanFromJson(Again, First))
    {
        std::fprintf(stderr, "a written plan does not read back\n");
        std::abort();
    }
    const std::string Second = RBLPlanToJson(Again);
    if (Second != First)
    {
        std::fprintf(stderr, "the written form is not a fixed point\n");
        std::abort();
    }
    return 0;
}
