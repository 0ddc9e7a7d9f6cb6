#include "VehicleTestFixture.h"

#include "Cast/RBLCarKit.h"
#include "Cast/RBLEnemy.h"
#include "Cast/RBLVehicle.h"
#include "SceneFlow/RBLGameMode.h"
#include "SceneFlow/RBLTimeSubsystem.h"
#include "SetPieces/RBLBarrel.h"
#include "SetPieces/RBLEdgeGlass.h"

#include "Physics/BlastMeshComponent.h"

#include "World/AssetRegistry.h"
#include "World/BoxComponent.h"
#include "World/MaterialInterface.h"
#include "World/PhysicsBody.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"
#include "World/World.h"

#include <gtest/gtest.h>

namespace
{
const FVector CarAt(0.0, 1500.0, 0.0);

bool Answers(const UBoxComponent* Box)
{
    return Box->GetCollisionEnabledSetting() == ECollisionEnabled::QueryOnly;
}

int32_t ShardsInFlight(const ARBLVehicle& Car)
{
    int32_t Count = 0;
    for (const URBLEdgeGlass* Glass : Car.Shards)
    {
        Count += Glass->GetInstanceCount();
    }
    return Count;
}

FHitResult HitOn(UPrimitiveComponent* Component)
{
    FHitResult Hit;
    Hit.bBlockingHit = true;
    Hit.Component = Component;
    Hit.Actor = Component->GetOwner();
    Hit.ImpactPoint = Component->GetComponentLocation();
    return Hit;
}

class FVehicleDamageTest : public FVehicleTest
{
protected:
    void SetUp() override
    {
        FVehicleTest::SetUp();
        OpenStage();
    }

    // A car parked at CarAt that waits out the take (it starts 100 s after the first shot), with a
    // driver and a front passenger.
    ARBLVehicle* ParkedCar(const char* Model = "Sedan")
    {
        Driver = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation(Model, 0));
        Passenger = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation(Model, 1));
        FTestCar Spec;
        Spec.Model = Model;
        Spec.At = CarAt;
        Spec.bStartWhenHot = true;
        Spec.StartDelay = 100.f;
        return SpawnCar(Spec);
    }

    FVector PaneCenter(const ARBLVehicle& Car, int32_t Pane) const
    {
        return Car.GetActorTransform().TransformPosition(Car.PaneCenters[Pane]);
    }

    // Steps until the car is no longer disturbed; false when it still is after Seconds.
    bool SettlesWithin(const ARBLVehicle& Car, double Seconds)
    {
        for (int Frame = 0; Frame < static_cast<int>(Seconds * 60.0); ++Frame)
        {
            Game().Step(1);
            if (!Car.IsDisturbed())
            {
                return true;
            }
        }
        return false;
    }

    ARBLEnemy* Driver = nullptr;
    ARBLEnemy* Passenger = nullptr;
};
} // namespace

