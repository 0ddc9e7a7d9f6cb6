/*
 * Checks what a hit does to the player pawn: hearts lost, the heart animation, the vignette, the
 * camera shake, the controller rumble and the end of the take. Tests call TakeHit, AddViewShake or
 * Rumble directly, step whole frames and compare pawn state with formulas of the elapsed time,
 * counting a frame as 1/60 s. HitAge and ShakeStart are the clocks they share, and a negative
 * value in either means idle. Most tests need StartAction first, because hits are ignored on the
 * slate.
 */
#include "PawnTestFixture.h"

#include "Player/RBLPlayerPawn.h"
#include "Runs/RBLGameOptions.h"
#include "SceneFlow/RBLGameMode.h"

#include "Render/CameraComponent.h"
#include "Render/ProceduralMeshComponent.h"

#include "XR/SimulatedXRDevice.h"

#include "World/MaterialInstanceDynamic.h"
#include "World/StaticMeshComponent.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class FPawnHits : public FPawnTest
{
protected:
    // The test stage in a running take.
    void StartAction()
    {
        // One frame runs after StartTake, so the tests begin with the take in Action and not yet
        // ended; TakeHit counts neither on the slate nor after a cut.
        OpenTestStage();
        GameMode()->StartTake();
        Game().Step(1);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
        ASSERT_EQ(GameMode()->TakeEndKind, 0);
    }

    bool Shown(const USceneComponent* C) const { return C->IsVisible(); }
    float VignetteOpacity() const { return Pawn()->VignetteMID->GetScalarParameterValue("Opacity"); }
};

class FPawnHitsVR : public FPawnHits
{
protected:
    bool UseHeadset() const override { return true; }
};

