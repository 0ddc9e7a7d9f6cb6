#include "VehicleTestFixture.h"

#include "Cast/RBLEnemy.h"
#include "Cast/RBLReactionMesh.h"
#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"

#include "World/BoxComponent.h"
#include "World/PhysicsTypes.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <tuple>

namespace
{
class FVehicleRules : public FVehicleTest
{
protected:
    void SetUp() override
    {
        FVehicleTest::SetUp();
        OpenStage();
    }

    // Steps until the car's route point is on a bend, at most MaxSeconds.
    bool StepUntilOnABend(ARBLVehicle& Car, double MaxSeconds)
    {
        for (int32_t Frame = 0; Frame < MaxSeconds * 60.0; ++Frame)
        {
            FVector Local;
            float Yaw = 0.f;
            float Turning = 0.f;
            Car.GetRoutePoint(Car.Travelled, Local, Yaw, Turning);
            if (Turning > 0.f)
            {
                return true;
            }
            Game().Step(1);
        }
        return false;
    }

    // A sedan at Speed with one rider at the wheel, half a second into a rolling take.
    ARBLVehicle* DrivenSedan(float Speed, ARBLEnemy*& OutDriver)
    {
        const FVector CarAt(0.0, 1500.0, 0.0);
        OutDriver = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 0));
        FTestCar Spec;
        Spec.At = CarAt;
        Spec.Speed = Speed;
        ARBLVehicle* Car = SpawnCar(Spec);
        RollTake();
        Game().StepSeconds(0.5);
        return Car;
    }
};

// A plain car stops rounds with one box, 430 x 172 x 68 cm on its wheels (46 cm up): a round
// aimed straight down just inside its edges meets its roof at 80 cm, just outside it the floor.
TEST_F(FVehicleRules, APlainCarsHullIsTheBoxThatStopsRounds)
{
    FTestCar Spec;
    Spec.Model.clear();
    Spec.At = FVector(0.0, 1500.0, 0.0);
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    ASSERT_FALSE(Car->bKitBuilt);
    struct FCase
    {
        double X;
        double Y;
        bool bHull;
    };
    const FCase Cases[] = {
        {0, 0, true},  {213, 0, true}, {217, 0, false}, {-213, 0, true}, {-217, 0, false},
        {0, 84, true}, {0, 88, false}, {0, -84, true},  {0, -88, false},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.X << ", " << C.Y);
        const FVector Above = Spec.At + FVector(C.X, C.Y, 300.0);
        FHitResult Hit;
        const bool bHit = GetWorld()->LineTraceSingleByChannel(Hit, Above, Above - FVector(0, 0, 400), ECC_Visibility,
                                                               FCollisionQueryParams());
        ASSERT_TRUE(bHit);
        EXPECT_EQ(Hit.Actor.Get() == Car, C.bHull);
        EXPECT_NEAR(Hit.ImpactPoint.Z, C.bHull ? 80.0 : 0.0, 0.5);
    }
}
} // namespace

namespace
{
// A seated rider whose feet (92 cm under his root) are on the seat, or at most 1 cm below it,
// keeps his height; one lower down is lifted by the seat's height.
TEST_F(FVehicleRules, ARiderBelowHisSeatIsLiftedOntoIt)
{
    const FVector Seat = ARBLVehicle::GetSeatLocation("Sedan", 0);
    ASSERT_GT(Seat.Z, 10.0);
    const double Heights[] = {Seat.Z + 92.0, Seat.Z + 91.1, Seat.Z + 90.9};
    const bool bLifted[] = {false, false, true};
    ARBLEnemy* Riders[3] = {};
    for (int32_t I = 0; I < 3; ++I)
    {
        const FVector CarAt(0.0, 1500.0 - 1000.0 * I, 0.0);
        Riders[I] = SpawnRider(CarAt + FVector(Seat.X, Seat.Y, Heights[I]));
        FTestCar Spec;
        Spec.At = CarAt;
        ARBLVehicle* Car = SpawnCar(Spec);
        ASSERT_EQ(Car->Occupants.size(), 1u);
    }
    for (int32_t I = 0; I < 3; ++I)
    {
        EXPECT_NEAR(Riders[I]->GetActorLocation().Z, Heights[I] + (bLifted[I] ? Seat.Z : 0.0), 1e-6) << I;
    }
}
} // namespace

