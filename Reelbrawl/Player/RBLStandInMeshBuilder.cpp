/*
 * Collects coloured quads in parallel vertex arrays and copies them into a mesh asset. Boxes and
 * cylinders are both cut into quads by AddQuad, while AddBoxMinMax and AddBeam only work out the
 * arguments for AddBox. Add the shapes first and call WriteTo afterwards. Writing leaves the
 * builder unchanged, so one builder can fill several meshes, and shapes added later join the
 * earlier ones.
 */
#include "Player/RBLStandInMeshBuilder.h"

#include "World/SkeletalMesh.h"
#include "World/StaticMesh.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

#include <cmath>

// The corners must lie in one plane, and A, B and C must not be on one line, since the normal
// comes from those three alone. Vertices are not shared between quads, which gives the hard edges
// of flat shading.
void FRBLStandInMeshBuilder::AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D,
                                     const FColor& Colour, uint16_t Bone)
{
    const FVector Normal = FVector::CrossProduct(B - A, C - A).GetSafeNormal();
    const uint32_t First = static_cast<uint32_t>(Positions.size());
    for (const FVector& P : {A, B, C, D})
    {
        Positions.push_back(P);
        Normals.push_back(Normal);
        Colours.push_back(Colour);
        Bones.push_back(Bone);
    }
    // Two triangles split along A to C: a quad whose First is 4 adds 4, 5, 6 and 4, 6, 7.
    Indices.insert(Indices.end(), {First, First + 1, First + 2, First, First + 2, First + 3});
}

void FRBLStandInMeshBuilder::AddBox(const FVector& Centre, const FVector& HalfExtent, const FColor& Colour,
                                    uint16_t Bone, const FQuat& Rotation)
{
    // Takes signs, not lengths: with half extents (10, 5, 2), Corner(1, -1, 1) is the offset (10,
    // -5, 2), turned and then moved to Centre.
    auto Corner = [&](double X, double Y, double Z)
    { return Centre + Rotation.RotateVector(FVector(X * HalfExtent.X, Y * HalfExtent.Y, Z * HalfExtent.Z)); };
    // Each face wound so that (B - A) x (C - A) points out of the box.
    AddQuad(Corner(1, -1, -1), Corner(1, 1, -1), Corner(1, 1, 1), Corner(1, -1, 1), Colour, Bone);
    AddQuad(Corner(-1, 1, -1), Corner(-1, -1, -1), Corner(-1, -1, 1), Corner(-1, 1, 1), Colour, Bone);
    AddQuad(Corner(1, 1, -1), Corner(-1, 1, -1), Corner(-1, 1, 1), Corner(1, 1, 1), Colour, Bone);
    AddQuad(Corner(-1, -1, -1), Corner(1, -1, -1), Corner(1, -1, 1), Corner(-1, -1, 1), Colour, Bone);
    AddQuad(Corner(-1, -1, 1), Corner(1, -1, 1), Corner(1, 1, 1), Corner(-1, 1, 1), Colour, Bone);
    AddQuad(Corner(-1, 1, -1), Corner(1, 1, -1), Corner(1, -1, -1), Corner(-1, -1, -1), Colour, Bone);
}

void FRBLStandInMeshBuilder::AddBoxMinMax(const FVector& Min, const FVector& Max, const FColor& Colour, uint16_t Bone)
{
    // Min must not exceed Max: one swapped axis gives a negative half extent, which mirrors the
    // box and turns its faces inward.
    AddBox((Min + Max) * 0.5, (Max - Min) * 0.5, Colour, Bone);
}

