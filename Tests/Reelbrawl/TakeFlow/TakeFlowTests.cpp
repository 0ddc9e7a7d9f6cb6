/*
 * Checks the rules of a take one by one: what ends it, how long it winds down, what the edit
 * allows and what the wrap writes to disk. RollTake brings a test to Action at full motion, and
 * EnterEdit goes on from there into the edit. The tests then kill, cut or change state directly
 * and step frames, because the game mode notices such changes only when it ticks. Several write
 * Slate into Phase to roll another take in the same world without playing through the edit.
 */
#include "TakeFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLSceneActor.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Cast/RBLDrone.h"
#include "Cast/RBLEnemy.h"
#include "Player/RBLPlayerPawn.h"
#include "Player/RBLWeaponPickup.h"

#include "Render/TextRenderComponent.h"

#include "Core/FileUtil.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <string>
#include <vector>

namespace
{
// One frame in seconds. Durations are measured by counting frames, so tolerances are given in
// frames, and a bound such as 90 * 6 means six seconds.
constexpr double Frame = 1.0 / 90.0;

class FTakeFlow : public FTakeFlowTest
{
protected:
    // The test stage on its slate, then a take rolled at full motion.
    void RollTake()
    {
        OpenTestStage();
        // Without this a lead who stands still leaves the film at 0.02 of real time, and bodies
        // would take far longer to fall.
        HoldFullMotion();
        Press(false, false, true);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
    }
    void KillEveryone()
    {
        // Loops over a copy, so the loop stays valid even if a death changes the game mode's own
        // list. The take does not end here but in the next frame.
        for (const TWeakObjectPtr<ARBLEnemy>& Enemy : std::vector<TWeakObjectPtr<ARBLEnemy>>(GameMode()->Enemies))
        {
            Enemy->Die(FVector(1.0, 0.0, 0.0), 85.f, FName("spine_03"), false, 0.f, true);
        }
    }
    ARBLEnemy* Enemy(const char* Name) const { return Cast<ARBLEnemy>(Piece(Name)); }
    bool BodiesMoving() const
    {
        for (const TWeakObjectPtr<ARBLEnemy>& Weak : GameMode()->Enemies)
        {
            if (Weak.IsValid() && Weak->IsBodyMoving())
            {
                return true;
            }
        }
        return false;
    }
    // Frames until the phase leaves Action.
    int StepOutOfAction(int MaxFrames)
    {
        // The count also stops at MaxFrames with the phase still Action, so callers check the
        // phase afterwards.
        int Frames = 0;
        while (GameMode()->Phase == ERBLPhase::Action && Frames < MaxFrames)
        {
            Game().Step(1);
            ++Frames;
        }
        return Frames;
    }
    // Into the edit through the director's CUT.
    void EnterEdit()
    {
        RollTake();
        // Start is ignored during the first half second of a take, so the press has to come after
        // it.
        Game().StepSeconds(0.6);
        Press(false, false, true);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Edit);
    }
};

TEST_F(FTakeFlow, StartInTheFirstHalfSecondDoesNothingThenCutsStraightToTheEdit)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    Game().StepSeconds(0.3);
    Press(false, false, true);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action);
    EXPECT_EQ(GM->TakeEndKind, 0);

    // Together with the first 0.3 s and the frames of the first press this passes the half second,
    // so the same press now counts.
    Game().StepSeconds(0.3);
    Press(false, false, true);
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit) << "no Failed phase and no wind-down";
    EXPECT_EQ(GM->CutReason, "Director called CUT");
    EXPECT_TRUE(Time()->bFrozen);
    EXPECT_FALSE(GM->bLastTakeValid);
}