namespace
{
// Riders ride with the car; one cut from the scene stays where he was.
TEST_F(FVehicleRules, ACutRiderStaysBehind)
{
    const FVector CarAt(0.0, 1500.0, 0.0);
    ARBLEnemy* Driver = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 0));
    ARBLEnemy* Passenger = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 1));
    FTestCar Spec;
    Spec.At = CarAt;
    Spec.Speed = 300.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    ASSERT_EQ(Car->Occupants.size(), 2u);
    RollTake();
    Driver->SetCut(true);
    const FVector Left = Driver->GetActorLocation();
    const FVector From = Passenger->GetActorLocation();
    Game().StepSeconds(0.5);
    ASSERT_GT(Car->Travelled, 50.f);
    EXPECT_EQ(Driver->GetActorLocation(), Left);
    EXPECT_NEAR(Passenger->GetActorLocation().X - From.X, Car->GetActorLocation().X - CarAt.X, 1.0);
}
} // namespace

namespace
{
// Cars drive in ACTION and in PRACTICE, and while a take plays back; not otherwise.
TEST_F(FVehicleRules, WhenCarsDrive)
{
    FTestCar Kit;
    Kit.At = FVector(0.0, 1500.0, 0.0);
    ARBLVehicle* KitCar = SpawnCar(Kit);
    FTestCar Plain;
    Plain.Model.clear();
    Plain.At = FVector(0.0, -1500.0, 0.0);
    ARBLVehicle* PlainCar = SpawnCar(Plain);
    RollTake();
    const std::tuple<const char*, ERBLPhase, bool, bool> Cases[] = {
        {"action", ERBLPhase::Action, false, true},
        {"practice", ERBLPhase::Practice, false, true},
        {"wrapped", ERBLPhase::Wrapped, false, false},
        {"wrapped, playing back", ERBLPhase::Wrapped, true, true},
    };
    for (const auto& [Name, Phase, bPlayback, bDrives] : Cases)
    {
        SCOPED_TRACE(Name);
        GameMode()->Phase = Phase;
        GameMode()->bPlaybackOn = bPlayback;
        const float KitBefore = KitCar->Travelled;
        const float PlainBefore = PlainCar->Travelled;
        KitCar->Tick(0.02f);
        PlainCar->Tick(0.02f);
        EXPECT_EQ(KitCar->Travelled > KitBefore, bDrives);
        EXPECT_EQ(PlainCar->Travelled > PlainBefore, bDrives);
    }
}

// A plain car turns every rider with it; a kit-built car only the first (the others keep their yaw).
TEST_F(FVehicleRules, APlainCarTurnsAllItsRiders)
{
    ARBLEnemy* A = SpawnRider(FVector(0.0, 60.0, 0.0), false, 10.f);
    ARBLEnemy* B = SpawnRider(FVector(0.0, -60.0, 0.0), false, 20.f);
    FTestCar Plain;
    Plain.Model.clear();
    ARBLVehicle* Car = SpawnCar(Plain);
    ASSERT_EQ(Car->Occupants.size(), 2u);
    Car->SetActorRotation(FRotator(0.0, 30.0, 0.0));
    Car->PlaceOccupants();
    EXPECT_NEAR(A->GetActorRotation().Yaw, 40.0, 1e-4);
    EXPECT_NEAR(B->GetActorRotation().Yaw, 50.0, 1e-4);
}
} // namespace

namespace
{
class FVehicleDamageRules : public FVehicleRules
{
protected:
    // A kit-built Sedan that waits, parked, for the whole take.
    ARBLVehicle* Parked()
    {
        FTestCar Spec;
        Spec.At = FVector(0.0, 1500.0, 0.0);
        Spec.bStartWhenHot = true;
        Spec.StartDelay = 100.f;
        ARBLVehicle* Car = SpawnCar(Spec);
        RollTake();
        return Car;
    }

