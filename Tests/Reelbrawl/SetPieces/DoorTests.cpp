#include "SetPieceFixture.h"

#include "Cast/RBLEnemy.h"
#include "Player/RBLProjectile.h"
#include "SceneFlow/RBLConsoleVariables.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLDoorKit.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "Takes/RBLTakeCache.h"
#include "Takes/RBLTakeData.h"

#include "Physics/BlastMesh.h"
#include "Physics/BlastMeshComponent.h"

#include "World/AssetRegistry.h"
#include "World/MaterialInstanceDynamic.h"
#include "World/PhysicsBody.h"
#include "World/SceneComponent.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include "Core/ConsoleManager.h"
#include "Core/FileUtil.h"
#include "Core/RandomStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace
{
const FName PieceTag("RBLDoorPiece");
const FName SolidTag("RBLDoorSolid");

// A door test in a bare world whose content folder is a fixture: "NoKit" has no door kit,
// "KitContent" a kit of test entries.
class FDoorTest : public FSetPieceTest
{
protected:
    virtual const char* ContentFixture() const { return "NoKit"; }

    void SetUp() override
    {
        const char* Old = std::getenv("RBL_CONTENT_DIR");
        bHadContent = Old != nullptr;
        OldContent = Old ? Old : "";
        setenv("RBL_CONTENT_DIR", (std::string(RBL_TEST_DIR) + "/Fixtures/" + ContentFixture()).c_str(), 1);
        RBLForgetDoorKit();
        FSetPieceTest::SetUp();
        OpenStage(false);
        URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 1.f;
        Game().Step(1);
    }
    void TearDown() override
    {
        FSetPieceTest::TearDown();
        if (bHadContent)
        {
            setenv("RBL_CONTENT_DIR", OldContent.c_str(), 1);
        }
        else
        {
            unsetenv("RBL_CONTENT_DIR");
        }
        RBLForgetDoorKit();
        if (!KitDir.empty())
        {
            FFileUtil::DeleteDirectory(KitDir);
        }
    }

    // From now on the doors read this kit (a content folder of its own) instead of the fixture's.
    void UseKit(const std::string& Json)
    {
        if (KitDir.empty())
        {
            std::random_device Random;
            KitDir = (std::filesystem::temp_directory_path() / ("rbl-doorkit-" + std::to_string(Random()))).string();
        }
        ASSERT_TRUE(FFileUtil::MakeDirectory(KitDir + "/RBL/Data"));
        ASSERT_TRUE(FFileUtil::SaveStringToFile(KitDir + "/RBL/Data/DoorKit.json", Json));
        setenv("RBL_CONTENT_DIR", KitDir.c_str(), 1);
        RBLForgetDoorKit();
    }

    ARBLDoor* Build(const std::string& Style, int32_t Width = 170, int32_t Height = 230,
                    const FVector& Location = FVector::ZeroVector, const FRotator& Rotation = FRotator::ZeroRotator)
    {
        ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Location, Rotation);
        Door->BuildFromKit(Style, Width, Height, 20.f, 7919);
        return Door;
    }
    static int32_t Count(const ARBLDoor& Door, const FName& Tag, bool bVisibleOnly)
    {
        int32_t N = 0;
        for (const UStaticMeshComponent* Piece : Door.Pieces)
        {
            N += Piece->ComponentHasTag(Tag) && (!bVisibleOnly || Piece->IsVisible()) ? 1 : 0;
        }
        return N;
    }
    // Pieces shown, tagged or not.
    static int32_t Shown(const ARBLDoor& Door)
    {
        int32_t N = 0;
        for (const UStaticMeshComponent* Piece : Door.Pieces)
        {
            N += Piece->IsVisible() ? 1 : 0;
        }
        return N;
    }
    // Runs the door's own tick in steps of Dt for Seconds (scene time).
    static void Run(ARBLDoor& Door, float Seconds, float Dt = 0.01f)
    {
        for (float T = 0.f; T < Seconds - 1e-4f; T += Dt)
        {
            Door.Tick(Dt);
        }
    }

    bool bHadContent = false;
    std::string OldContent;
    std::string KitDir;
};

class FDoorKitTest : public FDoorTest
{
protected:
    const char* ContentFixture() const override { return "KitContent"; }
};

struct FLayoutCase
{
    const char* Style;
    int32_t Kind;
    int32_t Visible; // pieces shown
    int32_t Solid;   // collision boxes
    int32_t Panes;
    int32_t HitPoints;
};

TEST_F(FDoorTest, EveryStyleLaysOutItsPiecesAndPanesFromCubes)
{
    const FLayoutCase Cases[] = {
        {"Door_Double", 1, 14, 8, 2, 3}, {"Gate", 1, 14, 8, 2, 5},       {"Window", 1, 12, 8, 2, 1},
        {"Stairwell", 2, 7, 4, 1, 4},    {"Lift", 3, 6, 2, 0, 5},        {"Door_Roller", 4, 5, 1, 0, 6},
        {"Ramp", 5, 4, 1, 0, 2},         {"NoSuchStyle", 0, 0, 0, 0, 3},
    };
    for (const FLayoutCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style);
        EXPECT_EQ(Door->MotionKind, Case.Kind) << Case.Style;
        EXPECT_FALSE(Door->bUseKit) << Case.Style;
        EXPECT_EQ(Count(*Door, PieceTag, true), Case.Visible) << Case.Style;
        EXPECT_EQ(Shown(*Door), Case.Visible) << Case.Style << ": unused pieces stay hidden";
        EXPECT_FALSE(Door->LeafMeshes[0]->IsVisible() || Door->LeafMeshes[1]->IsVisible()) << Case.Style;
        EXPECT_EQ(Count(*Door, SolidTag, false), Case.Solid) << Case.Style;
        EXPECT_EQ(int32_t(Door->bPaneExists[0]) + int32_t(Door->bPaneExists[1]), Case.Panes) << Case.Style;
        EXPECT_EQ(Door->HitPoints, Case.HitPoints) << Case.Style;
        // The solid boxes block queries only while the door stands.
        for (const UStaticMeshComponent* Piece : Door->Pieces)
        {
            EXPECT_EQ(Piece->GetCollisionEnabled(),
                      Piece->ComponentHasTag(SolidTag) ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision)
                << Case.Style;
        }
        Door->Destroy();
    }
}

// Each style's row: its three colours (accent and trim half as metallic as the leaf), its hit
// points, the sound it breaks with, and where its default glass sits in the leaf (the pane's
// centre; its size is pinned with the layouts).
TEST_F(FDoorTest, EachStyleTakesItsColoursHitsBreakSoundAndGlass)
{
    struct FStyleCase
    {
        const char* Style;
        FLinearColor Leaf;
        FLinearColor Accent;
        FLinearColor Trim;
        float Metallic;
        float Roughness;
        int32_t HitPoints;
        int32_t BreakMaterial;
        FVector Pane; // leaf 0's pane centre, none when zero
    };
    const FStyleCase Cases[] = {
        {"Door_Double",
         {0.3f, 0.17f, 0.08f, 1.f},
         {0.5f, 0.62f, 0.68f, 1.f},
         {0.05f, 0.05f, 0.06f, 1.f},
         0.f,
         0.6f,
         3,
         0,
         FVector(0.0, 42.0, 166.75)},
        {"Gate",
         {0.09f, 0.15f, 0.1f, 1.f},
         {0.75f, 0.58f, 0.07f, 1.f},
         {0.04f, 0.05f, 0.04f, 1.f},
         0.5f,
         0.5f,
         5,
         1,
         FVector(0.0, 42.0, 166.75)},
        {"Window",
         {0.8f, 0.8f, 0.76f, 1.f},
         {0.42f, 0.66f, 0.85f, 1.f},
         {0.55f, 0.55f, 0.52f, 1.f},
         0.f,
         0.4f,
         1,
         2,
         FVector(0.0, 42.0, 128.8)},
        {"Stairwell",
         {0.4f, 0.07f, 0.05f, 1.f},
         {0.58f, 0.68f, 0.66f, 1.f},
         {0.07f, 0.07f, 0.08f, 1.f},
         0.3f,
         0.5f,
         4,
         1,
         FVector(0.0, 117.6, 161.0)},
        {"Lift",
         {0.56f, 0.58f, 0.61f, 1.f},
         {0.18f, 0.19f, 0.21f, 1.f},
         {0.1f, 0.1f, 0.11f, 1.f},
         0.8f,
         0.35f,
         5,
         1,
         FVector::ZeroVector},
        {"Door_Roller",
         {0.44f, 0.47f, 0.51f, 1.f},
         {0.78f, 0.62f, 0.08f, 1.f},
         {0.2f, 0.21f, 0.23f, 1.f},
         0.6f,
         0.45f,
         6,
         1,
         FVector::ZeroVector},
        {"Ramp",
         {0.88f, 0.88f, 0.85f, 1.f},
         {0.8f, 0.07f, 0.04f, 1.f},
         {0.8f, 0.07f, 0.04f, 1.f},
         0.2f,
         0.5f,
         2,
         1,
         FVector::ZeroVector},
    };
    for (const FStyleCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style);
        EXPECT_EQ(Door->StyleName, Case.Style);
        const struct
        {
            const UMaterialInstanceDynamic* Material;
            FLinearColor Color;
            float Metallic;
        } Materials[] = {{Door->LeafMID, Case.Leaf, Case.Metallic},
                         {Door->AccentMID, Case.Accent, 0.5f * Case.Metallic},
                         {Door->TrimMID, Case.Trim, 0.5f * Case.Metallic}};
        for (const auto& M : Materials)
        {
            ASSERT_NE(M.Material, nullptr) << Case.Style;
            EXPECT_EQ(M.Material->GetVectorParameterValue("Color"), M.Color) << Case.Style;
            EXPECT_FLOAT_EQ(M.Material->GetScalarParameterValue("Metallic"), M.Metallic) << Case.Style;
            EXPECT_FLOAT_EQ(M.Material->GetScalarParameterValue("Roughness"), Case.Roughness) << Case.Style;
        }
        EXPECT_EQ(Door->MaxHitPoints, Case.HitPoints) << Case.Style;
        EXPECT_EQ(Door->BreakMaterial, Case.BreakMaterial) << Case.Style;
        EXPECT_EQ(Door->bPaneExists[0], !Case.Pane.IsZero()) << Case.Style;
        if (!Case.Pane.IsZero())
        {
            EXPECT_TRUE(Door->PaneSolids[0]->GetRelativeLocation().Equals(Case.Pane, 1e-3)) << Case.Style;
        }
        Door->Destroy();
    }
}

