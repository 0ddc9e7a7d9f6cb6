#include "VehicleTestFixture.h"

#include "Cast/RBLCarKit.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <vector>

namespace
{
constexpr double Pi = 3.14159265358979323846;

FBox BoundsOf(const std::string& Path)
{
    const UStaticMesh* Mesh = FAssetRegistry::Find<UStaticMesh>(Path);
    return Mesh ? Mesh->GetBoundingBox() : FBox();
}

bool Answers(const UBoxComponent* Box)
{
    return Box->GetCollisionEnabledSetting() == ECollisionEnabled::QueryOnly;
}

class FVehicleKitTest : public FVehicleTest
{
protected:
    void SetUp() override
    {
        FVehicleTest::SetUp();
        OpenStage();
    }
};
} // namespace

TEST_F(FVehicleKitTest, StandInModelsHaveTheirPartsInTheCarsFrame)
{
    struct FModel
    {
        const char* Name;
        int32_t Panels;
        int32_t Panes;
    };
    for (const FModel& Model : {FModel{"Sedan", 8, 6}, FModel{"Suv", 8, 6}, FModel{"Hatch", 6, 6}})
    {
        const FBox Whole = BoundsOf(RBLCarAssets::WholeMesh(Model.Name));
        const FBox Body = BoundsOf(RBLCarAssets::BodyMesh(Model.Name));
        ASSERT_TRUE(Whole.IsValid() && Body.IsValid()) << Model.Name;
        EXPECT_NEAR(Body.Min.Z, 20.0, 12.0) << Model.Name; // a body on its wheels, origin on the ground
        int32_t Panels = 0;
        for (int32_t I = 0; I < RBLCarPanelCount; ++I)
        {
            const FBox Panel = BoundsOf(RBLCarAssets::PanelMesh(Model.Name, I));
            Panels += Panel.IsValid() ? 1 : 0;
            EXPECT_TRUE(!Panel.IsValid() || Whole.ExpandBy(1.0).IsInside(Panel)) << Model.Name << " panel " << I;
        }
        int32_t Panes = 0;
        for (int32_t I = 0; I < RBLCarPaneNames; ++I)
        {
            const FBox Pane = BoundsOf(RBLCarAssets::PaneMesh(Model.Name, I));
            Panes += Pane.IsValid() ? 1 : 0;
            EXPECT_TRUE(!Pane.IsValid() || Body.ExpandBy(1.0).IsInside(Pane)) << Model.Name << " pane " << I;
        }
        EXPECT_EQ(Panels, Model.Panels) << Model.Name;
        EXPECT_EQ(Panes, Model.Panes) << Model.Name;
        // Every seat lies inside the body, and the kit's wheels match the wheel mesh.
        for (int32_t Seat = 0; Seat < ARBLVehicle::GetSeatCount(Model.Name); ++Seat)
        {
            EXPECT_TRUE(Body.IsInside(ARBLVehicle::GetSeatLocation(Model.Name, Seat))) << Model.Name << Seat;
        }
        const FRBLCarKitEntry* Entry = RBLLoadCarKit(Model.Name);
        ASSERT_NE(Entry, nullptr) << Model.Name;
        EXPECT_NEAR(BoundsOf(RBLCarAssets::WheelMesh(Model.Name)).GetExtent().Z, Entry->WheelRadius, 0.5);
        EXPECT_DOUBLE_EQ(Entry->Wheels[0].Z, Entry->WheelRadius);
    }
    EXPECT_NE(RBLLoadCarKit("sedan"), nullptr); // the shipped kit, found without regard to case
    EXPECT_EQ(RBLLoadCarKit("Van"), nullptr);
}

