/*
 * Holds a mesh built at run time as numbered sections, along with convex hulls for its collision.
 * Section data passes through SetProcMeshSection, which stores a copy and has FinishSection drop
 * bad triangles and compute the section's box; the bounds are then the union of those boxes and
 * the hulls. Edits to what is drawn go through SectionChanged, and edits that may affect collision
 * call MarkShapeDirty.
 */
#include "Render/ProceduralMeshComponent.h"

#include "World/MeshTypes.h"

#include <algorithm>

UProceduralMeshComponent::UProceduralMeshComponent() = default;
UProceduralMeshComponent::~UProceduralMeshComponent() = default;

void UProceduralMeshComponent::SectionChanged()
{
    // The serial differs after each edit, so a holder of an earlier value can tell that its copy
    // of the geometry is out of date.
    ++GeometrySerial;
    MarkRenderStateDirty();
}

namespace
{
// Brings a section into the state the rest of the class relies on: whole triangles only, indices
// inside the vertex buffer, and a box that fits the vertices. Running it twice changes nothing
// more.
void FinishSection(FProcMeshSection& Section)
{
    const size_t Count = Section.ProcVertexBuffer.size();
    std::vector<uint32_t> Kept;
    Kept.reserve(Section.ProcIndexBuffer.size());
    // Written as I + 2 < size so that one or two left-over indices are ignored and a short buffer
    // does not wrap the unsigned arithmetic: seven indices give two triangles.
    for (size_t I = 0; I + 2 < Section.ProcIndexBuffer.size(); I += 3)
    {
        const uint32_t A = Section.ProcIndexBuffer[I];
        const uint32_t B = Section.ProcIndexBuffer[I + 1];
        const uint32_t C = Section.ProcIndexBuffer[I + 2];
        // One bad index drops the whole triangle, keeping the others in step.
        if (A < Count && B < Count && C < Count)
        {
            Kept.insert(Kept.end(), {A, B, C});
        }
    }
    Section.ProcIndexBuffer = std::move(Kept);
    // Starts from an empty box, so that points of an earlier version do not linger.
    Section.SectionLocalBox = FBox();
    for (const FProcMeshVertex& V : Section.ProcVertexBuffer)
    {
        Section.SectionLocalBox += V.Position;
    }
}

// Writes Vertices into Buffer (at least as long) and each other stream as far as it goes; vertices
// past the end of a short stream keep what they had.
void WriteVertices(std::vector<FProcMeshVertex>& Buffer, const std::vector<FVector>& Vertices,
                   const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
                   const std::vector<FColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents)
{
    for (size_t I = 0; I < Vertices.size(); ++I)
    {
        FProcMeshVertex& V = Buffer[I];
        V.Position = Vertices[I];
        if (I < Normals.size())
        {
            V.Normal = Normals[I];
        }
        if (I < UV0.size())
        {
            V.UV0 = UV0[I];
        }
        if (I < VertexColors.size())
        {
            V.Color = VertexColors[I];
        }
        if (I < Tangents.size())
        {
            V.Tangent = Tangents[I];
        }
    }
}
} // namespace

// Replaces the section at the index. The attribute arrays may be shorter than Vertices, in which
// case the remaining vertices keep their default attributes. A negative index does nothing.
void UProceduralMeshComponent::CreateMeshSection(int32_t SectionIndex, const std::vector<FVector>& Vertices,
                                                 const std::vector<int32_t>& Triangles,
                                                 const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
                                                 const std::vector<FColor>& VertexColors,
                                                 const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision)
{
    if (SectionIndex < 0)
    {
        return;
    }
    FProcMeshSection Section;
    Section.ProcVertexBuffer.resize(Vertices.size());
    WriteVertices(Section.ProcVertexBuffer, Vertices, Normals, UV0, VertexColors, Tangents);
    Section.ProcIndexBuffer.reserve(Triangles.size());
    for (size_t I = 0; I + 2 < Triangles.size(); I += 3)
    {
        // Negative indices are refused while still signed; indices that are too large are left to
        // FinishSection.
        if (Triangles[I] >= 0 && Triangles[I + 1] >= 0 && Triangles[I + 2] >= 0)
        {
            Section.ProcIndexBuffer.insert(Section.ProcIndexBuffer.end(), {static_cast<uint32_t>(Triangles[I]),
                                                                           static_cast<uint32_t>(Triangles[I + 1]),
                                                                           static_cast<uint32_t>(Triangles[I + 2])});
        }
    }
    Section.bEnableCollision = bCreateCollision;
    FinishSection(Section);
    SetProcMeshSection(SectionIndex, Section);
}