TEST_F(FTakeFlow, ACutDuringTheShotsWindDownIsIgnored)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    Game().StepSeconds(1.0);
    KillEveryone();
    Game().Step(1);
    // TakeEndKind is 0 while nothing has ended the take and 1 once the shot is got. From here on
    // the result is fixed, even though the phase is still Action.
    ASSERT_EQ(GM->TakeEndKind, 1);
    Game().StepSeconds(0.3);
    GM->CallCut("The lead was hit", Enemy("Gunman"));
    EXPECT_EQ(GM->TakeEndKind, 1);
    EXPECT_EQ(GM->MessageText, "THAT'S THE SHOT!");
    StepOutOfAction(90 * 6);
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped);
}

TEST_F(FTakeFlow, TheKillerIsNamedAndMarkedInTheEdit)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLEnemy* Gunman = Enemy("Gunman");
    Game().StepSeconds(1.0);
    GM->CallCut("The lead was hit", Gunman);
    // A second cut during the wind-down must replace neither the line nor the culprit.
    GM->CallCut("Ran out of film", nullptr);
    EXPECT_EQ(GM->CutLine, "The lead was hit") << "the first cut stands";
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Failed);
    // The name is added only when the take fails. Until then CutLine holds the bare text, as
    // checked above.
    EXPECT_EQ(GM->CutReason, "The lead was hit by GUNMAN");
    EXPECT_EQ(GM->LastKiller.Get(), Gunman);

    // Failed lasts 1.4 s, so 1.5 s is enough to be in the edit.
    Game().StepSeconds(1.5);
    ASSERT_EQ(GM->Phase, ERBLPhase::Edit);
    // Aiming without a button is enough to hover a piece and fill its label.
    Press(false, false, false, true, GunmanAim);
    EXPECT_EQ(GM->Hovered.Get(), Gunman);
    EXPECT_EQ(Pawn()->HoverLabel->GetText(), "GUNMAN\nLMB: grab + move\nRMB: cut\n(shot you last take)");

    Press(false, false, true);
    EXPECT_EQ(GM->LastKiller.Get(), nullptr) << "cleared at the next take";
}

TEST_F(FTakeFlow, ACulpritGoneDuringTheWindDownFailsWithoutAKiller)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    Game().StepSeconds(1.0);
    GM->CallCut("The lead was hit", Enemy("Gunman"));
    // The culprit disappears after the cut but before the take fails, which is when the reason is
    // put together. The reason then stays without a name.
    Enemy("Gunman")->Destroy();
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Failed);
    EXPECT_EQ(GM->CutReason, "The lead was hit");
    EXPECT_EQ(GM->LastKiller.Get(), nullptr);
}

TEST_F(FTakeFlow, WithAVipOnlyTheVipCounts)
{
    OpenTestStage();
    Enemy("Rifleman")->bVIP = true;
    HoldFullMotion();
    Press(false, false, true);
    ARBLGameMode* GM = GameMode();
    // A drone in the air does not count beside a VIP either.
    ARBLDrone* Drone = GetWorld()->SpawnActor<ARBLDrone>(FVector(1500.0, 0.0, 300.0), FRotator());
    ASSERT_NE(Drone, nullptr);
    // The drone is spawned by the test, so it has to be entered among the scene pieces by hand.
    GM->SceneActors.emplace_back(Drone);
    Game().StepSeconds(0.5);
    Enemy("Gunman")->Die(FVector::ZeroVector, 85.f, FName("spine_03"), false, 0.f, true);
    // The end of a take is judged in the frame after a death. Two frames give a wrong ending time
    // to show up.
    Game().Step(2);
    EXPECT_EQ(GM->TakeEndKind, 0) << "downing the others does not end it";
    // The gunman stands again, so only the rifleman is down when the take ends.
    Enemy("Gunman")->ResetToHome();
    Enemy("Rifleman")->Die(FVector::ZeroVector, 85.f, FName("spine_03"), false, 0.f, true);
    Game().Step(1);
    EXPECT_EQ(GM->TakeEndKind, 1) << "the VIP down ends it with the gunman standing and the drone flying";
}

