#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Input/InputApplication.h"
#include "Input/Key.h"

#include "Render/CameraComponent.h"

#include "XR/SimulatedXRDevice.h"

#include <gtest/gtest.h>

namespace
{
using FFlatMotion = FPawnTest;
using FVRMotion = FPawnVRTest;

// One unit of mouse delta turns the view by MouseSensitivity x 10 = 1.2 degrees.
TEST_F(FFlatMotion, MouseTurnGivesTheLookSpeedMotionAndARisingTimeScale)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    URBLTimeSubsystem* T = Time();
    ASSERT_NE(P, nullptr);
    ASSERT_NE(T, nullptr);
    GameMode()->StartTake(); // time runs (it is frozen on the slate)
    Game().Step(3);
    EXPECT_FLOAT_EQ(T->Motion, 0.f) << "a still mouse is no motion";

    const double YawBefore = P->GetActorRotation().Yaw;
    Game().SetBeforeFrame([](int64_t) { FInputApplication::Get().InjectMouseDelta(1.f, 0.f); });
    float LastScale = T->TimeScale;
    for (int Frame = 0; Frame < 12; ++Frame)
    {
        Game().Step(1);
        if (Frame == 0)
        {
            continue; // the delta reaches the pawn from the first frame on; the scale eases from here
        }
        EXPECT_NEAR(P->LookSpeed, 72.f, 1e-2) << "1.2 degrees a 1/60 s frame";
        EXPECT_NEAR(T->Motion, (72.f - 6.f) / 160.f, 1e-4);
        EXPECT_GT(T->TimeScale, LastScale) << "frame " << Frame;
        LastScale = T->TimeScale;
    }
    EXPECT_NEAR(P->GetActorRotation().Yaw - YawBefore, 12 * 1.2, 1e-3) << "the body turns, not the camera";
    EXPECT_EQ(P->Camera->GetRelativeRotation().Yaw, 0.0);

    // 3 degrees a frame is 180 degrees a second: full motion.
    Game().SetBeforeFrame([](int64_t) { FInputApplication::Get().InjectMouseDelta(2.5f, 0.f); });
    Game().Step(2);
    EXPECT_FLOAT_EQ(T->Motion, 1.f);

    Game().SetBeforeFrame(nullptr);
    Game().Step(2);
    EXPECT_FLOAT_EQ(T->Motion, 0.f);
    EXPECT_LT(T->TimeScale, LastScale + 1.f);
}

TEST_F(FFlatMotion, PitchStopsAtEightyDegreesButStillCountsAsLooking)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    Game().SetBeforeFrame([](int64_t) { FInputApplication::Get().InjectMouseDelta(0.f, 25.f); }); // 30 degrees up
    Game().Step(5);
    EXPECT_FLOAT_EQ(P->ViewPitch, 80.f);
    EXPECT_NEAR(P->Camera->GetRelativeRotation().Pitch, 80.0, 1e-4);
    EXPECT_NEAR(P->LookSpeed, 30.f * 60.f, 0.5f);
    EXPECT_FLOAT_EQ(Time()->Motion, 1.f);
}

TEST_F(FFlatMotion, CrouchBringsTheEyeDownToNinetyTwoAndBack)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    FInputApplication::Get().InjectKey(FKey("C"), true);
    Game().Step(2); // the key is down from the frame after the injection
    const float First = P->EyeHeight;
    EXPECT_LT(First, 165.f);
    Game().Step(1);
    // Each frame closes a fifth of the gap (12 x 1/60).
    EXPECT_NEAR(P->EyeHeight - 92.f, (First - 92.f) * 0.8f, 1e-3f);
    Game().Step(120);
    EXPECT_FLOAT_EQ(P->EyeHeight, 92.f);
    EXPECT_FLOAT_EQ(static_cast<float>(P->Camera->GetRelativeLocation().Z), 92.f);
    EXPECT_NEAR(P->GetHeadLocation().Z - P->GetFloorZ(), 92.0, 1e-3) << "the camera above the floor";

    FInputApplication::Get().InjectKey(FKey("C"), false);
    Game().Step(120);
    EXPECT_FLOAT_EQ(P->EyeHeight, 165.f);
}

TEST_F(FVRMotion, HandAndHeadSpeedsGiveTheirMotion)
{
    struct FCase
    {
        const char* Name;
        double HandSpeed; // cm/s of the right hand
        double TurnSpeed; // degrees/s of the head
        double HeadSpeed; // cm/s of the head
        float Motion;
    };
    const FCase Cases[] = {
        {"still", 0.0, 0.0, 0.0, 0.f},
        {"one hand at 63 cm/s", 63.0, 0.0, 0.0, 0.5f},
        {"one hand at 118 cm/s", 118.0, 0.0, 0.0, 1.f},
        {"head turning at 80 degrees/s", 0.0, 80.0, 0.0, 0.5f},
        {"head moving at 40 cm/s", 0.0, 0.0, 40.0, 0.5f},
        {"the largest term wins", 30.0, 80.0, 12.0, 0.5f},
    };
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    URBLTimeSubsystem* T = Time();
    ASSERT_TRUE(P->bVRPlay);
    for (const FCase& Case : Cases)
    {
        FSimulatedXRDevice* XR = Headset();
        Game().SetBeforeFrame(
            [XR, Case](int64_t Frame)
            {
                const double Seconds = Frame / 60.0;
                XR->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, FQuat::Identity,
                                      FVector(30.0 + Case.HandSpeed * Seconds, 20.0, 120.0));
                XR->SetHeadPose(FRotator(0.0, Case.TurnSpeed * Seconds, 0.0).Quaternion(),
                                FVector(Case.HeadSpeed * Seconds, 0.0, 165.0));
            });
        Game().Step(3);
        for (int Frame = 0; Frame < 4; ++Frame)
        {
            Game().Step(1);
            EXPECT_NEAR(T->Motion, Case.Motion, 2e-3) << Case.Name;
        }
    }
}

// Moving the pawn itself (the take's mark) is never the player's motion.
TEST_F(FVRMotion, TheJumpToTheMarkIsNoMotion)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    Game().Step(2);
    P->ResetForTake(FTransform(FRotator(0.0, 90.0, 0.0), FVector(500.0, 300.0, 0.0)));
    Game().Step(1);
    EXPECT_FLOAT_EQ(Time()->Motion, 0.f);
    Game().Step(1);
    EXPECT_FLOAT_EQ(Time()->Motion, 0.f);
    EXPECT_NEAR(P->GetHeadLocation().X, 500.0, 1e-6);
    EXPECT_NEAR(P->GetHeadLocation().Y, 300.0, 1e-6);
    EXPECT_NEAR(P->GetViewYaw(), 90.0, 1e-6);
}
// A player standing 1 m to the side of the play space's centre and turned 90 degrees is put with
// the head exactly above the mark and the view along the mark's yaw.
TEST_F(FVRMotion, TheResetTurnsAndShiftsAnOffCenterHeadOntoTheMark)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    Headset()->SetHeadPose(FRotator(0.0, 90.0, 0.0).Quaternion(), FVector(0.0, 100.0, 165.0));
    Game().Step(2);
    P->ResetForTake(FTransform(FRotator(0.0, 30.0, 0.0), FVector(500.0, 300.0, 0.0)));
    Game().Step(1);
    EXPECT_NEAR(P->GetHeadLocation().X, 500.0, 1e-6);
    EXPECT_NEAR(P->GetHeadLocation().Y, 300.0, 1e-6);
    EXPECT_NEAR(P->GetViewYaw(), 30.0, 1e-6);
}
} // namespace
