/*
 * Adds entrances, cover, pickups and barrels to stages and checks where they stand, how they are
 * named and what is reused. AddEntrance returns an index into the plan's entrances and gives the
 * same index again for the same side and variant, after redirecting sides that the stage cannot
 * offer. The stage's shape, the car lane flag and the room for a platform decide that redirection,
 * so they must be settled before the call. Cover and block steps are then placed from an
 * entrance's position, while name counters and the random stream are shared state that runs on
 * from call to call.
 */
#include "PlanBuilderFixture.h"

#include "Locations/RBLPlacement.h"

#include <gtest/gtest.h>

#include <set>

TEST(Entrances, SameSideAndVariantGiveTheSameEntrance)
{
    FStageBuilder S(ERBLTheme::Warehouse, 4);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1900, 940, 520);
    const int Front = S.B.AddEntrance(ERBLSide::Front, 0);
    // A copy of the stream, to compare seeds after the repeated request. If a cached entrance drew
    // a number, asking for it twice would change the rest of the layout.
    const FRandomStream After = S.B.setupStream;
    EXPECT_EQ(S.B.AddEntrance(ERBLSide::Front, 0), Front);
    EXPECT_EQ(S.B.setupStream.Seed, After.Seed); // no draws for a cached entrance
    const int Second = S.B.AddEntrance(ERBLSide::Front, 1);
    EXPECT_NE(Second, Front);
    EXPECT_EQ(S.B.AddEntrance(ERBLSide::Front, 1), Second);
    // A and B refer into the entrances vector, which may move when it grows. They are read before
    // the next AddEntrance, and later checks go through the indices instead.
    const FRBLPlanEntrance& A = S.Plan.entrances[Front];
    const FRBLPlanEntrance& B = S.Plan.entrances[Second];
    EXPECT_NE(A.at.Y, B.at.Y);
    EXPECT_EQ(A.at.X, S.B.maxX - 10);
    EXPECT_EQ(A.yaw, 180);
    EXPECT_EQ(A.kind, "Door_Roller");
    EXPECT_EQ(A.width, 240);
    EXPECT_EQ(A.height, 290);
    // The letter follows the order in which entrances are created, over all sides of the stage:
    // the two front doors take A and B, left C, right D and behind E. The repeated requests use up
    // no letters.
    EXPECT_EQ(A.label, "ROLLER DOOR A");
    EXPECT_EQ(B.label, "ROLLER DOOR B");

    const int Left = S.B.AddEntrance(ERBLSide::Left, 0);
    const int Right = S.B.AddEntrance(ERBLSide::Right, 0);
    const int Behind = S.B.AddEntrance(ERBLSide::Behind, 0);
    EXPECT_EQ(std::set<int>({Front, Second, Left, Right, Behind}).size(), 5u);
    EXPECT_EQ(S.Plan.entrances[Left].yaw, 90);
    // The stage is 940 wide, so its wall is at 470 and the door stands 10 cm inside it, at 460.
    EXPECT_EQ(S.Plan.entrances[Left].at.Y, -(470 - 10));
    EXPECT_EQ(S.Plan.entrances[Right].yaw, -90);
    EXPECT_EQ(S.Plan.entrances[Right].at.Y, 470 - 10);
    EXPECT_EQ(S.Plan.entrances[Left].label, "SIDE DOOR C");
    EXPECT_EQ(S.Plan.entrances[Behind].yaw, 0);
    EXPECT_EQ(S.Plan.entrances[Behind].at.X, S.B.minX + 10);
    EXPECT_EQ(S.Plan.entrances[Behind].label, "LOADING DOOR E");
    for (const FRBLPlanEntrance& E : S.Plan.entrances)
    {
        EXPECT_EQ(E.setup, 0);
        // The pointer difference is the entrance's position in the vector. Other parts of the plan
        // refer to entrances by number, so index and position must agree.
        EXPECT_EQ(&E - &S.Plan.entrances[0], E.index);
    }
    // Each entrance leaves a blocker in front of it and two fire-line points.
    EXPECT_EQ(S.B.fireLines.size(), 10u);
}

