/*
 * Copies the tracking system's current head pose into the camera's relative transform, checking
 * both pointers before use and writing only when a pose is returned.
 */
#include "Player/RBLHeadsetCamera.h"

#include "Render/CameraComponent.h"

#include "XR/XRModule.h"

void RBLFollowHeadset(UCameraComponent* Camera)
{
    IXRTrackingSystem* XR = FXRModule::Get();
    if (!Camera || !Camera->bLockToHmd || !XR || !XR->IsHeadTrackingAllowed())
    {
        return;
    }
    FQuat Orientation;
    FVector Position;
    if (XR->GetCurrentPose(Orientation, Position))
    {
        Camera->SetRelativeLocationAndRotation(Position, Orientation);
    }
}