TEST_F(FVehicleKitTest, BuildFromTheKitSizesTheParts)
{
    FTestCar Spec;
    Spec.Model = "Sedan";
    Spec.Paint = 2;
    ARBLVehicle* Car = SpawnCar(Spec);
    ASSERT_TRUE(Car && Car->bKitBuilt);
    EXPECT_EQ(Car->KitName, "Sedan");
    EXPECT_EQ(Car->PaneCount, 6);
    EXPECT_FLOAT_EQ(Car->HalfLength, 240.f);
    EXPECT_FLOAT_EQ(Car->WheelRadius, 35.f);
    EXPECT_EQ(Car->WheelBase[1], FVector(150.0, 84.0, 35.0)); // the kit's wheel, not the bounds' guess
    EXPECT_EQ(Car->PanelMaxHits, (std::array<int32_t, 8>{3, 3, 3, 3, 3, 2, 2, 2}));
    EXPECT_EQ(Car->PanelHits, Car->PanelMaxHits);

    // The whole car shows, painted; the parts wait hidden.
    EXPECT_TRUE(Car->Mesh->IsVisible());
    EXPECT_FALSE(Car->Shell->IsVisible());
    EXPECT_EQ(Car->Mesh->GetMaterial(0), FAssetRegistry::Find<UMaterialInterface>(RBLCarAssets::Paint(2)));
    EXPECT_EQ(Car->Hull->GetCollisionEnabledSetting(), ECollisionEnabled::NoCollision);
    for (int32_t I = 0; I < 4; ++I)
    {
        EXPECT_TRUE(Car->Wheels[I]->IsVisible());
        EXPECT_TRUE(Answers(Car->WheelBoxes[I]));
        EXPECT_TRUE(Answers(Car->BodyBoxes[I]));
    }

    // Panes in load order: windscreen and rear window across the car, side glass along it.
    EXPECT_EQ(Car->PanePanel, (std::array<int32_t, 8>{-1, -1, 0, 1, 2, 3, -1, -1}));
    EXPECT_EQ(Car->PaneYaw[0], 0.f);
    EXPECT_EQ(Car->PaneYaw[2], 90.f);
    EXPECT_EQ(Car->PaneSizes[2].X, 2.0);
    EXPECT_EQ(Car->PaneBoxes[2]->GetUnscaledBoxExtent().Y, 3.0); // a 2 cm pane gets a 6 cm box
    EXPECT_TRUE(Answers(Car->PaneBoxes[5]));
    EXPECT_FALSE(Answers(Car->PaneBoxes[6]));

    // A door's hit box stops under its window.
    const FBox Door = BoundsOf(RBLCarAssets::PanelMesh("Sedan", 0));
    const FBox Window = BoundsOf(RBLCarAssets::PaneMesh("Sedan", 2));
    const UBoxComponent* DoorBox = Car->PanelBoxes[0];
    EXPECT_GT(Door.Max.Z, Window.Min.Z + 20.0);
    EXPECT_NEAR(DoorBox->GetRelativeLocation().Z + DoorBox->GetUnscaledBoxExtent().Z, Window.Min.Z, 1e-6);

    // The doors, hood and trunk have fracture assets; the bumpers fly off whole.
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_EQ(Car->BlastAssets[I] != nullptr, I < 6) << I;
    }
}