TEST_F(FDoorTest, ADoubleDoorsLeavesArePanelsAroundTheirGlass)
{
    ARBLDoor* Door = Build("Door_Double");
    const double L = 170.0 / 2.0 - 1.0;
    const double X0 = 0.19 * L, X1 = 0.81 * L, Y0 = 0.57 * 230.0, Y1 = 0.88 * 230.0;
    EXPECT_TRUE(Door->PivotA->GetRelativeLocation().Equals(FVector(-20.0, -85.0, 0.0), 1e-6));
    EXPECT_TRUE(Door->PivotB->GetRelativeLocation().Equals(FVector(-20.0, 85.0, 0.0), 1e-6));
    struct FPiece
    {
        int32_t Index;
        FVector Location;
        FVector Size;
    };
    // Leaf 0 toward +Y (even pieces), leaf 1 mirrored toward -Y (odd pieces), in the table's order.
    const FPiece Expected[] = {
        {0, FVector(0.0, L / 2.0, (Y0 + 1.0) / 2.0), FVector(5.0, L, Y0 - 1.0)},
        {2, FVector(0.0, L / 2.0, (Y1 + 229.0) / 2.0), FVector(5.0, L, 229.0 - Y1)},
        {4, FVector(0.0, X0 / 2.0, (Y0 + Y1) / 2.0), FVector(5.0, X0, Y1 - Y0)},
        {6, FVector(0.0, (X1 + L) / 2.0, (Y0 + Y1) / 2.0), FVector(5.0, L - X1, Y1 - Y0)},
        {8, FVector(0.0, (X0 + X1) / 2.0, Y0 - 2.5), FVector(6.5, X1 - X0 + 6.0, 5.0)},
        {10, FVector(0.0, L / 2.0, 12.0), FVector(6.5, 0.94 * L, 20.0)},
        {12, FVector(5.0, L - 9.0, 104.0), FVector(5.0, 4.0, 18.0)},
        {1, FVector(0.0, -L / 2.0, (Y0 + 1.0) / 2.0), FVector(5.0, L, Y0 - 1.0)},
        {13, FVector(5.0, -(L - 9.0), 104.0), FVector(5.0, 4.0, 18.0)},
    };
    for (const FPiece& P : Expected)
    {
        EXPECT_TRUE(Door->Pieces[P.Index]->GetRelativeLocation().Equals(P.Location, 1e-4)) << P.Index;
        EXPECT_TRUE(Door->Pieces[P.Index]->GetRelativeScale3D().Equals(P.Size / 100.0, 1e-6)) << P.Index;
    }
    EXPECT_TRUE(Door->Pieces[0]->ComponentHasTag(SolidTag));
    EXPECT_FALSE(Door->Pieces[8]->ComponentHasTag(SolidTag));
    EXPECT_TRUE(Door->PaneSize[0].Equals(FVector(2.0, X1 - X0, Y1 - Y0), 1e-4));
    // The glass sheet that rounds meet: 2 cm thick, the opening's size.
    EXPECT_TRUE(Door->PaneSolids[0]->GetRelativeScale3D().Equals(FVector(2.0, X1 - X0, Y1 - Y0) / 100.0, 1e-6));
    EXPECT_TRUE(
        Door->PaneSolids[1]->GetRelativeLocation().Equals(FVector(0.0, -(X0 + X1) / 2.0, (Y0 + Y1) / 2.0), 1e-4));
    EXPECT_TRUE(
        Door->PaneEdges[0]->GetRelativeScale3D().Equals(FVector(1.0, (X1 - X0) / 100.0, (Y1 - Y0) / 100.0), 1e-6));
    EXPECT_EQ(Door->PaneSolids[0]->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_TRUE(Door->PaneEdges[0]->IsVisible());
    // The window's opening is the large one and it has no kick plate; one leaf of a stairwell
    // spans the doorway.
    ARBLDoor* Window = Build("Window");
    const double WL = 84.0;
    EXPECT_TRUE(Window->PaneSize[0].Equals(FVector(2.0, 0.78 * WL, 0.7 * 230.0), 1e-3));
    ARBLDoor* Stair = Build("Stairwell");
    EXPECT_TRUE(Stair->PaneSize[0].Equals(FVector(2.0, 0.28 * 168.0, 0.2 * 230.0), 1e-3));
    EXPECT_TRUE(Stair->Pieces[0]->GetRelativeScale3D().Equals(FVector(5.0, 168.0, 0.6 * 230.0 - 1.0) / 100.0, 1e-4));
}

// The cube pieces of every other style of a 170 x 230 doorway, 20 cm thick, in their pivot's frame
// (leaf 0's pieces even, leaf 1's odd): where each sits and its size.
TEST_F(FDoorTest, EachStylesCubePiecesSitWhereTheirLeafPutsThem)
{
    struct FPiece
    {
        const char* Style;
        int32_t Index;
        FVector Location;
        FVector Size;
    };
    const FPiece Pieces[] = {
        // The window: a large opening (0.11..0.89 of the leaf, 0.21..0.91 of the height), no kick plate.
        {"Window", 0, FVector(0.0, 42.0, 24.65), FVector(5.0, 84.0, 47.3)},
        {"Window", 2, FVector(0.0, 42.0, 219.15), FVector(5.0, 84.0, 19.7)},
        {"Window", 4, FVector(0.0, 4.62, 128.8), FVector(5.0, 9.24, 161.0)},
        {"Window", 6, FVector(0.0, 79.38, 128.8), FVector(5.0, 9.24, 161.0)},
        {"Window", 8, FVector(0.0, 42.0, 45.8), FVector(6.5, 71.52, 5.0)},
        {"Window", 10, FVector(5.0, 75.0, 104.0), FVector(5.0, 4.0, 18.0)},
        {"Window", 11, FVector(5.0, -75.0, 104.0), FVector(5.0, 4.0, 18.0)},
        // The stairwell's one leaf across the doorway with its small high pane (0.56..0.84, 0.6..0.8).
        {"Stairwell", 0, FVector(0.0, 84.0, 69.5), FVector(5.0, 168.0, 137.0)},
        {"Stairwell", 2, FVector(0.0, 84.0, 206.5), FVector(5.0, 168.0, 45.0)},
        {"Stairwell", 4, FVector(0.0, 47.04, 161.0), FVector(5.0, 94.08, 46.0)},
        {"Stairwell", 6, FVector(0.0, 154.56, 161.0), FVector(5.0, 26.88, 46.0)},
        {"Stairwell", 8, FVector(0.0, 117.6, 135.5), FVector(6.5, 53.04, 5.0)},
        {"Stairwell", 10, FVector(0.0, 84.0, 12.0), FVector(6.5, 157.92, 20.0)},
        {"Stairwell", 12, FVector(5.0, 159.0, 104.0), FVector(5.0, 4.0, 18.0)},
        // The lift: two leaves of half the width less half a centimetre, a band and an edge strip each.
        {"Lift", 0, FVector(0.0, -42.25, 115.0), FVector(5.0, 84.5, 228.0)},
        {"Lift", 2, FVector(0.0, -42.25, 103.5), FVector(6.0, 76.05, 8.0)},
        {"Lift", 4, FVector(0.0, -2.0, 115.0), FVector(6.0, 3.0, 224.0)},
        {"Lift", 1, FVector(0.0, 42.25, 115.0), FVector(5.0, 84.5, 228.0)},
        {"Lift", 5, FVector(0.0, 2.0, 115.0), FVector(6.0, 3.0, 224.0)},
        // The shutter hangs from the top: its curtain, three slats and the bottom bar.
        {"Door_Roller", 0, FVector(0.0, 0.0, -115.0), FVector(5.0, 168.0, 230.0)},
        {"Door_Roller", 1, FVector(0.0, 0.0, -57.5), FVector(6.0, 168.0, 3.0)},
        {"Door_Roller", 2, FVector(0.0, 0.0, -115.0), FVector(6.0, 168.0, 3.0)},
        {"Door_Roller", 3, FVector(0.0, 0.0, -172.5), FVector(6.0, 168.0, 3.0)},
        {"Door_Roller", 5, FVector(0.0, 0.0, -225.0), FVector(7.0, 168.0, 10.0)},
        // The arm: its bar and three stripes a quarter of the width apart.
        {"Ramp", 0, FVector(0.0, 80.0, 0.0), FVector(8.0, 160.0, 10.0)},
        {"Ramp", 1, FVector(0.0, 37.5, 0.0), FVector(9.0, 16.0, 11.0)},
        {"Ramp", 2, FVector(0.0, 80.0, 0.0), FVector(9.0, 16.0, 11.0)},
        {"Ramp", 3, FVector(0.0, 122.5, 0.0), FVector(9.0, 16.0, 11.0)},
    };
    const struct
    {
        const char* Style;
        FVector PivotA;
        FVector PivotB;
    } Pivots[] = {
        {"Window", FVector(-20.0, -85.0, 0.0), FVector(-20.0, 85.0, 0.0)},
        {"Stairwell", FVector(-20.0, -85.0, 0.0), FVector(-20.0, 85.0, 0.0)},
        {"Lift", FVector(-20.0, 0.0, 0.0), FVector(-20.0, 0.0, 0.0)},
        {"Door_Roller", FVector(-20.0, 0.0, 230.0), FVector(-20.0, 0.0, 230.0)},
        {"Ramp", FVector(-20.0, -85.0, 96.0), FVector(-20.0, -85.0, 96.0)},
    };
    for (const auto& Pivot : Pivots)
    {
        ARBLDoor* Door = Build(Pivot.Style);
        EXPECT_TRUE(Door->PivotA->GetRelativeLocation().Equals(Pivot.PivotA, 1e-6)) << Pivot.Style;
        EXPECT_TRUE(Door->PivotB->GetRelativeLocation().Equals(Pivot.PivotB, 1e-6)) << Pivot.Style;
        for (const FPiece& P : Pieces)
        {
            if (std::string(P.Style) != Pivot.Style)
            {
                continue;
            }
            const UStaticMeshComponent* Piece = Door->Pieces[P.Index];
            EXPECT_TRUE(Piece->IsVisible()) << P.Style << " " << P.Index;
            EXPECT_TRUE(Piece->GetRelativeLocation().Equals(P.Location, 1e-4)) << P.Style << " " << P.Index;
            EXPECT_TRUE(Piece->GetRelativeScale3D().Equals(P.Size / 100.0, 1e-6)) << P.Style << " " << P.Index;
        }
        Door->Destroy();
    }
}

TEST_F(FDoorTest, SmallDoorwaysAreSixtyByAtLeastSixty)
{
    ARBLDoor* Door = Build("Lift", 40, 50);
    EXPECT_EQ(Door->Width, 60.f);
    EXPECT_EQ(Door->Height, 60.f);
    const double L = 29.5;
    EXPECT_TRUE(Door->Pieces[0]->GetRelativeLocation().Equals(FVector(0.0, -L / 2.0, 30.0), 1e-6));
    EXPECT_TRUE(Door->Pieces[1]->GetRelativeLocation().Equals(FVector(0.0, L / 2.0, 30.0), 1e-6));
    ARBLDoor* Roller = Build("Door_Roller", 300, 250);
    EXPECT_TRUE(Roller->PivotA->GetRelativeLocation().Equals(FVector(-20.0, 0.0, 250.0), 1e-6));
    EXPECT_TRUE(Roller->Pieces[0]->GetRelativeScale3D().Equals(FVector(0.05, 2.98, 2.5), 1e-6));
    ARBLDoor* Ramp = Build("Ramp", 300, 230);
    EXPECT_TRUE(Ramp->PivotA->GetRelativeLocation().Equals(FVector(-20.0, -150.0, 96.0), 1e-6));
    EXPECT_TRUE(Ramp->Pieces[0]->GetRelativeScale3D().Equals(FVector(0.08, 2.9, 0.1), 1e-6));
    EXPECT_TRUE(Ramp->Pieces[1]->GetRelativeLocation().Equals(FVector(0.0, 70.0, 0.0), 1e-6)); // stripe 1 on B
}

// A rebuild starts from scratch: a shutter rolled up and rebuilt as a double door hangs its leaves on
// unscaled, unturned pivots, so each piece is its own size in the world.
TEST_F(FDoorTest, ARebuiltDoorHangsItsLeavesOnFreshPivots)
{
    ARBLDoor* Door = Build("Door_Roller");
    Door->OpenFraction = 1.f;
    Door->ApplyLeafMotion();
    ASSERT_LT(Door->PivotB->GetRelativeScale3D().Z, 0.5);
    Door->BuildFromKit("Door_Double", 170, 230, 20.f, 7919);
    ASSERT_EQ(Door->MotionKind, 1);
    for (const USceneComponent* Pivot : {Door->PivotA, Door->PivotB})
    {
        EXPECT_TRUE(Pivot->GetRelativeScale3D().Equals(FVector(1.0), 1e-9)) << Pivot->GetName();
        EXPECT_TRUE(Pivot->GetRelativeRotation().Equals(FRotator::ZeroRotator, 1e-9)) << Pivot->GetName();
    }
    // The handles of both leaves, 5 x 4 x 18 cm.
    for (const int32_t Index : {12, 13})
    {
        EXPECT_TRUE(Door->Pieces[Index]->GetComponentScale().Equals(FVector(0.05, 0.04, 0.18), 1e-6)) << Index;
    }
}

TEST_F(FDoorTest, LeavesTakeTheirOpenPoses)
{
    struct FPose
    {
        const char* Style;
        float Open;
    };
    ARBLDoor* Swing = Build("Door_Double");
    Swing->OpenFraction = 1.f;
    Swing->ApplyLeafMotion();
    EXPECT_NEAR(Swing->PivotA->GetRelativeRotation().Yaw, -84.0, 1e-6);
    EXPECT_NEAR(Swing->PivotB->GetRelativeRotation().Yaw, 84.0, 1e-6);
    Swing->OpenFraction = 0.5f;
    Swing->Rattle = 0.2f;
    Swing->ApplyLeafMotion();
    EXPECT_NEAR(Swing->PivotA->GetRelativeRotation().Yaw, 0.7 - 84.0 * 0.5, 1e-5); // eased: e(0.5) = 0.5
    ARBLDoor* Lift = Build("Lift");
    Lift->OpenFraction = 1.f;
    Lift->ApplyLeafMotion();
    EXPECT_TRUE(Lift->PivotB->GetRelativeLocation().Equals(FVector(-20.0, 170.0 / 2.0 - 4.0, 0.0), 1e-6));
    ARBLDoor* Roller = Build("Door_Roller");
    Roller->OpenFraction = 1.f;
    Roller->ApplyLeafMotion();
    EXPECT_NEAR(Roller->PivotA->GetRelativeScale3D().Z, 0.07, 1e-6);
    ARBLDoor* Ramp = Build("Ramp");
    Ramp->OpenFraction = 1.f;
    Ramp->ApplyLeafMotion();
    EXPECT_NEAR(FQuat(Ramp->PivotA->GetRelativeRotation()).GetAngle() * 180.0 / 3.14159265358979, 82.0, 1e-4);
    EXPECT_TRUE(Ramp->IsDoorwayClear());
}

// Half open (eased 0.5) with a rattle of 0.2 (r = 0.7), each kind's leaves in their worked pose.
TEST_F(FDoorTest, HalfOpenAndRattlingEachKindTakesItsWorkedPose)
{
    const auto Pose = [&](const char* Style)
    {
        ARBLDoor* Door = Build(Style);
        Door->OpenFraction = 0.5f;
        Door->Rattle = 0.2f;
        Door->ApplyLeafMotion();
        return Door;
    };
    for (const char* Style : {"Door_Double", "Stairwell"})
    {
        ARBLDoor* Swing = Pose(Style);
        EXPECT_NEAR(Swing->PivotA->GetRelativeRotation().Yaw, 0.7 - 42.0, 1e-5) << Style;
        EXPECT_NEAR(Swing->PivotB->GetRelativeRotation().Yaw, 42.0 - 0.7, 1e-5) << Style;
    }
    // Slide: (170 / 2 - 4) x 0.5 + 0.4 x 0.7 to either side, 20 cm behind the root.
    ARBLDoor* Lift = Pose("Lift");
    EXPECT_TRUE(Lift->PivotA->GetRelativeLocation().Equals(FVector(-20.0, -40.78, 0.0), 1e-5));
    EXPECT_TRUE(Lift->PivotB->GetRelativeLocation().Equals(FVector(-20.0, 40.78, 0.0), 1e-5));
    // Roll up: height 1 - 0.93 x 0.5, pitched r / 2.
    ARBLDoor* Roller = Pose("Door_Roller");
    for (const USceneComponent* Pivot : {Roller->PivotA, Roller->PivotB})
    {
        EXPECT_TRUE(Pivot->GetRelativeScale3D().Equals(FVector(1.0, 1.0, 0.535), 1e-6));
        EXPECT_NEAR(Pivot->GetRelativeRotation().Pitch, 0.35, 1e-5);
    }
    // Tilt: 82 x 0.5 + r degrees about the local X axis.
    ARBLDoor* Ramp = Pose("Ramp");
    const FQuat Tilt(Ramp->PivotA->GetRelativeRotation());
    EXPECT_NEAR(Tilt.GetAngle() * 180.0 / 3.14159265358979, 41.7, 1e-4);
    EXPECT_TRUE(Tilt.GetRotationAxis().Equals(FVector(1.0, 0.0, 0.0), 1e-6) ||
                Tilt.GetRotationAxis().Equals(FVector(-1.0, 0.0, 0.0), 1e-6));
}

TEST_F(FDoorTest, AKnockOpensClosesAndWaitsForTheSwingToClear)
{
    ARBLDoor* Door = Build("Door_Double");
    Door->Knock(0.12f, 1.6f);
    EXPECT_TRUE(Door->IsActorTickEnabled());
    // Opening starts 0.12 s later, is full 0.4 s after that, closing starts 2.0 s after opening
    // began and takes 0.7 s (10 ms steps, within a step).
    Run(*Door, 0.11f);
    EXPECT_EQ(Door->OpenFraction, 0.f);
    Run(*Door, 0.02f);
    EXPECT_GT(Door->OpenFraction, 0.f);
    Run(*Door, 0.37f); // 0.50
    EXPECT_LT(Door->OpenFraction, 1.f);
    Run(*Door, 0.03f); // 0.53
    EXPECT_EQ(Door->OpenFraction, 1.f);
    Run(*Door, 1.58f); // 2.11
    EXPECT_EQ(Door->OpenFraction, 1.f);
    Run(*Door, 0.02f); // 2.13
    EXPECT_LT(Door->OpenFraction, 1.f);
    Run(*Door, 0.67f); // 2.80
    EXPECT_GT(Door->OpenFraction, 0.f);
    Run(*Door, 0.03f); // 2.83
    EXPECT_EQ(Door->OpenFraction, 0.f);
    EXPECT_EQ(Door->KnockDelay, -1.f);
    Run(*Door, 0.01f);
    EXPECT_FALSE(Door->IsActorTickEnabled());

    // A second knock keeps the shorter delay and the longer time; an opening door opens at once.
    Door->Knock(0.5f, 1.f);
    Door->Knock(0.2f, 0.5f);
    EXPECT_FLOAT_EQ(Door->KnockDelay, 0.2f);
    EXPECT_FLOAT_EQ(Door->KnockTime, 1.4f);
    Run(*Door, 0.3f);
    ASSERT_GT(Door->OpenFraction, 0.f);
    Door->Knock(0.6f, 0.1f);
    EXPECT_EQ(Door->KnockDelay, 0.f);

    // Someone standing in a leaf's swing holds it open in steps of 0.2 s.
    ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(FVector(30.0, 20.0, 0.0), FRotator::ZeroRotator);
    ASSERT_NE(Enemy, nullptr);
    Enemy->bCut = false;
    Enemy->bWaitingToEnter = false;
    Enemy->SetActorHiddenInGame(false);
    EXPECT_FALSE(Door->IsDoorwayClear());
    Run(*Door, 3.f);
    EXPECT_EQ(Door->OpenFraction, 1.f);
    EXPECT_LE(Door->KnockTime, 0.2f);
    Enemy->SetActorLocation(FVector(300.0, 0.0, 0.0));
    EXPECT_TRUE(Door->IsDoorwayClear());
    Run(*Door, 1.f);
    EXPECT_EQ(Door->OpenFraction, 0.f);
}

// Someone in the swing only ever lengthens a knock: the door waits in steps of exactly 0.2 s once
// its time is up, and a knock with time left keeps all of it when he walks off.
TEST_F(FDoorTest, SomeoneInTheSwingHoldsTheDoorInStepsAndNeverShortensAKnock)
{
    ARBLDoor* Door = Build("Door_Double");
    ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(FVector(30.0, 20.0, 0.0), FRotator::ZeroRotator);
    ASSERT_NE(Enemy, nullptr);
    Enemy->bCut = false;
    Enemy->bWaitingToEnter = false;
    Enemy->SetActorHiddenInGame(false);
    ASSERT_FALSE(Door->IsDoorwayClear());
    Door->Knock(0.f, 1.6f); // open 2.0 s
    Run(*Door, 0.5f);
    EXPECT_NEAR(Door->KnockTime, 1.5f, 1e-4f);
    Enemy->SetActorLocation(FVector(300.0, 0.0, 0.0));
    Run(*Door, 1.4f); // 1.9 s
    EXPECT_EQ(Door->OpenFraction, 1.f);
    Run(*Door, 0.2f); // 2.1 s
    EXPECT_LT(Door->OpenFraction, 1.f);
    // Time up with him in the way: 0.2 s more, exactly.
    Enemy->SetActorLocation(FVector(30.0, 20.0, 0.0));
    Door->OpenFraction = 1.f;
    Door->KnockDelay = 0.f;
    Door->KnockTime = 0.005f;
    Door->Tick(0.01f);
    EXPECT_FLOAT_EQ(Door->KnockTime, 0.2f);
    EXPECT_EQ(Door->OpenFraction, 1.f);
}

// The door ticks while its leaves close, its slabs fly, its fractured leaves are driven or its
// shards live, and switches its tick off once nothing moves.
TEST_F(FDoorTest, TheDoorTicksWhileAnythingOfItMovesAndThenStops)
{
    ARBLDoor* Closing = Build("Door_Double");
    Closing->OpenFraction = 0.5f;
    Closing->SetActorTickEnabled(true);
    Run(*Closing, 0.3f);
    EXPECT_GT(Closing->OpenFraction, 0.f);
    EXPECT_TRUE(Closing->IsActorTickEnabled());
    Run(*Closing, 0.1f);
    EXPECT_EQ(Closing->OpenFraction, 0.f);
    EXPECT_FALSE(Closing->IsActorTickEnabled());

    ARBLDoor* Slabs = Build("Lift", 170, 230, FVector(0.0, 500.0, 0.0)); // no glass
    Slabs->Break(FVector(-1.0, 0.0, 0.0));
    Run(*Slabs, 0.1f);
    EXPECT_TRUE(Slabs->bChunksActive);
    EXPECT_TRUE(Slabs->IsActorTickEnabled());
    Run(*Slabs, 4.f, 1.f / 60.f);
    EXPECT_FALSE(Slabs->bChunksActive);
    EXPECT_FALSE(Slabs->IsActorTickEnabled());

    ARBLDoor* Shards = Build("Door_Double", 170, 230, FVector(0.0, -500.0, 0.0));
    Shards->ShatterPane(0, Shards->PaneSolids[0]->GetComponentLocation(), FVector(-1.0, 0.0, 0.0), false);
    Run(*Shards, 2.5f, 0.05f);
    EXPECT_GT(Shards->PaneShards[0]->GetInstanceCount(), 0);
    EXPECT_TRUE(Shards->IsActorTickEnabled());
    Run(*Shards, 1.f, 0.05f);
    EXPECT_EQ(Shards->PaneShards[0]->GetInstanceCount(), 0);
    EXPECT_FALSE(Shards->IsActorTickEnabled());
}

// Broken is final: the leaves stay in the pose they had, whatever a knock was doing.
TEST_F(FDoorTest, ADoorBrokenWhileOpenKeepsItsLeavesWhereTheyWere)
{
    ARBLDoor* Door = Build("Door_Double");
    Door->Knock(0.f, 0.1f);
    Run(*Door, 0.2f);
    ASSERT_GT(Door->OpenFraction, 0.f);
    const float Open = Door->OpenFraction;
    const double Yaw = Door->PivotA->GetRelativeRotation().Yaw;
    Door->Break(FVector(-1.0, 0.0, 0.0));
    Run(*Door, 1.f);
    EXPECT_EQ(Door->OpenFraction, Open);
    EXPECT_NEAR(Door->PivotA->GetRelativeRotation().Yaw, Yaw, 1e-9);
}

// A knock while the leaves are still closing opens them again at once, whatever its delay.
TEST_F(FDoorTest, AKnockOnAClosingDoorReopensItAtOnce)
{
    ARBLDoor* Door = Build("Door_Double");
    Door->Knock(0.f, 0.1f);
    Run(*Door, 0.6f); // open, then closing for 0.1 s
    ASSERT_EQ(Door->KnockDelay, -1.f);
    const float Closing = Door->OpenFraction;
    ASSERT_GT(Closing, 0.f);
    ASSERT_LT(Closing, 1.f);
    Door->Knock(0.5f, 1.f);
    EXPECT_EQ(Door->KnockDelay, 0.f);
    EXPECT_FLOAT_EQ(Door->KnockTime, 1.4f);
    Run(*Door, 0.01f);
    EXPECT_GT(Door->OpenFraction, Closing);
}

// The swing zone of each swinging kind, in the door's own frame, reaches 35 cm beyond the leaf's
// arc and its doorway and 60 cm below and above: one row a side, a centimetre inside and outside.
// An enemy hidden, cut or still waiting to enter never blocks.
TEST_F(FDoorTest, TheSwingZoneReachesThirtyFiveBeyondTheLeafAndSixtyAboveAndBelow)
{
    for (const char* Style : {"Door_Double", "Stairwell"})
    {
        ARBLDoor* Door = Build(Style, 170, 230, FVector(0.0, 600.0, 0.0), FRotator(0.0, 30.0, 0.0));
        ASSERT_TRUE(Door->MotionKind == 1 || Door->MotionKind == 2) << Style;
        const double W = Door->Width;
        const double H = Door->Height;
        const double T = Door->Thickness;
        const double L = Door->MotionKind == 1 ? W / 2.0 - 1.0 : W - 2.0;
        const double MidX = (L - 2.0 * T) / 2.0;
        struct FCase
        {
            const char* What;
            FVector Local;
            bool bBlocks;
        };
        const FCase Cases[] = {
            {"behind, inside", FVector(-T - 34.0, 0.0, 100.0), true},
            {"behind, outside", FVector(-T - 36.0, 0.0, 100.0), false},
            {"ahead, inside", FVector(L - T + 34.0, 0.0, 100.0), true},
            {"ahead, outside", FVector(L - T + 36.0, 0.0, 100.0), false},
            // The leaf's length counts to the millimetre (half the width less 1, or the width less 2).
            {"ahead, just inside", FVector(L - T + 34.9, 0.0, 100.0), true},
            {"ahead, just outside", FVector(L - T + 35.1, 0.0, 100.0), false},
            {"aside, inside", FVector(MidX, W / 2.0 + 34.0, 100.0), true},
            {"aside, outside", FVector(MidX, -(W / 2.0 + 36.0), 100.0), false},
            {"below, inside", FVector(MidX, 0.0, -59.0), true},
            {"below, outside", FVector(MidX, 0.0, -61.0), false},
            {"above, inside", FVector(MidX, 0.0, H + 59.0), true},
            {"above, outside", FVector(MidX, 0.0, H + 61.0), false},
        };
        const FTransform Frame = Door->GetRootComponent()->GetComponentTransform();
        ARBLEnemy* Enemy = GetWorld()->SpawnActor<ARBLEnemy>(FVector(0.0, -2000.0, 0.0), FRotator::ZeroRotator);
        ASSERT_NE(Enemy, nullptr);
        Enemy->bCut = false;
        Enemy->bWaitingToEnter = false;
        Enemy->SetActorHiddenInGame(false);
        for (const FCase& Case : Cases)
        {
            Enemy->SetActorLocation(Frame.TransformPosition(Case.Local));
            EXPECT_EQ(Door->IsDoorwayClear(), !Case.bBlocks) << Style << ": " << Case.What;
        }
        Enemy->SetActorLocation(Frame.TransformPosition(FVector(MidX, 0.0, 100.0)));
        ASSERT_FALSE(Door->IsDoorwayClear()) << Style;
        Enemy->SetActorHiddenInGame(true);
        EXPECT_TRUE(Door->IsDoorwayClear()) << Style << ": hidden";
        Enemy->SetActorHiddenInGame(false);
        Enemy->bCut = true;
        EXPECT_TRUE(Door->IsDoorwayClear()) << Style << ": cut";
        Enemy->bCut = false;
        Enemy->bWaitingToEnter = true;
        EXPECT_TRUE(Door->IsDoorwayClear()) << Style << ": waiting to enter";
        Enemy->Destroy();
    }
}

// A hit rattles the leaves fully; the rattle dies away at 6 a second, and the door ticks only while
// something moves.
TEST_F(FDoorTest, ARattleDiesAwayAtSixASecond)
{
    ARBLDoor* Door = Build("Door_Double");
    Door->TakeHit(FVector(1.0, 0.0, 0.0), 1);
    EXPECT_EQ(Door->Rattle, 1.f);
    EXPECT_TRUE(Door->IsActorTickEnabled());
    Run(*Door, 0.1f);
    EXPECT_NEAR(Door->Rattle, 0.4f, 1e-4f);
    EXPECT_TRUE(Door->IsActorTickEnabled());
    Run(*Door, 0.06f);
    EXPECT_NEAR(Door->Rattle, 0.04f, 1e-4f);
    Run(*Door, 0.01f);
    EXPECT_EQ(Door->Rattle, 0.f);
    Run(*Door, 0.01f);
    EXPECT_FALSE(Door->IsActorTickEnabled());
}

TEST_F(FDoorTest, HitsRattleAndCostHitPointsUntilTheBreak)
{
    ARBLDoor* Gate = Build("Gate");
    for (int32_t Hit = 1; Hit <= 4; ++Hit)
    {
        Gate->TakeHit(FVector(1.0, 0.0, 0.0), Hit == 2 ? 0 : 1);
        EXPECT_FALSE(Gate->bBroken) << Hit;
    }
    EXPECT_EQ(Gate->Rattle, 1.f);
    Gate->TakeHit(FVector(1.0, 0.0, 0.0), 1);
    EXPECT_TRUE(Gate->bBroken);
    // Knocks and hits on a broken door are ignored.
    Gate->Knock(0.f, 1.f);
    EXPECT_EQ(Gate->KnockDelay, -1.f);
    Gate->TakeHit(FVector(1.0, 0.0, 0.0), 1);
    EXPECT_EQ(Gate->HitPoints, 0);
    EXPECT_EQ(Gate->Rattle, 0.f);

    ARBLDoor* Empty = Build("Garage");
    Empty->TakeHit(FVector(1.0, 0.0, 0.0), 10);
    Empty->Break(FVector(1.0, 0.0, 0.0));
    Empty->Knock(0.f, 1.f);
    EXPECT_FALSE(Empty->bBroken);
    EXPECT_FALSE(Empty->IsActorTickEnabled());
}

TEST_F(FDoorTest, APaneHitCostsASturdyDoorOnlyThatPaneButBreaksAWindow)
{
    ARBLDoor* Door = Build("Door_Double", 170, 230, FVector(0.0, 0.0, 0.0));
    UStaticMeshComponent* Pane = Door->PaneSolids[0];
    EXPECT_TRUE(Door->IsPaneComponent(Pane));
    EXPECT_FALSE(Door->IsPaneComponent(Door->Pieces[0]));
    EXPECT_TRUE(Door->HitPane(Pane, Pane->GetComponentLocation(), FVector(-1.0, 0.0, 0.0)));
    EXPECT_FALSE(Door->bPaneIntact[0]);
    EXPECT_TRUE(Door->bPaneIntact[1]);
    EXPECT_EQ(Door->PaneShards[0]->Shards.size(), 24u);
    EXPECT_EQ(Door->HitPoints, 3);
    EXPECT_FLOAT_EQ(Door->Rattle, 0.6f);
    EXPECT_EQ(Pane->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    EXPECT_FALSE(Door->HitPane(Pane, Pane->GetComponentLocation(), FVector(-1.0, 0.0, 0.0)));
    EXPECT_FALSE(Door->HitPane(Door->Pieces[0], FVector::ZeroVector, FVector(-1.0, 0.0, 0.0)));
    // The pane's shards are seeded by the door: pane i with i x 31 + Seed + 31.
    ARBLDoor* Twin = Build("Door_Double", 170, 230, FVector(0.0, 600.0, 0.0));
    Twin->ShatterPane(0, Twin->PaneSolids[0]->GetComponentLocation(), FVector(-1.0, 0.0, 0.0), false);
    EXPECT_TRUE((Twin->PaneShards[0]->Shards[3].Velocity).Equals(Door->PaneShards[0]->Shards[3].Velocity, 1e-9));

    ARBLDoor* Window = Build("Window", 170, 230, FVector(0.0, -600.0, 0.0));
    EXPECT_TRUE(
        Window->HitPane(Window->PaneSolids[1], Window->PaneSolids[1]->GetComponentLocation(), FVector(-1.0, 0.0, 0.0)));
    EXPECT_TRUE(Window->bBroken);
    EXPECT_FALSE(Window->bPaneIntact[0]);
    EXPECT_FALSE(Window->bPaneIntact[1]);
}

// Pane i shatters into shards that live 3 s, seeded i x 31 + the door's seed + 31; a pane already
// shattered is left as it is; a hit on a part of the door that is no pane is no pane hit.
TEST_F(FDoorTest, EachPaneShattersOnceForThreeSecondsWithItsOwnSeed)
{
    ARBLDoor* Door = Build("Door_Double");
    EXPECT_FALSE(Door->HitPane(Door->Pieces[0], FVector::ZeroVector, FVector(-1.0, 0.0, 0.0)));
    EXPECT_EQ(Door->Rattle, 0.f);
    const FVector Direction(-1.0, 0.2, -0.1);
    std::vector<FRBLGlassShard> Shattered[2];
    for (int32_t I = 0; I < 2; ++I)
    {
        Door->ShatterPane(I, Door->PaneSolids[I]->GetComponentLocation() + FVector(0.0, 5.0, -8.0), Direction, false);
        EXPECT_FLOAT_EQ(Door->PaneShards[I]->Duration, 3.f) << I;
        ASSERT_FALSE(Door->PaneShards[I]->Shards.empty()) << I;
        Shattered[I] = Door->PaneShards[I]->Shards;
    }
    Run(*Door, 0.2f);
    const FVector Flown = Door->PaneShards[0]->Shards[0].Location;
    Door->ShatterPane(0, Door->PaneSolids[0]->GetComponentLocation(), Direction, false);
    EXPECT_TRUE(Door->PaneShards[0]->Shards[0].Location.Equals(Flown, 1e-9));
    // The same shards from the pane's own shatter with the door's seeds.
    Door->ResetDoor();
    for (int32_t I = 0; I < 2; ++I)
    {
        URBLEdgeGlass* Shards = Door->PaneShards[I];
        Shards->Shatter(Door->PaneSize[I], Door->PaneSolids[I]->GetComponentLocation() + FVector(0.0, 5.0, -8.0),
                        Direction, 3.f, I * 31 + 7919 + 31);
        ASSERT_EQ(Shards->Shards.size(), Shattered[I].size()) << I;
        for (size_t K = 0; K < Shattered[I].size(); ++K)
        {
            EXPECT_TRUE(Shards->Shards[K].Velocity.Equals(Shattered[I][K].Velocity, 1e-9)) << I << " " << K;
            EXPECT_TRUE(Shards->Shards[K].Location.Equals(Shattered[I][K].Location, 1e-9)) << I << " " << K;
        }
    }
}

TEST_F(FDoorTest, RoundsBreakAGateOnTheFifthAndAPaneOnItsOwn)
{
    // The lead's rounds, fired from 3 m in front along -X.
    const auto Shoot = [this](const FVector& At, int32_t Damage)
    {
        ARBLProjectile* Round = GetWorld()->SpawnActor<ARBLProjectile>(FVector(300.0, At.Y, At.Z), FRotator());
        ASSERT_NE(Round, nullptr);
        Round->Fire(FVector(300.0, At.Y, At.Z), FVector(-1.0, 0.0, 0.0), 30000.f, Damage, nullptr, true, false, false);
        Game().Step(6);
    };
    ARBLDoor* Gate = Build("Gate", 170, 230, FVector(0.0, 0.0, 0.0));
    for (int32_t Round = 1; Round <= 4; ++Round)
    {
        Shoot(FVector(0.0, -40.0, 100.0), Round == 2 ? 0 : 1); // the lower panel of leaf 0
        EXPECT_EQ(Gate->HitPoints, 5 - Round) << Round;
        EXPECT_FALSE(Gate->bBroken) << Round;
    }
    Shoot(FVector(0.0, 40.0, 60.0), 1);
    EXPECT_TRUE(Gate->bBroken);

    // Through the middle of a double door's pane: that pane goes, the door keeps its hit points.
    ARBLDoor* Double = Build("Door_Double", 170, 230, FVector(0.0, 1000.0, 0.0));
    const FVector Pane = Double->PaneSolids[0]->GetComponentLocation();
    EXPECT_NEAR(Pane.Y, 1000.0 - 43.0, 1e-6);
    Shoot(Pane, 1);
    EXPECT_FALSE(Double->bPaneIntact[0]);
    EXPECT_TRUE(Double->bPaneIntact[1]);
    EXPECT_EQ(Double->HitPoints, 3);
    EXPECT_FALSE(Double->bBroken);
    // The same round through a window's pane breaks the window whole.
    ARBLDoor* Window = Build("Window", 170, 230, FVector(0.0, -1000.0, 0.0));
    Shoot(Window->PaneSolids[1]->GetComponentLocation(), 1);
    EXPECT_TRUE(Window->bBroken);
}

TEST_F(FDoorTest, ABrokenDoorsSlabsFlyAndLieFlatThenTheResetMakesItWhole)
{
    ARBLDoor* Door = Build("Door_Double", 170, 230, FVector(0.0, 0.0, 10.0));
    Door->Break(FVector(-1.0, 0.3, 0.0));
    EXPECT_TRUE(Door->bBroken);
    EXPECT_FALSE(Door->bBlastActive);
    EXPECT_TRUE(Door->bChunksActive);
    EXPECT_EQ(Count(*Door, PieceTag, true), 0);
    EXPECT_EQ(Count(*Door, SolidTag, false), 8);
    for (const UStaticMeshComponent* Piece : Door->Pieces)
    {
        EXPECT_EQ(Piece->GetCollisionEnabled(), ECollisionEnabled::NoCollision);
    }
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_TRUE(Door->Chunks[I]->IsVisible()) << I;
        EXPECT_TRUE(Door->ChunkMotion[I].bActive) << I;
        EXPECT_GE(Door->ChunkMotion[I].Velocity | FVector(-1.0, 0.3, 0.0).GetSafeNormal(), 70.0 - 1e-6) << I;
    }
    Run(*Door, 4.f, 1.f / 60.f);
    EXPECT_FALSE(Door->bChunksActive);
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_NEAR(Door->Chunks[I]->GetComponentLocation().Z, 13.0, 1e-6) << I;
        EXPECT_NEAR(Door->Chunks[I]->GetComponentRotation().Pitch, 90.0, 1e-3) << I;
    }
    Door->ResetDoor();
    EXPECT_FALSE(Door->bBroken);
    EXPECT_EQ(Door->HitPoints, 3);
    EXPECT_TRUE(Door->bPaneIntact[0] && Door->bPaneIntact[1]);
    EXPECT_EQ(Count(*Door, PieceTag, true), 14);
    EXPECT_EQ(Door->Pieces[0]->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_EQ(Door->PaneSolids[0]->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
    EXPECT_FALSE(Door->Chunks[0]->IsVisible());
    EXPECT_EQ(Door->OpenFraction, 0.f);
    // Takes record the door's pieces: its leaves and slabs are seen in the replay.
    EXPECT_TRUE(ARBLTakeCache::IsRecordableOwner(Door));

    // The arm throws three; a blast from straight above sends the chunks back along -X.
    ARBLDoor* Ramp = Build("Ramp", 300, 230, FVector(0.0, 800.0, 0.0), FRotator(0.0, 90.0, 0.0));
    Ramp->Break(FVector(0.0, 0.0, -1.0));
    int32_t Thrown = 0;
    for (int32_t I = 0; I < 8; ++I)
    {
        Thrown += Ramp->ChunkMotion[I].bActive ? 1 : 0;
    }
    EXPECT_EQ(Thrown, 3);
    const FVector Back = -Ramp->GetActorForwardVector();
    for (int32_t I = 0; I < 3; ++I)
    {
        EXPECT_GE(Ramp->ChunkMotion[I].Velocity | Back, 70.0) << I;
    }
}

// Each slab of a broken door, worked from the door's seed: where it starts (two columns, four rows;
// the arm's three along its length), its size, its throw along the flattened hit and across it,
// its lift and its spin, and the floor it lands on. The door is turned and raised so that the
// root's frame counts.
TEST_F(FDoorTest, EachSlabIsThrownFromItsCellWithTheSeedsSizeSpeedAndSpin)
{
    struct FCase
    {
        const char* Style;
        int32_t Width;
        int32_t Slabs;
        FVector Hit;
    };
    const FCase Cases[] = {
        {"Door_Double", 170, 8, FVector(-1.0, 0.3, 0.5)},
        {"Lift", 150, 8, FVector(0.2, 1.0, -0.4)},
        {"Ramp", 300, 3, FVector(-1.0, -1.0, 0.0)},
    };
    for (const FCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style, Case.Width, 230, FVector(100.0, -50.0, 10.0), FRotator(0.0, 30.0, 0.0));
        const FTransform Frame = Door->GetRootComponent()->GetComponentTransform();
        Door->Break(Case.Hit);
        const FVector D = FVector(Case.Hit.X, Case.Hit.Y, 0.0).GetSafeNormal();
        const FVector Side(-D.Y, D.X, 0.0);
        const double W = Case.Width;
        const double H = 230.0;
        const FRandomStream Stream(7919);
        for (int32_t I = 0; I < 8; ++I)
        {
            const FRBLDoorChunkMotion& Motion = Door->ChunkMotion[I];
            ASSERT_EQ(Motion.bActive, I < Case.Slabs) << Case.Style << " " << I;
            if (I >= Case.Slabs)
            {
                EXPECT_FALSE(Door->Chunks[I]->IsVisible()) << Case.Style << " " << I;
                continue;
            }
            FVector Local;
            FVector Size;
            if (Case.Slabs == 3)
            {
                Local = FVector(-20.0, (I / 3.0 - 1.0 / 3.0) * W, 96.0);
                Size = FVector(8.0, W / 3.0 - 6.0, 10.0);
            }
            else
            {
                const double F1 = Stream.GetFraction();
                const double F2 = Stream.GetFraction();
                Local = FVector(-20.0, I % 2 == 0 ? -W / 4.0 : W / 4.0, (I / 2 + 0.5) * H / 4.0);
                Size = FVector(5.0, (0.6 + 0.35 * F2) * W / 2.0, (0.6 + 0.35 * F1) * H / 4.0);
            }
            const double F3 = Stream.GetFraction();
            const double F4 = Stream.GetFraction();
            const double F5 = Stream.GetFraction();
            const double F6 = Stream.GetFraction();
            const double F7 = Stream.GetFraction();
            const double F8 = Stream.GetFraction();
            const UStaticMeshComponent* Chunk = Door->Chunks[I];
            EXPECT_TRUE(Chunk->IsVisible()) << Case.Style << " " << I;
            EXPECT_TRUE(Chunk->GetComponentLocation().Equals(Frame.TransformPosition(Local), 1e-3))
                << Case.Style << " " << I;
            EXPECT_TRUE(Chunk->GetComponentScale().Equals(Size / 100.0, 1e-5)) << Case.Style << " " << I;
            EXPECT_NEAR(Chunk->GetComponentRotation().Yaw, 30.0, 1e-4) << Case.Style << " " << I;
            const FVector Velocity =
                D * (70.0 + 140.0 * F3) + Side * (110.0 * F4 - 55.0) + FVector(0.0, 0.0, 30.0 + 160.0 * F5);
            EXPECT_TRUE(Motion.Velocity.Equals(Velocity, 1e-3)) << Case.Style << " " << I;
            const FVector Spin(760.0 * F8 - 380.0, 520.0 * F7 - 260.0, 760.0 * F6 - 380.0);
            EXPECT_TRUE(Motion.AngularVelocity.Equals(Spin, 1e-3)) << Case.Style << " " << I;
            EXPECT_FLOAT_EQ(Motion.FloorZ, 13.f) << Case.Style << " " << I;
        }
    }
}

// A flying slab falls at 980 cm/s² and turns by its spin, and lies flat on its floor once it comes
// down to it; one still rising below its floor flies on.
TEST_F(FDoorTest, ASlabFallsAtNineEightyTurnsAndLandsFlatOnlyOnTheWayDown)
{
    ARBLDoor* Door = Build("Door_Double", 170, 230, FVector(0.0, 0.0, 10.0));
    Door->Break(FVector(-1.0, 0.0, 0.0));
    for (int32_t I = 1; I < 8; ++I)
    {
        Door->ChunkMotion[I].bActive = false;
    }
    FRBLDoorChunkMotion& Motion = Door->ChunkMotion[0];
    UStaticMeshComponent* Chunk = Door->Chunks[0];
    Chunk->SetWorldLocationAndRotation(FVector(0.0, 0.0, 100.0), FRotator(10.0, 20.0, 30.0));
    Motion.Velocity = FVector(50.0, -20.0, 98.0);
    Motion.AngularVelocity = FVector(100.0, -200.0, 300.0);
    Door->Tick(0.1f); // Z velocity 98 - 98 = 0 before the move
    EXPECT_TRUE(Motion.Velocity.Equals(FVector(50.0, -20.0, 0.0), 1e-4));
    EXPECT_TRUE(Chunk->GetComponentLocation().Equals(FVector(5.0, -2.0, 100.0), 1e-4));
    const FRotator Turned = Chunk->GetComponentRotation();
    EXPECT_NEAR(Turned.Pitch, 20.0, 1e-3);
    EXPECT_NEAR(Turned.Yaw, 0.0, 1e-3);
    EXPECT_NEAR(Turned.Roll, 60.0, 1e-3);
    EXPECT_TRUE(Door->bChunksActive);
    // Below its floor but rising: it flies on.
    Chunk->SetWorldLocation(FVector(0.0, 0.0, 5.0));
    Motion.Velocity = FVector(0.0, 0.0, 980.0 * 0.01f); // exactly 0 after the step
    Door->Tick(0.01f);
    EXPECT_TRUE(Motion.bActive);
    EXPECT_NEAR(Chunk->GetComponentLocation().Z, 5.0, 1e-6);
    // Falling past it: down flat at root height + 3.
    Motion.Velocity = FVector(0.0, 0.0, -50.0);
    Door->Tick(0.01f);
    EXPECT_FALSE(Motion.bActive);
    EXPECT_FALSE(Door->bChunksActive);
    EXPECT_NEAR(Chunk->GetComponentLocation().Z, 13.0, 1e-6);
    EXPECT_NEAR(Chunk->GetComponentRotation().Pitch, 90.0, 1e-3);
}

TEST_F(FDoorTest, InAWallTheSlabsStayInFrontAndInsideTheOpening)
{
    ARBLDoor* Door = Build("Door_Double", 170, 230);
    Door->WallDepth = 40.f;
    // A blast from in front throws the slabs back into the wall and out to the sides.
    Door->Break(FVector(-1.0, 0.0, 0.0));
    Run(*Door, 4.f, 1.f / 60.f);
    double Back = 0.0;
    double Side = 0.0;
    for (int32_t I = 0; I < 8; ++I)
    {
        const FVector P = Door->Chunks[I]->GetComponentLocation();
        EXPECT_GE(P.X, -(40.0 + 20.0) - 1e-6) << I;
        EXPECT_LE(std::fabs(P.Y), 85.0 - 28.0 + 1e-6) << I;
        Back = std::min(Back, P.X);
        Side = std::max(Side, std::fabs(P.Y));
    }
    // Some were stopped at the back plane (wall depth + thickness) and some at the edge of the
    // opening, half the width less 28 cm.
    EXPECT_NEAR(Back, -60.0, 1e-6);
    EXPECT_NEAR(Side, 57.0, 1e-6);
}

// A cube door (whatever the content's kit) in a take being recorded, in the game's own world: for
// the sounds it makes and its glass sheen.
class FDoorInTakeTest : public FSetPieceTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLBlockDoors"; }
    void SetUp() override
    {
        FSetPieceTest::SetUp();
        OpenStage(true);
        Game().Step(1);
        ASSERT_NE(GameMode(), nullptr);
        GameMode()->StartTake();
        Game().Step(1);
        ASSERT_EQ(GameMode()->Phase, ERBLPhase::Action);
        GameMode()->NotifyActionStarted();
        ASSERT_TRUE(GameMode()->TakeCache->GetTakeData().bRecording);
    }
    ARBLDoor* Build(const std::string& Style, const FVector& Location)
    {
        ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(Location, FRotator(0.0, 90.0, 0.0));
        Door->BuildFromKit(Style, 170, 230, 20.f, 7919);
        return Door;
    }
    std::vector<FRBLTakeSound> NotedSince(size_t First) const
    {
        const std::vector<FRBLTakeSound>& All = GameMode()->TakeCache->GetTakeData().Sounds;
        return std::vector<FRBLTakeSound>(All.begin() + static_cast<std::ptrdiff_t>(std::min(First, All.size())),
                                          All.end());
    }
    size_t Noted() const { return GameMode()->TakeCache->GetTakeData().Sounds.size(); }
};

