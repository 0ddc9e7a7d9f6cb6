#include "VehicleTestFixture.h"

#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLProp.h"

#include "World/AssetRegistry.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
class FCarPathTest : public FVehicleTest
{
protected:
    void SetUp() override
    {
        FVehicleTest::SetUp();
        OpenStage();
    }

    // A crate of the given size (cm) standing on the floor at At, placed before the scene starts.
    ARBLProp* Crate(const FVector& At, const FVector& Size)
    {
        const FTransform Where(FRotator::ZeroRotator, At + FVector(0.0, 0.0, Size.Z / 2.0), Size / 100.0);
        ARBLProp* Prop = GetWorld()->SpawnActorDeferred<ARBLProp>(StaticClass<ARBLProp>(), Where);
        Prop->Mesh->SetStaticMesh(FAssetRegistry::Find<UStaticMesh>("/Engine/BasicShapes/Cube.Cube"));
        Prop->FinishSpawning(Where);
        return Prop;
    }

    ARBLBarrel* Barrel(const FVector& At)
    {
        ARBLBarrel* B = GetWorld()->SpawnActor<ARBLBarrel>(At, FRotator());
        B->bStartsCut = false;
        B->SetCut(false);
        return B;
    }
};

// What a car's probe meets: a heavy prop (60 cm tall and 100 cm across at least) grown by 30 cm
// across and 80 cm up and down stops it (2); a barrel within 150 cm of the probe, or 190 cm of the
// car, goes off (1); small, broken or cut props and blown barrels let it pass (0).
TEST_F(FCarPathTest, WhatTheProbeMeets)
{
    FTestCar Spec;
    Spec.At = FVector(-3000.0, -3000.0, 0.0);
    Spec.bStartWhenHot = true; // parked through the test
    Spec.StartDelay = 100.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    ARBLProp* Heavy = Crate(FVector(0, 0, 0), FVector(100, 100, 60));
    ARBLProp* Wide = Crate(FVector(1000, 0, 0), FVector(40, 100, 100));
    ARBLProp* Short = Crate(FVector(2000, 0, 0), FVector(200, 200, 59));
    ARBLProp* Narrow = Crate(FVector(3000, 0, 0), FVector(99, 99, 200));
    ARBLProp* Broken = Crate(FVector(-1000, 0, 0), FVector(120, 120, 120));
    ARBLProp* Cut = Crate(FVector(-2000, 0, 0), FVector(120, 120, 120));
    ARBLProp* OutOfPlay = Crate(FVector(-3000, 0, 0), FVector(120, 120, 120));
    ARBLBarrel* AsideBarrel = Barrel(FVector(-3000, 1000, 0));
    ARBLBarrel* Near = Barrel(FVector(0, 2000, 0));
    ARBLBarrel* Blown = Barrel(FVector(1500, 2000, 0));
    ARBLBarrel* ByTheCar = Barrel(FVector(-3000, 3000, 0));
    RollTake();
    Broken->Break(Broken->GetActorLocation(), FVector(1, 0, 0));
    ASSERT_TRUE(Broken->bBroken);
    Cut->SetCut(true);
    // Pieces of another setup wait hidden out of play.
    OutOfPlay->SetInPlay(false);
    AsideBarrel->SetInPlay(false);
    Blown->Explode();
    ASSERT_TRUE(Blown->bExploded);

    struct FCase
    {
        const char* Name;
        FVector Probe;
        uint8_t Answer;
    };
    // The heavy crate spans x and y -50..50 and z 0..60.
    const FCase Cases[] = {
        {"heavy: in front, inside", FVector(-79, 0, 30), 2},
        {"heavy: in front, outside", FVector(-81, 0, 30), 0},
        {"heavy: behind, inside", FVector(79, 0, 30), 2},
        {"heavy: behind, outside", FVector(81, 0, 30), 0},
        {"heavy: left, inside", FVector(0, -79, 30), 2},
        {"heavy: left, outside", FVector(0, -81, 30), 0},
        {"heavy: right, inside", FVector(0, 79, 30), 2},
        {"heavy: right, outside", FVector(0, 81, 30), 0},
        {"heavy: under, inside", FVector(0, 0, -79), 2},
        {"heavy: under, outside", FVector(0, 0, -81), 0},
        {"heavy: over, inside", FVector(0, 0, 139), 2},
        {"heavy: over, outside", FVector(0, 0, 141), 0},
        {"wide but thin", FVector(1000, 0, 50), 2},
        {"too short", FVector(2000, 0, 30), 0},
        {"too narrow", FVector(3000, 0, 100), 0},
        {"broken", FVector(-1000, 0, 60), 0},
        {"cut", FVector(-2000, 0, 60), 0},
        {"heavy, out of play", FVector(-3000, 0, 60), 0},
        {"a barrel out of play", FVector(-3000, 1000, 60), 0},
        {"blown barrel", FVector(1500, 2000, 60), 0},
        {"nothing", FVector(500, 1000, 60), 0},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        EXPECT_EQ(GameMode()->TestCarPath(Car, Case.Probe), Case.Answer);
    }
    EXPECT_FALSE(AsideBarrel->bExploded);
    (void)Heavy;
    (void)Wide;
    (void)Short;
    (void)Narrow;
    // Barrels: just outside 150 cm of the probe is passed, just inside goes off.
    EXPECT_EQ(GameMode()->TestCarPath(Car, Near->GetActorLocation() + FVector(151, 0, 0)), 0);
    EXPECT_FALSE(Near->bExploded);
    EXPECT_EQ(GameMode()->TestCarPath(Car, Near->GetActorLocation() + FVector(0, 149, 500)), 1) << "measured across";
    EXPECT_TRUE(Near->bExploded);
    // Within 190 cm of the car itself, wherever its probe is.
    ASSERT_FALSE(ByTheCar->bExploded);
    Car->SetActorLocation(ByTheCar->GetActorLocation() - FVector(191, 0, 0));
    EXPECT_EQ(GameMode()->TestCarPath(Car, FVector(500, -1000, 60)), 0);
    Car->SetActorLocation(ByTheCar->GetActorLocation() - FVector(189, 0, 0));
    EXPECT_EQ(GameMode()->TestCarPath(Car, FVector(500, -1000, 60)), 1);
    EXPECT_TRUE(ByTheCar->bExploded);
}