// The boxes that take the lead's rounds, worked from the parts' bounds of each stand-in: a panel's at
// its bounds (a door's cut down to the bottom of its window), at least 4 cm half-wide; the body's four
// at the middle of their ranges from the body's bounds B, the doors, the hood and the windows (at
// least 4 cm, the roof's 3); a wheel's at its base, its radius by half the wheel's width + 2.
TEST_F(FVehicleKitTest, TheKitSizesEachHitBoxFromItsPart)
{
    constexpr int32_t DoorFL = 0;
    constexpr int32_t DoorRL = 2;
    constexpr int32_t Hood = 4;
    for (const char* Model : {"Sedan", "Suv", "Hatch"})
    {
        SCOPED_TRACE(Model);
        FTestCar Spec;
        Spec.Model = Model;
        Spec.At = FVector(0.0, 0.0, 0.0);
        ARBLVehicle* Car = SpawnCar(Spec);
        ASSERT_TRUE(Car->bKitBuilt);
        const FBox B = BoundsOf(RBLCarAssets::BodyMesh(Model));
        std::array<FBox, RBLCarPanelCount> Panel{};
        for (int32_t I = 0; I < RBLCarPanelCount; ++I)
        {
            Panel[I] = BoundsOf(RBLCarAssets::PanelMesh(Model, I));
        }
        // The glass: the lowest of a present panel's panes and the windscreen and rear window.
        double LowestGlass = B.Max.Z - 45.0;
        FBox Windscreen;
        FBox RearWindow;
        int32_t Slot = 0;
        for (int32_t Name = 0; Name < RBLCarPaneNames; ++Name)
        {
            const FBox P = BoundsOf(RBLCarAssets::PaneMesh(Model, Name));
            if (!P.IsValid())
            {
                continue;
            }
            const int32_t Owner = RBLCarPane(Name).Panel;
            if (Owner >= 0 && Panel[Owner].IsValid())
            {
                if (P.GetSize().X > P.GetSize().Y && P.Min.Z > Panel[Owner].Min.Z + 20.0)
                {
                    Panel[Owner].Max.Z = P.Min.Z;
                }
                LowestGlass = std::min(LowestGlass, P.Min.Z);
            }
            else if (Slot <= 1)
            {
                (Slot == 0 ? Windscreen : RearWindow) = P;
                LowestGlass = std::min(LowestGlass, P.Min.Z);
            }
            ++Slot;
        }
        const auto ExpectBox = [](const UBoxComponent* Box, const FVector& Center, const FVector& Extent)
        {
            EXPECT_TRUE(Box->GetRelativeLocation().Equals(Center, 1e-6))
                << Box->GetRelativeLocation().X << " " << Box->GetRelativeLocation().Y << " "
                << Box->GetRelativeLocation().Z;
            EXPECT_TRUE(Box->GetUnscaledBoxExtent().Equals(Extent, 1e-6))
                << Box->GetUnscaledBoxExtent().X << " " << Box->GetUnscaledBoxExtent().Y << " "
                << Box->GetUnscaledBoxExtent().Z;
            EXPECT_TRUE(Answers(Box));
        };
        for (int32_t I = 0; I < RBLCarPanelCount; ++I)
        {
            SCOPED_TRACE(testing::Message() << "panel " << I);
            if (Panel[I].IsValid())
            {
                const FVector Half = Panel[I].GetExtent();
                ExpectBox(Car->PanelBoxes[I], Panel[I].GetCenter(),
                          FVector(std::max(Half.X, 4.0), std::max(Half.Y, 4.0), std::max(Half.Z, 4.0)));
            }
        }
        const double WheelHalfWidth = BoundsOf(RBLCarAssets::WheelMesh(Model)).GetSize().Y * 0.5 + 2.0;
        for (int32_t I = 0; I < RBLCarWheelCount; ++I)
        {
            SCOPED_TRACE(testing::Message() << "wheel " << I);
            const double R = Car->WheelRadius;
            ExpectBox(Car->WheelBoxes[I], Car->WheelBase[I], FVector(R, WheelHalfWidth, R));
            EXPECT_EQ(Car->Wheels[I]->GetRelativeLocation(), Car->WheelBase[I]);
            EXPECT_NEAR(Car->Wheels[I]->GetRelativeRotation().Yaw, Car->WheelBase[I].Y > 0.0 ? 180.0 : 0.0, 1e-6)
                << "a right-hand wheel is turned round";
        }
        const double RearEnd = Panel[DoorRL].IsValid()   ? Panel[DoorRL].Min.X
                               : Panel[DoorFL].IsValid() ? Panel[DoorFL].Min.X
                                                         : 0.3 * B.Min.X;
        struct FRange
        {
            double X0, X1, Y, Z0, Z1, MinHalf;
        };
        const FRange Ranges[4] = {
            {B.Min.X + 20.0, B.Max.X - 20.0, B.Max.Y - 22.0, B.Min.Z, B.Min.Z + 28.0, 4.0},
            {Panel[DoorFL].IsValid() ? Panel[DoorFL].Max.X : 0.35 * B.Max.X, B.Max.X - 45.0, B.Max.Y - 6.0,
             B.Min.Z + 5.0, Panel[Hood].IsValid() ? Panel[Hood].Min.Z + 6.0 : B.Min.Z + 60.0, 4.0},
            {B.Min.X + 45.0, RearEnd, B.Max.Y - 6.0, B.Min.Z + 5.0, LowestGlass - 2.0, 4.0},
            {RearWindow.IsValid() ? RearWindow.GetCenter().X : 0.6 * B.Min.X,
             Windscreen.IsValid() ? Windscreen.Min.X + 10.0 : 0.15 * B.Max.X, B.Max.Y - 30.0, B.Max.Z - 7.0, B.Max.Z,
             3.0},
        };
        const char* Names[4] = {"floor", "front", "rear", "roof"};
        for (int32_t I = 0; I < 4; ++I)
        {
            SCOPED_TRACE(Names[I]);
            const FRange& R = Ranges[I];
            ExpectBox(Car->BodyBoxes[I], FVector((R.X0 + R.X1) * 0.5, 0.0, (R.Z0 + R.Z1) * 0.5),
                      FVector(std::max((R.X1 - R.X0) * 0.5, R.MinHalf), std::max(R.Y, R.MinHalf),
                              std::max((R.Z1 - R.Z0) * 0.5, R.MinHalf)));
        }
        // The shadow covers 1.25 times the car's length and 1.3 times its width.
        EXPECT_TRUE(
            Car->Shadow->GetRelativeScale3D().Equals(FVector(Car->HalfLength * 0.025, B.Max.Y * 0.026, 1.0), 1e-6));
    }
}

