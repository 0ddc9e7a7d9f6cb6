#pragma once

#include "World/Name.h"

#include "Core/Rotator.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <cstdint>
#include <vector>

class UMaterialInterface;

// Single-precision texture coordinate.
struct FVector2f
{
    float X = 0.f;
    float Y = 0.f;

    constexpr FVector2f() = default;
    constexpr FVector2f(float InX, float InY) : X(InX), Y(InY) {}
};

// A run of triangles drawn with one material slot.
struct FMeshSection
{
    int32_t MaterialIndex = 0;
    uint32_t FirstIndex = 0; // into the index list
    uint32_t NumTriangles = 0;
};

// A mesh material slot.
struct FMeshMaterialSlot
{
    UMaterialInterface* MaterialInterface = nullptr;
    FName MaterialSlotName;
};

// A named attachment point in mesh space (cm, degrees); skeletal sockets are relative to a bone.
struct FMeshSocket
{
    FName SocketName;
    FName BoneName;
    FVector RelativeLocation = FVector::ZeroVector;
    FRotator RelativeRotation = FRotator(0.0, 0.0, 0.0);
    FVector RelativeScale = FVector::OneVector;

    FTransform GetLocalTransform() const { return FTransform(RelativeRotation, RelativeLocation, RelativeScale); }
};

// Simple collision elements in mesh space (cm). Box sizes are full sizes; a capsule (sphyl) has a
// radius and the length of its cylinder part along its local Z.
struct FKBoxElem
{
    FVector Center = FVector::ZeroVector;
    FRotator Rotation = FRotator(0.0, 0.0, 0.0);
    double X = 1.0;
    double Y = 1.0;
    double Z = 1.0;
};

struct FKSphereElem
{
    FVector Center = FVector::ZeroVector;
    double Radius = 1.0;
};

struct FKSphylElem
{
    FVector Center = FVector::ZeroVector;
    FRotator Rotation = FRotator(0.0, 0.0, 0.0);
    double Radius = 1.0;
    double Length = 1.0;
};

struct FKConvexElem
{
    std::vector<FVector> VertexData;
};

// The simple collision of a mesh; empty means "build from the render geometry".
struct FKAggregateGeom
{
    std::vector<FKBoxElem> BoxElems;
    std::vector<FKSphereElem> SphereElems;
    std::vector<FKSphylElem> SphylElems;
    std::vector<FKConvexElem> ConvexElems;

    int32_t GetElementCount() const
    {
        return static_cast<int32_t>(BoxElems.size() + SphereElems.size() + SphylElems.size() + ConvexElems.size());
    }
    bool IsEmpty() const { return GetElementCount() == 0; }
};