    static FHitResult HitOn(UPrimitiveComponent* Box)
    {
        FHitResult Hit;
        Hit.bBlockingHit = true;
        Hit.Component = Box;
        Hit.ImpactPoint = Box->GetComponentLocation();
        return Hit;
    }
};

// Every panel breaks on the lead's round that takes its last hit point, and not one round sooner.
TEST_F(FVehicleDamageRules, EachPanelBreaksOnTheRoundThatTakesItsLastPoint)
{
    ARBLVehicle* Car = Parked();
    int32_t Present = 0;
    for (int32_t Panel = 0; Panel < RBLCarPanelCount; ++Panel)
    {
        SCOPED_TRACE(Panel);
        const int32_t Hits = Car->PanelMaxHits[Panel];
        if (Hits <= 0)
        {
            continue;
        }
        ++Present;
        for (int32_t Shot = 1; Shot < Hits; ++Shot)
        {
            Car->TakeProjectileHit(HitOn(Car->PanelBoxes[Panel]), FVector(1, 0, 0), 1, true);
        }
        EXPECT_FALSE(Car->PanelBroken[Panel]);
        EXPECT_EQ(Car->PanelHits[Panel], 1);
        Car->TakeProjectileHit(HitOn(Car->PanelBoxes[Panel]), FVector(1, 0, 0), 1, true);
        EXPECT_TRUE(Car->PanelBroken[Panel]);
    }
    EXPECT_EQ(Present, 8) << "a Sedan has every panel";
}

// What takes no damage: an enemy's round, a plain car, a wrecked car.
TEST_F(FVehicleDamageRules, RoundsThatDoNothing)
{
    ARBLVehicle* Car = Parked();
    Car->TakeProjectileHit(HitOn(Car->PanelBoxes[4]), FVector(1, 0, 0), 5, false);
    Car->TakeProjectileHit(HitOn(Car->WheelBoxes[0]), FVector(1, 0, 0), 5, false);
    EXPECT_EQ(Car->PanelHits, Car->PanelMaxHits) << "an enemy's round";
    EXPECT_FALSE(Car->TyreOut[0]);

    Car->Blast(Car->GetActorLocation() + FVector(0.0, -300.0, 50.0));
    ASSERT_TRUE(Car->bWrecked);
    Car->TakeProjectileHit(HitOn(Car->WheelBoxes[0]), FVector(1, 0, 0), 5, true);
    EXPECT_FALSE(Car->TyreOut[0]) << "a wreck";

    FTestCar Spec;
    Spec.Model.clear();
    Spec.At = FVector(0.0, -1500.0, 0.0);
    ARBLVehicle* Plain = SpawnCar(Spec);
    const auto Hits = Plain->PanelHits;
    Plain->TakeProjectileHit(HitOn(Plain->PanelBoxes[4]), FVector(1, 0, 0), 5, true);
    Plain->TakeProjectileHit(HitOn(Plain->WheelBoxes[0]), FVector(1, 0, 0), 5, true);
    EXPECT_EQ(Plain->PanelHits, Hits) << "a plain car";
    EXPECT_FALSE(Plain->TyreOut[0]);
    Plain->BreakPanel(4, FVector(1, 0, 0), 1.f);
    EXPECT_EQ(Plain->CountBrokenPanels(), 0);
}

// A panel without a fracture asset flies off whole: (90 x push + 210 x outward) x strength + 230
// up, strength 2.1 in a blast, 1 for the lead's round; then it falls at 980 cm/s2.
TEST_F(FVehicleDamageRules, AWholePanelFliesByItsStrengthAndFalls)
{
    ARBLVehicle* Car = Parked();
    const FVector Root = Car->GetActorLocation();
    const auto Expected = [&](int32_t Panel, const FVector& Push, double Strength)
    {
        const FVector Out = (Car->FlyingPanels[Panel].Position - Root).GetSafeNormal2D();
        return (Push * 90.0 + Out * 210.0) * Strength + FVector(0.0, 0.0, 230.0);
    };
    // The lead's round breaks the front bumper (its last point).
    const int32_t Front = 6;
    ASSERT_TRUE(Car->BlastAssets[Front] == nullptr);
    Car->PanelHits[Front] = 1;
    Car->TakeProjectileHit(HitOn(Car->PanelBoxes[Front]), FVector(-2, 0, 0), 1, true);
    ASSERT_TRUE(Car->FlyingPanels[Front].bFlying);
    EXPECT_TRUE(Car->FlyingPanels[Front].Velocity.Equals(Expected(Front, FVector(-1, 0, 0), 1.0), 1e-3));
    EXPECT_EQ(Car->FlyingPanels[Front].AngularVelocity, FVector(1.3, -2.1, 0.9)) << "even panels spin the other way";
    // A blast breaks the rear one.
    const int32_t Rear = 7;
    ASSERT_TRUE(Car->BlastAssets[Rear] == nullptr);
    const FVector Origin = Root + FVector(-400.0, -100.0, 50.0);
    Car->Blast(Origin);
    const FRBLFlyingPanel& Panel = Car->FlyingPanels[Rear];
    ASSERT_TRUE(Panel.bFlying);
    const FVector Push = (Panel.Position - Origin).GetSafeNormal();
    EXPECT_TRUE(Panel.Velocity.Equals(Expected(Rear, Push, 2.1), 1e-3));
    const FVector Velocity = Panel.Velocity;
    const FVector Position = Panel.Position;
    Car->UpdateWreckage(0.1f);
    EXPECT_NEAR(Panel.Velocity.Z, Velocity.Z - 98.0, 1e-3);
    EXPECT_TRUE(Panel.Position.Equals(Position + FVector(Velocity.X, Velocity.Y, Velocity.Z - 98.0) * 0.1, 1e-3));
    // Over the top of its flight it flies on; it lands only on the floor, 14 cm above the car's home.
    while (Panel.Velocity.Z >= 0.0)
    {
        Car->UpdateWreckage(1.f / 60.f);
    }
    Car->UpdateWreckage(1.f / 60.f);
    ASSERT_GT(Panel.Position.Z, Root.Z + 30.0);
    EXPECT_TRUE(Panel.bFlying) << "falling, not landed";
    for (int32_t Frame = 0; Frame < 600 && Panel.bFlying; ++Frame)
    {
        Car->UpdateWreckage(1.f / 60.f);
    }
    EXPECT_FALSE(Panel.bFlying);
    EXPECT_NEAR(Panel.Position.Z, Root.Z + 14.0, 1e-6);
}
} // namespace

