#pragma once

#include "Support/GameTestWorld.h"

#include "Core/Quat.h"
#include "Core/Vector.h"

#include <string>
#include <vector>

class ARBLGameMode;
class ARBLPlayerPawn;
class FSimulatedXRDevice;
class UActorComponent;
class URBLTimeSubsystem;

// A headless game on the test stage with the input module (injected keys and mouse), a silent
// audio device that never renders (a started voice stays counted) and, for VR tests, the simulated
// headset with the head 165 cm above the floor. Frames run at 60 Hz unless a test asks otherwise.
class FPawnTest : public FGameTestFixture
{
protected:
    void SetUp() override;
    void TearDown() override;
    FGameTestOptions MakeOptions() const override;

    // VR play: the simulated headset is installed before the game starts.
    virtual bool UseHeadset() const { return false; }
    virtual double FrameSeconds() const { return 1.0 / 60.0; }

    // Opens the test stage and runs the first frame (the scene start).
    void OpenTestStage();

    ARBLGameMode* GameMode() const;
    ARBLPlayerPawn* Pawn() const;
    URBLTimeSubsystem* Time() const;
    FSimulatedXRDevice* Headset() const { return Device; }
    // Voices playing on the main audio device (started sounds, as the device never renders).
    int32_t PlayingSounds() const;
    // The game's options back to their defaults.
    static void ResetOptions();

    FSimulatedXRDevice* Device = nullptr;
};

// The same in VR play.
class FPawnVRTest : public FPawnTest
{
protected:
    bool UseHeadset() const override { return true; }
};

// One line per component of an actor, in creation order: "Name <- Parent, shown|hidden, capture
// hidden|shown|-" ("-" for components that are not primitives; the root has no parent).
std::vector<std::string> RBLDumpComponentTree(const class AActor& Actor);
