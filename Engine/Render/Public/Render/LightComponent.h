#pragma once

#include "World/SceneComponent.h"

#include "Core/Color.h"

// Lights of the scene: a directional key light along its component's forward axis, and a sky
// light that gives the ambient term (an upper and a lower hemisphere colour). Intensities are
// plain factors on the light colour (1: the colour at full strength).
class ULightComponentBase : public USceneComponent
{
public:
    using Super = USceneComponent;

    ULightComponentBase();
    static void DeclareProperties(UClass& Class);

    void SetCastShadows(bool bNewValue) { CastShadows = bNewValue; }
    // Stored as 8-bit colour: encoded with the sRGB rule when bSRGB (the engine default), so the
    // light shines with NewLightColor; else the channels are kept as they are.
    void SetLightColor(const FLinearColor& NewLightColor, bool bSRGB = true);
    FLinearColor GetLightColor() const;
    virtual void SetIntensity(float NewIntensity) { Intensity = NewIntensity; }

    float Intensity = 1.f;
    FColor LightColor = FColor::White;
    bool CastShadows = true;
    bool bAffectsWorld = true;
};

class ULightComponent : public ULightComponentBase
{
public:
    using Super = ULightComponentBase;
};

class UDirectionalLightComponent : public ULightComponent
{
public:
    using Super = ULightComponent;
    // The way the light travels: the component's forward axis.
    FVector GetDirection() const { return GetForwardVector(); }
};
