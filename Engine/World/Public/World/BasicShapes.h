#pragma once

#include <string_view>

class UMaterial;
class UStaticMesh;

// The engine's basic shapes under "/Engine/BasicShapes/" as real mesh data with exact local bounds:
//   Cube      100 cm edges, centred (-50..50 on every axis)
//   Sphere    radius 50, centred
//   Cylinder  100 tall along Z (-50..50), radius 50
//   Cone      100 tall along Z, base radius 50 at Z -50, apex at Z +50
//   Plane     100 x 100 in XY (-50..50), at Z 0, facing +Z
// and "BasicShapeMaterial" (opaque lit, "Color" white). They are registered by
// FBasicShapes::Register (the world module's start-up) and found through the asset registry.
struct FBasicShapes
{
    static constexpr std::string_view CubePath = "/Engine/BasicShapes/Cube.Cube";
    static constexpr std::string_view SpherePath = "/Engine/BasicShapes/Sphere.Sphere";
    static constexpr std::string_view CylinderPath = "/Engine/BasicShapes/Cylinder.Cylinder";
    static constexpr std::string_view ConePath = "/Engine/BasicShapes/Cone.Cone";
    static constexpr std::string_view PlanePath = "/Engine/BasicShapes/Plane.Plane";
    static constexpr std::string_view MaterialPath = "/Engine/BasicShapes/BasicShapeMaterial.BasicShapeMaterial";

    // Registers the shapes (once; later calls do nothing).
    static void Register();

    // Fill a mesh with the shape's data (used by Register; exposed for generated meshes).
    static void BuildCube(UStaticMesh& Mesh);
    static void BuildSphere(UStaticMesh& Mesh, int Segments = 32, int Rings = 16);
    static void BuildCylinder(UStaticMesh& Mesh, int Segments = 32);
    static void BuildCone(UStaticMesh& Mesh, int Segments = 32);
    static void BuildPlane(UStaticMesh& Mesh);
};
