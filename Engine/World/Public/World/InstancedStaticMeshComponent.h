#pragma once

#include "World/StaticMeshComponent.h"

#include "Core/Transform.h"

#include <vector>

// Many copies of one static mesh, each with its own transform (component space) and optional
// per-instance custom floats. Hits report the instance index in FHitResult::Item.
class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
public:
    using Super = UStaticMeshComponent;

    // Index of the new instance.
    int32_t AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
    std::vector<int32_t> AddInstances(const std::vector<FTransform>& InstanceTransforms, bool bShouldReturnIndices,
                                      bool bWorldSpace = false);
    // False for an index out of range; later instances move down by one.
    bool RemoveInstance(int32_t InstanceIndex);
    bool UpdateInstanceTransform(int32_t InstanceIndex, const FTransform& NewInstanceTransform,
                                 bool bWorldSpace = false, bool bMarkRenderStateDirty = false, bool bTeleport = false);
    // Replaces the transforms of the instances from StartIndex on, one per entry, in one pass; false
    // (nothing changed) when they do not all exist.
    bool BatchUpdateInstancesTransforms(int32_t StartIndex, const std::vector<FTransform>& NewTransforms,
                                        bool bWorldSpace = false, bool bMarkRenderStateDirty = false,
                                        bool bTeleport = false);
    bool GetInstanceTransform(int32_t InstanceIndex, FTransform& OutInstanceTransform, bool bWorldSpace = false) const;
    int32_t GetInstanceCount() const { return static_cast<int32_t>(InstanceTransforms.size()); }
    bool IsValidInstance(int32_t InstanceIndex) const
    {
        return InstanceIndex >= 0 && InstanceIndex < GetInstanceCount();
    }
    void ClearInstances();
    const std::vector<FTransform>& GetInstanceTransforms() const { return InstanceTransforms; }
    // Replaces every instance transform at once (component space), with one shape update: instances
    // past the new count go, new ones get zero custom data.
    void SetInstanceTransforms(const std::vector<FTransform>& NewInstanceTransforms);

    void SetNumCustomDataFloats(int32_t InNumCustomDataFloats);
    bool SetCustomDataValue(int32_t InstanceIndex, int32_t CustomDataIndex, float CustomDataValue,
                            bool bMarkRenderStateDirty = false);
    // NumCustomDataFloats values per instance.
    const std::vector<float>& GetPerInstanceCustomData() const { return PerInstanceSMCustomData; }

    void SetCullDistances(int32_t StartCullDistance, int32_t EndCullDistance);
    int32_t InstanceStartCullDistance = 0;
    int32_t InstanceEndCullDistance = 0;

    FBoxSphereBounds CalcLocalBounds() const override;

private:
    std::vector<FTransform> InstanceTransforms;
    std::vector<float> PerInstanceSMCustomData;
    int32_t NumCustomDataFloats = 0;
};