TEST_F(FVehicleDamageTest, RoundsTakeOutAPaneAPanelAndATyre)
{
    ARBLVehicle* Car = ParkedCar();
    RollTake();
    ASSERT_FALSE(Car->bPartsShown);

    // Through the driver's window, steeply down: the pane shatters, the round flies on and stops on
    // the floor of the car.
    const FVector Window = PaneCenter(*Car, 2);
    FireLeadRound(Window + FVector(0.0, -200.0, 184.0), Window);
    StepUntilRoundsLand();
    EXPECT_TRUE(GameMode()->bActionStarted);
    EXPECT_FALSE(Car->PaneIntact[2]);
    EXPECT_FALSE(Car->Panes[2]->IsVisible());
    EXPECT_FALSE(Answers(Car->PaneBoxes[2]));
    EXPECT_EQ(Car->CountShatteredPanes(), 1);
    EXPECT_EQ(ShardsInFlight(*Car), 24);
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 1);
    // The car now shows its parts: the whole mesh gives way to the shell, panels and other panes.
    EXPECT_TRUE(Car->bPartsShown);
    EXPECT_FALSE(Car->Mesh->IsVisible());
    EXPECT_TRUE(Car->Shell->IsVisible());
    EXPECT_TRUE(Car->Panes[3]->IsVisible());
    EXPECT_TRUE(Car->Panels[4]->IsVisible());
    EXPECT_TRUE(Car->IsDisturbed());
    EXPECT_EQ(Car->PanelHits, Car->PanelMaxHits); // the floor box takes nothing

    // The hood takes three rounds of damage 1.
    const FVector Hood = Car->GetActorTransform().TransformPosition(FVector(215.0, 0.0, 94.0));
    for (int32_t Shot = 0; Shot < 3; ++Shot)
    {
        EXPECT_FALSE(Car->PanelBroken[4]) << Shot;
        FireLeadRound(Hood + FVector(350.0, 0.0, 150.0), Hood);
        StepUntilRoundsLand();
    }
    EXPECT_TRUE(Car->PanelBroken[4]);
    EXPECT_FALSE(Answers(Car->PanelBoxes[4]));
    EXPECT_FALSE(Car->Panels[4]->IsVisible());
    EXPECT_TRUE(Car->BlastPanels[4]->IsVisible());
    EXPECT_GT(Car->BlastPanels[4]->GetActorCount(), 1);
    EXPECT_TRUE(Car->bChunksLoose);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 1);

    // One round of damage 3 breaks the trunk (2 hit points); rounds of damage 0 still count 1.
    const FVector Trunk = Car->GetActorTransform().TransformPosition(Car->PanelCenters[5]);
    FireLeadRound(Trunk + FVector(-300.0, 0.0, 200.0), Trunk, 3);
    StepUntilRoundsLand();
    EXPECT_TRUE(Car->PanelBroken[5]);
    const FVector Bumper = Car->GetActorTransform().TransformPosition(Car->PanelCenters[6]);
    FireLeadRound(Bumper + FVector(400.0, 0.0, 0.0), Bumper, 0);
    StepUntilRoundsLand();
    EXPECT_EQ(Car->PanelHits[6], 1);
    FireLeadRound(Bumper + FVector(400.0, 0.0, 0.0), Bumper, 0);
    StepUntilRoundsLand();
    EXPECT_TRUE(Car->PanelBroken[6]);
    // The bumper has no fracture asset: it flies off whole and lands beside the car.
    EXPECT_TRUE(Car->FlyingPanels[6].bFlying);
    EXPECT_TRUE(Car->Panels[6]->IsVisible());
    EXPECT_EQ(Car->CountBrokenPanels(), 3);

    // The front left tyre: the wheel sinks 5 cm and the car leans 1.6 degrees toward it; parked, it
    // just stays where it is.
    const FVector Wheel = Car->GetActorTransform().TransformPosition(Car->WheelBase[0]);
    FireLeadRound(Wheel + FVector(0.0, -400.0, 0.0), Wheel);
    StepUntilRoundsLand();
    EXPECT_TRUE(Car->TyreOut[0]);
    EXPECT_NEAR(Car->Wheels[0]->GetRelativeLocation().Z, Car->WheelBase[0].Z - 5.0, 1e-6);
    EXPECT_FLOAT_EQ(Car->TyreLean, -1.6f);
    EXPECT_NEAR(Car->GetActorRotation().Roll, -1.6, 1e-4);
    EXPECT_EQ(Car->SkidState, 2);
    EXPECT_TRUE(Car->bStopped);

    // Everything settles: the glass fades, the bumper lands 14 cm above the ground, the chunks rest.
    ASSERT_TRUE(SettlesWithin(*Car, 17.0));
    EXPECT_FALSE(Car->FlyingPanels[6].bFlying);
    EXPECT_NEAR(Car->FlyingPanels[6].Position.Z, 14.0, 1e-6);
    EXPECT_EQ(ShardsInFlight(*Car), 0);
    EXPECT_FALSE(Car->bWrecked);
}

