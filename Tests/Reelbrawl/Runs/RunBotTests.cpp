// The run bot: its rules for the draft pick and the planted answer, its process-wide memory, and
// its play of a generated location from the slate through takes and edits.
#include "Runs/RBLAutoPlayAim.h"
#include "Runs/RBLAutoPlayShots.h"
#include "Runs/RBLRunBotMemory.h"
#include "Runs/RBLRunBotRules.h"
#include "Runs/RBLRunWrap.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"
#include "SceneFlow/RBLStatics.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "Core/StringUtil.h"
#include "Locations/RBLLocationPlan.h"
#include "SceneFlow/RBLButton.h"
#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"
#include "Takes/RBLMovieCamera.h"

#include "Physics/PhysicsModule.h"
#include "Render/ScreenshotRequest.h"
#include "World/ProcessStatics.h"
#include "World/StaticMeshComponent.h"

#include "Core/CommandLine.h"
#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <string>
#include <vector>

// The expected buttons are 720 plus the option held between 0 and the last index on offer. Option
// 5 of 3 is held to index 2 and gives 722, and -2 is raised to 0 and gives 720. With an offer of 0
// there is no last index, and the answer is still the first button, 720.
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
    // The expected indices agree with location plus setup plus attempts, taken modulo the number
    // of answers. Location 1, setup 2, attempt 1 gives 4 mod 3 = 1, and 4, 1, 1 gives 6 mod 2 = 0.
    // On an edit-first visit the attempts drop out: 1 and 2 with 5 attempts gives 3 mod 3 = 0,
    // where counting them would give 8 mod 3 = 2. With no answers the result is -1, so a caller
    // has to check before indexing.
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
    // The command line is shared by the whole process, so the text in place before the test is
    // kept and put back at the end. Otherwise the last switch set here would reach whichever test
    // runs next.
    const std::string Before = FCommandLine::Get();
    for (const char* Line : {"-RBLNoShots", "-RBLPerfTest", "-RBLAutoPlay"})
    {
        // Both the pending request and the bot's memory are dropped before each switch. A request
        // left over from one line would otherwise be counted as the result of the next.
        FScreenshotRequest::Reset();
        RBLResetRunBotMemory();
        FCommandLine::Set(Line);
        RBLTakeRunBotScreenshot("Run_L1_S1_1_Slate");
        // The plain autoplay line is the control: it does ask for a picture, which shows that the
        // silence under the other two comes from their switches and not from a bot that asks for
        // nothing.
        EXPECT_EQ(FScreenshotRequest::IsScreenshotRequested(), std::string(Line) == "-RBLAutoPlay") << Line;
    }
    FScreenshotRequest::Reset();
    FCommandLine::Set(Before);
}

// Tests play one scenario after another in one process: the bot's memory goes with each game.
TEST(RunBotRules, TheMemoryIsResetBetweenTests)
{
    // The reference is taken before the reset and read again after it, so the test also requires
    // the memory to be cleared in place rather than swapped for a new object.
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
    // These two fields go back to -1 and not to 0. Both are stored as integers so that -1 can
    // stand apart from a real phase number and from the 0 or 1 of a settled switch.
    EXPECT_EQ(Memory.LastPhase, -1);
    EXPECT_EQ(Memory.bImmortal, -1);
}

namespace
{
// Base for the bot's tests in a running game. Derived fixtures call this MakeOptions and append
// their own switches to its command line, so a switch added here reaches the whole family. The
// strings they append must begin with a space, or the first new switch would run into the last one
// here.
class FRunBotGame : public FGameTestFixture
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        // The seed is fixed so that tests opening L_Generated start from the same request. The
        // immortal switch keeps the lead's hearts filled while the bot plays, and
        // AnImmortalLeadKeepsUpToSixHearts relies on it being set here.
        Options.CommandLine =
            "-RBLAutoPlay -RBLAutoPlayNoQuit -RBLNoLogos -RBLGenSeed=3 -RBLGenDepth=1 -RBLRunBotImmortal";
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }
    ARBLGameMode* GameMode() const { return GetWorld()->GetAuthGameMode<ARBLGameMode>(); }
};

// For tests that need pictures written to disk. They assert bRendering first, because without a
// renderer the files they look for could not appear.
class RunBot : public THeadlessPictures<FRunBotGame, 320, 180>
{
};

// The same game without pictures. A screenshot request stays pending here, and that lets tests
// read back what the bot asked for through AskedShots instead of looking for files.
class RunBotWorld : public FRunBotGame
{
};

// Adds the switches for cars, shut doors and the skylight. Tests of the bot with these switches
// off use RunBotWorld, whose command line lacks them.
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
    // The limit of 400 frames is about 4.4 s at 90 frames a second, well past the expected 1.6 s.
    // A slate that fails to roll therefore ends in the phase check below and not in an endless
    // loop.
    while (GM->Phase == ERBLPhase::Slate && SlateFrames < 400)
    {
        Game().Step(1);
        ++SlateFrames;
    }
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    // At 90 frames a second 1.6 s is 144 frames. The tolerance of 0.03 s allows fewer than 3
    // frames either way, which covers the one frame stepped before the count began.
    EXPECT_NEAR(SlateFrames / 90.0, 1.6, 0.03);
    EXPECT_EQ(GM->TakeNumber, 1);
    // The bot plays the take by itself here, so its length is open. The bound of 200 s of game
    // time keeps a take without an end from hanging the test.
    for (int32_t Frame = 0; Frame < 90 * 200 && GM->Phase == ERBLPhase::Action; ++Frame)
    {
        Game().Step(1);
    }
    ASSERT_NE(GM->Phase, ERBLPhase::Action) << "the take never ended";
    // A wrap shows its menu; a cut goes through the edit into take 2.
    const bool bWrapped = GM->Phase == ERBLPhase::Wrapped;
    // Taking TakeNumber to 2 means the edit has run its stages and rolled again, which gets up to
    // 20 s. A wrapped take has no edit to wait for, so the loop is skipped.
    for (int32_t Frame = 0; Frame < 90 * 20 && !bWrapped && GM->TakeNumber < 2; ++Frame)
    {
        Game().Step(1);
    }
    // The digit after the setup in a shot's name gives the moment of play: 1 the slate, 2 the
    // take, 3 the edit, 4 the wrap menu and 5 the cutting room's timeline. The number at the end
    // of a take or edit shot is the take or the attempt.
    const std::string Prefix = "Run_L1_S1";
    EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Prefix + "_1_Slate")));
    EXPECT_TRUE(FFileUtil::FileExists(RBLAutoPlayShotPath(Prefix + "_2_Take1")));
    if (bWrapped)
    {
        // Attempts are counted in the edit. A first take that wraps has not been through one, so
        // the count is still 0.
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
    // Three pictures at one a frame need at least three frames. Six leave room for the waiting
    // ones to be asked for and written.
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
    // Head is a made-up eye point passed to the bot's methods in place of the pawn's own. The
    // offsets and distances below are measured from it, so the pawn's real position does not enter
    // into them.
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
    // A fresh input is built for each call because RunBotLineOfFire changes it in place, either
    // moving the aim to another fighter or letting go of the trigger. TakeKey tells takes apart,
    // so passing a new one stands for a new take without playing it.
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
    // With another fighter in the clear the shot goes ahead, only at a different man. Holding fire
    // is the fallback for when nobody else can be aimed at.
    EXPECT_TRUE(In.bTrigger);
    EXPECT_TRUE(In.AimPoint.Equals(Other->GetHeadTarget(), 1e-6)) << "the other fighter in the clear";

    Other->bCut = true; // nobody else left
    In = Fire(1);
    EXPECT_FALSE(In.bTrigger) << "held at first";
    EXPECT_TRUE(In.AimPoint.Equals(Target->GetHeadTarget(), 1e-6));
    // The line was first found blocked at 3 s. At 9.9 s that is 6.9 s ago and the trigger is still
    // held; at 10.1 s it is 7.1 s and the bot fires although the bystander is still there.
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
    // The pending request comes first and the queue after it, in the order asked. Queue entries
    // are bare shot names, so they pass through RBLAutoPlayShotPath to get the same file form as
    // the pending one before the base names are compared.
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

// Returns a count and not a yes or no, so that tests can tell a shot asked for once from one asked
// for again on a later tick. The "RBL_" put in front is the prefix the shot's file name carries.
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
    // Opening the map has already let the bot run for a tick. Dropping what it may have asked for
    // leaves only the requests of the ticks below to be counted.
    FScreenshotRequest::Reset();
    RBLGetRunBotMemory().ShotQueue.clear();
    const FVector Head(20000.0, 20000.0, 0.0);
    // This is a reference into the game's plan, so the changes reach the bot. The setup is turned
    // into an atrium whose upper corner lies beyond the actors placed near 20000, 20000.
    FRBLPlanSetup& Setup = GM->Plan.setups[static_cast<size_t>(GM->CurrentSetup)];
    Setup.shape = ERBLSetShape::Atrium;
    Setup.boundsMax = FVector(30000.0, 30000.0, 1000.0);
    ARBLEnemy* Taker = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(600.0, 0.0, 0.0), FRotator::ZeroRotator);
    ARBLEnemy* Hostage = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(620.0, 0.0, 0.0), FRotator::ZeroRotator);
    // She or he stands 240 cm over the head height given to the bot, while the other two are level
    // with it. That makes this the one enemy who can account for the balcony's shot.
    ARBLEnemy* Upstairs = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(900.0, 0.0, 240.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Taker && Hostage && Upstairs);
    Hostage->bCivilian = true;
    GM->Enemies = {Taker, Hostage, Upstairs};
    GM->Phase = ERBLPhase::Action;
    GM->ActionTime = 1.f;
    // Stage 1 is the stage after the take's own shot, in which the bot still looks for a glint.
    // Taking the glint's shot moves it on to 2.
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

    // The hold is built up in parts: the taker's state and the links between the two men come
    // first, and the hostage's own flag later. The tick between them shows that the links alone do
    // not bring the shot.
    Taker->ShieldState = 3;
    Taker->ShieldHostage = Hostage;
    Hostage->HostageTaker = Taker;
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Take), 0) << "the hostage is not marked held yet";
    Hostage->bHeldHostage = true;
    // The 931 is the distance to the offset 900, 0, 240, as the root of 810000 + 57600. Times
    // 0.011 that is about 10.2, so a glint of size 20 is large enough to be shot.
    Upstairs->ScopeGlint->SetWorldScale3D(FVector(0.2)); // 20 > 0.011 x 931
    Upstairs->ScopeGlint->SetHiddenInGame(false);
    // Ticking twice in the same state is what tests the once-a-take rule: a second request would
    // raise the counts to 2.
    Tick();
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield" + Take), 1);
    EXPECT_EQ(CountShot("Run_T_2_Stairs" + Take), 1) << "once a take";
    EXPECT_EQ(CountShot("Run_T_2_Glint" + Take), 1);
    EXPECT_EQ(GM->BotStage, 2);

    // Shield and balcony are remembered by take number, so a new number lets them be shot again.
    // The glint hangs on BotStage, which this test leaves at 2, and so it is not asked for a
    // second time.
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
    // An eye height of 150 means that an offset of -150 puts an actor's origin at height 0. The
    // aim points below are written as offsets from this point too.
    const FVector Head(20000.0, 20000.0, 150.0);
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    // Stage 2 puts the take's own shot and the glint behind the bot, so the requests counted below
    // come from the cars and the door.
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
    // Without this flag the car is passed over as a target, as
    // TheNearestCarInPlayWithinSeventeenMetresIsShot checks.
    Car->bKitBuilt = true;
    GM->SceneActors = {Car};
    FRBLBotInput In = Tick(2.15f); // a pulse: 2.15 modulo 0.42 < 0.14
    ASSERT_TRUE(In.bAim);
    // The car's origin is at 600, 0, -150 from the head. The expected point is thus 15 cm ahead of
    // it, 70 cm to the side and 66 cm up. These are the written-out numbers for RBLRunBotCarPoint;
    // the test of the nearest car reuses the function itself.
    EXPECT_TRUE(In.AimPoint.Equals(Head + FVector(615.0, -70.0, -84.0), 1e-6))
        << In.AimPoint.X << ", " << In.AimPoint.Y << ", " << In.AimPoint.Z;
    EXPECT_TRUE(In.bTrigger);
    EXPECT_FALSE(Tick(2.3f).bTrigger) << "between pulses";
    EXPECT_EQ(CountShot("Run_T_2_CarPass1"), 1);
    Car->bWrecked = true;
    EXPECT_FALSE(Tick(2.4f).bAim) << "a wreck is no target";
    EXPECT_EQ(CountShot("Run_T_2_CarWreck1"), 0) << "0.35 s after the pass at the earliest";
    // The pass was shot at 2.15 s. At 2.4 s only 0.25 s have gone by and the wreck has to wait; at
    // 2.51 s it is 0.36 s, just over the 0.35 s needed.
    Tick(2.51f);
    EXPECT_EQ(CountShot("Run_T_2_CarWreck1"), 1);
    EXPECT_EQ(CountShot("Run_T_2_CarPass1"), 1);

    GM->SceneActors.clear();
    ARBLShutDoor* Shut =
        GetWorld()->SpawnActor<ARBLShutDoor>(Head + FVector(500.0, 300.0, -150.0), FRotator(0.0, 180.0, 0.0));
    ASSERT_TRUE(Shut && Shut->Door);
    Shut->SetupIndex = GM->CurrentSetup;
    // The shut door goes into AllSceneActors, while the car above was put into SceneActors. Tests
    // here keep to that split: cars and barrels in the one list; shut doors, panes and stair
    // pieces in the other.
    GM->AllSceneActors = {Shut};
    // The aim point stands 10 cm off the leaf against its forward vector. The height over it tells
    // the steps apart: 115 cm while the bot looks and 85 cm while it shoots.
    const FVector Ahead = Shut->Door->GetActorLocation() - Shut->Door->GetActorForwardVector() * 10.0;
    In = Tick(3.f);
    EXPECT_TRUE(In.AimPoint.Equals(Ahead + FVector(0.0, 0.0, 115.0), 1e-6)) << "aimed ahead of it first";
    EXPECT_FALSE(In.bTrigger);
    EXPECT_EQ(CountShot("Run_T_2_ShutDoor"), 0);
    // The look began at 3.0 s, so 4.3 s is 1.3 s into it and past the 1.2 s it lasts. The next
    // tick finds the aim lowered to the shooting height.
    Tick(4.3f);
    EXPECT_EQ(CountShot("Run_T_2_ShutDoor"), 1) << "1.2 s on";
    In = Tick(4.4f);
    EXPECT_TRUE(In.AimPoint.Equals(Ahead + FVector(0.0, 0.0, 85.0), 1e-6)) << "then at the door";
    Shut->Door->bBroken = true;
    // This tick is where the bot first sees the broken door, and the look at the result is timed
    // from here. At 5.0 s it is still looking with the trigger off, and by 5.5 s, a second on, the
    // second shot has been asked for.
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
    // The bot takes its bearing for the skylight from the start mark, not from where the pawn
    // happens to look. The panes are therefore laid out along the mark's forward direction.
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
    // The order in this vector differs from the order of distance: 0 is at 650 cm, 1 at 500 cm and
    // a little to the right, 2 at 900, 3 at 1100, and 4 is the low one. The nearest pane is not
    // the first in the list, so a bot that took the first would fail.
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
    // The look point is 800 cm ahead and 500 cm up, higher than the panes at 400 cm. It can thus
    // be told from an aim at a pane.
    const FVector Look = Head + Forward * 800.0 + FVector(0.0, 0.0, 500.0);
    FRBLBotInput In = Tick(1.5f);
    EXPECT_TRUE(In.AimPoint.Equals(Look, 1e-6));
    EXPECT_FALSE(In.bTrigger) << "a look point is not shot at";
    Tick(2.8f);
    EXPECT_EQ(CountShot("Run_T_2_Skylight"), 1);
    In = Tick(2.9f);
    EXPECT_TRUE(In.AimPoint.Equals(Panes[1]->Mesh->GetWorldBounds().GetCenter(), 1e-6)) << "the pane nearest ahead";
    // 2.9 s is 0.38 s into a pulse of 0.42 s, where a pistol's trigger would be off. That it is on
    // here shows the rifle being held down instead of pulsed.
    EXPECT_TRUE(In.bTrigger);
    Panes[1]->bBroken = true;
    Panes[0]->bBroken = true;
    In = Tick(3.0f);
    EXPECT_TRUE(In.AimPoint.Equals(Panes[2]->Mesh->GetWorldBounds().GetCenter(), 1e-6)) << "the next one";
    // Two good panes are broken at this point. If the low one, 200 cm over the head, were counted
    // it would make three, and the bot would turn away from the pane at 900 cm on the next ticks.
    Panes[4]->bBroken = true; // too low to count
    Tick(3.1f);
    EXPECT_TRUE(Tick(3.2f).AimPoint.Equals(Panes[2]->Mesh->GetWorldBounds().GetCenter(), 1e-6));
    Panes[2]->bBroken = true;
    // This tick sees the third counted pane broken and starts the second look up. The steps after
    // it follow on the clock: looking at 3.5 s, the shot by 3.65 s, the lower aim at 4 s and its
    // shot by 5.1 s.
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