// A door breaks with its material's sound at half its height, 20 cm behind its root; a wooden or
// metal door with glass also crashes its glass once, at 0.8 and 70 % of its height; a window breaks
// with one glass sound; a pane shot alone sounds where the round struck it.
TEST_F(FDoorInTakeTest, EachBreakSoundsItsMaterialAndItsGlassWhereAndHowLoud)
{
    struct FSound
    {
        int32_t Material; // index of the door's break sounds
        FVector Local;    // in the door's frame
        float Volume;
    };
    struct FCase
    {
        const char* Style;
        std::vector<FSound> Sounds;
    };
    const FCase Cases[] = {
        {"Door_Double", {{2, FVector(-20.0, 0.0, 161.0), 0.8f}, {0, FVector(-20.0, 0.0, 115.0), 1.f}}},
        {"Gate", {{2, FVector(-20.0, 0.0, 161.0), 0.8f}, {1, FVector(-20.0, 0.0, 115.0), 1.f}}},
        {"Window", {{2, FVector(-20.0, 0.0, 115.0), 1.f}}},
        {"Lift", {{1, FVector(-20.0, 0.0, 115.0), 1.f}}},
    };
    double Y = 0.0;
    for (const FCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style, FVector(300.0, Y, 0.0));
        Y += 500.0;
        for (const USoundBase* Sound : Door->BreakSounds)
        {
            ASSERT_NE(Sound, nullptr) << Case.Style;
        }
        const FTransform Frame = Door->GetRootComponent()->GetComponentTransform();
        const size_t Before = Noted();
        Door->Break(FVector(1.0, 0.0, 0.0));
        const std::vector<FRBLTakeSound> Sounds = NotedSince(Before);
        ASSERT_EQ(Sounds.size(), Case.Sounds.size()) << Case.Style;
        for (size_t I = 0; I < Sounds.size(); ++I)
        {
            const FSound& Expected = Case.Sounds[I];
            EXPECT_EQ(Sounds[I].Sound, Door->BreakSounds[static_cast<size_t>(Expected.Material)]) << Case.Style << I;
            EXPECT_TRUE(Sounds[I].Location.Equals(Frame.TransformPosition(Expected.Local), 1e-6)) << Case.Style << I;
            EXPECT_FLOAT_EQ(Sounds[I].Volume, Expected.Volume) << Case.Style << I;
            EXPECT_FLOAT_EQ(Sounds[I].Pitch, 1.f) << Case.Style << I;
        }
    }
    // One pane shot out of a sturdy door: its glass where the round struck, at full volume.
    ARBLDoor* Door = Build("Door_Double", FVector(300.0, -600.0, 0.0));
    const FVector Struck = Door->PaneSolids[1]->GetComponentLocation() + FVector(0.0, 3.0, 10.0);
    const size_t Before = Noted();
    ASSERT_TRUE(Door->HitPane(Door->PaneSolids[1], Struck, FVector(-1.0, 0.0, 0.0)));
    const std::vector<FRBLTakeSound> Sounds = NotedSince(Before);
    ASSERT_EQ(Sounds.size(), 1u);
    EXPECT_EQ(Sounds[0].Sound, Door->BreakSounds[2]);
    EXPECT_TRUE(Sounds[0].Location.Equals(Struck, 1e-9));
    EXPECT_FLOAT_EQ(Sounds[0].Volume, 1.f);
    EXPECT_FLOAT_EQ(Sounds[0].Pitch, 1.f);
    // With both panes already shot out the break crashes no glass; a broken door breaks once.
    ASSERT_TRUE(Door->HitPane(Door->PaneSolids[0], Struck, FVector(-1.0, 0.0, 0.0)));
    const size_t Shot = Noted();
    Door->Break(FVector(1.0, 0.0, 0.0));
    const std::vector<FRBLTakeSound> Broken = NotedSince(Shot);
    ASSERT_EQ(Broken.size(), 1u);
    EXPECT_EQ(Broken[0].Sound, Door->BreakSounds[0]);
    const FVector Thrown = Door->ChunkMotion[0].Velocity;
    Door->Break(FVector(-1.0, 0.0, 0.0));
    EXPECT_EQ(Noted(), Shot + 1);
    EXPECT_EQ(Door->ChunkMotion[0].Velocity, Thrown);
}

