/*
 * Calls the small building steps of the location plan builder on a bare stage and compares what
 * they leave behind with hand-worked coordinates. The fixture holds the builder B and the Plan it
 * fills: shell pieces go to Plan.shell, panes and cover to the actors of the current setup, and
 * footprints, sight boxes and blockers to lists on the builder. Counts and indices run on through
 * a test, so an extra piece early on shifts the later expectations. The last test builds no stage
 * and checks how Init limits its parameters.
 */
#include "PlanBuilderFixture.h"

#include <gtest/gtest.h>

namespace
{
// Sets by hand the few fields these tests need instead of running BeginSetup, so the shell starts
// empty. The one setup must exist before a pane or cover piece is added, because S.Setup() reads
// its actors.
FStageBuilder& EmptyStage(FStageBuilder& S)
{
    S.B.setupIndex = 0;
    S.Plan.setups.resize(1);
    S.B.minX = 0;
    S.B.maxX = 1800;
    S.B.halfWidth = 450;
    S.B.mark = FVector(620, 0, 0);
    return S;
}
} // namespace

TEST(Primitives, RoundingOfPiecesAndPanes)
{
    FStageBuilder S;
    EmptyStage(S);
    // Shell pieces land on a 10 cm grid with halves going up, also below zero: 15 becomes 20, -15
    // becomes -10 and 14 becomes 10. Sizes follow the same rule, so a side of 4 shrinks to 0.
    S.B.AddShellPiece("Slab", "Slab_Concrete", FVector(15, -15, 14), FVector(4, 6, 15), true, false, 90);
    const FRBLPlanPiece& Piece = S.Plan.shell.back();
    EXPECT_EQ(Piece.name, "Gen_L1_S1_Slab_01");
    EXPECT_EQ(Piece.at, FVector(20, -10, 10));
    EXPECT_EQ(Piece.size, FVector(0, 10, 20));
    EXPECT_EQ(Piece.yaw, 90);
    EXPECT_FALSE(Piece.lane);

    // Panes keep whole centimetres instead of the 10 cm grid: 1004.6 becomes 1005, -15.5 becomes
    // -15 and 108.4 becomes 108.
    S.B.AddGlassPane("Glass_Panel", "Glass", FVector(1004.6, -15.5, 0), FVector(4, 108.4, 234), 90);
    const FRBLPlanActor& Pane = S.Setup().actors.back();
    EXPECT_EQ(Pane.name, "Gen_L1_S1_Pane_01");
    EXPECT_EQ(Pane.at, FVector(1005, -15, 0));
    EXPECT_EQ(Pane.size, FVector(4, 108, 234));
    EXPECT_EQ(Pane.role, "glass");
    EXPECT_EQ(Pane.surface, 4);
    EXPECT_EQ(Pane.breakHealth, 1);
    ASSERT_EQ(S.B.glassFootprints.size(), 1u);
    // The yaw of 90 swaps the sides, so 108 runs along x and 4 along y: 1005 +- 54 and -15 +- 2.
    EXPECT_EQ(S.B.glassFootprints[0], (FRBLFloorBox{951.f, -17.f, 1059.f, -13.f}));
    // A pane up high adds no ground footprint.
    S.B.AddGlassPane("Glass_Roof", "Skylight", FVector(1000, 0, 700), FVector(300, 300, 4), 0);
    EXPECT_EQ(S.B.glassFootprints.size(), 1u);
}

