#pragma once

#include "GpuResources.h"
#include "RenderDevice.h"

#include "World/MeshTypes.h"
#include "World/WeakObjectPtr.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class UPrimitiveComponent;
class UStaticMesh;

// The GPU copy of a static mesh, shared by every component that draws it.
struct FMeshCache
{
    uint32_t Serial = ~0u;
    FGpuMesh Mesh;
    std::vector<FMeshSection> Sections;
    uint64_t LastUsed = 0;
};

// What one component keeps on the GPU between frames; each collector uses the members of its
// own component type.
struct FComponentCache
{
    uint64_t LastUsed = 0;
    FGpuStreamBuffer Instances;
    FGpuMesh Dynamic;
    std::vector<FGpuMesh> Sections;
    uint64_t GeometrySerial = 0;
    std::vector<int32_t> SectionMaterials;
    std::vector<FBox> SectionBounds;
    std::vector<FTransform> SectionTransforms;
    std::vector<float> TextVertices;
    uint32_t TextSerial = ~0u;
    std::string TextFontPath;
    FGpuMesh TextMesh;
    bool bTextMeshStale = true;
    FColor TextMeshColor;
    std::vector<std::vector<FSpriteVertex>> Sprites;
    std::vector<FGpuStreamBuffer> ParticleMeshes;
};

// GPU copies keyed by the mesh or component they were made from; copies of dead or long unused
// objects are dropped.
class FRenderCaches
{
public:
    // Counts frames and, now and then, drops stale copies.
    void BeginFrame();
    void Release();

    // Null for a mesh without triangles.
    FMeshCache* GetMeshCache(UStaticMesh* Mesh);
    FComponentCache& GetComponentCache(const UPrimitiveComponent* Component);

private:
    std::unordered_map<FWeakObjectPtr, std::unique_ptr<FMeshCache>> MeshCaches;
    std::unordered_map<FWeakObjectPtr, std::unique_ptr<FComponentCache>> ComponentCaches;
    uint64_t FrameNumber = 0;
};

// The vertex streams of a static mesh (missing normals point up, missing UVs are zero, indices
// past the vertices read as 0).
void RBLMeshDataFromStaticMesh(const UStaticMesh& Mesh, FGpuMeshData& Out);