// The glass sheen shows on the panes a door has while they are whole, and only there.
TEST_F(FDoorInTakeTest, TheSheenShowsOnWholePanesOnly)
{
    ARBLDoor* Double = Build("Door_Double", FVector(300.0, 0.0, 0.0));
    ASSERT_TRUE(Double->bHasSheen);
    EXPECT_TRUE(Double->PaneSolids[0]->IsVisible());
    EXPECT_TRUE(Double->PaneSolids[1]->IsVisible());
    Double->ShatterPane(1, Double->PaneSolids[1]->GetComponentLocation(), FVector(-1.0, 0.0, 0.0), false);
    EXPECT_FALSE(Double->PaneSolids[1]->IsVisible());
    Double->ResetDoor();
    EXPECT_TRUE(Double->PaneSolids[1]->IsVisible());
    ARBLDoor* Stair = Build("Stairwell", FVector(300.0, 500.0, 0.0)); // one leaf, one pane
    EXPECT_TRUE(Stair->bHasSheen);
    EXPECT_TRUE(Stair->PaneSolids[0]->IsVisible());
    EXPECT_FALSE(Stair->PaneSolids[1]->IsVisible());
    ARBLDoor* Lift = Build("Lift", FVector(300.0, 1000.0, 0.0));
    EXPECT_FALSE(Lift->PaneSolids[0]->IsVisible() || Lift->PaneSolids[1]->IsVisible());
    // Without the sheen the panes are drawn by their edges alone.
    FConsoleVariable* Var = FConsoleManager::Get().Find(RBLCVar::GlassSheen);
    ASSERT_NE(Var, nullptr);
    Var->SetInt(0);
    ARBLDoor* Plain = Build("Door_Double", FVector(300.0, 1500.0, 0.0));
    Var->SetInt(1);
    EXPECT_FALSE(Plain->bHasSheen);
    EXPECT_FALSE(Plain->PaneSolids[0]->IsVisible());
    EXPECT_TRUE(Plain->PaneEdges[0]->IsVisible());
    EXPECT_EQ(Plain->PaneSolids[0]->GetCollisionEnabled(), ECollisionEnabled::QueryOnly);
}

