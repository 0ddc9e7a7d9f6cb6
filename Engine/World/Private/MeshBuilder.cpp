/*
 * Gathers vertices and triangles into numbered sections and then flattens them into a static or
 * skeletal mesh. Colour, bone, section and UV scale are sticky: each setter affects only what is
 * added after it. The shape helpers reduce to AddVertex and AddTriangle, which work on the current
 * section with indices local to it. The writers rebase those indices onto the shared vertex
 * arrays, replace the mesh's old geometry and finish with MarkDataChanged. They leave the builder
 * unchanged, so it can fill several meshes.
 */
#include "World/MeshBuilder.h"

#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <cmath>

// Every vertex records a colour whether or not this was called; the flag only decides whether a
// static mesh receives the colour array. Vertices added earlier keep the colour that was current
// then.
FMeshBuilder& FMeshBuilder::SetColor(const FColor& InColor)
{
    Color = InColor;
    bColors = true;
    return *this;
}

FMeshBuilder& FMeshBuilder::SetBone(uint16_t InBone)
{
    Bone = InBone;
    return *this;
}

FMeshBuilder& FMeshBuilder::SetSection(int32_t InSection)
{
    Section = InSection;
    return *this;
}

FMeshBuilder& FMeshBuilder::SetPlanarUVScale(float Scale)
{
    UVScale = Scale;
    return *this;
}

// Derives UVs by projecting the position onto the XZ plane, ignoring Y. With a scale of 0.01, the
// position (200, 50, 100) gets UV (2, 1). A scale of zero turns the projection off and gives every
// vertex UV (0, 0).
uint32_t FMeshBuilder::AddVertex(const FVector& Position, const FVector& Normal)
{
    if (UVScale == 0.f)
    {
        return AddVertex(Position, Normal, FVector2f(0.f, 0.f));
    }
    const FVector3f P(Position);
    return AddVertex(Position, Normal, FVector2f(P.X * UVScale, P.Z * UVScale));
}

// Appends to all the per-vertex arrays at once so they stay the same length, with a zero tangent
// as placeholder. The section is created on first use. The returned index is valid only within
// this section and must not be passed to AddTriangle after switching to another.
uint32_t FMeshBuilder::AddVertex(const FVector& Position, const FVector& Normal, const FVector2f& UV)
{
    FSection& S = Sections[Section];
    S.Positions.push_back(Position);
    S.Normals.push_back(Normal);
    S.UVs.push_back(UV);
    S.Colors.push_back(Color);
    S.Tangents.push_back(FVector3f(0.f, 0.f, 0.f));
    S.Bones.push_back(Bone);
    return static_cast<uint32_t>(S.Positions.size() - 1);
}

// Adds the vertex with the placeholder tangent and then overwrites it. Once one vertex has come
// through here, the static mesh gets a tangent for every vertex, and those added without one keep
// zero.
uint32_t FMeshBuilder::AddVertex(const FVector& Position, const FVector& Normal, const FVector2f& UV,
                                 const FVector3f& Tangent)
{
    const uint32_t Index = AddVertex(Position, Normal, UV);
    Sections[Section].Tangents.back() = Tangent;
    bTangents = true;
    return Index;
}

void FMeshBuilder::AddTriangle(uint32_t A, uint32_t B, uint32_t C)
{
    Sections[Section].Indices.insert(Sections[Section].Indices.end(), {A, B, C});
}

// Corners go around the outline in order, and the winding sets the facing: the normal is (B - A) x
// (C - A). D plays no part in it, so the four corners should lie in one plane. The quad is split
// along the diagonal from A to C.
void FMeshBuilder::AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D)
{
    const FVector Normal = FVector::CrossProduct(B - A, C - A).GetSafeNormal();
    const uint32_t First = AddVertex(A, Normal);
    AddVertex(B, Normal);
    AddVertex(C, Normal);
    AddVertex(D, Normal);
    AddTriangle(First, First + 1, First + 2);
    AddTriangle(First, First + 2, First + 3);
}

