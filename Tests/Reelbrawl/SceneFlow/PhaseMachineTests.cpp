/*
 * Checks how the game mode moves between its phases: logos, slate, failed, edit and wrapped. Most
 * tests write Phase, PhaseTimer and related fields straight into the game mode, step a few frames
 * and read back the phase, the texts on the pawn and the countdowns. A frame lasts 1/90 s, and the
 * start values are often chosen to land just before or just after a limit. Scripted buttons need
 * two frames to act, because the pawn polls them in one and the game mode reads them in the next.
 */
#include "SceneFlowFixture.h"

#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLGameModeRules.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Player/RBLPlayerPawn.h"

#include "Render/TextRenderComponent.h"

#include "World/Engine.h"
#include "World/EngineHooks.h"
#include "World/MapData.h"
#include "World/MapFile.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Each logo lasts 2.8 s, with a fade of 0.45 s at both ends. At 2.575 s the first has 0.225 s
// left, and 0.225 / 0.45 gives 0.5. At exactly 2.8 s the second logo has taken over at opacity 0,
// and it is still the one reported at 5.6 s.
TEST(LogoSequence, OpacityOverTheTwoLogos)
{
    struct FCase
    {
        float Seconds;
        int32_t Logo;
        float Opacity;
    };
    const FCase Cases[] = {
        {0.f, 1, 0.f},  {0.225f, 1, 0.5f}, {0.45f, 1, 1.f}, {1.4f, 1, 1.f},    {2.35f, 1, 1.f}, {2.575f, 1, 0.5f},
        {2.8f, 2, 0.f}, {3.025f, 2, 0.5f}, {4.2f, 2, 1.f},  {5.375f, 2, 0.5f}, {5.6f, 2, 0.f},
    };
    for (const FCase& Case : Cases)
    {
        float Opacity = -1.f;
        EXPECT_EQ(RBLLogoAt(Case.Seconds, Opacity), Case.Logo) << Case.Seconds;
        EXPECT_NEAR(Opacity, Case.Opacity, 1e-5f) << Case.Seconds;
    }
    // Just before 2.8 s the studio logo has all but faded.
    float Opacity = 1.f;
    EXPECT_EQ(RBLLogoAt(2.7999f, Opacity), 1);
    EXPECT_LT(Opacity, 0.001f);
}

// The first level of the process, with logos.
class FLogos : public FSceneFlowTest
{
protected:
    // Replaces the fixture's own command line, under which even the first level starts on the
    // slate (see NoLogosSwitchStartsOnTheSlate).
    std::string GetCommandLine() const override { return ""; }

    // Steps until the game mode's phase timer reaches Seconds (the logos count real frame time).
    void StepLogosTo(float Seconds)
    {
        // The guard ends the loop if the timer stops advancing, so a fault fails the test instead
        // of hanging it. The phase is checked too, because the timer starts again from 0 once the
        // logos are over.
        int Guard = 0;
        while (GameMode()->Phase == ERBLPhase::Logos && GameMode()->PhaseTimer < Seconds && Guard++ < 10000)
        {
            Game().Step(1);
        }
    }
    // One frame with the scripted start held, then one released: the game mode sees the press in
    // the frame after the pawn polled it.
    void PressStart()
    {
        Pawn()->SetScriptedInput(false, false, true, false, FVector::ZeroVector);
        Game().Step(1);
        Pawn()->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
        Game().Step(1);
    }
};

TEST_F(FLogos, FirstLevelShowsTheLogosForTheirFullLength)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->Phase, ERBLPhase::Logos);
    EXPECT_FALSE(GM->bEnterMenuDirectly);
    EXPECT_TRUE(ARBLGameMode::HaveLogosBeenShown());

    // Stops 0.1 s short of the end, about nine frames, so the loop below finds the exact frame of
    // the change well within its limit of 100.
    StepLogosTo(5.5f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Logos);
    int Frames = 0;
    while (GM->Phase == ERBLPhase::Logos && Frames++ < 100)
    {
        Game().Step(1);
    }
    EXPECT_EQ(GM->Phase, ERBLPhase::Slate);
    EXPECT_FLOAT_EQ(GM->PhaseTimer, 0.f);
    // 5.6 s of real time, within a frame.
    EXPECT_NEAR(GetWorld()->GetRealTimeSeconds(), 5.6, 1.5 / 90.0);
}