// Three hearts, one hit: the third heart swells until 0.36 s, then its halves hop apart until
// 1.36 s; the two kept hearts pulse once (scale 1.2 at 0.51 s); the row is gone at 2 s.
TEST_F(FPawnHits, LosingTheThirdHeartBreaksItInTwo)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_EQ(P->HeartsLeft, 3);
    P->TakeHit(1, nullptr);
    EXPECT_EQ(P->HeartsLeft, 2);
    EXPECT_EQ(P->BrokenHeart, 2);
    EXPECT_FLOAT_EQ(P->HitAge, 0.f);

    double PulsePeak = 0.0;
    for (int Frame = 1; Frame <= 125; ++Frame)
    {
        Game().Step(1);
        const float T = Frame / 60.f;
        SCOPED_TRACE(testing::Message() << "t = " << T);
        // The margins skip a frame that falls on a boundary, where rounding could go either way.
        // Frame 120 is exactly 2 s; 0.36 s and 1.36 s lie between frames, at 21.6 and 81.6.
        if (T < 2.f - 1e-4f)
        {
            ASSERT_TRUE(Shown(P->HeartRoot));
            EXPECT_TRUE(Shown(P->Hearts[0]));
            EXPECT_TRUE(Shown(P->Hearts[1]));
            EXPECT_FALSE(Shown(P->Hearts[3]));
        }
        if (T < 0.36f - 1e-4f)
        {
            EXPECT_TRUE(Shown(P->Hearts[2])) << "still breaking";
            EXPECT_NEAR(P->Hearts[2]->GetRelativeScale3D().X, 1.0 + 1.5277778 * T, 1e-3);
            EXPECT_FALSE(Shown(P->HeartHalfL));
        }
        else if (T > 0.36f + 1e-4f && T < 1.36f - 1e-4f)
        {
            EXPECT_FALSE(Shown(P->Hearts[2]));
            EXPECT_TRUE(Shown(P->HeartHalfL));
            EXPECT_TRUE(Shown(P->HeartHalfR));
            // U is the time since the break. Each half drifts 9 per second sideways while it rises
            // for about 0.03 s and then falls: at U = 0.5 the left one is at Y 1.7, Z -5.75.
            const double U = T - 0.36;
            EXPECT_NEAR(P->HeartHalfL->GetRelativeLocation().Y, 6.2 - 9.0 * U, 1e-3) << "from heart 2's place";
            EXPECT_NEAR(P->HeartHalfR->GetRelativeLocation().Y, 6.2 + 9.0 * U, 1e-3);
            EXPECT_NEAR(P->HeartHalfL->GetRelativeLocation().Z, 1.5 * U - 26.0 * U * U, 1e-3);
        }
        else if (T > 1.36f + 1e-4f)
        {
            EXPECT_FALSE(Shown(P->HeartHalfL));
            EXPECT_FALSE(Shown(P->Hearts[2]));
        }
        if (Frame == 4) // 0.0667 s: the row pops in
        {
            // L runs from 0 to 1 over 0.14 s, with a swell on top of the linear growth. Frame 4
            // gives L = 0.476 and a scale of about 0.58.
            const double L = T / 0.14;
            EXPECT_NEAR(P->HeartRoot->GetRelativeScale3D().X, (1.0 + 0.22 * std::sin(3.14159265 * L)) * L, 1e-3);
        }
        PulsePeak = std::max(PulsePeak, P->Hearts[0]->GetRelativeScale3D().X);
        if (Frame == 31) // 0.517 s, the top of the pulse
        {
            EXPECT_NEAR(P->Hearts[0]->GetRelativeScale3D().X, 1.2, 1e-3);
            EXPECT_NEAR(P->Hearts[1]->GetRelativeScale3D().X, 1.2, 1e-3);
        }
        if (Frame == 105 || Frame == 113) // 1.75 s and 1.883 s: the row shrinks away over the last 0.25 s
        {
            // Frame 105 is the last at full size, (2 - 1.75) * 4 = 1; frame 113 gives 0.467.
            EXPECT_NEAR(P->HeartRoot->GetRelativeScale3D().X, std::clamp((2.0 - T) * 4.0, 0.0, 1.0), 1e-3);
        }
        if (Frame >= 121) // the clock has passed 2 s
        {
            EXPECT_FLOAT_EQ(P->HitAge, -1.f);
        }
    }
    EXPECT_NEAR(PulsePeak, 1.2, 1e-3) << "one pulse of a fifth";
    Game().Step(1);
    EXPECT_FALSE(Shown(P->HeartRoot)) << "the next frame hides the row";
}

TEST_F(FPawnHits, VignetteFadesOverThreeQuartersOfASecond)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_NE(P->VignetteMID, nullptr);
    P->TakeHit(1, nullptr);
    for (int Frame = 1; Frame <= 50; ++Frame)
    {
        Game().Step(1);
        const float T = Frame / 60.f;
        // H falls evenly from 1 to 0 and is squared for the opacity: at 0.25 s H is 0.667 and the
        // opacity 0.222. Visibility is not compared at frame 45, which lands right on 0.75 s.
        const float H = std::max(1.f - T / 0.75f, 0.f);
        EXPECT_NEAR(VignetteOpacity(), H * H * 0.5f, 1e-4) << "t = " << T;
        if (std::abs(T - 0.75f) > 1e-3f)
        {
            EXPECT_EQ(Shown(P->DamageVignette), H > 0.f) << "t = " << T;
        }
    }
    // With the hit flash off the vignette stays hidden; the hearts still show.
    RBLGetGameOptions().bHitFlash = false;
    P->TakeHit(1, nullptr);
    Game().Step(3);
    EXPECT_FALSE(Shown(P->DamageVignette));
    EXPECT_TRUE(Shown(P->HeartRoot));
}

