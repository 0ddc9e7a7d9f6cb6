/*
 * Checks set decor from the parsing of a single kit piece, through the box and distance helpers,
 * to whole plans dressed in a level. The spawning tests follow one path: generate a plan, open a
 * bare level, spawn decor from the plan, then read the props back from the world. Spawned pieces
 * are recognised by fragments of their actor names, and the setup index in the name must agree
 * with the one on the prop. Two tests build a small plan by hand and question a decor context
 * directly, which needs a level but spawns no decor.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLPlanGeneration.h"
#include "Locations/RBLSceneGeometry.h"
#include "Locations/RBLSetDecor.h"

#include "SetPieces/RBLProp.h"

#include "World/ActorIterator.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/Json.h"
#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
constexpr const char* Picture = "/Game/RBL/Meshes/Decor/SM_RBL_Picture";

// The kit is a fresh local, so nothing gathered for one piece reaches the next call. Invalid JSON
// is recorded as a failure here, while a refused piece comes back as false for the caller to
// judge.
bool ParsePiece(const std::string& Text, int32_t Kind, FRBLDecorPiece& Out)
{
    FJson Object;
    EXPECT_TRUE(FJsonUtil::ParseObject(Text, Object)) << Text;
    FRBLDecorKit Kit;
    return RBLParseDecorPiece(Object, Kind, Out, Kit);
}

struct FPlaced
{
    std::string Mesh;
    FVector At;
    FBox Bounds;
    int32_t Setup;
};

// The result holds copies of names, places and boxes rather than actor pointers, so it can still
// be compared after another level has been opened. Two props with the same name would share one
// entry, which the count check in the first decor test would reveal.
std::map<std::string, FPlaced> Decor(const UWorld* World)
{
    std::map<std::string, FPlaced> Out;
    for (TActorIterator<ARBLProp> It(World); It; ++It)
    {
        const std::string& Name = It->GetName();
        if (FStringUtil::Contains(Name, "_Decor_") || FStringUtil::Contains(Name, "_Furniture_") ||
            FStringUtil::Contains(Name, "_Overhead_"))
        {
            Out[Name] = {It->Mesh->GetStaticMesh()->GetName(), It->GetActorLocation(), It->Mesh->GetWorldBounds(),
                         It->SetupIndex};
        }
    }
    return Out;
}

FRBLLocationPlan Generated(int32_t Seed, ERBLTheme Theme, int32_t Depth, int32_t Shape = -1)
{
    FRBLLocationPlan Plan;
    RBLGeneratePlan(Plan, RBLTestParams(Seed, Theme, Depth, Shape));
    return Plan;
}
} // namespace

// The kit's stand-in meshes come with the game module.
using FDecorRules = FSetTest;

TEST_F(FDecorRules, PieceObjectsAndFootprints)
{
    FRBLDecorPiece P;
    // The reversed height range of 170 to 160 collapses to its first number, so both ends are 170.
    // Health 0.2 and a most of 0 are both raised to 1.
    ASSERT_TRUE(ParsePiece(std::string(R"({"mesh": ")") + Picture + R"(", "h": [170, 160], "health": 0.2, "most": 0,
                                            "surface": "Stone", "front": "+X"})",
                           0, P));
    EXPECT_FLOAT_EQ(P.HMin, 170.f);
    EXPECT_FLOAT_EQ(P.HMax, 170.f);
    EXPECT_EQ(P.Health, 1);
    EXPECT_EQ(P.Most, 1);
    EXPECT_EQ(P.Surface, 0);
    // The picture's back lies at its local x = 0, its front towards +x.
    EXPECT_NEAR(P.LocalBounds.Min.X, 0.0, 1e-6);
    // For kind 2 an h of 200 does not become the lower height. P still holds 170 from the first
    // parse, so the 0 also shows that the field is written afresh.
    ASSERT_TRUE(ParsePiece(std::string(R"({"mesh": ")") + Picture + R"(", "h": 200})", 2, P));
    EXPECT_FLOAT_EQ(P.HMin, 0.f);
    // An up of +Y and a front of -Y cannot both hold.
    EXPECT_FALSE(ParsePiece(std::string(R"({"mesh": ")") + Picture + R"(", "up": "+Y", "front": "-Y"})", 0, P));
    // A front turned to +Y turns the piece a quarter: its width now lies along its local x.
    ASSERT_TRUE(ParsePiece(std::string(R"({"mesh": ")") + Picture + R"(", "front": "+Y"})", 0, P));
    EXPECT_NEAR(P.LocalBounds.GetSize().X, 90.0, 1e-6);
    // Without a fractured twin or a mesh the piece does not exist.
    EXPECT_FALSE(ParsePiece(R"({"mesh": "/Game/RBL/Meshes/Crew/SM_RBL_FilmLight"})", 0, P));
    EXPECT_FALSE(ParsePiece(R"({"mesh": ""})", 0, P));

    // A quarter turn swaps the sides: 200 by 40 becomes 40 by 200, giving half sides of 20 and 100
    // while the height keeps its 50.
    const FBox Turned = RBLPieceBox(FVector(0.0), FVector(200.0, 40.0, 100.0), -90);
    EXPECT_TRUE(Turned.Equals(FBox(FVector(-20.0, -100.0, -50.0), FVector(20.0, 100.0, 50.0))));
    // Off the quarter turns the box is a generous square. An exact turn of 30 degrees would reach
    // 100 * 0.866 + 20 * 0.5 = 96.6 in X, but both axes give 142, which is 0.71 times the longer
    // side of 200.
    const FBox Slanted = RBLPieceBox(FVector(0.0), FVector(200.0, 40.0, 100.0), 30);
    EXPECT_NEAR(Slanted.Max.X, 142.0, 1e-9);
    EXPECT_NEAR(Slanted.Max.Y, 142.0, 1e-9);

    const FBox2D Rect(FVector2D(0.0, 0.0), FVector2D(100.0, 100.0));
    // The near end at x -10 stops 10 short of the edge at 0. The next segment runs right through
    // the rectangle, so its distance is 0 although both its ends lie outside.
    EXPECT_FLOAT_EQ(RBLSegmentRectDistance(Rect, FVector(-50.0, 50.0, 0.0), FVector(-10.0, 50.0, 0.0)), 10.f);
    EXPECT_FLOAT_EQ(RBLSegmentRectDistance(Rect, FVector(-50.0, 50.0, 0.0), FVector(150.0, 50.0, 0.0)), 0.f);
    // Equal ends make the segment a point. It lies 30 and 40 past the corner at (100, 100), so the
    // distance is 50.
    EXPECT_FLOAT_EQ(RBLSegmentRectDistance(Rect, FVector(130.0, 140.0, 0.0), FVector(130.0, 140.0, 0.0)), 50.f);
}

using FSetDecor = FSetTest;

TEST_F(FSetDecor, SamePlanSameDecorKeptClearOfTheMarkAndUnderHeadRoom)
{
    const FRBLLocationPlan Plan = Generated(8, ERBLTheme::Office, 3, static_cast<int32_t>(ERBLSetShape::Room));
    OpenBareLevel();
    const int32_t Placed = RBLSpawnDecor(GetWorld(), Plan);
    const std::map<std::string, FPlaced> First = Decor(GetWorld());
    // Equal counts mean that each spawned piece has a name of its own containing one of the three
    // fragments Decor looks for.
    EXPECT_EQ(Placed, static_cast<int32_t>(First.size()));
    EXPECT_GT(Placed, 10);
    OpenBareLevel();
    RBLSpawnDecor(GetWorld(), Plan);
    const std::map<std::string, FPlaced> Second = Decor(GetWorld());
    // With equal sizes, finding each name of the first map in the second is enough to prove that
    // both hold the same names.
    ASSERT_EQ(Second.size(), First.size());
    // Setup and mesh form the key together, so one clock in each of two setups counts as one use
    // twice, not as two uses.
    std::map<std::pair<int32_t, std::string>, int32_t> Uses;
    bool bAnyFurniture = false;
    bool bAnyOverhead = false;
    for (const auto& [Name, Piece] : First)
    {
        ASSERT_TRUE(Second.count(Name)) << Name;
        EXPECT_EQ(Second.at(Name).Mesh, Piece.Mesh) << Name;
        EXPECT_TRUE(Second.at(Name).At.Equals(Piece.At, 1e-6)) << Name;
        EXPECT_EQ(Piece.Setup, RBLSetupIndexFromName(Name)) << Name;
        // The index goes straight into the plan's setups, so decor must belong to a setup; a
        // negative index would become a huge size_t.
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(Piece.Setup)];
        ++Uses[{Piece.Setup, Piece.Mesh}];
        if (FStringUtil::Contains(Name, "_Furniture_"))
        {
            bAnyFurniture = true;
            // Distance from the mark to the box along one axis, 0 when the mark lies within the
            // box's span. With the mark at 0 and a box from 300 to 400 the three values are 300, 0
            // and -400, so Dx is 300.
            const double Dx = std::max({Piece.Bounds.Min.X - Setup.mark.X, 0.0, Setup.mark.X - Piece.Bounds.Max.X});
            const double Dy = std::max({Piece.Bounds.Min.Y - Setup.mark.Y, 0.0, Setup.mark.Y - Piece.Bounds.Max.Y});
            EXPECT_GE(std::sqrt(Dx * Dx + Dy * Dy), 259.0) << Name;
        }
        if (FStringUtil::Contains(Name, "_Overhead_"))
        {
            bAnyOverhead = true;
            // The height counts from the mark, not from the level's zero: with a mark at Z 100 the
            // underside must be at 314.5 or higher.
            EXPECT_GE(Piece.Bounds.Min.Z, Setup.mark.Z + 214.5) << Name;
        }
    }
    // Without these two flags the distance and head room checks would pass on a plan that placed
    // no such pieces.
    EXPECT_TRUE(bAnyFurniture);
    EXPECT_TRUE(bAnyOverhead);
    // The clock may hang once per setup.
    for (const auto& [Key, Count] : Uses)
    {
        if (Key.second == "SM_RBL_Clock")
        {
            EXPECT_EQ(Count, 1) << "setup " << Key.first;
        }
    }
}

TEST_F(FSetDecor, StreetsTakeOnlyOutsidePiecesOnTallWalls)
{
    // Each list gets a mesh of its own, so a mesh name tells which list a piece came from. The
    // Office floor and ceiling lists are filled on purpose: mixing them into a street would then
    // show up.
    FKitContentFolder Folder(
        {{std::string("RBL/Data/DecorKit.json"),
          std::string(R"({"themes": {"Office": {"wall": [{"mesh": ")") + Picture + R"(", "front": "+X"}],
                                                  "floor": [{"mesh": "/Game/RBL/Meshes/Decor/SM_RBL_PlantPot", "front": "+X"}],
                                                  "ceiling": [{"mesh": "/Game/RBL/Meshes/Decor/SM_RBL_Pendant"}]}},
                         "outside": {"wall": [{"mesh": "/Game/RBL/Meshes/Decor/SM_RBL_AcBox", "front": "+X", "h": 240,
                                               "most": 20}]}})"}});
    const FRBLLocationPlan Plan = Generated(23, ERBLTheme::Office, 2, static_cast<int32_t>(ERBLSetShape::Street));
    OpenBareLevel();
    const int32_t Placed = RBLSpawnDecor(GetWorld(), Plan);
    int32_t OnStreets = 0;
    for (const auto& [Name, Piece] : Decor(GetWorld()))
    {
        const FRBLPlanSetup& Setup = Plan.setups[static_cast<size_t>(Piece.Setup)];
        // Pieces of setups with another shape are skipped, so the test does not rely on the whole
        // plan being streets.
        if (Setup.shape == ERBLSetShape::Street)
        {
            ++OnStreets;
            EXPECT_TRUE(FStringUtil::Contains(Name, "_Decor_")) << Name;
            EXPECT_EQ(Piece.Mesh, "SM_RBL_AcBox") << Name;
        }
    }
    EXPECT_GT(OnStreets, 0) << Placed;
}

TEST_F(FSetDecor, WallsOfAtMost45CentimetresCarryDecor)
{
    FRBLLocationPlan Plan;
    FRBLPlanSetup Setup;
    Setup.boundsMin = FVector(0.0, -500.0, 0.0);
    Setup.boundsMax = FVector(1000.0, 500.0, 0.0);
    Plan.setups.push_back(Setup);
    auto Wall = [](const char* Name, double Thickness, double Y)
    {
        FRBLPlanPiece P;
        P.name = Name;
        // The position is the middle of the wall, so a height of 300 around 150 stands from 0 to
        // 300, with its foot on the setup's floor.
        P.at = FVector(500.0, Y, 150.0);
        P.size = FVector(1000.0, Thickness, 300.0);
        return P;
    };
    // Inner faces 560 cm from the centre, on the area's edges (the floor grown by 60 cm).
    Plan.shell.push_back(Wall("Gen_L1_S1_Wall_01", 44.0, -560.0 - 22.0));
    // The mirror of the first wall, with its inner face at 560 as well. Its thickness of 46 is
    // what rules it out.
    Plan.shell.push_back(Wall("Gen_L1_S1_Wall_02", 46.0, 560.0 + 23.0));
    // Thin enough, and its inner face is at 570 - 10 = 560, but its name gives it to the second
    // setup.
    Plan.shell.push_back(Wall("Gen_L1_S2_Wall_03", 20.0, 570.0));
    OpenBareLevel();
    const FRBLDecorContext Context(*GetWorld(), Plan, Plan.setups.front());
    ASSERT_EQ(Context.Walls.size(), 1u);
    const FRBLDecorWall& W = Context.Walls.front();
    EXPECT_TRUE(W.bAxisX);
    // The plane is the face towards the room: -582 + 22 = -560. Facing 1 points along +Y into the
    // area, and the run is 500 - 500 to 500 + 500.
    EXPECT_FLOAT_EQ(W.Plane, -560.f);
    EXPECT_FLOAT_EQ(W.Facing, 1.f);
    EXPECT_FLOAT_EQ(W.Start, 0.f);
    EXPECT_FLOAT_EQ(W.End, 1000.f);
    EXPECT_TRUE(W.bGround);
}

TEST_F(FSetDecor, OverheadPiecesNeverHideTheCastFromTheMark)
{
    FRBLLocationPlan Plan;
    FRBLPlanSetup Setup;
    Setup.index = 0;
    Setup.mark = FVector(0.0, 0.0, 0.0);
    FRBLPlanActor Man;
    Man.type = ERBLPlanActorType::Cast;
    Man.at = FVector(1000.0, 0.0, 0.0);
    Setup.actors.push_back(Man);
    Plan.setups.push_back(Setup);
    OpenBareLevel();
    // The box tried first is not pierced: at x 480 the line is at 165 - 35 * 0.48 = 148.2, just
    // under its bottom of 150. It must still count as blocking, so the check keeps a margin around
    // the line.
    const FRBLDecorContext Context(*GetWorld(), Plan, Plan.setups.front());
    // The line from the eye (165) to his chest (130) passes under 150 cm at x 500.
    EXPECT_FALSE(RBLDecorSightClear(Context, FBox(FVector(480.0, -20.0, 150.0), FVector(520.0, 20.0, 160.0))));
    // Raising the underside to 200 clears the line. The box after it is back at the blocking
    // height but stands 300 to the side, which clears it too.
    EXPECT_TRUE(RBLDecorSightClear(Context, FBox(FVector(480.0, -20.0, 200.0), FVector(520.0, 20.0, 220.0))));
    EXPECT_TRUE(RBLDecorSightClear(Context, FBox(FVector(480.0, 300.0, 150.0), FVector(520.0, 340.0, 160.0))));
}

class FNoDecor : public FSetTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLNoDecor"; }
};

TEST_F(FNoDecor, SwitchPlacesNothing)
{
    OpenBareLevel();
    // The count and the world are checked separately, so props left behind by a spawn that reports
    // 0 would still be found.
    EXPECT_EQ(RBLSpawnDecor(GetWorld(), Generated(8, ERBLTheme::Office, 3)), 0);
    EXPECT_TRUE(Decor(GetWorld()).empty());
}
