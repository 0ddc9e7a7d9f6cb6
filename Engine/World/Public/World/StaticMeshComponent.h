#pragma once

#include "World/MeshComponent.h"

class UStaticMesh;

// Draws (and collides with) a static mesh asset. Sockets come from the mesh.
class UStaticMeshComponent : public UMeshComponent
{
public:
    using Super = UMeshComponent;

    UStaticMeshComponent();

    static void DeclareProperties(UClass& Class);

    UStaticMesh* GetStaticMesh() const { return StaticMesh; }
    // False when the mesh is already set (nothing changes).
    virtual bool SetStaticMesh(UStaticMesh* NewMesh);
    // Local bounds of the mesh (zero without one).
    void GetLocalBounds(FVector& OutMin, FVector& OutMax) const;
    using UPrimitiveComponent::GetLocalBounds;

    FBoxSphereBounds CalcLocalBounds() const override;
    FCollisionShape GetCollisionShape(float Inflation = 0.f) const override;
    FTransform GetSocketTransform(FName InSocketName, ERelativeTransformSpace Space = RTS_World) const override;

protected:
    int32_t GetAssetMaterialCount() const override;
    UMaterialInterface* GetAssetMaterial(int32_t Index) const override;
    FName GetAssetMaterialSlotName(int32_t Index) const override;

    UStaticMesh* StaticMesh = nullptr;
};
