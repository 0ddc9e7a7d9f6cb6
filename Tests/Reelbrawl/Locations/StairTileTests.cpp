/*
 * Tests two ways in which plan pieces turn into mesh actors: a long piece becomes a row of
 * repeated unit meshes, and the steps of a stair become one flight. The tile tests register meshes
 * by bounds alone, hand a descriptor and a piece to RBLSpawnTiledPiece, then find the tiles by the
 * piece's name plus _T and a number. The flight tests supply a kit file, open a level and spawn
 * from a small plan, checking the names put in Taken as well as the actors.
 */
#include "KitTestSupport.h"
#include "SetTestFixture.h"

#include "Locations/RBLStairFlights.h"
#include "Locations/RBLThemeKits.h"

#include "SetPieces/RBLProp.h"

#include "World/AssetRegistry.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshActor.h"
#include "World/StaticMeshComponent.h"

#include "Core/StringUtil.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace
{
UStaticMesh* TestMesh(const std::string& Name, const FVector& Size)
{
    UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>("/Game/Test/" + Name + "." + Name);
    // Only the bounds are set, centred on the origin; the size checks need no geometry.
    Mesh->SetBounds(FBox(-Size * 0.5, Size * 0.5));
    return Mesh;
}

// Builds a shell piece around its centre: a 100 cm tall piece at z 50 stands on z 0.
FRBLPlanPiece Piece(const std::string& Name, const FVector& At, const FVector& Size, int32_t Yaw = 0)
{
    FRBLPlanPiece P;
    P.name = Name;
    // The steps and the balcony of the stair plan get this same slot too, so only name, place and
    // size tell them apart.
    P.slot = "Barrier_Jersey";
    P.at = At;
    P.size = Size;
    P.yaw = Yaw;
    return P;
}

FRBLKitPieceDesc TileDesc(const std::string& Mesh, std::vector<std::string> Variants = {})
{
    FRBLKitPieceDesc Desc;
    Desc.Mesh = "/Game/Test/" + Mesh + "." + Mesh;
    // Variants came in by value, so the short names can be rewritten to full asset paths in place
    // and then moved out: SM_TileB becomes /Game/Test/SM_TileB.SM_TileB.
    for (std::string& V : Variants)
    {
        V = "/Game/Test/" + V + "." + V;
    }
    Desc.Variants = std::move(Variants);
    Desc.Tile = true;
    return Desc;
}
} // namespace

TEST(StairTileRules, HashesAndTouchingBoxes)
{
    EXPECT_EQ(RBLHashCombine(0u, 0u), 0x0A94D6D4u);
    EXPECT_EQ(RBLHashCombine(1u, 2u), 0x8DE5D176u);
    EXPECT_EQ(RBLHashCombine(0xDEADBEEFu, 7u), 0xA63DBECEu);
    EXPECT_EQ(RBLCrc32Bzip2("123456789", 9), 0xFC891918u);
    EXPECT_EQ(RBLCrc32Bzip2("", 0), 0u);

    // The step is 40 cm long in x, so a shift of 44 leaves a gap of 4 and a shift of 45 a gap of
    // 5, which no longer counts as touching. The shift of -45 in z tests the same limit downwards.
    const FBox Step(FVector(0.0), FVector(40.0, 150.0, 40.0));
    EXPECT_TRUE(RBLBoxesTouch(Step, Step.ShiftBy(FVector(44.0, 0.0, 40.0))));  // 4 cm apart
    EXPECT_FALSE(RBLBoxesTouch(Step, Step.ShiftBy(FVector(45.0, 0.0, 40.0)))); // 5 cm apart
    EXPECT_FALSE(RBLBoxesTouch(Step, Step.ShiftBy(FVector(0.0, 0.0, -45.0))));
}

using FTiledPieces = FSetTest;