TEST_F(FTakeFlow, AFlyingDroneIsAThreatUntilItComesDownOrIsCut)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLDrone* Drone = GetWorld()->SpawnActor<ARBLDrone>(FVector(1500.0, 0.0, 300.0), FRotator());
    ASSERT_NE(Drone, nullptr);
    GM->SceneActors.emplace_back(Drone);
    Game().StepSeconds(0.5);
    KillEveryone();
    Game().Step(2);
    EXPECT_EQ(GM->TakeEndKind, 0) << "the drone still flies";
    // Setting the flag in mid-take is enough, as threats are judged anew while the take runs.
    Drone->bCut = true;
    Game().Step(1);
    EXPECT_EQ(GM->TakeEndKind, 1) << "a cut drone is no threat";

    // The next take: the drone flies again and holds the take until it comes down.
    GM->Phase = ERBLPhase::Slate;
    // The cut is taken back before the take starts, because a cut piece stays out of the take.
    Drone->bCut = false;
    Press(false, false, true);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    ASSERT_TRUE(Drone->bFlying);
    KillEveryone();
    Game().Step(2);
    EXPECT_EQ(GM->TakeEndKind, 0);
    // The drone is neither cut nor destroyed here, so the flying flag alone decides.
    Drone->bFlying = false;
    Game().Step(1);
    EXPECT_EQ(GM->TakeEndKind, 1);
}

// The take start resets the take's state (not its number), the wrap and the edit clear the
// auto-play steps, and the wrap drops the previous take's film edit.
TEST_F(FTakeFlow, TakeStartWrapAndEditClearWhatTheyOwn)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    const auto DirtyAutoPlay = [GM]
    {
        // These values differ from zero, so a reset can be told from fields nobody touched.
        GM->AutoTimer = 3.f;
        GM->AutoStage = 4;
        GM->AutoPulseClock = 5.f;
    };
    const auto ExpectAutoPlayCleared = [GM](const char* Where)
    {
        EXPECT_EQ(GM->AutoTimer, 0.f) << Where;
        EXPECT_EQ(GM->AutoStage, 0) << Where;
        EXPECT_EQ(GM->AutoPulseClock, 0.f) << Where;
    };

    // ---- a take start after a dirty take ----
    Game().StepSeconds(0.5);
    // The phase is set by hand in the middle of a take, so no wrap or edit has cleaned up before
    // StartTake is called.
    GM->Phase = ERBLPhase::Slate;
    GM->Kills = 4;
    GM->bActionStarted = true;
    GM->TakeEndKind = 2;
    GM->WrapUpTime = 2.f;
    GM->QuietTime = 1.f;
    GM->TakeEndFilmTime = 7.f;
    GM->CutLine = "The lead was hit";
    GM->Culprit = Enemy("Gunman");
    GM->LastKiller = Enemy("Gunman");
    GM->Hovered = Piece("Crate");
    GM->Grabbed = Piece("Table");
    GM->LiveLog.Events.emplace_back();
    GM->LiveLog.LeadTrack.emplace_back();
    GM->LiveLog.FilmLength = 3.f;
    // The two clocks are not set by the test but have run for half a second. If they were still
    // zero, the checks after the take start would prove nothing.
    ASSERT_GT(GM->FilmTime, 0.f);
    ASSERT_GT(GM->ActionTime, 0.f);
    DirtyAutoPlay();
    // Called directly and with no frame stepped afterwards, since a frame would advance the clocks
    // that must read exactly zero.
    GM->StartTake();
    // The number carries on from 1 to 2, while the rest of the state checked here starts afresh.
    EXPECT_EQ(GM->TakeNumber, 2);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action);
    EXPECT_EQ(GM->Kills, 0);
    EXPECT_EQ(GM->FilmTime, 0.f);
    EXPECT_EQ(GM->ActionTime, 0.f);
    EXPECT_FALSE(GM->bActionStarted);
    EXPECT_EQ(GM->TakeEndKind, 0);
    EXPECT_EQ(GM->WrapUpTime, 0.f);
    EXPECT_EQ(GM->QuietTime, 0.f);
    EXPECT_EQ(GM->TakeEndFilmTime, 0.f);
    EXPECT_TRUE(GM->CutLine.empty());
    EXPECT_EQ(GM->Culprit.Get(), nullptr);
    EXPECT_EQ(GM->LastKiller.Get(), nullptr);
    EXPECT_EQ(GM->Hovered.Get(), nullptr);
    EXPECT_EQ(GM->Grabbed.Get(), nullptr);
    EXPECT_TRUE(GM->LiveLog.Events.empty());
    EXPECT_TRUE(GM->LiveLog.LeadTrack.empty());
    EXPECT_EQ(GM->LiveLog.FilmLength, 0.f);
    ExpectAutoPlayCleared("take start");

    // ---- the wrap ----
    GM->Cuts.push_back({1.f, 1});
    // The film edit is filled in after the take start, so it must be the wrap that empties it.
    GM->SpeedChanges.push_back({1.f, 0.5f});
    GM->Effects.emplace_back();
    KillEveryone();
    Game().Step(1);
    ASSERT_EQ(GM->TakeEndKind, 1);
    // Dirtied once the shot is got, so that a reset at the take start cannot account for the
    // cleared values.
    DirtyAutoPlay();
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    ExpectAutoPlayCleared("wrap");
    EXPECT_TRUE(GM->Cuts.empty());
    EXPECT_TRUE(GM->SpeedChanges.empty());
    EXPECT_TRUE(GM->Effects.empty());

    // ---- the edit ----
    GM->Phase = ERBLPhase::Slate;
    Press(false, false, true);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    Game().StepSeconds(0.6);
    // Dirtied during the running take, so only the step into the edit is left to clear it.
    DirtyAutoPlay();
    GM->HintText = "stale";
    Press(false, false, true);
    ASSERT_EQ(GM->Phase, ERBLPhase::Edit);
    ExpectAutoPlayCleared("edit");
    EXPECT_TRUE(GM->HintText.empty());
}

