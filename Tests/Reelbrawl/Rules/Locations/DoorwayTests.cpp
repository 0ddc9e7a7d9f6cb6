/*
 * Cuts entrances into a single wall piece and checks which shell pieces remain, which appear, and
 * when a cut must be refused. Most cutting tests build a small stage by hand, describe an entrance
 * as a plain value, pass it to the builder's CutEntrance and then look the resulting pieces up by
 * name in the plan's shell. A successful cut replaces the wall with side parts and a lintel and
 * may add a passage, recess or stairwell box behind it, while a refusal returns false. The later
 * tests work on stages begun through the fixture, covering recess depths, window panes and the
 * choice of wave side. Distances are in centimetres, with the room face of the tested wall at y =
 * -400.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLPlacement.h"

#include <gtest/gtest.h>

namespace
{
// A stage of its own with one wall piece under test, standing along x at y = -(400 + T/2).
struct FWallCut
{
    // Holds the plan and the builder working on it. A new fixture per case keeps name counters and
    // earlier cuts from leaking into the next case.
    FStageBuilder S;
    int WallIndex = 0;

    FWallCut(double Length, double Thickness, double Height, double CenterX = 1000)
    {
        // These fields are set by hand so that the stage has no other walls, and a count of
        // "_Wall_" pieces starts at exactly one.
        S.B.setupIndex = 0;
        S.Plan.setups.emplace_back();
        S.B.minX = 0;
        S.B.maxX = 2000;
        S.B.halfWidth = 400;
        S.B.wallHeight = 320;
        S.B.mark = FVector(620, 0, 0);
        S.B.firstPiece = 0;
        S.B.AddShellPiece("Floor", "Floor_Concrete", FVector(1000, 0, -10), FVector(2000, 800, 20), true, false, 0);
        WallIndex = static_cast<int>(S.Plan.shell.size());
        // The wall is pushed straight into the shell instead of going through AddShellPiece, so it
        // uses no name number. That is why the first new wall piece after a cut is expected as
        // Wall_01 although this one is 09.
        FRBLPlanPiece Wall;
        Wall.name = "Gen_L1_S1_Wall_09";
        Wall.slot = "Wall_Brick";
        // Half the thickness is added outward so the room face stays at y = -400 whatever the
        // thickness: 20 gives a centre of -410 and a wall from -420 to -400.
        Wall.at = FVector(CenterX, -(400 + Thickness / 2), Height / 2);
        Wall.size = FVector(Length, Thickness, Height);
        S.Plan.shell.push_back(Wall);
    }

    // Builds an entrance without storing it in the plan. It sits 10 cm inside the room face and
    // its yaw of 90 points into the room, along +y. Z lifts the sill, so 0 means an opening down
    // to the floor.
    FRBLPlanEntrance Door(double X, int Width, int Height, const char* Kind = "Door_Double", double Z = 0) const
    {
        FRBLPlanEntrance E;
        E.kind = Kind;
        E.width = Width;
        E.height = Height;
        E.at = FVector(X, -390, Z);
        E.yaw = 90;
        return E;
    }

    // Returns a pointer into the shell vector, or null if no piece has the name. Adding or
    // removing pieces can invalidate it, so look pieces up after the cut, not before.
    const FRBLPlanPiece* Find(const char* Name) const
    {
        for (const FRBLPlanPiece& Piece : S.Plan.shell)
        {
            if (Piece.name == Name)
            {
                return &Piece;
            }
        }
        return nullptr;
    }
};
} // namespace

TEST(Doorways, EntranceSizes)
{
    struct FCase
    {
        const char* Kind;
        int Width, Height;
    };
    // The odd casing of "gate" and "WINDOW" checks that kinds are matched regardless of case.
    // "Trapdoor" has no size of its own to show here: it must come out the same as Door_Double,
    // 170 by 230.
    const FCase Cases[] = {{"Door_Roller", 240, 290}, {"gate", 240, 260},        {"Ramp", 240, 260},
                           {"Lift", 150, 230},        {"Stairwell", 140, 230},   {"WINDOW", 130, 190},
                           {"Vent", 110, 120},        {"Stairs", 150, 230},      {"Gangway", 140, 230},
                           {"Ladder", 140, 230},      {"Door_Double", 170, 230}, {"Trapdoor", 170, 230}};
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLDoorWidth(Case.Kind), Case.Width) << Case.Kind;
        EXPECT_EQ(RBLDoorHeight(Case.Kind), Case.Height) << Case.Kind;
    }
}

TEST(Doorways, DoorInTheMiddleOfAWall)
{
    FWallCut Cut(400, 20, 300);
    ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(1000, 170, 230), "Floor_Concrete", 0));

    // The wall piece keeps its name as the left part; the right part and the lintel are new walls.
    const FRBLPlanPiece* Left = Cut.Find("Gen_L1_S1_Wall_09");
    ASSERT_NE(Left, nullptr);
    // The wall runs from 800 to 1200 and the opening from 915 to 1085, leaving 115 on each side.
    // That is rounded to an even 116 by growing away from the opening, so the left part spans 799
    // to 915 with its centre at 857, and the opening keeps its full width.
    EXPECT_DOUBLE_EQ(Left->size.X, 116);
    EXPECT_DOUBLE_EQ(Left->at.X, 857);
    EXPECT_DOUBLE_EQ(Left->at.Y, -410);
    EXPECT_DOUBLE_EQ(Left->size.Y, 20);
    const FRBLPlanPiece* Right = Cut.Find("Gen_L1_S1_Wall_01");
    ASSERT_NE(Right, nullptr);
    EXPECT_EQ(Right->at, FVector(1143, -410, 150));
    EXPECT_EQ(Right->size, FVector(116, 20, 300));
    const FRBLPlanPiece* Lintel = Cut.Find("Gen_L1_S1_Wall_02");
    ASSERT_NE(Lintel, nullptr);
    // The lintel fills the 70 cm between the door top at 230 and the wall top at 300, hence a
    // centre of 265. It is as wide as the opening, not the wall.
    EXPECT_EQ(Lintel->at, FVector(1000, -410, 265));
    EXPECT_EQ(Lintel->size, FVector(170, 20, 70));
    EXPECT_EQ(Cut.Find("Gen_L1_S1_Wall_03"), nullptr);

    // A passage behind: floor, two sides and a ceiling, no back wall.
    EXPECT_EQ(Cut.S.CountPieces("_Passage_"), 4);
    const FRBLPlanPiece* Floor = Cut.Find("Gen_L1_S1_Passage_01");
    ASSERT_NE(Floor, nullptr);
    EXPECT_EQ(Floor->slot, "Floor_Concrete");
    EXPECT_EQ(Floor->at, FVector(1000, -475, -10));
    // The width is the opening plus 14 cm on both sides, 170 + 28 = 198, so the passage sides
    // stand on the floor. In depth it runs from the room face at -400 to -550, which also covers
    // the ground under the cut wall.
    EXPECT_EQ(Floor->size, FVector(198, 150, 20));
    EXPECT_FALSE(Floor->lane);
    const FRBLPlanPiece* Ceiling = Cut.Find("Gen_L1_S1_Passage_04");
    ASSERT_NE(Ceiling, nullptr);
    // The ceiling starts at the outer face of the wall, y = -420, because the lintel already
    // covers the wall's own depth. It ends at -550 like the floor, and its underside is level with
    // the door top: 237 - 7 = 230.
    EXPECT_EQ(Ceiling->at, FVector(1000, -485, 237));
    EXPECT_EQ(Ceiling->size, FVector(170, 130, 14));
}

TEST(Doorways, EvenWidthsAndOddHeights)
{
    // Side parts of 100 and 130 stay; the lintel of 71 grows to an even 72 upward.
    FWallCut Cut(400, 20, 301);
    // The door at 985 opens from 900 to 1070, so both side parts are already even and must not be
    // widened. The lintel keeps its underside at 230 and ends at 302, 1 cm above the wall.
    ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(985, 170, 230), "Floor_Concrete", 0));
    const FRBLPlanPiece* Left = Cut.Find("Gen_L1_S1_Wall_09");
    ASSERT_NE(Left, nullptr);
    EXPECT_DOUBLE_EQ(Left->size.X, 100);
    const FRBLPlanPiece* Right = Cut.Find("Gen_L1_S1_Wall_01");
    ASSERT_NE(Right, nullptr);
    EXPECT_DOUBLE_EQ(Right->size.X, 130);
    const FRBLPlanPiece* Lintel = Cut.Find("Gen_L1_S1_Wall_02");
    ASSERT_NE(Lintel, nullptr);
    EXPECT_DOUBLE_EQ(Lintel->size.Z, 72);
    EXPECT_DOUBLE_EQ(Lintel->at.Z, 230 + 36);
}

TEST(Doorways, Refusals)
{
    struct FCase
    {
        const char* Name;
        double WallLength, Thickness, WallHeight, DoorX;
        int Width, Height, Yaw, Recess;
        const char* Kind;
        double Z;
    };
    // Several rows sit close to a limit: a wall 41 thick, 29 cm beside the opening (800 + 29 is
    // its left edge, 85 half its width) and 249 - 230 = 19 cm above it. The two rows at x = 1500
    // miss the wall, which ends at 1200.
    const FCase Cases[] = {
        {"45 degree yaw", 400, 20, 300, 1000, 170, 230, 45, 0, "Door_Double", 0},
        {"kind that is never cut", 400, 20, 300, 1000, 110, 120, 90, 0, "Vent", 0},
        {"recess in an open kind", 400, 20, 300, 1000, 240, 260, 90, 90, "Gate", 0},
        {"recess in a wall 41 thick", 400, 41, 300, 1000, 170, 230, 90, 90, "Door_Double", 0},
        {"recess with 29 cm beside the opening", 400, 20, 300, 800 + 29 + 85, 170, 230, 90, 90, "Door_Double", 0},
        {"recess with 19 cm above the opening", 400, 20, 249, 1000, 170, 230, 90, 90, "Door_Double", 0},
        {"recess in a wall with a sill", 400, 20, 300, 1000, 130, 190, 90, 90, "Window", 30},
        {"gate with no wall behind it", 400, 20, 300, 1500, 240, 260, 90, 0, "Gate", 0},
        {"low door with no wall behind it", 400, 20, 300, 1500, 170, 230, 90, 0, "Door_Double", 40},
    };
    for (const FCase& Case : Cases)
    {
        FWallCut Cut(Case.WallLength, Case.Thickness, Case.WallHeight);
        FRBLPlanEntrance Door = Cut.Door(Case.DoorX, Case.Width, Case.Height, Case.Kind, Case.Z);
        Door.yaw = Case.Yaw;
        // The whole plan is dumped before and after, since returning false is not enough: a
        // refused cut must not leave a half-split wall or a stray passage piece behind.
        const std::string Before = RBLTestDumpPlan(Cut.S.Plan);
        EXPECT_FALSE(Cut.S.B.CutEntrance(Door, "Floor_Concrete", Case.Recess)) << Case.Name;
        EXPECT_EQ(RBLTestDumpPlan(Cut.S.Plan), Before) << Case.Name;
    }
}

TEST(Doorways, RecessBehindAShutDoor)
{
    FWallCut Cut(400, 20, 300);
    ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(1000, 112, 222, "Stairwell"), "Floor_Concrete", 90));
    // Five pieces rather than the passage's four, because a recess is closed by a back wall.
    EXPECT_EQ(Cut.S.CountPieces("_Cupboard_"), 5);
    // Its back wall closes the recess 90 cm behind the room face.
    const FRBLPlanPiece* Back = Cut.Find("Gen_L1_S1_Cupboard_04");
    ASSERT_NE(Back, nullptr);
    EXPECT_DOUBLE_EQ(Back->at.Y, -(400 + 90 + 7));
    EXPECT_DOUBLE_EQ(Back->size.Y, 14);
    // The back wall is as wide as the opening plus two 14 cm side walls, 112 + 28 = 140, so it
    // closes the recess behind both of them.
    EXPECT_DOUBLE_EQ(Back->size.X, 112 + 28);

    // Another piece standing in the recess area refuses the next recess there.
    FWallCut Blocked(400, 20, 300);
    // The crate reaches from y = -490 to -450 and from x = 970 to 1030, inside the 112 wide and 90
    // deep space the recess would need.
    Blocked.S.B.AddShellPiece("Crate", "Crate_Large", FVector(1000, -470, 50), FVector(60, 40, 100), true, true, 0);
    EXPECT_FALSE(Blocked.S.B.CutEntrance(Blocked.Door(1000, 112, 222, "Stairwell"), "Floor_Concrete", 90));
}

TEST(Doorways, WindowWithoutAWallGetsAStairwellBox)
{
    FWallCut Cut(400, 20, 300);
    // The window spans 1435 to 1565, past the end of the wall at 1200, so there is nothing to cut.
    // With its sill at 60 it gets a box of its own, whereas the low door at 40 in the refusal
    // table gets none.
    ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(1500, 130, 190, "Window", 60), "Floor_Wood", 0));
    EXPECT_EQ(Cut.S.CountPieces("_Stairwell_"), 5);
    EXPECT_EQ(Cut.S.CountPieces("_Wall_"), 1); // the wall under test, untouched
    const FRBLPlanPiece* Back = Cut.Find("Gen_L1_S1_Stairwell_04");
    ASSERT_NE(Back, nullptr);
    // Room face at the doorway less 10 cm, the box 150 deep.
    EXPECT_DOUBLE_EQ(Back->at.Y, -400 - 157);
    EXPECT_EQ(Back->slot, Cut.S.B.tmpl.wallKit);
    const FRBLPlanPiece* Floor = Cut.Find("Gen_L1_S1_Stairwell_01");
    ASSERT_NE(Floor, nullptr);
    EXPECT_EQ(Floor->slot, "Floor_Wood");
    // The floor's centre lies 10 cm below the sill at 60, just as the passage floor's centre lies
    // at -10 under a door at 0.
    EXPECT_DOUBLE_EQ(Floor->at.Z, 50);
}

TEST(Doorways, OpeningThatCoversTheWholeWallRemovesIt)
{
    // Nothing remains at the sides and only 1 cm above the door, 231 - 230. Such a sliver is
    // dropped instead of becoming a lintel, so no wall piece is left.
    FWallCut Cut(170, 20, 231);
    const size_t Before = Cut.S.Plan.shell.size();
    ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(1000, 170, 230), "Floor_Concrete", 0));
    EXPECT_EQ(Cut.Find("Gen_L1_S1_Wall_09"), nullptr);
    EXPECT_EQ(Cut.S.CountPieces("_Wall_"), 0);
    EXPECT_EQ(Cut.S.Plan.shell.size(), Before - 1 + 4);
}

TEST(Doorways, GateOpensOnlyARoomFloor)
{
    for (const ERBLSetShape Shape : {ERBLSetShape::Room, ERBLSetShape::Street})
    {
        FWallCut Cut(400, 20, 300);
        Cut.S.B.shape = Shape;
        ASSERT_TRUE(Cut.S.B.CutEntrance(Cut.Door(1000, 240, 260, "Gate"), "Floor_Dirt", 0));
        // A gate is an open kind, so it gets no sides or ceiling. In a room the one passage piece
        // is the ground beyond the wall; on a street even that is left out.
        EXPECT_EQ(Cut.S.CountPieces("_Passage_"), Shape == ERBLSetShape::Room ? 1 : 0);
    }
}

TEST(Doorways, CutSetupEntrancesSetsRecesses)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const int Side = S.B.AddEntrance(ERBLSide::Left, 0);
    const int Front = S.B.AddEntrance(ERBLSide::Front, 0);
    FRBLPlanEntrance Odd = S.Plan.entrances[Front];
    // Index must equal the entrance's position in the vector, so it is taken from the size just
    // before the push. Odd is a copy, which keeps it valid when the vector grows.
    Odd.index = static_cast<int>(S.Plan.entrances.size());
    Odd.yaw = 135;
    S.Plan.entrances.push_back(Odd);
    S.B.CutSetupEntrances();
    EXPECT_EQ(S.Plan.entrances[Side].recess, 150);
    EXPECT_EQ(S.Plan.entrances[Front].recess, 150);
    // The yaw of 135 cannot be cut, so this entrance keeps a recess of 0 while the two square ones
    // get 150.
    EXPECT_EQ(S.Plan.entrances.back().recess, 0);
    EXPECT_EQ(S.B.GetFloorKit(), "Floor_Concrete");
}

TEST(Doorways, WindowPaneCounts)
{
    struct FCase
    {
        int Width;
        int PerStorey;
    };
    const FCase Cases[] = {{600, 2}, {1200, 2}, {1400, 3}, {1600, 4}};
    for (const FCase& Case : Cases)
    {
        FStageBuilder S;
        S.BeginSetup(0, ERBLSetShape::Street, 0, 2000, Case.Width, 100);
        S.B.AddWindowPanes();
        int Panes = 0;
        for (const FRBLPlanActor& Actor : S.Setup().actors)
        {
            if (Actor.label == "Window")
            {
                ++Panes;
                EXPECT_EQ(Actor.slot, "Glass_Window");
                EXPECT_EQ(Actor.size, FVector(4, 140, 166));
                EXPECT_EQ(Actor.surface, 4);
                EXPECT_EQ(Actor.breakHealth, 1);
                // Panes hang in two storeys 330 apart, which is why the total below is twice the
                // number per storey: a width of 1400 gives 2 * 3 = 6.
                EXPECT_TRUE(Actor.at.Z == 406 || Actor.at.Z == 736);
                EXPECT_LT(std::abs(Actor.at.Y), Case.Width / 2.0);
            }
        }
        EXPECT_EQ(Panes, 2 * Case.PerStorey) << Case.Width;
        EXPECT_TRUE(S.B.glassFootprints.empty());
    }
}

TEST(Doorways, FrontDoorSpanAndWaveSide)
{
    FStageBuilder S(ERBLTheme::Warehouse, 1);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    // A width of 900 gives a half width of 450. The limits are 450 - 120 - 60 = 270 and 0.55 * 450
    // = 247.5, so the second one decides; 120 is half of the 240 wide door.
    EXPECT_FLOAT_EQ(S.B.FrontDoorSpan(240), std::min(450.f - 120.f - 60.f, 0.55f * 450.f));
    S.B.shape = ERBLSetShape::Atrium;
    EXPECT_FLOAT_EQ(S.B.FrontDoorSpan(240), 450.f - 190.f - 120.f);
    S.B.shape = ERBLSetShape::Room;
    // Depth 1 has only the front; without it, Front comes back without a draw.
    const uint32_t Seed = S.B.setupStream.Seed;
    EXPECT_EQ(S.B.PickWaveSide(false), ERBLSide::Front);
    EXPECT_EQ(S.B.setupStream.Seed, Seed);
    S.B.depth = 2;
    for (int I = 0; I < 20; ++I)
    {
        const ERBLSide Side = S.B.PickWaveSide(false);
        EXPECT_TRUE(Side == ERBLSide::Left || Side == ERBLSide::Right);
    }
    S.B.carLane = true;
    EXPECT_EQ(S.B.PickWaveSide(false), ERBLSide::Front);
}
