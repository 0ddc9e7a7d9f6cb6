#pragma once

#include "World/MeshTypes.h"
#include "World/Object.h"

#include "Core/Box.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UStaticMesh;

// One convex fragment of a fractured mesh, in the source mesh's space (cm). Triangles keep the source's
// outer surface as material 0 and mark cut faces with the interior material (the asset's last slot).
struct FBlastChunk
{
    std::vector<FVector3f> Positions; // flat shaded: three per triangle
    std::vector<FVector3f> Normals;
    std::vector<uint32_t> Indices;
    std::vector<uint8_t> TriangleMaterials; // 0 outer, 1 interior
    std::vector<FVector> HullPoints;        // the hull's corners (for collision)
    FVector Centroid = FVector::ZeroVector;
    float Volume = 0.f;              // cm3
    std::vector<int32_t> Neighbours; // chunks sharing a cut face
};

// A pre-fractured mesh: the convex hull of a source mesh cut by seeded planes into convex chunks. The
// same source, count and seed always give the same chunks. Radial damage frees chunks whose
// accumulated damage reaches ChunkHealth.
class UBlastMesh : public UObject
{
public:
    using Super = UObject;

    static constexpr float ChunkHealth = 10.f;

    // Cuts the hull of Mesh's vertices into ChunkCount fragments (at least 1). False, with no chunks,
    // when the mesh has no volume.
    bool BuildFromStaticMesh(const UStaticMesh& Mesh, int32_t ChunkCount, int32_t Seed);
    bool BuildFromPoints(const std::vector<FVector>& Points, int32_t ChunkCount, int32_t Seed);

    bool IsValidBlastMesh() const { return !Chunks.empty(); }
    int32_t GetChunkCount() const { return static_cast<int32_t>(Chunks.size()); }
    // Null for an index out of range.
    const FBlastChunk* GetChunk(int32_t ChunkIndex) const;
    FBox GetBounds() const { return Bounds; }
    // The source mesh's material slots plus the interior slot.
    int32_t GetNumMaterialSlots() const { return NumSourceMaterials + 1; }

    UStaticMesh* SourceMesh = nullptr;
    std::vector<FBlastChunk> Chunks;
    FBox Bounds;
    int32_t NumSourceMaterials = 1;
};