TEST_F(FVehicleKitTest, BadModelsStayPlainAndMissingPaintFallsBack)
{
    for (const char* Model : {"../Cars/SM_RBL_Car_Sedan", "Sedan.Sedan", "Van", ""})
    {
        FTestCar Spec;
        Spec.Model = Model;
        ARBLVehicle* Car = SpawnCar(Spec);
        ASSERT_NE(Car, nullptr);
        EXPECT_FALSE(Car->bKitBuilt) << Model;
        EXPECT_EQ(Car->Mesh->GetStaticMesh(), FAssetRegistry::Find<UStaticMesh>(RBLCarAssets::DefaultCarMesh));
        EXPECT_TRUE(Answers(Car->Hull));
        Car->Blast(FVector::ZeroVector);
        EXPECT_FALSE(Car->bWrecked);
        EXPECT_FALSE(Car->IsDisturbed());
    }
    FTestCar Odd;
    Odd.Model = "Suv";
    Odd.Paint = 99;
    ARBLVehicle* Car = SpawnCar(Odd);
    ASSERT_TRUE(Car->bKitBuilt);
    EXPECT_EQ(Car->PaintMaterial, FAssetRegistry::Find<UMaterialInterface>(RBLCarAssets::Paint(0)));
    EXPECT_EQ(Car->PaintIndex, 99);
}

TEST_F(FVehicleKitTest, SeatedRidersTakeTheNearestFreeSeats)
{
    // Five seated enemies beside a Sedan at (1000, 500) turned 90 degrees: four take seats by
    // proximity, the fifth keeps his place unseated and, sorted first, turns with the car.
    const FVector Car0(1000.0, 500.0, 0.0);
    const FTransform CarT(FRotator(0.0, 90.0, 0.0), Car0);
    ARBLEnemy* Riders[5] = {
        SpawnRider(CarT.TransformPosition(FVector(-90.0, 40.0, 0.0)), true, 10.f),   // nearest seat 2
        SpawnRider(CarT.TransformPosition(FVector(0.0, -30.0, 0.0)), true, 20.f),    // seat 0
        SpawnRider(CarT.TransformPosition(FVector(-5.0, 30.0, 0.0)), true, 30.f),    // seat 1
        SpawnRider(CarT.TransformPosition(FVector(-110.0, -30.0, 0.0)), true, 40.f), // seat 3
        SpawnRider(CarT.TransformPosition(FVector(60.0, 0.0, 0.0)), true, 50.f),     // no seat left
    };
    ARBLEnemy* Standing = SpawnRider(CarT.TransformPosition(FVector(0.0, 120.0, 0.0)), false);
    ARBLEnemy* Far = SpawnRider(CarT.TransformPosition(FVector(-340.0, 0.0, 0.0)), true);
    FTestCar Spec;
    Spec.At = Car0;
    Spec.Yaw = 90.f;
    ARBLVehicle* Car = SpawnCar(Spec);

    ASSERT_EQ(Car->Occupants.size(), 5u);
    EXPECT_EQ(Car->Occupants[0].Enemy.Get(), Riders[4]);
    EXPECT_EQ(Car->Occupants[0].Seat, -1);
    for (int32_t Seat = 0; Seat < 4; ++Seat)
    {
        EXPECT_EQ(Car->Occupants[Seat + 1].Seat, Seat);
    }
    EXPECT_EQ(Car->Occupants[1].Enemy.Get(), Riders[1]);
    EXPECT_EQ(Car->Occupants[2].Enemy.Get(), Riders[2]);
    EXPECT_EQ(Car->Occupants[3].Enemy.Get(), Riders[0]);
    EXPECT_EQ(Car->Occupants[4].Enemy.Get(), Riders[3]);
    (void)Standing;
    (void)Far;

    // Seated riders sit on their seat points; the first occupant faces along the car, the others
    // keep their own yaw.
    const FVector Seat2 = CarT.TransformPosition(FVector(-100.0, 38.0, 30.0));
    EXPECT_NEAR(FVector::Dist(Riders[0]->GetActorLocation(), Seat2), 0.0, 1e-6);
    Car->SetActorRotation(FRotator(0.0, 120.0, 0.0));
    Car->PlaceOccupants();
    EXPECT_NEAR(Riders[4]->GetActorRotation().Yaw, 50.0 + 30.0, 1e-4);
    EXPECT_NEAR(Riders[1]->GetActorRotation().Yaw, 20.0, 1e-4);
    const FTransform Turned(FRotator(0.0, 120.0, 0.0), Car0);
    EXPECT_NEAR(FVector::Dist(Riders[0]->GetActorLocation(), Turned.TransformPosition(FVector(-100.0, 38.0, 30.0))),
                0.0, 1e-6);
}