TEST(DoorKitFile, EntriesFollowTheirRules)
{
    const auto Doors = RBLParseDoorKit(R"({"doors": {
        "Door_Double": {"leaf": "/Game/A/Leaf.Leaf", "leaf_b": "/Game/A/LeafB.LeafB", "width": 90, "height": 0,
                        "columns": 2.5, "glass": [0.0, 1.0, 0.5, 0.6], "pieces": ["/Game/A/P.P", 3, "/etc/passwd"]},
        "Gate": {"leaf": "", "width": 80},
        "Lift": {"leaf": "/Game/../Escape.Escape"},
        "Window": {"leaf": "/Engine/BasicShapes/Cube.Cube"},
        "Stairwell": {"leaf": "/Game/A/Stair.Stair", "columns": "2", "glass": [0.4, 0.44, 0.1, 0.9]}
    }})");
    ASSERT_EQ(Doors.size(), 2u);
    const FRBLDoorKitEntry& Double = Doors.at("door_double");
    EXPECT_EQ(Double.LeafB, "/Game/A/LeafB.LeafB");
    EXPECT_EQ(Double.Width, 90.f);
    EXPECT_EQ(Double.Height, 1.f);
    EXPECT_EQ(Double.Columns, 2);
    EXPECT_TRUE(Double.Glass.bGlass);
    EXPECT_FLOAT_EQ(Double.Glass.X0, 0.02f);
    EXPECT_FLOAT_EQ(Double.Glass.X1, 0.98f);
    EXPECT_EQ(Double.Pieces, (std::vector<std::string>{"/Game/A/P.P", "", ""}));
    const FRBLDoorKitEntry& Stair = Doors.at("stairwell");
    EXPECT_EQ(Stair.Columns, 1);
    EXPECT_FALSE(Stair.Glass.bGlass); // 0.04 wide
    EXPECT_EQ(Stair.Width, 100.f);
    EXPECT_EQ(Stair.Height, 200.f);
    EXPECT_TRUE(RBLParseDoorKit("not json").empty());
    EXPECT_TRUE(RBLParseDoorKit(R"({"door": {}})").empty());
}

