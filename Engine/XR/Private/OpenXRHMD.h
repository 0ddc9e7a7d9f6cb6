#pragma once

#include "XR/XRTrackingSystem.h"

#include <openxr/openxr.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

class IOpenXRExtensionPlugin;
class IXRStereoRenderer;

// The tracking system on an OpenXR runtime through the loader: one instance (with the extensions
// of the registered "OpenXRExtension" plug-ins), one session on the head-mounted system, a
// tracking space at the chosen origin, touch-controller actions for the motion-controller keys,
// aim and grip poses and vibration, and hand trackers where the runtime has hand tracking.
class FOpenXRHMD final : public IXRTrackingSystem
{
public:
    // Null when there is no runtime or the instance, the system, the session or the tracking
    // space cannot be made; everything made so far is released again.
    static std::unique_ptr<FOpenXRHMD> Create(IXRStereoRenderer* Renderer);
    ~FOpenXRHMD() override;

    FOpenXRHMD(const FOpenXRHMD&) = delete;
    FOpenXRHMD& operator=(const FOpenXRHMD&) = delete;

    std::string GetSystemName() const override { return SystemName; }
    bool IsHeadTrackingAllowed() const override { return Session != XR_NULL_HANDLE; }
    void SetTrackingOrigin(EHMDTrackingOrigin Origin) override;
    EHMDTrackingOrigin GetTrackingOrigin() const override { return TrackingOrigin; }
    bool GetCurrentPose(FQuat& OutOrientation, FVector& OutPosition) const override;
    int32_t GetViewCount() const override;
    bool GetRelativeEyePose(int32_t ViewIndex, FQuat& OutOrientation, FVector& OutPosition) const override;
    bool GetControllerPose(EControllerHand Hand, EXRControllerPose Pose, FQuat& OutOrientation,
                           FVector& OutPosition) const override;
    bool GetHandTrackingState(EControllerHand Hand, FXRHandTrackingState& OutState) const override;
    bool GetKeyState(std::string_view KeyName, bool& bOutDown, float& OutValue) const override;
    void SetHapticValue(EControllerHand Hand, float Frequency, float Amplitude) override;
    void OnBeginFrame() override;
    void OnEndFrame() override;

private:
    FOpenXRHMD() = default;

    bool CreateInstance();
    bool CreateSession();
    bool CreateTrackingSpace();
    void CreateActions();
    // Suggests the bindings for the profile; paths the runtime refuses are logged and left out.
    void SuggestBindings(XrPath Profile, const std::vector<XrActionSuggestedBinding>& Bindings);
    void CreateHandTrackers();
    // Asks the runtime to end a running session and follows it to EXITING, which destroys it.
    void ExitSession();
    void DestroySession();
    void DestroyInstance();
    void PollEvents();
    void UpdateFrame(XrTime Time);
    void EndFrame(bool bRender);
    XrReferenceSpaceType ChooseSpaceType(EHMDTrackingOrigin Origin) const;
    bool IsEnabled(const char* Extension) const;

    struct FPose
    {
        bool bValid = false;
        FTransform Transform;
    };
    struct FKeyValue
    {
        bool bDown = false;
        float Value = 0.0f;
    };

    IXRStereoRenderer* Renderer = nullptr;
    bool bRendererBound = false;
    std::vector<IOpenXRExtensionPlugin*> Plugins;
    std::vector<std::string> EnabledExtensions;

    XrInstance Instance = XR_NULL_HANDLE;
    XrSystemId SystemId = XR_NULL_SYSTEM_ID;
    std::string SystemName;
    bool bHandTrackingSupported = false;
    XrEnvironmentBlendMode BlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;

    XrSession Session = XR_NULL_HANDLE;
    XrSessionState SessionState = XR_SESSION_STATE_UNKNOWN;
    bool bSessionRunning = false;
    std::vector<XrReferenceSpaceType> ReferenceSpaces;
    EHMDTrackingOrigin TrackingOrigin = EHMDTrackingOrigin::Floor;
    XrSpace TrackingSpace = XR_NULL_HANDLE;
    XrSpace ViewSpace = XR_NULL_HANDLE;

    XrActionSet ActionSet = XR_NULL_HANDLE;
    bool bActionsAttached = false;
    std::array<XrPath, 2> HandPaths{};
    std::vector<XrAction> KeyActions;
    std::array<std::array<XrAction, 2>, 2> PoseActions{};
    std::array<std::array<XrSpace, 2>, 2> PoseSpaces{};
    std::array<XrAction, 2> HapticActions{};

    std::array<XrHandTrackerEXT, 2> HandTrackers{};
    PFN_xrDestroyHandTrackerEXT DestroyHandTracker = nullptr;
    PFN_xrLocateHandJointsEXT LocateHandJoints = nullptr;

    bool bFrameBegun = false;
    XrFrameState FrameState{};

    FPose Head;
    std::vector<XrView> Views;
    std::vector<FPose> EyesFromHead;
    std::array<std::array<FPose, 2>, 2> ControllerPoses{};
    std::array<FXRHandTrackingState, 2> Hands{};
    std::vector<FKeyValue> Keys;
};
