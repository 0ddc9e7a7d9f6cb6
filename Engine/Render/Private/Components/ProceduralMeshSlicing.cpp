/*
 * Cuts a procedural mesh in two along a plane and turns static mesh sections into procedural ones.
 * A slice moves the plane into component space, clips each section triangle by triangle and
 * gathers the segments where the surface meets the plane. Those segments are joined into outlines,
 * triangulated and added as a cap, while the collision hulls are clipped separately as point
 * clouds. Both halves are computed in full from the source before the source component is cleared
 * and refilled. The static mesh path extracts a section into compact arrays and hands them to the
 * procedural component, together with materials and convex hulls.
 */
#include "Render/ProceduralMeshComponent.h"

#include "World/Actor.h"
#include "World/MaterialInterface.h"
#include "World/StaticMesh.h"
#include "World/StaticMeshComponent.h"

#include "Core/Matrix.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace
{
// Distance from the plane, in component space units, within which ClipSection treats a vertex as
// lying on it. ClipHull tests against exact zero instead.
constexpr double PlaneTolerance = 1e-4;

// Blends all vertex attributes from A (Alpha 0) to B (Alpha 1). Normal and tangent are normalized
// again because a blend of two unit vectors is generally shorter than one. The flip flag cannot be
// blended, so it comes from A.
FProcMeshVertex Interpolate(const FProcMeshVertex& A, const FProcMeshVertex& B, double Alpha)
{
    FProcMeshVertex V;
    V.Position = A.Position + (B.Position - A.Position) * Alpha;
    V.Normal = (A.Normal + (B.Normal - A.Normal) * Alpha).GetSafeNormal();
    V.Tangent.TangentX = (A.Tangent.TangentX + (B.Tangent.TangentX - A.Tangent.TangentX) * Alpha).GetSafeNormal();
    V.Tangent.bFlipTangentY = A.Tangent.bFlipTangentY;
    // The bytes are promoted to int before subtracting, so a falling channel works too: 200 to 100
    // at 0.5 gives 150. Halves round away from zero, so 10 to 20 at 0.25 gives 13.
    auto Mix = [Alpha](uint8_t X, uint8_t Y)
    { return static_cast<uint8_t>(std::clamp(std::lround(X + (Y - X) * Alpha), 0L, 255L)); };
    V.Color = FColor(Mix(A.Color.R, B.Color.R), Mix(A.Color.G, B.Color.G), Mix(A.Color.B, B.Color.B),
                     Mix(A.Color.A, B.Color.A));
    V.UV0 = A.UV0 + (B.UV0 - A.UV0) * Alpha;
    V.UV1 = A.UV1 + (B.UV1 - A.UV1) * Alpha;
    V.UV2 = A.UV2 + (B.UV2 - A.UV2) * Alpha;
    V.UV3 = A.UV3 + (B.UV3 - A.UV3) * Alpha;
    return V;
}

// One component space segment where the surface meets the plane. Its direction carries no meaning,
// since BuildLoops matches either end.
struct FCutEdge
{
    FVector A;
    FVector B;
};

// Keeps the part of a section where Dist >= 0; the cut segments are collected for the cap.
FProcMeshSection ClipSection(const FProcMeshSection& Source, const FVector& PlanePoint, const FVector& Normal,
                             std::vector<FCutEdge>& OutEdges)
{
    FProcMeshSection Out;
    Out.bEnableCollision = Source.bEnableCollision;
    Out.bSectionVisible = Source.bSectionVisible;
    // Signed distances are computed once per vertex because triangles share vertices. Normal must
    // be unit length for PlaneTolerance to be a real distance.
    std::vector<double> Dist(Source.ProcVertexBuffer.size());
    for (size_t I = 0; I < Dist.size(); ++I)
    {
        Dist[I] = (Source.ProcVertexBuffer[I].Position - PlanePoint) | Normal;
    }
    // Maps source indices to output indices, so a vertex shared by several kept triangles stays
    // shared and vertices used only by dropped triangles are not copied.
    std::map<uint32_t, uint32_t> KeptIndex;
    auto Keep = [&](uint32_t Index)
    {
        auto Found = KeptIndex.find(Index);
        if (Found != KeptIndex.end())
        {
            return Found->second;
        }
        const uint32_t New = static_cast<uint32_t>(Out.ProcVertexBuffer.size());
        Out.ProcVertexBuffer.push_back(Source.ProcVertexBuffer[Index]);
        KeptIndex.emplace(Index, New);
        return New;
    };
    // Cut vertices skip the lookup: two triangles that share a cut edge each add their own copy of
    // the new vertex.
    auto Add = [&](const FProcMeshVertex& V)
    {
        const uint32_t New = static_cast<uint32_t>(Out.ProcVertexBuffer.size());
        Out.ProcVertexBuffer.push_back(V);
        return New;
    };
    const size_t Count = Source.ProcVertexBuffer.size();
    // Testing T + 2 ignores an incomplete triangle at the end and needs no subtraction that could
    // wrap on an empty buffer.
    for (size_t T = 0; T + 2 < Source.ProcIndexBuffer.size(); T += 3)
    {
        const uint32_t Idx[3] = {Source.ProcIndexBuffer[T], Source.ProcIndexBuffer[T + 1],
                                 Source.ProcIndexBuffer[T + 2]};
        // A triangle with an index past the vertex buffer is dropped here, before the index is
        // used to read Dist or a vertex.
        if (Idx[0] >= Count || Idx[1] >= Count || Idx[2] >= Count)
        {
            continue;
        }
        const double D[3] = {Dist[Idx[0]], Dist[Idx[1]], Dist[Idx[2]]};
        // The tolerance leans toward keeping, so a vertex at -0.00005 counts as inside. Clipping
        // the other half with the negated normal keeps such a vertex as well, and both halves
        // reach the plane.
        const bool bIn[3] = {D[0] >= -PlaneTolerance, D[1] >= -PlaneTolerance, D[2] >= -PlaneTolerance};
        const int InCount = int(bIn[0]) + int(bIn[1]) + int(bIn[2]);
        if (InCount == 3)
        {
            Out.ProcIndexBuffer.insert(Out.ProcIndexBuffer.end(), {Keep(Idx[0]), Keep(Idx[1]), Keep(Idx[2])});
            // An edge lying in the plane is part of the cut outline.
            for (int E = 0; E < 3; ++E)
            {
                const int F = (E + 1) % 3;
                const int G = (E + 2) % 3;
                // The third corner must be clearly above the plane, so a face lying wholly in the
                // plane adds no outline edges. Distances 0, 0 and 5 add the edge between the first
                // two corners.
                if (std::abs(D[E]) <= PlaneTolerance && std::abs(D[F]) <= PlaneTolerance && D[G] > PlaneTolerance)
                {
                    OutEdges.push_back(
                        {Source.ProcVertexBuffer[Idx[E]].Position, Source.ProcVertexBuffer[Idx[F]].Position});
                }
            }
            continue;
        }
        if (InCount == 0)
        {
            continue;
        }
        // Walk the triangle's edges in order, emitting the kept polygon (3 or 4 corners).
        std::vector<uint32_t> Polygon;
        FVector CutPoints[2];
        int Cuts = 0;
        // With one or two corners inside, the side changes exactly twice around the triangle. One
        // kept corner therefore yields a triangle and two yield a quad, in the winding of the
        // source.
        for (int E = 0; E < 3; ++E)
        {
            const int F = (E + 1) % 3;
            if (bIn[E])
            {
                Polygon.push_back(Keep(Idx[E]));
            }
            if (bIn[E] != bIn[F])
            {
                // The two corners are on different sides, so the divisor cannot be zero. Distances
                // 3 and -1 give 3 / 4 = 0.75, three quarters of the way along the edge. The clamp
                // matters when a kept corner is slightly below the plane: -0.00005 against -1
                // would give a small negative Alpha.
                const double Alpha = D[E] / (D[E] - D[F]);
                const FProcMeshVertex V = Interpolate(Source.ProcVertexBuffer[Idx[E]], Source.ProcVertexBuffer[Idx[F]],
                                                      std::clamp(Alpha, 0.0, 1.0));
                Polygon.push_back(Add(V));
                if (Cuts < 2)
                {
                    CutPoints[Cuts++] = V.Position;
                }
            }
        }
        // A fan from the first corner is enough because a triangle clipped by a plane stays
        // convex. A quad becomes 0-1-2 and 0-2-3.
        for (size_t K = 1; K + 1 < Polygon.size(); ++K)
        {
            Out.ProcIndexBuffer.insert(Out.ProcIndexBuffer.end(), {Polygon[0], Polygon[K], Polygon[K + 1]});
        }
        // When the plane only touches a corner, both cut points coincide, and a segment without
        // length would only disturb the outline.
        if (Cuts == 2 && !CutPoints[0].Equals(CutPoints[1], 1e-6))
        {
            OutEdges.push_back({CutPoints[0], CutPoints[1]});
        }
    }
    // The bounds are rebuilt from the surviving vertices, as the source box would still cover the
    // removed side.
    Out.SectionLocalBox = FBox();
    for (const FProcMeshVertex& V : Out.ProcVertexBuffer)
    {
        Out.SectionLocalBox += V.Position;
    }
    return Out;
}

// The part of a convex hull (a point cloud) on the side Dist >= 0.
std::vector<FVector> ClipHull(const std::vector<FVector>& Hull, const FVector& PlanePoint, const FVector& Normal)
{
    std::vector<FVector> Out;
    std::vector<double> Dist(Hull.size());
    for (size_t I = 0; I < Hull.size(); ++I)
    {
        Dist[I] = (Hull[I] - PlanePoint) | Normal;
        if (Dist[I] >= 0.0)
        {
            Out.push_back(Hull[I]);
        }
    }
    // Tests every pair of points, since a point cloud has no edge list. Crossings on lines through
    // the interior are added too, but they lie inside the hull and do not change its shape.
    for (size_t I = 0; I < Hull.size(); ++I)
    {
        for (size_t J = I + 1; J < Hull.size(); ++J)
        {
            // Opposite sides guarantee a divisor other than zero below.
            if ((Dist[I] < 0.0) != (Dist[J] < 0.0))
            {
                const double Alpha = Dist[I] / (Dist[I] - Dist[J]);
                Out.push_back(Hull[I] + (Hull[J] - Hull[I]) * Alpha);
            }
        }
    }
    // Fewer than four points cannot enclose a volume. The empty result tells SliceProceduralMesh
    // to leave this hull out.
    return Out.size() >= 4 ? Out : std::vector<FVector>();
}

// Joins cut segments into closed outlines (matching end points within a tolerance).
std::vector<std::vector<FVector>> BuildLoops(std::vector<FCutEdge> Edges)
{
    std::vector<std::vector<FVector>> Loops;
    // Neighbouring triangles compute the same cut point separately, possibly from opposite ends of
    // the edge, so end points are compared with some slack rather than exactly.
    const double Tolerance = 1e-3;
    while (!Edges.empty())
    {
        // Each outline starts from the last remaining segment and grows only at its back end.
        // Edges was passed by value, so it can be used up here.
        std::vector<FVector> Loop{Edges.back().A, Edges.back().B};
        Edges.pop_back();
        bool bGrew = true;
        while (bGrew && !Edges.empty())
        {
            bGrew = false;
            for (size_t I = 0; I < Edges.size(); ++I)
            {
                // A segment may join by either end, and its far end becomes the new end of the
                // outline.
                if (Edges[I].A.Equals(Loop.back(), Tolerance))
                {
                    Loop.push_back(Edges[I].B);
                }
                else if (Edges[I].B.Equals(Loop.back(), Tolerance))
                {
                    Loop.push_back(Edges[I].A);
                }
                else
                {
                    continue;
                }
                // Each segment is used once. Erasing shifts the later ones, so the scan leaves the
                // loop and starts again from the first.
                Edges.erase(Edges.begin() + static_cast<std::ptrdiff_t>(I));
                bGrew = true;
                break;
            }
        }
        // A closed outline ends on its starting point. Four segments of a square give five points,
        // and removing the repeat leaves four.
        if (Loop.size() > 2 && Loop.back().Equals(Loop.front(), Tolerance))
        {
            Loop.pop_back();
        }
        // Fewer than three points span no area. A chain of three or more is kept even if its ends
        // do not meet, and later steps treat the last and first points as joined.
        if (Loop.size() >= 3)
        {
            Loops.push_back(Loop);
        }
    }
    return Loops;
}

// Triangulates a planar outline (ear clipping in the plane's 2D frame); indices into Points.
std::vector<uint32_t> TriangulateLoop(const std::vector<FVector>& Points, const FVector& Normal)
{
    // Builds two axes in the plane. The helper axis switches from Z to X when Normal is close to
    // Z, because the cross product of nearly parallel vectors is almost zero and gives no usable
    // direction.
    const FVector U =
        (std::abs(Normal.Z) < 0.9 ? FVector(0.0, 0.0, 1.0) ^ Normal : FVector(1.0, 0.0, 0.0) ^ Normal).GetSafeNormal();
    const FVector V = Normal ^ U;
    std::vector<double> X(Points.size());
    std::vector<double> Y(Points.size());
    double Area = 0.0;
    for (size_t I = 0; I < Points.size(); ++I)
    {
        X[I] = Points[I] | U;
        Y[I] = Points[I] | V;
    }
    for (size_t I = 0; I < Points.size(); ++I)
    {
        const size_t J = (I + 1) % Points.size();
        // Accumulates twice the signed area; a unit square running counterclockwise in this frame
        // gives 2. Only the sign is used.
        Area += X[I] * Y[J] - X[J] * Y[I];
    }
    std::vector<uint32_t> Order(Points.size());
    for (size_t I = 0; I < Order.size(); ++I)
    {
        // The ear test expects counterclockwise order, so a clockwise outline is walked backwards:
        // four points become 3, 2, 1, 0. The values remain indices into Points.
        Order[I] = static_cast<uint32_t>(Area >= 0.0 ? I : Points.size() - 1 - I);
    }
    std::vector<uint32_t> Result;
    // Twice the signed area of triangle ABC in the 2D frame, positive when its corners run
    // counterclockwise.
    auto Cross = [&](uint32_t A, uint32_t B, uint32_t C)
    { return (X[B] - X[A]) * (Y[C] - Y[A]) - (Y[B] - Y[A]) * (X[C] - X[A]); };
    size_t Guard = 0;
    // Each pass removes one corner or leaves the loop, and Guard puts a further upper limit on the
    // number of passes.
    while (Order.size() > 3 && Guard++ < Points.size() * Points.size())
    {
        bool bClipped = false;
        for (size_t I = 0; I < Order.size(); ++I)
        {
            const uint32_t A = Order[(I + Order.size() - 1) % Order.size()];
            const uint32_t B = Order[I];
            const uint32_t C = Order[(I + 1) % Order.size()];
            // A reflex or nearly straight corner cannot be an ear.
            if (Cross(A, B, C) <= 1e-12)
            {
                continue;
            }
            bool bEar = true;
            for (uint32_t P : Order)
            {
                if (P == A || P == B || P == C)
                {
                    continue;
                }
                // A remaining point inside the triangle or on its border blocks the ear, since
                // cutting it off would cover part of the outline's exterior or cross another edge.
                if (Cross(A, B, P) >= 0.0 && Cross(B, C, P) >= 0.0 && Cross(C, A, P) >= 0.0)
                {
                    bEar = false;
                    break;
                }
            }
            if (!bEar)
            {
                continue;
            }
            Result.insert(Result.end(), {A, B, C});
            Order.erase(Order.begin() + static_cast<std::ptrdiff_t>(I));
            bClipped = true;
            break;
        }
        // No corner qualifies, for example when all remaining points are collinear, so the rest
        // goes to the fan below.
        if (!bClipped)
        {
            break;
        }
    }
    // What is left (a triangle, or a degenerate rest) is closed as a fan.
    for (size_t K = 1; K + 1 < Order.size(); ++K)
    {
        Result.insert(Result.end(), {Order[0], Order[K], Order[K + 1]});
    }
    return Result;
}

// Cap geometry closing the cut of the kept side; its faces look along FaceNormal.
FProcMeshSection BuildCap(const std::vector<FCutEdge>& Edges, const FVector& FaceNormal)
{
    FProcMeshSection Cap;
    const FVector U =
        (std::abs(FaceNormal.Z) < 0.9 ? FVector(0.0, 0.0, 1.0) ^ FaceNormal : FVector(1.0, 0.0, 0.0) ^ FaceNormal)
            .GetSafeNormal();
    const FVector V = FaceNormal ^ U;
    // Each outline is triangulated on its own, so one cut through several separate parts yields
    // several patches in a single section.
    for (const std::vector<FVector>& Loop : BuildLoops(Edges))
    {
        // TriangulateLoop counts from zero for each outline, so its indices are shifted by the
        // vertices already in the cap.
        const uint32_t Base = static_cast<uint32_t>(Cap.ProcVertexBuffer.size());
        for (const FVector& P : Loop)
        {
            FProcMeshVertex Vertex;
            Vertex.Position = P;
            Vertex.Normal = FaceNormal;
            Vertex.Tangent.TangentX = U;
            // Texture coordinates come from the position in the plane, one unit per 100 units of
            // length: 250 along U gives 2.5. The pattern therefore keeps its size whatever the
            // size of the cut.
            Vertex.UV0 = FVector2D((P | U) / 100.0, (P | V) / 100.0);
            Cap.ProcVertexBuffer.push_back(Vertex);
        }
        std::vector<uint32_t> Triangles = TriangulateLoop(Loop, FaceNormal);
        // Wind each triangle so that it faces along FaceNormal.
        for (size_t T = 0; T + 2 < Triangles.size(); T += 3)
        {
            const FVector& A = Loop[Triangles[T]];
            const FVector& B = Loop[Triangles[T + 1]];
            const FVector& C = Loop[Triangles[T + 2]];
            // Clipped ears already turn the right way in this frame. The swap matters for the
            // leftover fan, whose triangles can turn either way.
            if ((((B - A) ^ (C - A)) | FaceNormal) < 0.0)
            {
                std::swap(Triangles[T + 1], Triangles[T + 2]);
            }
        }
        for (uint32_t Index : Triangles)
        {
            Cap.ProcIndexBuffer.push_back(Base + Index);
        }
    }
    for (const FProcMeshVertex& Vertex : Cap.ProcVertexBuffer)
    {
        Cap.SectionLocalBox += Vertex.Position;
    }
    return Cap;
}

// Joins Extra onto Target. Base has to be read before the vertices are inserted: with 10 vertices
// in Target, index 0 of Extra becomes 10.
void AppendSection(FProcMeshSection& Target, const FProcMeshSection& Extra)
{
    const uint32_t Base = static_cast<uint32_t>(Target.ProcVertexBuffer.size());
    Target.ProcVertexBuffer.insert(Target.ProcVertexBuffer.end(), Extra.ProcVertexBuffer.begin(),
                                   Extra.ProcVertexBuffer.end());
    for (uint32_t Index : Extra.ProcIndexBuffer)
    {
        Target.ProcIndexBuffer.push_back(Base + Index);
    }
    Target.SectionLocalBox += Extra.SectionLocalBox;
}
} // namespace

