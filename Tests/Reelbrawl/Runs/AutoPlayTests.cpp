// Unattended play: every story scene plays itself to a wrap or to its fourth failed take and leaves
// the screenshots of its course behind; the menu and practice timelines run through to their end.
#include "Runs/RBLAutoPlayAim.h"
#include "Runs/RBLAutoPlayShots.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModule.h"

#include "Support/GameTestWorld.h"
#include "Support/HeadlessPictures.h"

#include "Physics/PhysicsModule.h"

#include "Render/ScreenshotRequest.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class FAutoPlayGame : public FGameTestFixture
{
protected:
    // The story scenes play their cut film instead of exporting it (one test exports).
    virtual const char* GetSwitches() const { return "-RBLAutoPlay -RBLNoLogos -RBLPerfPreviewOnly"; }

    FGameTestOptions MakeOptions() const override
    {
        FGameTestOptions Options;
        Options.CommandLine = GetSwitches();
        Options.ModuleStartups = {&FPhysicsModule::Startup, &FReelbrawlModule::Startup};
        return Options;
    }

    ARBLGameMode* GameMode() const { return GetWorld()->GetAuthGameMode<ARBLGameMode>(); }

    // Steps until the script asks the game to quit; false when it does not within MaxSeconds.
    bool PlayToQuit(double MaxSeconds)
    {
        const int64_t Frames = static_cast<int64_t>(MaxSeconds * 90.0);
        for (int64_t Frame = 0; Frame < Frames; ++Frame)
        {
            if (Game().GetEngine()->IsExitRequested())
            {
                return true;
            }
            Game().Step(1);
        }
        return Game().GetEngine()->IsExitRequested();
    }

    // Without a renderer nothing takes the screenshot requests: each is noted and dropped.
    void NoteRequestedShots()
    {
        Game().SetBeforeFrame(
            [this](int64_t)
            {
                if (FScreenshotRequest::IsScreenshotRequested())
                {
                    Requested.push_back(FPaths::GetBaseFilename(FScreenshotRequest::GetFilename()).substr(4));
                    FScreenshotRequest::Reset();
                }
            });
    }

    std::string Where() const
    {
        const ARBLGameMode* GM = GameMode();
        return GM ? FStringUtil::Printf("phase %d, take %d, action %.1f s, film %.1f s", static_cast<int>(GM->Phase),
                                        GM->TakeNumber, GM->ActionTime, GM->FilmTime)
                  : std::string("no game mode");
    }

    std::vector<std::string> Shots() const
    {
        if (!bRenderShots)
        {
            return Requested;
        }
        std::vector<std::string> Names;
        const std::string Folder = FPaths::GetPath(RBLAutoPlayShotPath("x"));
        for (const std::string& File : FFileUtil::ListFiles(Folder))
        {
            Names.push_back(FPaths::GetBaseFilename(File).substr(4));
        }
        std::sort(Names.begin(), Names.end());
        return Names;
    }

    bool bRenderShots = true;
    std::vector<std::string> Requested;

    void ExpectShots(const std::vector<std::string>& Expected) const
    {
        const std::vector<std::string> Taken = Shots();
        for (const std::string& Name : Expected)
        {
            EXPECT_TRUE(std::find(Taken.begin(), Taken.end(), Name) != Taken.end()) << "no screenshot " << Name;
        }
    }
};

class AutoPlay : public THeadlessPictures<FAutoPlayGame, 320, 180>
{
};

// Story scenes play without a renderer: the screenshots they ask for are noted.
class SceneAutoPlay : public FAutoPlayGame, public ::testing::WithParamInterface<const char*>
{
};

class SceneAutoPlayExport : public AutoPlay
{
protected:
    const char* GetSwitches() const override { return "-RBLAutoPlay"; }
};

} // namespace