namespace
{
// A pane shatters once; a pane number past the car's panes is nothing.
TEST_F(FVehicleDamageRules, APaneShattersOnce)
{
    ARBLVehicle* Car = Parked();
    const FVector Point = Car->GetActorLocation() + FVector(0.0, 0.0, 120.0);
    for (const int32_t Pane : {-1, Car->PaneCount})
    {
        Car->ShatterPane(Pane, Point, FVector(1, 0, 0), true);
    }
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 0);
    EXPECT_EQ(Car->CountShatteredPanes(), 0);
    Car->ShatterPane(0, Point, FVector(1, 0, 0), true);
    Car->ShatterPane(0, Point, FVector(1, 0, 0), true);
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 1);
    EXPECT_EQ(Car->CountShatteredPanes(), 1);
    Car->ShatterPane(Car->PaneCount - 1, Point, FVector(1, 0, 0), false);
    EXPECT_EQ(Car->CountShatteredPanes(), 2) << "the last pane is a pane";
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 1) << "quietly";
    // Panel numbers past the car's panels break nothing.
    for (const int32_t Panel : {-1, RBLCarPanelCount})
    {
        Car->BreakPanel(Panel, FVector(1, 0, 0), 1.f);
    }
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 0);
}
} // namespace

namespace
{
// A blown tyre on a car faster than 20 cm/s starts a skid toward it (48 degrees front, 75 rear);
// at 20 cm/s or less the car just stops. A tyre blows once; wheel numbers past four are nothing.
TEST_F(FVehicleDamageRules, ABlownTyreSkidsOnlyAbove20)
{
    struct FCase
    {
        int32_t Wheel;
        float Speed;
        bool bSkids;
    };
    const FCase Cases[] = {{0, 21.f, true}, {0, 19.f, false}, {3, 21.f, true}, {3, 19.f, false}};
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(testing::Message() << C.Wheel << " at " << C.Speed);
        OpenStage();
        ARBLVehicle* Car = Parked();
        Car->CurrentSpeed = C.Speed;
        Car->BlowTyre(C.Wheel);
        const double Side = Car->WheelBase[C.Wheel].Y > 0.0 ? 1.0 : -1.0;
        EXPECT_EQ(Car->SkidState, C.bSkids ? 1 : 2);
        EXPECT_TRUE(Car->bStopped);
        EXPECT_FLOAT_EQ(Car->SkidTurnLeft, C.bSkids ? (C.Wheel < 2 ? 48.0 : 75.0) * Side : 0.0);
    }
    OpenStage();
    ARBLVehicle* Car = Parked();
    for (const int32_t Wheel : {-1, RBLCarWheelCount})
    {
        Car->BlowTyre(Wheel);
    }
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 0);
    EXPECT_FLOAT_EQ(Car->TyreLean, 0.f);
    Car->BlowTyre(1);
    Car->BlowTyre(1);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 1);
    EXPECT_FLOAT_EQ(std::abs(Car->TyreLean), 1.6f);
}
} // namespace