TEST(Entrances, SideDoorsBecomeTheFrontDoorOnACarLane)
{
    FStageBuilder S(ERBLTheme::Highway, 4);
    S.BeginSetup(0, ERBLSetShape::Street, 0, 2300, 1500, 100);
    // Set before the first entrance is added, since the flag is what turns left and right into
    // front.
    S.B.carLane = true;
    const int Front = S.B.AddEntrance(ERBLSide::Front, 0);
    EXPECT_EQ(S.B.AddEntrance(ERBLSide::Left, 0), Front);
    EXPECT_EQ(S.B.AddEntrance(ERBLSide::Right, 0), Front);
    EXPECT_EQ(S.Plan.entrances[Front].kind, "Door_Double");
    EXPECT_EQ(S.Plan.entrances[Front].label, "STREET DOOR A");
    // The redirected requests must find the stored front door, not add copies of it under other
    // sides.
    EXPECT_EQ(S.Plan.entrances.size(), 1u);
}

TEST(Entrances, AboveWithoutAPlatformIsTheFrontDoor)
{
    // The office has no platform kit.
    FStageBuilder S(ERBLTheme::Office, 5);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1600, 840, 320);
    const int Above = S.B.AddEntrance(ERBLSide::Above, 0);
    EXPECT_EQ(S.Plan.entrances[Above].side, ERBLSide::Front);
    // The fallback is stored as a front entrance, so a later request for the front finds it.
    // Stored under Above, it would lead to a second door at the front.
    EXPECT_EQ(S.B.AddEntrance(ERBLSide::Front, 0), Above);
    EXPECT_FALSE(S.B.hasPlatform);

    // A warehouse wall too low for its gantry (270 + 210) has none either.
    FStageBuilder Low(ERBLTheme::Warehouse, 5);
    // The gantry needs 270 + 210 = 480 cm of wall height. At 470 the request falls back to the
    // front, while 520 below is enough.
    Low.BeginSetup(0, ERBLSetShape::Room, 0, 1600, 840, 470);
    EXPECT_EQ(Low.Plan.entrances[Low.B.AddEntrance(ERBLSide::Above, 0)].side, ERBLSide::Front);

    // With room for it the platform is built and the door stands on it.
    FStageBuilder High(ERBLTheme::Warehouse, 5);
    High.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FRBLPlanEntrance& Door = High.Plan.entrances[High.B.AddEntrance(ERBLSide::Above, 0)];
    EXPECT_EQ(Door.side, ERBLSide::Above);
    EXPECT_TRUE(High.B.hasPlatform);
    EXPECT_EQ(Door.at.Z, 270);
    // The door stands 30 cm in from the platform's far edge and at its height of 270, so whoever
    // enters has the platform underfoot.
    EXPECT_EQ(Door.at.X, High.B.platformMaxX - 30);
    EXPECT_EQ(Door.kind, "Stairwell");
    EXPECT_EQ(Door.label, "GANTRY STAIRS A");
    EXPECT_EQ(High.CountPieces("_Platform_"), 1);
    EXPECT_EQ(High.CountPieces("_Leg_"), 2);
    // A door up on the platform adds no fire lines.
    EXPECT_TRUE(High.B.fireLines.empty());
}

TEST(Entrances, ShapesChooseTheirKinds)
{
    struct FCase
    {
        ERBLSetShape Shape;
        ERBLSide Side;
        const char* Kind;
        const char* Label;
    };
    // One theme is used throughout, so the differences come from shape and side. Every row gets a
    // new stage, which is why all labels end in A.
    const FCase Cases[] = {
        {ERBLSetShape::Atrium, ERBLSide::Left, "Stairs", "STAIRS A"},
        {ERBLSetShape::Towers, ERBLSide::Front, "Gangway", "GANGWAY A"},
        {ERBLSetShape::Rooftops, ERBLSide::Front, "Ladder", "FIRE ESCAPE A"},
        {ERBLSetShape::Towers, ERBLSide::Behind, "Stairwell", "ROOF DOOR A"},
        {ERBLSetShape::Rooftops, ERBLSide::Right, "Stairwell", "ROOF DOOR A"},
        {ERBLSetShape::Street, ERBLSide::Front, "Door_Double", "STREET DOOR A"},
        {ERBLSetShape::Room, ERBLSide::Behind, "Door_Roller", "LOADING DOOR A"},
    };
    for (const FCase& Case : Cases)
    {
        FStageBuilder S(ERBLTheme::Warehouse, 5);
        S.BeginSetup(0, Case.Shape, 0, 1800, 1200, 520);
        // AddEntrance finishes, and any growth of the vector with it, before the subscript is
        // applied, so the reference is valid. It would not be certain to stay so after another
        // call.
        const FRBLPlanEntrance& E = S.Plan.entrances[S.B.AddEntrance(Case.Side, 0)];
        EXPECT_EQ(E.kind, Case.Kind) << static_cast<int>(Case.Shape);
        EXPECT_EQ(E.label, Case.Label) << static_cast<int>(Case.Shape);
        EXPECT_EQ(E.width, RBLDoorWidth(Case.Kind));
    }
}