// Each of the kit's number rules just inside and just outside: leaf sizes 1 to 10000 cm, two columns
// from 2, glass fractions clamped to 0.02..0.98 and glass only where the opening is over 0.05 wide
// and tall.
TEST(DoorKitFile, EachNumberRuleJustInsideAndOutside)
{
    struct FCase
    {
        const char* Fields;
        float Width;
        float Height;
        int32_t Columns;
        FRBLGlassOpening Glass;
    };
    const FCase Cases[] = {
        {R"("width": 1, "height": 10000)", 1.f, 10000.f, 1, {}},
        {R"("width": 0.9, "height": 10001)", 1.f, 10000.f, 1, {}},
        {R"("width": "wide", "height": 150.5)", 100.f, 150.5f, 1, {}},
        {R"("columns": 1.99)", 100.f, 200.f, 1, {}},
        {R"("columns": 2)", 100.f, 200.f, 2, {}},
        {R"("columns": 7)", 100.f, 200.f, 2, {}},
        {R"("columns": "2")", 100.f, 200.f, 1, {}},
        {R"("glass": [0.2, 0.26, 0.5, 0.56])", 100.f, 200.f, 1, {0.2f, 0.26f, 0.5f, 0.56f, true}},
        {R"("glass": [0.2, 0.24, 0.5, 0.56])", 100.f, 200.f, 1, {0.2f, 0.24f, 0.5f, 0.56f, false}},
        {R"("glass": [0.2, 0.26, 0.5, 0.54])", 100.f, 200.f, 1, {0.2f, 0.26f, 0.5f, 0.54f, false}},
        // Exactly 0.05 wide or tall (0.2f + 0.05f is 0.25f, 0.5f + 0.05f is 0.55f) is no glass either.
        {R"("glass": [0.2, 0.25, 0.5, 0.56])", 100.f, 200.f, 1, {0.2f, 0.25f, 0.5f, 0.56f, false}},
        {R"("glass": [0.2, 0.26, 0.5, 0.55])", 100.f, 200.f, 1, {0.2f, 0.26f, 0.5f, 0.55f, false}},
        {R"("glass": [0.01, 0.99, -1, 2])", 100.f, 200.f, 1, {0.02f, 0.98f, 0.02f, 0.98f, true}},
        {R"("glass": [0.1, 0.9, 0.2, "0.8"])", 100.f, 200.f, 1, {}},
        {R"("glass": [0.1, 0.9, 0.2, 0.8, 0.9])", 100.f, 200.f, 1, {}},
    };
    for (const FCase& Case : Cases)
    {
        const auto Doors =
            RBLParseDoorKit(std::string(R"({"doors": {"Gate": {"leaf": "/Game/A/Leaf.Leaf", )") + Case.Fields + "}}}");
        ASSERT_EQ(Doors.size(), 1u) << Case.Fields;
        const FRBLDoorKitEntry& Entry = Doors.at("gate");
        EXPECT_EQ(Entry.Width, Case.Width) << Case.Fields;
        EXPECT_EQ(Entry.Height, Case.Height) << Case.Fields;
        EXPECT_EQ(Entry.Columns, Case.Columns) << Case.Fields;
        EXPECT_FLOAT_EQ(Entry.Glass.X0, Case.Glass.X0) << Case.Fields;
        EXPECT_FLOAT_EQ(Entry.Glass.X1, Case.Glass.X1) << Case.Fields;
        EXPECT_FLOAT_EQ(Entry.Glass.Y0, Case.Glass.Y0) << Case.Fields;
        EXPECT_FLOAT_EQ(Entry.Glass.Y1, Case.Glass.Y1) << Case.Fields;
        EXPECT_EQ(Entry.Glass.bGlass, Case.Glass.bGlass) << Case.Fields;
    }
}

TEST_F(FDoorKitTest, KitDoorsShowTheirLeavesMirroredOrNotAndFractureOnlyWhenEveryLeafCan)
{
    // The style name matches without case; the entry's second leaf is not mirrored.
    ARBLDoor* Double = Build("door_double");
    ASSERT_EQ(Double->MotionKind, 1);
    EXPECT_TRUE(Double->bUseKit);
    const double L = 84.0;
    for (int32_t I = 0; I < 2; ++I)
    {
        const UStaticMeshComponent* Leaf = Double->LeafMeshes[I];
        EXPECT_TRUE(Leaf->IsVisible()) << I;
        EXPECT_TRUE(Leaf->GetRelativeScale3D().Equals(FVector(1.0, L / 100.0, 229.0 / 210.0), 1e-6)) << I;
        EXPECT_NE(Double->BlastAssets[I], nullptr) << I;
    }
    EXPECT_EQ(Double->LeafMeshes[1]->GetStaticMesh()->GetName(), "SM_RBL_DoorLeafB");
    // Only solid boxes, hidden; the glass of the entry.
    EXPECT_EQ(Count(*Double, PieceTag, false), 0);
    EXPECT_EQ(Count(*Double, SolidTag, false), 8);
    EXPECT_TRUE(Double->PaneSize[0].Equals(FVector(2.0, 0.6 * L, 0.3 * 230.0), 1e-3));

    // No second leaf: leaf 1 is leaf A mirrored, so no fracture; a 0.02 wide opening is no glass;
    // one column of pieces serves both leaves, chunk 1 scaled by the mirrored leaf.
    ARBLDoor* Gate = Build("Gate");
    EXPECT_TRUE(Gate->bUseKit);
    EXPECT_LT(Gate->LeafMeshes[1]->GetRelativeScale3D().Y, 0.0);
    EXPECT_EQ(Gate->BlastAssets[0], nullptr);
    EXPECT_EQ(Gate->BlastAssets[1], nullptr);
    EXPECT_FALSE(Gate->bPaneExists[0]);
    EXPECT_EQ(Count(*Gate, SolidTag, false), 2); // one slab per leaf
    const bool Expected[8] = {true, true, true, true, false, false, false, false};
    for (int32_t J = 0; J < 8; ++J)
    {
        EXPECT_EQ(Gate->bChunkFromKit[J], Expected[J]) << J;
    }
    EXPECT_EQ(Gate->Chunks[1]->GetStaticMesh()->GetName(), "SM_RBL_GatePiece_0");
    EXPECT_EQ(Gate->Chunks[2]->GetStaticMesh()->GetName(), "SM_RBL_GatePiece_1");
    EXPECT_NEAR(Gate->ChunkScale[1].Y, -L / 100.0, 1e-6);
    EXPECT_NEAR(Gate->ChunkScale[0].Y, L / 100.0, 1e-6);
    EXPECT_NEAR(Gate->ChunkScale[0].Z, 229.0 / 210.0, 1e-6);

    // Three glass numbers mean no glass; a path that climbs out drops the entry; the arm ignores
    // the kit; a name outside the style table builds an empty door whatever the kit says.
    EXPECT_FALSE(Build("Window")->bPaneExists[0]);
    EXPECT_FALSE(Build("Lift")->bUseKit);
    EXPECT_FALSE(Build("Ramp")->bUseKit);
    ARBLDoor* Garage = Build("Garage");
    EXPECT_EQ(Garage->MotionKind, 0);
    EXPECT_FALSE(Garage->bUseKit);
}

// A swing door's kit leaves stand half a centimetre above the floor on their pivots, leaf 1 of a kit
// without a second leaf mirrored at the same size; without glass each leaf is one hidden solid slab
// of the leaf's width, 2 cm short of the doorway's height, which shots and walkers meet.
TEST_F(FDoorKitTest, KitLeavesStandOnTheirPivotsAndASlabFillsALeafWithoutGlass)
{
    ARBLDoor* Gate = Build("Gate"); // 170 x 230: leaves 84 wide; the kit's leaf is 100 x 210
    ASSERT_TRUE(Gate->bUseKit);
    ASSERT_FALSE(Gate->bPaneExists[0] || Gate->bPaneExists[1]);
    const double Side[2] = {1.0, -1.0};
    for (int32_t I = 0; I < 2; ++I)
    {
        const UStaticMeshComponent* Leaf = Gate->LeafMeshes[I];
        EXPECT_TRUE(Leaf->GetRelativeLocation().Equals(FVector(0.0, 0.0, 0.5), 1e-9)) << I;
        EXPECT_TRUE(Leaf->GetRelativeScale3D().Equals(FVector(1.0, Side[I] * 0.84, 229.0 / 210.0), 1e-6)) << I;
        const UStaticMeshComponent* Slab = Gate->Pieces[I];
        EXPECT_TRUE(Slab->ComponentHasTag(SolidTag)) << I;
        EXPECT_FALSE(Slab->IsVisible()) << I;
        EXPECT_EQ(Slab->GetCollisionEnabled(), ECollisionEnabled::QueryOnly) << I;
        EXPECT_TRUE(Slab->GetRelativeLocation().Equals(FVector(0.0, Side[I] * 42.0, 115.0), 1e-9)) << I;
        EXPECT_TRUE(Slab->GetRelativeScale3D().Equals(FVector(0.05, 0.84, 2.28), 1e-9)) << I;
    }
}