void FRBLStandInMeshBuilder::AddCylinder(const FVector& A, const FVector& B, double Radius, const FColor& Colour,
                                         int32_t Segments, uint16_t Bone)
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
        AddQuad(Rim(A, I), Rim(A, I + 1), Rim(B, I + 1), Rim(B, I), Colour, Bone);
    }
    // Caps as fans of thin quads (the centre twice).
    for (int32_t I = 0; I < Segments; ++I)
    {
        // The repeated centre gives the second triangle no area. The lower cap runs round the
        // other way so that its normal points away from the cylinder. With 12 segments, sides and
        // caps come to 36 quads, or 144 vertices.
        AddQuad(B, Rim(B, I), Rim(B, I + 1), B, Colour, Bone);
        AddQuad(A, Rim(A, I + 1), Rim(A, I), A, Colour, Bone);
    }
}

void FRBLStandInMeshBuilder::AddBeam(const FVector& A, const FVector& B, const FVector& Side, double Width,
                                     double Height, const FColor& Colour, uint16_t Bone)
{
    const FVector X = (B - A).GetSafeNormal();
    // Removes the part of Side that runs along the beam, so Side only has to point roughly across
    // it.
    FVector Y = (Side - X * (Side | X)).GetSafeNormal();
    // Side was zero or parallel to the beam, so world up crossed with the beam takes its place.
    if (Y.IsNearlyZero())
    {
        Y = FVector::CrossProduct(FVector(0.0, 0.0, 1.0), X).GetSafeNormal();
    }
    const FVector Z = FVector::CrossProduct(X, Y);
    const FQuat Rotation = FQuat(FMatrix(X, Y, Z, FVector::ZeroVector));
    AddBox((A + B) * 0.5, FVector((B - A).Size() * 0.5, Width * 0.5, Height * 0.5), Colour, Bone, Rotation);
}

void FRBLStandInMeshBuilder::WriteTo(UStaticMesh& Mesh) const
{
    Mesh.Positions.clear();
    Mesh.Normals.clear();
    // Not filled again below; old tangents would no longer match the new vertices.
    Mesh.Tangents.clear();
    Mesh.UVs.clear();
    Mesh.Colors.clear();
    for (size_t I = 0; I < Positions.size(); ++I)
    {
        Mesh.Positions.push_back(FVector3f(Positions[I]));
        Mesh.Normals.push_back(FVector3f(Normals[I]));
        Mesh.UVs.push_back(FVector2f(0.f, 0.f));
        Mesh.Colors.push_back(Colours[I]);
    }
    Mesh.Indices = Indices;
    // The last value is a triangle count: one box has 36 indices and so 12 triangles.
    Mesh.Sections = {FMeshSection{0, 0, static_cast<uint32_t>(Indices.size() / 3)}};
    if (Mesh.StaticMaterials.empty())
    {
        Mesh.StaticMaterials.push_back(FMeshMaterialSlot{nullptr, FName("Material")});
    }
    // Comes last, once vertices, indices and sections agree with each other.
    Mesh.MarkDataChanged();
}

void FRBLStandInMeshBuilder::WriteTo(USkeletalMesh& Mesh) const
{
    Mesh.Positions.clear();
    Mesh.Normals.clear();
    Mesh.UVs.clear();
    Mesh.SkinWeights.clear();
    for (size_t I = 0; I < Positions.size(); ++I)
    {
        Mesh.Positions.push_back(FVector3f(Positions[I]));
        Mesh.Normals.push_back(FVector3f(Normals[I]));
        Mesh.UVs.push_back(FVector2f(0.f, 0.f));
        FSkinWeightInfo Weight;
        // Only the first influence is set here, and the rest of Weight keeps its defaults. Colours
        // are not copied in this overload.
        Weight.InfluenceBones[0] = Bones[I];
        Mesh.SkinWeights.push_back(Weight);
    }
    Mesh.Indices = Indices;
    Mesh.Sections = {FMeshSection{0, 0, static_cast<uint32_t>(Indices.size() / 3)}};
    if (Mesh.Materials.empty())
    {
        Mesh.Materials.push_back(FMeshMaterialSlot{nullptr, FName("Material")});
    }
    Mesh.MarkDataChanged();
}
