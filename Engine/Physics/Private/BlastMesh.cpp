/*
 * Splits the convex hull of a point cloud into convex chunks by repeated random planar cuts, then
 * works out which chunks touch. A static mesh only supplies the points, so both build paths end in
 * the same code. That code cuts a working list of fragments until enough exist or the attempts run
 * out, and only then turns each fragment into a chunk with triangles and neighbours. Fragments
 * carry the planes that cut them, which later tells broken faces from original surface.
 */
#include "Physics/BlastMesh.h"

#include "ConvexHull.h"

#include "World/StaticMesh.h"

#include "Core/RandomStream.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <algorithm>
#include <cmath>

namespace
{
// The points X with N.dot(X) == D; a fragment lies on the side where N.dot(X) <= D.
struct FPlane
{
    btVector3 N;
    float D;
};

struct FFragment
{
    FConvexHull Hull;
    std::vector<FPlane> Cuts; // outward normals of the faces made by cuts
};

// Draws points in the cube from -1 to 1 and keeps those inside the unit ball, since normalising
// cube corners too would favour the diagonals. The lower limit avoids dividing by a length near
// zero.
btVector3 RandomUnitVector(const FRandomStream& Stream)
{
    for (;;)
    {
        const btVector3 V(Stream.GetFraction() * 2.f - 1.f, Stream.GetFraction() * 2.f - 1.f,
                          Stream.GetFraction() * 2.f - 1.f);
        const float L2 = V.length2();
        if (L2 > 1e-4f && L2 <= 1.f)
        {
            return V / std::sqrt(L2);
        }
    }
}

// Both hulls need at least one vertex and must share one space, as the transforms below are
// identity.
bool Touching(const FConvexHull& A, const FConvexHull& B)
{
    btVector3 MinA, MaxA, MinB, MaxB;
    A.GetBounds(MinA, MaxA);
    B.GetBounds(MinB, MaxB);
    const float Slack = 0.05f;
    for (int I = 0; I < 3; ++I)
    {
        // Cheap rejection before the exact test: a gap of 0.06 on one axis rules contact out, a
        // gap of 0.04 does not.
        if (MinA[I] > MaxB[I] + Slack || MinB[I] > MaxA[I] + Slack)
        {
            return false;
        }
    }
    btConvexHullShape ShapeA(&A.Vertices[0].x(), static_cast<int>(A.Vertices.size()), sizeof(btVector3));
    btConvexHullShape ShapeB(&B.Vertices[0].x(), static_cast<int>(B.Vertices.size()), sizeof(btVector3));
    // Bullet's default margin would otherwise be taken off the measured distance and make separate
    // hulls look closer.
    ShapeA.setMargin(0.f);
    ShapeB.setMargin(0.f);
    btVoronoiSimplexSolver Simplex;
    btGjkEpaPenetrationDepthSolver Epa;
    btGjkPairDetector Gjk(&ShapeA, &ShapeB, &Simplex, &Epa);
    btGjkPairDetector::ClosestPointInput Input;
    Input.m_transformA.setIdentity();
    Input.m_transformB.setIdentity();
    btPointCollector Output;
    Gjk.getClosestPoints(Input, Output, nullptr);
    // No result from the solver counts as touching.
    return !Output.m_hasResult || Output.m_distance < Slack;
}
} // namespace

// Null for an index out of range. The pointer goes into Chunks, so a rebuild invalidates it.
const FBlastChunk* UBlastMesh::GetChunk(int32_t ChunkIndex) const
{
    return ChunkIndex >= 0 && ChunkIndex < GetChunkCount() ? &Chunks[ChunkIndex] : nullptr;
}

bool UBlastMesh::BuildFromStaticMesh(const UStaticMesh& Mesh, int32_t ChunkCount, int32_t Seed)
{
    std::vector<FVector> Points;
    Points.reserve(Mesh.Positions.size());
    for (const FVector3f& P : Mesh.Positions)
    {
        Points.push_back(P.ToDouble());
    }
    for (const FKConvexElem& E : Mesh.AggGeom.ConvexElems)
    {
        Points.insert(Points.end(), E.VertexData.begin(), E.VertexData.end());
    }
    // Set before the build, so both values stay even when it returns false.
    SourceMesh = const_cast<UStaticMesh*>(&Mesh);
    NumSourceMaterials = std::max(Mesh.GetNumMaterials(), 1);
    return BuildFromPoints(Points, ChunkCount, Seed);
}

