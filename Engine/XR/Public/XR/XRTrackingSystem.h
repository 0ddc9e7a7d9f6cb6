#pragma once

#include "Core/Transform.h"
#include "XR/XRTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

// The headset as the game sees it: whether one is enabled, the head, eye, controller and hand
// poses, the motion-controller keys and the vibration of each hand. One implementation drives an
// OpenXR runtime; a simulated device stands in for tests. Reach the current one through
// FXRModule::Get (null in flat-screen play). Game thread only.
//
// Poses are in the tracking space (see XRTypes.h); the World variants apply the
// tracking-to-world transform, which the view owner sets every frame.
class IXRTrackingSystem
{
public:
    virtual ~IXRTrackingSystem() = default;

    virtual std::string GetSystemName() const = 0;

    // True while a headset is enabled, so the head may drive the view.
    virtual bool IsHeadTrackingAllowed() const = 0;

    virtual void SetTrackingOrigin(EHMDTrackingOrigin Origin) = 0;
    virtual EHMDTrackingOrigin GetTrackingOrigin() const = 0;

    // The head; false (outputs untouched) when it is not tracked.
    virtual bool GetCurrentPose(FQuat& OutOrientation, FVector& OutPosition) const = 0;

    // Number of views rendered for the headset (2, left then right; 0 without one).
    virtual int32_t GetViewCount() const = 0;
    // View ViewIndex relative to the head (its position is that eye's offset); false for a bad
    // index or when the views are not known.
    virtual bool GetRelativeEyePose(int32_t ViewIndex, FQuat& OutOrientation, FVector& OutPosition) const = 0;

    // A motion controller's aim or grip frame; false when that controller is not tracked.
    virtual bool GetControllerPose(EControllerHand Hand, EXRControllerPose Pose, FQuat& OutOrientation,
                                   FVector& OutPosition) const = 0;

    // The joints of a tracked hand; false (OutState.bValid false) without hand tracking or data.
    virtual bool GetHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const = 0;

    // A motion-controller key by its engine key name ("OculusTouch_Right_Trigger_Axis"): held,
    // and its analog value (0 or 1 for buttons). False (outputs false and 0) for a key this
    // system does not have.
    virtual bool GetKeyState(std::string_view KeyName, bool& bOutDown, float& OutValue) const = 0;

    // Vibration of one hand, held until changed. Frequency and amplitude are 0 to 1; amplitude 0
    // stops it. The meaning of the frequency is the runtime's.
    virtual void SetHapticValue(EControllerHand Hand, float Frequency, float Amplitude) = 0;

    // The engine loop's frame hooks: before the game ticks (events, frame timing, poses and
    // keys of the frame), and after the frame is rendered (the frame goes to the headset).
    virtual void OnBeginFrame() = 0;
    virtual void OnEndFrame() = 0;

    void SetTrackingToWorldTransform(const FTransform& Transform) { TrackingToWorld = Transform; }
    const FTransform& GetTrackingToWorldTransform() const { return TrackingToWorld; }

    // GetHandTrackingState in world space.
    bool GetWorldHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const;

private:
    FTransform TrackingToWorld = FTransform::Identity;
};
