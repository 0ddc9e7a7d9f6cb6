#include "SetPieceFixture.h"

#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLDoor.h"
#include "SetPieces/RBLEdgeGlass.h"
#include "SetPieces/RBLEntrance.h"
#include "SetPieces/RBLProp.h"
#include "SetPieces/RBLShutDoor.h"

#include "World/ActorIterator.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr int Width = 1280;
constexpr int Height = 720;
constexpr float Fov = 60.f;
const FVector Eye(1800.0, 0.0, 150.0); // looking along -X
constexpr double Spacing = 230.0;

const char* const Styles[] = {"Door_Double", "Gate", "Window", "Stairwell", "Lift", "Door_Roller", "Ramp"};
constexpr int NumStyles = 7;

double SlotY(int Slot)
{
    return (Slot - 3.5) * Spacing;
}

// Where a world point falls in the picture (the camera looks along -X, its right is -Y).
void Project(const FVector& P, double& OutX, double& OutY)
{
    const double Focal = (Width / 2.0) / std::tan(Fov * 3.14159265358979 / 360.0);
    const double Depth = Eye.X - P.X;
    OutX = Width / 2.0 - (P.Y - Eye.Y) / Depth * Focal;
    OutY = Height / 2.0 - (P.Z - Eye.Z) / Depth * Focal;
}

// The share of pixels inside the world rectangle (Y0..Y1 across, Z0..Z1 up, at X) that differ from
// the empty stage's picture.
double Coverage(const std::vector<FColor>& Shown, const std::vector<FColor>& Empty, double X, double Y0, double Y1,
                double Z0, double Z1)
{
    double Xa, Ya, Xb, Yb;
    Project(FVector(X, Y0, Z1), Xa, Ya);
    Project(FVector(X, Y1, Z0), Xb, Yb);
    const int Left = std::clamp(static_cast<int>(std::min(Xa, Xb)), 0, Width - 1);
    const int Right = std::clamp(static_cast<int>(std::max(Xa, Xb)), 0, Width - 1);
    const int Top = std::clamp(static_cast<int>(std::min(Ya, Yb)), 0, Height - 1);
    const int Bottom = std::clamp(static_cast<int>(std::max(Ya, Yb)), 0, Height - 1);
    int Differ = 0;
    int Total = 0;
    for (int Row = Top; Row <= Bottom; ++Row)
    {
        for (int Col = Left; Col <= Right; ++Col)
        {
            const FColor& A = Shown[Row * Width + Col];
            const FColor& B = Empty[Row * Width + Col];
            const int D = std::max({std::abs(A.R - B.R), std::abs(A.G - B.G), std::abs(A.B - B.B)});
            Differ += D > 12 ? 1 : 0;
            ++Total;
        }
    }
    return Total > 0 ? static_cast<double>(Differ) / Total : 0.0;
}

using FDoorPictureTest = FSetPiecePictureTest;