// On failure the mesh is left with no chunks and empty bounds. Success can still mean fewer chunks
// than asked for, because each rejected cut uses up one of the 40 attempts allowed per wanted
// chunk.
bool UBlastMesh::BuildFromPoints(const std::vector<FVector>& Points, int32_t ChunkCount, int32_t Seed)
{
    Chunks.clear();
    Bounds = FBox();
    std::vector<btVector3> Input;
    Input.reserve(Points.size());
    for (const FVector& P : Points)
    {
        Input.push_back(btVector3(static_cast<float>(P.X), static_cast<float>(P.Y), static_cast<float>(P.Z)));
    }
    FFragment Whole;
    if (!RBLBuildConvexHull(Input, Whole.Hull))
    {
        return false;
    }
    std::vector<FFragment> Fragments{Whole};
    const FRandomStream Stream(Seed);
    const int32_t Wanted = std::max(ChunkCount, 1);
    // Seeded planar cuts: the largest fragment is cut through a point near its centre along a random
    // direction; a cut that leaves a sliver (under 8% of the fragment) is drawn again.
    for (int32_t Attempt = 0; static_cast<int32_t>(Fragments.size()) < Wanted && Attempt < Wanted * 40; ++Attempt)
    {
        std::size_t Largest = 0;
        for (std::size_t I = 1; I < Fragments.size(); ++I)
        {
            if (Fragments[I].Hull.Volume > Fragments[Largest].Hull.Volume)
            {
                Largest = I;
            }
        }
        const FFragment& Fragment = Fragments[Largest];
        btVector3 Min, Max;
        Fragment.Hull.GetBounds(Min, Max);
        const btVector3 Size = Max - Min;
        // Favour cuts across the fragment's longest side so chunks stay compact.
        btVector3 N = RandomUnitVector(Stream);
        const int Long = Size.maxAxis();
        // Keeps the normal within 45 degrees of the long axis: with X longest, (0.6, 0.8, 0)
        // becomes (1.6, 0.8, 0), then about (0.89, 0.45, 0).
        N[Long] += (N[Long] >= 0.f ? 1.f : -1.f);
        N.normalize();
        // At most 15% of the size either way on each axis, so 15 units for a side of 100.
        const btVector3 Offset((Stream.GetFraction() - 0.5f) * 0.3f * Size.x(),
                               (Stream.GetFraction() - 0.5f) * 0.3f * Size.y(),
                               (Stream.GetFraction() - 0.5f) * 0.3f * Size.z());
        const btVector3 Through = Fragment.Hull.Centroid + Offset;
        const float D = N.dot(Through);
        FFragment A, B;
        if (!RBLClipConvexHull(Fragment.Hull, N, D, A.Hull) || !RBLClipConvexHull(Fragment.Hull, -N, -D, B.Hull))
        {
            continue;
        }
        if (A.Hull.Volume < 0.08f * Fragment.Hull.Volume || B.Hull.Volume < 0.08f * Fragment.Hull.Volume)
        {
            continue;
        }
        // Both halves inherit the earlier cuts, since either may keep part of those faces. Copy
        // them before the list changes below, because Fragment refers to the element being
        // replaced.
        A.Cuts = Fragment.Cuts;
        A.Cuts.push_back({N, D});
        B.Cuts = Fragment.Cuts;
        B.Cuts.push_back({-N, -D});
        Fragments[Largest] = std::move(A);
        Fragments.push_back(std::move(B));
    }

    Chunks.resize(Fragments.size());
    std::vector<FVector> AllPoints;
    for (std::size_t I = 0; I < Fragments.size(); ++I)
    {
        const FConvexHull& Hull = Fragments[I].Hull;
        FBlastChunk& Chunk = Chunks[I];
        Chunk.Centroid = FVector(Hull.Centroid.x(), Hull.Centroid.y(), Hull.Centroid.z());
        Chunk.Volume = Hull.Volume;
        for (const btVector3& V : Hull.Vertices)
        {
            Chunk.HullPoints.push_back(FVector(V.x(), V.y(), V.z()));
            AllPoints.push_back(Chunk.HullPoints.back());
        }
        for (std::size_t F = 0; F < Hull.Faces.size(); ++F)
        {
            const btVector3& N = Hull.PlaneNormals[F];
            const float D = Hull.PlaneDistances[F];
            bool bInterior = false;
            for (const FPlane& Cut : Fragments[I].Cuts)
            {
                // The tolerance grows with distance from the origin: 2 units at D = 200, but never
                // under 0.01.
                const float Scale = std::max(1.f, std::fabs(D));
                if (N.dot(Cut.N) > 0.999f && std::fabs(D - Cut.D) < 0.01f * Scale)
                {
                    bInterior = true;
                    break;
                }
            }
            const std::vector<std::int32_t>& Loop = Hull.Faces[F];
            // Fans the convex face from its first corner, so four corners give (0, 1, 2) and (0,
            // 2, 3). Vertices are not shared between triangles, which keeps each face's normal
            // flat.
            for (std::size_t K = 1; K + 1 < Loop.size(); ++K)
            {
                for (std::int32_t Index : {Loop[0], Loop[K], Loop[K + 1]})
                {
                    const btVector3& V = Hull.Vertices[Index];
                    Chunk.Indices.push_back(static_cast<uint32_t>(Chunk.Positions.size()));
                    Chunk.Positions.push_back(FVector3f(V.x(), V.y(), V.z()));
                    Chunk.Normals.push_back(FVector3f(N.x(), N.y(), N.z()));
                }
                Chunk.TriangleMaterials.push_back(bInterior ? 1 : 0);
            }
        }
    }
    // Each pair is tested once and recorded on both sides, which leaves every neighbour list in
    // ascending order.
    for (std::size_t I = 0; I < Fragments.size(); ++I)
    {
        for (std::size_t J = I + 1; J < Fragments.size(); ++J)
        {
            if (Touching(Fragments[I].Hull, Fragments[J].Hull))
            {
                Chunks[I].Neighbours.push_back(static_cast<int32_t>(J));
                Chunks[J].Neighbours.push_back(static_cast<int32_t>(I));
            }
        }
    }
    Bounds = FBox(AllPoints);
    return true;
}
