#pragma once

#include "World/MaterialInterface.h"
#include "World/PrimitiveComponent.h"
#include "World/StrongObjectPtr.h"

#include "Core/Color.h"
#include "Core/Vector.h"

#include <vector>

class UMaterialInstanceDynamic;

// A primitive drawn from a mesh asset with one material per slot. A slot shows its override
// material when one is set, else the asset's.
class UMeshComponent : public UPrimitiveComponent
{
public:
    using Super = UPrimitiveComponent;

    static void DeclareProperties(UClass& Class);

    int32_t GetNumMaterials() const override;
    UMaterialInterface* GetMaterial(int32_t ElementIndex) const override;
    // Sets the override of a slot (grows the override list; negative indices are ignored).
    void SetMaterial(int32_t ElementIndex, UMaterialInterface* Material) override;
    void SetMaterialByName(FName MaterialSlotName, UMaterialInterface* Material);
    int32_t GetMaterialIndex(FName MaterialSlotName) const;
    // A dynamic instance of the slot's material (or SourceMaterial), set on the slot; null when the
    // slot has no material.
    UMaterialInstanceDynamic* CreateDynamicMaterialInstance(int32_t ElementIndex,
                                                            UMaterialInterface* SourceMaterial = nullptr,
                                                            FName OptionalName = NAME_None);
    void EmptyOverrideMaterials();

    void SetOverlayMaterial(UMaterialInterface* NewOverlayMaterial);
    UMaterialInterface* GetOverlayMaterial() const { return OverlayMaterial; }

    // Strong: a worn material stays while worn, even when whoever made it is gone.
    std::vector<TStrongObjectPtr<UMaterialInterface>> OverrideMaterials;
    TStrongObjectPtr<UMaterialInterface> OverlayMaterial;

protected:
    // The asset's slots (meshes override).
    virtual int32_t GetAssetMaterialCount() const { return 0; }
    virtual UMaterialInterface* GetAssetMaterial(int32_t Index) const
    {
        (void)Index;
        return nullptr;
    }
    virtual FName GetAssetMaterialSlotName(int32_t Index) const
    {
        (void)Index;
        return NAME_None;
    }
};
