#pragma once

#include "World/InstancedStaticMeshComponent.h"

// Instanced mesh with culling by cluster in the original engine; here the same as its base.
class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent
{
public:
    using Super = UInstancedStaticMeshComponent;
};