TEST_F(FVehicleDamageTest, RidersRoundsPassTheirOwnCarOthersStopOnIt)
{
    ARBLVehicle* Car = ParkedCar();
    ARBLEnemy* Stranger = SpawnRider(FVector(0.0, -1500.0, 0.0), false);
    RollTake();
    for (UPrimitiveComponent* Part :
         {static_cast<UPrimitiveComponent*>(Car->PanelBoxes[0]), static_cast<UPrimitiveComponent*>(Car->PaneBoxes[0]),
          static_cast<UPrimitiveComponent*>(Car->BodyBoxes[3])})
    {
        const FHitResult Hit = HitOn(Part);
        EXPECT_TRUE(Car->HandleBulletTrace(Hit, FVector(1.0, 0.0, 0.0), false, Passenger));
        EXPECT_FALSE(Car->HandleBulletTrace(Hit, FVector(1.0, 0.0, 0.0), false, Stranger));
        EXPECT_FALSE(Car->HandleBulletTrace(Hit, FVector(1.0, 0.0, 0.0), false, nullptr));
        Car->TakeProjectileHit(Hit, FVector(1.0, 0.0, 0.0), 5, false);
    }
    EXPECT_EQ(Car->PanelHits, Car->PanelMaxHits);
    EXPECT_EQ(Car->CountShatteredPanes(), 0);
    // The lead's round stops on a panel (and the hit handling wears it down), passes a pane.
    EXPECT_FALSE(Car->HandleBulletTrace(HitOn(Car->PanelBoxes[0]), FVector(0.0, 1.0, 0.0), true, nullptr));
    EXPECT_TRUE(Car->HandleBulletTrace(HitOn(Car->PaneBoxes[0]), FVector(1.0, 0.0, 0.0), true, nullptr));
    EXPECT_EQ(Car->CountShatteredPanes(), 1);
}

TEST_F(FVehicleDamageTest, BreakingADoorShattersItsWindowQuietly)
{
    ARBLVehicle* Car = ParkedCar();
    RollTake();
    Car->BreakPanel(1, FVector(0.0, 1.0, 0.0), 1.f);
    EXPECT_TRUE(Car->PanelBroken[1]);
    EXPECT_FALSE(Car->PaneIntact[3]); // GlassFR belongs to DoorFR
    EXPECT_TRUE(Car->PaneIntact[2]);
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 0);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 1);
    Car->BreakPanel(1, FVector(0.0, 1.0, 0.0), 1.f); // once only
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 1);

    // The rear bumper has no fracture asset: it flies off whole, pushed back and out, spinning.
    Car->BreakPanel(7, FVector(-2.0, 0.0, 0.0), 2.f);
    const FRBLFlyingPanel& Bumper = Car->FlyingPanels[7];
    ASSERT_TRUE(Bumper.bFlying);
    EXPECT_NEAR(FVector::Dist(Bumper.Velocity, FVector((-90.0 - 210.0) * 2.0, 0.0, 230.0)), 0.0, 1e-3);
    EXPECT_EQ(Bumper.AngularVelocity, FVector(1.3, 2.1, 0.9));
    EXPECT_NEAR(FVector::Dist(Car->Panels[7]->GetWorldBounds().GetCenter(), Bumper.Position), 0.0, 1e-3);
    Game().Step(10);
    EXPECT_NEAR(FVector::Dist(Car->Panels[7]->GetWorldBounds().GetCenter(), Bumper.Position), 0.0, 1.0);
    EXPECT_LT(Bumper.Position.X, Car->GetActorLocation().X - 300.0);
}