TEST_F(FVehicleKitTest, PlainCarTakesAnyoneNearKitCarOnlySeatedRiders)
{
    ARBLEnemy* Near = SpawnRider(FVector(0.0, 250.0, 0.0), false);
    SpawnRider(FVector(-270.0, 0.0, 0.0), false); // just out of the plain car's reach
    ARBLEnemy* Seated = SpawnRider(FVector(0.0, -320.0, 0.0), true);
    FTestCar Plain;
    Plain.Model.clear();
    ARBLVehicle* PlainCar = SpawnCar(Plain);
    FTestCar Kit;
    ARBLVehicle* KitCar = SpawnCar(Kit);
    ASSERT_EQ(PlainCar->Occupants.size(), 1u);
    EXPECT_EQ(PlainCar->Occupants[0].Enemy.Get(), Near);
    ASSERT_EQ(KitCar->Occupants.size(), 1u);
    EXPECT_EQ(KitCar->Occupants[0].Enemy.Get(), Seated);
    EXPECT_EQ(KitCar->Occupants[0].Seat, 0);
}

TEST_F(FVehicleKitTest, CircuitCarFollowsItsRouteAndLeansIntoBends)
{
    FTestCar Spec;
    Spec.At = FVector(500.0, 1500.0, 0.0);
    Spec.Yaw = 30.f;
    Spec.Speed = 900.f;
    Spec.Distance = 1000.f;
    Spec.CircuitWidth = 600.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();

    const FTransform Home(FRotator(0.0, 30.0, 0.0), Spec.At);
    bool bSqueal = false;
    float MostLean = 0.f;
    float MostSteer = 0.f;
    float RollStep = 0.f;
    float SteerStep = 0.f;
    for (int Frame = 0; Frame < 60 * 9; ++Frame)
    {
        const float Roll = Car->BodyRoll;
        const float Steer = Car->SteerAngle;
        Game().Step(1);
        RollStep = FMath::Max(RollStep, FMath::Abs(Car->BodyRoll - Roll));
        SteerStep = FMath::Max(SteerStep, FMath::Abs(Car->SteerAngle - Steer));
        FVector Local;
        float Yaw = 0.f;
        float Turning = 0.f;
        Car->GetRoutePoint(Car->Travelled, Local, Yaw, Turning);
        ASSERT_NEAR(FVector::Dist(Car->GetActorLocation(), Home.TransformPosition(Local)), 0.0, 1e-3) << Frame;
        ASSERT_NEAR(FRotator::NormalizeAxis(Car->GetActorRotation().Yaw - 30.0 - Yaw), 0.0, 1e-3) << Frame;
        ASSERT_LE(Car->CurrentSpeed, 900.f);
        if (Turning > 0.f && Car->SteerAngle < -29.f)
        {
            ASSERT_LE(Car->CurrentSpeed, 430.f + 1e-3f);
        }
        bSqueal = bSqueal || SoundsNoted(Car->TyreSound) > 0;
        MostLean = FMath::Max(MostLean, Car->BodyRoll);
        MostSteer = FMath::Min(MostSteer, Car->SteerAngle);
    }
    EXPECT_TRUE(bSqueal);
    EXPECT_FLOAT_EQ(MostSteer, -30.f);
    EXPECT_NEAR(MostLean, 3.2f, 0.01f); // 430 / 430 x 3.2 at the bend's speed
    EXPECT_NEAR(RollStep, 9.f / 60.f, 1e-4f);
    EXPECT_NEAR(SteerStep, 110.f / 60.f, 1e-3f);
    EXPECT_EQ(Car->LapsDone, 1); // 2000 + 600 pi cm in about 7.5 s
    // The shadow stays flat on the ground under the car.
    EXPECT_NEAR(Car->Shadow->GetComponentLocation().Z, 3.0, 1e-6);
    EXPECT_NEAR(Car->Shadow->GetComponentRotation().Roll, 0.0, 1e-6);
}