void FMeshBuilder::AddPolygon(std::initializer_list<FVector> Corners, const FVector& Normal)
{
    AddPolygon(Corners.begin(), Corners.size(), Normal);
}

void FMeshBuilder::AddPolygon(const std::vector<FVector>& Corners, const FVector& Normal)
{
    AddPolygon(Corners.data(), Corners.size(), Normal);
}

// Builds a fan around the first corner, which suits convex outlines: five corners give (0,1,2),
// (0,2,3) and (0,3,4). Fewer than three corners add nothing.
void FMeshBuilder::AddPolygon(const FVector* Corners, size_t Count, const FVector& Normal)
{
    if (Count < 3)
    {
        return;
    }
    // Corners may come in either direction. If the first three wind against the given normal, the
    // dot product is negative and each triangle swaps its last two indices so that it faces along
    // the normal.
    const bool bFlip = (FVector::CrossProduct(Corners[1] - Corners[0], Corners[2] - Corners[0]) | Normal) < 0.0;
    const uint32_t First = AddVertex(Corners[0], Normal);
    for (size_t K = 1; K < Count; ++K)
    {
        AddVertex(Corners[K], Normal);
    }
    for (uint32_t K = 1; K + 1 < Count; ++K)
    {
        if (bFlip)
        {
            AddTriangle(First, First + K + 1, First + K);
        }
        else
        {
            AddTriangle(First, First + K, First + K + 1);
        }
    }
}

// Corner takes signs of -1 or 1, scales them by the half extents, then rotates and shifts the
// point. Each face gets its own four vertices, 24 in all, so normals stay flat and edges hard.
void FMeshBuilder::AddBox(const FVector& Center, const FVector& HalfExtent, const FQuat& Rotation)
{
    auto Corner = [&](double X, double Y, double Z)
    { return Center + Rotation.RotateVector(FVector(X * HalfExtent.X, Y * HalfExtent.Y, Z * HalfExtent.Z)); };
    // Each face wound so that (B - A) x (C - A) points out of the box.
    AddQuad(Corner(1, -1, -1), Corner(1, 1, -1), Corner(1, 1, 1), Corner(1, -1, 1));
    AddQuad(Corner(-1, 1, -1), Corner(-1, -1, -1), Corner(-1, -1, 1), Corner(-1, 1, 1));
    AddQuad(Corner(1, 1, -1), Corner(-1, 1, -1), Corner(-1, 1, 1), Corner(1, 1, 1));
    AddQuad(Corner(-1, -1, -1), Corner(1, -1, -1), Corner(1, -1, 1), Corner(-1, -1, 1));
    AddQuad(Corner(-1, -1, 1), Corner(1, -1, 1), Corner(1, 1, 1), Corner(-1, 1, 1));
    AddQuad(Corner(-1, 1, -1), Corner(1, 1, -1), Corner(1, -1, -1), Corner(-1, -1, -1));
}

// For Min (0,0,0) and Max (4,2,6) the centre and the half extent both come to (2,1,3).
void FMeshBuilder::AddBoxMinMax(const FVector& Min, const FVector& Max)
{
    AddBox((Min + Max) * 0.5, (Max - Min) * 0.5);
}

// Builds a box whose X axis runs from A to B, with Width measured along Y and Height along Z. Side
// only hints at the direction of Y and need not be perpendicular to the beam.
void FMeshBuilder::AddBeam(const FVector& A, const FVector& B, const FVector& Side, double Width, double Height)
{
    const FVector X = (B - A).GetSafeNormal();
    // Removes the part of Side that runs along the beam, leaving the perpendicular remainder as Y.
    FVector Y = (Side - X * (Side | X)).GetSafeNormal();
    if (Y.IsNearlyZero())
    {
        // Side was parallel to the beam and left no remainder, so Y comes from world up instead. A
        // beam along (1,0,0) gets Y = (0,1,0).
        Y = FVector::CrossProduct(FVector(0.0, 0.0, 1.0), X).GetSafeNormal();
    }
    const FVector Z = FVector::CrossProduct(X, Y);
    const FQuat Rotation = FQuat(FMatrix(X, Y, Z, FVector::ZeroVector));
    AddBox((A + B) * 0.5, FVector((B - A).Size() * 0.5, Width * 0.5, Height * 0.5), Rotation);
}

