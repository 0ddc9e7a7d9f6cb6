// The run bot: its rules for the draft pick and the planted answer, its process-wide memory, and
// its play of a generated location from the slate through takes and edits.
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLRunBotMemory.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLPlayerPawn.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Physics/PhysicsModule.h"
#include "Render/ScreenshotRequest.h"
#include "World/ProcessStatics.h"
#include "World/StaticMeshComponent.h"

#include "Core/CommandLine.h"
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

// "RBLNoShots" and "RBLPerfTest" each keep the bot's screenshots from being asked for.
TEST(RunBotRules, NoShotsAndPerfTestTakeNoScreenshots)
{
    const std::string Before = FCommandLine::Get();
    for (const char* Line : {"-RBLNoShots", "-RBLPerfTest", "-RBLAutoPlay"})
    {
        FScreenshotRequest::Reset();
        RBLResetRunBotMemory();
        FCommandLine::Set(Line);
        RBLTakeRunBotScreenshot("Run_L1_S1_1_Slate");
        EXPECT_EQ(FScreenshotRequest::IsScreenshotRequested(), std::string(Line) == "-RBLAutoPlay") << Line;
    }
    FScreenshotRequest::Reset();
    FCommandLine::Set(Before);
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

class RunBotShooting : public FRunBotGame
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FRunBotGame::MakeOptions();
        Options.CommandLine += " -RBLRunBotShootCars -RBLRunBotShootShutDoors -RBLRunBotShootSkylight";
        return Options;
    }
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

// With a pistol in hand and the shooting switches on: a car alongside is shot at its window from
// the lead's side (its pass taken), a wreck is left alone (and taken 0.35 s after the pass); the
// setup's shut door is aimed ahead of, shot until it breaks, and left alone once done.
TEST_F(RunBotShooting, AGunGoesToTheCarsAndTheShutDoorTheSwitchesAskFor)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
    FScreenshotRequest::Reset();
    RBLGetRunBotMemory().ShotQueue.clear();
    const FVector Head(20000.0, 20000.0, 150.0);
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    GM->BotStage = 2;
    Pawn->Hands[0].WeaponKind = ERBLWeapon::None;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    const auto Tick = [&](float ActionTime)
    {
        GM->ActionTime = ActionTime;
        FRBLBotInput In;
        EXPECT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
        return In;
    };

    ARBLVehicle* Car = GetWorld()->SpawnActor<ARBLVehicle>(Head + FVector(600.0, 0.0, -150.0), FRotator::ZeroRotator);
    ASSERT_NE(Car, nullptr);
    Car->bKitBuilt = true;
    GM->SceneActors = {Car};
    FRBLBotInput In = Tick(2.15f); // a pulse: 2.15 modulo 0.42 < 0.14
    ASSERT_TRUE(In.bAim);
    EXPECT_TRUE(In.AimPoint.Equals(Head + FVector(615.0, -70.0, -84.0), 1e-6))
        << In.AimPoint.X << ", " << In.AimPoint.Y << ", " << In.AimPoint.Z;
    EXPECT_TRUE(In.bTrigger);
    EXPECT_FALSE(Tick(2.3f).bTrigger) << "between pulses";
    EXPECT_EQ(CountShot("Run_T_2_CarPass1"), 1);
    Car->bWrecked = true;
    EXPECT_FALSE(Tick(2.4f).bAim) << "a wreck is no target";
    EXPECT_EQ(CountShot("Run_T_2_CarWreck1"), 0) << "0.35 s after the pass at the earliest";
    Tick(2.51f);
    EXPECT_EQ(CountShot("Run_T_2_CarWreck1"), 1);
    EXPECT_EQ(CountShot("Run_T_2_CarPass1"), 1);

    GM->SceneActors.clear();
    ARBLShutDoor* Shut =
        GetWorld()->SpawnActor<ARBLShutDoor>(Head + FVector(500.0, 300.0, -150.0), FRotator(0.0, 180.0, 0.0));
    ASSERT_TRUE(Shut && Shut->Door);
    Shut->SetupIndex = GM->CurrentSetup;
    GM->AllSceneActors = {Shut};
    const FVector Ahead = Shut->Door->GetActorLocation() - Shut->Door->GetActorForwardVector() * 10.0;
    In = Tick(3.f);
    EXPECT_TRUE(In.AimPoint.Equals(Ahead + FVector(0.0, 0.0, 115.0), 1e-6)) << "aimed ahead of it first";
    EXPECT_FALSE(In.bTrigger);
    EXPECT_EQ(CountShot("Run_T_2_ShutDoor"), 0);
    Tick(4.3f);
    EXPECT_EQ(CountShot("Run_T_2_ShutDoor"), 1) << "1.2 s on";
    In = Tick(4.4f);
    EXPECT_TRUE(In.AimPoint.Equals(Ahead + FVector(0.0, 0.0, 85.0), 1e-6)) << "then at the door";
    Shut->Door->bBroken = true;
    Tick(4.5f);
    In = Tick(5.0f);
    EXPECT_TRUE(In.AimPoint.Equals(Ahead + FVector(0.0, 0.0, 115.0), 1e-6));
    EXPECT_FALSE(In.bTrigger);
    Tick(5.5f);
    EXPECT_EQ(CountShot("Run_T_2_ShutDoorShot"), 1);
    EXPECT_FALSE(Tick(5.6f).bAim) << "once a setup";
}

