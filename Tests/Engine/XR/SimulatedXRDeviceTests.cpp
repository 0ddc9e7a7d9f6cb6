/*
 * Checks a scripted headset from both ends. Values set on the device are read back through its own
 * queries, while key states are followed through FXRModule::BeginFrame and the input application's
 * Tick into the player input. The fixture installs a new device in the module before a test body
 * and shuts the module down after it. The tests that look at input create the input application
 * themselves, call BeginFrame before Tick in every frame, and destroy the application before they
 * end.
 */
#include "Input/InputApplication.h"
#include "Input/Key.h"
#include "XR/SimulatedXRDevice.h"
#include "XR/XRModule.h"

#include <gtest/gtest.h>

namespace
{
class SimulatedXRDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The raw pointer must be taken before the move, because Owned is empty once the module
        // has the device.
        auto Owned = std::make_unique<FSimulatedXRDevice>();
        Device = Owned.get();
        FXRModule::SetSystem(std::move(Owned));
    }
    // In ShutdownReleasesWhatItPressed this is the second shutdown: it ends the device installed
    // there last.
    void TearDown() override { FXRModule::Shutdown(); }

    // Not an owner: the module holds the device, so this must not be used after
    // FXRModule::Shutdown.
    FSimulatedXRDevice* Device = nullptr;
};
} // namespace

TEST_F(SimulatedXRDevice, StandsInForTheHeadset)
{
    ASSERT_EQ(FXRModule::Get(), Device);
    EXPECT_TRUE(FXRModule::IsHMDEnabled());
    Device->SetEnabled(false);
    EXPECT_FALSE(FXRModule::IsHMDEnabled());
    FQuat Q;
    FVector P;
    // Switching the device off is enough to refuse the pose and drop the views to 0; head tracking
    // was not touched.
    EXPECT_FALSE(Device->GetCurrentPose(Q, P));
    EXPECT_EQ(Device->GetViewCount(), 0);
}

TEST_F(SimulatedXRDevice, ScriptedPoses)
{
    const FQuat Turned(FVector(0, 0, 1), 0.5);
    Device->SetHeadPose(Turned, FVector(10, 20, 170));
    // The offsets differ in size as well as sign, so a mirrored left eye (3.1) could not pass for
    // eye 1 (3.3) below.
    Device->SetEyeOffsets(FVector(0, -3.1, 0), FVector(0, 3.3, 0));
    Device->SetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Turned, FVector(40, 15, 120));
    Device->SetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, FQuat::Identity, FVector(38, 15, 118));

    FQuat Q;
    FVector P;
    ASSERT_TRUE(Device->GetCurrentPose(Q, P));
    EXPECT_EQ(P, FVector(10, 20, 170));
    EXPECT_TRUE(Q.Equals(Turned));
    ASSERT_TRUE(Device->GetRelativeEyePose(1, Q, P));
    EXPECT_EQ(P, FVector(0, 3.3, 0));
    EXPECT_FALSE(Device->GetRelativeEyePose(-1, Q, P));
    ASSERT_TRUE(Device->GetControllerPose(EControllerHand::Right, EXRControllerPose::Grip, Q, P));
    EXPECT_EQ(P, FVector(38, 15, 118));

    Device->SetControllerTracked(EControllerHand::Right, false);
    // Losing tracking refuses a pose that was set earlier; hand and head are switched separately.
    EXPECT_FALSE(Device->GetControllerPose(EControllerHand::Right, EXRControllerPose::Aim, Q, P));
    Device->SetHeadTracked(false);
    EXPECT_FALSE(Device->GetCurrentPose(Q, P));
}

TEST_F(SimulatedXRDevice, HandJointSets)
{
    FXRHandTrackingState Hand;
    Hand.bValid = true;
    Hand.TrackingStatus = ETrackingStatus::Tracked;
    for (int i = 0; i < XRHandJointCount; ++i)
    {
        // Gives every joint its own Y, so a shifted index would show: joint 7 lies at -10 + 7 =
        // -3.
        Hand.Positions[i] = FVector(30, -10 + i, 100);
    }
    Device->SetHandTrackingState(EControllerHand::Left, Hand);

    FXRHandTrackingState Out;
    // The left hand was set and the right was not, so the right must still be refused.
    EXPECT_FALSE(Device->GetHandTrackingState(EControllerHand::Right, Out));
    ASSERT_TRUE(Device->GetHandTrackingState(EControllerHand::Left, Out));
    EXPECT_EQ(Out.Positions[7], FVector(30, -3, 100));

    // World space: the tracking space turned a quarter to the right and moved.
    Device->SetTrackingToWorldTransform(FTransform(FQuat(FVector(0, 0, 1), 3.14159265358979 / 2), FVector(0, 0, 50)));
    // Joint 0 is (30, -10, 100) in tracking space. The quarter turn about Z maps (X, Y) to (-Y,
    // X), giving (10, 30), and the move adds 50 to Z, giving 150. The tolerance absorbs the
    // rounding of the turn.
    ASSERT_TRUE(Device->GetWorldHandTrackingState(EControllerHand::Left, Out));
    EXPECT_NEAR(Out.Positions[0].X, 10.0, 1e-9);
    EXPECT_NEAR(Out.Positions[0].Y, 30.0, 1e-9);
    EXPECT_NEAR(Out.Positions[0].Z, 150.0, 1e-9);
}