// Keeps the side PlaneNormal points to in InProcMesh and, on request, puts the other side in a new
// component. The plane is given in world space, and PlaneNormal need not be unit length.
void FProceduralMeshLibrary::SliceProceduralMesh(UProceduralMeshComponent* InProcMesh, FVector PlanePosition,
                                                 FVector PlaneNormal, bool bCreateOtherHalf,
                                                 UProceduralMeshComponent*& OutOtherHalfProcMesh,
                                                 EProcMeshSliceCapOption CapOption, UMaterialInterface* CapMaterial)
{
    // Cleared first so that every early return leaves the caller with null.
    OutOtherHalfProcMesh = nullptr;
    if (!InProcMesh || PlaneNormal.IsNearlyZero(1e-8))
    {
        return;
    }
    // The plane in component space (normals go through the inverse transpose).
    const FTransform& ToWorld = InProcMesh->GetComponentTransform();
    const FMatrix M = ToWorld.ToMatrixWithScale();
    const FVector WorldNormal = PlaneNormal.GetSafeNormal();
    // A point transforms as a row vector times M, so the matching plane normal is each row of M
    // dotted with the world normal. With a scale of 2 on X, (0.6, 0.8, 0) becomes (1.2, 0.8, 0),
    // about (0.83, 0.55, 0) once normalized.
    FVector LocalNormal(M.M[0][0] * WorldNormal.X + M.M[0][1] * WorldNormal.Y + M.M[0][2] * WorldNormal.Z,
                        M.M[1][0] * WorldNormal.X + M.M[1][1] * WorldNormal.Y + M.M[1][2] * WorldNormal.Z,
                        M.M[2][0] * WorldNormal.X + M.M[2][1] * WorldNormal.Y + M.M[2][2] * WorldNormal.Z);
    LocalNormal = LocalNormal.GetSafeNormal();
    // A scale of zero can flatten the normal to nothing, which leaves no plane to cut along. The
    // mesh is then left as it was.
    if (LocalNormal.IsNearlyZero(1e-8))
    {
        return;
    }
    const FVector LocalPoint = M.InverseTransformPosition(PlanePosition);

    const int32_t SectionCount = InProcMesh->GetNumSections();
    // Both arrays keep one entry per source section, even when a side ends up empty, so that
    // section numbers still match the material slots.
    std::vector<FProcMeshSection> Kept(static_cast<size_t>(SectionCount));
    std::vector<FProcMeshSection> Other(static_cast<size_t>(SectionCount));
    // Segments of all sections go into one list, because an outline may run across several
    // sections and would not close within one of them.
    std::vector<FCutEdge> Edges;
    std::vector<FCutEdge> OtherEdges;
    for (int32_t S = 0; S < SectionCount; ++S)
    {
        const FProcMeshSection* Section = InProcMesh->GetProcMeshSection(S);
        Kept[static_cast<size_t>(S)] = ClipSection(*Section, LocalPoint, LocalNormal, Edges);
        if (bCreateOtherHalf)
        {
            // The negated normal makes the removed side the kept one. This pass collects its own
            // segments for the other half's cap.
            Other[static_cast<size_t>(S)] = ClipSection(*Section, LocalPoint, -LocalNormal, OtherEdges);
        }
    }
    std::vector<std::vector<FVector>> KeptHulls;
    std::vector<std::vector<FVector>> OtherHulls;
    for (const std::vector<FVector>& Hull : InProcMesh->GetCollisionConvexMeshes())
    {
        std::vector<FVector> A = ClipHull(Hull, LocalPoint, LocalNormal);
        if (!A.empty())
        {
            KeptHulls.push_back(std::move(A));
        }
        std::vector<FVector> B = ClipHull(Hull, LocalPoint, -LocalNormal);
        if (bCreateOtherHalf && !B.empty())
        {
            OtherHulls.push_back(std::move(B));
        }
    }

    // Caps: the kept half's cut faces look toward the removed side (-normal), the other's along it.
    auto AddCap = [CapOption](std::vector<FProcMeshSection>& Sections, const std::vector<FCutEdge>& CutEdges,
                              const FVector& FaceNormal) -> int32_t
    {
        // Returns the index of the section holding the cap, or -1 when none was made.
        if (CapOption == EProcMeshSliceCapOption::NoCap || CutEdges.empty())
        {
            return -1;
        }
        const FProcMeshSection Cap = BuildCap(CutEdges, FaceNormal);
        if (Cap.ProcIndexBuffer.empty())
        {
            return -1;
        }
        if (CapOption == EProcMeshSliceCapOption::UseLastSectionForCap && !Sections.empty())
        {
            // The cap joins the last source section and takes on its material. With three sections
            // this returns 2, whereas a new section returns 3, and the callers use that difference
            // to decide whether CapMaterial applies.
            AppendSection(Sections.back(), Cap);
            return static_cast<int32_t>(Sections.size()) - 1;
        }
        Sections.push_back(Cap);
        return static_cast<int32_t>(Sections.size()) - 1;
    };
    const int32_t KeptCap = AddCap(Kept, Edges, -LocalNormal);
    const int32_t OtherCap = bCreateOtherHalf ? AddCap(Other, OtherEdges, LocalNormal) : -1;

    std::vector<UMaterialInterface*> Materials;
    for (int32_t S = 0; S < SectionCount; ++S)
    {
        Materials.push_back(InProcMesh->GetMaterial(S));
    }

    if (bCreateOtherHalf)
    {
        AActor* Owner = InProcMesh->GetOwner();
        // The new component belongs to the same actor if there is one, otherwise to the outer of
        // the source.
        UProceduralMeshComponent* OtherHalf = Owner ? NewObject<UProceduralMeshComponent>(Owner)
                                                    : NewObject<UProceduralMeshComponent>(InProcMesh->GetOuter());
        if (OtherHalf)
        {
            OtherHalf->SetWorldTransform(ToWorld);
            OtherHalf->SetCollisionEnabled(InProcMesh->GetCollisionEnabledSetting());
            OtherHalf->SetCollisionProfileName(InProcMesh->GetCollisionProfileName());
            OtherHalf->bUseComplexAsSimpleCollision = InProcMesh->bUseComplexAsSimpleCollision;
            OtherHalf->CastShadow = InProcMesh->CastShadow;
            for (size_t S = 0; S < Other.size(); ++S)
            {
                // Sections without triangles are skipped, but the others keep their original
                // number.
                if (!Other[S].ProcIndexBuffer.empty())
                {
                    OtherHalf->SetProcMeshSection(static_cast<int32_t>(S), Other[S]);
                }
            }
            for (int32_t S = 0; S < SectionCount; ++S)
            {
                OtherHalf->SetMaterial(S, Materials[static_cast<size_t>(S)]);
            }
            // Only a cap in a section of its own reaches this index. A missing cap is -1 and a
            // shared one is SectionCount - 1, so neither changes a material.
            if (OtherCap >= SectionCount)
            {
                OtherHalf->SetMaterial(OtherCap, CapMaterial);
            }
            OtherHalf->SetCollisionConvexMeshes(OtherHulls);
            // Registration comes last, once transform, collision, sections and materials are in
            // place. Without an owner the component is returned unregistered.
            if (Owner)
            {
                Owner->AddInstanceComponent(OtherHalf);
                OtherHalf->RegisterComponent();
            }
            OutOtherHalfProcMesh = OtherHalf;
        }
    }

    // From here on the source is overwritten. Clearing first removes sections that the cut left
    // without triangles, as the loop below does not write those.
    InProcMesh->ClearAllMeshSections();
    for (size_t S = 0; S < Kept.size(); ++S)
    {
        if (!Kept[S].ProcIndexBuffer.empty())
        {
            InProcMesh->SetProcMeshSection(static_cast<int32_t>(S), Kept[S]);
        }
    }
    if (KeptCap >= SectionCount)
    {
        InProcMesh->SetMaterial(KeptCap, CapMaterial);
    }
    InProcMesh->SetCollisionConvexMeshes(KeptHulls);
    InProcMesh->UpdateComponentToWorld();
}

