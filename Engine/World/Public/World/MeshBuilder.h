#pragma once

#include "World/MeshTypes.h"
#include "World/Name.h"

#include "Core/Color.h"
#include "Core/Quat.h"
#include "Core/Vector.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

class UMaterialInterface;
class USkeletalMesh;
class UStaticMesh;

// Builds simple procedural meshes and writes them into a static or a skeletal mesh asset: flat
// shaded quads, polygons, boxes, beams and cylinders, or vertices and triangles given one by one.
// Every vertex takes the current colour, bone, texture coordinate rule and section (material slot);
// sections are written in ascending order. Triangles are wound so that (B - A) ^ (C - A) points out
// of the surface. Units: cm.
class FMeshBuilder
{
public:
    // A mesh material slot made of one section (see WriteTo).
    struct FSlot
    {
        int32_t Section = 0;
        UMaterialInterface* Material = nullptr;
        FName Name;
    };

    // What the following vertices get. Colours are written only once one has been set (the others
    // are white); the bone goes to a skeletal mesh's first influence.
    FMeshBuilder& SetColor(const FColor& Color);
    FMeshBuilder& SetBone(uint16_t Bone);
    FMeshBuilder& SetSection(int32_t Section);
    // Texture coordinates from the mesh's XZ plane, (X, Z) * Scale of the float position; 0 (the
    // default) gives (0, 0).
    FMeshBuilder& SetPlanarUVScale(float Scale);

    // One vertex of the current section; returns its index there. The texture coordinate follows the
    // planar rule unless given; tangents are written only once one has been given (the others zero).
    uint32_t AddVertex(const FVector& Position, const FVector& Normal);
    uint32_t AddVertex(const FVector& Position, const FVector& Normal, const FVector2f& UV);
    uint32_t AddVertex(const FVector& Position, const FVector& Normal, const FVector2f& UV, const FVector3f& Tangent);
    // A triangle of vertices of the current section.
    void AddTriangle(uint32_t A, uint32_t B, uint32_t C);

    // Four corners, two triangles (A, B, C) and (A, C, D), the normal of (B - A) ^ (C - A).
    void AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D);
    // A flat convex polygon as a fan from its first corner with the given normal, wound to face it
    // whatever the corners' order.
    void AddPolygon(std::initializer_list<FVector> Corners, const FVector& Normal);
    void AddPolygon(const std::vector<FVector>& Corners, const FVector& Normal);
    // A box of the given half extents, turned by Rotation about its centre.
    void AddBox(const FVector& Center, const FVector& HalfExtent, const FQuat& Rotation = FQuat::Identity);
    // An axis-aligned box from Min to Max.
    void AddBoxMinMax(const FVector& Min, const FVector& Max);
    // A box between two points: length along A to B, Width along Side, Height along the third axis.
    void AddBeam(const FVector& A, const FVector& B, const FVector& Side, double Width, double Height);
    // A closed cylinder from A to B with Segments sides (its caps are fans of quads).
    void AddCylinder(const FVector& A, const FVector& B, double Radius, int32_t Segments = 12);

    // Adds Other's sections to this builder's.
    void Append(const FMeshBuilder& Other);

    // Replaces the mesh's surface: every section as the mesh material slot of its number; a mesh
    // without material slots gets one ("Material").
    void WriteTo(UStaticMesh& Mesh) const;
    void WriteTo(USkeletalMesh& Mesh) const;
    // Replaces the mesh's surface and material slots: the slots' sections in their order.
    void WriteTo(UStaticMesh& Mesh, const std::vector<FSlot>& Slots) const;

private:
    struct FSection
    {
        std::vector<FVector> Positions;
        std::vector<FVector> Normals;
        std::vector<FVector2f> UVs;
        std::vector<FColor> Colors;
        std::vector<FVector3f> Tangents;
        std::vector<uint16_t> Bones;
        std::vector<uint32_t> Indices;
    };

    void AddPolygon(const FVector* Corners, size_t Count, const FVector& Normal);
    void WriteSections(UStaticMesh& Mesh, const std::vector<std::pair<int32_t, int32_t>>& Order) const;

    std::map<int32_t, FSection> Sections;
    FColor Color = FColor::White;
    uint16_t Bone = 0;
    int32_t Section = 0;
    float UVScale = 0.f;
    bool bColors = false;
    bool bTangents = false;
};
