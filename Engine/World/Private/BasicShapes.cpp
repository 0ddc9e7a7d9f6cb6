/*
 * Builds five primitive meshes that reach at most 50 units from the origin on each axis, and
 * publishes them as assets sharing one material. Each builder fills an FMeshBuilder, describes
 * simple collision separately and passes both to Finish, which writes them into the mesh. The
 * bounds are given as constants, not measured, so vertices must land exactly on the extremes; Snap
 * and the rounding of segment counts see to that. Triangles are wound so that the right-hand rule
 * gives the outward normal.
 */
#include "World/BasicShapes.h"

#include "World/AssetRegistry.h"
#include "World/Material.h"
#include "World/MeshBuilder.h"
#include "World/StaticMesh.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
constexpr float R = 50.f;

// Values more than 1e-9 away from 0, 1 and -1 are only narrowed to float. For example cos(pi/2)
// comes out near 6e-17 and returns 0, so a rim point there gets X = 0 exactly.
float Snap(double V)
{
    // Keep the analytic extremes exact: sin/cos of multiples of 90 degrees give tiny residues.
    if (std::fabs(V) < 1e-9)
    {
        return 0.f;
    }
    if (std::fabs(V - 1.0) < 1e-9)
    {
        return 1.f;
    }
    if (std::fabs(V + 1.0) < 1e-9)
    {
        return -1.f;
    }
    return static_cast<float>(V);
}

uint32_t AddVertex(FMeshBuilder& Builder, const FVector3f& P, const FVector3f& N, const FVector2f& UV)
{
    return Builder.AddVertex(P.ToDouble(), N.ToDouble(), UV);
}

uint32_t AddVertex(FMeshBuilder& Builder, const FVector3f& P, const FVector3f& N, const FVector2f& UV,
                   const FVector3f& Tangent)
{
    return Builder.AddVertex(P.ToDouble(), N.ToDouble(), UV, Tangent);
}

// Writes the surface with the shape's simple collision and its exact bounds.
void Finish(UStaticMesh& Mesh, const FMeshBuilder& Builder, FKAggregateGeom AggGeom, const FBox& ExactBounds)
{
    Builder.WriteTo(Mesh);
    Mesh.AggGeom = std::move(AggGeom);
    Mesh.SetBounds(ExactBounds);
}

// Point at angle Phi, in radians, on a circle about the Z axis. Snapping comes before scaling
// because Snap tests for unit values; with Radius 1 and Z 0 the result serves as an outward
// normal.
FVector3f Ring(double Phi, float Radius, float Z)
{
    return FVector3f(Snap(std::cos(Phi)) * Radius, Snap(std::sin(Phi)) * Radius, Z);
}
} // namespace

void FBasicShapes::BuildCube(UStaticMesh& Mesh)
{
    FMeshBuilder Builder;
    FKAggregateGeom Collision;
    struct FFace
    {
        // U x V equals N for all six entries, which keeps the winding below outward. For the first
        // face, (0,1,0) x (0,0,1) = (1,0,0).
        FVector3f N, U, V;
    };
    const FFace Faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
        {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    const float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const FFace& F : Faces)
    {
        uint32_t First = 0;
        for (int C = 0; C < 4; ++C)
        {
            const float S = Corners[C][0];
            const float T = Corners[C][1];
            // S and T are -1 or 1, so corner 0 of the +X face is (1,-1,-1) * 50 = (50,-50,-50).
            // Its UV is (0,1), because texture V runs against T.
            const FVector3f P = (F.N + F.U * S + F.V * T) * R;
            const uint32_t I = AddVertex(Builder, P, F.N, FVector2f((S + 1.f) * 0.5f, 1.f - (T + 1.f) * 0.5f), F.U);
            if (C == 0)
            {
                First = I;
            }
        }
        Builder.AddTriangle(First, First + 1, First + 2);
        Builder.AddTriangle(First, First + 2, First + 3);
    }
    Collision.BoxElems.push_back(FKBoxElem{FVector::ZeroVector, FRotator(0.0, 0.0, 0.0), 100.0, 100.0, 100.0});
    Finish(Mesh, Builder, std::move(Collision), FBox(FVector(-R), FVector(R)));
}

