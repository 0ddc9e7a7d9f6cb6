#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneTable.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "Runs/RBLStudioSubsystem.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/Engine.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace
{
struct FPageCase
{
    ERBLMenuPage Page;
    std::vector<int32_t> Ids; // every button the page must offer enabled
};

std::vector<int32_t> Range(int32_t First, int32_t Last)
{
    std::vector<int32_t> Out;
    for (int32_t Id = First; Id <= Last; ++Id)
    {
        Out.push_back(Id);
    }
    return Out;
}

std::vector<int32_t> Join(std::vector<int32_t> A, const std::vector<int32_t>& B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

// Every enabled button of every main-menu page, pressed with the pointer as a player presses it,
// stores its own id; labels never take the pointer.
TEST_F(FMenuTest, EveryButtonOfEveryPageStoresItsIdWhenPointedAtAndPressed)
{
    OpenMainMenu();
    std::vector<int32_t> Scenes{RBLButtonId::Back};
    for (int32_t Index = 0; Index < RBLSceneCount; ++Index)
    {
        if (RBLSceneMapExists(Index))
        {
            Scenes.push_back(RBLButtonId::FirstScene + Index);
        }
    }
    ASSERT_GE(Scenes.size(), 15u) << "every story scene has a map";
    const FPageCase Pages[] = {
        {ERBLMenuPage::Main, {700, 702, 703, 704, 5, 6}},
        {ERBLMenuPage::Options, {11, 12, 13, 14, 15, 16, 600, 17, 2, 3, 4, 510, 511, 900, 7}},
        {ERBLMenuPage::SelectScene, Scenes},
        {ERBLMenuPage::SeededRun, Join(Range(760, 771), {7})},
        {ERBLMenuPage::Heat, Join(Range(730, 735), {739, 7})},
        {ERBLMenuPage::Studio, {7}},
    };
    for (const FPageCase& Case : Pages)
    {
        GameMode()->MenuPage = static_cast<int32_t>(Case.Page);
        GameMode()->BuildMainMenu();
        std::vector<int32_t> Offered;
        for (ARBLButton* Button : LiveButtons())
        {
            if (!Button->bEnabled)
            {
                EXPECT_EQ(PointAndPress(Button), -1) << "disabled " << Button->Label;
                continue;
            }
            EXPECT_NE(Button->Id, 0) << "an enabled label: " << Button->Label;
            EXPECT_EQ(PointAndPress(Button), Button->Id) << Button->Label;
            Offered.push_back(Button->Id);
        }
        std::sort(Offered.begin(), Offered.end());
        std::vector<int32_t> Expected = Case.Ids;
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(Offered, Expected) << "page " << static_cast<int32_t>(Case.Page);
    }
}

struct FDispatchCase
{
    int32_t Id;
    ERBLMenuPage Page;        // the page the press leaves shown
    const char* PendingLevel; // the level the press asks for; "" none
};

TEST_F(FMenuTest, EachMenuIdDispatchesItsAction)
{
    const FDispatchCase Cases[] = {
        {5, ERBLMenuPage::Options, ""},
        {7, ERBLMenuPage::Main, ""},
        {42, ERBLMenuPage::SelectScene, ""},
        {702, ERBLMenuPage::SeededRun, ""},
        {703, ERBLMenuPage::Heat, ""},
        {704, ERBLMenuPage::Studio, ""},
        {2, ERBLMenuPage::Main, "/Game/RBL/Maps/L_ShootingRange"},
        {3, ERBLMenuPage::Main, "/Game/RBL/Maps/L_Dojo"},
        {4, ERBLMenuPage::Main, "/Game/RBL/Maps/L_BattingCage"},
        {8, ERBLMenuPage::Main, "/Game/RBL/Maps/L_MainMenu"},
        {45, ERBLMenuPage::Main, "/Game/RBL/Maps/L_AlleyAmbush"},
        {52, ERBLMenuPage::Main, "/Game/RBL/Maps/L_Scene08_Underpass"},
        {59, ERBLMenuPage::Main, "/Game/RBL/Maps/L_Scene15_SwordCircle"},
        {60, ERBLMenuPage::Main, ""},
        {41, ERBLMenuPage::Main, ""},
        {44, ERBLMenuPage::Main, ""},
    };
    OpenMainMenu();
    for (const FDispatchCase& Case : Cases)
    {
        GameMode()->MenuPage = 0;
        GameMode()->PendingLevel.clear();
        GameMode()->BuildMainMenu();
        GameMode()->OnButtonPressed(Case.Id);
        EXPECT_EQ(GameMode()->MenuPage, static_cast<int32_t>(Case.Page)) << Case.Id;
        EXPECT_EQ(GameMode()->PendingLevel, Case.PendingLevel) << Case.Id;
        EXPECT_FALSE(Game().GetEngine()->IsExitRequested()) << Case.Id;
    }
    GameMode()->PendingLevel.clear();

    // The seed keys: six digits at most, CLEAR empties them.
    GameMode()->OnButtonPressed(702);
    for (int32_t Id : {761, 762, 763, 764, 765, 766, 767})
    {
        GameMode()->OnButtonPressed(Id);
    }
    EXPECT_EQ(GameMode()->SeedEntry, "123456");
    ASSERT_NE(FindButton(0), nullptr);
    GameMode()->OnButtonPressed(770);
    EXPECT_EQ(GameMode()->SeedEntry, "");

    // An upgrade the studio cannot pay for says so.
    GameMode()->OnButtonPressed(740);
    EXPECT_EQ(GameMode()->MessageText, "Not enough production points yet.");

    GameMode()->OnButtonPressed(6);
    EXPECT_TRUE(Game().GetEngine()->IsExitRequested());
}

TEST_F(FMenuTest, PracticeArenasOpenAtOnceWithTheirOptions)
{
    struct FCase
    {
        int32_t Id;
        const char* MapName;
        const char* Option;
    };
    const FCase Cases[] = {
        {500, "L_Dojo", "MartialTraining=1"},
        {510, "L_Scene14_EmptyHands", "CombatPractice=1"},
        {511, "L_Scene15_SwordCircle", "CombatPractice=1"},
    };
    for (const FCase& Case : Cases)
    {
        OpenMainMenu();
        GameMode()->OnButtonPressed(Case.Id);
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        EXPECT_NE(GetWorld()->GetMapName().find(Case.MapName), std::string::npos) << GetWorld()->GetMapName();
        EXPECT_NE(GameMode()->OptionsString.find(Case.Option), std::string::npos) << GameMode()->OptionsString;
    }
}

// Nothing is pressed while an export or the run movie is being made.
TEST_F(FMenuTest, PressesDuringMovieWorkAreDropped)
{
    OpenMainMenu();
    GameMode()->bAwaitingSaves = true;
    GameMode()->OnButtonPressed(5);
    EXPECT_EQ(GameMode()->MenuPage, 0);
    GameMode()->bAwaitingSaves = false;
    GameMode()->OnButtonPressed(5);
    EXPECT_EQ(GameMode()->MenuPage, 1);
}

class FMenuWithSceneSelect : public FMenuTest
{
protected:
    std::string GetSwitches() const override { return "-RBLEnableSceneSelect"; }
};

// DEBUG SCENES has a row of its own: no two signs of the main page stand in one place.
TEST_F(FMenuWithSceneSelect, NoTwoMainPageButtonsShareASlot)
{
    OpenMainMenu();
    ARBLButton* Debug = FindButton(RBLButtonId::DebugScenes);
    ASSERT_NE(Debug, nullptr);
    std::set<std::pair<long, long>> Slots;
    for (ARBLButton* Button : LiveButtons())
    {
        if (Button->Id == 0 && !Button->bEnabled && Button->Label.empty())
        {
            continue; // backdrop pieces
        }
        const FVector At = Button->GetActorLocation();
        EXPECT_TRUE(Slots.insert({std::lround(At.Y), std::lround(At.Z)}).second) << Button->Label;
    }
    // The AI cinema's rows of the main page are left 100, right 81 and left 81.
    const FVector C = GameMode()->StartMark.GetLocation() + FVector(150.0, 0.0, 0.0);
    for (const FVector& Cinema : {C + FVector(0, -56, 100), C + FVector(0, 56, 81), C + FVector(0, -56, 81)})
    {
        EXPECT_FALSE(Slots.count({std::lround(Cinema.Y), std::lround(Cinema.Z)})) << Cinema.Y << " " << Cinema.Z;
    }
    EXPECT_EQ(PointAndPress(Debug), RBLButtonId::DebugScenes);
}

TEST_F(FMenuTest, NearerOfTwoButtonsOnTheRayIsHoveredAndNothingBeyondSevenMetres)
{
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    const FVector Eye = Pawn()->GetHeadLocation();
    struct FCase
    {
        std::vector<double> Distances; // along +X from the eye
        int32_t HoveredIndex;          // -1 none
    };
    const FCase Cases[] = {{{300.0, 200.0}, 1}, {{200.0, 300.0}, 0}, {{701.0}, -1}, {{699.0}, 0}};
    for (const FCase& Case : Cases)
    {
        Mode->ClearButtons();
        std::vector<ARBLButton*> Spawned;
        for (size_t I = 0; I < Case.Distances.size(); ++I)
        {
            Spawned.push_back(Mode->SpawnMenuButton(static_cast<int32_t>(700 + I), "TARGET",
                                                    Eye + FVector(Case.Distances[I], 0.0, 0.0), 60.f, 15.f, 5.f, true));
            Spawned.back()->SetActorRotation(FRotator(0.0, 180.0, 0.0));
        }
        Pawn()->SetScriptedInput(false, false, false, true, Eye + FVector(1000.0, 0.0, 0.0));
        Game().StepSeconds(1.0);
        ARBLButton* Expected = Case.HoveredIndex < 0 ? nullptr : Spawned[size_t(Case.HoveredIndex)];
        EXPECT_EQ(Mode->HoveredButton.Get(), Expected) << Case.Distances.front();
    }
}

// A fingertip resting on a sign while a new menu is built presses nothing until it has left and
// every control is released; a new touch then presses at once.
TEST_F(FMenuTest, ARestingFingertipPressesOnlyAfterLeavingAndTouchingAgain)
{
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    // The view looks down past the desktop hand, so the pointer meets no sign.
    Pawn()->SetScriptedInput(false, false, false, true, Pawn()->GetHeadLocation() + FVector(100.0, 0.0, -400.0));
    Game().Step(30);
    FVector Tip;
    FQuat Rotation;
    Pawn()->GetHandPose(1, Tip, Rotation);
    Mode->ClearButtons();
    ARBLButton* Sign = Mode->SpawnMenuButton(RBLButtonId::Options, "OPTIONS", Tip, 40.f, 15.f, 5.f, true);
    ASSERT_TRUE(Sign->ContainsPoint(Tip));
    Game().StepSeconds(1.5);
    EXPECT_EQ(Mode->PendingPress, 0);
    EXPECT_EQ(Mode->MenuPage, 0);
    EXPECT_FALSE(Mode->bMenuActive);

    const FVector Home = Sign->GetActorLocation();
    Sign->SetActorLocation(Home + FVector(0.0, 0.0, 300.0));
    Game().Step(3);
    EXPECT_TRUE(Mode->bMenuActive);
    Sign->SetActorLocation(Home);
    Game().Step(1);
    EXPECT_EQ(Mode->PendingPress, RBLButtonId::Options);
    Game().Step(1);
    EXPECT_EQ(Mode->MenuPage, static_cast<int32_t>(ERBLMenuPage::Options));
}
} // namespace

namespace
{
// MAIN MENU offers the run film a take only when one was wrapped in this level: leaving from the
// director's edit of a fresh setup says nothing about a take.
TEST_F(FMenuTest, MainMenuFilesATakeOnlyWhenOneWasWrappedHere)
{
    for (const bool bWrapped : {false, true})
    {
        ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_Generated", "Seed=3")) << Game().GetLastError();
        Game().Step(1);
        ASSERT_TRUE(GameMode()->bGeneratedLevel);
        URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(GetWorld());
        ASSERT_NE(Film, nullptr);
        ASSERT_TRUE(Film->NewRunFilm("menu_test"));
        GameMode()->bLastTakeValid = bWrapped;
        GameMode()->OnButtonPressed(RBLButtonId::MainMenu);
        EXPECT_EQ(GameMode()->PendingLevel, "/Game/RBL/Maps/L_MainMenu");
        EXPECT_EQ(GameMode()->bTakeFiled, bWrapped);
        // The wrapped take here is an empty one: offered, and refused with a word to the player.
        EXPECT_EQ(GameMode()->MessageText == "This take is too short to go on the run film.", bWrapped);
        GameMode()->PendingLevel.clear();
    }
}
} // namespace
