/*
 * Feeds scripted buttons to the player pawn and checks the input state it builds from them. Each
 * test sets what is held, steps the game so that the pawn polls it, and then reads Input. A held
 * flag lasts as long as the button, while a pressed flag is true only in the first frame of a
 * hold.
 */
#include "SceneFlowFixture.h"

#include "Player/RBLPlayerPawn.h"

#include "World/Controller.h"

#include <gtest/gtest.h>

namespace
{
using FPawnInput = FSceneFlowTest;

TEST_F(FPawnInput, ScriptedButtonsGivePressesForOneFrame)
{
    OpenTestStage();
    Game().Step(1);
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P, nullptr);
    EXPECT_FALSE(P->bScriptedInput);

    // The arguments are trigger, grip, start, whether to aim at a point, and that point. They stay
    // in force until the next call, which is why the second step below still finds the trigger
    // held.
    P->SetScriptedInput(true, false, true, false, FVector::ZeroVector);
    EXPECT_TRUE(P->bScriptedInput);
    Game().Step(1);
    EXPECT_TRUE(P->Input.Hand[1].bTrigger);
    EXPECT_TRUE(P->Input.Hand[1].bTriggerPressed);
    EXPECT_TRUE(P->Input.bAnyTriggerPressed);
    EXPECT_TRUE(P->Input.bPointerTrigger);
    EXPECT_TRUE(P->Input.bStartPressed);
    EXPECT_FALSE(P->Input.Hand[0].bTrigger) << "scripted play drives the right hand only";
    EXPECT_EQ(P->PointingHand, 1);

    Game().Step(1);
    EXPECT_TRUE(P->Input.Hand[1].bTrigger) << "still held";
    EXPECT_FALSE(P->Input.Hand[1].bTriggerPressed) << "a press lasts one frame";
    EXPECT_FALSE(P->Input.bAnyTriggerPressed);
    EXPECT_FALSE(P->Input.bStartPressed);

    P->SetScriptedInput(false, true, false, true, FVector(10.0, 20.0, 30.0));
    Game().Step(1);
    EXPECT_FALSE(P->Input.Hand[1].bTrigger);
    EXPECT_TRUE(P->Input.Hand[1].bGripPressed);
    EXPECT_TRUE(P->Input.bAnyGripPressed);
    EXPECT_TRUE(P->bScriptedAim);
    EXPECT_EQ(P->ScriptedAimPoint, FVector(10.0, 20.0, 30.0));
}

TEST_F(FPawnInput, TriggerLatchClearsOnceNoTriggerIsHeld)
{
    OpenTestStage();
    Game().Step(1);
    ARBLPlayerPawn* P = Pawn();
    P->SetScriptedInput(true, false, false, false, FVector::ZeroVector);
    Game().Step(1);
    // The latch is set by hand while the trigger is already down. Polling may clear it only in a
    // frame where no trigger is held.
    P->bTriggerLatch = true;
    Game().Step(2);
    EXPECT_TRUE(P->bTriggerLatch) << "held through: still used up";
    P->SetScriptedInput(false, false, false, false, FVector::ZeroVector);
    Game().Step(1);
    EXPECT_FALSE(P->bTriggerLatch);
}

TEST_F(FPawnInput, WithoutAControllerEveryButtonIsReleased)
{
    OpenTestStage();
    Game().Step(1);
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P->GetController(), nullptr);
    P->GetController()->UnPossess();
    P->PollControllers(1.f / 90.f);
    EXPECT_FALSE(P->Input.bAnyTriggerPressed);
    EXPECT_FALSE(P->Input.Hand[1].bTrigger);
    EXPECT_EQ(P->Input.Turn, 0.f);
}
} // namespace
