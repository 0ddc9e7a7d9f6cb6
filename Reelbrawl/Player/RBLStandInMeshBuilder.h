#pragma once

#include "Core/Color.h"
#include "Core/Quat.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class USkeletalMesh;
class UStaticMesh;

// Builds the simple solid shapes the stand-in models are made of (boxes and cylinders, flat
// shaded, one colour each, every vertex bound to one bone) and writes them into a static or a
// skeletal mesh asset. Units: cm.
class FRBLStandInMeshBuilder
{
public:
    // A box of the given half extents, turned by Rotation about its centre.
    void AddBox(const FVector& Centre, const FVector& HalfExtent, const FColor& Colour, uint16_t Bone = 0,
                const FQuat& Rotation = FQuat::Identity);
    // An axis-aligned box from Min to Max.
    void AddBoxMinMax(const FVector& Min, const FVector& Max, const FColor& Colour, uint16_t Bone = 0);
    // A closed cylinder from A to B (Segments sides).
    void AddCylinder(const FVector& A, const FVector& B, double Radius, const FColor& Colour, int32_t Segments = 12,
                     uint16_t Bone = 0);
    // A box between two points: length along A to B, Width along Side, Height along the third axis.
    void AddBeam(const FVector& A, const FVector& B, const FVector& Side, double Width, double Height,
                 const FColor& Colour, uint16_t Bone = 0);

    // Replaces the mesh's surface (one section, slot 0 keeps or gets the material).
    void WriteTo(UStaticMesh& Mesh) const;
    void WriteTo(USkeletalMesh& Mesh) const;

    int32_t GetNumVertices() const { return static_cast<int32_t>(Positions.size()); }

private:
    void AddQuad(const FVector& A, const FVector& B, const FVector& C, const FVector& D, const FColor& Colour,
                 uint16_t Bone);

    std::vector<FVector> Positions;
    std::vector<FVector> Normals;
    std::vector<FColor> Colours;
    std::vector<uint16_t> Bones;
    std::vector<uint32_t> Indices;
};