namespace
{
// Common ground for tests that place their own targets. Each test calls Empty first, since GM and
// Pawn are null until then, adds actors with the spawn helpers, and calls Tick to see what the bot
// would do at a given second of the take. The helpers register the actors in the game mode's lists
// as well as spawning them.
class RunBotTargets : public FRunBotGame
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = FRunBotGame::MakeOptions();
        Options.CommandLine += " -RBLRunBotShootDoors -RBLRunBotShootStairs";
        return Options;
    }

    // The first setup of a generated location emptied, a pistol in the lead's hand, the take under way.
    void Empty()
    {
        // A failed ASSERT leaves only the function it stands in, and it needs one that returns
        // void. That is why this is a void helper that fills members and does not return them.
        ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
        Game().Step(1);
        GM = GameMode();
        Pawn = RBLGetPlayerPawn(GetWorld());
        ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
        FScreenshotRequest::Reset();
        RBLGetRunBotMemory().ShotQueue.clear();
        // GM->Pickups is not among the lists emptied here. Tests that need the bot to find no
        // pickup clear that list themselves.
        GM->Enemies.clear();
        GM->Entrances.clear();
        GM->SceneActors.clear();
        GM->AllSceneActors.clear();
        GM->Phase = ERBLPhase::Action;
        GM->TakeNumber = 1;
        GM->BotStage = 2;
        Pawn->Hands[0].WeaponKind = ERBLWeapon::None;
        Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    }

    // One call of the take at ActionTime (2.15 s is on a pulse).
    FRBLBotInput Tick(float ActionTime = 2.15f)
    {
        // The time is set directly, so a test can jump ahead or back between calls without playing
        // the seconds between. What the bot remembers of the take carries over from call to call.
        GM->ActionTime = ActionTime;
        FRBLBotInput In;
        EXPECT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
        return In;
    }

    ARBLEnemy* SpawnEnemy(const FVector& Offset)
    {
        ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(Head + Offset, FRotator::ZeroRotator);
        EXPECT_NE(Enemy, nullptr);
        // New fighters go to the end of the list. The order of the calls matters where two men are
        // equally near, because the first in the list is then chosen.
        GM->Enemies.push_back(Enemy);
        return Enemy;
    }

    ARBLEntrance* SpawnEntrance(const FVector& Offset, int32_t Index)
    {
        ARBLEntrance* Entrance = GetWorld()->SpawnActor<ARBLEntrance>(Head + Offset, FRotator(0.0, 180.0, 0.0));
        EXPECT_NE(Entrance, nullptr);
        // This index is what an enemy's CurrentEntrance is matched against, so a man belongs to a
        // door by number and not by where he stands. The setup index makes it a door of the setup
        // being played.
        Entrance->EntranceIndex = Index;
        Entrance->SetupIndex = GM->CurrentSetup;
        GM->Entrances.push_back(Entrance);
        return Entrance;
    }

    ARBLGameMode* GM = nullptr;
    ARBLPlayerPawn* Pawn = nullptr;
    const FVector Head = FVector(20000.0, 20000.0, 150.0);
};
} // namespace

// "RBLRunBotShootDoors": a styled door of the setup with a man waiting behind it is shot 120 cm up,
// just in front of it, unless it is broken, barred or locked.
TEST_F(RunBotTargets, AGunGoesToADoorWithAManWaitingBehindIt)
{
    Empty();
    ARBLEntrance* Entrance = SpawnEntrance(FVector(800.0, 0.0, -150.0), 7);
    ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Entrance->GetActorLocation(), FRotator(0.0, 180.0, 0.0));
    ASSERT_TRUE(Entrance && Door);
    Entrance->Door = Door;
    Door->MotionKind = 1;
    // He stands 400 cm behind the door and is marked as waiting, so he is no target himself. The
    // aim goes to the door on his account.
    ARBLEnemy* Waiting = SpawnEnemy(FVector(1200.0, 0.0, -90.0));
    Waiting->bWaitingToEnter = true;
    Waiting->CurrentEntrance = 7;
    const FVector AtDoor = Door->GetActorLocation() - Door->GetActorForwardVector() * 10.0 + FVector(0.0, 0.0, 120.0);
    FRBLBotInput In = Tick();
    EXPECT_TRUE(In.bAim && In.AimPoint.Equals(AtDoor, 1e-6))
        << In.AimPoint.X << ", " << In.AimPoint.Y << ", " << In.AimPoint.Z;
    EXPECT_TRUE(In.bTrigger);
    EXPECT_FALSE(Tick(2.3f).bTrigger) << "a pistol between pulses";

    struct FCase
    {
        const char* What;
        std::function<void()> Change;
        std::function<void()> Undo;
    };
    // Each case breaks one condition and then puts it back, so a case cannot lean on the one
    // before it. A man running in along his path does not count for a door, although the same flag
    // does count for a stairwell.
    const FCase Cases[] = {
        {"a broken door", [&] { Door->bBroken = true; }, [&] { Door->bBroken = false; }},
        {"a barred entrance", [&] { Entrance->bBarred = true; }, [&] { Entrance->bBarred = false; }},
        {"a locked door", [&] { Entrance->bDoorLocked = true; }, [&] { Entrance->bDoorLocked = false; }},
        {"an unstyled door", [&] { Door->MotionKind = 0; }, [&] { Door->MotionKind = 1; }},
        {"another setup's", [&] { Entrance->SetupIndex += 1; }, [&] { Entrance->SetupIndex -= 1; }},
        {"nobody waiting", [&] { Waiting->bWaitingToEnter = false; }, [&] { Waiting->bWaitingToEnter = true; }},
        {"a man running in", [&] { Waiting->bWaitingToEnter = false, Waiting->bFollowingPath = true; },
         [&] { Waiting->bWaitingToEnter = true, Waiting->bFollowingPath = false; }},
        {"a dead man", [&] { Waiting->bAlive = false; }, [&] { Waiting->bAlive = true; }},
        {"a cut man", [&] { Waiting->bCut = true; }, [&] { Waiting->bCut = false; }},
        {"a man at another door", [&] { Waiting->CurrentEntrance = 6; }, [&] { Waiting->CurrentEntrance = 7; }},
        {"no door", [&] { Entrance->Door = nullptr; }, [&] { Entrance->Door = Door; }},
    };
    for (const FCase& Case : Cases)
    {
        Case.Change();
        // The check is that the aim has left the door, not that there is no aim. Once the man no
        // longer waits he can become a target himself, and the bot then rightly aims at him.
        EXPECT_FALSE(Tick().AimPoint.Equals(AtDoor, 1e-6)) << Case.What;
        Case.Undo();
        EXPECT_TRUE(Tick().AimPoint.Equals(AtDoor, 1e-6)) << "back after " << Case.What;
    }
}

