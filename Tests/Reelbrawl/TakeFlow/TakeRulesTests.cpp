#include "SceneFlow/RBLTakeRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
TEST(TakeRules, WhatAPieceCosts)
{
    struct FCase
    {
        bool bTracked, bCut, bStartsCut, bMoved, bFreeMove;
        int32_t Cost;
    };
    const FCase Cases[] = {
        {true, false, false, false, false, 0}, // as scripted
        {true, true, false, false, false, 1},  // cut
        {true, false, true, false, false, 1},  // restored from a scripted cut
        {true, true, true, false, false, 0},   // cut as scripted
        {true, false, false, true, false, 1},  // moved
        {true, true, false, true, false, 2},   // moved and cut
        {true, false, false, true, true, 0},   // a free move (a barrel)
        {true, true, false, true, true, 1},    // a barrel moved and cut
        {false, true, false, true, false, 0},  // untracked
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLPieceEditCost(C.bTracked, C.bCut, C.bStartsCut, C.bMoved, C.bFreeMove), C.Cost)
            << C.bTracked << C.bCut << C.bStartsCut << C.bMoved << C.bFreeMove;
    }
}

TEST(TakeRules, WindDownEndsWhenSettledOrAfterFiveSeconds)
{
    struct FCase
    {
        float WrapUp, Quiet;
        bool bSkip, bGoesOn;
    };
    const FCase Cases[] = {
        {0.1f, 0.1f, false, true},  {1.1f, 1.1f, false, true}, // quiet but not yet 1.2 s
        {1.2f, 0.5f, false, false},                            // the quiet rule
        {1.2f, 0.49f, false, true}, {3.f, 0.f, false, true},   // something still moves
        {4.99f, 0.f, false, true},  {5.f, 0.f, false, false},  // at most 5 s
        {0.5f, 0.f, true, false},                              // skipped
    };
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(RBLWindDownGoesOn(C.WrapUp, C.Quiet, C.bSkip), C.bGoesOn) << C.WrapUp << " " << C.Quiet;
    }
}

TEST(TakeRules, FilmLeftRoundsUp)
{
    EXPECT_EQ(RBLFilmSecondsLeft(60.f, 12.2f), 48);
    EXPECT_EQ(RBLFilmSecondsLeft(60.f, 59.95f), 1);
    EXPECT_EQ(RBLFilmSecondsLeft(60.f, 60.f), 0);
    EXPECT_EQ(RBLFilmSecondsLeft(60.f, 75.f), 0);
    EXPECT_EQ(RBLFilmSecondsLeft(60.f, 0.f), 60);
}

const FBox Crate(FVector(960.0, -40.0, 0.0), FVector(1040.0, 40.0, 80.0));

TEST(TakeRules, PickHitsTheBoundsGrownBySixCentimetres)
{
    const FVector Origin(0.0, 0.0, 40.0);
    double Distance = 0.0;
    EXPECT_EQ(RBLPickTest(Origin, FVector(1.0, 0.0, 0.0), Crate, Distance), ERBLPickResult::Hit);
    EXPECT_DOUBLE_EQ(Distance, 1000.0);
    // 45 cm to the side: 5 cm past the box, inside the 6 cm growth.
    const FVector Past = (FVector(1000.0, 45.0, 40.0) - Origin).GetSafeNormal();
    EXPECT_EQ(RBLPickTest(Origin, Past, Crate, Distance), ERBLPickResult::Hit);
    // Behind the pointer: skipped.
    EXPECT_EQ(RBLPickTest(Origin, FVector(-1.0, 0.0, 0.0), Crate, Distance), ERBLPickResult::Behind);
}

TEST(TakeRules, ANearMissIsOnePercentOfTheDistance)
{
    const FVector Along(1.0, 0.0, 0.0);
    double Distance = 0.0;
    // Passing 8 cm beside the box 1000 cm away: within 1 % (10 cm) but not within 6 cm.
    EXPECT_EQ(RBLPickTest(FVector(0.0, 48.0, 40.0), Along, Crate, Distance), ERBLPickResult::NearMiss);
    EXPECT_DOUBLE_EQ(Distance, 1000.0);
    // 12 cm beside: a miss.
    EXPECT_EQ(RBLPickTest(FVector(0.0, 52.0, 40.0), Along, Crate, Distance), ERBLPickResult::Miss);
    // Close up the near miss is never less than 6 cm, so it adds nothing to the exact test.
    const FBox Small(FVector(90.0, -5.0, 35.0), FVector(100.0, 5.0, 45.0));
    EXPECT_EQ(RBLPickTest(FVector(0.0, 12.0, 40.0), Along, Small, Distance), ERBLPickResult::Miss);
    EXPECT_EQ(RBLPickTest(FVector(0.0, 10.0, 40.0), Along, Small, Distance), ERBLPickResult::Hit);
}