TEST_F(FVehicleKitTest, SecondCarQueuesAndADriverlessCarSkidsToAStop)
{
    // Two circuit cars on one route: the follower starts 1500 cm behind on the lead-in line, faster.
    const FVector Line(0.0, 1500.0, 0.0);
    const FVector Seat0 = ARBLVehicle::GetSeatLocation("Sedan", 0);
    const FVector Seat1 = ARBLVehicle::GetSeatLocation("Sedan", 1);
    ARBLEnemy* Driver = SpawnRider(Line + Seat0);
    ARBLEnemy* Passenger = SpawnRider(Line + Seat1);
    FTestCar Lead;
    Lead.At = Line;
    Lead.Speed = 300.f;
    Lead.Distance = 1200.f;
    Lead.CircuitWidth = 600.f;
    ARBLVehicle* Leader = SpawnCar(Lead);
    FTestCar Follow = Lead;
    Follow.At = Line - FVector(1500.0, 0.0, 0.0);
    Follow.Speed = 900.f;
    Follow.Distance = Lead.Distance + 1500.f;
    Follow.CircuitLeadIn = 1500.f;
    ARBLVehicle* Follower = SpawnCar(Follow);
    ASSERT_EQ(Leader->Occupants.size(), 2u);
    ASSERT_TRUE(Follower->Occupants.empty());
    RollTake();

    // The follower catches up, waits at speed 0 behind the leader and drives on as the gap opens.
    int32_t QueuedFrames = 0;
    bool bStoodStill = false;
    bool bMovedAgain = false;
    for (int Frame = 0; Frame < 60 * 4; ++Frame)
    {
        Game().Step(1);
        ASSERT_FALSE(Leader->bQueued);
        QueuedFrames += Follower->bQueued ? 1 : 0;
        bStoodStill = bStoodStill || (QueuedFrames > 0 && Follower->CurrentSpeed == 0.f);
        bMovedAgain = bMovedAgain || (bStoodStill && !Follower->bQueued && Follower->CurrentSpeed > 0.f);
        const double Gap = FVector::Dist2D(Leader->GetActorLocation(), Follower->GetActorLocation());
        ASSERT_GT(Gap, Leader->HalfLength + Follower->HalfLength) << Frame; // never drives into it
    }
    EXPECT_GT(QueuedFrames, 0);
    EXPECT_TRUE(bStoodStill);
    EXPECT_TRUE(bMovedAgain);

    // The lead shoots the leader's driver at speed, in through a side window: with the passenger
    // alive the car skids 38 degrees to the left and brakes to a stop; the follower queues behind the
    // wreck for good.
    ASSERT_GT(Leader->CurrentSpeed, 200.f);
    ASSERT_EQ(Leader->SkidState, 0);
    const FVector Head = Driver->GetHeadPoint();
    FireLeadRound(Head - Leader->GetActorRightVector() * 200.0 + FVector(0.0, 0.0, 100.0), Head, 2);
    Game().Step(1);
    ASSERT_FALSE(Driver->bAlive);
    EXPECT_EQ(Leader->CountShatteredPanes(), 1); // the round went in through a side window
    const double YawBefore = Leader->GetActorRotation().Yaw;
    const int32_t SqueaksBefore = SoundsNoted(Leader->TyreSound);
    const FVector SkidFrom = Leader->GetActorLocation();
    const float SkidSpeed = Leader->CurrentSpeed;
    Game().Step(1);
    EXPECT_EQ(Leader->SkidState, 1);
    EXPECT_TRUE(Leader->bStopped);
    EXPECT_TRUE(Leader->IsDisturbed());
    EXPECT_FLOAT_EQ(Leader->SkidTurnLeft, -38.f);
    EXPECT_EQ(SoundsNoted(Leader->TyreSound), SqueaksBefore + 1); // the skid's screech at over 150 cm/s
    Game().StepSeconds(2.0);
    EXPECT_EQ(Leader->SkidState, 2);
    EXPECT_EQ(Leader->CurrentSpeed, 0.f);
    EXPECT_NEAR(FRotator::NormalizeAxis(Leader->GetActorRotation().Yaw - YawBefore), -38.0, 1e-3);
    const FVector Rest = Leader->GetActorLocation();
    // It slid 0.85 of its braking distance at 1150 cm/s2 (less half a frame's travel).
    const double Slide = 0.85 * (SkidSpeed * SkidSpeed / 2300.0 - SkidSpeed / 120.0);
    EXPECT_NEAR(FVector::Dist2D(Rest, SkidFrom), Slide, 1.5);
    Game().StepSeconds(1.0);
    EXPECT_FALSE(Leader->IsDisturbed()); // at rest, and the window's glass has faded
    EXPECT_EQ(Leader->GetActorLocation(), Rest);
    EXPECT_TRUE(Follower->bQueued);
    EXPECT_EQ(Follower->CurrentSpeed, 0.f);
    (void)Passenger;
}

