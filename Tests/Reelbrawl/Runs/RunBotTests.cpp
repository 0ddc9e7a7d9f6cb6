// The run bot: its rules for the draft pick and the planted answer, its process-wide memory, and
// its play of a generated location from the slate through takes and edits.
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLRunBotMemory.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Physics/PhysicsModule.h"
#include "Render/ScreenshotRequest.h"
#include "World/ProcessStatics.h"
#include "World/StaticMeshComponent.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>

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

class RunBotWorld : public FRunBotGame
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

// Two moments on one tick: the renderer writes one picture a frame, so the second waits a frame
// instead of replacing the first.
TEST_F(RunBot, ScreenshotsOfOneTickAreAllWritten)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    RBLTakeRunBotScreenshot("Run_Test_A");
    RBLTakeRunBotScreenshot("Run_Test_B");
    RBLTakeRunBotScreenshot("Run_Test_C");
    Game().Step(6);
    for (const char* Name : {"Run_Test_A", "Run_Test_B", "Run_Test_C"})
    {
        EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Name))) << Name;
    }
}

// A bystander between the lead and his target: the bot turns to another fighter in the clear, or,
// with nobody else, holds its fire for 7 s; a dead bystander no longer counts.
TEST_F(RunBotWorld, ABystanderInTheLineOfFireTurnsTheAimOrHoldsTheTrigger)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn);
    const FVector Head(20000.0, 20000.0, -5000.0);
    const auto Spawn = [&](const FVector& Offset)
    {
        ARBLEnemy* Enemy =
            GetWorld()->SpawnActor<ARBLEnemy>(Head + Offset - FVector(0.0, 0.0, 60.0), FRotator(0.0, 180.0, 0.0));
        return Enemy;
    };
    ARBLEnemy* Target = Spawn(FVector(800.0, 0.0, 0.0));
    ARBLEnemy* Bystander = Spawn(FVector(400.0, 0.0, 0.0));
    ARBLEnemy* Other = Spawn(FVector(0.0, 700.0, 0.0));
    ASSERT_TRUE(Target && Bystander && Other);
    Bystander->bCivilian = true;
    GM->Enemies = {Target, Bystander, Other};
    GM->ActionTime = 3.f;
    const auto Fire = [&](int32_t TakeKey)
    {
        FRBLBotInput In;
        In.AimAt(Target->GetHeadTarget());
        In.bTrigger = true;
        GM->RunBotLineOfFire(*Pawn, Head, TakeKey, Target, In);
        return In;
    };
    ASSERT_TRUE(GM->RunBotLineBlocked(*Pawn, Head, Target, Target->GetHeadTarget())) << "the bystander stands between";
    FRBLBotInput In = Fire(1);
    EXPECT_TRUE(In.bTrigger);
    EXPECT_TRUE(In.AimPoint.Equals(Other->GetHeadTarget(), 1e-6)) << "the other fighter in the clear";

    Other->bCut = true; // nobody else left
    In = Fire(1);
    EXPECT_FALSE(In.bTrigger) << "held at first";
    EXPECT_TRUE(In.AimPoint.Equals(Target->GetHeadTarget(), 1e-6));
    GM->ActionTime = 9.9f;
    EXPECT_FALSE(Fire(1).bTrigger);
    GM->ActionTime = 10.1f;
    EXPECT_TRUE(Fire(1).bTrigger) << "7 s on the bot fires anyway";
    EXPECT_FALSE(Fire(2).bTrigger) << "a new take starts the 7 s afresh";

    Bystander->bAlive = false;
    GM->ActionTime = 11.f;
    EXPECT_TRUE(Fire(2).bTrigger) << "a dead bystander does not block";
    Bystander->bAlive = true;
    EXPECT_FALSE(Fire(2).bTrigger) << "the clear line cleared the blocked time";
}

namespace
{
// The screenshots the bot asked for: the pending one and those waiting behind it (no renderer
// takes them here).
std::vector<std::string> AskedShots()
{
    std::vector<std::string> Names;
    if (FScreenshotRequest::IsScreenshotRequested())
    {
        Names.push_back(FPaths::GetBaseFilename(FScreenshotRequest::GetFilename()));
    }
    for (const std::string& Name : RBLGetRunBotMemory().ShotQueue)
    {
        Names.push_back(FPaths::GetBaseFilename(RBLAutoPlayShotPath(Name)));
    }
    return Names;
}

int32_t CountShot(const std::string& Name)
{
    const std::vector<std::string> Names = AskedShots();
    return static_cast<int32_t>(std::count(Names.begin(), Names.end(), "RBL_" + Name));
}
} // namespace

// A shield, an enemy up on the atrium's balcony and a sniper's glint: each taken once a take, in a
// take of its own.
TEST_F(RunBotWorld, TheShieldBalconyAndGlintAreShotOncePerTake)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
    FScreenshotRequest::Reset();
    RBLGetRunBotMemory().ShotQueue.clear();
    const FVector Head(20000.0, 20000.0, 0.0);
    FRBLPlanSetup& Setup = GM->Plan.setups[static_cast<size_t>(GM->CurrentSetup)];
    Setup.shape = ERBLSetShape::Atrium;
    Setup.boundsMax = FVector(30000.0, 30000.0, 1000.0);
    ARBLEnemy* Taker = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(600.0, 0.0, 0.0), FRotator::ZeroRotator);
    ARBLEnemy* Hostage = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(620.0, 0.0, 0.0), FRotator::ZeroRotator);
    ARBLEnemy* Upstairs = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(900.0, 0.0, 240.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Taker && Hostage && Upstairs);
    Hostage->bCivilian = true;
    GM->Enemies = {Taker, Hostage, Upstairs};
    GM->Phase = ERBLPhase::Action;
    GM->ActionTime = 1.f;
    GM->BotStage = 1;
    const auto Tick = [&]
    {
        FRBLBotInput In;
        ASSERT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
    };
    const std::string Take = std::to_string(GM->TakeNumber);

    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Take), 0) << "nobody is held yet";
    EXPECT_EQ(CountShot("Run_T_2_Stairs" + Take), 1);
    EXPECT_EQ(CountShot("Run_T_2_Glint" + Take), 0) << "the glint is hidden";

    Taker->ShieldState = 3;
    Taker->ShieldHostage = Hostage;
    Hostage->HostageTaker = Taker;
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Take), 0) << "the hostage is not marked held yet";
    Hostage->bHeldHostage = true;
    Upstairs->ScopeGlint->SetWorldScale3D(FVector(0.2)); // 20 > 0.011 x 931
    Upstairs->ScopeGlint->SetHiddenInGame(false);
    Tick();
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Take), 1);
    EXPECT_EQ(CountShot("Run_T_2_Stairs" + Take), 1) << "once a take";
    EXPECT_EQ(CountShot("Run_T_2_Glint" + Take), 1);
    EXPECT_EQ(GM->BotStage, 2);

    GM->TakeNumber += 1;
    const std::string Next = std::to_string(GM->TakeNumber);
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Next), 1) << "a new take";
    EXPECT_EQ(CountShot("Run_T_2_Stairs" + Next), 1);
    EXPECT_EQ(CountShot("Run_T_2_Glint" + Next), 0) << "the glint is a stage of the take, once";
}