TEST_F(FVehicleDamageTest, PaneShardsFlyAlongTheRoundAndTheCarsMotion)
{
    FTestCar Spec;
    Spec.At = CarAt;
    Spec.Yaw = 20.f;
    Spec.Paint = 4;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    Game().StepSeconds(1.0);
    ASSERT_GT(Car->CurrentSpeed, 500.f);

    // The windscreen hit from ahead and to the left, in the car's third shard component.
    Car->ShardCursor = 2;
    const FVector Point = PaneCenter(*Car, 0) + FVector(0.0, 10.0, 5.0);
    const FVector Round(-3.0, 1.0, -0.5);
    Car->ShatterPane(0, Point, Round, true);
    URBLEdgeGlass* Glass = Car->Shards[2];
    ASSERT_EQ(Glass->GetInstanceCount(), 24);
    EXPECT_FLOAT_EQ(Glass->Duration, 2.4f);
    EXPECT_NEAR(Glass->GetComponentRotation().Yaw, 20.0, 1e-6); // the windscreen lies across the car
    EXPECT_NEAR(FVector::Dist(Glass->GetComponentLocation(), PaneCenter(*Car, 0)), 0.0, 1e-6);
    EXPECT_EQ(Car->ShardCursor, 3);
    const std::vector<FRBLGlassShard> Shards = Glass->Shards;

    // The same shatter by hand: the round's direction x 220 plus 0.6 of the car's velocity, and the
    // glass seed of pane 0 and paint 4.
    const FVector Fly =
        (Round.GetSafeNormal() * 220.0 + Car->GetActorForwardVector() * (Car->CurrentSpeed * 0.6)).GetSafeNormal();
    Glass->Shatter(Car->PaneSizes[0], Point, Fly, 2.4f, RBLCarGlassSeed(0, 4));
    ASSERT_EQ(Glass->Shards.size(), Shards.size());
    for (size_t I = 0; I < Shards.size(); ++I)
    {
        EXPECT_NEAR(FVector::Dist(Glass->Shards[I].Velocity, Shards[I].Velocity), 0.0, 1e-6) << I;
        EXPECT_NEAR(FVector::Dist(Glass->Shards[I].Location, Shards[I].Location), 0.0, 1e-6) << I;
    }

    // A panel broken off at speed takes 0.55 of the car's velocity with it.
    const FVector Forward = Car->GetActorForwardVector();
    Car->BreakPanel(6, -Forward, 1.f);
    EXPECT_NEAR(FVector::Dist(Car->FlyingPanels[6].Velocity,
                              Forward * (210.0 - 90.0 + Car->CurrentSpeed * 0.55) + FVector(0.0, 0.0, 230.0)),
                0.0, 1e-3);
}

TEST_F(FVehicleDamageTest, BlownTyreAtSpeedSkidsTowardIt)
{
    FTestCar Spec;
    Spec.At = CarAt;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    Game().StepSeconds(1.0);
    ASSERT_GT(Car->CurrentSpeed, 500.f);
    Car->BlowTyre(1); // front right
    EXPECT_EQ(Car->SkidState, 1);
    EXPECT_FLOAT_EQ(Car->SkidTurnLeft, 48.f);
    EXPECT_FLOAT_EQ(Car->TyreLean, 1.6f);
    Car->BlowTyre(3);
    Car->BlowTyre(3); // once only
    EXPECT_FLOAT_EQ(Car->TyreLean, 3.2f);
    EXPECT_FLOAT_EQ(Car->SkidTurnLeft, 48.f); // a skid starts once
    Car->BlowTyre(0);
    Car->BlowTyre(2);
    EXPECT_FLOAT_EQ(Car->TyreLean, 0.f);
    const double Yaw = Car->GetActorRotation().Yaw;
    Game().StepSeconds(2.0);
    EXPECT_EQ(Car->SkidState, 2);
    EXPECT_NEAR(FRotator::NormalizeAxis(Car->GetActorRotation().Yaw - Yaw), 48.0, 1e-3);

    // The next take, a rear tyre at speed: 75 degrees, to the left for the left tyre.
    GameMode()->StartTake();
    Game().StepSeconds(1.0);
    Car->BlowTyre(2);
    EXPECT_FLOAT_EQ(Car->SkidTurnLeft, -75.f);
}