namespace
{
// A blast at a car kills its live riders as a blast of factor 1 would (300 along, 120 up at the
// pelvis, per unit of the physics scale); a car cut from the scene takes no blast.
TEST_F(FVehicleDamageRules, ABlastKillsTheRidersAtFullStrength)
{
    const FVector CarAt(0.0, 1500.0, 0.0);
    ARBLEnemy* Rider = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 0));
    ARBLVehicle* Car = Parked();
    ASSERT_EQ(Car->Occupants.size(), 1u);
    const FVector Origin = CarAt + FVector(0.0, -400.0, 50.0);
    Car->Blast(Origin);
    ASSERT_FALSE(Rider->bAlive);
    const FVector D = (Rider->GetActorLocation() - Origin).GetSafeNormal2D();
    const FVector V = Rider->Body->GetPhysicsLinearVelocity("pelvis") / Time()->PhysicsScale;
    EXPECT_TRUE(V.Equals(D * 150.0 + FVector(0.0, 0.0, 120.0), 0.05)) << V.X << " " << V.Y << " " << V.Z;

    // Only live riders still in the scene take it: a dead one's body keeps its motion, a cut one lives.
    OpenStage();
    ARBLEnemy* Dead = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 0));
    ARBLEnemy* Gone = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", 1));
    ARBLVehicle* Carrier = Parked();
    ASSERT_EQ(Carrier->Occupants.size(), 2u);
    Dead->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
    Gone->SetCut(true);
    const FVector DeadBefore = Dead->Body->GetPhysicsLinearVelocity("pelvis");
    Carrier->Blast(Origin);
    ASSERT_TRUE(Carrier->bWrecked);
    EXPECT_EQ(Dead->Body->GetPhysicsLinearVelocity("pelvis"), DeadBefore);
    EXPECT_TRUE(Gone->bAlive);

    OpenStage();
    ARBLVehicle* Cut = Parked();
    Cut->SetCut(true);
    Cut->Blast(Cut->GetActorLocation() + FVector(0.0, -300.0, 50.0));
    EXPECT_FALSE(Cut->bWrecked);
}
} // namespace