// Copies one section of a static mesh into separate arrays with its own compact vertex numbering.
// The outputs are emptied first, so a null mesh, a LODIndex other than 0 or an unknown section
// leaves them all empty.
void FProceduralMeshLibrary::GetSectionFromStaticMesh(UStaticMesh* InMesh, int32_t LODIndex, int32_t SectionIndex,
                                                      std::vector<FVector>& Vertices, std::vector<int32_t>& Triangles,
                                                      std::vector<FVector>& Normals, std::vector<FVector2D>& UVs,
                                                      std::vector<FProcMeshTangent>& Tangents)
{
    Vertices.clear();
    Triangles.clear();
    Normals.clear();
    UVs.clear();
    Tangents.clear();
    if (!InMesh || LODIndex != 0 || !InMesh->IsValidMesh())
    {
        return;
    }
    FMeshSection Section;
    // A mesh without a section list counts as one section, number 0, that covers the whole index
    // buffer.
    if (InMesh->Sections.empty())
    {
        if (SectionIndex != 0)
        {
            return;
        }
        Section.NumTriangles = static_cast<uint32_t>(InMesh->Indices.size() / 3);
    }
    else if (SectionIndex >= 0 && SectionIndex < InMesh->GetNumSections())
    {
        Section = InMesh->Sections[static_cast<size_t>(SectionIndex)];
    }
    else
    {
        return;
    }
    // Vertices are numbered in order of first use, so source indices 7, 9, 7 become 0, 1, 0 and
    // only the vertices this section uses are copied.
    std::map<uint32_t, int32_t> Remap;
    for (uint32_t I = 0; I < Section.NumTriangles * 3; ++I)
    {
        const size_t Slot = static_cast<size_t>(Section.FirstIndex) + I;
        // A section that claims more triangles than the buffer holds stops at the buffer's end.
        if (Slot >= InMesh->Indices.size())
        {
            break;
        }
        const uint32_t Index = InMesh->Indices[Slot];
        auto Found = Remap.find(Index);
        if (Found == Remap.end())
        {
            const int32_t New = static_cast<int32_t>(Vertices.size());
            Found = Remap.emplace(Index, New).first;
            Vertices.push_back(InMesh->Positions[Index].ToDouble());
            // Missing attributes get a default value instead of being left out, because the output
            // arrays must stay parallel to Vertices.
            Normals.push_back(Index < InMesh->Normals.size() ? InMesh->Normals[Index].ToDouble()
                                                             : FVector(0.0, 0.0, 1.0));
            const FVector2f UV = Index < InMesh->UVs.size() ? InMesh->UVs[Index] : FVector2f();
            UVs.push_back(FVector2D(UV.X, UV.Y));
            Tangents.push_back(Index < InMesh->Tangents.size()
                                   ? FProcMeshTangent(InMesh->Tangents[Index].ToDouble(), false)
                                   : FProcMeshTangent());
        }
        Triangles.push_back(Found->second);
    }
}