// The wind-down plays at full speed on its own: nothing here moves the lead.
TEST_F(FTakeFlow, TheWindDownRunsAtFullSpeed)
{
    // HoldFullMotion is left out on purpose here: it would keep the time scale up and hide whether
    // the wind-down does so itself.
    OpenTestStage();
    Press(false, false, true);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    Game().StepSeconds(0.5);
    EXPECT_NEAR(Time()->TimeScale, 0.02f, 1e-4f) << "standing still";
    KillEveryone();
    Game().Step(1);
    ASSERT_EQ(GM->TakeEndKind, 1);
    Game().StepSeconds(0.5);
    EXPECT_GT(Time()->TimeScale, 0.99f);
    EXPECT_GE(Time()->PulseMinMotion, 1.f);
    // One frame after a request 0.2 - 1/90 = 0.189 s are left, and after two only 0.178 s. A value
    // above 0.18 therefore shows that the request is renewed every frame.
    EXPECT_GT(Time()->PulseTime, 0.18f) << "asked again every frame for 0.2 s";
    EXPECT_LE(Time()->PulseTime, 0.2f);
}

// Standing still the film runs at a fiftieth of real time: 60 s of film last 3000 s.
TEST_F(FTakeFlow, StandingStillTheFilmRunsAtTheIdleScale)
{
    OpenTestStage();
    Press(false, false, true);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    Game().StepSeconds(3.0);
    // ActionTime counts real time: 3 s of standing still use about 0.06 s of film.
    EXPECT_NEAR(GM->FilmTime, 0.02 * GM->ActionTime, 1e-4);
    // The last 0.01 s of film take half a second of standing still.
    GM->FilmTime = GM->FilmSeconds - 0.01f;
    // A frame uses 0.02 / 90 s of film, so 0.01 s last 45 frames. The limit of 900 ends the loop
    // if the film never runs out.
    const int Frames = [&]
    {
        int Count = 0;
        while (GM->TakeEndKind == 0 && Count < 900)
        {
            Game().Step(1);
            ++Count;
        }
        return Count;
    }();
    EXPECT_EQ(GM->CutLine, "Ran out of film");
    EXPECT_NEAR(Frames * Frame, 0.5, 1.5 * Frame);
}