TEST(Primitives, RailsAndMullions)
{
    FStageBuilder S;
    EmptyStage(S);
    // The bar's centre is 100 above the given height and the posts fill the space below it:
    // centred at 350 and 100 high, they reach from 300 to 400. A 360 long rail gets posts at 0,
    // 180 and 360.
    S.B.AddRail(FVector(0, 0, 0), FVector(360, 0, 0), 300);
    ASSERT_EQ(S.Plan.shell.size(), 4u);
    EXPECT_EQ(S.Plan.shell[0].at, FVector(180, 0, 400));
    EXPECT_EQ(S.Plan.shell[0].size, FVector(360, 10, 10));
    EXPECT_FALSE(S.Plan.shell[0].collide);
    for (int I = 0; I < 3; ++I)
    {
        EXPECT_EQ(S.Plan.shell[1 + I].at, FVector(180 * I, 0, 350));
        EXPECT_EQ(S.Plan.shell[1 + I].size, FVector(10, 10, 100));
    }
    // Along y the bar turns; under 40 cm nothing is placed.
    S.B.AddRail(FVector(0, 0, 0), FVector(0, 100, 0), 0);
    EXPECT_EQ(S.Plan.shell[4].size, FVector(10, 100, 10));
    EXPECT_EQ(S.Plan.shell.size(), 4u + 1u + 2u);
    // This rail is about 36 long even when measured diagonally, so the count stays at 7.
    S.B.AddRail(FVector(0, 0, 0), FVector(30, 20, 0), 0);
    EXPECT_EQ(S.Plan.shell.size(), 7u);

    S.B.AddMullion(100.4f, 20.0f);
    // Repeats are found by position rounded to whole centimetres: 100.4 and 99.6 both give 100, so
    // the second call adds nothing. A distance limit would not fit, as 101.0 is closer to 100.4
    // than 99.6 is and still gets its own piece.
    S.B.AddMullion(99.6f, 20.2f);
    EXPECT_EQ(S.Plan.shell.size(), 8u);
    EXPECT_EQ(S.Plan.shell.back().size, FVector(10, 10, 240));
    EXPECT_EQ(S.Plan.shell.back().at.Z, 120);
    S.B.AddMullion(101.0f, 20.0f);
    EXPECT_EQ(S.Plan.shell.size(), 9u);
}

TEST(Primitives, WallBoxesAndCover)
{
    FStageBuilder S;
    EmptyStage(S);
    FRBLWallFrame Frame;
    Frame.base = -400;
    Frame.dir = 1;
    Frame.alongY = false;
    // The wall's thickness grows from the base against dir: with base -400 and dir 1, a depth of 0
    // to 20 is centred on y -410. With base 1800 and dir -1 further down, 0 to 30 is centred on x
    // 1815.
    S.B.AddWallBox("Wall", "Wall_Brick", Frame, 0, 20, 900.5f, 1001.5f, 0, 301, true);
    const FRBLPlanPiece& Wall = S.Plan.shell.back();
    EXPECT_EQ(Wall.at, FVector(951, -410, 150.5)); // stored as computed
    EXPECT_EQ(Wall.size, FVector(101, 20, 301));
    EXPECT_TRUE(Wall.collide);
    EXPECT_TRUE(Wall.lane);
    Frame.alongY = true;
    Frame.dir = -1;
    Frame.base = 1800;
    S.B.AddWallBox("Wall", "Wall_Brick", Frame, 0, 30, -50, 50, 0, 100, false);
    EXPECT_EQ(S.Plan.shell.back().at, FVector(1815, 0, 50));
    EXPECT_EQ(S.Plan.shell.back().size, FVector(30, 100, 100));
    // A run of 0.9 is under a centimetre and places no wall.
    S.B.AddWallBox("Wall", "Wall_Brick", Frame, 0, 30, 0, 0.9f, 0, 100, false);
    EXPECT_EQ(S.Plan.shell.size(), 2u);

    const std::string Skip =
        S.B.AddCoverPiece("Skip", "cover_skip", "Skip", "", "answer", FVector(1203, 4, 0), 90, false, true, 0, 6);
    const FRBLPlanActor* Cover = S.B.FindActor(Skip);
    ASSERT_NE(Cover, nullptr);
    // The actor is snapped, 1203 to 1200 and 4 to 0, and the boxes below are built around the
    // snapped point. The blocker keeps the position as it was passed in.
    EXPECT_EQ(Cover->at, FVector(1200, 0, 0));
    EXPECT_EQ(Cover->size, FVector(260, 150, 170));
    // The skip's footprint is grown by 75 for the cover list and kept as it is for sight.
    ASSERT_EQ(S.B.coverBoxes.size(), 1u);
    EXPECT_EQ(S.B.coverBoxes[0], (FRBLFloorBox{1050.f, -205.f, 1350.f, 205.f}));
    ASSERT_EQ(S.B.tallBoxes.size(), 1u);
    EXPECT_EQ(S.B.tallBoxes[0], (FRBLFloorBox{1125.f, -130.f, 1275.f, 130.f}));
    ASSERT_EQ(S.B.blockers.size(), 1u);
    EXPECT_EQ(S.B.blockers[0].center, FVector(1203, 4, 0));
    // Half the footprint's diagonal plus a margin, here about 150 + 85. The barrier below gets a
    // margin of 10.
    EXPECT_FLOAT_EQ(S.B.blockers[0].radius, static_cast<float>(std::sqrt(260.0 * 260 + 150 * 150) / 2 + 85));

    // Glass cover never blocks sight, low cover neither.
    S.B.AddCoverPiece("Cover", "Cover_Barrier", "Barrier", "", "cover", FVector(900, 0, 0), 0, true, true, 2, 4);
    S.B.AddCoverPiece("Cover", "Cover_Kiosk", "Kiosk", "", "cover", FVector(900, 300, 0), 0, true, true, 4, 4);
    EXPECT_EQ(S.B.tallBoxes.size(), 1u);
    EXPECT_EQ(S.B.coverBoxes.size(), 3u);
    EXPECT_FLOAT_EQ(S.B.blockers[1].radius, static_cast<float>(std::sqrt(200.0 * 200 + 50 * 50) / 2 + 10));
}