namespace
{
// The wrap-up waits for a kit-built car while it skids, hops, has chunks loose under 3 s or a
// panel in flight; a plain car never holds it up.
TEST_F(FVehicleDamageRules, WhatKeepsACarDisturbed)
{
    const std::pair<const char*, std::function<void(ARBLVehicle&)>> Cases[] = {
        {"skidding", [](ARBLVehicle& C) { C.SkidState = 1; }},
        {"hopping", [](ARBLVehicle& C) { C.bHopping = true; }},
        {"chunks loose 2.9 s", [](ARBLVehicle& C) { C.bChunksLoose = true, C.ChunkTime = 2.9f; }},
        {"a panel in flight", [](ARBLVehicle& C) { C.FlyingPanels[3].bFlying = true; }},
    };
    ARBLVehicle* Car = Parked();
    FTestCar Spec;
    Spec.Model.clear();
    Spec.At = FVector(0.0, -1500.0, 0.0);
    ARBLVehicle* Plain = SpawnCar(Spec);
    const auto Calm = [](ARBLVehicle& C)
    {
        C.SkidState = 0;
        C.bHopping = false;
        C.bChunksLoose = false;
        C.ChunkTime = 0.f;
        C.FlyingPanels[3].bFlying = false;
    };
    Calm(*Car);
    EXPECT_FALSE(Car->IsDisturbed());
    for (const auto& [Name, Set] : Cases)
    {
        SCOPED_TRACE(Name);
        Calm(*Car);
        Calm(*Plain);
        Set(*Car);
        Set(*Plain);
        EXPECT_TRUE(Car->IsDisturbed());
        EXPECT_FALSE(Plain->IsDisturbed());
    }
    Calm(*Car);
    Car->bChunksLoose = true;
    Car->ChunkTime = 3.1f;
    EXPECT_FALSE(Car->IsDisturbed()) << "chunks loose past 3 s";
}

// The reset for the next take: every pane of the model whole and answering, the slots past it
// empty, right-hand wheels turned round (yaw 180), the shadow 3 cm up.
TEST_F(FVehicleDamageRules, TheResetPutsTheCarBack)
{
    for (const char* Model : {"Sedan", "Hatch"})
    {
        SCOPED_TRACE(Model);
        OpenStage();
        FTestCar Spec;
        Spec.Model = Model;
        Spec.At = FVector(0.0, 1500.0, 0.0);
        Spec.bStartWhenHot = true;
        Spec.StartDelay = 100.f;
        ARBLVehicle* Car = SpawnCar(Spec);
        RollTake();
        Car->Blast(Car->GetActorLocation() + FVector(0.0, -300.0, 50.0));
        Car->BlowTyre(0);
        Car->ResetToHome();
        for (int32_t K = 0; K < RBLCarPaneSlots; ++K)
        {
            EXPECT_EQ(Car->PaneIntact[K], K < Car->PaneCount) << K;
            EXPECT_EQ(Car->PaneBoxes[K]->GetCollisionEnabledSetting(),
                      K < Car->PaneCount ? ECollisionEnabled::QueryOnly : ECollisionEnabled::NoCollision)
                << K;
        }
        for (int32_t J = 0; J < RBLCarWheelCount; ++J)
        {
            EXPECT_FALSE(Car->TyreOut[J]);
            EXPECT_NEAR(FRotator::NormalizeAxis(Car->Wheels[J]->GetRelativeRotation().Yaw),
                        Car->WheelBase[J].Y > 0.0 ? 180.0 : 0.0, 1e-6)
                << J;
        }
        EXPECT_NEAR(Car->Shadow->GetRelativeLocation().Z, 3.0, 1e-9);
    }
}
} // namespace