TEST_F(FVehicleKitTest, QueuesWhileItsProbeIsWithinTheOtherCarsLengthAnd140)
{
    // Parked cars ahead; followers behind them at centre gaps just inside and outside 240 + 130 + 240
    // + 140 cm (the follower's probe 370 cm ahead, within 380 cm of the parked car's root).
    FTestCar Parked;
    Parked.bStartWhenHot = true;
    Parked.StartDelay = 100.f;
    FTestCar Follower;
    const double Gaps[] = {749.0, 751.0};
    ARBLVehicle* Followers[2] = {};
    for (int32_t I = 0; I < 2; ++I)
    {
        Parked.At = FVector(0.0, 1500.0 - 3000.0 * I, 0.0);
        SpawnCar(Parked);
        Follower.At = Parked.At - FVector(Gaps[I], 0.0, 0.0);
        Followers[I] = SpawnCar(Follower);
    }
    RollTake();
    EXPECT_TRUE(Followers[0]->bQueued);
    EXPECT_EQ(Followers[0]->CurrentSpeed, 0.f);
    EXPECT_FALSE(Followers[1]->bQueued);
    EXPECT_GT(Followers[1]->CurrentSpeed, 0.f);
}

// Only a kit car in play holds up the queue: a plain car, a cut one or one of another setup (out of
// play) parked within the same 749 cm lets the follower drive on. Heading across the stage the
// probe leads the same 370 cm.
TEST_F(FVehicleKitTest, OnlyAKitCarInPlayHoldsUpTheQueue)
{
    struct FCase
    {
        const char* What;
        const char* Model;
        bool bCut;
        bool bInPlay;
        float Yaw;
        double Gap;
        bool bQueued;
    };
    const FCase Cases[] = {
        {"a kit car", "Sedan", false, true, 0.f, 749.0, true},
        {"a plain car", "", false, true, 0.f, 749.0, false},
        {"a cut kit car", "Sedan", true, true, 0.f, 749.0, false},
        {"a kit car out of play", "Sedan", false, false, 0.f, 749.0, false},
        {"across the stage, inside", "Sedan", false, true, 90.f, 749.0, true},
        {"across the stage, outside", "Sedan", false, true, 90.f, 751.0, false},
    };
    constexpr int32_t Count = static_cast<int32_t>(std::size(Cases));
    std::vector<ARBLVehicle*> Parked;
    std::vector<ARBLVehicle*> Followers;
    for (int32_t I = 0; I < Count; ++I)
    {
        const FCase& C = Cases[I];
        FTestCar Ahead;
        Ahead.Model = C.Model;
        Ahead.bStartWhenHot = true;
        Ahead.StartDelay = 100.f;
        Ahead.Yaw = C.Yaw;
        Ahead.At =
            C.Yaw == 0.f ? FVector(0.0, 3000.0 - 2000.0 * I, 0.0) : FVector(-3500.0 + 2000.0 * (I - 4), -3000.0, 0.0);
        Parked.push_back(SpawnCar(Ahead));
        FTestCar Follower;
        Follower.Yaw = C.Yaw;
        Follower.At = Ahead.At - (C.Yaw == 0.f ? FVector(C.Gap, 0.0, 0.0) : FVector(0.0, C.Gap, 0.0));
        Followers.push_back(SpawnCar(Follower));
    }
    for (int32_t I = 0; I < Count; ++I)
    {
        Parked[I]->SetCut(Cases[I].bCut);
        Parked[I]->SetInPlay(Cases[I].bInPlay);
    }
    RollTake();
    for (int32_t I = 0; I < Count; ++I)
    {
        SCOPED_TRACE(Cases[I].What);
        EXPECT_EQ(Followers[I]->bQueued, Cases[I].bQueued);
        EXPECT_EQ(Followers[I]->CurrentSpeed > 0.f, !Cases[I].bQueued);
    }
}