TEST(Entrances, GangwaySpansTheGap)
{
    FStageBuilder S(ERBLTheme::Office, 3);
    S.BeginSetup(0, ERBLSetShape::Towers, 0, 1700, 1300, 100);
    const FRBLPlanEntrance& E = S.Plan.entrances[S.B.AddEntrance(ERBLSide::Front, 0)];
    ASSERT_EQ(E.path.size(), 3u);
    // The last path point is 10 cm short of the opposite tower, which puts the head of the route
    // at that tower's edge.
    EXPECT_FLOAT_EQ(static_cast<float>(E.path[2].X), S.B.oppositeTowerX - 10);
    EXPECT_EQ(E.headYaw, 180);
    EXPECT_EQ(E.headRecess, -1);
    const FRBLPlanPiece* Bridge = nullptr;
    for (const FRBLPlanPiece& Piece : S.Plan.shell)
    {
        if (Piece.slot == "Bridge_Plank")
        {
            Bridge = &Piece;
        }
    }
    ASSERT_NE(Bridge, nullptr);
    // The plank starts 30 cm beyond the stage's end and reaches the opposite tower. It must share
    // the entrance's y, or the path would run beside it.
    EXPECT_DOUBLE_EQ(Bridge->size.X, S.B.oppositeTowerX - (S.B.maxX + 30));
    EXPECT_DOUBLE_EQ(Bridge->at.Y, E.at.Y);
}

TEST(Entrances, AtriumBalconyStairs)
{
    FStageBuilder S(ERBLTheme::Mall, 4);
    S.BeginSetup(0, ERBLSetShape::Atrium, 0, 2400, 1300, 720);
    const FRBLPlanEntrance& E = S.Plan.entrances[S.B.AddEntrance(ERBLSide::Right, 0)];
    EXPECT_EQ(E.yaw, 180);
    // The half width is 650, so the foot of the stairs is 85 cm from the right wall at floor
    // level, 300 cm before the balcony starts.
    EXPECT_EQ(E.at, FVector(S.B.balconyStartX - 300, 650 - 85, 0));
    ASSERT_EQ(E.path.size(), 4u);
    // The route starts up on the balcony near the far end and finishes on the floor 10 cm from the
    // entrance. E is read in full before the next AddEntrance, which may move it.
    EXPECT_EQ(E.path[0], FVector(S.B.maxX - 10, 650 - 110, S.B.platformZ));
    EXPECT_EQ(E.path[3], FVector(S.B.balconyStartX - 290, 650 - 85, 0));
    EXPECT_EQ(E.headRecess, -1);
    const FRBLPlanEntrance& Up = S.Plan.entrances[S.B.AddEntrance(ERBLSide::Above, 0)];
    EXPECT_EQ(Up.kind, "Stairwell");
    EXPECT_EQ(Up.label, "BALCONY DOOR B");
    EXPECT_EQ(Up.at.Z, S.B.platformZ);
    // A platformSide below 1 gives the yaw of a left wall door, anything else that of a right wall
    // door, so the door faces away from its wall.
    EXPECT_EQ(Up.yaw, S.B.platformSide < 1 ? 90 : -90);
}

TEST(Entrances, BlockStepAndHeavyCover)
{
    FStageBuilder S(ERBLTheme::Warehouse, 3);
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const int Front = S.B.AddEntrance(ERBLSide::Front, 0);
    const FRBLPlanStep Step = S.B.MakeBlockStep("Gen_L1_S1_Skip_01", Front);
    EXPECT_EQ(Step.verb, ERBLEditVerb::Block);
    EXPECT_EQ(Step.entrance, Front);
    EXPECT_EQ(Step.toYaw, 90);
    // The block target is 75 cm in front of the door and snapped to the grid. A yaw of 90 turns
    // the cover so that it lies across a front door.
    EXPECT_EQ(Step.to, RBLSnapVector(RBLEntrancePoint(S.Plan.entrances[Front], 75)));

    // Beside the front door: turned 90 and beside it along the wall.
    const FRBLPlanEntrance Door = S.Plan.entrances[Front];
    const std::string Skip = S.B.AddHeavyCover(&Door, "Drag it across the door", "answer");
    ASSERT_FALSE(Skip.empty());
    const FRBLPlanActor* Cover = S.B.FindActor(Skip);
    ASSERT_NE(Cover, nullptr);
    EXPECT_EQ(Cover->slot, "Cover_Skip");
    EXPECT_EQ(Cover->label, "Skip");
    EXPECT_EQ(Cover->yaw, 90);
    EXPECT_FALSE(Cover->cuttable);
    EXPECT_TRUE(Cover->movable);
    EXPECT_EQ(Cover->breakHealth, 6);
    // The cover's centre is 75 + 40 = 115 cm in front of the door, before rounding to 10 cm. The y
    // position is left open here because the cover stands beside the door, not in it.
    EXPECT_DOUBLE_EQ(Cover->at.X, RBLSnapToGrid(static_cast<float>(Door.at.X - (75 + 40)), 10));

    // Beside an Above door the spot search places it instead.
    FStageBuilder High(ERBLTheme::Warehouse, 5);
    High.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    const FRBLPlanEntrance Up = High.Plan.entrances[High.B.AddEntrance(ERBLSide::Above, 0)];
    const std::string Searched = High.B.AddHeavyCover(&Up, "", "answer");
    ASSERT_FALSE(Searched.empty());
    EXPECT_EQ(High.B.FindActor(Searched)->yaw, 0);
    // The door is up at 270, but the cover must end up on the stage floor, unturned, as the search
    // and not the door decides its place.
    EXPECT_EQ(High.B.FindActor(Searched)->at.Z, 0);
}