// "RBLRunBotShootStairs": the stair piece at the foot of a stairwell someone is still waiting at or
// coming down is shot at its middle, before any door; a broken or untagged piece is not.
TEST_F(RunBotTargets, AGunGoesToTheStairsOfAStairwellInUse)
{
    Empty();
    ARBLEntrance* Stairwell = SpawnEntrance(FVector(900.0, 300.0, -150.0), 3);
    ASSERT_NE(Stairwell, nullptr);
    // Written in lower case here and with a capital in other stair tests: the kind is matched
    // whatever its case.
    Stairwell->Kind = "stairs";
    const FVector Foot = Stairwell->GetPointAhead(-80.f) + FVector(0.0, 0.0, 30.0);
    ARBLProp* Flight = GetWorld()->SpawnActor<ARBLProp>(Foot + FVector(0.0, 0.0, 40.0), FRotator::ZeroRotator);
    // This piece carries the same tag and comes first in the list, but stands 400 cm from the
    // foot. The bot has to choose by position to get the right one.
    ARBLProp* Elsewhere = GetWorld()->SpawnActor<ARBLProp>(Foot + FVector(400.0, 0.0, 0.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Flight && Elsewhere && Flight->Mesh);
    for (ARBLProp* Piece : {Elsewhere, Flight})
    {
        Piece->Tags.push_back(FName("RBL_Stairs"));
        GM->AllSceneActors.push_back(Piece);
    }
    ARBLEnemy* Coming = SpawnEnemy(FVector(1300.0, 300.0, 200.0));
    Coming->CurrentEntrance = 3;
    Coming->bFollowingPath = true;
    Coming->bWaitingToEnter = true; // not a fighter yet
    const FVector Middle = Flight->Mesh->GetWorldBounds().GetCenter();
    FRBLBotInput In = Tick();
    EXPECT_TRUE(In.bAim && In.AimPoint.Equals(Middle, 1e-6))
        << In.AimPoint.X << ", " << In.AimPoint.Y << ", " << In.AimPoint.Z;
    EXPECT_TRUE(In.bTrigger);
    Coming->bWaitingToEnter = false;
    // Out of the fight he is no target himself, so the aim can only come from the stairs. It also
    // lets the next check ask for no aim at all once he stops moving along his path.
    Coming->bOutOfFight = true;
    EXPECT_TRUE(Tick().AimPoint.Equals(Middle, 1e-6)) << "coming down counts";
    Coming->bFollowingPath = false;
    EXPECT_FALSE(Tick().bAim) << "nobody left on the stairs";
    Coming->bFollowingPath = true;

    // Before a door of the same setup with a man behind it.
    ARBLEntrance* Entrance = SpawnEntrance(FVector(800.0, -300.0, -150.0), 4);
    ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Entrance->GetActorLocation(), FRotator(0.0, 180.0, 0.0));
    ASSERT_NE(Door, nullptr);
    Entrance->Door = Door;
    Door->MotionKind = 1;
    ARBLEnemy* Waiting = SpawnEnemy(FVector(1200.0, -300.0, -90.0));
    Waiting->bWaitingToEnter = true;
    Waiting->CurrentEntrance = 4;
    EXPECT_TRUE(Tick().AimPoint.Equals(Middle, 1e-6)) << "the stairs first";

    Flight->bBroken = true;
    EXPECT_FALSE(Tick().AimPoint.Equals(Middle, 1e-6)) << "a broken flight";
    Flight->bBroken = false;
    Flight->Tags.clear();
    EXPECT_FALSE(Tick().AimPoint.Equals(Middle, 1e-6)) << "not a stair piece";
    Flight->Tags.push_back(FName("RBL_Stairs"));
    Stairwell->Kind = "Gangway";
    EXPECT_FALSE(Tick().AimPoint.Equals(Middle, 1e-6)) << "not a stairwell";
    Stairwell->Kind = "Stairs";
    Stairwell->SetupIndex += 1;
    EXPECT_FALSE(Tick().AimPoint.Equals(Middle, 1e-6)) << "another setup's";
    Stairwell->SetupIndex -= 1;
    // At 150 cm over the foot the piece is beyond the 60 cm allowed in height, though it is still
    // tagged, whole and part of the stairwell's setup.
    Flight->SetActorLocation(Foot + FVector(0.0, 0.0, 150.0));
    EXPECT_FALSE(Tick().AimPoint.Equals(Flight->Mesh->GetWorldBounds().GetCenter(), 1e-6)) << "off the foot";
}

// A barrel is shot (20 cm over its base) when a fighter stands within 0.8 of its blast and the lead
// outside 0.7 of it; otherwise the fighter himself.
TEST_F(RunBotTargets, ABarrelIsShotWhenItTakesAFighterAndSparesTheLead)
{
    Empty();
    ARBLBarrel* Barrel = GetWorld()->SpawnActor<ARBLBarrel>(Head + FVector(800.0, 0.0, -150.0), FRotator::ZeroRotator);
    ASSERT_NE(Barrel, nullptr);
    Barrel->SetCut(false); // barrels begin cut until placed in a take
    Barrel->BlastRadius = 400.f;
    GM->SceneActors = {Barrel};
    // The limit for the fighter is 0.8 of 400, or 320 cm, measured from the barrel. At 310 cm he
    // is inside it, and at 330 cm further down the bot goes back to his head.
    ARBLEnemy* Fighter = SpawnEnemy(FVector(800.0 + 310.0, 0.0, -150.0)); // 310 < 0.8 x 400
    const FVector AtBarrel = Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0);
    FRBLBotInput In = Tick();
    EXPECT_TRUE(In.AimPoint.Equals(AtBarrel, 1e-6)) << In.AimPoint.X << ", " << In.AimPoint.Y << ", " << In.AimPoint.Z;
    EXPECT_TRUE(In.bTrigger);
    Fighter->SetActorLocation(Barrel->GetActorLocation() + FVector(330.0, 0.0, 0.0));
    EXPECT_TRUE(Tick().AimPoint.Equals(Fighter->GetHeadTarget(), 1e-6)) << "330 cm is out of the blast";
    Fighter->SetActorLocation(Barrel->GetActorLocation() + FVector(310.0, 0.0, 0.0));
    Fighter->bWaitingToEnter = true;
    EXPECT_FALSE(Tick().AimPoint.Equals(AtBarrel, 1e-6)) << "a man not yet in";
    Fighter->bWaitingToEnter = false;
    Barrel->SetActorLocation(Head + FVector(270.0, 0.0, -50.0)); // 275 < 0.7 x 400
    // He is put 200 cm from the barrel, well inside 320, so that the lead's distance alone decides
    // this case. After the barrel moves 20 cm away from the lead he is still 180 cm from it.
    Fighter->SetActorLocation(Barrel->GetActorLocation() + FVector(200.0, 0.0, 0.0));
    EXPECT_TRUE(Tick().AimPoint.Equals(Fighter->GetHeadTarget(), 1e-6)) << "too near the lead";
    Barrel->SetActorLocation(Head + FVector(290.0, 0.0, -50.0)); // 294 > 280
    EXPECT_TRUE(Tick().AimPoint.Equals(Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0), 1e-6));
    Barrel->bExploded = true;
    EXPECT_TRUE(Tick().AimPoint.Equals(Fighter->GetHeadTarget(), 1e-6)) << "spent";
}

// A take that runs on past four times its film and a minute ends the bot's play of the run.
TEST_F(RunBotTargets, ATakeThatNeverEndsStopsTheBot)
{
    Empty();
    // Four times 10 s and a minute make a limit of 100 s. Exactly 100 s is still allowed, and
    // 100.01 s is over it.
    GM->FilmSeconds = 10.f;
    GM->bAutoPlay = true;
    Tick(100.f);
    EXPECT_TRUE(GM->bAutoPlay);
    // The call is made without Tick because Tick expects RunBotAction to return true. Here it must
    // return false and switch bAutoPlay off as well.
    FRBLBotInput In;
    GM->ActionTime = 100.01f;
    EXPECT_FALSE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
    EXPECT_FALSE(GM->bAutoPlay);
}

namespace
{
// Drives the whole bot, not just its play of a take: RunBot chooses what to do from the phase, the
// stage and the timer, and Step sets all three for one call. A test can thus check the two sides
// of a time limit without playing up to it.
class RunBotSteps : public RunBotTargets
{
protected:
    // One tick of the bot in Phase at Timer seconds into its stage; the screenshots it asked for.
    std::vector<std::string> Step(ERBLPhase Phase, int32_t Stage, float Timer)
    {
        FScreenshotRequest::Reset();
        RBLGetRunBotMemory().ShotQueue.clear();
        GM->Phase = Phase;
        // The remembered phase is set to the one under test so that the call counts as a later
        // tick of that phase, not the first one after a change. The stage and timer given to Step
        // then stand as they are.
        RBLGetRunBotMemory().LastPhase = static_cast<int32_t>(Phase);
        GM->BotStage = Stage;
        GM->BotTimer = Timer;
        // No time passes in the call, so the timer compared by the bot is exactly the one given.
        // Tests rely on this to tell 0.9 from 0.91.
        GM->RunBot(Pawn, 0.f);
        std::vector<std::string> Names = AskedShots();
        for (std::string& Name : Names)
        {
            // Cuts off the four characters of "RBL_", so tests can write the names as the bot
            // gives them.
            Name = Name.substr(4);
        }
        return Names;
    }
    using FShots = std::vector<std::string>;
};
} // namespace

// The slate: its shot after 0.9 s, the take rolled after 1.6 s.
TEST_F(RunBotSteps, TheSlateIsShotAndRollsTheTake)
{
    Empty();
    struct FCase
    {
        int32_t Stage;
        float Timer;
        bool bShot;
        int32_t StageAfter;
        bool bRolled;
    };
    // The limits are strict: 0.9 s and 1.6 s themselves do nothing yet. The shot belongs to stage
    // 0 and moves the bot to 1, which is why stage 2 at 0.91 s asks for none, and the roll leaves
    // the stage as it is.
    const FCase Cases[] = {
        {0, 0.9f, false, 0, false}, {0, 0.91f, true, 1, false}, {2, 0.91f, false, 2, false},
        {1, 1.6f, false, 1, false}, {1, 1.61f, false, 1, true},
    };
    for (const FCase& Case : Cases)
    {
        const FShots Shots = Step(ERBLPhase::Slate, Case.Stage, Case.Timer);
        EXPECT_EQ(Shots, Case.bShot ? FShots{"Run_L1_S1_1_Slate"} : FShots{}) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->BotStage, Case.StageAfter) << Case.Stage << " at " << Case.Timer;
        EXPECT_EQ(GM->Phase == ERBLPhase::Action, Case.bRolled) << Case.Stage << " at " << Case.Timer;
    }
}

// The edit: after 0.6 s the attempt is counted (not on an edit-first visit), the scene reset and
// the answer applied, and from the second attempt the pieces that killed the lead are cut; its shot
// after 1.4 s; after 2.2 s the next take rolls. A seventh attempt ends the bot.
TEST_F(RunBotSteps, TheEditCountsTheAttemptCutsTheKillersAndRollsTheTake)
{
    Empty();
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    // Several edits are made in this test, each able to cut a piece, so the allowance is set well
    // above what they can use.
    GM->MaxEdits = 20;
    ARBLEnemy* Killer = SpawnEnemy(FVector(600.0, 0.0, -150.0));
    Killer->bCuttable = true;
    GM->SceneActors = {Killer};
    GM->LastKiller = Killer;
    const FVector Forward = GM->StartMark.GetRotation().GetForwardVector();

    GM->BotAttempts = 0;
    // A name left over from an earlier setup. With no attempts counted yet, the first edit has to
    // clear the list before it adds the man who killed the lead this time.
    Bot.KillerNames = {"Someone"};
    // At exactly 0.6 s nothing is counted, but the lead's aim is already scripted. The aim is set
    // from the start of the edit and does not wait for the stage's work.
    EXPECT_TRUE(Step(ERBLPhase::Edit, 0, 0.6f).empty());
    EXPECT_EQ(GM->BotAttempts, 0);
    EXPECT_EQ(GM->BotStage, 0);
    ASSERT_TRUE(Pawn->bScriptedAim);
    EXPECT_TRUE(Pawn->ScriptedAimPoint.Equals(RBLEditScriptAim(*Pawn, Pawn->GetHeadLocation(), Forward), 1e-6));
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_EQ(GM->BotAttempts, 1);
    EXPECT_EQ(GM->BotStage, 1);
    EXPECT_EQ(Bot.KillerNames, std::vector<std::string>{Killer->GetName()}) << "a new setup's killers";
    EXPECT_FALSE(Killer->bCut) << "the first attempt cuts nobody";

    Bot.bEditFirst = true;
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_EQ(GM->BotAttempts, 1) << "an edit-first visit is no attempt";
    EXPECT_FALSE(Bot.bEditFirst);
    // The killer is noted on this visit too, even though it is no attempt. The same man is now in
    // the list twice, so the code that cuts by this list has to cope with repeated names.
    EXPECT_EQ(Bot.KillerNames.size(), 2u);

    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_EQ(GM->BotAttempts, 2);
    EXPECT_TRUE(Killer->bCut) << "the second attempt cuts the killer";
    // He is found in the list again on the third attempt. The check makes sure that a second cut
    // does not bring him back.
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_TRUE(Killer->bCut) << "and leaves him cut";

    EXPECT_TRUE(Step(ERBLPhase::Edit, 1, 1.4f).empty());
    // The number in the name is the count of attempts, which stands at 3: one from the first edit,
    // none from the edit-first visit, and two from the calls after it.
    EXPECT_EQ(Step(ERBLPhase::Edit, 1, 1.41f), FShots{"Run_L1_S1_3_Edit3"});
    EXPECT_EQ(GM->BotStage, 2);
    EXPECT_TRUE(Step(ERBLPhase::Edit, 3, 1.41f).empty());
    Step(ERBLPhase::Edit, 2, 2.2f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit);
    Step(ERBLPhase::Edit, 2, 2.21f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action) << "no doors to tour: the take rolls";
    Step(ERBLPhase::Edit, 3, 2.21f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit) << "the take rolls from its stage only";

    GM->bAutoPlay = true;
    // The next edit raises this to 6, which the bot still plays. The one after makes 7 and
    // switches it off.
    GM->BotAttempts = 5;
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_TRUE(GM->bAutoPlay) << "six attempts";
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_FALSE(GM->bAutoPlay) << "the seventh ends the bot";
}

