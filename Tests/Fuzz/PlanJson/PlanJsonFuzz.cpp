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

// Reads a plan from the input, hands it to the validator, then writes, reads and writes it again.
// Text that is refused as a plan ends the input at once; a failed later step prints a line and
// aborts. No state is kept between inputs, so one failing input is enough to repeat a failure.
extern "C" const char* const* RBLFuzzTokens(std::size_t* OutCount)
{
    static const char* const Tokens[] = {"{",
                                         "}",
                                         "[",
                                         "]",
                                         ",",
                                         ":",
                                         "\"",
                                         "null",
                                         "true",
                                         "false",
                                         "0",
                                         "-1",
                                         "1",
                                         "2",
                                         "16",
                                         "255",
                                         "1e308",
                                         "-1e308",
                                         "4294967296",
                                         "2147483648",
                                         "0.5",
                                         "-0.5",
                                         "[1,2,3]",
                                         "{}",
                                         "[]",
                                         "\"version\":1",
                                         "\"theme\":\"3\"",
                                         "\"setups\":[{}]",
                                         "\\u0000",
                                         "\"actors\":[{\"type\":0}]",
                                         "\"entrance\":99",
                                         "\"path\":[1,2,3,4]"};
    *OutCount = sizeof(Tokens) / sizeof(Tokens[0]);
    return Tokens;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string_view Text(reinterpret_cast<const char*>(Data), Size);
    FRBLLocationPlan Plan;
    if (!RBLPlanFromJson(Plan, Text))
    {
        return 0;
    }
    std::vector<std::string> Errors;
    // What counts is that the call returns. Errors is not looked at, so a plan with errors still
    // goes on to the writing.
    RBLValidatePlan(Plan, Errors);

    const std::string First = RBLPlanToJson(Plan);
    // A fresh plan, so a field lost in the writing cannot be hidden by a value left over from the
    // first read.
    FRBLLocationPlan Again;
    if (!RBLPlanFromJson(Again, First))
    {
        std::fprintf(stderr, "a written plan does not read back\n");
        std::abort();
    }
    const std::string Second = RBLPlanToJson(Again);
    // Compares the two written texts, not the input, which may differ in spacing or number
    // spelling. A value that the first write rounds is fine as long as the second write gives the
    // same digits.
    if (Second != First)
    {
        std::fprintf(stderr, "the written form is not a fixed point\n");
        std::abort();
    }
    return 0;
}