TEST_F(FTiledPieces, UnitsLaidEndToEndOfAboutThePiecesHeight)
{
    OpenBareLevel();
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    TestMesh("SM_Unit150", FVector(150.0, 50.0, 100.0));
    TestMesh("SM_Unit300", FVector(300.0, 50.0, 100.0));
    TestMesh("SM_Unit900", FVector(900.0, 50.0, 100.0));
    struct FCase
    {
        const char* Mesh;
        int32_t Tiles;
        double TileLength;
    };
    // The piece is 400 cm long: 400 / 150 = 2.67 gives 3 tiles squeezed to 133.33 cm, 400 / 300 =
    // 1.33 gives 1 tile stretched to 400, and 900 is more than twice the piece, so nothing is
    // laid.
    const FCase Cases[] = {{"SM_Unit150", 3, 400.0 / 3.0}, {"SM_Unit300", 1, 400.0}, {"SM_Unit900", 0, 0.0}};
    int32_t Row = 0;
    for (const FCase& Case : Cases)
    {
        const FRBLPlanPiece P = Piece(FStringUtil::Printf("Gen_L1_S1_Wall_%02d", ++Row),
                                      FVector(0.0, Row * 500.0, 50.0), FVector(400.0, 40.0, 100.0));
        EXPECT_EQ(RBLSpawnTiledPiece(GetWorld(), TileDesc(Case.Mesh), P, Cube), Case.Tiles) << Case.Mesh;
        for (int32_t N = 0; N < Case.Tiles; ++N)
        {
            const AStaticMeshActor* Tile =
                Cast<AStaticMeshActor>(FindActor(FStringUtil::Printf("%s_T%02d", P.name.c_str(), N + 1)));
            ASSERT_NE(Tile, nullptr) << Case.Mesh << " tile " << N;
            const FBox Bounds = Tile->GetStaticMeshComponent()->GetWorldBounds();
            EXPECT_NEAR(Bounds.GetSize().X, Case.TileLength, 0.01) << Case.Mesh;
            // The piece is centred on x 0, so the row starts at -200; three tiles begin at -200,
            // -66.67 and 66.67, without gaps.
            EXPECT_NEAR(Bounds.Min.X, -200.0 + N * Case.TileLength, 0.01) << Case.Mesh;
            EXPECT_NEAR(Bounds.Min.Z, 0.0, 0.01) << Case.Mesh;
            // Tiles must not collide themselves, because the one _Col box checked below stands for
            // the whole piece.
            EXPECT_FALSE(Tile->GetStaticMeshComponent()->IsCollisionEnabled());
        }
        // A solid piece keeps one invisible collider of its size when it was tiled.
        const AStaticMeshActor* Col = Cast<AStaticMeshActor>(FindActor(P.name + "_Col"));
        EXPECT_EQ(Col != nullptr, Case.Tiles > 0) << Case.Mesh;
        if (Col)
        {
            EXPECT_FALSE(Col->GetStaticMeshComponent()->IsVisible());
            EXPECT_TRUE(Col->GetStaticMeshComponent()->GetWorldBounds().Equals(
                FBox(P.at - P.size * 0.5, P.at + P.size * 0.5), 0.01));
        }
    }
}

TEST_F(FTiledPieces, OnlyAUnitOfAboutThePiecesHeightAndSomeThicknessTiles)
{
    OpenBareLevel();
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    // A 400 x 40 x 100 cm piece takes a unit from 100 / 1.7 to 100 / 0.6 cm tall, at least 1 cm
    // on every side, and at most twice as long as the piece.
    struct FCase
    {
        FVector Unit;
        bool bTiled;
    };
    // The pairs sit close to each limit: 100 / 1.7 = 58.82 lies between 58.8 and 59, 100 / 0.6 =
    // 166.67 between 166 and 167, and twice the length, 800, still passes while 820 does not.
    const FCase Cases[] = {
        {FVector(150.0, 50.0, 58.8), false},  {FVector(150.0, 50.0, 59.0), true},  {FVector(150.0, 50.0, 166.0), true},
        {FVector(150.0, 50.0, 167.0), false}, {FVector(150.0, 0.9, 100.0), false}, {FVector(150.0, 1.0, 100.0), true},
        {FVector(0.9, 50.0, 100.0), false},   {FVector(150.0, 50.0, 0.9), false},  {FVector(800.0, 50.0, 100.0), true},
        {FVector(820.0, 50.0, 100.0), false},
    };
    int32_t Row = 0;
    for (const FCase& Case : Cases)
    {
        ++Row;
        const std::string Mesh = FStringUtil::Printf("SM_Unit_%02d", Row);
        TestMesh(Mesh, Case.Unit);
        const FRBLPlanPiece P = Piece(FStringUtil::Printf("Gen_L1_S1_Wall_%02d", Row), FVector(0.0, Row * 500.0, 50.0),
                                      FVector(400.0, 40.0, 100.0));
        EXPECT_EQ(RBLSpawnTiledPiece(GetWorld(), TileDesc(Mesh), P, Cube) > 0, Case.bTiled)
            << Case.Unit.X << " x " << Case.Unit.Y << " x " << Case.Unit.Z;
    }
}