// A lift's kit leaves slide on their carriers 1 cm above the floor, 2 cm short of the doorway:
// leaf 0 (toward -Y) shows the kit's second leaf unmirrored, or leaf A mirrored without one; leaf 1
// always leaf A. One column of pieces gives chunks 0 and 1 piece 0 at the signed size of leaves 0
// and 1.
TEST_F(FDoorTest, ALiftsKitLeavesSlideOnTheirCarriersWithTheirOwnMeshOrAMirror)
{
    const std::string Leaf = "/Game/RBL/Meshes/Doors/SM_RBL_LiftLeaf.SM_RBL_LiftLeaf";
    const std::string LeafB = "/Game/RBL/Meshes/Doors/SM_RBL_LiftLeafB.SM_RBL_LiftLeafB";
    const std::string Piece = "/Game/RBL/Meshes/Doors/SM_RBL_GatePiece_0.SM_RBL_GatePiece_0";
    const struct
    {
        bool bLeafB;
        const char* Mesh0;
        double ScaleY0;
    } Cases[] = {{true, "SM_RBL_LiftLeafB", 0.845}, {false, "SM_RBL_LiftLeaf", -0.845}};
    for (const auto& Case : Cases)
    {
        UseKit(R"({"doors": {"Lift": {"leaf": ")" + Leaf + (Case.bLeafB ? R"(", "leaf_b": ")" + LeafB : "") +
               R"(", "width": 100, "height": 220, "pieces": [")" + Piece + R"("]}}})");
        ARBLDoor* Door = Build("Lift"); // 170 x 230: leaves 84.5 wide, 228 tall
        ASSERT_TRUE(Door->bUseKit) << Case.bLeafB;
        const struct
        {
            const char* Mesh;
            double ScaleY;
        } Leaves[2] = {{Case.Mesh0, Case.ScaleY0}, {"SM_RBL_LiftLeaf", 0.845}};
        for (int32_t I = 0; I < 2; ++I)
        {
            const UStaticMeshComponent* Component = Door->LeafMeshes[I];
            EXPECT_TRUE(Component->IsVisible()) << Case.bLeafB << " " << I;
            EXPECT_EQ(Component->GetStaticMesh()->GetName(), Leaves[I].Mesh) << Case.bLeafB << " " << I;
            EXPECT_TRUE(Component->GetRelativeLocation().Equals(FVector(0.0, 0.0, 1.0), 1e-9)) << Case.bLeafB;
            EXPECT_TRUE(Component->GetRelativeScale3D().Equals(FVector(1.0, Leaves[I].ScaleY, 228.0 / 220.0), 1e-6))
                << Case.bLeafB << " " << I;
            // The kit leaves keep their solid panels and drop the cube band and strip.
            EXPECT_TRUE(Door->Pieces[I]->ComponentHasTag(SolidTag)) << Case.bLeafB << " " << I;
            EXPECT_FALSE(Door->Pieces[I]->IsVisible()) << Case.bLeafB << " " << I;
        }
        EXPECT_EQ(Count(*Door, SolidTag, false), 2) << Case.bLeafB;
        for (int32_t J = 0; J < 2; ++J)
        {
            EXPECT_TRUE(Door->bChunkFromKit[J]) << Case.bLeafB << " " << J;
            EXPECT_TRUE(Door->ChunkScale[J].Equals(FVector(1.0, J == 0 ? -0.845 : 0.845, 228.0 / 220.0), 1e-6))
                << Case.bLeafB << " " << J;
        }
        EXPECT_FALSE(Door->bChunkFromKit[2]) << Case.bLeafB;
        Door->Destroy();
    }
}

// A shutter's one curtain covers the doorway less 2 cm and its whole height: with one column both
// chunks of piece 0 take that size.
TEST_F(FDoorTest, AShuttersKitPiecesTakeTheCurtainsSize)
{
    UseKit(R"({"doors": {"Door_Roller": {"leaf": "/Game/RBL/Meshes/Doors/SM_RBL_RollerCurtain.SM_RBL_RollerCurtain",
        "width": 100, "height": 100, "pieces": ["/Game/RBL/Meshes/Doors/SM_RBL_GatePiece_0.SM_RBL_GatePiece_0"]}}})");
    ARBLDoor* Door = Build("Door_Roller", 170, 230);
    ASSERT_TRUE(Door->bUseKit);
    for (int32_t J = 0; J < 2; ++J)
    {
        EXPECT_TRUE(Door->bChunkFromKit[J]) << J;
        EXPECT_TRUE(Door->ChunkScale[J].Equals(FVector(1.0, 1.68, 2.3), 1e-6)) << J;
    }
    EXPECT_FALSE(Door->bChunkFromKit[2]);
}

// A fractured twin with no pieces is no twin: the kit leaf breaks into plain slabs.
TEST_F(FDoorTest, AnEmptyFracturedTwinLeavesTheLeafToPlainSlabs)
{
    const std::string LeafPath = "/Game/Test/Doors/SM_TestEmptyTwinLeaf.SM_TestEmptyTwinLeaf";
    const std::string TwinPath = "/Game/RBL/Blast/BM_SM_TestEmptyTwinLeaf.BM_SM_TestEmptyTwinLeaf";
    if (!LoadObject<UStaticMesh>(nullptr, LeafPath))
    {
        ASSERT_NE(FAssetRegistry::CreateAsset<UStaticMesh>(LeafPath), nullptr);
    }
    UBlastMesh* Twin = LoadObject<UBlastMesh>(nullptr, TwinPath);
    if (!Twin)
    {
        Twin = FAssetRegistry::CreateAsset<UBlastMesh>(TwinPath);
    }
    ASSERT_NE(Twin, nullptr);
    ASSERT_FALSE(Twin->IsValidBlastMesh());
    UseKit(R"({"doors": {"Stairwell": {"leaf": ")" + LeafPath + R"("}}})");
    ARBLDoor* Door = Build("Stairwell");
    ASSERT_TRUE(Door->bUseKit);
    EXPECT_EQ(Door->BlastAssets[0], nullptr);
    Door->Break(FVector(-1.0, 0.0, 0.0));
    EXPECT_FALSE(Door->bBlastActive);
    EXPECT_TRUE(Door->bChunksActive);
}

// The kit file is read whole up to 1 MiB; a larger one is refused and every door is built of cubes.
TEST_F(FDoorTest, AKitFileOverOneMebibyteIsRefused)
{
    const std::string Entry =
        R"({"doors": {"Gate": {"leaf": "/Game/RBL/Meshes/Doors/SM_RBL_DoorLeaf.SM_RBL_DoorLeaf"}}})";
    for (const size_t Size : {size_t(1) << 20, (size_t(1) << 20) + 1})
    {
        UseKit(Entry + std::string(Size - Entry.size(), ' '));
        EXPECT_EQ(RBLLoadDoorKit("Gate") != nullptr, Size == size_t(1) << 20) << Size;
    }
}

struct FKitCase
{
    const char* Style;
    bool bKit;
    int32_t Leaves;  // kit leaf meshes shown
    int32_t Visible; // cube pieces shown
    int32_t Solid;
    int32_t Panes;
};

TEST_F(FDoorKitTest, EveryStyleWithTheKitFixture)
{
    // The fixture gives the double door both leaves and glass, the gate and the window a leaf
    // without (usable) glass, the stairwell and the shutter their leaves; the lift's entry climbs
    // out of the content and is dropped, and the arm never takes a kit.
    const FKitCase Cases[] = {
        {"Door_Double", true, 2, 0, 8, 2}, {"Gate", true, 2, 0, 2, 0},  {"Window", true, 2, 0, 2, 0},
        {"Stairwell", true, 1, 0, 4, 1},   {"Lift", false, 0, 6, 2, 0}, {"Door_Roller", true, 1, 0, 1, 0},
        {"Ramp", false, 0, 4, 1, 0},
    };
    for (const FKitCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style);
        EXPECT_EQ(Door->bUseKit, Case.bKit) << Case.Style;
        int32_t Leaves = 0;
        for (const UStaticMeshComponent* Leaf : Door->LeafMeshes)
        {
            Leaves += Leaf->IsVisible() && Leaf->ComponentHasTag(PieceTag) ? 1 : 0;
        }
        EXPECT_EQ(Leaves, Case.Leaves) << Case.Style;
        EXPECT_EQ(Count(*Door, PieceTag, true), Case.Visible) << Case.Style;
        EXPECT_EQ(Shown(*Door), Case.Visible) << Case.Style << ": unused pieces stay hidden";
        EXPECT_EQ(Count(*Door, SolidTag, false), Case.Solid) << Case.Style;
        EXPECT_EQ(int32_t(Door->bPaneExists[0]) + int32_t(Door->bPaneExists[1]), Case.Panes) << Case.Style;
        Door->Destroy();
    }
    // One leaf across a stairwell, the shutter's curtain hanging from the top of the doorway.
    ARBLDoor* Stair = Build("Stairwell");
    EXPECT_TRUE(Stair->LeafMeshes[0]->GetRelativeScale3D().Equals(FVector(1.0, 1.68, 229.0 / 210.0), 1e-6));
    EXPECT_TRUE(Stair->PaneSize[0].Equals(FVector(2.0, 0.28 * 168.0, 0.2 * 230.0), 1e-3));
    ARBLDoor* Roller = Build("Door_Roller");
    EXPECT_TRUE(Roller->LeafMeshes[0]->GetRelativeLocation().Equals(FVector(0.0, -84.0, -230.0), 1e-6));
    EXPECT_TRUE(Roller->LeafMeshes[0]->GetRelativeScale3D().Equals(FVector(1.0, 1.68, 2.3), 1e-6));
}

// The kit's pieces stand in for the slabs of a plain break, chunk by chunk, each scaled to the leaf it
// covers: with one column chunks 2p and 2p + 1 show piece p at the size of leaves 0 and 1 (the
// mirrored one negative; a door of one leaf scales both by it), with two columns chunk j shows piece
// j at leaf 0's size. A missing or bad name leaves that chunk a cube slab.
TEST_F(FDoorKitTest, KitPiecesTakeTheChunksOfTheirLeavesAtTheLeafsSize)
{
    const char* P0 = "SM_RBL_GatePiece_0";
    const char* P1 = "SM_RBL_GatePiece_1";
    struct FCase
    {
        const char* Style;
        const char* Mesh[8]; // null: a cube slab
        double ScaleY[8];
        double ScaleZ;
    };
    // 170 x 230 doorways: swing leaves 84 cm wide and 229 tall, the stairwell's one leaf 168.
    const FCase Cases[] = {
        {"Gate", {P0, P0, P1, P1}, {0.84, -0.84, 0.84, -0.84}, 229.0 / 210.0}, // one column, pieces P0 P1 "" 7
        {"Window", {P0, P1, P1}, {0.84, 0.84, 0.84}, 229.0 / 200.0},           // two columns, leaf A mirrored
        {"Stairwell", {P1, P1}, {1.68, 1.68}, 229.0 / 210.0},                  // one column, one leaf
    };
    double Y = 0.0;
    for (const FCase& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style, 170, 230, FVector(0.0, Y, 0.0));
        Y += 600.0;
        ASSERT_TRUE(Door->bUseKit) << Case.Style;
        const bool bSlabs = Door->BlastAssets[0] == nullptr;
        if (bSlabs)
        {
            Door->Break(FVector(-1.0, 0.0, 0.0));
            ASSERT_TRUE(Door->bChunksActive) << Case.Style;
        }
        for (int32_t J = 0; J < 8; ++J)
        {
            const UStaticMeshComponent* Chunk = Door->Chunks[J];
            const bool bKit = Case.Mesh[J] != nullptr;
            EXPECT_EQ(Door->bChunkFromKit[J], bKit) << Case.Style << " " << J;
            EXPECT_EQ(Chunk->GetStaticMesh()->GetName(), bKit ? Case.Mesh[J] : Door->CubeMesh->GetName())
                << Case.Style << " " << J;
            if (!bKit)
            {
                continue;
            }
            const FVector Scale(1.0, Case.ScaleY[J], Case.ScaleZ);
            EXPECT_TRUE(Door->ChunkScale[J].Equals(Scale, 1e-6)) << Case.Style << " " << J;
            if (bSlabs)
            {
                EXPECT_TRUE(Chunk->GetComponentScale().Equals(Scale, 1e-6)) << Case.Style << " " << J;
            }
        }
    }
}

