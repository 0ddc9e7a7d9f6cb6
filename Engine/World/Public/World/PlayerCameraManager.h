#pragma once

#include "World/Actor.h"

#include "Core/Color.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"

class APlayerController;

// The player's view: the view target and a full-screen fade, kept as data for the renderer.
class APlayerCameraManager : public AActor
{
public:
    using Super = AActor;

    APlayerCameraManager();

    void StopCameraFade();
    // A fade amount set by the caller each frame (0 clear, 1 opaque).
    void SetManualCameraFade(float InFadeAmount, FLinearColor Color, bool bInFadeAudio);
    void Tick(float DeltaSeconds) override;

    AActor* GetViewTarget() const;
    void SetViewTarget(AActor* NewViewTarget) { ViewTarget = NewViewTarget; }

    // The camera point of view of the last rendered frame (written by the renderer / XR module).
    FVector GetCameraLocation() const { return CameraLocation; }
    FRotator GetCameraRotation() const { return CameraRotation; }
    void SetCameraCache(const FVector& Location, const FRotator& Rotation, float FOV);
    float GetFOVAngle() const { return CameraFOV; }

    // Fade state read by the renderer.
    bool bEnableFading = false;
    float FadeAmount = 0.f;
    FLinearColor FadeColor = FLinearColor::Black;
    bool bFadeAudio = false;
    bool bAutoAnimateFade = false;
    bool bHoldFadeWhenFinished = false;
    float FadeTime = 0.f;
    float FadeTimeRemaining = 0.f;
    float FadeFromAlpha = 0.f;
    float FadeToAlpha = 0.f;

    APlayerController* PCOwner = nullptr;

private:
    AActor* ViewTarget = nullptr;
    FVector CameraLocation = FVector::ZeroVector;
    FRotator CameraRotation = FRotator(0.0, 0.0, 0.0);
    float CameraFOV = 90.f;
};