TEST_F(FTiledPieces, SamePositionSameTilesAndLongInYRunsAlongY)
{
    OpenBareLevel();
    UStaticMesh* Cube = FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube");
    TestMesh("SM_TileA", FVector(100.0, 40.0, 100.0));
    TestMesh("SM_TileB", FVector(100.0, 40.0, 100.0));
    TestMesh("SM_TileC", FVector(100.0, 40.0, 100.0));
    const FRBLKitPieceDesc Desc = TileDesc("SM_TileA", {"SM_TileB", "SM_TileC"});
    // Two pieces at the same rounded position, and one elsewhere.
    const FVector At(1000.2, -40.4, 50.0);
    // 1000.2, -40.4 and the second piece's 1000.4, -40.2 both round to 1000, -40, so the two rows
    // must match. All three meshes are 100 cm long, so 800 cm gives 8 tiles whichever variant is
    // picked.
    ASSERT_EQ(RBLSpawnTiledPiece(GetWorld(), Desc, Piece("First", At, FVector(800.0, 40.0, 100.0)), Cube), 8);
    ASSERT_EQ(RBLSpawnTiledPiece(GetWorld(), Desc,
                                 Piece("Second", At + FVector(0.2, 0.2, 0.0), FVector(800.0, 40.0, 100.0)), Cube),
              8);
    ASSERT_EQ(RBLSpawnTiledPiece(GetWorld(), Desc,
                                 Piece("Other", FVector(3000.0, 0.0, 50.0), FVector(800.0, 40.0, 100.0)), Cube),
              8);
    // A single tile may match by chance, so one difference in mesh or yaw among the eight is
    // enough.
    bool bOtherDiffers = false;
    for (int32_t N = 1; N <= 8; ++N)
    {
        const auto* A = Cast<AStaticMeshActor>(FindActor(FStringUtil::Printf("First_T%02d", N)));
        const auto* B = Cast<AStaticMeshActor>(FindActor(FStringUtil::Printf("Second_T%02d", N)));
        const auto* C = Cast<AStaticMeshActor>(FindActor(FStringUtil::Printf("Other_T%02d", N)));
        ASSERT_TRUE(A && B && C);
        EXPECT_EQ(A->GetStaticMeshComponent()->GetStaticMesh(), B->GetStaticMeshComponent()->GetStaticMesh());
        EXPECT_NEAR(A->GetActorRotation().Yaw, B->GetActorRotation().Yaw, 1e-6);
        bOtherDiffers = bOtherDiffers ||
                        A->GetStaticMeshComponent()->GetStaticMesh() != C->GetStaticMeshComponent()->GetStaticMesh() ||
                        std::abs(A->GetActorRotation().Yaw - C->GetActorRotation().Yaw) > 1.0;
    }
    EXPECT_TRUE(bOtherDiffers);

    // Longer in y than in x: the row runs along y.
    ASSERT_EQ(RBLSpawnTiledPiece(GetWorld(), Desc,
                                 Piece("Across", FVector(0.0, 5000.0, 50.0), FVector(40.0, 300.0, 100.0)), Cube),
              3);
    // 300 cm centred on y 5000 runs from 4850 to 5150, so the third tile ends at 5150.
    const FBox Across = Cast<AStaticMeshActor>(FindActor("Across_T03"))->GetStaticMeshComponent()->GetWorldBounds();
    EXPECT_NEAR(Across.GetSize().Y, 100.0, 0.01);
    EXPECT_NEAR(Across.Max.Y, 5150.0, 0.01);
}

class FStairFlights : public FSetTest
{
protected:
    // A plan of one setup whose stair is two steps (40 cm rises) climbing +x, and a balcony at Landing.
    FRBLLocationPlan StairPlan(double LandingTop)
    {
        FRBLLocationPlan Plan;
        FRBLPlanSetup Setup;
        Setup.boundsMin = FVector(-500.0, -500.0, 0.0);
        Setup.boundsMax = FVector(500.0, 500.0, 0.0);
        Plan.setups.push_back(Setup);
        // The first two steps fill x 0 to 40 and 40 to 80 with tops at 40 and 80, so they touch
        // and form one stair. The third, at x 2000, touches neither and lies outside the setup's
        // bounds.
        Plan.shell.push_back(Piece("Gen_L1_S1_Step_01", FVector(20.0, 0.0, 20.0), FVector(40.0, 150.0, 40.0)));
        Plan.shell.push_back(Piece("Gen_L1_S1_Step_02", FVector(60.0, 0.0, 40.0), FVector(40.0, 150.0, 80.0)));
        Plan.shell.push_back(Piece("Gen_L1_S1_Step_03", FVector(2000.0, 0.0, 20.0), FVector(40.0, 150.0, 40.0)));
        Plan.shell.push_back(
            Piece("Gen_L1_S1_Balcony_01", FVector(200.0, 0.0, LandingTop - 10.0), FVector(240.0, 400.0, 20.0)));
        return Plan;
    }

