#include "PlanBuilderFixture.h"

#include "Locations/RBLPlacement.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Placement, FootprintBoxes)
{
    struct FCase
    {
        int Yaw;
        FRBLFloorBox Box;
    };
    const float D = static_cast<float>(std::sqrt(100.0 * 100.0 + 25.0 * 25.0)); // half diagonal of 200 x 50
    const FCase Cases[] = {
        {0, {900.f, -25.f, 1100.f, 25.f}},      {180, {900.f, -25.f, 1100.f, 25.f}},
        {90, {975.f, -100.f, 1025.f, 100.f}},   {-90, {975.f, -100.f, 1025.f, 100.f}},
        {270, {975.f, -100.f, 1025.f, 100.f}},  {45, {1000.f - D, -D, 1000.f + D, D}},
        {135, {1000.f - D, -D, 1000.f + D, D}},
    };
    for (const FCase& Case : Cases)
    {
        const FRBLFloorBox Box = RBLFootprintBox(FVector(1000, 0, 50), FVector(200, 50, 100), Case.Yaw);
        EXPECT_FLOAT_EQ(Box.MinX, Case.Box.MinX) << Case.Yaw;
        EXPECT_FLOAT_EQ(Box.MinY, Case.Box.MinY) << Case.Yaw;
        EXPECT_FLOAT_EQ(Box.MaxX, Case.Box.MaxX) << Case.Yaw;
        EXPECT_FLOAT_EQ(Box.MaxY, Case.Box.MaxY) << Case.Yaw;
    }
}

TEST(Placement, SegmentClipping)
{
    const FRBLFloorBox Box = {0.f, 0.f, 100.f, 100.f};
    struct FCase
    {
        const char* Name;
        FVector A, B;
        bool bHits;
    };
    const FCase Cases[] = {
        {"through", FVector(-50, 50, 0), FVector(150, 50, 0), true},
        {"grazing the top edge", FVector(-50, 100, 0), FVector(150, 100, 0), true},
        {"grazing the left edge", FVector(0, -50, 0), FVector(0, 150, 0), true},
        {"just above the top edge", FVector(-50, 100.01, 0), FVector(150, 100.01, 0), false},
        {"touching a corner only", FVector(-50, 50, 0), FVector(50, 150, 0), true},
        {"ending on the edge", FVector(-50, 50, 0), FVector(0, 50, 0), true},
        {"stopping short", FVector(-50, 50, 0), FVector(-0.5, 50, 0), false},
        {"parallel outside", FVector(-10, -50, 0), FVector(-10, 150, 0), false},
        {"inside", FVector(10, 10, 0), FVector(20, 20, 0), true},
        {"a point inside", FVector(10, 10, 0), FVector(10, 10, 0), true},
        {"a point outside", FVector(-10, 10, 0), FVector(-10, 10, 0), false},
        {"diagonal miss", FVector(-50, 60, 0), FVector(60, 170, 0), false},
        {"height ignored", FVector(50, -50, 500), FVector(50, 150, -500), true},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLSegmentHitsBox(Case.A, Case.B, Box), Case.bHits) << Case.Name;
        EXPECT_EQ(RBLSegmentHitsBox(Case.B, Case.A, Box), Case.bHits) << Case.Name << " reversed";
    }
}

TEST(Placement, SegmentMeetsPieceBox)
{
    // A 200 x 20 x 300 wall centred at (0, 0, 150).
    const FVector Center(0, 0, 150);
    const FVector Size(200, 20, 300);
    struct FCase
    {
        const char* Name;
        FVector A, B;
        int Yaw;
        float Inset;
        bool bHits;
    };
    const FCase Cases[] = {
        {"through", FVector(0, -100, 100), FVector(0, 100, 100), 0, 0.f, true},
        {"grazing the face", FVector(-200, 10, 100), FVector(200, 10, 100), 0, 0.f, true},
        {"over the top", FVector(0, -100, 301), FVector(0, 100, 301), 0, 0.f, false},
        {"over the top, grown by 8", FVector(0, -100, 305), FVector(0, 100, 305), 0, -8.f, true},
        {"turned 90 covers y", FVector(-100, 80, 100), FVector(100, 80, 100), 90, 0.f, true},
        {"45 is taken as 0", FVector(-100, 80, 100), FVector(100, 80, 100), 45, 0.f, false},
        {"short of the wall", FVector(0, -100, 100), FVector(0, -11, 100), 0, 0.f, false},
        {"inset shrinks", FVector(-200, 10, 100), FVector(200, 10, 100), 0, 1.f, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLSegmentHitsPieceBox(Case.A, Case.B, Center, Size, Case.Yaw, Case.Inset), Case.bHits) << Case.Name;
    }
}

