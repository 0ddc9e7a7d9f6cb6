#pragma once

#include "XR/XRTrackingSystem.h"

#include <array>
#include <map>
#include <string>
#include <vector>

// One vibration request as the game made it.
struct FXRHapticRequest
{
    EControllerHand Hand = EControllerHand::Left;
    float Frequency = 0.0f;
    float Amplitude = 0.0f;
};

// A headset for tests, behind the same interface as the OpenXR one: the test scripts the head,
// the eye offsets, the controller poses and keys and the tracked hands, and reads back every
// vibration request. Enabled, with the head and both controllers tracked at the origin and the
// eyes 3.2 cm to either side, tracking from the floor, until scripted otherwise. Install it with FXRModule::SetSystem.
class FSimulatedXRDevice final : public IXRTrackingSystem
{
public:
    FSimulatedXRDevice();

    void SetEnabled(bool bInEnabled) { bEnabled = bInEnabled; }
    void SetHeadPose(const FQuat& Orientation, const FVector& Position);
    void SetHeadTracked(bool bTracked) { bHeadTracked = bTracked; }
    // Eye positions relative to the head (cm); views keep the head's orientation.
    void SetEyeOffsets(const FVector& Left, const FVector& Right);
    void SetControllerPose(EControllerHand Hand, EXRControllerPose Pose, const FQuat& Orientation,
                           const FVector& Position);
    void SetControllerTracked(EControllerHand Hand, bool bTracked);
    // A motion-controller key's state; false (nothing set) for a name that is no such key.
    bool SetKeyState(std::string_view KeyName, bool bDown, float Value);
    // Every key back to up and 0.
    void ReleaseAllKeys() { Keys.clear(); }
    // The joints the hand reports; a state with bValid false means no data.
    void SetHandTrackingState(EControllerHand Hand, const FXRHandTrackingState& State);

    const std::vector<FXRHapticRequest>& GetHapticRequests() const { return HapticRequests; }
    void ClearHapticRequests() { HapticRequests.clear(); }
    // The amplitude now in effect on a hand (0 when stopped).
    float GetHapticAmplitude(EControllerHand Hand) const { return HapticAmplitude[Index(Hand)]; }
    int32_t GetBeginFrameCount() const { return BeginFrames; }
    int32_t GetEndFrameCount() const { return EndFrames; }

    std::string GetSystemName() const override { return "SimulatedXR"; }
    bool IsHeadTrackingAllowed() const override { return bEnabled; }
    void SetTrackingOrigin(EHMDTrackingOrigin Origin) override { TrackingOrigin = Origin; }
    EHMDTrackingOrigin GetTrackingOrigin() const override { return TrackingOrigin; }
    bool GetCurrentPose(FQuat& OutOrientation, FVector& OutPosition) const override;
    int32_t GetViewCount() const override { return bEnabled ? 2 : 0; }
    bool GetRelativeEyePose(int32_t ViewIndex, FQuat& OutOrientation, FVector& OutPosition) const override;
    bool GetControllerPose(EControllerHand Hand, EXRControllerPose Pose, FQuat& OutOrientation,
                           FVector& OutPosition) const override;
    bool GetHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const override;
    bool GetKeyState(std::string_view KeyName, bool& bOutDown, float& OutValue) const override;
    void SetHapticValue(EControllerHand Hand, float Frequency, float Amplitude) override;
    void OnBeginFrame() override { ++BeginFrames; }
    void OnEndFrame() override { ++EndFrames; }

private:
    static int Index(EControllerHand Hand) { return Hand == EControllerHand::Left ? 0 : 1; }

    struct FKeyState
    {
        bool bDown = false;
        float Value = 0.0f;
    };

    bool bEnabled = true;
    EHMDTrackingOrigin TrackingOrigin = EHMDTrackingOrigin::Floor;
    bool bHeadTracked = true;
    FQuat HeadOrientation = FQuat::Identity;
    FVector HeadPosition = FVector::ZeroVector;
    std::array<FVector, 2> EyeOffsets;
    std::array<std::array<FQuat, 2>, 2> ControllerOrientation{};
    std::array<std::array<FVector, 2>, 2> ControllerPosition{};
    std::array<bool, 2> bControllerTracked{true, true};
    std::map<std::string, FKeyState, std::less<>> Keys;
    std::array<FXRHandTrackingState, 2> Hands{};
    std::vector<FXRHapticRequest> HapticRequests;
    std::array<float, 2> HapticAmplitude{};
    int32_t BeginFrames = 0;
    int32_t EndFrames = 0;
};
