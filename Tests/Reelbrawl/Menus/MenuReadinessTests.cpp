// When a menu takes presses: 0.75 s after it was built and once every control is released; and
// where the pointer may only hover with empty hands.
#include "MenuTestFixture.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Player/RBLPawnInput.h"
#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLMenuPage.h"
#include "Takes/RBLFilmSubsystem.h"

#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
TEST_F(FMenuTest, AMenuTakesPressesThreeQuartersOfASecondAfterItIsBuilt)
{
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    // The view looks down past every sign.
    Pawn()->SetScriptedInput(false, false, false, true, Pawn()->GetHeadLocation() + FVector(100.0, 0.0, -400.0));
    Game().Step(10);
    Mode->BuildMainMenu();
    const double Built = GetWorld()->GetTimeSeconds();
    while (GetWorld()->GetTimeSeconds() < Built + 0.72)
    {
        Game().Step(1);
        ASSERT_FALSE(Mode->bMenuActive) << GetWorld()->GetTimeSeconds() - Built;
    }
    while (GetWorld()->GetTimeSeconds() < Built + 0.8)
    {
        Game().Step(1);
    }
    EXPECT_TRUE(Mode->bMenuActive);
}

struct FHeldCase
{
    const char* Name;
    FRBLPawnInput Input;
};

FRBLPawnInput Held(int32_t Hand, bool bTrigger, bool bGrip, bool bPointer)
{
    FRBLPawnInput Input;
    if (Hand >= 0)
    {
        Input.Hand[Hand].bTrigger = bTrigger;
        Input.Hand[Hand].bGrip = bGrip;
    }
    Input.bPointerTrigger = bPointer;
    return Input;
}

// Any of the five held controls keeps a new menu from taking presses once its cooldown is over.
TEST_F(FMenuTest, AnyHeldControlKeepsANewMenuFromTakingPresses)
{
    const FHeldCase Cases[] = {
        {"left trigger", Held(0, true, false, false)},     {"left grip", Held(0, false, true, false)},
        {"right trigger", Held(1, true, false, false)},    {"right grip", Held(1, false, true, false)},
        {"pointer trigger", Held(-1, false, false, true)},
    };
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    Pawn()->SetScriptedInput(false, false, false, true, Pawn()->GetHeadLocation() + FVector(100.0, 0.0, -400.0));
    Game().Step(10);
    for (const FHeldCase& Case : Cases)
    {
        Mode->BuildMainMenu();
        Mode->PressCooldownTime = 0.f;
        EXPECT_FALSE(Mode->UpdateMenuPointer(Pawn(), Case.Input, true));
        EXPECT_FALSE(Mode->bMenuActive) << Case.Name;
    }
    Mode->UpdateMenuPointer(Pawn(), FRBLPawnInput(), true);
    EXPECT_TRUE(Mode->bMenuActive) << "all released";
}

// Where presses are not the phase's own (the director's edit, practice), the pointer hovers a
// sign only while both hands are empty.
TEST_F(FMenuTest, WithoutMenuPressesThePointerHoversOnlyWithEmptyHands)
{
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    ARBLButton* Sign = FindButton(RBLButtonId::Options);
    ASSERT_NE(Sign, nullptr);
    Pawn()->SetScriptedInput(false, false, false, true, Sign->GetActorLocation());
    Game().StepSeconds(1.0);
    ASSERT_TRUE(Mode->bMenuActive);
    ASSERT_EQ(Mode->HoveredButton.Get(), Sign);
    for (const int32_t Hand : {0, 1})
    {
        Pawn()->SetHandWeapon(Hand, ERBLWeapon::Pistol);
        EXPECT_FALSE(Mode->UpdateMenuPointer(Pawn(), FRBLPawnInput(), false)) << Hand;
        EXPECT_EQ(Mode->HoveredButton.Get(), nullptr) << Hand;
        EXPECT_TRUE(Mode->UpdateMenuPointer(Pawn(), FRBLPawnInput(), true)) << "menus take it whatever is held";
        Pawn()->SetHandWeapon(Hand, ERBLWeapon::None);
    }
    EXPECT_TRUE(Mode->UpdateMenuPointer(Pawn(), FRBLPawnInput(), false));
    EXPECT_EQ(Mode->HoveredButton.Get(), Sign);
}
} // namespace

namespace
{
struct FMovieWorkCase
{
    const char* Name;
    void (*Begin)(ARBLGameMode&, URBLFilmSubsystem&, bool);
};

// Every kind of movie work drops presses: take saves awaited, a run-movie level or clip, the run
// movie rendering or being joined, a scene export.
TEST_F(FMenuTest, EveryKindOfMovieWorkDropsPresses)
{
    const FMovieWorkCase Cases[] = {
        {"take saves awaited", [](ARBLGameMode& M, URBLFilmSubsystem&, bool b) { M.bAwaitingSaves = b; }},
        {"run-movie level", [](ARBLGameMode& M, URBLFilmSubsystem&, bool b) { M.bRunMovieLevel = b; }},
        {"run-movie clip", [](ARBLGameMode& M, URBLFilmSubsystem&, bool b) { M.bRenderingRunClip = b; }},
        {"rendering", [](ARBLGameMode&, URBLFilmSubsystem& F, bool b) { F.bRendering = b; }},
        {"joining", [](ARBLGameMode&, URBLFilmSubsystem& F, bool b) { F.bAssembling = b; }},
        {"exporting", [](ARBLGameMode& M, URBLFilmSubsystem&, bool b)
         { M.PostMode = b ? ERBLPostMode::Exporting : ERBLPostMode::Idle; }},
    };
    OpenMainMenu();
    ARBLGameMode* Mode = GameMode();
    URBLFilmSubsystem* Film = URBLFilmSubsystem::Get(GetWorld());
    ASSERT_NE(Film, nullptr);
    for (const FMovieWorkCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        Mode->MenuPage = 0;
        Case.Begin(*Mode, *Film, true);
        Mode->OnButtonPressed(RBLButtonId::Options);
        EXPECT_EQ(Mode->MenuPage, 0);
        Case.Begin(*Mode, *Film, false);
        Mode->OnButtonPressed(RBLButtonId::Options);
        EXPECT_EQ(Mode->MenuPage, 1);
    }
}
} // namespace

namespace
{
// EMPTY HANDS empties both hands; RETAKE SCENE rolls the next take at once.
TEST_F(FMenuTest, EmptyHandsAndRetakeSceneDoWhatTheySay)
{
    ASSERT_TRUE(Game().OpenMap("/Game/RBL/Maps/L_TestStage")) << Game().GetLastError();
    Game().Step(2);
    ARBLGameMode* Mode = GameMode();
    Pawn()->SetHandWeapon(0, ERBLWeapon::Pistol);
    Pawn()->SetHandWeapon(1, ERBLWeapon::Katana);
    Mode->OnButtonPressed(RBLButtonId::EmptyHands);
    EXPECT_EQ(Pawn()->Hands[0].WeaponKind, ERBLWeapon::None);
    EXPECT_EQ(Pawn()->Hands[1].WeaponKind, ERBLWeapon::None);

    const int32_t Take = Mode->TakeNumber;
    Mode->OnButtonPressed(RBLButtonId::RetakeScene);
    EXPECT_EQ(Mode->Phase, ERBLPhase::Action);
    EXPECT_EQ(Mode->TakeNumber, Take + 1);
}
} // namespace
