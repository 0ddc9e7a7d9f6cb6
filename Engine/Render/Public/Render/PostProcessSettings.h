#pragma once

#include "Core/Vector4.h"

// The post-process values a camera or scene capture applies to its picture. A value applies
// only while its override flag is on; the blend weight scales the whole set (0 none, 1 all).
struct FPostProcessSettings
{
    bool bOverride_ColorSaturation = false;
    bool bOverride_ColorContrast = false;
    bool bOverride_VignetteIntensity = false;

    // Per channel (x, y, z) and overall (w); 1 leaves colour unchanged, 0 is grey.
    FVector4 ColorSaturation = FVector4(1.0, 1.0, 1.0, 1.0);
    // Per channel and overall; 1 leaves colour unchanged, above 1 spreads it around mid grey.
    FVector4 ColorContrast = FVector4(1.0, 1.0, 1.0, 1.0);
    // 0 none, 1 strong darkening toward the corners.
    float VignetteIntensity = 0.f;
};