TEST_F(FVehicleDamageTest, BlastWrecksTheCarOnceAndTheNextTakeResetsIt)
{
    ARBLVehicle* Car = ParkedCar();
    RollTake();
    const FTransform Home = Car->GetActorTransform();
    const FVector Left = Home.TransformPosition(FVector(0.0, -300.0, 40.0));
    Car->Blast(Left);
    EXPECT_TRUE(Car->bWrecked);
    EXPECT_TRUE(Car->bStopped);
    EXPECT_EQ(Car->SkidState, 2);
    EXPECT_EQ(Car->CountShatteredPanes(), Car->PaneCount);
    EXPECT_EQ(Car->CountBrokenPanels(), 8);
    EXPECT_FLOAT_EQ(Car->TyreLean, 7.f); // away from a blast on the left
    EXPECT_TRUE(Car->bHopping);
    EXPECT_EQ(SoundsNoted(Car->GlassSound), 1); // one crash of glass for all the panes
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 8);
    EXPECT_EQ(Car->Shell->GetMaterial(0), Car->BurntPaint);
    EXPECT_EQ(Car->Shell->GetMaterial(1), Car->BurntDetail);
    EXPECT_EQ(Car->BlastPanels[0]->GetMaterial(2), Car->BurntPaint); // the cut faces look burnt
    EXPECT_TRUE(Car->bChunksLoose);

    // A second blast in the same take does nothing.
    Car->Blast(Home.TransformPosition(FVector(0.0, 300.0, 40.0)));
    EXPECT_FLOAT_EQ(Car->TyreLean, 7.f);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 8);

    // The hop: up and back down with the crash, leaning away from the blast.
    float Highest = 0.f;
    while (Car->bHopping && Game().GetFramesRun() < 10000)
    {
        Game().Step(1);
        Highest = FMath::Max(Highest, Car->HopHeight);
        EXPECT_NEAR(Car->GetActorRotation().Roll, 7.0, 1e-4);
    }
    EXPECT_NEAR(Highest, 430.f * 430.f / (2.f * 980.f), 4.f);
    EXPECT_EQ(Car->GetActorLocation().Z, Home.GetLocation().Z);
    EXPECT_EQ(SoundsNoted(Car->CrashSound), 1);
    EXPECT_NEAR(Car->Shadow->GetComponentLocation().Z, 3.0, 1e-6);

    ASSERT_TRUE(SettlesWithin(*Car, 17.0));
    for (int32_t I = 6; I < 8; ++I)
    {
        EXPECT_FALSE(Car->FlyingPanels[I].bFlying); // the bumpers landed
    }

    // The next take: the car whole again, every box answering, at home.
    GameMode()->StartTake();
    EXPECT_FALSE(Car->bWrecked);
    EXPECT_FALSE(Car->bPartsShown);
    EXPECT_EQ(Car->CountShatteredPanes(), 0);
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_TRUE(Car->Mesh->IsVisible());
    EXPECT_EQ(Car->Mesh->GetMaterial(0), Car->PaintMaterial);
    EXPECT_FALSE(Car->Shell->IsVisible());
    EXPECT_EQ(Car->Shell->GetMaterial(0), Car->PaintMaterial);
    EXPECT_EQ(Car->TyreLean, 0.f);
    EXPECT_TRUE(Car->GetActorTransform().Equals(Home, 1e-6));
    for (int32_t I = 0; I < 8; ++I)
    {
        EXPECT_TRUE(Answers(Car->PanelBoxes[I])) << I;
        EXPECT_FALSE(Car->Panels[I]->IsVisible()) << I;
        EXPECT_EQ(Car->Panels[I]->GetRelativeLocation(), FVector::ZeroVector) << I;
        EXPECT_EQ(Car->BlastPanels[I]->GetBlastMesh(), nullptr) << I;
        EXPECT_FALSE(Car->BlastPanels[I]->IsVisible()) << I;
        EXPECT_EQ(Car->PanelHits[I], Car->PanelMaxHits[I]) << I;
    }
    for (int32_t K = 0; K < Car->PaneCount; ++K)
    {
        EXPECT_TRUE(Answers(Car->PaneBoxes[K])) << K;
    }
    EXPECT_EQ(ShardsInFlight(*Car), 0);
    EXPECT_FALSE(Car->IsDisturbed());
    // And it takes a blast again, from the right this time.
    Car->Blast(Home.TransformPosition(FVector(0.0, 300.0, 40.0)));
    EXPECT_FLOAT_EQ(Car->TyreLean, -7.f);
}