// Each scene ends one of two ways: wrapped, filmed and exported, or cut a fourth time.
TEST_P(SceneAutoPlay, PlaysTheSceneToItsEndWithItsScreenshots)
{
    bRenderShots = false;
    NoteRequestedShots();
    ASSERT_TRUE(Game().OpenMap(GetParam())) << Game().GetLastError();
    ASSERT_TRUE(PlayToQuit(1500.0)) << "the scene script never ended: " << Where();
    ARBLGameMode* GM = GameMode();
    ASSERT_NE(GM, nullptr);
    EXPECT_FALSE(GM->bAutoPlay);
    ExpectShots({"01_Slate", "02_Take1_Action"});
    if (GM->bLastTakeValid)
    {
        EXPECT_EQ(GM->Phase, ERBLPhase::Cutting);
        EXPECT_EQ(GM->PreviewPlays, 1) << "the cut film is played once";
        ExpectShots({"06_Wrap", "09_CuttingRoom", "10_Replay"});
    }
    else
    {
        EXPECT_EQ(GM->Phase, ERBLPhase::Edit);
        EXPECT_EQ(GM->TakeNumber, 4) << "the script gives a scene four takes";
        ExpectShots({"02b_Take1_Later", "04_DirectorEdit", "05_Take2_Action", "05b_Take2_Later"});
    }
    if (GM->TakeNumber > 1)
    {
        ExpectShots({"04_DirectorEdit"}); // a failed take's card first, unless the director called CUT
    }
}

INSTANTIATE_TEST_SUITE_P(StoryScenes, SceneAutoPlay,
                         ::testing::Values("L_AlleyAmbush", "L_Scene02_Warehouse", "L_Scene03_BarBrawl",
                                           "L_Scene04_Rooftop", "L_Scene05_Showdown", "L_Scene06_Crossfire",
                                           "L_Scene07_Breach", "L_Scene08_Underpass", "L_Scene09_Rally",
                                           "L_Scene10_Window", "L_Scene11_Boss", "L_Scene12_DroneRooftop",
                                           "L_Scene13_DroneHangar", "L_Scene14_EmptyHands", "L_Scene15_SwordCircle"),
                         [](const ::testing::TestParamInfo<const char*>& Info) { return std::string(Info.param + 2); });

// With the logos and the export: a scene that wraps at once is filmed, cut and exported.
TEST_F(SceneAutoPlayExport, TheRallyIsWrappedCutAndExported)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMap("L_Scene09_Rally")) << Game().GetLastError();
    ASSERT_TRUE(PlayToQuit(600.0)) << "the scene script never ended";
    ARBLGameMode* GM = GameMode();
    ASSERT_TRUE(GM->bLastTakeValid) << "the rally wraps on its first take";
    EXPECT_EQ(GM->Phase, ERBLPhase::Cutting);
    EXPECT_GE(GM->Cuts.size(), 2u) << "the preview cut between cameras";
    EXPECT_EQ(GM->Effects.size(), 1u);
    EXPECT_NE(GM->ExportResult.find("Saved "), std::string::npos) << GM->ExportResult;
    ExpectShots({"00_StudioLogo", "00b_GameLogo", "01_Slate", "02_Take1_Action", "06_Wrap", "09_CuttingRoom",
                 "10_Replay", "11_Exported"});
}

struct FPracticeCase
{
    const char* Map;
    double EndSeconds;
    std::vector<std::string> Shots;
};

class PracticeAutoPlay : public AutoPlay, public ::testing::WithParamInterface<FPracticeCase>
{
};

TEST_P(PracticeAutoPlay, TheTimelineRunsThroughAndQuitsAtItsEnd)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    const FPracticeCase& Case = GetParam();
    ASSERT_TRUE(Game().OpenMap(Case.Map)) << Game().GetLastError();
    Game().Step(1);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Practice);
    const int64_t Start = Game().GetFramesRun();
    ASSERT_TRUE(PlayToQuit(20.0));
    // The script starts on the frame after the level's first and quits at its last event.
    EXPECT_NEAR(static_cast<double>(Game().GetFramesRun() - Start) / 90.0, Case.EndSeconds, 0.03);
    EXPECT_TRUE(GameMode()->bAutoPlay) << "the menu script never clears unattended play";
    ExpectShots(Case.Shots);
}

INSTANTIATE_TEST_SUITE_P(PracticeLevels, PracticeAutoPlay,
                         ::testing::Values(FPracticeCase{"L_Dojo",
                                                         8.0,
                                                         {"30_Dojo", "31_DojoKatana", "32_DojoSliced",
                                                          "33_DojoTakedown", "33b_DojoTakedown", "34_DojoBat"}},
                                           FPracticeCase{"L_ShootingRange",
                                                         11.8,
                                                         {"40_Range", "41_RangeFiring", "42_RangeRifle",
                                                          "43_RangeShotgun", "44_RangeUzi", "45_RangeSniper"}},
                                           FPracticeCase{"L_BattingCage",
                                                         8.6,
                                                         {"50_Cage", "51a_CageKnifeHeld", "51_CageKnife",
                                                          "51b_CageBottleHeld", "52_CageBow", "53_CageHits"}}),
                         [](const ::testing::TestParamInfo<FPracticeCase>& Info)
                         { return std::string(Info.param.Map + 2); });