// Rim points are laid out around Z and then turned onto the axis from A to B. Each side quad has
// its own flat normal, so the surface is faceted. Eight segments give 8 side quads and 16 cap
// quads, 96 vertices in all. A count of zero or less adds nothing.
void FMeshBuilder::AddCylinder(const FVector& A, const FVector& B, double Radius, int32_t Segments)
{
    const FVector Axis = (B - A).GetSafeNormal();
    const FQuat Turn = FQuat::FindBetweenNormals(FVector(0.0, 0.0, 1.0), Axis);
    auto Rim = [&](const FVector& Base, int32_t I)
    {
        const double Angle = FMath::TWO_PI * I / Segments;
        return Base + Turn.RotateVector(FVector(std::cos(Angle) * Radius, std::sin(Angle) * Radius, 0.0));
    };
    for (int32_t I = 0; I < Segments; ++I)
    {
        AddQuad(Rim(A, I), Rim(A, I + 1), Rim(B, I + 1), Rim(B, I));
    }
    // Caps as fans of thin quads (the centre twice).
    for (int32_t I = 0; I < Segments; ++I)
    {
        AddQuad(B, Rim(B, I), Rim(B, I + 1), B);
        // The rim order is reversed compared with the cap at B so that this cap faces away from
        // the body. In both caps the repeated centre makes the quad's second triangle zero-area.
        AddQuad(A, Rim(A, I + 1), Rim(A, I), A);
    }
}

void FMeshBuilder::Append(const FMeshBuilder& Other)
{
    for (const auto& [Number, From] : Other.Sections)
    {
        FSection& To = Sections[Number];
        // The vertex count must be read before the insertions, since it is the offset for the
        // incoming indices. With 4 vertices already present, index 2 from Other becomes 6.
        const uint32_t Base = static_cast<uint32_t>(To.Positions.size());
        To.Positions.insert(To.Positions.end(), From.Positions.begin(), From.Positions.end());
        To.Normals.insert(To.Normals.end(), From.Normals.begin(), From.Normals.end());
        To.UVs.insert(To.UVs.end(), From.UVs.begin(), From.UVs.end());
        To.Colors.insert(To.Colors.end(), From.Colors.begin(), From.Colors.end());
        To.Tangents.insert(To.Tangents.end(), From.Tangents.begin(), From.Tangents.end());
        To.Bones.insert(To.Bones.end(), From.Bones.begin(), From.Bones.end());
        for (const uint32_t Index : From.Indices)
        {
            To.Indices.push_back(Base + Index);
        }
    }
    bColors = bColors || Other.bColors;
    bTangents = bTangents || Other.bTangents;
}

// Order: (section, material index) pairs in the order they are written.
void FMeshBuilder::WriteSections(UStaticMesh& Mesh, const std::vector<std::pair<int32_t, int32_t>>& Order) const
{
    Mesh.Positions.clear();
    Mesh.Normals.clear();
    Mesh.Tangents.clear();
    Mesh.UVs.clear();
    Mesh.Colors.clear();
    Mesh.Indices.clear();
    Mesh.Sections.clear();
    for (const auto& [Number, MaterialIndex] : Order)
    {
        const uint32_t FirstIndex = static_cast<uint32_t>(Mesh.Indices.size());
        const auto Found = Sections.find(Number);
        // An ordered section that was never filled still yields an entry with zero triangles, so
        // mesh sections keep matching the Order list one for one.
        if (Found != Sections.end())
        {
            const FSection& S = Found->second;
            const uint32_t Base = static_cast<uint32_t>(Mesh.Positions.size());
            for (size_t I = 0; I < S.Positions.size(); ++I)
            {
                Mesh.Positions.push_back(FVector3f(S.Positions[I]));
                Mesh.Normals.push_back(FVector3f(S.Normals[I]));
                Mesh.UVs.push_back(S.UVs[I]);
                // Optional arrays are filled for all vertices or left empty, the two states that
                // IsValidMesh accepts.
                if (bColors)
                {
                    Mesh.Colors.push_back(S.Colors[I]);
                }
                if (bTangents)
                {
                    Mesh.Tangents.push_back(S.Tangents[I]);
                }
            }
            for (const uint32_t Index : S.Indices)
            {
                Mesh.Indices.push_back(Base + Index);
            }
        }
        Mesh.Sections.push_back(
            FMeshSection{MaterialIndex, FirstIndex, static_cast<uint32_t>((Mesh.Indices.size() - FirstIndex) / 3)});
    }
    Mesh.MarkDataChanged();
}