// "RBLRunBotHoldEdit=": the edit looks at each of the setup's doors in turn from 2.2 s, turning the
// lead on the spot, one shot a door, and rolls the take after the last.
TEST_F(RunBotSteps, TheEditToursTheSetupsDoors)
{
    Empty();
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    // The first door is shown from 2.2 s and each lasts 1.5 s, so the second begins at 3.7 s. With
    // two doors to show the tour ends at 2.2 + 2 x 1.5 = 5.2 s, and the times below lie just past
    // these points.
    Bot.HoldEditSeconds = 1.5f;
    ARBLEntrance* Left = SpawnEntrance(FVector(0.0, 900.0, -150.0), 1);
    ARBLEntrance* Other = SpawnEntrance(FVector(900.0, 0.0, -150.0), 2);
    ARBLEntrance* Right = SpawnEntrance(FVector(0.0, -900.0, -150.0), 3);
    ASSERT_TRUE(Left && Other && Right);
    Other->SetupIndex += 1;
    // A gone entrance is put at the front of the list. It must be passed over without using up a
    // number, or the first shot would not be named Door1.
    GM->Entrances.insert(GM->Entrances.begin(), TWeakObjectPtr<ARBLEntrance>());
    // From here on Head is the pawn's real head and hides the fixture's made-up point, around
    // which the doors were placed above. The bot turns the pawn itself in this test, so its true
    // position counts.
    const FVector Head = Pawn->GetHeadLocation();
    const FVector Forward = GM->StartMark.GetRotation().GetForwardVector();
    // Gives the angle left between the lead's view and the direction of a door's readout, brought
    // into the range of half a turn either way. Near 0 means that he faces it.
    const auto Facing = [&](const ARBLEntrance& Entrance)
    {
        const FVector Way = Entrance.GetReadoutTop() - Pawn->GetHeadLocation();
        return FMath::UnwindDegrees(static_cast<float>(FMath::RadiansToDegrees(std::atan2(Way.Y, Way.X))) -
                                    Pawn->GetViewYaw());
    };
    EXPECT_EQ(Step(ERBLPhase::Edit, 2, 2.21f), FShots{"Run_L1_S1_3_Door1"});
    EXPECT_NEAR(Facing(*Left), 0.f, 0.01f);
    EXPECT_TRUE(Pawn->GetHeadLocation().Equals(Head, 1e-6)) << "turned on the spot";
    // The hands stay aimed at a point near the mark, 25 cm ahead and 150 cm down, while the view
    // turns to the doors. The aim does not follow the tour.
    EXPECT_TRUE(Pawn->ScriptedAimPoint.Equals(Head + Forward * 25.0 + FVector(0.0, 0.0, -150.0), 1e-6));
    EXPECT_TRUE(Step(ERBLPhase::Edit, 2, 3.6f).empty()) << "once a door";
    EXPECT_EQ(Step(ERBLPhase::Edit, 2, 3.71f), FShots{"Run_L1_S1_3_Door2"});
    EXPECT_NEAR(Facing(*Right), 0.f, 0.01f) << "the other setup's door is left out";
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit);
    Step(ERBLPhase::Edit, 2, 5.21f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action);
    // Back at -1, the tour is marked as not running, so a later edit can start again from its
    // first door.
    EXPECT_EQ(Bot.DoorTourIndex, -1);
}

// The wrap menu: nothing before 2.2 s or while a press or a level is pending; its shot, then NEXT
// SETUP; the run's end ends the bot.
TEST_F(RunBotSteps, TheWrapMenuIsShotAndGoesOn)
{
    Empty();
    GM->bWrapMenuShown = true;
    GM->PressCooldownTime = 0.f;
    GM->PendingPress = 0;
    GM->PendingLevel.clear();
    GM->RunWrapState = static_cast<int32_t>(ERBLRunWrap::SetupComplete);
    const std::string Shot = "Run_L1_S1_4_Wrap_Stage" + std::to_string(GM->RunWrapState);
    EXPECT_TRUE(Step(ERBLPhase::Wrapped, 0, 2.19f).empty());
    // Here 2.2 s itself is enough, unlike the strict limits of the slate and the edit.
    EXPECT_EQ(Step(ERBLPhase::Wrapped, 0, 2.2f), FShots{Shot});
    EXPECT_EQ(GM->BotStage, 1);
    // The timer is set back to 1.6 s after the shot. The press waits for 2.2 s again, which puts
    // 0.6 s between the two, so the menu is still up when its picture is taken.
    EXPECT_EQ(GM->BotTimer, 1.6f);
    EXPECT_EQ(GM->PendingPress, 0);
    struct FCase
    {
        const char* What;
        std::function<void()> Change;
        std::function<void()> Undo;
    };
    // Each of these keeps the bot from its shot even at 3 s, well past the limit. The stage must
    // stay at 0 as well, or the shot would be skipped once the obstacle is gone.
    const FCase Cases[] = {
        {"no wrap menu", [&] { GM->bWrapMenuShown = false; }, [&] { GM->bWrapMenuShown = true; }},
        {"a press cooling down", [&] { GM->PressCooldownTime = 1e9f; }, [&] { GM->PressCooldownTime = 0.f; }},
        {"a level pending", [&] { GM->PendingLevel = "/Game/Maps/L_X"; }, [&] { GM->PendingLevel.clear(); }},
    };
    for (const FCase& Case : Cases)
    {
        Case.Change();
        EXPECT_TRUE(Step(ERBLPhase::Wrapped, 0, 3.f).empty()) << Case.What;
        EXPECT_EQ(GM->BotStage, 0) << Case.What;
        Case.Undo();
    }
    // A press already waiting to be handled must not be overwritten by the bot's own, so the
    // number put here has to come through unchanged.
    GM->PendingPress = 5;
    Step(ERBLPhase::Wrapped, 1, 3.f);
    EXPECT_EQ(GM->PendingPress, 5) << "a press pending";
    GM->PendingPress = 0;
    Step(ERBLPhase::Wrapped, 1, 2.2f);
    EXPECT_EQ(GM->PendingPress, 710) << "NEXT SETUP";

    GM->PendingPress = 0;
    GM->bAutoPlay = true;
    // With the run over there is no next setup to press for. The same stage and time that pressed
    // NEXT SETUP above now switch the bot off.
    GM->RunWrapState = static_cast<int32_t>(ERBLRunWrap::RunOver);
    Step(ERBLPhase::Wrapped, 1, 2.2f);
    EXPECT_FALSE(GM->bAutoPlay);
}

// The take's shot after 2.2 s; presses pulse 0.14 s in every 0.42 s.
TEST_F(RunBotTargets, TheTakeIsShotAfterTwoSecondsAndPressesPulse)
{
    Empty();
    GM->BotStage = 0;
    Tick(2.2f);
    EXPECT_EQ(CountShot("Run_T_2_Take1"), 0);
    EXPECT_EQ(GM->BotStage, 0);
    Tick(2.21f);
    EXPECT_EQ(CountShot("Run_T_2_Take1"), 1);
    EXPECT_EQ(GM->BotStage, 1);
    Tick(2.3f);
    EXPECT_EQ(CountShot("Run_T_2_Take1"), 1) << "once";

    ARBLEnemy* Enemy = SpawnEnemy(FVector(900.0, 0.0, -150.0));
    ASSERT_NE(Enemy, nullptr);
    struct FCase
    {
        float ActionTime;
        bool bTrigger;
    };
    // Eight pulses of 0.42 s end at 3.36 s, where the ninth begins. 3.49 s is 0.13 s into it and
    // on, 3.5 s is 0.14 s and already off, 3.77 s is 0.41 s and still off, and 3.79 s is in the
    // next one.
    for (const FCase& Case :
         {FCase{3.36f, true}, FCase{3.49f, true}, FCase{3.5f, false}, FCase{3.77f, false}, FCase{3.79f, true}})
    {
        const FRBLBotInput In = Tick(Case.ActionTime);
        EXPECT_TRUE(In.AimPoint.Equals(Enemy->GetHeadTarget(), 1e-6));
        EXPECT_EQ(In.bTrigger, Case.bTrigger) << Case.ActionTime;
    }
}

// Empty-handed: the best gun within 290 cm is reached for (a sniper's rifle first against hard
// targets: a boss, armour, or a man over 40 m off), else the last katana or the first bat; a man
// within 170 cm is hit; with a brawler about the bot waits 40 s for him; with nothing to do it calls
// CUT after 5 s.
TEST_F(RunBotTargets, EmptyHandsReachForTheBestGunOrABladeOrFight)
{
    Empty();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    const auto Item = [&](ERBLWeapon Kind, const FVector& Offset)
    {
        ARBLWeaponPickup* Pickup = GetWorld()->SpawnActor<ARBLWeaponPickup>(Head + Offset, FRotator::ZeroRotator);
        EXPECT_NE(Pickup, nullptr);
        Pickup->WeaponType = Kind;
        Pickup->SetCut(false); // pickups begin cut until placed in a take
        GM->Pickups.push_back(Pickup);
        return Pickup;
    };
    const auto Aimed = [](const FRBLBotInput& In, const ARBLWeaponPickup* Pickup)
    { return In.bAim && In.AimPoint.Equals(Pickup->GetItemLocation(), 1e-6); };

    // At 295 cm this rifle is just out of the 290 cm reach, and the pistol placed later at 285 cm
    // is just inside it. The pistol is chosen although a rifle ranks higher, because reach is
    // decided first.
    ARBLWeaponPickup* Far = Item(ERBLWeapon::Rifle, FVector(295.0, 0.0, 0.0));
    EXPECT_TRUE(Tick(6.f).bStart) << "out of reach: nothing to do after 5 s";
    EXPECT_FALSE(Tick(5.f).bStart);
    ARBLWeaponPickup* Pistol = Item(ERBLWeapon::Pistol, FVector(285.0, 0.0, 0.0));
    FRBLBotInput In = Tick(2.15f);
    EXPECT_TRUE(Aimed(In, Pistol));
    EXPECT_TRUE(In.bGrip);
    EXPECT_FALSE(In.bStart);
    EXPECT_FALSE(Tick(2.3f).bGrip) << "between pulses";
    // 0.5 s is 0.08 s into a pulse, so the pulse is not what holds the grip back. It is the limit
    // of 0.5 s, which 0.51 s has passed.
    EXPECT_FALSE(Tick(0.5f).bGrip) << "not before 0.5 s";
    EXPECT_TRUE(Tick(0.51f).bGrip);
    ARBLWeaponPickup* Rifle = Item(ERBLWeapon::Rifle, FVector(0.0, 200.0, 0.0));
    // The sniper's rifle lies as far away as the other rifle, on the opposite side. Distance
    // cannot decide between them, so a change of aim comes from the targets alone.
    ARBLWeaponPickup* Sniper = Item(ERBLWeapon::Sniper, FVector(0.0, -200.0, 0.0));
    EXPECT_TRUE(Aimed(Tick(), Rifle)) << "the better gun";
    ARBLEnemy* Enemy = SpawnEnemy(FVector(3990.0, 0.0, -150.0));
    EXPECT_TRUE(Aimed(Tick(), Rifle)) << "a man under 40 m";
    Enemy->SetActorLocation(Head + FVector(4010.0, 0.0, -150.0));
    EXPECT_TRUE(Aimed(Tick(), Sniper)) << "a man over 40 m";
    Enemy->SetActorLocation(Head + FVector(900.0, 0.0, -150.0));
    Enemy->bArmored = true;
    EXPECT_TRUE(Aimed(Tick(), Sniper)) << "armour";
    Enemy->bArmored = false;
    Enemy->bBoss = true;
    EXPECT_TRUE(Aimed(Tick(), Sniper)) << "a boss";
    Enemy->bBoss = false;
    (void)Far;

    // No gun: the last katana, else the first bat; one already in hand is kept.
    GM->Pickups.clear();
    ARBLWeaponPickup* Bat = Item(ERBLWeapon::Bat, FVector(100.0, 100.0, 0.0));
    // The two bats are equally far from the head, and so are the two katanas below. Their place in
    // the list is what decides: the first for bats and the last for katanas.
    Item(ERBLWeapon::Bat, FVector(100.0, -100.0, 0.0));
    EXPECT_TRUE(Aimed(Tick(), Bat)) << "the first bat";
    Item(ERBLWeapon::Katana, FVector(150.0, 100.0, 0.0));
    ARBLWeaponPickup* Katana = Item(ERBLWeapon::Katana, FVector(150.0, -100.0, 0.0));
    EXPECT_TRUE(Aimed(Tick(), Katana)) << "the last katana";
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Katana;
    EXPECT_FALSE(Tick().bAim) << "a blade in hand: the man is 9 m off";
    EXPECT_EQ(Pawn->Hands[1].WeaponKind, ERBLWeapon::Katana) << "and kept";

    // A man close by is hit after 0.6 s, on the pulse.
    Enemy->SetActorLocation(Head + FVector(160.0, 40.0, -150.0));
    In = Tick(2.15f);
    EXPECT_TRUE(In.AimPoint.Equals(Enemy->GetActorLocation() + FVector(0.0, 0.0, 35.0), 1e-6));
    EXPECT_TRUE(In.bTrigger);
    EXPECT_FALSE(Tick(2.3f).bTrigger);
    EXPECT_FALSE(Tick(0.6f).bTrigger) << "not before 0.6 s";
    // The flat distance is now about 170.3 cm, just beyond reach. The bot has to stop aiming at
    // his body.
    Enemy->SetActorLocation(Head + FVector(170.0, 10.0, -150.0));
    EXPECT_FALSE(Tick().AimPoint.Equals(Enemy->GetActorLocation() + FVector(0.0, 0.0, 35.0), 1e-6))
        << "170 cm is not close";

    // A brawler about: the bot looks at its target and waits for him 40 s from its last engagement.
    GM->Pickups.clear();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    Enemy->SetActorLocation(Head + FVector(900.0, 0.0, -150.0));
    Enemy->bCloseCombat = true;
    // The first tick of the new take, at 10 s, counts as an engagement. The wait of 40 s then ends
    // at 50 s, so 49.99 s still waits and 50.01 s calls CUT, long after the 5 s that apply with no
    // brawler about.
    GM->TakeNumber = 2; // a new take engages afresh
    In = Tick(10.f);
    EXPECT_TRUE(In.AimPoint.Equals(Enemy->GetHeadTarget(), 1e-6));
    EXPECT_FALSE(In.bStart);
    EXPECT_FALSE(Tick(49.99f).bStart);
    EXPECT_TRUE(Tick(50.01f).bStart) << "40 s without him";
}

