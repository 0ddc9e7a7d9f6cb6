#pragma once

#include "World/MaterialInterface.h"
#include "World/StrongObjectPtr.h"

// A material that overrides some parameters of its parent.
class UMaterialInstance : public UMaterialInterface
{
public:
    using Super = UMaterialInterface;

    UMaterial* GetMaterial() const override;
    bool GetScalarParameterValue(FName ParameterName, float& OutValue) const override;
    bool GetVectorParameterValue(FName ParameterName, FLinearColor& OutValue) const override;
    bool GetTextureParameterValue(FName ParameterName, UTexture*& OutValue) const override;
    uint64_t GetStateSerial() const override;

    UMaterialInterface* GetParent() const { return Parent; }
    // Refuses a parent that would make a cycle (returns false).
    bool SetParent(UMaterialInterface* NewParent);
    const FMaterialParameterSet& GetOverrides() const { return Overrides; }

protected:
    TStrongObjectPtr<UMaterialInterface> Parent; // a parent stays while an instance is made from it
    FMaterialParameterSet Overrides;
    uint64_t Serial = 1;
};

// An instance saved as an asset.
class UMaterialInstanceConstant : public UMaterialInstance
{
public:
    using Super = UMaterialInstance;

    void SetScalarParameterValueEditorOnly(FName ParameterName, float Value);
    void SetTextureParameterValueEditorOnly(FName ParameterName, UTexture* Value);
};