TEST_F(FTakeFlow, ATumblingItemKeepsTheWindDownGoingUntilItFallsAway)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLWeaponPickup* Pistol = Cast<ARBLWeaponPickup>(Piece("Pistol"));
    ASSERT_NE(Pistol, nullptr);
    Game().StepSeconds(0.5);
    KillEveryone();
    // Held in its tumbling state: the wind-down rule is under test, not the tumble.
    Pistol->SetActorTickEnabled(false);
    // With its tick off the pistol cannot come to rest, so the quiet rule is never met and only
    // the time limit can end the wind-down.
    Pistol->bTumbling = true;
    int Frames = StepOutOfAction(90 * 6);
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped);
    // That is about 451 frames. The 540 allowed above leave room to see a limit that comes too
    // late.
    EXPECT_NEAR(Frames * Frame, 5.0 + Frame, 1.5 * Frame) << "at most 5 s";

    // The same on the next take, but the item drops more than 700 cm below the mark after 2 s.
    GM->Phase = ERBLPhase::Slate;
    Press(false, false, true);
    ASSERT_EQ(GM->Phase, ERBLPhase::Action);
    KillEveryone();
    Pistol->bTumbling = true;
    Game().StepSeconds(2.0);
    // The fallen bodies come to rest first, so only the item keeps the wind-down going.
    int Still = 0;
    // Waits for 45 frames in a row, which is 0.5 s, without a moving body. One moving frame starts
    // the count again. After that the quiet rule would be met if the pistol did not count.
    for (int Frame = 0; Frame < 90 * 4 && Still < 45; ++Frame)
    {
        Game().Step(1);
        Still = BodiesMoving() ? 0 : Still + 1;
    }
    ASSERT_EQ(Still, 45);
    // 701 cm is just past the limit of 700. The pistol is still marked as tumbling, so its height
    // alone takes it out of the rule.
    Pistol->SetActorLocation(GM->StartMark.GetLocation() - FVector(0.0, 0.0, 701.0));
    Frames = StepOutOfAction(90 * 6);
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped);
    // The quiet time starts only now, so about 45 more frames pass before the wrap.
    EXPECT_NEAR(Frames * Frame, 0.5, 2.5 * Frame) << "0.5 s of quiet once it no longer counts";
}

TEST_F(FTakeFlow, StartSkipsTheWindDownOnlyAfterFourTenths)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    ARBLWeaponPickup* Pistol = Cast<ARBLWeaponPickup>(Piece("Pistol"));
    Game().StepSeconds(0.7);
    Pistol->bTumbling = true;
    GM->CallCut("The lead was hit", nullptr);
    Game().StepSeconds(0.2);
    Press(false, false, true);
    EXPECT_EQ(GM->Phase, ERBLPhase::Action) << "too early to skip";
    // 0.2 s, two frames for the first press and 0.3 s make about 0.52 s, which is past the 0.4 s.
    Game().StepSeconds(0.3);
    Press(false, false, true);
    EXPECT_EQ(GM->Phase, ERBLPhase::Failed);
    // A wind-down cannot end by itself before 1.2 s, so a time below 1 s shows that the press
    // ended it.
    EXPECT_LT(GM->WrapUpTime, 1.f);
}