TEST_F(SimulatedXRDevice, KeysAndTheirInputEvents)
{
    // The misspelled name is deliberate: an unknown key is refused by the return value.
    EXPECT_FALSE(Device->SetKeyState("OculusTouch_Right_Trigger_Clik", true, 1.0f));
    EXPECT_TRUE(Device->SetKeyState("OculusTouch_Right_A_Click", true, 1.0f));
    EXPECT_TRUE(Device->SetKeyState("OculusTouch_Left_Grip_Axis", true, 0.75f));

    FInputApplication::Create(false);
    FPlayerInput& Input = FInputApplication::Get().GetPlayerInput();
    // BeginFrame hands the device's key states on, and Tick makes them visible to the player
    // input, so the order matters.
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_TRUE(Input.WasInputKeyJustPressed(FKey("OculusTouch_Right_A_Click")));
    EXPECT_FLOAT_EQ(Input.GetInputAnalogKeyState(FKey("OculusTouch_Left_Grip_Axis")), 0.75f);
    EXPECT_FALSE(Input.IsInputKeyDown(FKey("OculusTouch_Left_X_Click")));

    Device->SetKeyState("OculusTouch_Right_A_Click", false, 0.0f);
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_TRUE(Input.WasInputKeyJustReleased(FKey("OculusTouch_Right_A_Click")));
    // The axis was not set again, so it keeps its 0.75 across the second frame.
    EXPECT_FLOAT_EQ(Input.GetInputAnalogKeyState(FKey("OculusTouch_Left_Grip_Axis")), 0.75f);
    EXPECT_EQ(Device->GetBeginFrameCount(), 2);
    FInputApplication::Destroy();
}

// Keys the module pressed are released when it shuts down: nothing stays held for the next test.
TEST_F(SimulatedXRDevice, ShutdownReleasesWhatItPressed)
{
    Device->SetKeyState("OculusTouch_Right_A_Click", true, 1.0f);
    Device->SetKeyState("OculusTouch_Left_Grip_Axis", true, 0.75f);
    FInputApplication::Create(false);
    FPlayerInput& Input = FInputApplication::Get().GetPlayerInput();
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    ASSERT_TRUE(Input.IsInputKeyDown(FKey("OculusTouch_Right_A_Click")));

    FXRModule::Shutdown();
    // The release sent by Shutdown reaches the player input in this Tick; the axis falls back to 0
    // with it.
    FInputApplication::Get().Tick(0.0f);
    EXPECT_FALSE(Input.IsInputKeyDown(FKey("OculusTouch_Right_A_Click")));
    EXPECT_TRUE(Input.WasInputKeyJustReleased(FKey("OculusTouch_Right_A_Click")));
    EXPECT_FLOAT_EQ(Input.GetInputAnalogKeyState(FKey("OculusTouch_Left_Grip_Axis")), 0.0f);

    // A module started again with the same input front presses the key anew.
    auto Again = std::make_unique<FSimulatedXRDevice>();
    Again->SetKeyState("OculusTouch_Right_A_Click", true, 1.0f);
    FXRModule::SetSystem(std::move(Again));
    FXRModule::BeginFrame();
    FInputApplication::Get().Tick(0.0f);
    EXPECT_TRUE(Input.WasInputKeyJustPressed(FKey("OculusTouch_Right_A_Click")));
    FInputApplication::Destroy();
}

TEST_F(SimulatedXRDevice, LogsHapticRequests)
{
    Device->SetHapticValue(EControllerHand::Left, 1.0f, 0.3f);
    Device->SetHapticValue(EControllerHand::Right, 1.0f, 0.9f);
    Device->SetHapticValue(EControllerHand::Left, 0.0f, 0.0f);
    const auto& Log = Device->GetHapticRequests();
    // A request of zero strength is logged too, so the left hand's stop is entry 2, while the
    // amplitude queries give the latest value per hand.
    ASSERT_EQ(Log.size(), 3u);
    EXPECT_EQ(Log[1].Hand, EControllerHand::Right);
    EXPECT_FLOAT_EQ(Log[1].Amplitude, 0.9f);
    EXPECT_FLOAT_EQ(Log[2].Frequency, 0.0f);
    EXPECT_FLOAT_EQ(Device->GetHapticAmplitude(EControllerHand::Left), 0.0f);
    EXPECT_FLOAT_EQ(Device->GetHapticAmplitude(EControllerHand::Right), 0.9f);
}
