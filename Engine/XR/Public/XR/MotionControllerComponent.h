#pragma once

#include "World/SceneComponent.h"
#include "XR/XRTypes.h"

// A scene component that follows one motion controller frame of the headset: its relative
// transform becomes the tracked pose (tracking space), so it belongs under the component that
// stands for the tracking origin (the pawn's VROrigin), the same parent as the headset camera.
// It also places the tracking space in the world at that parent, for world-space queries such as
// tracked hands. Updated at the start of every frame, before the world ticks; while the
// controller is not tracked (or there is no headset) it keeps its last transform.
class UMotionControllerComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    UMotionControllerComponent();
    ~UMotionControllerComponent() override;

    static void DeclareProperties(UClass& Class);

    // "LeftAim", "RightAim", "LeftGrip" or "RightGrip" ("Left" and "Right" are the grips).
    void SetTrackingMotionSource(FName NewSource) { MotionSource = NewSource; }
    // Tracked at the last update.
    bool IsTracked() const { return bTracked; }

    // Moves this component to its controller's pose now; false when it is not tracked.
    bool UpdatePose();
    // Every registered motion-controller component (the XR module calls this each frame).
    static void UpdateAllPoses();

    FName MotionSource = FName("LeftGrip");

protected:
    void OnRegister() override;
    void OnUnregister() override;

private:
    bool bTracked = false;
};
