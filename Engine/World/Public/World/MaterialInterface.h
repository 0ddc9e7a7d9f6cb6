#pragma once

#include "World/Object.h"

#include "Core/Color.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class UMaterial;
class UTexture;

enum EBlendMode : uint8_t
{
    BLEND_Opaque,
    BLEND_Masked,
    BLEND_Translucent,
    BLEND_Additive,
    BLEND_Modulate,
    BLEND_AlphaComposite,
};

enum EMaterialShadingModel : uint8_t
{
    MSM_Unlit,
    MSM_DefaultLit,
};

// Named parameter values (scalar, vector as linear colour, texture), kept in insertion order.
struct FMaterialParameterSet
{
    std::vector<std::pair<FName, float>> Scalars;
    std::vector<std::pair<FName, FLinearColor>> Vectors;
    std::vector<std::pair<FName, UTexture*>> Textures;

    const float* FindScalar(FName Name) const;
    const FLinearColor* FindVector(FName Name) const;
    UTexture* const* FindTexture(FName Name) const;
    void SetScalar(FName Name, float Value);
    void SetVector(FName Name, const FLinearColor& Value);
    void SetTexture(FName Name, UTexture* Value);
    void Clear();
};

// Anything a mesh can be drawn with: a base material or an instance with a parent chain. Parameter
// lookups search the instance, then its parents, then the base material's defaults; false when no
// link of the chain has the name.
class UMaterialInterface : public UObject
{
public:
    using Super = UObject;

    // The base material at the end of the parent chain; null for a broken chain.
    virtual UMaterial* GetMaterial() const = 0;
    UMaterial* GetBaseMaterial() const { return GetMaterial(); }

    virtual bool GetScalarParameterValue(FName ParameterName, float& OutValue) const = 0;
    virtual bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const = 0;
    virtual bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const = 0;

    // The base material's settings (opaque, lit, one-sided without a base).
    EBlendMode GetBlendMode() const;
    bool IsTranslucent() const
    {
        const EBlendMode B = GetBlendMode();
        return B == BLEND_Translucent || B == BLEND_Additive || B == BLEND_Modulate || B == BLEND_AlphaComposite;
    }

    // Changes whenever a parameter of this link or any parent changes (the renderer compares it).
    virtual uint64_t GetStateSerial() const = 0;
};