TEST_F(FLogos, PressesSkipOnlyAfterTheFirstSixTenths)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ASSERT_EQ(GM->Phase, ERBLPhase::Logos);

    // PressStart takes two frames, about 0.022 s, so this press is seen near 0.32 s and the later
    // one near 0.67 s, on either side of the 0.6 s limit.
    StepLogosTo(0.3f);
    PressStart();
    EXPECT_EQ(GM->Phase, ERBLPhase::Logos) << "a press before 0.6 s is ignored";

    StepLogosTo(0.65f);
    PressStart();
    EXPECT_EQ(GM->Phase, ERBLPhase::Slate) << "the first press after 0.6 s skips";
    // Well under the 5.6 s of the full sequence, so the press ended the logos and not the timer.
    EXPECT_LT(GetWorld()->GetRealTimeSeconds(), 1.0);
}

TEST_F(FLogos, ASkippingTriggerStaysUsedUpUntilReleased)
{
    OpenTestStage();
    Game().Step(1);
    StepLogosTo(0.7f);
    ARBLPlayerPawn* P = Pawn();
    P->SetScriptedInput(true, false, false, false, FVector::ZeroVector);
    // The pawn polls the trigger in the first frame and the game mode skips the logos in the
    // second. The trigger stays held through the three frames after that, which must not free the
    // latch.
    Game().Step(2);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    EXPECT_TRUE(P->bTriggerLatch) << "the held trigger that skipped the logos does not fire";
    Game().Step(3);
    EXPECT_TRUE(P->bTriggerLatch);
    P->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
    Game().Step(1);
    EXPECT_FALSE(P->bTriggerLatch);
}

TEST_F(FLogos, TheSecondLevelOfTheProcessShowsNone)
{
    OpenTestStage();
    Game().Step(1);
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Logos);

    // Opening the stage again stays in the same process, so the record that the logos were shown
    // carries over to the new game mode.
    OpenTestStage();
    Game().Step(1);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    EXPECT_TRUE(GameMode()->bEnterMenuDirectly);
}

using FPhaseMachine = FSceneFlowTest;

TEST_F(FPhaseMachine, NoLogosSwitchStartsOnTheSlate)
{
    OpenTestStage();
    Game().Step(1);
    EXPECT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    EXPECT_TRUE(GameMode()->bSlateShown);
}

TEST_F(FPhaseMachine, SlateShowsOncePerTakeAndMovingOnOnlyOnce)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_TRUE(GM->bSlateShown);
    EXPECT_EQ(P->ClapLine->GetText(), "ACTION?");
    EXPECT_EQ(P->ClapLine->TextRenderColor, FColor(255, 176, 32, 255));
    EXPECT_EQ(P->ClapTake->GetText(), "SCENE 01      TAKE 01") << "the coming take";
    EXPECT_EQ(P->ClapHint->GetText(), GM->GetSlateText());
    EXPECT_FLOAT_EQ(P->ClapTime, -1.f) << "the slate waits without a clap";

    // Run code asks for the moving-on line once; the take after shows ACTION? again.
    GM->TakeNumber = 4;
    GM->bSlateShown = false;
    GM->bMovingOnSlate = true;
    Game().Step(1);
    EXPECT_TRUE(GM->bSlateShown);
    EXPECT_FALSE(GM->bMovingOnSlate);
    EXPECT_EQ(P->ClapLine->GetText(), "MOVING ON");
    // The slate names TakeNumber + 1 with two digits, so 4 gives TAKE 05.
    EXPECT_EQ(P->ClapTake->GetText(), "SCENE 01      TAKE 05");
    // Blanking the line shows whether the slate is written again: it stays empty until bSlateShown
    // is cleared. The text is then ACTION?, because showing MOVING ON used up bMovingOnSlate.
    P->ClapLine->SetText("");
    Game().Step(1);
    EXPECT_EQ(P->ClapLine->GetText(), "") << "shown once per take";
    GM->bSlateShown = false;
    Game().Step(1);
    EXPECT_EQ(P->ClapLine->GetText(), "ACTION?");
}

