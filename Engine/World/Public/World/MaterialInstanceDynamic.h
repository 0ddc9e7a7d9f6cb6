#pragma once

#include "World/MaterialInstance.h"

#include "Core/Vector.h"

// An instance made at run time whose parameters the game sets each frame.
class UMaterialInstanceDynamic : public UMaterialInstance
{
public:
    using Super = UMaterialInstance;

    // A new instance of Parent owned by Outer (the transient package when null); null without a parent.
    static UMaterialInstanceDynamic* Create(UMaterialInterface* Parent, UObject* InOuter, FName Name = NAME_None);

    void SetScalarParameterValue(FName ParameterName, float Value);
    void SetVectorParameterValue(FName ParameterName, const FLinearColor& Value);
    void SetTextureParameterValue(FName ParameterName, UTexture* Value);
    // The value the instance shows (its override, else the parent's; 0, black or null when none has it).
    using UMaterialInstance::GetScalarParameterValue;
    using UMaterialInstance::GetTextureParameterValue;
    using UMaterialInstance::GetVectorParameterValue;
    float GetScalarParameterValue(FName ParameterName) const;
    FLinearColor GetVectorParameterValue(FName ParameterName) const;
    UTexture* GetTextureParameterValue(FName ParameterName) const;
    // Removes every override (parent values show through again).
    void ClearParameterValues();
    // Takes the parent and overrides of Source.
    void CopyParameterOverrides(const UMaterialInstance* Source);
};