    // High is JSON array text placed as the upper anchor. With low at the origin it gives the run
    // and rise of the mesh: [300, 0, 300] climbs 300 cm over 300.
    std::string Kit(const char* High) const
    {
        return std::string(R"({"slots": {"Stair_Flight": {"mesh": "/Game/RBL/Meshes/Kit/SM_RBL_StairFlight",
                                                          "fit": "flight", "low": [0, 0, 0], "high": )") +
               High + "}}}";
    }
};

TEST_F(FStairFlights, StepsOfAStairBecomeOneBreakableFlightUpToItsLanding)
{
    FKitContentFolder Folder({{std::string("RBL/Data/ThemeKits.json"), Kit("[300, 0, 300]")}});
    OpenBareLevel();
    struct FCase
    {
        double Landing;
        double ExpectedTop;
    };
    // One rise above the highest step (80 + 80 / 2 = 120) unless a landing lies within 45 cm of it.
    const FCase Cases[] = {{164.0, 164.0}, {165.0, 120.0}, {76.0, 76.0}};
    // 164 lies 44 cm above 120 and 76 lies 44 below, so both landings set the top; 165 is exactly
    // 45 away and is ignored.
    for (const FCase& Case : Cases)
    {
        // A fresh level for each case, so FindActor can't return a flight of the case before.
        OpenBareLevel();
        const FRBLLocationPlan Plan = StairPlan(Case.Landing);
        std::unordered_set<std::string> Taken;
        // Two flights replace three steps: the touching pair and the lone far one. Taken holds the
        // names in lower case, so a lookup must use lower case too.
        EXPECT_EQ(RBLSpawnStairFlights(*GetWorld(), Plan, Taken), 2);
        EXPECT_EQ(Taken.size(), 3u);
        EXPECT_TRUE(Taken.count("gen_l1_s1_step_02"));
        const ARBLProp* Flight = Cast<ARBLProp>(FindActor("Gen_L1_S1_Stairs_01"));
        ASSERT_NE(Flight, nullptr);
        EXPECT_TRUE(std::find(Flight->Tags.begin(), Flight->Tags.end(), FName("RBL_Stairs")) != Flight->Tags.end());
        EXPECT_EQ(Flight->DisplayName, "Staircase");
        EXPECT_EQ(Flight->BreakHealth, 12);
        EXPECT_TRUE(Flight->bBreakable);
        EXPECT_FALSE(Flight->bCuttable);
        EXPECT_EQ(Flight->SetupIndex, 0);
        // The mesh is scaled to the stair's own box. With a top of 164 the height scale is 164 /
        // 300, so the 12 cm expected above the upper anchor become 6.56 and the bounds end at
        // 170.56.
        const FBox Bounds = Flight->Mesh->GetWorldBounds();
        EXPECT_NEAR(Bounds.Min.X, 0.0, 0.01) << Case.Landing;
        EXPECT_NEAR(Bounds.Max.X, 80.0, 0.01) << Case.Landing;
        EXPECT_NEAR(Bounds.GetSize().Y, 150.0, 0.01) << Case.Landing;
        EXPECT_NEAR(Bounds.Min.Z, 0.0, 0.01) << Case.Landing;
        // The tread top of the last step meets the stair's top.
        EXPECT_NEAR(Bounds.Max.Z, Case.ExpectedTop + 12.0 * (Case.ExpectedTop / 300.0), 0.05) << Case.Landing;
        // The stair far from every setup belongs to setup 0; the far step is its own flight.
        EXPECT_NE(FindActor("Gen_L1_S1_Stairs_03"), nullptr);
    }
}

TEST_F(FStairFlights, AFlightThatCannotBeMadeKeepsItsSteps)
{
    // A flight whose anchors give it no run: its steps stay separate shell pieces.
    FKitContentFolder Folder({{std::string("RBL/Data/ThemeKits.json"), Kit("[0, 0, 300]")}});
    OpenBareLevel();
    std::unordered_set<std::string> Taken;
    EXPECT_EQ(RBLSpawnStairFlights(*GetWorld(), StairPlan(164.0), Taken), 0);
    // Taken names the steps that a flight replaced; a name left here would mark a step as replaced
    // with no flight in its place.
    EXPECT_TRUE(Taken.empty());
    EXPECT_EQ(FindActor("Gen_L1_S1_Stairs_01"), nullptr);
}
