#include "Support/HeadlessPictures.h"
#include "VehicleTestFixture.h"

#include "Cast/RBLVehicle.h"
#include "Player/RBLPlayerPawn.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLStatics.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "Render/RenderModule.h"
#include "Render/ScreenshotRequest.h"

#include "World/WorldModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace
{
// The three stand-in cars side on to the lead, 10 m ahead: a whole Sedan, a shot-up Suv (a window,
// a door and a tyre gone) and a wrecked Hatch a moment after its blast. The picture stays in the
// test's working folder for a person to look at.
using FVehiclePicture = THeadlessPictures<FVehicleTest, 960, 540>;

// Pixels of a column band that differ from the same band of the empty stage.
int32_t ChangedIn(const std::vector<FColor>& Empty, const std::vector<FColor>& Now, int Width, int Height, int X0,
                  int X1)
{
    int32_t Count = 0;
    for (int Y = 0; Y < Height; ++Y)
    {
        for (int X = X0; X < X1; ++X)
        {
            const FColor& A = Empty[Y * Width + X];
            const FColor& B = Now[Y * Width + X];
            Count += (std::abs(A.R - B.R) + std::abs(A.G - B.G) + std::abs(A.B - B.B)) > 30 ? 1 : 0;
        }
    }
    return Count;
}
} // namespace

TEST_F(FVehiclePicture, WholeShotUpAndWreckedCars)
{
    ASSERT_TRUE(bRendering) << NoRenderer();
    OpenStage();
    FTestCar Spec;
    Spec.bStartWhenHot = true;
    Spec.StartDelay = 100.f;
    Spec.Yaw = -90.f;
    Spec.Model = "Sedan";
    Spec.At = FVector(400.0, -560.0, 0.0);
    ARBLVehicle* Whole = SpawnCar(Spec);
    Spec.Model = "Suv";
    Spec.Paint = 1;
    Spec.At = FVector(400.0, 0.0, 0.0);
    ARBLVehicle* Shot = SpawnCar(Spec);
    Spec.Model = "Hatch";
    Spec.Paint = 5;
    Spec.At = FVector(400.0, 540.0, 0.0);
    ARBLVehicle* Wreck = SpawnCar(Spec);
    RollTake();
    RBLGetPlayerPawn(GetWorld())->SlateTime = -1.f; // the clapperboard down, as once the take is rolling

    int Width = 0;
    int Height = 0;
    std::vector<FColor> Empty;
    for (ARBLVehicle* Car : {Whole, Shot, Wreck})
    {
        Car->SetActorHiddenInGame(true);
    }
    const std::string Path = (std::filesystem::current_path() / "CarsWholeShotWrecked.png").string();
    FScreenshotRequest::RequestScreenshot(Path, true, false); // the empty stage, replaced below
    Game().Step(1);
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Empty, Width, Height));
    for (ARBLVehicle* Car : {Whole, Shot, Wreck})
    {
        Car->SetActorHiddenInGame(false);
    }

    const FTransform ShotT = Shot->GetActorTransform();
    Shot->ShatterPane(2, ShotT.TransformPosition(Shot->PaneCenters[2]), ShotT.TransformVector(FVector(0.0, 1.0, 0.0)),
                      true);
    Shot->BreakPanel(2, ShotT.TransformVector(FVector(0.0, 1.0, 0.0)), 1.f);
    Shot->BlowTyre(0);
    Wreck->Blast(Wreck->GetActorTransform().TransformPosition(FVector(60.0, -260.0, 30.0)));
    Game().StepSeconds(0.25);

    std::filesystem::remove(Path);
    FScreenshotRequest::RequestScreenshot(Path, true, false);
    Game().Step(1);
    ASSERT_TRUE(FScreenshotRequest::LastWriteSucceeded()) << FScreenshotRequest::GetLastWrittenPath();
    std::vector<FColor> Now;
    ASSERT_TRUE(FRenderModule::ReadGameViewPixels(Now, Width, Height));
    ASSERT_EQ(Now.size(), Empty.size());

    // Each car covers a good share of its third of the picture.
    const int Third = Width / 3;
    for (int Band = 0; Band < 3; ++Band)
    {
        EXPECT_GT(ChangedIn(Empty, Now, Width, Height, Band * Third, (Band + 1) * Third), Third * Height / 50)
            << "band " << Band;
    }
}