// The camera's shake offset never exceeds 0.7 cm times the option's scale (0, 0.5, 1, 1.5).
TEST_F(FPawnHits, ShakesStayWithinTheCameraShakeOption)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    for (int32_t Level = 0; Level <= 3; ++Level)
    {
        RBLGetGameOptions().CameraShake = Level;
        // Refilled each time, since four hits on three hearts would cut the take.
        P->HeartsLeft = 3;
        P->TakeHit(1, nullptr);
        // The hit itself shakes on channel 4, so three channels overlap and the limit applies to
        // their sum: 0.35 at level 1 and 1.05 at level 3.
        P->AddViewShake(3, 1.f); // an explosion on top
        P->AddViewShake(2, 1.f);
        double Largest = 0.0;
        for (int Frame = 0; Frame < 30; ++Frame)
        {
            Game().Step(1);
            const FVector Offset =
                P->Camera->HasAdditiveOffset() ? P->Camera->GetAdditiveOffset().GetTranslation() : FVector::ZeroVector;
            Largest = std::max(Largest, Offset.Size());
        }
        EXPECT_LE(Largest, 0.7 * 0.5 * Level + 1e-5) << "level " << Level;
        if (Level > 0)
        {
            EXPECT_GT(Largest, 0.05 * Level) << "level " << Level << " shakes";
        }
        Game().Step(1);
        EXPECT_FALSE(P->Camera->HasAdditiveOffset()) << "every channel has run out after 0.24 s";
        Game().Step(150);
    }
}

TEST_F(FPawnHits, AShakeStartsAtZeroAndRestartsInsteadOfAdding)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    P->AddViewShake(4, 3.f);
    EXPECT_FLOAT_EQ(P->ShakeStrength[4], 1.f);
    EXPECT_EQ(P->ComputeShakeOffset(P->ShakeStart[4], 1.f), FVector::ZeroVector);
    // The offset is zero at both ends of the 0.24 s, so the view does not jump when a shake starts
    // or stops.
    EXPECT_EQ(P->ComputeShakeOffset(P->ShakeStart[4] + 0.24, 1.f), FVector::ZeroVector);
    P->AddViewShake(5, 1.f);
    P->AddViewShake(0, 0.f);
    EXPECT_LT(P->ShakeStart[0], 0.0);
    P->AddViewShake(4, 0.3f);
    // A restart takes the new strength, 0.3, even though it is weaker than the 1 before.
    EXPECT_FLOAT_EQ(P->ShakeStrength[4], 0.3f);
}

TEST_F(FPawnHits, AHitToZeroHeartsCutsTheTake)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    P->TakeHit(5, nullptr);
    EXPECT_EQ(P->HeartsLeft, 0) << "not -2";
    EXPECT_EQ(P->BrokenHeart, 0);
    EXPECT_EQ(GameMode()->TakeEndKind, 2);
    EXPECT_EQ(GameMode()->CutLine, "The lead was hit");

    // A hit once the cut is called costs nothing.
    P->HitAge = -1.f;
    // Set by hand so that a counted hit would show, as 1 heart and a HitAge of 0.
    P->HeartsLeft = 2;
    P->TakeHit(1, nullptr);
    EXPECT_EQ(P->HeartsLeft, 2);
    EXPECT_FLOAT_EQ(P->HitAge, -1.f);
}

TEST_F(FPawnHits, HitsOutsideLivePlayAndInPracticeRefills)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    ASSERT_EQ(GameMode()->Phase, ERBLPhase::Slate);
    P->TakeHit(1, nullptr);
    EXPECT_EQ(P->HeartsLeft, 3) << "the slate is not live play";
    EXPECT_FLOAT_EQ(P->HitAge, -1.f);
    EXPECT_LT(P->ShakeStart[4], 0.0);

    // Setting Phase directly avoids running a take. Practice still plays the hit's effects, yet 3
    // damage on 3 hearts refills them where a take would end.
    GameMode()->Phase = ERBLPhase::Practice;
    P->TakeHit(0, nullptr);
    EXPECT_EQ(P->HeartsLeft, 3) << "no damage";
    P->TakeHit(3, nullptr);
    EXPECT_EQ(P->HeartsLeft, P->MaxHealth) << "practice never ends on hearts";
    EXPECT_FLOAT_EQ(P->HitAge, 0.f);
    EXPECT_GE(P->ShakeStart[4], 0.0);
    EXPECT_EQ(GameMode()->TakeEndKind, 0);

    P->MaxHealth = 10;
    P->HeartsLeft = 9;
    GameMode()->Phase = ERBLPhase::Action;
    P->TakeHit(1, nullptr);
    // 9 - 1 = 8 would be the heart to break, but there are six meshes, so 5 is the highest index.
    EXPECT_EQ(P->BrokenHeart, 5) << "clamped to the last heart mesh";
}