// A kit car driving at a heavy crate stops dead with its probe (30 cm ahead of the nose) at the
// crate's grown box, and the crash is heard from its nose; a plain car stops short the same way
// with its probe 240 cm ahead, quietly.
TEST_F(FCarPathTest, ACarStopsForAHeavyPropAheadWithItsCrash)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    Spec.bStopsForObstacles = true;
    ARBLVehicle* Car = SpawnCar(Spec);
    ARBLProp* Heavy = Crate(FVector(1500, 1500, 0), FVector(100, 200, 100));
    FTestCar PlainSpec = Spec;
    PlainSpec.Model = "";
    PlainSpec.At = FVector(0.0, -1500.0, 0.0);
    PlainSpec.Speed = 600.f;
    ARBLVehicle* Plain = SpawnCar(PlainSpec);
    Crate(FVector(1500, -1500, 0), FVector(100, 200, 100));
    RollTake();
    ASSERT_NE(Car->CrashSound, nullptr);
    const int32_t CrashesBefore = SoundsNoted(Car->CrashSound);
    Game().StepSeconds(3.0);
    EXPECT_TRUE(Car->bStopped);
    EXPECT_FLOAT_EQ(Car->CurrentSpeed, 0.f);
    EXPECT_FALSE(Car->bWrecked);
    EXPECT_FALSE(Heavy->bBroken);
    EXPECT_EQ(SoundsNoted(Car->CrashSound), CrashesBefore + 1);
    const double Probe = Car->GetActorLocation().X + Car->HalfLength + 30.0;
    const double Face = Heavy->GetEditBounds().Min.X - 30.0;
    EXPECT_GE(Probe, Face);
    EXPECT_LT(Probe - Face, 1000.0 / 60.0 + 1.0) << "within one frame's travel of the grown box";

    EXPECT_TRUE(Plain->bStopped);
    const double PlainProbe = Plain->GetActorLocation().X + 240.0;
    EXPECT_GE(PlainProbe, Face);
    EXPECT_LT(PlainProbe - Face, 600.0 / 60.0 + 1.0);
}

// A kit car driving at a barrel sets it off the frame its probe (30 cm ahead of the nose) comes
// within 150 cm of it, and is wrecked where it stands; a plain car sets one off with its probe
// 240 cm ahead and stops there.
TEST_F(FCarPathTest, ACarDrivingAtABarrelSetsItOffAndIsWrecked)
{
    struct FCase
    {
        const char* Name;
        const char* Model;
        double Y;
    };
    const FCase Cases[] = {{"kit car", "Sedan", 1500.0}, {"plain car", "", -1500.0}};
    ARBLVehicle* Cars[2] = {};
    ARBLBarrel* Barrels[2] = {};
    for (int32_t I = 0; I < 2; ++I)
    {
        FTestCar Spec;
        Spec.Model = Cases[I].Model;
        Spec.At = FVector(0.0, Cases[I].Y, 0.0);
        Spec.Speed = 600.f;
        Spec.bStopsForObstacles = true;
        Cars[I] = SpawnCar(Spec);
        Barrels[I] = Barrel(FVector(1500.0, Cases[I].Y, 0.0));
    }
    RollTake();
    double ProbeAtBlast[2] = {-1.0, -1.0};
    double RootAtBlast[2] = {};
    for (int32_t Frame = 0; Frame < 60 * 4; ++Frame)
    {
        const double Before[2] = {Cars[0]->GetActorLocation().X, Cars[1]->GetActorLocation().X};
        Game().Step(1);
        for (int32_t I = 0; I < 2; ++I)
        {
            if (ProbeAtBlast[I] < 0.0 && Barrels[I]->bExploded)
            {
                // The probe that met the barrel was the one of the frame's start.
                ProbeAtBlast[I] = Before[I] + (I == 0 ? Cars[I]->HalfLength + 30.0 : 240.0);
                RootAtBlast[I] = Before[I];
            }
        }
    }
    for (int32_t I = 0; I < 2; ++I)
    {
        SCOPED_TRACE(Cases[I].Name);
        ARBLVehicle* Car = Cars[I];
        ASSERT_TRUE(Barrels[I]->bExploded);
        const double Gap = 1500.0 - ProbeAtBlast[I];
        EXPECT_LT(Gap, 150.0);
        EXPECT_GE(Gap, 150.0 - 600.0 / 60.0 - 1.0) << "within a frame's travel of 150 cm";
        EXPECT_TRUE(Car->bStopped);
        EXPECT_NEAR(Car->GetActorLocation().X, RootAtBlast[I], 1e-6) << "it stops where its probe met the barrel";
        EXPECT_EQ(Car->bWrecked, Car->bKitBuilt);
    }
    EXPECT_TRUE(Cars[0]->bKitBuilt);
    EXPECT_EQ(Cars[0]->CurrentSpeed, 0.f);
    EXPECT_EQ(Cars[0]->CountBrokenPanels(), RBLCarPanelCount) << "the blast takes every panel";
}
} // namespace