// Grid of (Rings + 1) * (Segments + 1) vertices running from +Z down to -Z. Counts are raised to
// the minimum or rounded down: 10 segments become 8, 5 rings become 4. An odd ring count would
// leave no vertex at X = 50.
void FBasicShapes::BuildSphere(UStaticMesh& Mesh, int Segments, int Rings)
{
    FMeshBuilder Builder;
    FKAggregateGeom Collision;
    Segments = Segments < 4 ? 4 : Segments - Segments % 4; // multiples of 4 reach +-X and +-Y
    Rings = Rings < 2 ? 2 : Rings - Rings % 2;             // even: a ring on the equator
    for (int Ri = 0; Ri <= Rings; ++Ri)
    {
        const double Theta = FMath::PI * Ri / Rings;
        const double SinT = Snap(std::sin(Theta));
        const double CosT = Snap(std::cos(Theta));
        // The extra column at S == Segments repeats the positions of column 0 with U = 1 instead
        // of 0, so the texture does not run backwards across the last strip.
        for (int S = 0; S <= Segments; ++S)
        {
            const double Phi = 2.0 * FMath::PI * S / Segments;
            const FVector3f N(static_cast<float>(SinT * Snap(std::cos(Phi))),
                              static_cast<float>(SinT * Snap(std::sin(Phi))), static_cast<float>(CosT));
            AddVertex(Builder, N * R, N, FVector2f(static_cast<float>(S) / Segments, static_cast<float>(Ri) / Rings));
        }
    }
    const uint32_t Row = static_cast<uint32_t>(Segments + 1);
    for (int Ri = 0; Ri < Rings; ++Ri)
    {
        for (int S = 0; S < Segments; ++S)
        {
            const uint32_t A = Ri * Row + S;
            const uint32_t B = (Ri + 1) * Row + S;
            const uint32_t C = (Ri + 1) * Row + S + 1;
            const uint32_t D = Ri * Row + S + 1;
            // In the last band B and C both lie on the south pole, so this triangle would have no
            // area.
            if (Ri != Rings - 1)
            {
                Builder.AddTriangle(A, B, C);
            }
            // In the first band A and D are both the north pole.
            if (Ri != 0)
            {
                Builder.AddTriangle(A, C, D);
            }
        }
    }
    Collision.SphereElems.push_back(FKSphereElem{FVector::ZeroVector, 50.0});
    Finish(Mesh, Builder, std::move(Collision), FBox(FVector(-R), FVector(R)));
}

// Side vertices are stored as top and bottom pairs, followed by one fan per cap. The caps need
// their own rim vertices because their normals point along Z.
void FBasicShapes::BuildCylinder(UStaticMesh& Mesh, int Segments)
{
    FMeshBuilder Builder;
    FKAggregateGeom Collision;
    Segments = Segments < 4 ? 4 : Segments - Segments % 4;
    FKConvexElem Hull;
    for (int S = 0; S <= Segments; ++S)
    {
        const double Phi = 2.0 * FMath::PI * S / Segments;
        const FVector3f N = Ring(Phi, 1.f, 0.f);
        const float U = static_cast<float>(S) / Segments;
        AddVertex(Builder, Ring(Phi, R, R), N, FVector2f(U, 0.f));
        AddVertex(Builder, Ring(Phi, R, -R), N, FVector2f(U, 1.f));
        // The seam column repeats the first points, so the hull skips it and holds 2 * Segments
        // points.
        if (S < Segments)
        {
            Hull.VertexData.push_back(Ring(Phi, R, R).ToDouble());
            Hull.VertexData.push_back(Ring(Phi, R, -R).ToDouble());
        }
    }
    for (int S = 0; S < Segments; ++S)
    {
        const uint32_t A = 2 * S;     // top
        const uint32_t B = 2 * S + 1; // bottom
        const uint32_t C = 2 * S + 3;
        const uint32_t D = 2 * S + 2;
        Builder.AddTriangle(A, B, C);
        Builder.AddTriangle(A, C, D);
    }
    for (int Cap = 0; Cap < 2; ++Cap)
    {
        const float Z = Cap == 0 ? R : -R;
        const FVector3f N(0.f, 0.f, Cap == 0 ? 1.f : -1.f);
        const uint32_t Center = AddVertex(Builder, FVector3f(0.f, 0.f, Z), N, FVector2f(0.5f, 0.5f));
        for (int S = 0; S <= Segments; ++S)
        {
            const double Phi = 2.0 * FMath::PI * S / Segments;
            const FVector3f P = Ring(Phi, R, Z);
            // Maps the disc into the unit square: rim point (50, 0) gets UV (1, 0.5) and (0, 50)
            // gets (0.5, 0).
            AddVertex(Builder, P, N, FVector2f(0.5f + P.X / (2 * R), 0.5f - P.Y / (2 * R)));
        }
        for (int S = 0; S < Segments; ++S)
        {
            const uint32_t A = Center + 1 + S;
            const uint32_t B = Center + 2 + S;
            if (Cap == 0)
            {
                Builder.AddTriangle(Center, A, B);
            }
            else
            {
                // Seen from below the rim runs the other way, so the order is swapped to face -Z.
                Builder.AddTriangle(Center, B, A);
            }
        }
    }
    Collision.ConvexElems.push_back(std::move(Hull));
    Finish(Mesh, Builder, std::move(Collision), FBox(FVector(-R), FVector(R)));
}

