#pragma once

#include "Core/Color.h"
#include "Core/Vector.h"

class UWorld;

// The lights one render of a world uses: the strongest directional light (the key light), the
// first sky light, as colours already scaled by their intensities, and the first sky atmosphere.
struct FSceneLights
{
    bool bHasSun = false;
    FVector SunDirection = FVector(0.0, 0.0, -1.0);
    FLinearColor SunColor = FLinearColor::Black;
    bool bSunShadows = false;
    bool bHasSky = false;
    FLinearColor SkyColor = FLinearColor::Black;
    FLinearColor SkyLowerColor = FLinearColor::Black;
    // The sky dome behind everything (a sky atmosphere in the world).
    bool bHasSkyDome = false;
    FLinearColor SkyZenith = FLinearColor::Black;
    FLinearColor SkyHorizon = FLinearColor::Black;
    FLinearColor SkyGround = FLinearColor::Black;
    float SkySunGlow = 0.f;
};

// Reads the world's registered, visible light components; a world without lights gets a soft key
// light from above and a sky, so its shapes still read.
FSceneLights RBLCollectSceneLights(UWorld& World);