// A kit door whose leaves all have fractured twins breaks into their pieces, one leaf or two; the
// others throw slabs.
TEST_F(FDoorKitTest, KitLeavesWithTwinsFractureOneLeafOrTwo)
{
    const struct
    {
        const char* Style;
        bool bLeafA;
        bool bLeafB;
    } Cases[] = {
        {"Door_Double", true, true}, {"Stairwell", true, false}, {"Door_Roller", true, false}, {"Gate", false, false}};
    double Y = 0.0;
    for (const auto& Case : Cases)
    {
        ARBLDoor* Door = Build(Case.Style, 170, 230, FVector(0.0, Y, 0.0));
        Y += 600.0;
        EXPECT_EQ(Door->BlastAssets[0] != nullptr, Case.bLeafA) << Case.Style;
        EXPECT_EQ(Door->BlastAssets[1] != nullptr, Case.bLeafB) << Case.Style;
        Door->Break(FVector(-1.0, 0.0, 0.0));
        EXPECT_EQ(Door->bBlastActive, Case.bLeafA) << Case.Style;
        EXPECT_EQ(Door->bChunksActive, !Case.bLeafA) << Case.Style;
        EXPECT_EQ(Door->BlastLeaves[0]->IsVisible(), Case.bLeafA) << Case.Style;
        EXPECT_EQ(Door->BlastLeaves[1]->IsVisible(), Case.bLeafB) << Case.Style;
    }
}

TEST_F(FDoorKitTest, InAWallFracturedPiecesStopGoingFurtherBackOrOut)
{
    ARBLDoor* Door = Build("door_double", 170, 230, FVector(0.0, 0.0, 0.0));
    Door->WallDepth = 40.f; // back plane at X -60, half opening 57
    Door->Break(FVector(-1.0, 0.0, 0.0));
    ASSERT_TRUE(Door->bBlastActive);
    UBlastMeshComponent* Blast = Door->BlastLeaves[0];
    ASSERT_GE(Blast->GetActorCount(), 1);
    FPhysicsBody Body(Blast, Blast->GetActorBody(Blast->GetActorIndices().front()));
    ASSERT_TRUE(Body.IsValid());
    const auto Drive = [&](const FVector& At, const FVector& Velocity)
    {
        Body.SetTransform(FTransform(At - (Body.GetCenterOfMass() - Body.GetTransform().GetLocation())));
        Body.SetLinearVelocity(Velocity);
        Door->DriveLeafBody(Body, 1.f, 1.f, FVector::ZeroVector);
        return Body.GetLinearVelocity();
    };
    // (Velocities go through the physics in single precision.) Behind the back plane: no further back, but free to come
    // forward and to move across.
    FVector V = Drive(FVector(-62.0, 0.0, 100.0), FVector(-50.0, 20.0, 5.0));
    EXPECT_NEAR(V.X, 0.0, 1e-3);
    EXPECT_NEAR(V.Y, 20.0, 1e-3);
    V = Drive(FVector(-70.0, 0.0, 100.0), FVector(50.0, 0.0, 0.0));
    EXPECT_NEAR(V.X, 50.0, 1e-3);
    // Outside the opening across: no further out on either side, back in is free.
    V = Drive(FVector(-10.0, 60.0, 100.0), FVector(0.0, 30.0, 0.0));
    EXPECT_NEAR(V.Y, 0.0, 1e-3);
    V = Drive(FVector(-10.0, -70.0, 100.0), FVector(0.0, -30.0, 0.0));
    EXPECT_NEAR(V.Y, 0.0, 1e-3);
    V = Drive(FVector(-10.0, 70.0, 100.0), FVector(0.0, -30.0, 0.0));
    EXPECT_NEAR(V.Y, -30.0, 1e-3);
    // Inside the limits nothing is held back; a door in no wall never holds anything.
    V = Drive(FVector(-30.0, 20.0, 100.0), FVector(-40.0, 40.0, 0.0));
    EXPECT_TRUE(V.Equals(FVector(-40.0, 40.0, 0.0), 1e-3));
    Door->WallDepth = 0.f;
    V = Drive(FVector(-70.0, 70.0, 100.0), FVector(-40.0, 40.0, 0.0));
    EXPECT_TRUE(V.Equals(FVector(-40.0, 40.0, 0.0), 1e-3));
}

class FBlockDoorsTest : public FDoorKitTest
{
protected:
    std::string GetCommandLine() const override { return "-RBLNoLogos -RBLBlockDoors"; }
};

TEST_F(FBlockDoorsTest, TheSwitchBuildsCubeDoorsWhateverTheKit)
{
    ARBLDoor* Door = Build("Door_Double");
    EXPECT_FALSE(Door->bUseKit);
    EXPECT_EQ(Count(*Door, PieceTag, true), 14);
}

// Fractured leaves freeze 3 s after the break once every piece moves slower than 12 cm/s (at full
// speed), and not before; a piece at 13 cm/s keeps them going.
TEST_F(FDoorKitTest, FracturedLeavesFreezeAfterThreeSecondsOnceStill)
{
    for (const double Speed : {11.0, 13.0})
    {
        ARBLDoor* Door = Build("door_double", 170, 230, FVector(0.0, 400.0 * Speed, 0.0));
        Door->Break(FVector(1.0, 0.0, 0.0));
        ASSERT_TRUE(Door->bBlastActive) << Speed;
        for (UBlastMeshComponent* Blast : Door->BlastLeaves)
        {
            for (const int32_t Actor : Blast->GetActorIndices())
            {
                FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
                Body.SetLinearVelocity(FVector(Speed, 0.0, 0.0));
            }
        }
        Run(*Door, 2.95f, 0.05f);
        EXPECT_TRUE(Door->bBlastActive) << Speed;
        Run(*Door, 0.1f, 0.05f);
        EXPECT_EQ(Door->bBlastActive, Speed > 12.0) << Speed;
    }
    // One piece still moving is enough, whichever it is.
    ARBLDoor* Door = Build("door_double", 170, 230, FVector(0.0, -1000.0, 0.0));
    Door->Break(FVector(1.0, 0.0, 0.0));
    ASSERT_TRUE(Door->bBlastActive);
    for (UBlastMeshComponent* Blast : Door->BlastLeaves)
    {
        for (const int32_t Actor : Blast->GetActorIndices())
        {
            FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
            Body.SetLinearVelocity(FVector::ZeroVector);
        }
    }
    UBlastMeshComponent* First = Door->BlastLeaves[0];
    FPhysicsBody Moving(First, First->GetActorBody(First->GetActorIndices().front()));
    Moving.SetLinearVelocity(FVector(0.0, 13.0, 0.0));
    Run(*Door, 3.5f, 0.05f);
    EXPECT_TRUE(Door->bBlastActive);
}

// Each fractured piece is kicked once, worked from its actor index n (n = index + 1000 x leaf):
// strength k = frac(0.618034 n) x 0.7 + 0.65 along the flattened hit (210) and away from the
// leaves' centre (110), 130 up, spinning by the parity of n and whether 3 divides it, all at the
// scene's pace; a piece driven at another pace keeps the scene's motion.
TEST_F(FDoorKitTest, EachFracturedPieceIsKickedByItsIndexAtTheScenesPace)
{
    for (const float Scale : {1.f, 0.5f})
    {
        URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = Scale;
        Game().Step(2);
        ARBLDoor* Door = Build("door_double", 170, 230, FVector(0.0, 1000.0 * Scale, 0.0), FRotator(0.0, 30.0, 0.0));
        const FVector Hit(0.6, -0.8, 0.7);
        Door->Break(Hit);
        ASSERT_TRUE(Door->bBlastActive) << Scale;
        const double S = Door->LeafTimeScale;
        ASSERT_NEAR(S, Scale, 1e-6);
        const FVector D = FVector(0.6, -0.8, 0.0);
        const FVector Center =
            (Door->LeafMeshes[0]->GetBounds().Origin + Door->LeafMeshes[1]->GetBounds().Origin) / 2.0;
        int32_t Pieces = 0;
        for (int32_t Leaf = 0; Leaf < 2; ++Leaf)
        {
            UBlastMeshComponent* Blast = Door->BlastLeaves[Leaf];
            EXPECT_FALSE(Blast->IsGravityEnabled());
            for (const int32_t Actor : Blast->GetActorIndices())
            {
                FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
                ASSERT_TRUE(Body.IsValid());
                const int32_t N = Actor + 1000 * Leaf;
                const float Golden = static_cast<float>(N) * 0.618034f;
                const double K = (Golden - std::floor(Golden)) * 0.7f + 0.65f;
                const FVector Away = (Body.GetCenterOfMass() - Center).GetSafeNormal();
                const FVector Linear = ((D * 210.0 + Away * 110.0) * K + FVector(0.0, 0.0, 130.0)) * S;
                const FVector Spin = FVector(N % 2 != 0 ? 3.84 : -3.84, 2.72 * K, N % 3 != 0 ? 4.96 : -4.96) * S;
                EXPECT_TRUE(Body.GetLinearVelocity().Equals(Linear, 1e-2)) << Scale << " " << N;
                EXPECT_TRUE(Body.GetAngularVelocityInRadians().Equals(Spin, 1e-4)) << Scale << " " << N;
                ++Pieces;
            }
        }
        EXPECT_GE(Pieces, 8) << Scale;
        // The scene slows to half: a piece's motion halves with it (the angular too); at the same pace
        // the spin is left alone.
        UBlastMeshComponent* Blast = Door->BlastLeaves[0];
        FPhysicsBody Body(Blast, Blast->GetActorBody(Blast->GetActorIndices().front()));
        Body.SetLinearVelocity(FVector(40.0, -20.0, 10.0));
        Body.SetAngularVelocityInRadians(FVector(2.0, 0.0, -4.0));
        EXPECT_TRUE(Door->DriveLeafBody(Body, 0.5f, 0.5f, FVector::ZeroVector));
        EXPECT_TRUE(Body.GetLinearVelocity().Equals(FVector(20.0, -10.0, 5.0), 1e-3));
        EXPECT_TRUE(Body.GetAngularVelocityInRadians().Equals(FVector(1.0, 0.0, -2.0), 1e-4));
        Body.SetAngularVelocityInRadians(FVector(2.0, 0.0, -4.0));
        Door->DriveLeafBody(Body, 1.00005f, 1.f, FVector::ZeroVector);
        EXPECT_TRUE(Body.GetAngularVelocityInRadians().Equals(FVector(2.0, 0.0, -4.0), 1e-6));
        Door->Destroy();
    }
}

TEST_F(FDoorKitTest, FracturedLeavesKeepThePaceOfTheSceneAndFreeze)
{
    URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 0.02f;
    Game().Step(2);
    ARBLDoor* Door = Build("door_double", 170, 230, FVector(0.0, 0.0, 0.0));
    Door->Break(FVector(1.0, 0.0, 0.0));
    ASSERT_TRUE(Door->bBlastActive);
    EXPECT_FLOAT_EQ(Door->LeafTimeScale, 0.02f);
    EXPECT_FALSE(Door->LeafMeshes[0]->IsVisible());
    for (int32_t I = 0; I < 2; ++I)
    {
        UBlastMeshComponent* Blast = Door->BlastLeaves[I];
        EXPECT_TRUE(Blast->IsVisible());
        ASSERT_GE(Blast->GetActorCount(), 4) << I;
        for (const int32_t Actor : Blast->GetActorIndices())
        {
            const FPhysicsBody Body(Blast, Blast->GetActorBody(Actor));
            // At 0.02 of full speed: at most 0.02 x (1.35 x 320 + 130) cm/s.
            EXPECT_LT(Body.GetLinearVelocity().Size(), 0.02 * (1.35 * 320.0 + 130.0) + 1e-3) << Actor;
        }
        EXPECT_FALSE(Blast->IsGravityEnabled());
    }
    // Frozen no later than 20 s of scene time after the break.
    Run(*Door, 19.5f, 0.5f);
    EXPECT_TRUE(Door->bBlastActive);
    EXPECT_TRUE(Door->IsActorTickEnabled()); // the panes' shards are long gone
    Run(*Door, 1.f, 0.5f);
    EXPECT_FALSE(Door->bBlastActive);
    EXPECT_FALSE(Door->IsActorTickEnabled());
    for (const int32_t Actor : Door->BlastLeaves[0]->GetActorIndices())
    {
        const FPhysicsBody Body(Door->BlastLeaves[0], Door->BlastLeaves[0]->GetActorBody(Actor));
        EXPECT_EQ(Body.GetLinearVelocity(), FVector::ZeroVector);
    }
    Door->ResetDoor();
    EXPECT_EQ(Door->BlastLeaves[0]->GetBlastMesh(), nullptr);
    EXPECT_FALSE(Door->BlastLeaves[0]->IsVisible());
    EXPECT_TRUE(Door->LeafMeshes[0]->IsVisible());
}
} // namespace