TEST_F(FTakeFlow, CutAndRestoreCostNothingButUndoWalksBackThroughBoth)
{
    EnterEdit();
    ARBLGameMode* GM = GameMode();
    ARBLSceneActor* Crate = Piece("Crate");
    Press(false, true, false, true, CrateAim);
    // The same grip press toggles: the first one cuts the crate, the second one restores it.
    Press(false, true, false, true, CrateAim);
    EXPECT_FALSE(Crate->bCut);
    // The count looks at how the pieces differ from the script and not at how often they were
    // changed. The undo stack keeps both steps.
    EXPECT_EQ(GM->CountEditsUsed(), 0);
    EXPECT_EQ(GM->EditUndo.size(), 2u);
    // The newest step goes first: undoing the restore cuts the crate again, and undoing the cut
    // then brings it back.
    EXPECT_TRUE(GM->UndoLastEdit());
    EXPECT_TRUE(Crate->bCut);
    EXPECT_TRUE(GM->UndoLastEdit());
    EXPECT_FALSE(Crate->bCut);
    EXPECT_FALSE(GM->UndoLastEdit());
    EXPECT_EQ(GM->HintText, "Nothing to undo");
}

TEST_F(FTakeFlow, ResetPutsTheScriptBackAndEmptiesTheUndoStack)
{
    EnterEdit();
    ARBLGameMode* GM = GameMode();
    ARBLSceneActor* Crate = Piece("Crate");
    ARBLSceneActor* Table = Piece("Table");
    ARBLSceneActor* Bottle = Piece("Bottle");
    ASSERT_TRUE(GM->ApplyCutEdit(Crate));
    ASSERT_TRUE(GM->ApplyMoveEdit(Table, FTransform(FVector(700.0, 0.0, 40.0))));
    // The script starts with the bottle cut, so the toggle restores it. That differs from the
    // script and counts as the third edit.
    ASSERT_TRUE(GM->ApplyCutEdit(Bottle)) << "restoring a piece the script cut";
    EXPECT_EQ(GM->CountEditsUsed(), 3);
    EXPECT_FALSE(GM->ApplyMoveEdit(Piece("GlassPane"), FTransform(FVector(0.0)))) << "not movable";

    GM->ResetScene();
    EXPECT_FALSE(Crate->bCut);
    // Reset goes back to the script's own state and does not simply uncut everything, so the
    // bottle is cut again.
    EXPECT_TRUE(Bottle->bCut);
    EXPECT_FALSE(Table->bMoved);
    EXPECT_TRUE(Table->GetActorLocation().Equals(FVector(600.0, 160.0, 40.0), 1e-6));
    EXPECT_EQ(GM->CountEditsUsed(), 0);
    EXPECT_TRUE(GM->EditUndo.empty());
    EXPECT_EQ(GM->HintText, "Scene reset to the original script");
    EXPECT_FALSE(GM->UndoLastEdit());
    EXPECT_EQ(GM->HintText, "Nothing to undo");
}

TEST_F(FTakeFlow, ACarryReleasedOverTheBudgetGoesBackExactly)
{
    EnterEdit();
    ARBLGameMode* GM = GameMode();
    // Uses up the three edits, so the carry below would be a fourth.
    for (const char* Name : {"Crate", "GlassPane", "Barrel"})
    {
        ASSERT_TRUE(GM->ApplyCutEdit(Piece(Name))) << Name;
    }
    ARBLSceneActor* Table = Piece("Table");
    const FTransform Start = Table->HomeTransform;
    const FVector OnTable = TableAim;
    Hold(true, false, false, true, OnTable);
    // The trigger is read one frame after it is set, so the grab needs this second frame.
    Hold(true, false, false, true, OnTable);
    ASSERT_EQ(GM->Grabbed.Get(), Table);
    for (int Step = 0; Step < 90; ++Step)
    {
        Hold(true, false, false, true, FVector(900.0, 0.0, 40.0));
    }
    // The table does move while it is carried. The budget is judged when it is let go.
    EXPECT_TRUE(Table->bMoved);
    Hold(false, false, false, true, FVector(900.0, 0.0, 40.0));
    // One more frame, in which the release is read.
    Hold(false, false, false);
    EXPECT_EQ(GM->Grabbed.Get(), nullptr);
    EXPECT_FALSE(Table->bMoved);
    // A tolerance of zero demands the saved position itself, not one reached by moving the table
    // back.
    EXPECT_TRUE(Table->HomeTransform.GetLocation().Equals(Start.GetLocation(), 0.0));
    // Only the three cuts remain: a refused carry adds no undo step.
    EXPECT_EQ(GM->EditUndo.size(), 3u);
    EXPECT_EQ(GM->HintText, "Out of edits - undo one first");
}

