#include "Core/ChildProcess.h"

#include <gtest/gtest.h>

#include <string>

// --render-scale takes a share of the window from 0.25 to 1; anything else stops the game before it
// starts, with a sentence, and --help lists the option.
TEST(RenderScaleOption, TakesAShareFromAQuarterToOne)
{
    struct FCase
    {
        const char* Value;
        bool bRefused;
    };
    const FCase Cases[] = {
        {"0.2", true}, {"0.249", true}, {"1.01", true},  {"2", true},  {"-1", true},   {"abc", true},   {"0.5x", true},
        {"", true},    {"nan", true},   {"0.25", false}, {"1", false}, {"0.5", false}, {"0.75", false},
    };
    for (const FCase& Case : Cases)
    {
        FChildProcessParams Params;
        Params.Program = RBL_REELBRAWL;
        // A refused value stops at once; an accepted one reaches --help, which prints and exits.
        Params.Args = {"--render-scale", Case.Value, "--help"};
        int32_t Code = -1;
        std::string Output;
        ASSERT_TRUE(FChildProcess::Run(Params, 60.0, Code, &Output)) << Case.Value;
        if (Case.bRefused)
        {
            EXPECT_EQ(Code, 2) << Case.Value << ": " << Output;
            EXPECT_NE(
                Output.find("--render-scale needs a number from 0.25 to 1, not '" + std::string(Case.Value) + "'"),
                std::string::npos)
                << Output;
        }
        else
        {
            EXPECT_EQ(Code, 0) << Case.Value << ": " << Output;
            EXPECT_NE(Output.find("--render-scale S"), std::string::npos) << Output;
        }
    }
}