namespace
{
// With nobody at the wheel a car faster than 20 cm/s skids; at 20 cm/s or less it just stops.
TEST_F(FVehicleRules, ADriverlessCarSkidsOnlyAbove20)
{
    for (const float Speed : {19.f, 21.f})
    {
        SCOPED_TRACE(Speed);
        OpenStage();
        ARBLEnemy* Driver = nullptr;
        ARBLVehicle* Car = DrivenSedan(Speed, Driver);
        ASSERT_FLOAT_EQ(Car->CurrentSpeed, Speed);
        Driver->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
        Game().Step(1);
        EXPECT_EQ(Car->SkidState, Speed > 20.f ? 1 : 2);
        EXPECT_TRUE(Car->bStopped);
    }
}
} // namespace

namespace
{
// A car that starts a skid faster than 150 cm/s screeches; slower, it skids quietly.
TEST_F(FVehicleRules, ASkidScreechesOnlyAbove150)
{
    for (const float Speed : {145.f, 155.f})
    {
        SCOPED_TRACE(Speed);
        OpenStage();
        ARBLEnemy* Driver = nullptr;
        ARBLVehicle* Car = DrivenSedan(Speed, Driver);
        ASSERT_FLOAT_EQ(Car->CurrentSpeed, Speed);
        const int32_t Before = SoundsNoted(Car->TyreSound);
        Driver->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
        Game().Step(1);
        EXPECT_EQ(Car->SkidState, 1);
        EXPECT_EQ(SoundsNoted(Car->TyreSound), Before + (Speed > 150.f ? 1 : 0));
    }
}
} // namespace

namespace
{
// A circuit car's tyres squeal as it enters a bend faster than 200 cm/s.
TEST_F(FVehicleRules, TyresSquealIntoABendOnlyAbove200)
{
    for (const float Speed : {190.f, 210.f})
    {
        SCOPED_TRACE(Speed);
        OpenStage();
        FTestCar Spec;
        Spec.At = FVector(0.0, 1500.0, 0.0);
        Spec.Speed = Speed;
        Spec.Distance = 300.f;
        Spec.CircuitWidth = 600.f;
        ARBLVehicle* Car = SpawnCar(Spec);
        RollTake();
        ASSERT_TRUE(StepUntilOnABend(*Car, 4.0));
        Game().Step(2);
        EXPECT_EQ(SoundsNoted(Car->TyreSound) > 0, Speed > 200.f);
        // Once at the bend's entry: the wheels are steering by the next frame.
        Game().Step(30);
        EXPECT_EQ(SoundsNoted(Car->TyreSound), Speed > 200.f ? 1 : 0);
    }
}

// The wheels roll by WheelSpin degrees about the car's Y axis (a rear wheel: no steer, and on the
// left no mirror).
TEST_F(FVehicleRules, TheWheelsRollByTheirSpin)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    Game().Step(7);
    ASSERT_GT(Car->WheelSpin, 1.f);
    for (int32_t Wheel = 2; Wheel < RBLCarWheelCount; ++Wheel)
    {
        SCOPED_TRACE(Wheel);
        FQuat Expected(FVector(0.0, 1.0, 0.0), Car->WheelSpin * 3.14159265358979323846 / 180.0);
        if (Car->WheelBase[Wheel].Y > 0.0)
        {
            Expected = Expected * FQuat(FRotator(0.0, 180.0, 0.0));
        }
        EXPECT_LT(Car->Wheels[Wheel]->GetRelativeRotation().Quaternion().AngularDistance(Expected), 1e-4);
    }
}

