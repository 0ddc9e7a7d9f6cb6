#pragma once

#include "Render/PostProcessSettings.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

// A point of view: where the camera is, where it looks and its lens. Field of view is the
// horizontal angle in degrees.
struct FMinimalViewInfo
{
    FVector Location = FVector::ZeroVector;
    FRotator Rotation = FRotator(0.0, 0.0, 0.0);
    float FOV = 90.f;
    float AspectRatio = 16.f / 9.f;
    bool bConstrainAspectRatio = false;
    float PostProcessBlendWeight = 0.f;
    FPostProcessSettings PostProcessSettings;
};