TEST_F(FDoorPictureTest, ARowOfEveryDoorStyleAndAShatteringPane)
{
    // The doors stand in a row before a plastered wall, on stage boards.
    const std::string Set = "{\"class\": \"StaticMeshActor\", \"name\": \"Wall\", \"location\": [-400, 0, 250],"
                            " \"scale\": [0.2, 26, 5], \"components\": {\"StaticMeshComponent0\": {\"StaticMesh\":"
                            " \"/Engine/BasicShapes/Cube.Cube\", \"OverrideMaterials\":"
                            " [\"/Game/RBL/Materials/Stage/MI_RBL_StagePlaster.MI_RBL_StagePlaster\"]}}},"
                            "{\"class\": \"StaticMeshActor\", \"name\": \"Boards\", \"location\": [500, 0, 0.2],"
                            " \"scale\": [20, 26, 0.004], \"components\": {\"StaticMeshComponent0\": {\"StaticMesh\":"
                            " \"/Engine/BasicShapes/Cube.Cube\", \"OverrideMaterials\":"
                            " [\"/Game/RBL/Materials/Stage/MI_RBL_StageBoards.MI_RBL_StageBoards\"]}}},";
    OpenStage(false, Lights() + Set + "{\"class\": \"RBLProp\", \"name\": \"Pane\", \"location\": [0, " +
                         std::to_string(SlotY(7)) +
                         ", 100], \"scale\": [0.01, 1.2, 2.0], \"properties\": {\"Surface\": \"Glass\"},"
                         " \"components\": {\"Mesh\": {\"StaticMesh\": \"/Engine/BasicShapes/Cube.Cube\"}}},");
    URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 1.f;
    Game().Step(1);
    std::vector<ARBLDoor*> Doors;
    for (int Slot = 0; Slot < NumStyles; ++Slot)
    {
        ARBLDoor* Door = GetWorld()->SpawnActor<ARBLDoor>(FVector(0.0, SlotY(Slot), 0.0), FRotator::ZeroRotator);
        ASSERT_NE(Door, nullptr);
        Door->BuildFromKit(Styles[Slot], 170, 230, 20.f, 7919 + Slot);
        Doors.push_back(Door);
    }
    ARBLProp* Pane = nullptr;
    for (TActorIterator<ARBLProp> It(GetWorld()); It; ++It)
    {
        Pane = *It;
    }
    ASSERT_NE(Pane, nullptr);

    // The coverage compares the row with the empty stage, both without the wall (the shutter's steel
    // is close to the plaster's grey); the picture to look at has the wall.
    AActor* Wall = nullptr;
    for (TActorIterator<AActor> It(GetWorld()); It; ++It)
    {
        Wall = It->GetName() == "Wall" ? *It : Wall;
    }
    ASSERT_NE(Wall, nullptr);
    Wall->SetActorHiddenInGame(true);
    for (ARBLDoor* Door : Doors)
    {
        Door->SetActorHiddenInGame(true);
    }
    Pane->SetActorHiddenInGame(true);
    std::vector<FColor> Empty;
    ASSERT_TRUE(Capture(Eye, FRotator(0.0, 180.0, 0.0), Fov, Width, Height, Empty)) << NoRenderer();
    for (ARBLDoor* Door : Doors)
    {
        Door->SetActorHiddenInGame(false);
    }
    Pane->SetActorHiddenInGame(false);

    // The pane shatters towards the camera, and the double door loses one pane; 0.15 s on, the shards
    // are in the air.
    Pane->Break(FVector(0.0, SlotY(7), 140.0), FVector(1.0, 0.0, -0.2));
    Doors[0]->ShatterPane(1, Doors[0]->PaneSolids[1]->GetComponentLocation(), FVector(1.0, 0.0, 0.0), false);
    for (int Frame = 0; Frame < 9; ++Frame)
    {
        Game().Step(1);
    }
    ASSERT_GT(Pane->GlassShards->GetInstanceCount(), 0);
    std::vector<FColor> Shown;
    ASSERT_TRUE(Capture(Eye, FRotator(0.0, 180.0, 0.0), Fov, Width, Height, Shown));
    Wall->SetActorHiddenInGame(false);
    std::vector<FColor> Picture;
    ASSERT_TRUE(Capture(Eye, FRotator(0.0, 180.0, 0.0), Fov, Width, Height, Picture, "DoorRow.png"));

    // Every door fills its doorway (the arm only its bar at 96 cm); the pane's shards show.
    for (int Slot = 0; Slot < NumStyles; ++Slot)
    {
        const double Y = SlotY(Slot);
        const bool bArm = Slot == 6;
        const double Share = bArm ? Coverage(Shown, Empty, -20.0, Y - 78.0, Y + 78.0, 92.0, 100.0)
                                  : Coverage(Shown, Empty, -20.0, Y - 80.0, Y + 80.0, 10.0, 220.0);
        // Through the gate's bars the stage shows.
        const double Least = Slot == 1 ? 0.3 : 0.6;
        EXPECT_GT(Share, Least) << Styles[Slot];
    }
    const double Shards = Coverage(Shown, Empty, 0.0, SlotY(7) - 100.0, SlotY(7) + 100.0, 0.0, 220.0);
    EXPECT_GT(Shards, 0.01) << "the shards of the pane";
    EXPECT_LT(Shards, 0.9);
}
} // namespace

TEST_F(FDoorPictureTest, AnEntranceInTheEditViewShowsWhoIsDueLegiblyFromTheLead)
{
    OpenStage(false, Lights() + "{\"class\": \"StaticMeshActor\", \"name\": \"Wall\", \"location\": [-140, 0, 250],"
                                " \"scale\": [0.2, 12, 5], \"components\": {\"StaticMeshComponent0\": {\"StaticMesh\":"
                                " \"/Engine/BasicShapes/Cube.Cube\", \"OverrideMaterials\":"
                                " [\"/Game/RBL/Materials/Stage/MI_RBL_StagePlaster.MI_RBL_StagePlaster\"]}}},");
    Game().Step(1);
    // The doorway faces +X out of the wall; the lead's eye stands 9 m in front, a little to the side.
    ARBLEntrance* Way = GetWorld()->SpawnActor<ARBLEntrance>(FVector(0.0, 0.0, 0.0), FRotator::ZeroRotator);
    ASSERT_NE(Way, nullptr);
    Way->Kind = "Door_Double";
    Way->SetRecess(60, 0);
    Way->SetEditView(true);
    Way->SetIcons({0, 1, 2, 3, 4});
    Way->SetReadout("3 DUE\nIN 4 S");
    const FVector Eye(900.0, 250.0, 165.0);
    Way->SetViewPoint(Eye, 0.f);
    Way->SetEditView(true);
    const FVector Look = Way->GetPointAhead(0.f) + FVector(0.0, 0.0, 160.0) - Eye;
    std::vector<FColor> Pixels;
    ASSERT_TRUE(Capture(Eye, Look.Rotation(), 70.f, Width, Height, Pixels, "EntranceEdit.png")) << NoRenderer();
    // The readout's warm yellow, the glow's green and the icons' colours all show.
    int Yellow = 0;
    int Green = 0;
    int Blue = 0;
    for (const FColor& C : Pixels)
    {
        Yellow += C.R > 180 && C.G > 140 && C.B < 140 && C.R > C.B + 80 ? 1 : 0;
        Green += C.G > 200 && C.G > C.R + 60 && C.G > C.B + 40 ? 1 : 0;
        Blue += C.B > 200 && C.B > C.R + 100 && C.B > C.G + 60 ? 1 : 0;
    }
    EXPECT_GT(Yellow, 400) << "the readout";
    EXPECT_GT(Green, 300) << "the glow";
    EXPECT_GT(Blue, 50) << "the armoured arrival's icon";
    EXPECT_GT(Way->GetReadoutLegibility(), 20.f);
}

