#pragma once

#include "World/MeshComponent.h"

#include "Core/Box.h"
#include "Core/Color.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"

#include <cstdint>
#include <vector>

class UStaticMesh;
class UStaticMeshComponent;

struct FProcMeshTangent
{
    FVector TangentX = FVector(1.0, 0.0, 0.0);
    bool bFlipTangentY = false;

    FProcMeshTangent() = default;
    FProcMeshTangent(const FVector& InTangentX, bool bInFlipTangentY)
        : TangentX(InTangentX), bFlipTangentY(bInFlipTangentY)
    {
    }
    FProcMeshTangent(double X, double Y, double Z) : TangentX(X, Y, Z) {}
};

struct FProcMeshVertex
{
    FVector Position = FVector::ZeroVector;
    FVector Normal = FVector(0.0, 0.0, 1.0);
    FProcMeshTangent Tangent;
    FColor Color = FColor(255, 255, 255, 255);
    FVector2D UV0 = FVector2D(0.0, 0.0);
    FVector2D UV1 = FVector2D(0.0, 0.0);
    FVector2D UV2 = FVector2D(0.0, 0.0);
    FVector2D UV3 = FVector2D(0.0, 0.0);
};

// One section: its vertices, triangles (index triples) and local bounds.
struct FProcMeshSection
{
    std::vector<FProcMeshVertex> ProcVertexBuffer;
    std::vector<uint32_t> ProcIndexBuffer;
    FBox SectionLocalBox;
    bool bEnableCollision = false;
    bool bSectionVisible = true;

    void Reset() { *this = FProcMeshSection(); }
};

// A mesh built at run time from sections (one material slot per section), with convex hulls for
// collision. Positions in component space (cm).
class UProceduralMeshComponent : public UMeshComponent
{
public:
    using Super = UMeshComponent;

    UProceduralMeshComponent();
    ~UProceduralMeshComponent() override;

    // Makes (or replaces) a section. Missing normals, UVs or colours default (up, 0, white);
    // triangles that name missing vertices are dropped.
    void CreateMeshSection(int32_t SectionIndex, const std::vector<FVector>& Vertices,
                           const std::vector<int32_t>& Triangles, const std::vector<FVector>& Normals,
                           const std::vector<FVector2D>& UV0, const std::vector<FColor>& VertexColors,
                           const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision);
    void ClearMeshSection(int32_t SectionIndex);
    void ClearAllMeshSections();
    void SetMeshSectionVisible(int32_t SectionIndex, bool bNewVisibility);
    bool IsMeshSectionVisible(int32_t SectionIndex) const;
    // Sections (cleared ones stay as empty entries).
    int32_t GetNumSections() const { return static_cast<int32_t>(ProcMeshSections.size()); }
    // Null for an index out of range.
    FProcMeshSection* GetProcMeshSection(int32_t SectionIndex);
    const FProcMeshSection* GetProcMeshSection(int32_t SectionIndex) const;
    // Replaces a section whole (grows the list as needed).
    void SetProcMeshSection(int32_t SectionIndex, const FProcMeshSection& Section);

    // Convex hulls for the physics body (component space).
    void AddCollisionConvexMesh(const std::vector<FVector>& ConvexVerts);
    void ClearCollisionConvexMeshes();
    void SetCollisionConvexMeshes(const std::vector<std::vector<FVector>>& ConvexMeshes);
    const std::vector<std::vector<FVector>>& GetCollisionConvexMeshes() const { return CollisionConvexElems; }

    int32_t GetNumMaterials() const override;
    FBoxSphereBounds CalcLocalBounds() const override;
    // The convex hulls, when there are any (else the physics uses the bounds box).
    bool GetSimpleCollision(FKAggregateGeom& OutGeom) const override;

    bool bUseComplexAsSimpleCollision = true;
    bool bUseAsyncCooking = false;

    // Changes whenever the sections change (the renderer compares it).
    uint64_t GetGeometrySerial() const { return GeometrySerial; }

private:
    void SectionChanged();

    std::vector<FProcMeshSection> ProcMeshSections;
    std::vector<std::vector<FVector>> CollisionConvexElems;
    uint64_t GeometrySerial = 1;
};

enum class EProcMeshSliceCapOption : uint8_t
{
    NoCap,
    CreateNewSectionForCap,
    UseLastSectionForCap,
};

// Building and cutting procedural meshes.
struct FProceduralMeshLibrary
{
    // Cuts InProcMesh by the world plane: the part on the side PlaneNormal points to stays; with
    // bCreateOtherHalf the rest goes into a new procedural mesh component owned by the same actor
    // (same transform, materials and collision settings), returned in OutOtherHalfProcMesh. Convex
    // hulls are cut too. The cut faces are closed with caps in CapMaterial as CapOption says.
    // Nothing happens for a null mesh or a zero normal.
    static void SliceProceduralMesh(UProceduralMeshComponent* InProcMesh, FVector PlanePosition, FVector PlaneNormal,
                                    bool bCreateOtherHalf, UProceduralMeshComponent*& OutOtherHalfProcMesh,
                                    EProcMeshSliceCapOption CapOption, UMaterialInterface* CapMaterial);
    // Copies every section of a static mesh component's mesh (vertices, triangles, normals, UVs,
    // tangents, colours) and its materials slot by slot; the mesh's own convex hulls are copied
    // whenever it has some, and bCreateCollision marks the sections for collision.
    static void CopyProceduralMeshFromStaticMeshComponent(UStaticMeshComponent* StaticMeshComponent, int32_t LODIndex,
                                                          UProceduralMeshComponent* ProcMeshComponent,
                                                          bool bCreateCollision);
    // One section of a static mesh as arrays; empty arrays for a bad mesh or section.
    static void GetSectionFromStaticMesh(UStaticMesh* InMesh, int32_t LODIndex, int32_t SectionIndex,
                                         std::vector<FVector>& Vertices, std::vector<int32_t>& Triangles,
                                         std::vector<FVector>& Normals, std::vector<FVector2D>& UVs,
                                         std::vector<FProcMeshTangent>& Tangents);
};