TEST_F(FTakeFlow, WrapWritesTheSummaryAndASecondWrapReplacesIt)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    KillEveryone();
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    // The wrapped phase is left by hand, so the second take starts without any edits.
    GM->Phase = ERBLPhase::Slate;
    Press(false, false, true);
    Game().StepSeconds(0.5);
    KillEveryone();
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    std::string Text;
    ASSERT_TRUE(FFileUtil::LoadFileToString(
        FPaths::Combine(FPaths::ProjectSavedDir(), "Takes", "Scene01_L_TestStage_Locked.json"), Text));
    EXPECT_NE(Text.find("\"take\": 2,"), std::string::npos);
    EXPECT_NE(Text.find("\"edits\": [\n\n  ]"), std::string::npos);
    // The file name holds no take number, so both takes write to the same name and a single file
    // remains.
    EXPECT_EQ(FFileUtil::ListFiles(FPaths::Combine(FPaths::ProjectSavedDir(), "Takes")).size(), 1u);
}

TEST_F(FTakeFlow, ASummaryThatCannotBeWrittenKeepsTheLastOneWholeAndSaysSo)
{
    RollTake();
    ARBLGameMode* GM = GameMode();
    KillEveryone();
    StepOutOfAction(90 * 6);
    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    const std::string Path = FPaths::Combine(FPaths::ProjectSavedDir(), "Takes", "Scene01_L_TestStage_Locked.json");
    std::string First;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Path, First));
    // Shows that the first wrap raised no warning, so the one checked later belongs to the second.
    EXPECT_NE(GM->MessageText, "TAKE SUMMARY NOT SAVED");

    GM->Phase = ERBLPhase::Slate;
    Press(false, false, true);
    Game().StepSeconds(0.5);
    KillEveryone();
    // The disk is full for the second wrap: any file write past 64 bytes fails.
    struct sigaction Ignore = {};
    struct sigaction Old = {};
    Ignore.sa_handler = SIG_IGN;
    // By default SIGXFSZ ends the process. When it is ignored, the write past the limit fails with
    // an error that the game can handle.
    ASSERT_EQ(sigaction(SIGXFSZ, &Ignore, &Old), 0);
    rlimit Limit = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &Limit), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again.
    const rlimit Small = {64, Limit.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &Small), 0);
    StepOutOfAction(90 * 6);
    // Restored before the next assertion, because a failed ASSERT returns at once and the limit
    // would then stay on for the whole process.
    setrlimit(RLIMIT_FSIZE, &Limit);
    sigaction(SIGXFSZ, &Old, nullptr);

    ASSERT_EQ(GM->Phase, ERBLPhase::Wrapped);
    EXPECT_EQ(GM->MessageText, "TAKE SUMMARY NOT SAVED");
    std::string Now;
    ASSERT_TRUE(FFileUtil::LoadFileToString(Path, Now));
    // The first summary has to survive byte for byte, so a failed write may not have cut it short.
    EXPECT_EQ(Now, First);
    // No partly written file may be left beside it.
    EXPECT_EQ(FFileUtil::ListFiles(FPaths::Combine(FPaths::ProjectSavedDir(), "Takes")).size(), 1u);
}
} // namespace