// Rebuilds each section of the static mesh in the procedural component under the same section
// number, then replaces its convex collision. Nothing happens if either component or the mesh is
// missing.
void FProceduralMeshLibrary::CopyProceduralMeshFromStaticMeshComponent(UStaticMeshComponent* StaticMeshComponent,
                                                                       int32_t LODIndex,
                                                                       UProceduralMeshComponent* ProcMeshComponent,
                                                                       bool bCreateCollision)
{
    if (!StaticMeshComponent || !ProcMeshComponent || !StaticMeshComponent->GetStaticMesh())
    {
        return;
    }
    UStaticMesh* Mesh = StaticMeshComponent->GetStaticMesh();
    // Indices without a section list still count as one section, matching how
    // GetSectionFromStaticMesh treats section 0.
    const int32_t Count = std::max(Mesh->GetNumSections(), Mesh->Indices.empty() ? 0 : 1);
    for (int32_t S = 0; S < Count; ++S)
    {
        std::vector<FVector> Vertices;
        std::vector<int32_t> Triangles;
        std::vector<FVector> Normals;
        std::vector<FVector2D> UVs;
        std::vector<FProcMeshTangent> Tangents;
        GetSectionFromStaticMesh(Mesh, LODIndex, S, Vertices, Triangles, Normals, UVs, Tangents);
        std::vector<FColor> Colors;
        ProcMeshComponent->CreateMeshSection(S, Vertices, Triangles, Normals, UVs, Colors, Tangents, bCreateCollision);
        // The section number becomes the material slot in the procedural component. If section 2
        // uses material 0, that material is set on slot 2.
        const int32_t MaterialIndex = Mesh->Sections.empty() ? 0 : Mesh->Sections[static_cast<size_t>(S)].MaterialIndex;
        ProcMeshComponent->SetMaterial(S, StaticMeshComponent->GetMaterial(MaterialIndex));
    }
    // Clearing first makes the hulls replace those of an earlier copy instead of adding to them.
    ProcMeshComponent->ClearCollisionConvexMeshes();
    for (const FKConvexElem& Convex : Mesh->AggGeom.ConvexElems)
    {
        ProcMeshComponent->AddCollisionConvexMesh(Convex.VertexData);
    }
}