TEST(TakeRules, SegmentAgainstBox)
{
    const FBox Box(FVector(0.0), FVector(10.0));
    EXPECT_TRUE(RBLSegmentMeetsBox(FVector(-5.0, 5.0, 5.0), FVector(15.0, 5.0, 5.0), Box));
    EXPECT_TRUE(RBLSegmentMeetsBox(FVector(-5.0, 10.0, 5.0), FVector(15.0, 10.0, 5.0), Box)); // along a face
    EXPECT_FALSE(RBLSegmentMeetsBox(FVector(-5.0, 5.0, 5.0), FVector(-1.0, 5.0, 5.0), Box));  // stops short
    EXPECT_FALSE(RBLSegmentMeetsBox(FVector(-5.0, 11.0, 5.0), FVector(15.0, 11.0, 5.0), Box));
    EXPECT_TRUE(RBLSegmentMeetsBox(FVector(5.0), FVector(5.0), Box)); // a point inside
    EXPECT_FALSE(RBLSegmentMeetsBox(FVector(5.0), FVector(6.0), FBox()));
}

TEST(TakeRules, HoverLabelByStateAndPlayMode)
{
    EXPECT_EQ(RBLComposeHoverLabel("CRATE", "", false, true, true, "", false, false),
              "CRATE\nLMB: grab + move\nRMB: cut");
    EXPECT_EQ(RBLComposeHoverLabel("CRATE", "", true, true, true, "", false, true), "CRATE  [CUT]\nGrip: restore");
    EXPECT_EQ(RBLComposeHoverLabel("TABLE", "Heavy.", false, true, false, "", false, true),
              "TABLE\nTrigger: grab + move\nHeavy.");
    EXPECT_EQ(RBLComposeHoverLabel("GUNMAN", "", false, false, true, "TURNCOAT", true, false),
              "GUNMAN\nRMB: cut\nRMB: TURNCOAT\n(shot you last take)");
}

FRBLCarryFrame LookingDown(const FVector& AimAt)
{
    FRBLCarryFrame Frame;
    Frame.Origin = FVector(0.0, 0.0, 165.0);
    Frame.Dir = (AimAt - Frame.Origin).GetSafeNormal();
    Frame.CarryHeight = 40.f;
    Frame.BoundsMin = FVector(-100.0, -250.0, -1000.0);
    Frame.BoundsMax = FVector(2700.0, 250.0, 1000.0);
    Frame.DeltaSeconds = 1.f / 90.f;
    Frame.CarryPosition = FVector(600.0, 160.0, 40.0);
    Frame.HomeLocation = FVector(600.0, 160.0, 40.0);
    return Frame;
}

TEST(TakeRules, ACarriedPieceStaysInsideTheBoundsAndUnderTheCarrySpeed)
{
    // Aim far to the side of the set: the target is clamped to the bounds.
    FRBLCarryFrame Frame = LookingDown(FVector(900.0, 900.0, 40.0));
    FVector Last = Frame.HomeLocation;
    for (int Step = 0; Step < 900; ++Step)
    {
        RBLCarryStep(Frame);
        const double Moved = FVector::Dist2D(Last, Frame.HomeLocation);
        EXPECT_LE(Moved, RBLMaxCarrySpeed * Frame.DeltaSeconds + 1e-6) << Step;
        EXPECT_LE(Frame.HomeLocation.Y, 250.0) << Step;
        EXPECT_DOUBLE_EQ(Frame.HomeLocation.Z, 40.0);
        Last = Frame.HomeLocation;
    }
    EXPECT_NEAR(Frame.HomeLocation.X, 900.0, 0.5);
    EXPECT_NEAR(Frame.HomeLocation.Y, 250.0, 0.5);
}

TEST(TakeRules, CarryReachesAtMost2500CentimetresAlongTheRay)
{
    // Just below the downward limit: the plane point lies 4000 cm away, treated as 2500 along the ray.
    FRBLCarryFrame Frame = LookingDown(FVector(4000.0, 0.0, 40.0));
    ASSERT_LT(Frame.Dir.Z, -0.03);
    Frame.BoundsMax.X = 100000.0;
    Frame.CarryPosition = Frame.HomeLocation = FVector(0.0, 0.0, 40.0);
    for (int Step = 0; Step < 90 * 60; ++Step)
    {
        RBLCarryStep(Frame);
    }
    const double Expected = (Frame.Origin + Frame.Dir * 2500.0).X;
    EXPECT_NEAR(Frame.HomeLocation.X, Expected, 0.5);
}

TEST(TakeRules, CarryUpwardKeepsThePlaceButStillTurns)
{
    FRBLCarryFrame Frame = LookingDown(FVector(900.0, 0.0, 400.0));
    Frame.Turn = 1.f;
    for (int Step = 0; Step < 90; ++Step)
    {
        RBLCarryStep(Frame);
    }
    EXPECT_DOUBLE_EQ(Frame.HomeLocation.X, 600.0);
    EXPECT_DOUBLE_EQ(Frame.HomeLocation.Y, 160.0);
    EXPECT_NEAR(Frame.HomeYaw, 55.0, 1e-3);

    Frame.Turn = 0.4f; // inside the dead zone
    RBLCarryStep(Frame);
    EXPECT_NEAR(Frame.HomeYaw, 55.0, 1e-3);
    Frame.Turn = -3.f; // clamped to 1.5
    RBLCarryStep(Frame);
    EXPECT_NEAR(Frame.HomeYaw, 55.0 - 1.5 * 55.0 / 90.0, 1e-3);
}
} // namespace