// A wall piece of plaster as a map actor: a box from (X0, Y0, Z0) to (X1, Y1, Z1).
std::string WallPiece(const std::string& Name, const FVector& Min, const FVector& Max)
{
    const FVector C = (Min + Max) / 2.0;
    const FVector S = (Max - Min) / 100.0;
    char Buffer[512];
    std::snprintf(Buffer, sizeof(Buffer),
                  "{\"class\": \"StaticMeshActor\", \"name\": \"%s\", \"location\": [%g, %g, %g],"
                  " \"scale\": [%g, %g, %g], \"components\": {\"StaticMeshComponent0\": {\"StaticMesh\":"
                  " \"/Engine/BasicShapes/Cube.Cube\", \"OverrideMaterials\":"
                  " [\"/Game/RBL/Materials/Stage/MI_RBL_StagePlaster.MI_RBL_StagePlaster\"]}}},",
                  Name.c_str(), C.X, C.Y, C.Z, S.X, S.Y, S.Z);
    return Buffer;
}

TEST_F(FDoorPictureTest, ShutDoorsStandInTheWallAndABrokenOneShowsItsDarkRecess)
{
    // Two openings 131 cm wide and 231 high in a 30 cm wall along Y, facing +X.
    std::string Set = WallPiece("WallLeft", FVector(-30.0, -800.0, 0.0), FVector(0.0, -266.0, 400.0)) +
                      WallPiece("WallMiddle", FVector(-30.0, -134.0, 0.0), FVector(0.0, 134.0, 400.0)) +
                      WallPiece("WallRight", FVector(-30.0, 266.0, 0.0), FVector(0.0, 800.0, 400.0)) +
                      WallPiece("WallTop", FVector(-30.0, -800.0, 231.0), FVector(0.0, 800.0, 400.0));
    Set += "{\"class\": \"RBLShutDoor\", \"name\": \"Shut_Whole\", \"location\": [0, -200, 0],"
           " \"properties\": {\"Kind\": \"Door_Double\", \"Width\": 112, \"Height\": 222}},"
           "{\"class\": \"RBLShutDoor\", \"name\": \"Shut_Broken\", \"location\": [0, 200, 0],"
           " \"properties\": {\"Kind\": \"Stairwell\", \"Width\": 112, \"Height\": 222}},";
    OpenStage(false, Lights() + Set);
    URBLTimeSubsystem::Get(GetWorld())->ForcedTimeScale = 1.f;
    Game().Step(1);
    ARBLShutDoor* Broken = nullptr;
    for (TActorIterator<ARBLShutDoor> It(GetWorld()); It; ++It)
    {
        Broken = It->GetName() == "Shut_Broken" ? *It : Broken;
    }
    ASSERT_NE(Broken, nullptr);
    ASSERT_NE(Broken->Door, nullptr);
    Broken->Door->Break(FVector(-1.0, 0.0, 0.0));
    Game().StepSeconds(4.0);
    std::vector<FColor> Pixels;
    const FVector At(650.0, -150.0, 170.0);
    ASSERT_TRUE(Capture(At, (FVector(0.0, 0.0, 110.0) - At).Rotation(), 60.f, Width, Height, Pixels, "ShutDoors.png"))
        << NoRenderer();
    // Through the broken doorway the recess is dark: the middle of its opening is darker than the
    // plaster beside it.
    const auto Luma = [&](const FVector& P)
    {
        const double Focal = (Width / 2.0) / std::tan(60.0 * 3.14159265358979 / 360.0);
        const FVector D = P - At;
        const FQuat View((FVector(0.0, 0.0, 110.0) - At).Rotation());
        const FVector L = View.UnrotateVector(D);
        const int X = static_cast<int>(Width / 2.0 + L.Y / L.X * Focal);
        const int Y = static_cast<int>(Height / 2.0 - L.Z / L.X * Focal);
        const FColor& C = Pixels[std::clamp(Y, 0, Height - 1) * Width + std::clamp(X, 0, Width - 1)];
        return 0.3 * C.R + 0.59 * C.G + 0.11 * C.B;
    };
    EXPECT_LT(Luma(FVector(-40.0, 200.0, 150.0)) + 30.0, Luma(FVector(0.0, 0.0, 150.0)));
}