// Overlapping requests keep the stronger amplitude and the longer time, each on its own.
TEST_F(FPawnHitsVR, RumblesMergeAndRunOut)
{
    OpenTestStage();
    ARBLPlayerPawn* P = Pawn();
    FSimulatedXRDevice* XR = Headset();
    XR->ClearHapticRequests();
    P->Rumble(0.3f, 1.f, false, 0);
    EXPECT_FLOAT_EQ(P->RumbleSeconds[0], 0.4f) << "at most 0.4 s";
    EXPECT_FLOAT_EQ(P->RumbleSeconds[1], 0.f);
    Game().Step(6); // 0.1 s
    P->Rumble(0.9f, 0.05f, false, 0);
    EXPECT_FLOAT_EQ(P->RumbleAmplitude[0], 0.9f);
    // 0.4 s less six frames leaves 0.3 s, which beats the 0.05 s asked for, while 0.9 beats the
    // old amplitude of 0.3.
    EXPECT_NEAR(P->RumbleSeconds[0], 0.3f, 1e-4) << "the longer time left wins";
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Left), 0.9f);
    Game().Step(12); // 0.3 s in all
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Left), 0.9f) << "the strong one holds to the end";
    // 25 frames in all are 0.417 s, just past the 0.4 s limit.
    Game().Step(7);
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Left), 0.f);
    EXPECT_FLOAT_EQ(P->RumbleAmplitude[0], 0.f);
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Right), 0.f) << "only the left hand vibrated";

    XR->ClearHapticRequests();
    P->Rumble(1.f, 0.1f, false, 2);
    EXPECT_TRUE(XR->GetHapticRequests().empty()) << "hand 2 is no hand";
    // With the both-hands flag set the hand number is not used, so 7 still reaches both
    // controllers.
    P->Rumble(1.f, 0.1f, true, 7);
    ASSERT_EQ(XR->GetHapticRequests().size(), 2u) << "both hands";
    EXPECT_EQ(XR->GetHapticRequests()[0].Hand, EControllerHand::Left);
    EXPECT_FLOAT_EQ(XR->GetHapticRequests()[0].Frequency, 1.f);

    Game().Step(10);
    XR->ClearHapticRequests();
    RBLGetGameOptions().bHaptics = false;
    P->Rumble(1.f, 0.3f, true, 1);
    EXPECT_TRUE(XR->GetHapticRequests().empty()) << "haptics off";
}

TEST_F(FPawnHitsVR, AHitRumblesBothHandsAndShakes)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    FSimulatedXRDevice* XR = Headset();
    XR->ClearHapticRequests();
    P->TakeHit(1, nullptr);
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Left), 1.f);
    EXPECT_FLOAT_EQ(XR->GetHapticAmplitude(EControllerHand::Right), 1.f);
    EXPECT_FLOAT_EQ(P->RumbleSeconds[1], 0.3f);
    EXPECT_GE(P->ShakeStart[4], 0.0);
}

TEST_F(FPawnHits, EndPlayClearsShakesAndTheOffset)
{
    StartAction();
    ARBLPlayerPawn* P = Pawn();
    P->AddViewShake(4, 1.f);
    // Three frames are 0.05 s, inside the 0.24 s, so there is an offset for EndPlay to clear.
    Game().Step(3);
    ASSERT_TRUE(P->Camera->HasAdditiveOffset());
    P->Destroy(); // EndPlay
    EXPECT_FALSE(P->Camera->HasAdditiveOffset());
    EXPECT_LT(P->ShakeStart[4], 0.0);
}
} // namespace