// The CUT slate covers the failed card while it shows, so the edit that follows repeats the
// reason under its title for 6 s.
TEST_F(FPhaseMachine, TheEditRepeatsWhyTheTakeWasCut)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    GM->Phase = ERBLPhase::Failed;
    GM->TakeNumber = 2;
    GM->CutReason = "The lead was hit by GUNMAN";
    // Less than one frame is left, so Failed runs out by itself without any press.
    GM->PhaseTimer = 0.001f;
    Game().Step(2);
    ASSERT_EQ(GM->Phase, ERBLPhase::Edit);
    const std::string Line = "Take 2 was cut: The lead was hit by GUNMAN";
    EXPECT_NE(P->HudSub->GetText().find("\n\n" + Line), std::string::npos) << P->HudSub->GetText();
    // The two waits add up to 6.1 s and so fall on both sides of the 6 s limit.
    Game().StepSeconds(5.5);
    EXPECT_NE(P->HudSub->GetText().find(Line), std::string::npos) << "still there after 5.5 s";
    Game().StepSeconds(0.6);
    EXPECT_EQ(P->HudSub->GetText().find(Line), std::string::npos) << "gone after 6 s";
}

// Failed lasts 1.4 s; a trigger or start press skips it only once its timer is below 0.9.
TEST_F(FPhaseMachine, TheFailedScreenIsSkippableOnlyAfterHalfASecond)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    const float Dt = static_cast<float>(Game().GetFixedDeltaSeconds());
    struct FCase
    {
        float TimerAtPress; // PhaseTimer in the frame the game mode sees the press
        bool bTrigger;
        bool bEntersEdit;
    };
    const FCase Cases[] = {
        {1.0f, false, false}, {0.92f, false, false}, {0.92f, true, false},
        {0.88f, false, true}, {0.88f, true, true},   {0.8f, false, true},
    };
    for (const FCase& Case : Cases)
    {
        GM->Phase = ERBLPhase::Failed;
        // The timer loses one Dt in the frame where the pawn polls the press and another in the
        // frame where the game mode reads it. Adding both makes it equal TimerAtPress at the
        // moment of the decision: 0.92 is still too early, 0.88 is below 0.9 and skips.
        GM->PhaseTimer = Case.TimerAtPress + 2.f * Dt;
        // Each case needs a trigger that is not used up, whatever the case before it did.
        P->bTriggerLatch = false;
        P->SetScriptedInput(Case.bTrigger, false, !Case.bTrigger, false, FVector::ZeroVector);
        Game().Step(1);
        P->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
        Game().Step(1);
        EXPECT_EQ(GM->Phase, Case.bEntersEdit ? ERBLPhase::Edit : ERBLPhase::Failed)
            << Case.TimerAtPress << (Case.bTrigger ? " trigger" : " start");
    }
    // Without a press it runs out at 0.
    GM->Phase = ERBLPhase::Failed;
    // Three frames leave half a frame on the timer and the fourth takes it past 0. The half keeps
    // rounding from deciding the result.
    GM->PhaseTimer = 3.5f * Dt;
    Game().Step(3);
    EXPECT_EQ(GM->Phase, ERBLPhase::Failed);
    Game().Step(1);
    EXPECT_EQ(GM->Phase, ERBLPhase::Edit);
}

TEST_F(FPhaseMachine, CountdownsRunInRealTimeAndStopAtZero)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    GM->MessageSeconds = 0.1f;
    GM->HintSeconds = 1.f;
    // Nine frames are 0.1 s, which brings the message to about 0 and the hint to 0.9. After 99
    // frames, or 1.1 s, plain subtraction would give -0.1 for the hint, so the exact 0 further
    // down shows that the countdown stops there.
    Game().Step(9);
    EXPECT_NEAR(GM->MessageSeconds, 0.0f, 1e-5f);
    EXPECT_NEAR(GM->HintSeconds, 0.9f, 1e-5f);
    Game().Step(90);
    EXPECT_EQ(GM->MessageSeconds, 0.f);
    EXPECT_EQ(GM->HintSeconds, 0.f);
}