TEST_F(FVehicleDamageTest, ShotBarrelBesideTheCarWrecksItAndFlingsItsRiders)
{
    // Riders stood the way the set builder stands a plan's seated cast: at the seat point with the
    // body's half height above it (scale 92).
    for (ARBLEnemy** Rider : {&Driver, &Passenger})
    {
        const int32_t Seat = Rider == &Driver ? 0 : 1;
        *Rider = SpawnRider(CarAt + ARBLVehicle::GetSeatLocation("Sedan", Seat) + FVector(0.0, 0.0, 0.92 * 92.0));
        (*Rider)->SetActorScale3D(FVector(0.92));
    }
    FTestCar Spec;
    Spec.At = CarAt;
    Spec.bStartWhenHot = true;
    Spec.StartDelay = 100.f;
    ARBLVehicle* Car = SpawnCar(Spec);
    ASSERT_EQ(Car->Occupants.size(), 2u);
    // A barrel the director has put into the set, beside the car on its left.
    ARBLBarrel* Barrel = GetWorld()->SpawnActor<ARBLBarrel>(CarAt + FVector(20.0, -230.0, 0.0), FRotator());
    Barrel->bStartsCut = false;
    Barrel->SetCut(false);
    RollTake();
    const FTransform Home = Car->GetActorTransform();
    const FVector DriverSeat = Driver->GetActorLocation();
    const FVector PassengerSeat = Passenger->GetActorLocation();

    // The lead shoots the barrel; its blast reaches the car through the game mode's blast handler.
    const FVector Drum = Barrel->GetActorLocation() + FVector(0.0, 0.0, 40.0);
    FireLeadRound(Drum + FVector(-300.0, -300.0, 40.0), Drum);
    StepUntilRoundsLand();
    ASSERT_TRUE(Barrel->bExploded);
    EXPECT_TRUE(Car->bWrecked);
    EXPECT_EQ(Car->CountBrokenPanels(), 8);
    EXPECT_EQ(Car->CountShatteredPanes(), Car->PaneCount);
    EXPECT_FLOAT_EQ(Car->TyreLean, 7.f); // away from a blast on its left
    EXPECT_TRUE(Car->bHopping);

    // Both riders are flung out of their seats as ragdolls, away from the blast.
    for (ARBLEnemy* Rider : {Driver, Passenger})
    {
        EXPECT_FALSE(Rider->bAlive);
        EXPECT_TRUE(Rider->bRagdoll);
    }
    const FVector DriverPelvis = Driver->Body->GetBoneLocation(FName("pelvis"));
    Game().StepSeconds(0.3);
    const FVector Moved = Driver->Body->GetBoneLocation(FName("pelvis")) - DriverPelvis;
    EXPECT_GT(Moved.Size(), 20.0);
    EXPECT_GT(Moved.Y, 0.0); // the blast was on the left: they go right

    // The next take: the car whole at home and its riders alive in their seats again.
    ASSERT_TRUE(SettlesWithin(*Car, 17.0));
    GameMode()->StartTake();
    Game().Step(1);
    EXPECT_FALSE(Car->bWrecked);
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_TRUE(Car->Mesh->IsVisible());
    EXPECT_TRUE(Car->GetActorTransform().Equals(Home, 1e-6));
    for (ARBLEnemy* Rider : {Driver, Passenger})
    {
        EXPECT_TRUE(Rider->bAlive);
        EXPECT_FALSE(Rider->bRagdoll);
    }
    EXPECT_NEAR(FVector::Dist(Driver->GetActorLocation(), DriverSeat), 0.0, 1e-3);
    EXPECT_NEAR(FVector::Dist(Passenger->GetActorLocation(), PassengerSeat), 0.0, 1e-3);
    EXPECT_FALSE(Barrel->bExploded);
}

TEST_F(FVehicleDamageTest, CarDrivingIntoABarrelBlowsUp)
{
    ARBLBarrel* Barrel = GetWorld()->SpawnActor<ARBLBarrel>(CarAt + FVector(900.0, 0.0, 0.0), FRotator());
    // A placed barrel starts cut: the director puts it into the set.
    Barrel->bStartsCut = false;
    Barrel->SetCut(false);
    FTestCar Spec;
    Spec.At = CarAt;
    Spec.bStopsForObstacles = true;
    ARBLVehicle* Car = SpawnCar(Spec);
    RollTake();
    Game().StepSeconds(3.0);
    EXPECT_TRUE(Car->bWrecked);
    EXPECT_EQ(Car->CountBrokenPanels(), 8);
    // It ran up to within 150 cm of the barrel, measured from the point ahead of its nose.
    const double Probe = Car->GetActorLocation().X + Car->HalfLength + 30.0;
    EXPECT_LT(Barrel->GetActorLocation().X - Probe, 150.0);
    EXPECT_GT(Barrel->GetActorLocation().X - Probe, 100.0);
}

