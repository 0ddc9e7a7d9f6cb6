// Motion-controller components in a running game, driven by the simulated device.
#include "Support/GameTestWorld.h"

#include "World/Actor.h"
#include "World/MapData.h"
#include "World/SceneComponent.h"
#include "World/World.h"
#include "XR/MotionControllerComponent.h"
#include "XR/SimulatedXRDevice.h"
#include "XR/XRModule.h"

#include <gtest/gtest.h>

namespace
{
// Runs motion-controller components in a small game world against a simulated XR device. The probe
// actor hangs two components under one origin, each naming its controller and pose by a source
// string. The test sets poses on the device, steps the game once and compares the components'
// relative and world places with them. The device is handed to FXRModule before the game is built,
// and the game must be gone before the module shuts down.
class AMotionRigProbe : public AActor
{
public:
    using Super = AActor;
    AMotionRigProbe()
    {
        Origin = CreateDefaultSubobject<USceneComponent>("VROrigin");
        SetRootComponent(Origin);
        AimMC = CreateDefaultSubobject<UMotionControllerComponent>("AimMCR");
        AimMC->SetupAttachment(Origin);
        AimMC->SetTrackingMotionSource("RightAim");
        GripMC = CreateDefaultSubobject<UMotionControllerComponent>("GripMCL");
        GripMC->SetupAttachment(Origin);
        GripMC->SetTrackingMotionSource("LeftGrip");
    }
    USceneComponent* Origin = nullptr;
    UMotionControllerComponent* AimMC = nullptr;
    UMotionControllerComponent* GripMC = nullptr;
};

FMapData EmptyMap()
{
    FMapData Map;
    Map.PackagePath = "/Game/Test/L_MotionControllers";
    return Map;
}

void ExpectNear(const FVector& Actual, const FVector& Expected)
{
    EXPECT_NEAR(Actual.X, Expected.X, 1e-6);
    EXPECT_NEAR(Actual.Y, Expected.Y, 1e-6);
    EXPECT_NEAR(Actual.Z, Expected.Z, 1e-6);
}
} // namespace

TEST(MotionControllerComponent, FollowsItsControllerBeforeTheWorldTicks)
{
    auto Owned = std::make_unique<FSimulatedXRDevice>();
    // SetSystem takes ownership, so this plain pointer is how the test goes on steering the
    // device. It must not be used after the Shutdown at the end.
    FSimulatedXRDevice* Device = Owned.get();
    FXRModule::SetSystem(std::move(Owned));
    {
        // This block destroys the game world before FXRModule::Shutdown, while the device still
        // exists.
        FGameTestOptions Options;
        Options.ModuleStartups.push_back([] { FXRModule::Startup(); });
        FGameTestWorld Game(Options);
        ASSERT_TRUE(Game.OpenMap(EmptyMap()));
        auto* Rig = Game.GetWorld()->SpawnActor<AMotionRigProbe>(FVector(100, 0, 0), FRotator(0, 90, 0));
        ASSERT_NE(Rig, nullptr);

        // Set after the spawn, so the one step below has to carry the poses into the components.
        Device->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, FQuat::Identity,
                                  FVector(40, 10, 120));
        Device->SetControllerPose(EControllerHand::Left, EXRControllerPose::Grip, FQuat::Identity,
                                  FVector(30, -20, 100));
        Game.Step(1);
        EXPECT_TRUE(Rig->AimMC->IsTracked());
        // The yaw of 90 maps a local (x, y) to (-y, x), so (40, 10) becomes (-10, 40), and adding
        // the origin's 100 gives (90, 40).
        ExpectNear(Rig->AimMC->GetRelativeLocation(), FVector(40, 10, 120));
        // The origin stands at (100, 0, 0) turned a quarter right.
        ExpectNear(Rig->AimMC->GetComponentLocation(), FVector(90, 40, 120));
        ExpectNear(Rig->GripMC->GetRelativeLocation(), FVector(30, -20, 100));
        EXPECT_TRUE(Device->GetTrackingToWorldTransform().Equals(Rig->Origin->GetComponentTransform()));

        // Lost tracking keeps the last pose.
        Device->SetControllerTracked(EControllerHand::Right, false);
        // A different pose is fed in while tracking is off. Without it, a component that wrongly
        // kept following the device would still read (40, 10, 120).
        Device->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, FQuat::Identity, FVector(0, 0, 0));
        Game.Step(1);
        EXPECT_FALSE(Rig->AimMC->IsTracked());
        ExpectNear(Rig->AimMC->GetRelativeLocation(), FVector(40, 10, 120));
        EXPECT_TRUE(Rig->GripMC->IsTracked());
    }
    FXRModule::Shutdown();
}