void UProceduralMeshComponent::ClearMeshSection(int32_t SectionIndex)
{
    if (FProcMeshSection* Section = GetProcMeshSection(SectionIndex))
    {
        // The slot stays in the array, so the sections after it keep their indices.
        Section->Reset();
        SectionChanged();
        MarkShapeDirty();
    }
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
    // Removes the slots themselves and ends any pointer got from GetProcMeshSection. The convex
    // hulls stay.
    ProcMeshSections.clear();
    SectionChanged();
    MarkShapeDirty();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32_t SectionIndex, bool bNewVisibility)
{
    if (FProcMeshSection* Section = GetProcMeshSection(SectionIndex))
    {
        Section->bSectionVisible = bNewVisibility;
        // Visibility only affects drawing, so the collision shape is not marked.
        SectionChanged();
    }
}

bool UProceduralMeshComponent::IsMeshSectionVisible(int32_t SectionIndex) const
{
    const FProcMeshSection* Section = GetProcMeshSection(SectionIndex);
    return Section && Section->bSectionVisible;
}

FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32_t SectionIndex)
{
    return SectionIndex >= 0 && SectionIndex < GetNumSections() ? &ProcMeshSections[static_cast<size_t>(SectionIndex)]
                                                                : nullptr;
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32_t SectionIndex) const
{
    return SectionIndex >= 0 && SectionIndex < GetNumSections() ? &ProcMeshSections[static_cast<size_t>(SectionIndex)]
                                                                : nullptr;
}

void UProceduralMeshComponent::SetProcMeshSection(int32_t SectionIndex, const FProcMeshSection& Section)
{
    if (SectionIndex < 0)
    {
        return;
    }
    if (SectionIndex >= GetNumSections())
    {
        // Sections in between are created empty: index 3 on a component with none makes 0 to 2 as
        // well. Growing may move the array, so section pointers held from before must be fetched
        // again.
        ProcMeshSections.resize(static_cast<size_t>(SectionIndex) + 1);
    }
    ProcMeshSections[static_cast<size_t>(SectionIndex)] = Section;
    // Done on the stored copy, since callers may pass a section that never went through
    // CreateMeshSection; the caller's own section is unchanged.
    FinishSection(ProcMeshSections[static_cast<size_t>(SectionIndex)]);
    SectionChanged();
    MarkShapeDirty();
}

void UProceduralMeshComponent::AddCollisionConvexMesh(const std::vector<FVector>& ConvexVerts)
{
    // Fewer than four points cannot enclose a volume, so such a hull is ignored.
    if (ConvexVerts.size() >= 4)
    {
        CollisionConvexElems.push_back(ConvexVerts);
        MarkShapeDirty();
    }
}

void UProceduralMeshComponent::ClearCollisionConvexMeshes()
{
    CollisionConvexElems.clear();
    MarkShapeDirty();
}

// Replaces the whole set and marks the shape once, however many hulls are given. Hulls under four
// points are left out, so the stored indices may differ from the input's.
void UProceduralMeshComponent::SetCollisionConvexMeshes(const std::vector<std::vector<FVector>>& ConvexMeshes)
{
    CollisionConvexElems.clear();
    for (const std::vector<FVector>& Hull : ConvexMeshes)
    {
        if (Hull.size() >= 4)
        {
            CollisionConvexElems.push_back(Hull);
        }
    }
    MarkShapeDirty();
}

int32_t UProceduralMeshComponent::GetNumMaterials() const
{
    // Overrides may outnumber the sections: two sections with three overrides report three slots.
    return std::max(GetNumSections(), static_cast<int32_t>(OverrideMaterials.size()));
}

// Collision here comes from the convex hulls alone, not from section triangles. False means there
// is no hull, and OutGeom is then empty.
bool UProceduralMeshComponent::GetSimpleCollision(FKAggregateGeom& OutGeom) const
{
    OutGeom = FKAggregateGeom();
    for (const std::vector<FVector>& Hull : CollisionConvexElems)
    {
        OutGeom.ConvexElems.push_back(FKConvexElem{Hull});
    }
    return !OutGeom.IsEmpty();
}

// Hidden sections count too, so toggling visibility does not change the bounds. Hull points are
// included because collision may reach beyond the drawn surface.
FBoxSphereBounds UProceduralMeshComponent::CalcLocalBounds() const
{
    FBox Box;
    for (const FProcMeshSection& Section : ProcMeshSections)
    {
        Box += Section.SectionLocalBox;
    }
    for (const std::vector<FVector>& Hull : CollisionConvexElems)
    {
        for (const FVector& P : Hull)
        {
            Box += P;
        }
    }
    // With no points at all the box is invalid and default bounds are returned.
    return Box.IsValid() ? FBoxSphereBounds(Box) : FBoxSphereBounds();
}
