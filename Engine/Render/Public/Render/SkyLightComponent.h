#pragma once

#include "Render/LightComponent.h"

#include "World/Texture.h"

// A cube texture asset (the sky light's source); the renderer takes the sky light's colour as
// the ambient term and does not sample it.
class UTextureCube : public UTexture
{
public:
    using Super = UTexture;
};

enum ESkyLightSourceType : uint8_t
{
    SLS_CapturedScene,
    SLS_SpecifiedCubemap,
};

class USkyLightComponent : public ULightComponentBase
{
public:
    using Super = ULightComponentBase;

    USkyLightComponent();
    static void DeclareProperties(UClass& Class);

    void SetCubemap(UTextureCube* NewCubemap) { Cubemap = NewCubemap; }
    void SetLowerHemisphereColor(const FLinearColor& InLowerHemisphereColor)
    {
        LowerHemisphereColor = InLowerHemisphereColor;
    }
    // Takes the current settings (nothing to capture: the ambient term is read every frame).
    void RecaptureSky() {}

    ESkyLightSourceType SourceType = SLS_CapturedScene;
    UTextureCube* Cubemap = nullptr;
    bool bLowerHemisphereIsBlack = true;
    FLinearColor LowerHemisphereColor = FLinearColor::Black;
};
