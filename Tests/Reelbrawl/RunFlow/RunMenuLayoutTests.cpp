// The run's menus as they stand: the director's-edit side menu of a run and the run wrap menus,
// sign by sign (id, label, size, text size, enabled), in the order they are stacked.
#include "RunFlowDriver.h"

#include "SceneFlow/RBLButton.h"
#include "SceneFlow/RBLGameMode.h"

#include "Runs/RBLMenuPage.h"
#include "Runs/RBLRunSubsystem.h"
#include "Runs/RBLRunWrap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One expected sign of a menu. The notes and titles that cannot be pressed have id 0 and bEnabled
// false; a real button can be disabled too, as POST PRODUCTION is in the wrap menus below.
struct FSign
{
    int32_t Id;
    const char* Label; // null: not compared (run texts)
    float Width;
    float Height;
    float TextSize;
    bool bEnabled;
};

// Compares the live signs with the expected ones position by position, so a sign out of its
// stacking order fails just as a wrong label does. A failed ASSERT in here leaves only this
// helper; the calling test runs on.
void ExpectSigns(const ARBLGameMode& Mode, const std::vector<FSign>& Expected)
{
    std::vector<const ARBLButton*> Signs;
    for (const TWeakObjectPtr<ARBLButton>& Weak : Mode.Buttons)
    {
        // Mode.Buttons holds weak pointers: an entry whose sign is gone or on its way out is
        // skipped, so the count is of signs still standing.
        if (const ARBLButton* Button = Weak.Get(); Button && !Button->IsActorBeingDestroyed())
        {
            Signs.push_back(Button);
        }
    }
    // Must stop here on a mismatch, since the loop below indexes Signs by the size of Expected.
    ASSERT_EQ(Signs.size(), Expected.size());
    for (size_t I = 0; I < Expected.size(); ++I)
    {
        SCOPED_TRACE(I);
        EXPECT_EQ(Signs[I]->Id, Expected[I].Id);
        if (Expected[I].Label)
        {
            EXPECT_EQ(Signs[I]->Label, Expected[I].Label);
        }
        EXPECT_FLOAT_EQ(Signs[I]->Width, Expected[I].Width);
        EXPECT_FLOAT_EQ(Signs[I]->Height, Expected[I].Height);
        EXPECT_FLOAT_EQ(Signs[I]->TextSize, Expected[I].TextSize);
        EXPECT_EQ(Signs[I]->bEnabled, Expected[I].bEnabled);
    }
}

// The side menu of a run's director's edit: MAIN MENU and SHUT DOWN PRODUCTION to the left, the
// tool column to the right 152 cm up, a row every 15 cm, the SQUIB and FREE MOVES notes 12 cm
// apart below it.
TEST(RunMenuLayout, TheSideMenuOfARunStandsAsLaidOut)
{
    // The switch names lockdoor before recast, yet RECAST is expected first: the column follows
    // the tool ids, not the order of the items. The squib shows up as a note, not as a tool.
    FRunFlowGame Game("-RBLGenSeed=5 -RBLGenDepth=2 -RBLRunItems=lockdoor,squib,recast");
    ASSERT_TRUE(Game.OpenGenerated()) << Game.World().GetLastError();
    ARBLGameMode* Mode = Game.Mode();
    // Set before the edit is entered, because the menu built there is expected to carry the FREE
    // MOVES note.
    Game.Run()->freeMoves = true;
    Mode->StartTake();
    Game.World().Step(2);
    Mode->EnterDirectorsEdit();
    ExpectSigns(*Mode, {{RBLButtonId::MainMenu, "MAIN MENU", 60.f, 14.f, 6.f, true},
                        {RBLButtonId::ShutDown, "SHUT DOWN PRODUCTION", 66.f, 12.f, 3.8f, true},
                        {RBLButtonId::FirstRunTool, "RECAST  (1 left)", 76.f, 12.f, 3.8f, true},
                        {RBLButtonId::FirstRunTool + 2, "LOCK DOOR  (1 left)", 76.f, 12.f, 3.8f, true},
                        {0, "SQUIB: the first barrel you add here is free", 76.f, 9.f, 3.2f, false},
                        {0, "FREE MOVES: dragging cover costs nothing here", 76.f, 9.f, 3.2f, false}});
    // The expected places are built from the start mark's own axes, so they hold whichever way the
    // generated level turns the mark.
    const FVector O = Mode->StartMark.GetLocation();
    const FVector F = Mode->StartMark.GetRotation().GetForwardVector();
    const FVector R = Mode->StartMark.GetRotation().GetRightVector();
    const FVector Z(0.0, 0.0, 1.0);
    const FVector P = O - F * 25.0 - R * 95.0;
    const FVector Column = O - F * 25.0 + R * 100.0;
    // In the order of the signs above. The tools stand at 152 and 137, the first note one more row
    // down at 122 and the second 12 lower at 110. The unused id between the two tools leaves no
    // gap.
    const FVector Places[] = {P + Z * 140.0,      P + Z * 122.0,      Column + Z * 152.0,
                              Column + Z * 137.0, Column + Z * 122.0, Column + Z * 110.0};
    for (size_t I = 0; I < std::size(Places); ++I)
    {
        const ARBLButton* Sign = Mode->Buttons[I].Get();
        ASSERT_NE(Sign, nullptr);
        EXPECT_LT(FVector::Dist(Sign->GetActorLocation(), Places[I]), 0.01) << Sign->Label;
        // Each faces the mark, turned about Z only.
        const FVector ToMark = O - Sign->GetActorLocation();
        // The rotation's forward axis; with no Z part the sign is not pitched up or down towards
        // the mark.
        const FVector Facing = Sign->GetActorRotation().Vector();
        EXPECT_NEAR(Facing.Z, 0.0, 1e-6) << Sign->Label;
        // The dot product of two unit vectors: above 0.9999 means within about 0.8 degrees. ToMark
        // is flattened first because the signs hang at different heights.
        EXPECT_GT(Facing | FVector(ToMark.X, ToMark.Y, 0.0).GetSafeNormal(), 0.9999) << Sign->Label;
    }
}