// The target with a gun: the nearest fighter wherever he stands in the list, of two as near the
// first; gone entries are passed over.
TEST_F(RunBotTargets, AGunGoesToTheNearestFighter)
{
    Empty();
    GM->Enemies.push_back(TWeakObjectPtr<ARBLEnemy>());
    ARBLEnemy* Far = SpawnEnemy(FVector(900.0, 0.0, -150.0));
    ARBLEnemy* Near = SpawnEnemy(FVector(0.0, 500.0, -150.0));
    ASSERT_TRUE(Far && Near);
    EXPECT_TRUE(Tick().AimPoint.Equals(Near->GetHeadTarget(), 1e-6));
    // Both men are now equally far from the head. A strict comparison keeps the first one found,
    // and here that is the man who was passed over a moment ago.
    Near->SetActorLocation(Head + FVector(0.0, 900.0, -150.0));
    EXPECT_TRUE(Tick().AimPoint.Equals(Far->GetHeadTarget(), 1e-6)) << "as near: the first";
}

// Hard targets are judged over every fighter: one armoured man among plain ones is enough; a man
// at exactly 40 m is not hard yet.
TEST_F(RunBotTargets, OneHardTargetAmongManyCallsForTheSniperRifle)
{
    Empty();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    ARBLWeaponPickup* Rifle =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head + FVector(0.0, 200.0, 0.0), FRotator::ZeroRotator);
    ARBLWeaponPickup* Sniper =
        GetWorld()->SpawnActor<ARBLWeaponPickup>(Head + FVector(0.0, -200.0, 0.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Rifle && Sniper);
    Rifle->WeaponType = ERBLWeapon::Rifle;
    Sniper->WeaponType = ERBLWeapon::Sniper;
    for (ARBLWeaponPickup* Item : {Rifle, Sniper})
    {
        Item->SetCut(false);
        GM->Pickups.push_back(Item);
    }
    // The armoured man comes first and the plain one last. A loop that kept just its last man's
    // result would lose the armour and reach for the rifle.
    ARBLEnemy* Armoured = SpawnEnemy(FVector(900.0, 0.0, -150.0));
    ARBLEnemy* Plain = SpawnEnemy(FVector(4000.0, 0.0, 0.0)); // 40 m exactly
    ASSERT_TRUE(Armoured && Plain);
    Armoured->bArmored = true;
    FRBLBotInput In = Tick();
    EXPECT_TRUE(In.AimPoint.Equals(Sniper->GetItemLocation(), 1e-6)) << "the armoured man first in the list";
    Armoured->bArmored = false;
    In = Tick();
    EXPECT_TRUE(In.AimPoint.Equals(Rifle->GetItemLocation(), 1e-6)) << "40 m is not over 40 m";
}

// "RBLRunBotImmortal": the lead's hearts are kept full, at most six.
TEST_F(RunBotTargets, AnImmortalLeadKeepsUpToSixHearts)
{
    Empty();
    struct FCase
    {
        int32_t MaxHealth;
        int32_t Kept;
    };
    // The bot brings the maximum itself into the range 1 to 6 and then fills the hearts up to it.
    // 10 becomes 6, 3 stays 3, and 0 becomes 1, so the lead is left with at least one heart even
    // when his maximum was none.
    for (const FCase& Case : {FCase{10, 6}, FCase{6, 6}, FCase{3, 3}, FCase{0, 1}})
    {
        Pawn->MaxHealth = Case.MaxHealth;
        Pawn->HeartsLeft = 0;
        Tick();
        EXPECT_EQ(Pawn->MaxHealth, Case.Kept) << Case.MaxHealth;
        EXPECT_EQ(Pawn->HeartsLeft, Case.Kept) << Case.MaxHealth;
    }
}

// The shield's shot needs a taker holding (state 3) a hostage held by him; the glint's needs its
// mesh shown. Gone fighters, hostages and glints are passed over.
TEST_F(RunBotTargets, TheShieldAndGlintShotsNeedTheirWholeState)
{
    Empty();
    GM->BotStage = 1;
    GM->Enemies.push_back(TWeakObjectPtr<ARBLEnemy>());
    ARBLEnemy* Taker = SpawnEnemy(FVector(600.0, 0.0, -150.0));
    ARBLEnemy* Hostage = SpawnEnemy(FVector(620.0, 0.0, -150.0));
    ASSERT_TRUE(Taker && Hostage && Taker->ScopeGlint);
    // A civilian is not a fighter, so the hostage is neither a target nor a candidate for the
    // taker's part in the shot.
    Hostage->bCivilian = true;
    Taker->ShieldState = 3; // no hostage
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield1"), 0);
    Taker->ShieldHostage = Hostage;
    Hostage->HostageTaker = Taker;
    Hostage->bHeldHostage = true;
    // Hostage, taker and flag are now all in place, and the state alone is one short. The shot
    // must wait for state 3 and not go by the links.
    Taker->ShieldState = 2;
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield1"), 0) << "still seizing him";
    Taker->ShieldState = 3;
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Shield1"), 1);

    // The size is not what holds this shot back: at about 618 cm the limit is 0.011 x 618, or 6.8,
    // and the glint counts as 20. What remains is whether it is shown.
    Taker->ScopeGlint->SetWorldScale3D(FVector(0.2));
    Taker->ScopeGlint->SetHiddenInGame(false);
    Taker->ScopeGlint->SetVisibility(false);
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Glint1"), 0) << "not shown";
    // The pointer is kept so that the same mesh can be put back after the check with none. A
    // missing glint must be passed over without being read.
    UStaticMeshComponent* Glint = Taker->ScopeGlint;
    Taker->ScopeGlint = nullptr;
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Glint1"), 0) << "no glint";
    Taker->ScopeGlint = Glint;
    Glint->SetVisibility(true);
    Tick();
    EXPECT_EQ(CountShot("Run_T_2_Glint1"), 1);
}

// A cut barrel is no target.
TEST_F(RunBotTargets, ACutBarrelIsNoTarget)
{
    Empty();
    // The blast radius is left at the barrel's own value, and the test leans on it. The fighter's
    // 200 cm must be within 0.8 of it and the lead's 814 cm outside 0.7, so the radius has to lie
    // between 250 and about 1163 cm.
    ARBLBarrel* Barrel = GetWorld()->SpawnActor<ARBLBarrel>(Head + FVector(800.0, 0.0, -150.0), FRotator::ZeroRotator);
    ASSERT_NE(Barrel, nullptr);
    GM->SceneActors = {Barrel};
    GM->Enemies.push_back(TWeakObjectPtr<ARBLEnemy>());
    ARBLEnemy* Fighter = SpawnEnemy(FVector(1000.0, 0.0, -150.0));
    Barrel->SetCut(true);
    EXPECT_TRUE(Tick().AimPoint.Equals(Fighter->GetHeadTarget(), 1e-6));
    Barrel->SetCut(false);
    EXPECT_TRUE(Tick().AimPoint.Equals(Barrel->GetActorLocation() + FVector(0.0, 0.0, 20.0), 1e-6));
}

// Of two doors with a man behind each, the first is shot; gone fighters are passed over.
TEST_F(RunBotTargets, OfTwoDoorsTheFirstIsShot)
{
    Empty();
    GM->Enemies.push_back(TWeakObjectPtr<ARBLEnemy>());
    std::vector<ARBLDoor*> Doors;
    for (int32_t Index = 0; Index < 2; ++Index)
    {
        // The doors mirror each other to the left and right at the same distance. Distance cannot
        // choose between them, so the first in the list has to win.
        const FVector At(800.0, Index == 0 ? 300.0 : -300.0, -150.0);
        ARBLEntrance* Entrance = SpawnEntrance(At, Index + 1);
        ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Entrance->GetActorLocation(), FRotator(0.0, 180.0, 0.0));
        ASSERT_NE(Door, nullptr);
        Entrance->Door = Door;
        Door->MotionKind = 1;
        ARBLEnemy* Waiting = SpawnEnemy(At + FVector(400.0, 0.0, 60.0));
        Waiting->bWaitingToEnter = true;
        Waiting->CurrentEntrance = Index + 1;
        Doors.push_back(Door);
    }
    const FVector First =
        Doors[0]->GetActorLocation() - Doors[0]->GetActorForwardVector() * 10.0 + FVector(0.0, 0.0, 120.0);
    EXPECT_TRUE(Tick().AimPoint.Equals(First, 1e-6));
}

// Without the shooting switches the bot leaves doors and cars alone.
TEST_F(RunBotWorld, WithoutItsSwitchesTheBotShootsNoDoorOrCar)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
    const FVector Head(20000.0, 20000.0, 150.0);
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->SceneActors.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    GM->BotStage = 2;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    ARBLEntrance* Entrance =
        GetWorld()->SpawnActor<ARBLEntrance>(Head + FVector(800.0, 0.0, -150.0), FRotator(0.0, 180.0, 0.0));
    ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Entrance->GetActorLocation(), FRotator(0.0, 180.0, 0.0));
    ARBLEnemy* Waiting = GetWorld()->SpawnActor<ARBLEnemy>(Head + FVector(1200.0, 0.0, -90.0), FRotator::ZeroRotator);
    ARBLVehicle* Car = GetWorld()->SpawnActor<ARBLVehicle>(Head + FVector(600.0, 300.0, -150.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Entrance && Door && Waiting && Car);
    // From here on the door, the man behind it and the car get what makes them targets in the
    // tests with switches. The missing switches are then the one reason left for the bot to aim at
    // nothing.
    Entrance->SetupIndex = GM->CurrentSetup;
    Entrance->EntranceIndex = 7;
    Entrance->Door = Door;
    Door->MotionKind = 1;
    Waiting->bWaitingToEnter = true;
    Waiting->CurrentEntrance = 7;
    Car->bKitBuilt = true;
    GM->Entrances = {Entrance};
    GM->Enemies = {Waiting};
    GM->SceneActors = {Car};
    GM->ActionTime = 2.15f;
    FRBLBotInput In;
    ASSERT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
    EXPECT_FALSE(In.bAim);
}

