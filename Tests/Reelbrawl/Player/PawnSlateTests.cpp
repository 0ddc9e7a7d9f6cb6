/*
 * Runs the pawn's slate through its course frame by frame: the board rises before the view, the
 * arm shuts with sound and rumble, and the board goes away. SlateTime is -1 while no slate is up,
 * and ClapTime is -1 while no clap is set; otherwise ClapTime is the second, counted from
 * ShowSlate, at which the arm starts to close. The clap is either set by ShowSlate itself or asked
 * for later through ClapSlate. Times are reached by counting frames of 1/60 s.
 */
#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/TextRenderComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

namespace
{
using FSlate = FPawnTest;
using FSlateVR = FPawnVRTest;

// Counts the logged requests of exactly this strength, so rumbles of other strengths don't disturb
// the result. Each hand logs its own request: one rumble on both hands counts as 2.
int32_t CountVibrations(const FSimulatedXRDevice& XR, float Amplitude)
{
    int32_t Count = 0;
    for (const FXRHapticRequest& Request : XR.GetHapticRequests())
    {
        Count += Request.Amplitude == Amplitude ? 1 : 0;
    }
    return Count;
}

// The arm starts to close at 0.34 s and is shut at 0.41 s: one clap sound and one rumble on both
// hands; the board is gone 1.36 s after it rose.
TEST_F(FSlateVR, TheSlateClapsOnceWithOneSoundAndOneRumble)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    FSimulatedXRDevice* XR = Headset();
    ASSERT_NE(P->ClapSound, nullptr);
    // Set before ShowSlate, which writes the number into the text at once, padded to two digits.
    P->SceneNumber = 3;
    P->ShowSlate("ACTION?", 12, FColor(255, 176, 32, 255), false, "Pull the trigger");
    EXPECT_EQ(P->ClapTake->GetText(), "SCENE 03      TAKE 12");
    EXPECT_EQ(P->ClapLine->GetText(), "ACTION?");
    EXPECT_EQ(P->ClapHint->GetText(), "Pull the trigger");
    EXPECT_FLOAT_EQ(P->ClapTime, 0.34f);
    XR->ClearHapticRequests();
    // Only the difference from this count matters, as the stage may have voices playing already.
    const int32_t SoundsBefore = PlayingSounds();

    for (int Frame = 1; Frame <= 24; ++Frame) // to 0.4 s
    {
        Game().Step(1);
        EXPECT_FALSE(P->bClapPlayed) << Frame;
    }
    EXPECT_TRUE(P->ClapRoot->IsVisible());
    // At 0.4 s the arm is 0.06 s into its 0.07 s swing, so its pitch lies strictly between the two
    // ends.
    EXPECT_GT(P->ClapArm->GetRelativeRotation().Pitch, 0.0) << "closing";
    EXPECT_LT(P->ClapArm->GetRelativeRotation().Pitch, 26.0);
    EXPECT_EQ(PlayingSounds(), SoundsBefore);
    EXPECT_EQ(CountVibrations(*XR, 0.9f), 0);

    Game().Step(1); // 0.4167 s: shut
    EXPECT_TRUE(P->bClapPlayed);
    EXPECT_EQ(PlayingSounds(), SoundsBefore + 1) << "the clap";
    EXPECT_EQ(CountVibrations(*XR, 0.9f), 2) << "one rumble, both hands";
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Right), 0.9f);

    // 25 + 56 = 81 frames make 1.35 s, just short of the 1.36 s end; the 82nd frame passes it.
    Game().Step(56); // to 1.35 s
    EXPECT_EQ(PlayingSounds(), SoundsBefore + 1) << "played once";
    EXPECT_EQ(CountVibrations(*XR, 0.9f), 2);
    EXPECT_GE(P->SlateTime, 0.f);
    EXPECT_TRUE(P->ClapRoot->IsVisible());
    Game().Step(1); // 1.3667 s
    EXPECT_FLOAT_EQ(P->SlateTime, -1.f);
    EXPECT_FALSE(P->ClapRoot->IsVisible());
    EXPECT_FALSE(P->ClapBoard->IsVisible());
}

TEST_F(FSlate, AClapAskedForEarlyWaitsUntilTheBoardIsUp)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    P->SlateTime = -1.f; // the game mode hides its slate
    P->ClapTime = -1.f;
    EXPECT_FLOAT_EQ(P->ClapSlate(), -1.f) << "no slate, no clap";
    EXPECT_FLOAT_EQ(P->ClapTime, -1.f);

    P->ShowSlate("ACTION?", 0, FColor(255, 176, 32, 255), true, "");
    EXPECT_EQ(P->ClapTake->GetText(), "SCENE 01      TAKE 01") << "take 0 prints as 1";
    EXPECT_FLOAT_EQ(P->ClapTime, -1.f) << "no clap by itself";
    Game().Step(6); // 0.1 s
    P->ClapSlate();
    // Asked for at 0.1 s, the clap is put off to 0.22 s instead of starting at once.
    EXPECT_FLOAT_EQ(P->ClapTime, 0.22f);
    const float First = P->ClapTime;
    Game().Step(3);
    P->ClapSlate();
    EXPECT_FLOAT_EQ(P->ClapTime, First) << "latched once";
}

// The board rises 69 cm below the eyes to 14 cm below, 82 cm ahead, facing the view.
TEST_F(FSlate, TheBoardRisesInFrontOfTheView)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    P->ShowSlate("ACTION?", 1, FColor(255, 176, 32, 255), true, "");
    Game().Step(1);
    const FVector Head = P->GetHeadLocation();
    const FVector Early = P->ClapRoot->GetComponentLocation();
    EXPECT_LT(Early.Z, Head.Z - 14.0 - 1.0);
    // 21 frames in all, or 0.35 s, which is past the rise.
    Game().Step(20);
    const FVector Up = P->ClapRoot->GetComponentLocation();
    const double Yaw = P->GetViewYaw() * 3.14159265358979 / 180.0;
    EXPECT_NEAR(Up.X, Head.X + 82.0 * std::cos(Yaw), 1e-3);
    EXPECT_NEAR(Up.Y, Head.Y + 82.0 * std::sin(Yaw), 1e-3);
    EXPECT_NEAR(Up.Z, Head.Z - 14.0, 1e-3);
    EXPECT_NEAR(P->ClapRoot->GetComponentScale().X, 1.0, 1e-6);
    // The board's face is not its forward axis: when it faces the player, that axis points to the
    // right of the view, hence the 90 degrees.
    EXPECT_NEAR(P->ClapRoot->GetComponentRotation().Yaw, P->GetViewYaw() + 90.0, 1e-3);
}
} // namespace
