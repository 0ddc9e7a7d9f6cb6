/*
 * Plays back a scripted headset from memory: setters store poses, keys and hand joints, and the
 * const getters return them unchanged while the device is enabled. Disabling hides the stored
 * state without erasing it, so enabling again brings the same script back. Vibration runs the
 * other way, from the game into a log and a per-hand amplitude that can be read back.
 */
#include "XR/SimulatedXRDevice.h"

#include "XR/MotionControllerKeys.h"

FSimulatedXRDevice::FSimulatedXRDevice()
{
    EyeOffsets = {FVector(0.0, -3.2, 0.0), FVector(0.0, 3.2, 0.0)};
    for (auto& Hand : ControllerOrientation)
    {
        Hand.fill(FQuat::Identity);
    }
    for (auto& Hand : ControllerPosition)
    {
        Hand.fill(FVector::ZeroVector);
    }
}

void FSimulatedXRDevice::SetHeadPose(const FQuat& Orientation, const FVector& Position)
{
    HeadOrientation = Orientation;
    HeadPosition = Position;
}

void FSimulatedXRDevice::SetEyeOffsets(const FVector& Left, const FVector& Right)
{
    EyeOffsets = {Left, Right};
}

void FSimulatedXRDevice::SetControllerPose(EControllerHand Hand, EXRControllerPose Pose, const FQuat& Orientation,
                                           const FVector& Position)
{
    // Slot 0 is the aim frame and slot 1 the other; GetControllerPose must use the same mapping.
    const int P = Pose == EXRControllerPose::Aim ? 0 : 1;
    ControllerOrientation[Index(Hand)][P] = Orientation;
    ControllerPosition[Index(Hand)][P] = Position;
}

void FSimulatedXRDevice::SetControllerTracked(EControllerHand Hand, bool bTracked)
{
    bControllerTracked[Index(Hand)] = bTracked;
}

bool FSimulatedXRDevice::SetKeyState(std::string_view KeyName, bool bDown, float Value)
{
    if (!FMotionControllerKeys::IsMotionControllerKey(KeyName))
    {
        return false;
    }
    Keys[std::string(KeyName)] = {bDown, Value};
    return true;
}

void FSimulatedXRDevice::SetHandTrackingState(EControllerHand Hand, const FXRHandTrackingState& State)
{
    Hands[Index(Hand)] = State;
}

bool FSimulatedXRDevice::GetCurrentPose(FQuat& OutOrientation, FVector& OutPosition) const
{
    if (!bEnabled || !bHeadTracked)
    {
        return false;
    }
    OutOrientation = HeadOrientation;
    OutPosition = HeadPosition;
    return true;
}

bool FSimulatedXRDevice::GetRelativeEyePose(int32_t ViewIndex, FQuat& OutOrientation, FVector& OutPosition) const
{
    // The range check guards the two-element array. Head tracking is not checked: the offset is
    // relative to the head and holds without a head pose.
    if (!bEnabled || ViewIndex < 0 || ViewIndex > 1)
    {
        return false;
    }
    OutOrientation = FQuat::Identity;
    OutPosition = EyeOffsets[ViewIndex];
    return true;
}

bool FSimulatedXRDevice::GetControllerPose(EControllerHand Hand, EXRControllerPose Pose, FQuat& OutOrientation,
                                           FVector& OutPosition) const
{
    if (!bEnabled || !bControllerTracked[Index(Hand)])
    {
        return false;
    }
    const int P = Pose == EXRControllerPose::Aim ? 0 : 1;
    OutOrientation = ControllerOrientation[Index(Hand)][P];
    OutPosition = ControllerPosition[Index(Hand)][P];
    return true;
}

bool FSimulatedXRDevice::GetHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const
{
    // OutState is overwritten even on failure, unlike in the pose getters, so a disabled device
    // leaves no old joints in it.
    OutState = bEnabled ? Hands[Index(Hand)] : FXRHandTrackingState{};
    return OutState.bValid;
}

bool FSimulatedXRDevice::GetKeyState(std::string_view KeyName, bool& bOutDown, float& OutValue) const
{
    bOutDown = false;
    OutValue = 0.0f;
    if (!FMotionControllerKeys::IsMotionControllerKey(KeyName))
    {
        return false;
    }
    // From here the result is true whatever the lookup finds: a known key that was not scripted,
    // or any known key on a disabled device, reads as up and 0.
    const auto It = Keys.find(KeyName);
    if (bEnabled && It != Keys.end())
    {
        bOutDown = It->second.bDown;
        OutValue = It->second.Value;
    }
    return true;
}

void FSimulatedXRDevice::SetHapticValue(EControllerHand Hand, float Frequency, float Amplitude)
{
    HapticRequests.push_back({Hand, Frequency, Amplitude});
    // The log keeps the raw request, while the amplitude in effect has a floor of 0: -0.5 is
    // logged as -0.5 but takes effect as 0.
    HapticAmplitude[Index(Hand)] = Amplitude > 0.0f ? Amplitude : 0.0f;
}
