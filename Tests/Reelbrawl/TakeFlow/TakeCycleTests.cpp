#include "TakeFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLHudLines.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"

#include "Render/TextRenderComponent.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const FColor Red(255, 48, 40, 255);
const FColor Green(64, 255, 110, 255);

constexpr double Frame = 1.0 / 90.0;

std::string ReadFixture(const char* Name)
{
    std::string Text;
    EXPECT_TRUE(FFileUtil::LoadFileToString(std::string(RBL_TEST_DIR) + "/Fixtures/" + Name, Text)) << Name;
    return Text;
}

using FTakeCycle = FTakeFlowTest;

// One whole cycle on the test stage with scripted input: a take that runs out of film, the edit
// (three cuts, a refused fourth, undo, a carry), and a second take that gets the shot and wraps,
// ending in the locked summary that the fixture holds.
TEST_F(FTakeCycle, OneTakeCycleOnTheTestStage)
{
    OpenTestStage();
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    URBLTimeSubsystem* T = Time();
    ASSERT_NE(T, nullptr);
    ASSERT_EQ(GM->Phase, ERBLPhase::Slate);
    EXPECT_EQ(RBLComposeHudLines(GM->GetHudState(P)).Status, "ROLL CAMERA");
    // The scene runs at a forced full speed, so the film time and the summary's numbers come from
    // frame counts alone, not from how the time scale eases.
    T->ForcedTimeScale = 1.f;

    // ---- slate, then ACTION ----
    Press(false, false, true);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    EXPECT_EQ(GM->TakeNumber, 1);
    EXPECT_EQ(GM->MessageText, "ACTION!");
    EXPECT_EQ(GM->MessageColor, Green);
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 1.2f);
    EXPECT_FALSE(T->bFrozen);
    EXPECT_EQ(GM->FilmSeconds, 60.f);

    // ---- the film runs out at full motion: the cut comes the first frame the film is used up ----
    float FilmBefore = GM->FilmTime;
    int Frames = 0;
    while (GM->TakeEndKind == 0 && Frames++ < 90 * 70)
    {
        FilmBefore = GM->FilmTime;
        Game().Step(1);
    }
    ASSERT_EQ(GM->TakeEndKind, 2);
    EXPECT_LT(FilmBefore, 60.f);
    EXPECT_GE(GM->FilmTime, 60.f);
    EXPECT_FLOAT_EQ(GM->TakeEndFilmTime, GM->FilmTime);
    // At full speed the film keeps pace with real time: 60 s are 5400 frames.
    EXPECT_NEAR(GM->ActionTime, 60.0, 0.5 * Frame);
    EXPECT_EQ(GM->CutLine, "Ran out of film");
    EXPECT_EQ(GM->MessageText, "CUT!");
    EXPECT_EQ(GM->MessageColor, Red);
    EXPECT_FLOAT_EQ(GM->MessageSeconds, 1.6f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action) << "the take winds down first";

    // Nothing moves, so the wind-down ends as soon as it may: at 1.2 s.
    Frames = 0;
    while (GM->Phase == ERBLPhase::Action && Frames < 90 * 6)
    {
        Game().Step(1);
        ++Frames;
    }
    ASSERT_EQ(GM->Phase, ERBLPhase::Failed);
    EXPECT_NEAR(Frames * Frame, 1.2, 1.5 * Frame);
    EXPECT_EQ(GM->CutReason, "Ran out of film");
    EXPECT_EQ(GM->LastKiller.Get(), nullptr);
    EXPECT_TRUE(T->bFrozen);
    {
        const FRBLHudLines Hud = RBLComposeHudLines(GM->GetHudState(P));
        EXPECT_EQ(Hud.Main, "CUT!");
        EXPECT_EQ(Hud.Sub, "Take 1 failed\nRan out of film\n\nStepping into the edit...");
        EXPECT_EQ(Hud.Status, "TAKE FAILED");
    }

    // Failed lasts its 1.4 s, then the edit.
    Frames = 0;
    while (GM->Phase == ERBLPhase::Failed && Frames < 90 * 3)
    {
        Game().Step(1);
        ++Frames;
    }
    ASSERT_EQ(GM->Phase, ERBLPhase::Edit);
    EXPECT_NEAR(Frames * Frame, 1.4, 1.5 * Frame);
    EXPECT_TRUE(P->bEditButtonsShown);
    Game().Step(1);
    // The HUD hands the pawn its edit-phase flag and the flat screen's panel height in the edit.
    EXPECT_TRUE(P->bHidePanel);
    EXPECT_FLOAT_EQ(P->HudHeight, -10.f);
    EXPECT_EQ(RBLComposeHudLines(GM->GetHudState(P)).Sub,
              "0 / 3 edits   |   Point to select   |   Undo / Reset beside you\n\nTake 1 was cut: Ran out of film");

    // ---- three cuts, a fourth refused ----
    ARBLSceneActor* Crate = Piece("Crate");
    ARBLSceneActor* Glass = Piece("GlassPane");
    ARBLSceneActor* Barrel = Piece("Barrel");
    ARBLSceneActor* Rifleman = Piece("Rifleman");
    ARBLSceneActor* Table = Piece("Table");
    ASSERT_TRUE(Crate && Glass && Barrel && Rifleman && Table);
    int32_t Used = 0;
    const std::pair<ARBLSceneActor*, FVector> Cuts[] = {{Crate, CrateAim}, {Glass, GlassAim}, {Barrel, BarrelAim}};
    for (const auto& [Cut, Aim] : Cuts)
    {
        Press(false, true, false, true, Aim);
        EXPECT_EQ(GM->Hovered.Get(), Cut);
        EXPECT_TRUE(Cut->bCut) << Cut->GetName();
        EXPECT_EQ(GM->CountEditsUsed(), ++Used) << Cut->GetName();
    }
    EXPECT_EQ(GM->EditUndo.size(), 3u);
    Press(false, true, false, true, RiflemanAim);
    EXPECT_EQ(GM->Hovered.Get(), Rifleman);
    EXPECT_FALSE(Rifleman->bCut);
    EXPECT_EQ(GM->CountEditsUsed(), 3);
    EXPECT_EQ(GM->EditUndo.size(), 3u);
    EXPECT_EQ(GM->HintText, "Out of edits - undo one first");
    EXPECT_GT(GM->HintSeconds, 2.4f);
    EXPECT_EQ(RBLComposeHudLines(GM->GetHudState(P)).Sub,
              "3 / 3 edits   |   Point to select   |   Undo / Reset beside you\n\nOut of edits - undo one first");

    // ---- undo with the UNDO button beside the lead ----
    ASSERT_NE(P->EditButtons[0], nullptr);
    Press(true, false, false, true, P->EditButtons[0]->GetComponentLocation());
    EXPECT_FALSE(Barrel->bCut);
    EXPECT_EQ(GM->CountEditsUsed(), 2);
    EXPECT_EQ(GM->HintText, "Undid the last change to BARREL");

    // ---- carry the table toward a point far outside the edit bounds ----
    const FVector TableStart = Table->HomeTransform.GetLocation();
    const FVector OnTable = TableAim;
    float Distance = 0.f;
    FVector Origin;
    FVector Dir;
    Hold(false, false, false, true, OnTable);
    P->GetPointerRay(Origin, Dir);
    ASSERT_EQ(GM->PickSceneActorAlongRay(Origin, Dir, Distance), Table);
    Hold(true, false, false, true, OnTable);
    Hold(true, false, false, true, OnTable);
    ASSERT_EQ(GM->Grabbed.Get(), Table);
    FVector Last = Table->HomeTransform.GetLocation();
    for (int Step = 0; Step < 90 * 5; ++Step)
    {
        Hold(true, false, false, true, FVector(1200.0, 900.0, 40.0));
        const FVector Home = Table->HomeTransform.GetLocation();
        EXPECT_LE(FVector::Dist2D(Last, Home), 150.0 * Frame + 1e-4) << Step;
        EXPECT_GE(Home.X, GM->EditBoundsMin.X);
        EXPECT_LE(Home.X, GM->EditBoundsMax.X);
        EXPECT_GE(Home.Y, GM->EditBoundsMin.Y);
        EXPECT_LE(Home.Y, GM->EditBoundsMax.Y) << Step;
        EXPECT_DOUBLE_EQ(Home.Z, TableStart.Z);
        Last = Home;
    }
    EXPECT_NEAR(Last.Y, GM->EditBoundsMax.Y, 1.0) << "held at the edge of the bounds";
    EXPECT_GT(Last.X, TableStart.X + 400.0);
    Hold(false, false, false, true, FVector(1200.0, 900.0, 40.0));
    Hold(false, false, false);
    EXPECT_EQ(GM->Grabbed.Get(), nullptr);
    EXPECT_TRUE(Table->bMoved);
    EXPECT_EQ(GM->CountEditsUsed(), 3);
    EXPECT_EQ(GM->EditUndo.size(), 3u);

    // ---- the next take; every threat down gives the shot ----
    // Aimed straight ahead, clear of the UNDO and RESET SCENE buttons (a start press with the ray
    // on one of them is ignored).
    Press(false, false, true, true, AheadAim);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    EXPECT_EQ(GM->TakeNumber, 2);
    EXPECT_EQ(GM->MessageText, "ACTION!");
    EXPECT_FALSE(P->bEditButtonsShown);
    EXPECT_FALSE(P->bHidePanel);
    EXPECT_FLOAT_EQ(P->HudHeight, 0.f);
    EXPECT_TRUE(Crate->IsHidden()) << "a cut piece stays out of the take";
    EXPECT_TRUE(Table->GetActorLocation().Equals(Table->HomeTransform.GetLocation(), 1e-6))
        << "the table plays from its new place";
    EXPECT_GT(Table->GetActorLocation().X, TableStart.X + 400.0);
    Game().StepSeconds(2.0);
    for (const TWeakObjectPtr<ARBLEnemy>& Enemy : std::vector<TWeakObjectPtr<ARBLEnemy>>(GM->Enemies))
    {
        ASSERT_TRUE(Enemy->IsActiveHostile());
        Enemy->Die(FVector(1.0, 0.0, 0.0), 85.f, FName("spine_03"), false, 0.f, true);
    }
    EXPECT_EQ(GM->Kills, 2);
    EXPECT_EQ(GM->TakeEndKind, 0);
    Game().Step(1);
    ASSERT_EQ(GM->TakeEndKind, 1);
    EXPECT_EQ(GM->MessageText, "THAT'S THE SHOT!");
    EXPECT_EQ(GM->MessageColor, Green);

    // The wind-down ends by the quiet rule: 0.5 s after the falling bodies and the guns they dropped
    // have come to rest (and not before 1.2 s), well before 5 s.
    Frames = 0;
    int LastMoving = 0;
    while (GM->Phase == ERBLPhase::Action && Frames < 90 * 6)
    {
        Game().Step(1);
        ++Frames;
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : GM->Enemies)
        {
            LastMoving = Enemy.IsValid() && Enemy->IsBodyMoving() ? Frames : LastMoving;
        }
        for (const TWeakObjectPtr<ARBLWeaponPickup>& Item : GM->Pickups)
        {
            LastMoving = Item.IsValid() && Item->bTumbling && !Item->bHeld ? Frames : LastMoving;
        }
    }
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    EXPECT_GT(LastMoving, 0) << "the bodies fell";
    EXPECT_NEAR(Frames * Frame, std::max(1.2, LastMoving * Frame + 0.5), 2.5 * Frame);
    EXPECT_LT(Frames * Frame, 4.0);
    EXPECT_TRUE(GM->bLastTakeValid);
    EXPECT_EQ(GM->LastTakeNumber, 2);
    EXPECT_EQ(GM->LastTakeKills, 2);
    EXPECT_EQ(GM->LastTakeEdits, 3);
    EXPECT_FLOAT_EQ(GM->LastTakeSeconds, GM->FilmTime);
    EXPECT_FLOAT_EQ(GM->TakeLog.FilmLength, GM->FilmTime);
    EXPECT_TRUE(T->bFrozen);
    {
        const FRBLHudLines Hud = RBLComposeHudLines(GM->GetHudState(P));
        EXPECT_EQ(Hud.Main, "TAKE COMPLETE");
        EXPECT_EQ(Hud.Sub, "\u2606 \u2606 \u2606 \n3 director edits");
    }
    Game().StepSeconds(1.0);
    EXPECT_TRUE(GM->bWrapMenuShown);
    EXPECT_EQ(RBLComposeHudLines(GM->GetHudState(P)).Status,
              FStringUtil::Printf("THAT'S A WRAP!   TAKE 2   %.1fs   2 KILLS   3 EDITS", GM->LastTakeSeconds));

    // ---- the locked summary ----
    std::string Written;
    ASSERT_TRUE(FFileUtil::LoadFileToString(
        FPaths::Combine(FPaths::ProjectSavedDir(), "Takes", "Scene01_L_TestStage_Locked.json"), Written));
    EXPECT_EQ(Written, ReadFixture("Scene01_L_TestStage_Locked.json"));
}
} // namespace