TEST(Primitives, SideDoorSpot)
{
    FStageBuilder S;
    EmptyStage(S);
    // The door is at y -440, so the point 120 inside it is (1200, -320). The box added next starts
    // 100 away from that point, well within 190, while the point for the opposite door at y 320 is
    // 620 from it.
    EXPECT_TRUE(S.B.IsGoodSideDoorSpot(1200, -440));
    // A solid box within 190 of the point 120 inside the door.
    S.B.solidBoxes.push_back({1300.f, -400.f, 1400.f, -300.f});
    EXPECT_FALSE(S.B.IsGoodSideDoorSpot(1200, -440));
    EXPECT_TRUE(S.B.IsGoodSideDoorSpot(1200, 440));
    // A tall box between the mark and the doorway.
    S.B.tallBoxes.push_back({900.f, 200.f, 940.f, 300.f});
    // The line from the mark (620, 0) to the doorway (1200, 440) passes x 900 at y 212 and x 940
    // at y 243, inside the box's 200 to 300.
    EXPECT_FALSE(S.B.IsGoodSideDoorSpot(1200, 440));
}

TEST(Primitives, InitClampsAndCopies)
{
    FRBLGenParams Params;
    Params.theme = ERBLTheme::Mall;
    Params.depth = 9;
    Params.runLevel = -3;
    FRBLLocationPlan Plan;
    const FRBLPlanBuilder B = FRBLPlanBuilder::Init(Params, Plan, 4);
    // Depth is held to 1..5 and run level to 0..6; the second Init below tries the other end of
    // both.
    EXPECT_EQ(B.depth, 5);
    EXPECT_EQ(B.runLevel, 0);
    EXPECT_EQ(B.attempt, 4);
    EXPECT_EQ(B.templateRow, RBLGetThemeTemplate(ERBLTheme::Mall));
    EXPECT_STREQ(B.tmpl.floorKit, "Floor_Tile");
    EXPECT_EQ(B.platformSide, 1);
    EXPECT_EQ(B.frontSlot, -1);
    // The builder keeps the address of the caller's plan, so the plan must outlive it.
    EXPECT_EQ(B.plan, &Plan);
    EXPECT_TRUE(B.nameCounters.empty());
    Params.depth = -1;
    Params.runLevel = 12;
    const FRBLPlanBuilder C = FRBLPlanBuilder::Init(Params, Plan, 0);
    EXPECT_EQ(C.depth, 1);
    EXPECT_EQ(C.runLevel, 6);
}
