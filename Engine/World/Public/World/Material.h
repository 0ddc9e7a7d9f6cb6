#pragma once

#include "World/MaterialInterface.h"

#include <string>

// A base material: how it is drawn (blend mode, shading, the renderer's shader by name) and the
// defaults of its named parameters ("Color", "Opacity", ...).
class UMaterial : public UMaterialInterface
{
public:
    using Super = UMaterialInterface;

    UMaterial* GetMaterial() const override { return const_cast<UMaterial*>(this); }
    bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
    bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
    bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const override;
    uint64_t GetStateSerial() const override { return Serial; }

    // Declares (or changes) a parameter's default.
    void SetScalarParameterDefault(FName ParameterName, float Value);
    void SetVectorParameterDefault(FName ParameterName, const FLinearColor& Value);
    void SetTextureParameterDefault(FName ParameterName, UTexture* Value);

    EBlendMode BlendMode = BLEND_Opaque;
    EMaterialShadingModel ShadingModel = MSM_DefaultLit;
    bool TwoSided = false;
    // The renderer's shader for this material ("Lit" when empty).
    std::string ShaderName;
    // Whether meshes drawn with it may be merged into instanced meshes.
    bool bUsedWithInstancedStaticMeshes = true;

private:
    FMaterialParameterSet Defaults;
    uint64_t Serial = 1;
};