// At speed the wheels turn by dt x speed / radius in degrees a frame, kept within 0..360; on a bend
// only the front two steer.
TEST_F(FVehicleRules, TheWheelsSpinAtTheirSpeedAndOnlyTheFrontOnesSteer)
{
    FTestCar Spec;
    Spec.At = FVector(0.0, 1500.0, 0.0);
    Spec.Speed = 1000.f;
    Spec.Distance = 2000.f;
    Spec.CircuitWidth = 600.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    Game().StepSeconds(1.0);
    ASSERT_GT(Car->CurrentSpeed, 500.f);
    ASSERT_EQ(Car->SteerAngle, 0.f);
    bool bWrapped = false;
    for (int32_t Frame = 0; Frame < 30; ++Frame)
    {
        const float Before = Car->WheelSpin;
        Game().Step(1);
        const float V = Car->CurrentSpeed; // the frame's speed, set before the wheels turn
        const float Expected = std::fmod(Before + (1.f / 60.f) * V / Car->WheelRadius * 57.29578f, 360.f);
        EXPECT_NEAR(Car->WheelSpin, Expected, 1e-3) << Frame;
        EXPECT_GE(Car->WheelSpin, 0.f);
        EXPECT_LT(Car->WheelSpin, 360.f);
        bWrapped = bWrapped || Car->WheelSpin < Before;
    }
    EXPECT_TRUE(bWrapped);

    ASSERT_TRUE(StepUntilOnABend(*Car, 4.0));
    Game().Step(20);
    ASSERT_FLOAT_EQ(Car->SteerAngle, -30.f);
    const FQuat Steer(FRotator(0.0, -30.0, 0.0));
    for (int32_t Wheel = 0; Wheel < RBLCarWheelCount; ++Wheel)
    {
        SCOPED_TRACE(Wheel);
        FQuat Expected(FVector(0.0, 1.0, 0.0), Car->WheelSpin * 3.14159265358979323846 / 180.0);
        if (Car->WheelBase[Wheel].Y > 0.0)
        {
            Expected = Expected * FQuat(FRotator(0.0, 180.0, 0.0));
        }
        if (Wheel < 2)
        {
            Expected = Steer * Expected;
        }
        EXPECT_LT(Car->Wheels[Wheel]->GetRelativeRotation().Quaternion().AngularDistance(Expected), 1e-4);
    }
}
} // namespace

namespace
{
// Who drives: the first rider in seat order still in the scene. With him dead the car skids, 38
// degrees while anyone else aboard lives, 55 with nobody alive; with every rider cut it has no
// driver and skids the harder way.
TEST_F(FVehicleRules, TheFirstRiderStillInTheSceneDrives)
{
    enum ERider
    {
        Alive,
        Dead,
        Cut, // killed, then cut from the scene
    };
    struct FCase
    {
        const char* What;
        std::array<ERider, 3> Riders; // seats 0, 1, 2
        int32_t SkidState;
        float Turn;
    };
    const FCase Cases[] = {
        {"all alive", {Alive, Alive, Alive}, 0, 0.f},
        {"the driver dead, the next alive, the last dead", {Dead, Alive, Dead}, 1, -38.f},
        {"the driver dead, the others too", {Dead, Dead, Dead}, 1, -55.f},
        {"the driver cut: the next one drives", {Cut, Alive, Dead}, 0, 0.f},
        {"every rider cut: nobody drives", {Cut, Cut, Cut}, 1, -55.f},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.What);
        OpenStage();
        const FVector CarAt(0.0, 1500.0, 0.0);
        std::array<ARBLEnemy*, 3> Riders{};
        for (int32_t Seat = 0; Seat < 3; ++Seat)
        {
            Riders[Seat] = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", Seat));
        }
        FTestCar Spec;
        Spec.At = CarAt;
        Spec.Speed = 300.f;
        ARBLVehicle* Car = SpawnCar(Spec);
        ASSERT_EQ(Car->Occupants.size(), 3u);
        RollTake();
        Game().StepSeconds(1.0);
        ASSERT_GT(Car->CurrentSpeed, 20.f);
        for (int32_t Seat = 0; Seat < 3; ++Seat)
        {
            if (C.Riders[Seat] != Alive)
            {
                Riders[Seat]->Die(FVector(0.0, 1.0, 0.0), 1.f, FName("head"), false, 0.f, false);
            }
            if (C.Riders[Seat] == Cut)
            {
                Riders[Seat]->SetCut(true);
            }
        }
        Game().Step(1);
        EXPECT_EQ(Car->SkidState, C.SkidState);
        EXPECT_FLOAT_EQ(Car->SkidTurnLeft, C.Turn);
        EXPECT_EQ(Car->bStopped, C.SkidState != 0);
    }
}
} // namespace