void FBasicShapes::BuildCone(UStaticMesh& Mesh, int Segments)
{
    FMeshBuilder Builder;
    FKAggregateGeom Collision;
    Segments = Segments < 4 ? 4 : Segments - Segments % 4;
    // Height 100 and radius 50 give about 111.8, so a side normal is about 0.894 outward and 0.447
    // up.
    const float SlantLen = std::sqrt(100.f * 100.f + R * R);
    FKConvexElem Hull;
    Hull.VertexData.push_back(FVector(0.0, 0.0, R));
    for (int S = 0; S < Segments; ++S)
    {
        const double Phi0 = 2.0 * FMath::PI * S / Segments;
        const double Phi1 = 2.0 * FMath::PI * (S + 1) / Segments;
        const double PhiMid = 0.5 * (Phi0 + Phi1);
        auto SideNormal = [&](double Phi)
        {
            const FVector3f Radial = Ring(Phi, 1.f, 0.f);
            return FVector3f(Radial.X * 100.f / SlantLen, Radial.Y * 100.f / SlantLen, R / SlantLen);
        };
        // Each segment has its own apex vertex because the tip has no single normal; this one
        // takes the normal halfway between the two rim angles.
        const uint32_t Apex = AddVertex(Builder, FVector3f(0.f, 0.f, R), SideNormal(PhiMid),
                                        FVector2f(static_cast<float>(PhiMid / (2.0 * FMath::PI)), 0.f));
        const uint32_t B0 =
            AddVertex(Builder, Ring(Phi0, R, -R), SideNormal(Phi0), FVector2f(static_cast<float>(S) / Segments, 1.f));
        const uint32_t B1 = AddVertex(Builder, Ring(Phi1, R, -R), SideNormal(Phi1),
                                      FVector2f(static_cast<float>(S + 1) / Segments, 1.f));
        Builder.AddTriangle(Apex, B0, B1);
        Hull.VertexData.push_back(Ring(Phi0, R, -R).ToDouble());
    }
    const FVector3f Down(0.f, 0.f, -1.f);
    const uint32_t Center = AddVertex(Builder, FVector3f(0.f, 0.f, -R), Down, FVector2f(0.5f, 0.5f));
    for (int S = 0; S <= Segments; ++S)
    {
        const FVector3f P = Ring(2.0 * FMath::PI * S / Segments, R, -R);
        AddVertex(Builder, P, Down, FVector2f(0.5f + P.X / (2 * R), 0.5f - P.Y / (2 * R)));
    }
    for (int S = 0; S < Segments; ++S)
    {
        // Rim vertices start at Center + 1; taking S + 1 before S makes the fan face down.
        Builder.AddTriangle(Center, Center + 2 + S, Center + 1 + S);
    }
    Collision.ConvexElems.push_back(std::move(Hull));
    Finish(Mesh, Builder, std::move(Collision), FBox(FVector(-R), FVector(R)));
}

void FBasicShapes::BuildPlane(UStaticMesh& Mesh)
{
    FMeshBuilder Builder;
    FKAggregateGeom Collision;
    const FVector3f Up(0.f, 0.f, 1.f);
    const FVector3f Along(1.f, 0.f, 0.f);
    AddVertex(Builder, FVector3f(-R, -R, 0.f), Up, FVector2f(0.f, 1.f), Along);
    AddVertex(Builder, FVector3f(R, -R, 0.f), Up, FVector2f(1.f, 1.f), Along);
    AddVertex(Builder, FVector3f(R, R, 0.f), Up, FVector2f(1.f, 0.f), Along);
    AddVertex(Builder, FVector3f(-R, R, 0.f), Up, FVector2f(0.f, 0.f), Along);
    Builder.AddTriangle(0, 1, 2);
    Builder.AddTriangle(0, 2, 3);
    // Sizes are full lengths, as with the cube, so a thickness of 1 centred at -0.5 puts the top
    // of the collision at Z = 0, level with the visible surface.
    Collision.BoxElems.push_back(FKBoxElem{FVector(0.0, 0.0, -0.5), FRotator(0.0, 0.0, 0.0), 100.0, 100.0, 1.0});
    Finish(Mesh, Builder, std::move(Collision), FBox(FVector(-R, -R, 0.0), FVector(R, R, 0.0)));
}

// Only the first call has an effect. The material comes first because the slot of each mesh points
// to it.
void FBasicShapes::Register()
{
    static bool bRegistered = false;
    if (bRegistered)
    {
        return;
    }
    bRegistered = true;
    UMaterial* Material = FAssetRegistry::CreateAsset<UMaterial>(MaterialPath);
    if (Material)
    {
        Material->SetVectorParameterDefault("Color", FLinearColor(1.f, 1.f, 1.f, 1.f));
    }
    // Build takes just the mesh, so the lambdas below convert to a plain function pointer and
    // leave segment and ring counts at their default arguments. A mesh whose asset is not created
    // is skipped.
    auto Make = [Material](std::string_view Path, void (*Build)(UStaticMesh&))
    {
        if (UStaticMesh* Mesh = FAssetRegistry::CreateAsset<UStaticMesh>(Path))
        {
            Mesh->StaticMaterials.push_back(FMeshMaterialSlot{Material, FName("Material")});
            Build(*Mesh);
        }
    };
    Make(CubePath, [](UStaticMesh& M) { BuildCube(M); });
    Make(SpherePath, [](UStaticMesh& M) { BuildSphere(M); });
    Make(CylinderPath, [](UStaticMesh& M) { BuildCylinder(M); });
    Make(ConePath, [](UStaticMesh& M) { BuildCone(M); });
    Make(PlanePath, [](UStaticMesh& M) { BuildPlane(M); });
}