TEST(Entrances, BenchAndBarrel)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    std::string Names[3];
    for (std::string& Name : Names)
    {
        // Each call adds a crate and a pickup on top of it. Three calls are needed because the
        // position checked below is the third one's.
        Name = S.B.AddBenchPickup(ERBLWeapon::Katana, "On the bench", "answer", true);
    }
    const FRBLPlanActor* Third = S.B.FindActor(Names[2]);
    ASSERT_NE(Third, nullptr);
    // The third crate is asked for at mark.x - 122, stored on the 10 cm grid; the pickup lies on its top.
    EXPECT_EQ(Third->at, FVector(620 - 120, -100, 80));
    EXPECT_EQ(Third->label, "KATANA");
    EXPECT_EQ(Third->slot, "Pickup");
    EXPECT_TRUE(Third->startsCut);
    EXPECT_TRUE(Third->cuttable);
    EXPECT_EQ(Third->weapon, ERBLWeapon::Katana);
    EXPECT_EQ(S.CountPieces("_Bench_"), 3);
    // The crate is centred at 40 and the pickup lies at 80, so the crate must be 80 high and the
    // two share the same x and y.
    EXPECT_EQ(S.Plan.shell.back().at, FVector(500, -100, 40));
    // Shell pieces and actors draw from one counter per name, so no two of them can end up with
    // the same full name.
    EXPECT_EQ(Names[0], "Gen_L1_S1_Bench_02"); // the crate took 01

    const std::string Barrel = S.B.AddBarrel();
    ASSERT_FALSE(Barrel.empty());
    const FRBLPlanActor* Drum = S.B.FindActor(Barrel);
    EXPECT_EQ(Drum->type, ERBLPlanActorType::Barrel);
    EXPECT_TRUE(Drum->startsCut);
    EXPECT_EQ(Drum->size, FVector(58, 58, 88));
    EXPECT_EQ(Drum->role, "answer");
}

TEST(Entrances, NameCountersRunThroughTheAttempt)
{
    FStageBuilder S;
    S.BeginSetup(0, ERBLSetShape::Room, 0, 1800, 900, 520);
    for (int I = 0; I < 6; ++I)
    {
        S.B.AddActor(ERBLPlanActorType::Barrel, "Barrel", "", "", "", FVector(1000, 0, 0));
    }
    // Starting another stage does not reset the counters: six barrels before and four after make
    // the next one number 11, although the name's prefix changes to S2.
    S.BeginSetup(1, ERBLSetShape::Room, 2000, 1800, 900, 520);
    for (int I = 0; I < 4; ++I)
    {
        S.B.AddActor(ERBLPlanActorType::Barrel, "Barrel", "", "", "", FVector(3000, 0, 0));
    }
    // The lower case "barrel" continues the count of "Barrel", so names differing only in case
    // still get different numbers, while the spelling is kept as given.
    const int Index = S.B.AddActor(ERBLPlanActorType::Barrel, "barrel", "", "", "", FVector(15, -15, 14));
    EXPECT_EQ(S.Setup().actors[Index].name, "Gen_L1_S2_barrel_11");
    // Positions snap to 10 cm with halves going up, also below zero: 15 becomes 20, -15 becomes
    // -10 and 14 becomes 10.
    EXPECT_EQ(S.Setup().actors[Index].at, FVector(20, -10, 10));
}