// With "RBLRunBotShootCars": the nearest built car in play within 17 m, uncut, is shot.
TEST_F(RunBotShooting, TheNearestCarInPlayWithinSeventeenMetresIsShot)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn && GM->CurrentSetup >= 0);
    const FVector Head(20000.0, 20000.0, 150.0);
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->SceneActors.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    GM->BotStage = 2;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    const auto Tick = [&]
    {
        GM->ActionTime = 2.15f;
        FRBLBotInput In;
        EXPECT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
        return In;
    };
    // The expected point comes from the same function the bot's aim is checked against, since this
    // test is about which car is chosen. The actual offsets are written out in
    // AGunGoesToTheCarsAndTheShutDoorTheSwitchesAskFor.
    const auto PointOf = [&](const ARBLVehicle* Car)
    {
        return RBLRunBotCarPoint(Car->GetActorLocation(), Car->GetActorForwardVector(), Car->GetActorRightVector(),
                                 Head, false);
    };
    // With the 150 cm of height the car is about 1657 cm from the head, under the limit of 1700
    // cm. Moved to 1750 cm it is over the limit on the flat distance alone.
    ARBLVehicle* Far = GetWorld()->SpawnActor<ARBLVehicle>(Head + FVector(1650.0, 0.0, -150.0), FRotator::ZeroRotator);
    ASSERT_NE(Far, nullptr);
    Far->bKitBuilt = true;
    GM->SceneActors = {TWeakObjectPtr<ARBLSceneActor>(), Far};
    EXPECT_TRUE(Tick().AimPoint.Equals(PointOf(Far), 1e-6)) << "16.5 m";
    Far->SetActorLocation(Head + FVector(1750.0, 0.0, -150.0));
    EXPECT_FALSE(Tick().bAim) << "17.5 m";
    Far->SetActorLocation(Head + FVector(1650.0, 0.0, -150.0));
    struct FCase
    {
        const char* What;
        std::function<void(bool)> Set;
    };
    // True breaks the condition and false restores it, so two of the setters store the opposite of
    // what they are given. The car is a valid target again before the next case begins.
    const FCase Cases[] = {
        {"a car not built from its kit", [&](bool b) { Far->bKitBuilt = !b; }},
        {"a car out of play", [&](bool b) { Far->bInPlay = !b; }},
        {"a cut car", [&](bool b) { Far->bCut = b; }},
    };
    for (const FCase& Case : Cases)
    {
        Case.Set(true);
        EXPECT_FALSE(Tick().bAim) << Case.What;
        Case.Set(false);
    }
    ARBLVehicle* Near = GetWorld()->SpawnActor<ARBLVehicle>(Head + FVector(900.0, 0.0, -150.0), FRotator::ZeroRotator);
    ASSERT_NE(Near, nullptr);
    Near->bKitBuilt = true;
    GM->SceneActors.push_back(Near);
    EXPECT_TRUE(Tick().AimPoint.Equals(PointOf(Near), 1e-6)) << "the nearer one, later in the list";
}

namespace
{
// The first setup emptied for the shooting switches' tests, a pistol in hand.
struct FShootingSet
{
    ARBLGameMode* GM = nullptr;
    ARBLPlayerPawn* Pawn = nullptr;
    FVector Head = FVector(20000.0, 20000.0, 150.0);

    FRBLBotInput Tick(float ActionTime)
    {
        GM->ActionTime = ActionTime;
        FRBLBotInput In;
        EXPECT_TRUE(GM->RunBotAction(*Pawn, Head, "Run_T", In));
        return In;
    }
};

// Since it returns a value it cannot use ASSERT, and it reads GM and the pawn without checking
// them. Callers make sure of the game mode and a current setup before they call it.
FShootingSet EmptyForShooting(FGameTestWorld& Game, ARBLGameMode* GM)
{
    FShootingSet Set;
    Set.GM = GM;
    Set.Pawn = RBLGetPlayerPawn(Game.GetWorld());
    FScreenshotRequest::Reset();
    RBLGetRunBotMemory().ShotQueue.clear();
    GM->Enemies.clear();
    GM->Entrances.clear();
    GM->SceneActors.clear();
    GM->AllSceneActors.clear();
    GM->Phase = ERBLPhase::Action;
    GM->TakeNumber = 1;
    GM->BotStage = 2;
    Set.Pawn->Hands[0].WeaponKind = ERBLWeapon::None;
    Set.Pawn->Hands[1].WeaponKind = ERBLWeapon::Pistol;
    return Set;
}
} // namespace

// The shut door is taken on takes 1 to 3 from 1 s on, the nearest of the setup's with a leaf, and
// not again once its setup is done.
TEST_F(RunBotShooting, TheShutDoorIsTakenOnTheFirstThreeTakesOnly)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_TRUE(GameMode() && GameMode()->CurrentSetup >= 0);
    FShootingSet Set = EmptyForShooting(Game(), GameMode());
    ARBLGameMode* GM = Set.GM;
    const auto Spawn = [&](const FVector& Offset)
    {
        ARBLShutDoor* Shut = GetWorld()->SpawnActor<ARBLShutDoor>(Set.Head + Offset, FRotator(0.0, 180.0, 0.0));
        EXPECT_TRUE(Shut && Shut->Door);
        Shut->SetupIndex = GM->CurrentSetup;
        GM->AllSceneActors.push_back(Shut);
        return Shut;
    };
    const auto Ahead = [](const ARBLShutDoor* Shut)
    { return Shut->Door->GetActorLocation() - Shut->Door->GetActorForwardVector() * 10.0 + FVector(0.0, 0.0, 115.0); };
    GM->AllSceneActors.push_back(TWeakObjectPtr<ARBLSceneActor>());
    // The order is chosen to catch shortcuts: the first door in the list is far, the nearest of
    // all belongs to another setup, and the right one comes last.
    ARBLShutDoor* Far = Spawn(FVector(900.0, 300.0, -150.0));
    ARBLShutDoor* Other = Spawn(FVector(300.0, 0.0, -150.0));
    ARBLShutDoor* Near = Spawn(FVector(500.0, 300.0, -150.0));
    Other->SetupIndex += 1;
    struct FCase
    {
        int32_t Take;
        float ActionTime;
        bool bAimed;
    };
    // Exactly 1 s is too early and 1.01 s is enough. Takes 4 and 0 lie on the two sides of the
    // range 1 to 3, so both of its ends are checked.
    for (const FCase& Case :
         {FCase{1, 1.f, false}, FCase{2, 1.01f, true}, FCase{3, 2.f, true}, FCase{4, 2.f, false}, FCase{0, 2.f, false}})
    {
        GM->TakeNumber = Case.Take;
        const FRBLBotInput In = Set.Tick(Case.ActionTime);
        EXPECT_EQ(In.bAim && In.AimPoint.Equals(Ahead(Near), 1e-6), Case.bAimed)
            << "take " << Case.Take << " at " << Case.ActionTime;
    }
    GM->TakeNumber = 1;
    // The leaf is kept aside while the door is without it and is then put back. Until it returns,
    // the bot has to fall back on the farther door.
    UObject* Leaf = Near->Door;
    Near->Door = nullptr;
    EXPECT_TRUE(Set.Tick(2.f).AimPoint.Equals(Ahead(Far), 1e-6)) << "a shut door without its leaf is passed over";
    Near->Door = Cast<ARBLDoor>(Leaf);
    // The mark for a finished door is the location times 100 plus the setup, so one number names
    // both. Location 2 and setup 1 would give 201. The formula here must match the bot's own, or
    // the door would still be aimed at.
    RBLGetRunBotMemory().ShutDoorDone = GM->Plan.location * 100 + GM->CurrentSetup;
    EXPECT_FALSE(Set.Tick(2.f).bAim) << "done for this setup";
}

// The skylight is looked at on take 1 after 1 s, its panes counted only when they are panes of the
// setup.
TEST_F(RunBotShooting, TheSkylightCountsOnlyPanesOfTheSetup)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_TRUE(GameMode() && GameMode()->CurrentSetup >= 0);
    FShootingSet Set = EmptyForShooting(Game(), GameMode());
    ARBLGameMode* GM = Set.GM;
    const FVector Forward = GM->StartMark.GetRotation().GetForwardVector();
    const FVector Look = Set.Head + Forward * 800.0 + FVector(0.0, 0.0, 500.0);
    ARBLProp* Pane =
        GetWorld()->SpawnActor<ARBLProp>(Set.Head + Forward * 600.0 + FVector(0.0, 0.0, 400.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Pane && Pane->Mesh);
    Pane->bIsPane = true;
    Pane->SetupIndex = GM->CurrentSetup;
    GM->AllSceneActors = {TWeakObjectPtr<ARBLSceneActor>(), Pane};
    EXPECT_FALSE(Set.Tick(1.f).bAim) << "not before 1 s";
    EXPECT_TRUE(Set.Tick(1.01f).AimPoint.Equals(Look, 1e-6));
    struct FCase
    {
        const char* What;
        std::function<void(bool)> Set;
    };
    // The second setter works out the index from the current setup and does not add to it. Calling
    // it with false more than once does no harm.
    const FCase Cases[] = {
        {"not a pane", [&](bool b) { Pane->bIsPane = !b; }},
        {"another setup's", [&](bool b) { Pane->SetupIndex = GM->CurrentSetup + (b ? 1 : 0); }},
    };
    for (const FCase& Case : Cases)
    {
        // With the one pane ruled out there is no skylight left, and the bot does not even look
        // up. The aim comes back as soon as the pane counts again.
        Case.Set(true);
        EXPECT_FALSE(Set.Tick(1.2f).bAim) << Case.What;
        Case.Set(false);
        EXPECT_TRUE(Set.Tick(1.3f).AimPoint.Equals(Look, 1e-6)) << "back after " << Case.What;
    }
    // The limit is 250 cm over the head, so 280 cm is inside it. At 1.4 s the bot is still in its
    // first look, which is why the look point is expected and not the pane.
    Pane->SetActorLocation(Set.Head + Forward * 600.0 + FVector(0.0, 0.0, 280.0));
    EXPECT_TRUE(Set.Tick(1.4f).AimPoint.Equals(Look, 1e-6)) << "280 cm over the head counts";
}

// Without the switches, no shut door, skylight or stairs are aimed at.
TEST_F(RunBotWorld, WithoutItsSwitchesTheBotLeavesShutDoorsSkylightsAndStairs)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ASSERT_TRUE(GameMode() && GameMode()->CurrentSetup >= 0);
    FShootingSet Set = EmptyForShooting(Game(), GameMode());
    ARBLGameMode* GM = Set.GM;
    const FVector Forward = GM->StartMark.GetRotation().GetForwardVector();
    ARBLShutDoor* Shut =
        GetWorld()->SpawnActor<ARBLShutDoor>(Set.Head + FVector(500.0, 300.0, -150.0), FRotator(0.0, 180.0, 0.0));
    ARBLProp* Pane =
        GetWorld()->SpawnActor<ARBLProp>(Set.Head + Forward * 600.0 + FVector(0.0, 0.0, 400.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Shut && Pane && Pane->Mesh);
    Shut->SetupIndex = GM->CurrentSetup;
    Pane->bIsPane = true;
    Pane->SetupIndex = GM->CurrentSetup;
    GM->AllSceneActors = {Shut, Pane};
    // Both times are past the 1 s from which shut doors and the skylight are taken, and the take
    // is the first. With the switches on, these actors would be aimed at.
    EXPECT_FALSE(Set.Tick(2.f).bAim);
    EXPECT_FALSE(Set.Tick(3.f).bAim);
}

namespace
{
// Spawns a pickup and enters it in the game mode's list, where the bot looks for things to reach
// for. It is a free function that takes the world and game mode, so it does not depend on a
// fixture's members.
ARBLWeaponPickup* PlacePickup(UWorld* World, ARBLGameMode* GM, ERBLWeapon Kind, const FVector& At)
{
    ARBLWeaponPickup* Pickup = World->SpawnActor<ARBLWeaponPickup>(At, FRotator::ZeroRotator);
    EXPECT_NE(Pickup, nullptr);
    Pickup->WeaponType = Kind;
    Pickup->SetCut(false); // pickups begin cut until placed in a take
    GM->Pickups.push_back(Pickup);
    return Pickup;
}
} // namespace