// The skylight on take 1 with a gun: look up, shoot the pane nearest ahead until three are broken,
// look up again, then down at the fall; panes below 250 cm over the head do not count.
TEST_F(RunBotShooting, TheSkylightIsLookedAtShotAndWatchedFalling)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
    FScreenshotRequest::Reset();
    RBLGetRunBotMemory().ShotQueue.clear();
    const FVector Head(20000.0, 20000.0, 150.0);
    const FVector Forward = GM->StartMark.GetRotation().GetForwardVector();
    const FVector Right(-Forward.Y, Forward.X, 0.0);
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->SceneActors.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    GM->BotStage = 2;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Rifle; // automatic: the trigger is held at a target
    std::vector<ARBLProp*> Panes;
    // Ahead at 500 (the nearest to the pick point), 650, 900 and 1100 cm, 400 up; one only 200 up.
    for (const FVector& At : {Forward * 650.0, Forward * 500.0 + Right * 40.0, Forward * 900.0, Forward * 1100.0,
                              Forward * 500.0 + FVector(0.0, 0.0, -200.0)})
    {
        ARBLProp* Pane = GetWorld()->SpawnActor<ARBLProp>(Head + At + FVector(0.0, 0.0, 400.0), FRotator::ZeroRotator);
        ASSERT_NE(Pane, nullptr);
        Pane->bIsPane = true;
        Pane->SetupIndex = GM->CurrentSetup;
        Panes.push_back(Pane);
        GM->AllSceneActors.push_back(Pane);
    }
    const auto Tick = [&](float ActionTime)
    {
        GM->ActionTime = ActionTime;
        FRBLBotInput In;
        EXPECT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
        return In;
    };
    const FVector Look = Head + Forward * 800.0 + FVector(0.0, 0.0, 500.0);
    FRBLBotInput In = Tick(1.5f);
    EXPECT_TRUE(In.AimPoint.Equals(Look, 1e-6));
    EXPECT_FALSE(In.bTrigger) << "a look point is not shot at";
    Tick(2.8f);
    EXPECT_EQ(CountShot("Run_T_2_Skylight"), 1);
    In = Tick(2.9f);
    EXPECT_TRUE(In.AimPoint.Equals(Panes[1]->Mesh->GetWorldBounds().GetCenter(), 1e-6)) << "the pane nearest ahead";
    EXPECT_TRUE(In.bTrigger);
    Panes[1]->bBroken = true;
    Panes[0]->bBroken = true;
    In = Tick(3.0f);
    EXPECT_TRUE(In.AimPoint.Equals(Panes[2]->Mesh->GetWorldBounds().GetCenter(), 1e-6)) << "the next one";
    Panes[4]->bBroken = true; // too low to count
    Tick(3.1f);
    EXPECT_TRUE(Tick(3.2f).AimPoint.Equals(Panes[2]->Mesh->GetWorldBounds().GetCenter(), 1e-6));
    Panes[2]->bBroken = true;
    Tick(3.3f);
    In = Tick(3.5f);
    EXPECT_TRUE(In.AimPoint.Equals(Look, 1e-6)) << "three broken: look up again";
    Tick(3.65f);
    EXPECT_EQ(CountShot("Run_T_2_SkylightShot"), 1);
    In = Tick(4.f);
    EXPECT_TRUE(In.AimPoint.Equals(Head + Forward * 700.0 + FVector(0.0, 0.0, 180.0), 1e-6)) << "down at the fall";
    Tick(5.1f);
    EXPECT_EQ(CountShot("Run_T_2_SkylightFall"), 1);

    GM->TakeNumber = 2;
    In = Tick(2.9f);
    EXPECT_FALSE(In.bAim) << "take 1 only";
}
