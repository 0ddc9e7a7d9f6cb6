#pragma once

#include "Render/MinimalViewInfo.h"
#include "Render/PostProcessSettings.h"

#include "World/SceneComponent.h"

#include "Core/Transform.h"

// A camera: the view from the component's location along its forward axis, with a horizontal
// field of view in degrees. An additive offset (in the camera's own frame) and an extra field
// of view can be laid over it for a frame (view shakes) and cleared again. The player's view is
// the active camera component of the view target.
class UCameraComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    UCameraComponent();

    static void DeclareProperties(UClass& Class);

    void SetFieldOfView(float InFieldOfView) { FieldOfView = InFieldOfView; }

    // Offset applied on top of the camera's transform (in its frame) and added field of view.
    void AddAdditiveOffset(const FTransform& Transform, float FOV);
    void ClearAdditiveOffset();
    bool HasAdditiveOffset() const { return bUseAdditiveOffset; }
    const FTransform& GetAdditiveOffset() const { return AdditiveOffset; }

    // The view of this camera now (additive offset included).
    virtual void GetCameraView(float DeltaTime, FMinimalViewInfo& DesiredView);

    // Degrees, horizontal.
    float FieldOfView = 90.f;
    float AspectRatio = 16.f / 9.f;
    bool bConstrainAspectRatio = false;
    float PostProcessBlendWeight = 1.f;
    FPostProcessSettings PostProcessSettings;
    // Follows the headset: the XR module moves locked cameras with the head pose (nothing
    // changes without a headset).
    bool bLockToHmd = false;

private:
    bool bUseAdditiveOffset = false;
    FTransform AdditiveOffset = FTransform::Identity;
    float AdditiveFOVOffset = 0.f;
};

// The engine's actor camera: the view of the actor's first active camera component (additive
// offset included), else its eyes (location and rotation, 90 degrees). False for a null actor.
bool RBLGetActorCameraView(AActor* Actor, float DeltaTime, FMinimalViewInfo& OutView);
// The view of an actor as the renderer takes it: its own CalcCamera when it implements
// IRenderViewTarget (which may start from RBLGetActorCameraView), else RBLGetActorCameraView.
bool RBLCalcActorView(AActor* Actor, float DeltaTime, FMinimalViewInfo& OutView);