TEST_F(FVehicleKitTest, DriverlessCarTurnsHarderWithNobodyAliveAndStopsWhenSlow)
{
    const FVector At(0.0, 1500.0, 0.0);
    ARBLEnemy* Alone = SpawnRider(At + ARBLVehicle::GetSeatLocation("Sedan", 0));
    FTestCar Spec;
    Spec.At = At;
    ARBLVehicle* Car = SpawnCar(Spec);
    ARBLEnemy* Slow = SpawnRider(FVector(0.0, -1500.0, 0.0) + ARBLVehicle::GetSeatLocation("Hatch", 0));
    FTestCar SlowSpec;
    SlowSpec.Model = "Hatch";
    SlowSpec.At = FVector(0.0, -1500.0, 0.0);
    SlowSpec.Speed = 15.f;
    ARBLVehicle* Crawler = SpawnCar(SlowSpec);
    RollTake();
    Game().StepSeconds(1.0);
    Alone->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
    Slow->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
    Game().Step(1);
    EXPECT_FLOAT_EQ(Car->SkidTurnLeft, -55.f);
    EXPECT_EQ(Crawler->SkidState, 2);
    EXPECT_TRUE(Crawler->bStopped);
    EXPECT_FALSE(Crawler->IsDisturbed());
}

TEST_F(FVehicleKitTest, WaitsForTheTakeToGoHotThenItsDelay)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    Spec.bStartWhenHot = true;
    Spec.StartDelay = 2.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake(0.5f);
    Game().StepSeconds(1.0);
    EXPECT_EQ(Car->Travelled, 0.f);
    EXPECT_EQ(Car->StartWait, 0.f);
    GameMode()->NotifyActionStarted();
    Game().StepSeconds(3.9); // 1.95 s of scene time
    EXPECT_EQ(Car->Travelled, 0.f);
    Game().StepSeconds(0.3);
    EXPECT_GT(Car->Travelled, 0.f);
    EXPECT_NEAR(Car->StartWait, 2.1f, 0.02f);
}

TEST_F(FVehicleKitTest, StraightCarThatGetsThroughCutsTheTake)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    Spec.Distance = 800.f;
    Spec.bEscapeFails = true;
    ARBLVehicle* Car = SpawnCar(Spec);
    FTestCar Plain = Spec;
    Plain.Model.clear();
    Plain.At = FVector(0.0, -1500.0, 0.0);
    Plain.bEscapeFails = false;
    ARBLVehicle* PlainCar = SpawnCar(Plain);
    RollTake();
    Game().StepSeconds(0.5);
    EXPECT_EQ(GameMode()->TakeEndKind, 0);
    Game().StepSeconds(1.5);
    EXPECT_TRUE(Car->bStopped);
    EXPECT_EQ(Car->SkidState, 2);
    EXPECT_NEAR(Car->GetActorLocation().X, 800.0, 20.0);
    EXPECT_EQ(GameMode()->TakeEndKind, 2);
    EXPECT_EQ(GameMode()->CutLine, "The VIP's car got through");

    // The plain car ran straight along its home direction at its speed and stopped at its end.
    EXPECT_TRUE(PlainCar->bStopped);
    EXPECT_NEAR(PlainCar->GetActorLocation().X, 800.0, 20.0);
    EXPECT_EQ(PlainCar->GetActorLocation().Y, -1500.0);
}

TEST_F(FVehicleKitTest, CarsDoNothingOutsideLivePlayOrWhenCut)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    ARBLVehicle* Car = SpawnCar(Spec);
    Game().Step(30); // the slate: not live
    EXPECT_EQ(Car->Travelled, 0.f);
    RollTake();
    Car->SetCut(true);
    const float Before = Car->Travelled;
    Game().Step(30);
    EXPECT_EQ(Car->Travelled, Before);
    Car->SetCut(false);
    Game().Step(30);
    EXPECT_GT(Car->Travelled, 0.f);
}