// What the hands hold without a gun: a katana or a bat is kept unless a gun is in reach; anything
// else is dropped. Only bats and katanas are blades; a held or gone pickup is not reached for.
TEST_F(RunBotTargets, TheHandsKeepABladeAndDropTheRest)
{
    Empty();
    GM->Pickups.push_back(TWeakObjectPtr<ARBLWeaponPickup>());
    // The knife is the nearest of the three at 100 cm. If it counted as a blade it could be
    // reached for, so the choice of the bat shows that the kind is checked.
    ARBLWeaponPickup* Knife = PlacePickup(GetWorld(), GM, ERBLWeapon::Knife, Head + FVector(100.0, 0.0, 0.0));
    ARBLWeaponPickup* Bat = PlacePickup(GetWorld(), GM, ERBLWeapon::Bat, Head + FVector(150.0, 0.0, 0.0));
    ARBLWeaponPickup* Katana = PlacePickup(GetWorld(), GM, ERBLWeapon::Katana, Head + FVector(200.0, 0.0, 0.0));
    Katana->bHeld = true;
    const auto AimedAt = [](const FRBLBotInput& In, const ARBLWeaponPickup* Pickup)
    { return In.bAim && In.AimPoint.Equals(Pickup->GetItemLocation(), 1e-6); };
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    EXPECT_TRUE(AimedAt(Tick(), Bat)) << "a knife is no blade; a held katana is not reached for";

    Pawn->Hands[1].WeaponKind = ERBLWeapon::Knife;
    Tick();
    EXPECT_EQ(Pawn->Hands[1].WeaponKind, ERBLWeapon::None) << "a knife is dropped";
    // The katana can now be picked up, yet the bot keeps its bat. A better blade is no reason to
    // change, while the pistol placed below is.
    Katana->bHeld = false;
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Bat;
    EXPECT_FALSE(AimedAt(Tick(), Katana)) << "a bat in hand is a blade";
    EXPECT_EQ(Pawn->Hands[1].WeaponKind, ERBLWeapon::Bat);
    PlacePickup(GetWorld(), GM, ERBLWeapon::Pistol, Head + FVector(0.0, 200.0, 0.0));
    Pawn->Hands[1].WeaponKind = ERBLWeapon::Katana;
    Tick();
    // The katana is dropped so that a hand is free to take the gun. The bot reaches for guns with
    // empty hands.
    EXPECT_EQ(Pawn->Hands[1].WeaponKind, ERBLWeapon::None) << "a gun in reach: the blade goes";
    (void)Knife;
}

// A blade is gripped from 0.5 s, on the pulse; a close man is hit from 0.6 s.
TEST_F(RunBotTargets, BladesAreGrippedAndBlowsStruckOnTheirTimes)
{
    Empty();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    PlacePickup(GetWorld(), GM, ERBLWeapon::Bat, Head + FVector(150.0, 0.0, 0.0));
    struct FCase
    {
        float ActionTime;
        bool bGrip;
    };
    // 0.5 s is on a pulse but too early, and 0.51 s passes both tests. 0.7 s is 0.28 s into its
    // pulse and off, and 0.85 s is 0.01 s into the next one and on.
    for (const FCase& Case : {FCase{0.5f, false}, FCase{0.51f, true}, FCase{0.7f, false}, FCase{0.85f, true}})
    {
        EXPECT_EQ(Tick(Case.ActionTime).bGrip, Case.bGrip) << Case.ActionTime;
    }
    GM->Pickups.clear();
    // Exactly 170 cm on the flat does not count as close, so the limit itself is outside. Ten
    // centimetres nearer he is hit.
    ARBLEnemy* Enemy = SpawnEnemy(FVector(170.0, 0.0, -150.0));
    EXPECT_FALSE(Tick(2.15f).bTrigger) << "170 cm is not close";
    Enemy->SetActorLocation(Head + FVector(160.0, 0.0, -150.0));
    // 0.55 s is 0.13 s into a pulse, so the trigger would be on if the pulse alone decided. It is
    // the start at 0.6 s that holds the blow back.
    EXPECT_FALSE(Tick(0.55f).bTrigger) << "on a pulse, but before 0.6 s";
    EXPECT_TRUE(Tick(0.85f).bTrigger);
}

// A close brawler is shot fighting once a take, from 1 s; a close man who is no brawler is not.
TEST_F(RunBotTargets, AFightWithABrawlerIsShotOnceATake)
{
    Empty();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    ARBLEnemy* Enemy = SpawnEnemy(FVector(160.0, 0.0, -150.0));
    // The first tick is late enough and he is close enough, so only his not being a brawler can
    // hold the shot back. The clock is then set back to 1 s to test the time limit on its own.
    Tick(2.f);
    EXPECT_EQ(CountShot("Run_T_2_Fight1"), 0) << "no brawler";
    Enemy->bCloseCombat = true;
    Tick(1.f);
    EXPECT_EQ(CountShot("Run_T_2_Fight1"), 0) << "not before 1 s";
    Tick(1.01f);
    EXPECT_EQ(CountShot("Run_T_2_Fight1"), 1);
    Tick(2.f);
    EXPECT_EQ(CountShot("Run_T_2_Fight1"), 1) << "once";
}

// The 40 s wait for a brawler counts from the last moment the bot was engaged (a close man or a gun
// in reach); a dead or cut brawler is not waited for.
TEST_F(RunBotTargets, TheWaitForABrawlerCountsFromTheLastEngagement)
{
    Empty();
    Pawn->Hands[1].WeaponKind = ERBLWeapon::None;
    GM->Enemies.push_back(TWeakObjectPtr<ARBLEnemy>());
    ARBLEnemy* Brawler = SpawnEnemy(FVector(900.0, 0.0, -150.0));
    Brawler->bCloseCombat = true;
    Tick(10.f); // the take's first tick engages
    Brawler->SetActorLocation(Head + FVector(160.0, 0.0, -150.0));
    Tick(30.f); // close: engaged again
    Brawler->SetActorLocation(Head + FVector(900.0, 0.0, -150.0));
    // Without the engagement at 30 s the wait would have run out at 50 s, 40 s after the first
    // tick. That the bot still waits at 60 s shows that the closeness restarted it.
    EXPECT_FALSE(Tick(60.f).bStart) << "30 s since he was close";
    ARBLWeaponPickup* Gun = PlacePickup(GetWorld(), GM, ERBLWeapon::Pistol, Head + FVector(0.0, 200.0, 0.0));
    Tick(65.f); // a gun in reach engages
    // A held gun is no longer in reach and stops engaging the bot, so the wait counts from 65 s.
    // At 100 s it has lasted 35 s, and at 105.01 s it is just over 40.
    Gun->bHeld = true;
    EXPECT_FALSE(Tick(100.f).bStart) << "35 s since the gun";
    EXPECT_TRUE(Tick(105.01f).bStart);
    GM->TakeNumber = 2;
    // The first tick of the new take engages at 1 s. At 6 s a living brawler would still be waited
    // for, so calling CUT there shows that a dead or cut one is left out.
    Tick(1.f);
    Brawler->bAlive = false;
    EXPECT_TRUE(Tick(6.f).bStart) << "a dead brawler";
    Brawler->bAlive = true;
    Brawler->bCut = true;
    EXPECT_TRUE(Tick(6.f).bStart) << "a cut brawler";
}

// The line of fire is checked only for a shot at the target: with the trigger off or no aim the
// bot's input is left as it is. Only a living civilian other than the one aimed at blocks it.
TEST_F(RunBotWorld, OnlyAShotAtTheTargetIsCheckedForBystanders)
{
    ASSERT_TRUE(Game().OpenMap("L_Generated")) << Game().GetLastError();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* Pawn = RBLGetPlayerPawn(GetWorld());
    ASSERT_TRUE(GM && Pawn);
    const FVector Head(20000.0, 20000.0, -5000.0);
    const auto Spawn = [&](const FVector& Offset)
    { return GetWorld()->SpawnActor<ARBLEnemy>(Head + Offset - FVector(0.0, 0.0, 60.0), FRotator(0.0, 180.0, 0.0)); };
    ARBLEnemy* Target = Spawn(FVector(800.0, 0.0, 0.0));
    ARBLEnemy* Bystander = Spawn(FVector(400.0, 0.0, 0.0));
    ARBLEnemy* Other = Spawn(FVector(0.0, 700.0, 0.0));
    ASSERT_TRUE(Target && Bystander && Other);
    GM->Enemies = {TWeakObjectPtr<ARBLEnemy>(), Target, Bystander, Other};
    GM->ActionTime = 3.f;
    // The same man in the same place does not block until he is made a civilian on the next line.
    // The change in the result comes from that flag and not from where he stands.
    EXPECT_FALSE(GM->RunBotLineBlocked(*Pawn, Head, Target, Target->GetHeadTarget())) << "a fighter is no bystander";
    Bystander->bCivilian = true;
    ASSERT_TRUE(GM->RunBotLineBlocked(*Pawn, Head, Target, Target->GetHeadTarget()));
    EXPECT_FALSE(GM->RunBotLineBlocked(*Pawn, Head, Bystander, Bystander->GetHeadTarget()))
        << "the one aimed at does not block himself";
    struct FCase
    {
        bool bTrigger;
        bool bAim;
    };
    // Each case lacks one half of what makes a shot, first the trigger and then the aim. The line
    // is known to be blocked, so an input that comes back unchanged shows that the check was not
    // made.
    for (const FCase& Case : {FCase{false, true}, FCase{true, false}})
    {
        FRBLBotInput In;
        In.AimPoint = Target->GetHeadTarget();
        In.bAim = Case.bAim;
        In.bTrigger = Case.bTrigger;
        GM->RunBotLineOfFire(*Pawn, Head, 1, Target, In);
        EXPECT_TRUE(In.AimPoint.Equals(Target->GetHeadTarget(), 1e-6)) << Case.bTrigger << Case.bAim;
        EXPECT_EQ(In.bTrigger, Case.bTrigger);
    }
}

// The planted answer is applied by the edit: its pieces found by name whatever the case, cut,
// restored or moved onto the step's point (a prop turned to its yaw); no answer, nothing.
TEST_F(RunBotSteps, TheEditAppliesThePlantedAnswerByName)
{
    Empty();
    GM->MaxEdits = 20;
    GM->BotAttempts = 0;
    ARBLProp* Crate = GetWorld()->SpawnActor<ARBLProp>(Head + FVector(400.0, 0.0, -150.0), FRotator::ZeroRotator);
    ARBLProp* Wall = GetWorld()->SpawnActor<ARBLProp>(Head + FVector(400.0, 300.0, -150.0), FRotator::ZeroRotator);
    ARBLProp* Gone = GetWorld()->SpawnActor<ARBLProp>(Head + FVector(400.0, -300.0, -150.0), FRotator::ZeroRotator);
    ASSERT_TRUE(Crate && Wall && Gone);
    for (ARBLProp* Piece : {Crate, Wall, Gone})
    {
        Piece->bCuttable = true;
        Piece->bMovable = true;
    }
    // This piece has to begin cut, or the Restore step would have nothing to undo and the check
    // after the edit would pass without it.
    Gone->SetCut(true);
    GM->SceneActors = {TWeakObjectPtr<ARBLSceneActor>(), Crate, Wall, Gone};
    FRBLPlanSetup& Setup = GM->Plan.setups[static_cast<size_t>(GM->CurrentSetup)];
    // The height of 0 is not used by the move. The wall keeps the height it had at home, which is
    // why WallZ is read beforehand and put into the expected point.
    const FVector To(Head.X + 100.0, Head.Y + 200.0, 0.0);
    FRBLPlanSolution Answer;
    // The name is given in capitals to test that case does not matter, and the last step names
    // nobody, so it must be passed over without stopping the others.
    Answer.steps.emplace_back(ERBLEditVerb::Cut, FStringUtil::ToUpper(Crate->GetName()), FVector::ZeroVector, 0, -1);
    Answer.steps.emplace_back(ERBLEditVerb::Move, Wall->GetName(), To, 90, -1);
    Answer.steps.emplace_back(ERBLEditVerb::Restore, Gone->GetName(), FVector::ZeroVector, 0, -1);
    Answer.steps.emplace_back(ERBLEditVerb::Cut, "NobodyOfThatName", FVector::ZeroVector, 0, -1);
    // With a single answer the choice by attempts can only come to index 0. The test need not care
    // which attempt it is on.
    Setup.solutions = {Answer};
    const double WallZ = Wall->HomeTransform.GetLocation().Z;
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_TRUE(Crate->bCut);
    EXPECT_FALSE(Gone->bCut) << "restored";
    // The home transform is checked because an edit moves where a piece belongs in the take, and
    // not just where it stands at the moment.
    EXPECT_TRUE(Wall->HomeTransform.GetLocation().Equals(FVector(To.X, To.Y, WallZ), 1e-6));
    EXPECT_NEAR(Wall->HomeTransform.Rotator().Yaw, 90.0, 1e-3);

    // From the second attempt the killers are cut too, unless the answer cut them already.
    Setup.solutions = {FRBLPlanSolution{}};
    Setup.solutions[0].steps.emplace_back(ERBLEditVerb::Cut, Crate->GetName(), FVector::ZeroVector, 0, -1);
    RBLGetRunBotMemory().KillerNames = {Crate->GetName(), Wall->GetName()};
    // With no last killer the edit adds no name, so the list stays as written above. Crate is in
    // both the answer and the list and must come out cut, not restored by a second pass.
    GM->LastKiller = nullptr;
    Step(ERBLPhase::Edit, 0, 0.61f);
    ASSERT_EQ(GM->BotAttempts, 2);
    EXPECT_TRUE(Crate->bCut) << "cut by the answer, left cut";
    EXPECT_TRUE(Wall->bCut) << "a killer";

    Setup.solutions.clear();
    Crate->SetCut(false);
    Wall->SetCut(false);
    // This is the third attempt, on which listed killers would be cut. With names and answers both
    // gone, a cut crate could only come from an answer that is not there.
    RBLGetRunBotMemory().KillerNames.clear();
    Step(ERBLPhase::Edit, 0, 0.61f);
    EXPECT_FALSE(Crate->bCut) << "no answer planted";
}

