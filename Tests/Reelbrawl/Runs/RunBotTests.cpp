// The run bot: its rules for the draft pick and the planted answer, its process-wide memory, and
// its play of a generated location from the slate through takes and edits.
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLRunBotMemory.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Physics/PhysicsModule.h"
#include "World/ProcessStatics.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(RunBotRules, ThePickIsClampedIntoTheOffer)
{
    struct FCase
    {
        int32_t Option;
        int32_t Offer;
        int32_t Button;
    };
    const FCase Cases[] = {{0, 3, 720}, {1, 3, 721}, {5, 3, 722}, {-2, 3, 720}, {2, 1, 720}, {0, 0, 720}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunBotPickIndex(Case.Option, Case.Offer), Case.Button) << Case.Option << " of " << Case.Offer;
    }
}

TEST(RunBotRules, TheAnswerTurnsWithTheAttemptsButNotOnTheEditFirstVisit)
{
    struct FCase
    {
        int32_t Location;
        int32_t Setup;
        int32_t Attempts;
        bool bEditFirst;
        int32_t Answers;
        int32_t Answer;
    };
    const FCase Cases[] = {
        {0, 0, 1, false, 3, 1}, {0, 0, 2, false, 3, 2}, {0, 0, 3, false, 3, 0}, {1, 2, 0, true, 3, 0},
        {1, 2, 5, true, 3, 0},  {1, 2, 1, false, 3, 1}, {4, 1, 1, false, 2, 0}, {0, 0, 1, false, 0, -1},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLRunBotAnswer(Case.Location, Case.Setup, Case.Attempts, Case.bEditFirst, Case.Answers), Case.Answer)
            << Case.Location << " " << Case.Setup << " " << Case.Attempts << " " << Case.bEditFirst;
    }
}

// Tests play one scenario after another in one process: the bot's memory goes with each game.
TEST(RunBotRules, TheMemoryIsResetBetweenTests)
{
    FRBLRunBotMemory& Memory = RBLGetRunBotMemory();
    Memory.LocationsCleared = 2;
    Memory.bPostVisited = true;
    Memory.KillerNames = {"Gen_L0_S0_Cast1"};
    Memory.LastPhase = 2;
    Memory.bImmortal = 1;
    FReelbrawlModule::Startup();
    FProcessStatics::ResetForTests();
    EXPECT_EQ(Memory.LocationsCleared, 0);
    EXPECT_FALSE(Memory.bPostVisited);
    EXPECT_TRUE(Memory.KillerNames.empty());
    EXPECT_EQ(Memory.LastPhase, -1);
    EXPECT_EQ(Memory.bImmortal, -1);
}

namespace
{
class FRunBotGame : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine =
            "-RBLAutoPlay -RBLAutoPlayNoQuit -RBLNoLogos -RBLGenSeed=3 -RBLGenDepth=1 -RBLRunBotImmortal";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }
    ARBLGameMode* GameMode() const { return GetWorld()->GetAuthGameMode<ARBLGameMode>(); }
};

class RunBot : public THeadlessPictures<FRunBotGame, 320, 180>
{
};
} // namespace

// On the first setup the bot rolls take 1 from the slate at 1.6 s and plays until the take ends:
// a wrap, or a cut that sends it into the edit with its first counted attempt.
TEST_F(RunBot, RollsTheTakeFromTheSlateAndPlaysItToItsEnd)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_TRUE(GM && GM->bGeneratedLevel);
    ASSERT_EQ(GM->Phase, ERBLPhase::Slate);
    int32_t SlateFrames = 0;
    while (GM->Phase == ERBLPhase::Slate && SlateFrames < 400)
    {
        Game().Step(1);
        ++SlateFrames;
    }
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    EXPECT_NEAR(SlateFrames / 90.0, 1.6, 0.03);
    EXPECT_EQ(GM->TakeNumber, 1);
    for (int32_t Frame = 0; Frame < 90 * 200 && GM->Phase == ERBLPhase::Action; ++Frame)
    {
        Game().Step(1);
    }
    ASSERT_NE(GM->Phase, ERBLPhase::Action) << "the take never ended";
    // A wrap shows its menu; a cut goes through the edit into take 2.
    const bool bWrapped = GM->Phase == ERBLPhase::Wrapped;
    for (int32_t Frame = 0; Frame < 90 * 20 && !bWrapped && GM->TakeNumber < 2; ++Frame)
    {
        Game().Step(1);
    }
    const std::string Prefix = "Run_L1_S1";
    EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Prefix + "_1_Slate")));
    EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Prefix + "_2_Take1")));
    if (bWrapped)
    {
        EXPECT_EQ(GM->BotAttempts, 0);
    }
    else
    {
        EXPECT_EQ(GM->TakeNumber, 2) << "the edit rolls the next take";
        EXPECT_EQ(GM->BotAttempts, 1);
        EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Prefix + "_3_Edit1")));
    }
}