TEST_F(FVehicleDamageTest, ChunksKeepPaceWithTheScenesSlowMotion)
{
    ARBLVehicle* Car = ParkedCar();
    RollTake();
    Car->BreakPanel(4, FVector(0.0, 0.0, -3.0), 1.5f);

    // Each chunk is flung out from the car, along the hit and away from the panel's centre, by a share
    // k of 0.65 .. 1.35 from its index, with a lift; and spun.
    UBlastMeshComponent* Hood = Car->BlastPanels[4];
    const FVector Center = Car->GetActorTransform().TransformPosition(Car->PanelCenters[4]);
    const FVector Out = (Center - Car->GetActorLocation()).GetSafeNormal2D();
    int32_t Flung = 0;
    Hood->ForEachBody(
        [&](FPhysicsBody& Body)
        {
            const int32_t N = 4 * 1000 + Hood->GetBodyActorIndex(Body.GetHandle());
            const float K = FMath::Frac(static_cast<float>(N) * 0.6180339f) * 0.7f + 0.65f;
            const FVector Spread = (Body.GetCenterOfMass() - Center).GetSafeNormal();
            const FVector Expected =
                (Out * 170.0 + FVector(0.0, 0.0, -90.0) + Spread * 70.0) * (K * 1.5) + FVector(0.0, 0.0, 120.0 * 1.5);
            EXPECT_NEAR(FVector::Dist(Body.GetLinearVelocity(), Expected), 0.0, 1e-2) << N;
            // Odd chunks spin one way about X, even ones the other; every third the other way about Z.
            EXPECT_NEAR(Body.GetAngularVelocityInRadians().X, N % 2 == 1 ? 3.36 : -3.36, 1e-4);
            EXPECT_NEAR(Body.GetAngularVelocityInRadians().Y, K * 1.7 * 1.4, 1e-4);
            EXPECT_NEAR(Body.GetAngularVelocityInRadians().Z, N % 3 == 0 ? -4.34 : 4.34, 1e-4);
            ++Flung;
        });
    EXPECT_EQ(Flung, Hood->GetActorCount());
    EXPECT_GE(Flung, 2);
    Game().Step(2);
    std::vector<FVector> Before;
    Car->BlastPanels[4]->ForEachBody([&](FPhysicsBody& Body) { Before.push_back(Body.GetLinearVelocity()); });
    ASSERT_GT(Before.size(), 1u);
    Time()->ForcedTimeScale = 0.5f;
    Game().Step(2); // the new scale reaches physics, then the chunks
    std::vector<FVector> After;
    Car->BlastPanels[4]->ForEachBody([&](FPhysicsBody& Body) { After.push_back(Body.GetLinearVelocity()); });
    ASSERT_EQ(After.size(), Before.size());
    for (size_t I = 0; I < Before.size(); ++I)
    {
        EXPECT_NEAR(After[I].Size2D() / Before[I].Size2D(), 0.5, 0.03) << I;
    }
    EXPECT_FLOAT_EQ(Car->ChunkTimeScale, Time()->PhysicsScale);
    // Past 3 s the chunks no longer count as disturbance.
    Game().StepSeconds(6.2); // 3.1 s of scene time
    EXPECT_GE(Car->ChunkTime, 3.f);
    EXPECT_FALSE(Car->IsDisturbed());
}

