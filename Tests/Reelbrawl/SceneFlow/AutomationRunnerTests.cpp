#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"

#include "Support/PrivateGameFolders.h"

#include "Core/ChildProcess.h"
#include "Core/FileUtil.h"

#include <gtest/gtest.h>

namespace
{
// The automation runner's run of the test stage, in process: its switches, fixed frames.
using FUnattendedStage = FSceneFlowTest;

TEST_F(FUnattendedStage, ReachesTheSlateAndStaysThere)
{
    OpenTestStage();
    Game().Step(1);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    for (int Second = 0; Second < 5; ++Second)
    {
        Game().Step(90);
        EXPECT_EQ(GameMode()->Phase, ERBLPhase::Slate) << "after " << Second + 1 << " s";
    }
    EXPECT_EQ(GameMode()->TakeNumber, 0);
}

// The program itself, started as a child process from the build tree.
TEST(AutomationRunner, RunsTheTestStageHeadlessAndExitsCleanly)
{
    const std::string Program = "../../../Programs/reelbrawl-auto/reelbrawl-auto";
    ASSERT_TRUE(FFileUtil::FileExists(Program)) << "reelbrawl-auto is not built beside the tests";
    const FPrivateGameFolders Folders; // the runner writes its log and settings there
    FChildProcessParams Params;
    Params.Program = Program;
    Params.Args = {"--headless", "--frames", "180", "--map", "/Game/RBL/Maps/L_TestStage", "-RBLNoLogos"};
    int32_t Code = -1;
    std::string Output;
    ASSERT_TRUE(FChildProcess::Run(Params, 120.0, Code, &Output)) << Output;
    EXPECT_EQ(Code, 0) << Output;
    EXPECT_NE(Output.find("frames: 180 "), std::string::npos) << Output;
    EXPECT_NE(Output.find("skipped while loading: 0\n"), std::string::npos) << Output;
    // The scene started: the projectile pool and the pooled items exist.
    EXPECT_NE(Output.find("  RBLProjectile: 48\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("  RBLWeaponPickup: 24\n"), std::string::npos) << Output;
    EXPECT_NE(Output.find("game command line: -RBLNoLogos"), std::string::npos) << Output;
}
} // namespace
