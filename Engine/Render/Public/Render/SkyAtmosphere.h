#pragma once

#include "World/Actor.h"
#include "World/SceneComponent.h"

#include "Core/Color.h"

// The sky behind a level: a gradient dome from the ground colour below the horizon, through the
// horizon's haze, to the zenith, with a glow where the key light comes from. Drawn wherever
// nothing else is; the first visible one of a world is used. Colours are linear.
class USkyAtmosphereComponent : public USceneComponent
{
public:
    using Super = USceneComponent;

    static void DeclareProperties(UClass& Class);

    FLinearColor ZenithColor = FLinearColor(0.08f, 0.19f, 0.46f, 1.f);
    FLinearColor HorizonColor = FLinearColor(0.52f, 0.57f, 0.64f, 1.f);
    FLinearColor GroundColor = FLinearColor(0.12f, 0.11f, 0.10f, 1.f);
    // Strength of the glow around the key light (0: none).
    float SunGlow = 1.f;
};

// A level's sky (see USkyAtmosphereComponent).
class ASkyAtmosphere : public AActor
{
public:
    using Super = AActor;

    ASkyAtmosphere();

    USkyAtmosphereComponent* SkyAtmosphere = nullptr;
};