TEST_F(FVehicleDamageTest, ChunksSettleAtThreeSecondsOrAreStoppedAtSixteen)
{
    ARBLVehicle* Car = ParkedCar();
    RollTake();
    UBlastMeshComponent* Hood = Car->BlastPanels[4];

    // Chunks at rest from 1 s on settle once 3 s have passed.
    Car->BreakPanel(4, FVector(0.0, 0.0, -1.0), 1.f);
    Game().SetBeforeFrame(
        [&](int64_t)
        {
            if (Car->ChunkTime >= 1.f)
            {
                Hood->ForEachBody([](FPhysicsBody& Body) { Body.SetLinearVelocity(FVector::ZeroVector); });
            }
        });
    while (Car->bChunksLoose && Car->ChunkTime < 20.f)
    {
        Game().Step(1);
    }
    EXPECT_NEAR(Car->ChunkTime, 3.f, 1.f / 60.f + 1e-4f);
    Hood->ForEachBody([](FPhysicsBody& Body) { EXPECT_FALSE(Body.IsAwake()); });

    // A chunk that keeps sliding is stopped for good at 16 s.
    GameMode()->StartTake();
    Car->BreakPanel(4, FVector(0.0, 0.0, -1.0), 1.f);
    Game().SetBeforeFrame(
        [&](int64_t)
        {
            bool bFirst = true;
            Hood->ForEachBody(
                [&](FPhysicsBody& Body)
                {
                    if (bFirst && Car->bChunksLoose)
                    {
                        Body.SetLinearVelocity(FVector(200.0, 0.0, 0.0));
                    }
                    bFirst = false;
                });
        });
    while (Car->bChunksLoose && Car->ChunkTime < 20.f)
    {
        Game().Step(1);
    }
    Game().SetBeforeFrame(nullptr);
    EXPECT_NEAR(Car->ChunkTime, 16.f, 1.f / 60.f + 1e-3f);
    Hood->ForEachBody(
        [](FPhysicsBody& Body)
        {
            EXPECT_EQ(Body.GetLinearVelocity(), FVector::ZeroVector);
            EXPECT_FALSE(Body.IsAwake());
        });
}

TEST_F(FVehicleDamageTest, HatchWithoutRearDoorsRunsEveryAbsentPanelPath)
{
    ARBLVehicle* Car = ParkedCar("Hatch");
    ASSERT_TRUE(Car->bKitBuilt);
    ASSERT_EQ(Car->Occupants.size(), 2u);
    EXPECT_EQ(Car->PanelMaxHits[2], 0);
    EXPECT_EQ(Car->PanelMaxHits[3], 0);
    EXPECT_EQ(Car->Panels[2]->GetStaticMesh(), nullptr);
    EXPECT_FALSE(Answers(Car->PanelBoxes[2]));
    EXPECT_FALSE(Answers(Car->PanelBoxes[3]));
    // The rear side windows belong to no panel; the rear box ends at the front door.
    EXPECT_EQ(Car->PanePanel[4], -1);
    EXPECT_EQ(Car->PanePanel[5], -1);
    const UBoxComponent* Rear = Car->BodyBoxes[2];
    const double FrontDoorMin =
        FAssetRegistry::Find<UStaticMesh>(RBLCarAssets::PanelMesh("Hatch", 0))->GetBoundingBox().Min.X;
    EXPECT_NEAR(Rear->GetRelativeLocation().X + Rear->GetUnscaledBoxExtent().X, FrontDoorMin, 1e-6);
    RollTake();

    // An absent panel is never hit nor broken.
    Car->TakeProjectileHit(HitOn(Car->PanelBoxes[2]), FVector(0.0, 1.0, 0.0), 10, true);
    Car->BreakPanel(3, FVector(0.0, 1.0, 0.0), 1.f);
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 0);

    // A round through a rear side window takes only that pane; the parts show without the absent doors.
    const FVector Quarter = PaneCenter(*Car, 4);
    FireLeadRound(Quarter + FVector(0.0, -200.0, 184.0), Quarter);
    StepUntilRoundsLand();
    EXPECT_EQ(Car->CountShatteredPanes(), 1);
    EXPECT_FALSE(Car->PaneIntact[4]);
    EXPECT_FALSE(Car->Panels[2]->IsVisible());
    EXPECT_TRUE(Car->Panels[0]->IsVisible());

    // The blast breaks the six panels it has; the reset keeps the absent ones out.
    Car->Blast(Car->GetActorLocation() + FVector(300.0, 0.0, 40.0));
    EXPECT_EQ(Car->CountBrokenPanels(), 6);
    EXPECT_EQ(Car->CountShatteredPanes(), 6);
    EXPECT_FALSE(Car->PanelBroken[2]);
    ASSERT_TRUE(SettlesWithin(*Car, 17.0));
    GameMode()->StartTake();
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_FALSE(Answers(Car->PanelBoxes[2]));
    EXPECT_TRUE(Answers(Car->PanelBoxes[1]));
    EXPECT_TRUE(Answers(Car->PaneBoxes[5]));
    EXPECT_FALSE(Answers(Car->PaneBoxes[6]));
}