TEST_F(FPhaseMachine, PendingLevelOpensOnTheNextTickAndEndsIt)
{
    FMapData Next;
    Next.PackagePath = "/Game/Test/L_Next";
    // The map has no actors. It is registered only so that the level change has something to open.
    FMapFile::RegisterMap(Next);

    OpenTestStage();
    Game().Step(2);
    ARBLGameMode* GM = GameMode();
    GM->PendingLevel = "/Game/Test/L_Next";
    // This value and the one below act as markers: if the tick went on after taking the level
    // request, the countdown would drop below 1.
    GM->PendingPress = 7;
    GM->MessageSeconds = 1.f;

    // Look at the game mode after its Tick and before the engine changes the level.
    struct FSeen
    {
        bool bSeen = false;
        std::string PendingLevel = "unset";
        int32_t PendingPress = 0;
        float MessageSeconds = 0.f;
    } Seen;
    const FDelegateHandle Probe = FEngineHooks::AddEndFrameCallback(
        [&](UWorld* World, float)
        {
            // Only the first frame counts. Later calls would see the game mode of the new level
            // and overwrite the values.
            if (Seen.bSeen || !World)
            {
                return;
            }
            if (const ARBLGameMode* Old = World->GetAuthGameMode<ARBLGameMode>())
            {
                Seen.bSeen = true;
                Seen.PendingLevel = Old->PendingLevel;
                Seen.PendingPress = Old->PendingPress;
                Seen.MessageSeconds = Old->MessageSeconds;
            }
        });
    const int32_t ChangesBefore = Game().GetEngine()->GetLevelChangeCount();
    Game().Step(1);
    // The callback holds a reference to the local Seen, so it must be removed before this function
    // returns.
    FEngineHooks::RemoveCallback(Probe);

    ASSERT_TRUE(Seen.bSeen);
    EXPECT_TRUE(Seen.PendingLevel.empty()) << "the request is taken";
    EXPECT_EQ(Seen.PendingPress, 7) << "nothing after the level request runs";
    EXPECT_FLOAT_EQ(Seen.MessageSeconds, 1.f) << "the countdowns (and the HUD after them) do not run";
    EXPECT_EQ(Game().GetEngine()->GetLevelChangeCount(), ChangesBefore + 1);
    EXPECT_EQ(GetWorld()->GetMapName(), "L_Next");
}

TEST_F(FPhaseMachine, WrapMenuFollowsNineTenthsOfASecondWhateverWrapDelaySays)
{
    OpenTestStage();
    Game().Step(1);
    ARBLGameMode* GM = GameMode();
    ARBLPlayerPawn* P = Pawn();
    GM->WrapDelay = 5.f;
    GM->Phase = ERBLPhase::Wrapped;
    // The phase is entered by hand, so the timer gets its 0.9 s here. 80 frames are 0.889 s and 82
    // are 0.911 s, while the WrapDelay of 5 s would keep the menu away far longer.
    GM->PhaseTimer = 0.9f;
    P->SlateTime = 0.5f;

    Game().Step(80); // 0.889 s
    EXPECT_FALSE(GM->bWrapMenuShown);
    EXPECT_GT(P->SlateTime, 0.5f) << "the slate is still up (its clock runs on)";
    Game().Step(2); // past 0.9 s
    EXPECT_TRUE(GM->bWrapMenuShown);
    EXPECT_FLOAT_EQ(P->SlateTime, -1.f);
    EXPECT_EQ(GM->Phase, ERBLPhase::Wrapped);
}

TEST_F(FPhaseMachine, NothingRunsWithoutAPawn)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    // The pawn goes before the first step, so the game mode never has one to start the scene with.
    P->Destroy();
    Game().Step(3);
    EXPECT_FALSE(GameMode()->bSceneStarted);
}
} // namespace