TEST(Placement, DistanceToSegment)
{
    struct FCase
    {
        FVector P, A, B;
        float Distance;
    };
    const FCase Cases[] = {
        {FVector(50, 30, 0), FVector(0, 0, 0), FVector(100, 0, 0), 30.f},
        {FVector(-30, 40, 0), FVector(0, 0, 0), FVector(100, 0, 0), 50.f},
        {FVector(130, -40, 0), FVector(0, 0, 0), FVector(100, 0, 0), 50.f},
        {FVector(3, 4, 0), FVector(0, 0, 0), FVector(0.5, 0.5, 0), 5.f}, // a and b within 1 cm: measured to a
        {FVector(50, 30, 900), FVector(0, 0, 0), FVector(100, 0, -50), 30.f},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_FLOAT_EQ(RBLDistanceToSegment(Case.P, Case.A, Case.B), Case.Distance);
    }
    EXPECT_FLOAT_EQ(RBLFloorBoxDistance(FVector(-3, 104, 0), {0.f, 0.f, 100.f, 100.f}), 5.f);
    EXPECT_FLOAT_EQ(RBLFloorBoxDistance(FVector(30, 40, 0), {0.f, 0.f, 100.f, 100.f}), 0.f);
}

TEST(Placement, BoxesTouchingDoNotOverlap)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    S.B.blockers.clear();
    S.B.solidBoxes.push_back({1200.f, -100.f, 1300.f, 100.f});
    // Touching the solid box grown by 6 along its edge is free; 1 cm into it is not.
    EXPECT_TRUE(S.B.IsBoxFree({1306.f, -50.f, 1400.f, 50.f}, false));
    EXPECT_FALSE(S.B.IsBoxFree({1305.f, -50.f, 1400.f, 50.f}, false));
    // Too close to the mark or outside the stage.
    EXPECT_FALSE(S.B.IsBoxFree({700.f, -50.f, 800.f, 50.f}, false));
    EXPECT_FALSE(S.B.IsBoxFree({1500.f, 400.f, 1600.f, 449.f}, false));
    // A ground glass footprint counts only when asked.
    S.B.glassFootprints.push_back({1500.f, -10.f, 1504.f, 10.f});
    EXPECT_TRUE(S.B.IsBoxFree({1540.f, -20.f, 1600.f, 20.f}, false));
    EXPECT_FALSE(S.B.IsBoxFree({1530.f, -20.f, 1600.f, 20.f}, true));
}

TEST(Placement, ClampInSetAndPointTowards)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FVector Mark = S.B.mark; // (620, 0, 0)
    const FVector OnMark = S.B.ClampInSet(Mark, 60);
    EXPECT_DOUBLE_EQ(OnMark.X, Mark.X + 170);
    EXPECT_DOUBLE_EQ(OnMark.Y, 0);
    const FVector Far = S.B.ClampInSet(FVector(5000, -900, 33), 60);
    EXPECT_EQ(Far, FVector(1740, -390, 33));
    const FVector Near = S.B.ClampInSet(FVector(620, 100, 0), 60);
    EXPECT_NEAR(Near.X, 620, 1e-9);
    EXPECT_NEAR(Near.Y, 170, 1e-9);
    EXPECT_EQ(S.B.PointTowards(FVector(620 + 300, 400, 50)), FVector(680, 80, 0));
    EXPECT_EQ(S.B.PointTowards(Mark), Mark);
}

TEST(Placement, FindSpotCollapsesAnInvertedRange)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    // Min x above max x: every candidate lies on the midpoint line in x.
    FVector Spot;
    ASSERT_TRUE(S.B.FindSpot(1400, 1000, -200, 200, 45, Spot, nullptr, 0));
    EXPECT_EQ(Spot.X, 1200);
    // The barrel's negative-side range (halfWidth - 260 .. halfWidth - 130, negated) searches y = 195 - halfWidth.
    for (int I = 0; I < 5; ++I)
    {
        ASSERT_TRUE(S.B.FindSpot(S.B.mark.X + 250, S.B.mark.X + 800, -(450 - 260), -(450 - 130), 45, Spot, nullptr, 0));
        EXPECT_EQ(Spot.Y, RBLSnapToGrid(195 - 450, 10)) << I;
        EXPECT_GE(Spot.X, S.B.mark.X + 250);
        EXPECT_LE(Spot.X, S.B.mark.X + 800);
        S.B.AddCircle(Spot, 45);
    }
}