// With "RBLRunBotPost" the first wrap visits post production once; with "RBLRunBotChallenge" a
// next setup with a challenge is played as the DIRECTOR'S CHALLENGE.
TEST_F(RunBotSteps, TheWrapMenuVisitsPostProductionOnceAndTakesChallenges)
{
    Empty();
    const std::string Before = FCommandLine::Get();
    GM->bWrapMenuShown = true;
    GM->PressCooldownTime = 0.f;
    GM->PendingLevel.clear();
    GM->RunWrapState = static_cast<int32_t>(ERBLRunWrap::SetupComplete);
    // Returns the button the bot pressed at the wrap menu, or 0 if none. The pending press is
    // cleared first because the bot leaves one that is already waiting alone.
    const auto Press = [&]
    {
        GM->PendingPress = 0;
        Step(ERBLPhase::Wrapped, 1, 2.2f);
        return GM->PendingPress;
    };
    for (const char* Switch : {" -RBLRunBotPost", " -RBLTestScrubber", " -RBLTestAutoCut"})
    {
        // The line is changed while the game runs and the very next press follows it. These
        // switches are therefore read when needed and not once at the start.
        FCommandLine::Set(Before + Switch);
        // The mark is cleared for each switch, since the one before has already used up the single
        // visit. The second press in the loop then shows that the visit is not repeated.
        RBLGetRunBotMemory().bPostVisited = false;
        EXPECT_EQ(Press(), 18) << "POST PRODUCTION with" << Switch;
        EXPECT_EQ(Press(), 710) << "once";
    }
    FCommandLine::Set(Before + " -RBLRunBotChallenge");
    ASSERT_GE(GM->Plan.setups.size(), 2u);
    GM->CurrentSetup = 0;
    // The bot looks one setup ahead, so the note goes on setup 1 while setup 0 is current. An
    // empty note means no challenge and an ordinary press of 710.
    GM->Plan.setups[1].challengeNote = "No guns";
    EXPECT_EQ(Press(), 711);
    GM->Plan.setups[1].challengeNote.clear();
    EXPECT_EQ(Press(), 710) << "no challenge next";
    // On the last setup there is no next one to look at. The bot must not read past the end of the
    // plan, and it presses 710 as it would without a challenge.
    GM->CurrentSetup = static_cast<int32_t>(GM->Plan.setups.size()) - 1;
    EXPECT_EQ(Press(), 710) << "no setup next";
    FCommandLine::Set(Before);
    GM->CurrentSetup = 0;
}

// The cutting room: the film played after 1 s, the timeline bar looked at from 2.2 s and shot at
// 3.5 s once, and the room left after 4 s; "RBLTestCinema" only looks ahead.
TEST_F(RunBotSteps, TheCuttingRoomPlaysTheFilmShotsTheTimelineAndLeaves)
{
    Empty();
    FRBLRunBotMemory& Bot = RBLGetRunBotMemory();
    ARBLButton* Bar =
        GetWorld()->SpawnActor<ARBLButton>(Pawn->GetHeadLocation() + FVector(100.0, 0.0, -40.0), FRotator::ZeroRotator);
    ASSERT_NE(Bar, nullptr);
    GM->TimelineBar = Bar;
    Step(ERBLPhase::Cutting, 0, 1.f);
    EXPECT_EQ(GM->BotStage, 0);
    Step(ERBLPhase::Cutting, 0, 1.01f);
    EXPECT_EQ(GM->BotStage, 1) << "the film played";
    Step(ERBLPhase::Cutting, 1, 2.2f);
    // At exactly 2.2 s there is no scripted aim yet. The next tick, 0.01 s later, turns the lead
    // to the bar, and the shot waits until 3.5 s have passed so that he is already looking at it.
    EXPECT_FALSE(Pawn->bScriptedAim);
    EXPECT_TRUE(Step(ERBLPhase::Cutting, 1, 2.21f).empty());
    EXPECT_TRUE(Pawn->bScriptedAim && Pawn->ScriptedAimPoint.Equals(Bar->GetActorLocation(), 1e-6));
    EXPECT_TRUE(Step(ERBLPhase::Cutting, 1, 3.5f).empty());
    EXPECT_EQ(Step(ERBLPhase::Cutting, 1, 3.51f), FShots{"Run_L1_S1_5_Timeline"});
    // The stage stays at 1 through the look, the shot and the leaving, so it cannot record that
    // the shot was taken. This flag does that, and without it the shot would be asked for on each
    // tick after 3.5 s.
    EXPECT_TRUE(Bot.bTimelineShotTaken);
    EXPECT_TRUE(Step(ERBLPhase::Cutting, 1, 3.6f).empty()) << "once";
    Step(ERBLPhase::Cutting, 1, 4.f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Cutting);
    Step(ERBLPhase::Cutting, 1, 4.01f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped) << "left for the wrap menu";

    const std::string Before = FCommandLine::Get();
    FCommandLine::Set(Before + " -RBLTestCinema");
    // 5 s is past the limits for playing the film and for leaving. With this switch neither
    // happens, and the bot only sets an aim 600 cm ahead of the head and 60 cm down.
    Step(ERBLPhase::Cutting, 0, 5.f);
    EXPECT_TRUE(Pawn->ScriptedAimPoint.Equals(Pawn->GetHeadLocation() + FVector(600.0, 0.0, -60.0), 1e-6));
    EXPECT_EQ(GM->Phase, ERBLPhase::Cutting) << "the cinema test keeps the room";
    FCommandLine::Set(Before);
}

// "RBLPostDeskShot": the cameras are posed behind the mark at 1.5 s, and the desk shots follow at
// 2.3 and 3.1 s.
TEST_F(RunBotSteps, TheDeskShotsPoseTheCamerasInTurn)
{
    Empty();
    const std::string Before = FCommandLine::Get();
    FCommandLine::Set(Before + " -RBLPostDeskShot");
    ARBLMovieCamera* Camera = GetWorld()->SpawnActor<ARBLMovieCamera>(Head, FRotator::ZeroRotator);
    ASSERT_NE(Camera, nullptr);
    GM->Cameras = {TWeakObjectPtr<ARBLMovieCamera>(), Camera};
    GM->StartMark = FTransform(FRotator(0.0, 30.0, 0.0).Quaternion(), FVector(100.0, 200.0, 0.0));
    struct FCase
    {
        int32_t Stage;
        float Timer;
        int32_t StageAfter;
    };
    // Each step needs its own stage as well as its time: 1 to 2 after 1.5 s, 2 to 3 after 2.3 s
    // and 3 to 4 after 3.1 s. The pairs with a later stage at a time already past show that a late
    // timer alone moves nothing on.
    for (const FCase& Case :
         {FCase{1, 1.5f, 1}, FCase{2, 1.6f, 2}, FCase{1, 1.51f, 2}, FCase{2, 2.3f, 2}, FCase{3, 2.4f, 3},
          FCase{2, 2.31f, 3}, FCase{3, 3.1f, 3}, FCase{4, 3.2f, 4}, FCase{3, 3.11f, 4}})
    {
        Step(ERBLPhase::Cutting, Case.Stage, Case.Timer);
        EXPECT_EQ(GM->BotStage, Case.StageAfter) << Case.Stage << " at " << Case.Timer;
        GM->Phase = ERBLPhase::Cutting;
    }
    // The mark faces 30 degrees, and 140 less gives -110, looking back over its shoulder. The
    // camera stands 125 cm over the mark and 5 cm out along that direction, at about 98.3, 195.3,
    // 125.
    const double Radians = FMath::DegreesToRadians(30.0 - 140.0);
    const FVector At = FVector(100.0, 200.0, 125.0) + FVector(std::cos(Radians), std::sin(Radians), 0.0) * 5.0;
    EXPECT_TRUE(Camera->GetActorLocation().Equals(At, 1e-6));
    EXPECT_NEAR(Camera->GetActorRotation().Yaw, -110.0, 1e-3);
    EXPECT_EQ(Camera->FollowMode, 3);
    EXPECT_EQ(Camera->FieldOfView, 100.f);
    // Posed once: later stages leave the camera where the director puts it.
    Camera->SetActorLocation(Head);
    for (int32_t Stage = 2; Stage <= 4; ++Stage)
    {
        Step(ERBLPhase::Cutting, Stage, 3.2f);
        GM->Phase = ERBLPhase::Cutting;
        EXPECT_TRUE(Camera->GetActorLocation().Equals(Head, 1e-6)) << "stage " << Stage;
    }
    FCommandLine::Set(Before);
}

namespace
{
// Adds the switch to the switches RunBotSteps already has, so Empty, Step and the shot helpers
// work here unchanged.
class RunBotEditFirst : public RunBotSteps
{
protected:
    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options = RunBotSteps::MakeOptions();
        Options.CommandLine += " -RBLRunBotEditFirst";
        return Options;
    }
};
} // namespace

// "RBLRunBotEditFirst": each setup's first slate goes to the director's edit, the next rolls.
TEST_F(RunBotEditFirst, EachSetupsFirstSlateGoesToTheEdit)
{
    Empty();
    // The same stage and time that roll the take in TheSlateIsShotAndRollsTheTake lead to the edit
    // here. The flag set on the way tells that edit not to count an attempt, and the edit clears
    // it.
    Step(ERBLPhase::Slate, 1, 1.61f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit);
    EXPECT_TRUE(RBLGetRunBotMemory().bEditFirst);
    Step(ERBLPhase::Slate, 1, 1.61f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action) << "the same setup rolls";
}

// The stair piece shot is the one within 60 cm (each way) of the stairwell's foot: 80 cm back from
// the doorway and 30 cm up.
TEST_F(RunBotTargets, TheStairPieceShotStandsAtTheStairwellsFoot)
{
    Empty();
    GM->Entrances.push_back(TWeakObjectPtr<ARBLEntrance>());
    ARBLEntrance* Stairwell = SpawnEntrance(FVector(900.0, 300.0, -150.0), 3);
    ASSERT_NE(Stairwell, nullptr);
    Stairwell->Kind = "Stairs";
    ARBLEnemy* Coming = SpawnEnemy(FVector(1300.0, 300.0, 200.0));
    Coming->CurrentEntrance = 3;
    // A man waiting at the stairwell keeps it in use without being a target himself, so an aim can
    // only come from the stair piece.
    Coming->bWaitingToEnter = true;
    const FVector Foot = Stairwell->GetPointAhead(-80.f) + FVector(0.0, 0.0, 30.0);
    // Two points 1 cm apart along the entrance's own line give its outward direction, and Side is
    // that turned by a quarter. The offsets below then hold whichever way the entrance faces.
    const FVector Out = Stairwell->GetPointAhead(1.f) - Stairwell->GetPointAhead(0.f);
    const FVector Side(-Out.Y, Out.X, 0.0);
    ARBLProp* Flight = GetWorld()->SpawnActor<ARBLProp>(Foot, FRotator::ZeroRotator);
    ASSERT_TRUE(Flight && Flight->Mesh);
    Flight->Tags.push_back(FName("RBL_Stairs"));
    GM->AllSceneActors = {TWeakObjectPtr<ARBLSceneActor>(), Flight};
    struct FCase
    {
        const char* What;
        FVector Offset;
        bool bShot;
    };
    // The first two cases lie about 74 cm from the foot in a straight line and are still accepted,
    // because 50 and 55 are each under 60. The last two are off along one direction only, and 65
    // is enough to rule them out.
    const FCase Cases[] = {
        {"50 cm out and 55 down", Out * 50.0 + FVector(0.0, 0.0, -55.0), true},
        {"50 cm back and 55 up", Out * -50.0 + FVector(0.0, 0.0, 55.0), true},
        {"65 cm aside", Side * 65.0, false},
        {"65 cm out", Out * 65.0, false},
    };
    for (const FCase& Case : Cases)
    {
        Flight->SetActorLocation(Foot + Case.Offset);
        const FRBLBotInput In = Tick();
        EXPECT_EQ(In.bAim && In.AimPoint.Equals(Flight->Mesh->GetWorldBounds().GetCenter(), 1e-6), Case.bShot)
            << Case.What;
    }
}
