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

    FVector PaneCentre(const ARBLVehicle& Car, int32_t Pane) const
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
    const FVector Window = PaneCentre(*Car, 2);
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
    for (UPrimitiveComponent* Part : {static_cast<UPrimitiveComponent*>(Car->PanelBoxes[0]),
                                      static_cast<UPrimitiveComponent*>(Car->PaneBoxes[0]),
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

TEST_F(FVehicleDamageTest, CarDrivingIntoABarrelBlowsUp)
{
    ARBLBarrel* Barrel = GetWorld()->SpawnActor<ARBLBarrel>(CarAt + FVector(900.0, 0.0, 0.0), FRotator());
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
    Car->BreakPanel(4, FVector(0.0, 0.0, -1.0), 1.f);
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

    // Past 3 s the chunks no longer count as disturbance; by 16 s they are stopped for good.
    Game().StepSeconds(6.2); // 3.1 s of scene time
    EXPECT_GE(Car->ChunkTime, 3.f);
    EXPECT_FALSE(Car->IsDisturbed());
    Time()->ForcedTimeScale = 1.f;
    Game().StepSeconds(13.0);
    EXPECT_FALSE(Car->bChunksLoose);
    Car->BlastPanels[4]->ForEachBody([](FPhysicsBody& Body) { EXPECT_FALSE(Body.IsAwake()); });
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
    const double FrontDoorMin = FAssetRegistry::Find<UStaticMesh>(RBLCarAssets::PanelMesh("Hatch", 0))
                                    ->GetBoundingBox()
                                    .Min.X;
    EXPECT_NEAR(Rear->GetRelativeLocation().X + Rear->GetUnscaledBoxExtent().X, FrontDoorMin, 1e-6);
    RollTake();

    // An absent panel is never hit nor broken.
    Car->TakeProjectileHit(HitOn(Car->PanelBoxes[2]), FVector(0.0, 1.0, 0.0), 10, true);
    Car->BreakPanel(3, FVector(0.0, 1.0, 0.0), 1.f);
    EXPECT_EQ(Car->CountBrokenPanels(), 0);
    EXPECT_EQ(SoundsNoted(Car->MetalSound), 0);

    // A round through a rear side window takes only that pane; the parts show without the absent doors.
    const FVector Quarter = PaneCentre(*Car, 4);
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
