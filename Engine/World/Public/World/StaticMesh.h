#pragma once

#include "World/BoxSphereBounds.h"
#include "World/MeshTypes.h"
#include "World/Object.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UMaterialInterface;

// Mesh data: one level of detail as flat arrays in mesh space (cm), triangles as index triples
// (A, B, C) whose (B - A) ^ (C - A) points out of the surface, sections by material slot, sockets
// and simple collision.
// The renderer and the physics scene read it; whoever edits it calls MarkDataChanged afterwards.
class UStaticMesh : public UObject
{
public:
    using Super = UObject;

    UStaticMesh();

    std::vector<FVector3f> Positions;
    std::vector<FVector3f> Normals;
    std::vector<FVector3f> Tangents; // optional (empty or one per vertex)
    std::vector<FVector2f> UVs;
    std::vector<FColor> Colors; // optional
    std::vector<uint32_t> Indices;
    std::vector<FMeshSection> Sections;
    std::vector<FMeshMaterialSlot> StaticMaterials;
    std::vector<FMeshSocket> Sockets;
    FKAggregateGeom AggGeom;

    int32_t GetNumVertices() const { return static_cast<int32_t>(Positions.size()); }
    int32_t GetNumTriangles() const { return static_cast<int32_t>(Indices.size() / 3); }
    int32_t GetNumSections() const { return static_cast<int32_t>(Sections.size()); }
    // Consistent sizes: per-vertex arrays match, indices in range and a multiple of three, sections
    // inside the index list.
    bool IsValidMesh() const;

    // Exact bounds of the positions (or the bounds set with SetBounds).
    FBox GetBoundingBox() const { return BoundingBox; }
    FBoxSphereBounds GetBounds() const { return FBoxSphereBounds(BoundingBox); }
    // Recomputes the bounds from the positions and bumps the data serial.
    void MarkDataChanged();
    // Overrides the bounds (for meshes whose exact extent is known analytically).
    void SetBounds(const FBox& Box) { BoundingBox = Box; }
    // Changes whenever the data changes.
    uint32_t GetDataSerial() const { return DataSerial; }

    int32_t GetNumMaterials() const { return static_cast<int32_t>(StaticMaterials.size()); }
    UMaterialInterface* GetMaterial(int32_t MaterialIndex) const;
    const FMeshSocket* FindSocket(FName InSocketName) const;

private:
    FBox BoundingBox;
    uint32_t DataSerial = 0;
};