// Uses the section number directly as the material index. An empty builder still writes one empty
// section for slot 0, and existing material slots on the mesh are kept.
void FMeshBuilder::WriteTo(UStaticMesh& Mesh) const
{
    std::vector<std::pair<int32_t, int32_t>> Order;
    for (const auto& [Number, S] : Sections)
    {
        Order.emplace_back(Number, Number);
    }
    if (Order.empty())
    {
        Order.emplace_back(0, 0);
    }
    if (Mesh.StaticMaterials.empty())
    {
        Mesh.StaticMaterials.push_back(FMeshMaterialSlot{nullptr, FName("Material")});
    }
    WriteSections(Mesh, Order);
}

// Rebuilds the material list from Slots, so a section's material index is its position in that
// list, not its section number. Slots {5, 2} give section 5 material 0 and section 2 material 1.
// Sections that no slot names are not written.
void FMeshBuilder::WriteTo(UStaticMesh& Mesh, const std::vector<FSlot>& Slots) const
{
    std::vector<std::pair<int32_t, int32_t>> Order;
    Mesh.StaticMaterials.clear();
    for (const FSlot& Slot : Slots)
    {
        Order.emplace_back(Slot.Section, static_cast<int32_t>(Mesh.StaticMaterials.size()));
        Mesh.StaticMaterials.push_back(FMeshMaterialSlot{Slot.Material, Slot.Name});
    }
    WriteSections(Mesh, Order);
}

// Differs from the static version in writing skin weights and leaving out colours and tangents.
// Each vertex names a single bone, the one current when it was added, in the first influence
// entry.
void FMeshBuilder::WriteTo(USkeletalMesh& Mesh) const
{
    Mesh.Positions.clear();
    Mesh.Normals.clear();
    Mesh.UVs.clear();
    Mesh.SkinWeights.clear();
    Mesh.Indices.clear();
    Mesh.Sections.clear();
    for (const auto& [Number, S] : Sections)
    {
        const uint32_t FirstIndex = static_cast<uint32_t>(Mesh.Indices.size());
        const uint32_t Base = static_cast<uint32_t>(Mesh.Positions.size());
        for (size_t I = 0; I < S.Positions.size(); ++I)
        {
            Mesh.Positions.push_back(FVector3f(S.Positions[I]));
            Mesh.Normals.push_back(FVector3f(S.Normals[I]));
            Mesh.UVs.push_back(S.UVs[I]);
            FSkinWeightInfo Weight;
            Weight.InfluenceBones[0] = S.Bones[I];
            Mesh.SkinWeights.push_back(Weight);
        }
        for (const uint32_t Index : S.Indices)
        {
            Mesh.Indices.push_back(Base + Index);
        }
        Mesh.Sections.push_back(
            FMeshSection{Number, FirstIndex, static_cast<uint32_t>((Mesh.Indices.size() - FirstIndex) / 3)});
    }
    if (Mesh.Sections.empty())
    {
        Mesh.Sections.push_back(FMeshSection{0, 0, 0});
    }
    if (Mesh.Materials.empty())
    {
        Mesh.Materials.push_back(FMeshMaterialSlot{nullptr, FName("Material")});
    }
    Mesh.MarkDataChanged();
}