TEST(Placement, FindSpotFallsBackToTheGrid)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 800, 520);
    // The whole asked range lies inside a blocker: every random try fails.
    S.B.AddCircle(FVector(1000, 0, 0), 200);
    const FRandomStream Before = S.B.setupStream;
    FVector Spot(-1, -1, -1);
    ASSERT_TRUE(S.B.FindSpot(950, 1050, -50, 50, 30, Spot, nullptr, 0));
    // Sixty fractions drawn, then the grid point nearest the range (y overshoot weighs less than x).
    FRandomStream Expected = Before;
    for (int I = 0; I < 60; ++I)
    {
        Expected.GetFraction();
    }
    EXPECT_EQ(S.B.setupStream.Seed, Expected.Seed);
    EXPECT_EQ(Spot, FVector(980, -260, 0));

    // Nothing passes: false and the output untouched.
    S.B.AddCircle(FVector(900, 0, 0), 5000);
    FVector Untouched(7, 7, 7);
    EXPECT_FALSE(S.B.FindSpot(950, 1050, -50, 50, 30, Untouched, nullptr, 0));
    EXPECT_EQ(Untouched, FVector(7, 7, 7));
}

TEST(Placement, SpotTestModes)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FVector P(1200, 0, 0);
    EXPECT_TRUE(S.B.IsGoodSpot(P, 60, nullptr));
    // A small object behind an occluder on its line is refused; a large one is not tested.
    S.B.occluders.push_back(FVector(1000, 20, 0));
    EXPECT_FALSE(S.B.IsGoodSpot(P, 60, nullptr));
    EXPECT_TRUE(S.B.IsGoodSpot(P, 80, nullptr));
    S.B.occluders.clear();
    // In front of a fire line's end within 62 cm: refused only while keepFireLines is on.
    S.B.fireLines.push_back(FVector(1700, 0, 0));
    EXPECT_TRUE(S.B.IsGoodSpot(P, 60, nullptr));
    S.B.keepFireLines = true;
    EXPECT_FALSE(S.B.IsGoodSpot(P, 60, nullptr));
    EXPECT_TRUE(S.B.IsGoodSpot(FVector(1200, 200, 0), 60, nullptr));
    S.B.keepFireLines = false;
    // Sight to the mark: ahead by 200 and inside the 45 degree cone.
    S.B.needSightToMark = true;
    EXPECT_TRUE(S.B.IsGoodSpot(FVector(1000, 300, 0), 66, nullptr));
    EXPECT_FALSE(S.B.IsGoodSpot(FVector(1000, 390, 0), 66, nullptr));
    EXPECT_FALSE(S.B.IsGoodSpot(FVector(800, 0, 0), 66, nullptr));
    S.B.needSightToMark = false;
    // A tall box between the mark and a small object hides it.
    S.B.tallBoxes.push_back({1000.f, -40.f, 1040.f, 40.f});
    EXPECT_FALSE(S.B.IsGoodSpot(P, 60, nullptr));
    EXPECT_TRUE(S.B.IsGoodSpot(FVector(1200, 0, 300), 60, nullptr));
}

TEST(Placement, ClearPathToADoor)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FRBLPlanEntrance& Door = S.Plan.entrances[S.B.AddEntrance(ERBLSide::Front, 0)];
    const FVector DoorPoint = RBLEntrancePoint(Door, 45);
    const FVector P(1200, Door.at.Y, 0);
    // The circle in front of the doorway holds the door point and does not block the way in.
    EXPECT_TRUE(S.B.HasClearPath(P, DoorPoint));
    // A circle standing across the way does, unless the walker starts inside it.
    S.B.AddCircle(FVector(1450, Door.at.Y + 30, 0), 60);
    EXPECT_FALSE(S.B.HasClearPath(P, DoorPoint));
    EXPECT_TRUE(S.B.HasClearPath(FVector(1450, Door.at.Y, 0), DoorPoint));
    // Cover and solid boxes across the way block it.
    S.B.blockers.pop_back();
    S.B.coverBoxes.push_back(
        {1400.f, static_cast<float>(Door.at.Y) - 20.f, 1420.f, static_cast<float>(Door.at.Y) + 20.f});
    EXPECT_FALSE(S.B.HasClearPath(P, DoorPoint));
    // Up on a platform only the heights are compared.
    EXPECT_TRUE(S.B.HasClearPath(FVector(1200, 0, 270), FVector(1700, 0, 272)));
    EXPECT_FALSE(S.B.HasClearPath(FVector(1200, 0, 270), FVector(1700, 0, 0)));
}