TEST_F(AutoPlay, TheMenuTimelineTakesItsPagesAndEndsAtTwelveAndAHalfSeconds)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    ASSERT_TRUE(Game().OpenMapJson(R"({ "version": 1, "gameMode": "RBLGameMode", "actors": [
        { "class": "PlayerStart", "name": "Start", "location": [0, 0, 30], "rotation": [0, 0, 0] } ] })",
                                   "/Game/Test/L_MainMenu"))
        << Game().GetLastError();
    Game().Step(1);
    ASSERT_EQ(GameMode()->LevelKind, ERBLLevelKind::MainMenu);
    const int64_t Start = Game().GetFramesRun();
    ASSERT_TRUE(PlayToQuit(20.0));
    EXPECT_NEAR(static_cast<double>(Game().GetFramesRun() - Start) / 90.0, 12.5, 0.03);
    ExpectShots({"20_MainMenu", "21_Options", "22_Studio", "23_Heat", "24_Seed", "25_Cinema", "26_Keys"});
}

// Menu events fire once each, in order, even when one long frame passes several of them.
TEST(AutoPlayTimeline, AnEventHappensOnTheCallThatPassesIt)
{
    struct FCase
    {
        float Prev;
        float Now;
        float T;
        bool bAt;
    };
    const FCase Cases[] = {
        {1.4f, 1.5f, 1.5f, true},  {1.5f, 1.6f, 1.5f, false}, {0.f, 5.f, 2.5f, true},
        {2.5f, 2.6f, 2.5f, false}, {1.0f, 1.2f, 1.5f, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLAutoPlayAt(Case.Prev, Case.Now, Case.T), Case.bAt)
            << Case.Prev << " " << Case.Now << " " << Case.T;
    }
}

// The edit scripts look ahead and down onto the set, and over the UNDO and RESET SCENE buttons when
// those stand on that line (a start press with the pointer on one would not roll the take).
TEST(AutoPlayEditAim, LooksDownTheActionLineUnlessAnEditButtonIsOnIt)
{
    const FVector Head(0.0, 0.0, 170.0);
    const FVector Hand(10.0, 20.0, 140.0);
    const FVector Down = Head + FVector(900.0, 0.0, -160.0);
    const FVector Up = Head + FVector(900.0, 0.0, 160.0);
    const FVector OnLine = Hand + (Down - Hand).GetSafeNormal() * 98.0;
    struct FCase
    {
        const char* What;
        std::vector<FVector> Buttons;
        FVector Expected;
    };
    const FCase Cases[] = {
        {"no buttons shown", {}, Down},
        {"buttons beside the lead", {Head + FVector(78.0, 60.0, -6.0), Head + FVector(78.0, 60.0, -19.0)}, Down},
        {"RESET SCENE on the line", {Head + FVector(78.0, 60.0, -6.0), OnLine}, Up},
        {"a button 19 cm off the line", {OnLine + FVector(0.0, 19.0, 0.0)}, Up},
        {"a button 21 cm off the line", {OnLine + FVector(0.0, 21.0, 0.0)}, Down},
        {"a button behind the hand", {Hand - (Down - Hand).GetSafeNormal() * 50.0}, Down},
    };
    for (const FCase& Case : Cases)
    {
        const FVector Aim = RBLEditScriptAim(Head, FVector(1.0, 0.0, 0.0), Hand, Case.Buttons.data(),
                                             static_cast<int32_t>(Case.Buttons.size()));
        EXPECT_TRUE(Aim.Equals(Case.Expected, 1e-9)) << Case.What;
    }
    // Along another action line the same point turns with it.
    const FVector Along = RBLEditScriptAim(Head, FVector(0.0, 1.0, 0.0), Hand, nullptr, 0);
    EXPECT_TRUE(Along.Equals(Head + FVector(0.0, 900.0, -160.0), 1e-9));
}
