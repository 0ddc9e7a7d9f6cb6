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
    void SetVectorParameterValue(FName ParameterName, const FVector& Value);
    void SetTextureParameterValue(FName ParameterName, UTexture* Value);
    float K2_GetScalarParameterValue(FName ParameterName) const;
    FLinearColor K2_GetVectorParameterValue(FName ParameterName) const;
    UTexture* K2_GetTextureParameterValue(FName ParameterName) const;
    // Removes every override (parent values show through again).
    void ClearParameterValues();
    // Takes the parent and overrides of Source.
    void CopyParameterOverrides(const UMaterialInstance* Source);
};