// One wrap menu: the state, picks and completed flag put on the game mode and the run before the
// menu is shown, and the signs it must then stack.
struct FWrapCase
{
    const char* Name;
    ERBLRunWrap State;
    int32_t Picks;
    bool bCompleted;
    std::vector<FSign> Signs;
};

// The run wrap menus after a setup, in the draft and at the run's end.
TEST(RunMenuLayout, TheRunWrapMenusStackTheirSignsInOrder)
{
    FRunFlowGame Game;
    ASSERT_TRUE(Game.OpenStage());
    URBLRunSubsystem* Run = Game.Run();
    ASSERT_TRUE(Run->NewRun(31337, 0));
    Game.Mode()->OpenRunLocation();
    ASSERT_TRUE(Game.WaitForGeneratedLevel()) << Game.LastFailure;
    // Fetched after the wait, so that it is the generated level's mode and not the one of the
    // stage that opened it.
    ARBLGameMode* Mode = Game.Mode();
    // A setup whose next one has a challenge.
    for (size_t Index = 0; Index + 1 < Mode->Plan.setups.size() && Mode->CurrentSetup == 0; ++Index)
    {
        if (!Mode->Plan.setups[Index + 1].challengeNote.empty())
        {
            // Index 0 leaves CurrentSetup at 0, so the search goes on and a later match replaces
            // it. With challenges on setups 1 and 3, it settles on 2.
            Mode->CurrentSetup = static_cast<int32_t>(Index);
        }
    }
    // Also catches a plan where the search found nothing; the first case needs a next setup with a
    // challenge for its enabled DirectorsChallenge sign.
    ASSERT_FALSE(Mode->Plan.setups[static_cast<size_t>(Mode->CurrentSetup) + 1].challengeNote.empty());
    // Picks decides the body of the draft: with 1 there are three pick signs, with 0 a single
    // LeaveDraft sign. At the run's end bCompleted changes only the title, from 12 high to 21 for
    // its two lines.
    const FWrapCase Cases[] = {
        {"setup complete",
         ERBLRunWrap::SetupComplete,
         0,
         false,
         {{0, nullptr, 104.f, 13.f, 3.4f, false},
          {RBLButtonId::MovingOn, nullptr, 104.f, 15.f, 5.6f, true},
          {RBLButtonId::DirectorsChallenge, nullptr, 104.f, 14.f, 3.5f, true},
          {RBLButtonId::PostProduction, "POST PRODUCTION (this take was too long to keep)", 104.f, 11.f, 3.4f, false},
          {RBLButtonId::MainMenu, "MAIN MENU (the run is saved)", 104.f, 10.f, 3.8f, true}}},
        {"draft",
         ERBLRunWrap::LocationCleared,
         1,
         false,
         {{0, nullptr, 124.f, 12.f, 3.3f, false},
          {RBLButtonId::FirstDraftPick, nullptr, 124.f, 14.f, 3.5f, true},
          {RBLButtonId::FirstDraftPick + 1, nullptr, 124.f, 14.f, 3.5f, true},
          {RBLButtonId::FirstDraftPick + 2, nullptr, 124.f, 14.f, 3.5f, true},
          {RBLButtonId::PostProduction, "POST PRODUCTION (this take was too long to keep)", 124.f, 10.f, 3.3f, false}}},
        {"draft, nothing left",
         ERBLRunWrap::LocationCleared,
         0,
         false,
         {{0, "THE PROPS DEPARTMENT - take 0\n", 124.f, 12.f, 3.3f, false},
          {RBLButtonId::LeaveDraft, "ON TO THE NEXT LOCATION", 124.f, 14.f, 4.6f, true},
          {RBLButtonId::PostProduction, "POST PRODUCTION (this take was too long to keep)", 124.f, 10.f, 3.3f, false}}},
        {"shut down",
         ERBLRunWrap::RunOver,
         0,
         false,
         {{0, "PRODUCTION SHUT DOWN", 124.f, 12.f, 5.5f, false},
          {0, nullptr, 124.f, 34.f, 3.3f, false},
          {0, nullptr, 132.f, 16.f, 3.3f, false},
          {RBLButtonId::MainMenu, "MAIN MENU", 124.f, 13.f, 5.5f, true}}},
        {"completed",
         ERBLRunWrap::RunOver,
         0,
         true,
         {{0, "THAT'S A WRAP\nRUN 1 COMPLETE", 124.f, 21.f, 5.5f, false},
          {0, nullptr, 124.f, 34.f, 3.3f, false},
          {0, nullptr, 132.f, 16.f, 3.3f, false},
          {RBLButtonId::MainMenu, "MAIN MENU", 124.f, 13.f, 5.5f, true}}},
    };
    for (const FWrapCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        // The states are set by hand on one level instead of being played to. Each case sets every
        // field it depends on, so none inherits a value from the case before.
        Mode->RunWrapState = static_cast<int32_t>(Case.State);
        Mode->RunWrapText.clear();
        Run->draftPicks = Case.Picks;
        Run->completed = Case.bCompleted;
        Mode->ShowRunWrapMenu();
        // As live signs are counted, this also fails if signs of the previous case's menu were
        // still standing.
        ExpectSigns(*Mode, Case.Signs);
        EXPECT_TRUE(Mode->bMenuFollowsHead);
    }
}
} // namespace
