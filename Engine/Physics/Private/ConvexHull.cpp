/*
 * Builds convex hulls from point sets with Bullet's hull computer, cuts them with a plane, and
 * remembers earlier results. Building turns the computer's edge loops into outward faces and
 * planes, and only then sums tetrahedra for volume and centroid, since those sums need the outward
 * order. Clipping collects the corners of the cut solid and builds a new hull from them. The cache
 * finds its input by hash, confirms it point by point and computes only on a miss.
 */
#include "ConvexHull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstring>

void FConvexHull::GetBounds(btVector3& OutMin, btVector3& OutMax) const
{
    // With no vertices the box stays inverted, its minimum above its maximum.
    OutMin = btVector3(3.4e38f, 3.4e38f, 3.4e38f);
    OutMax = -OutMin;
    for (const btVector3& V : Vertices)
    {
        OutMin.setMin(V);
        OutMax.setMax(V);
    }
}

// Whenever this returns false, OutHull is empty. It is cleared before Points is read, so Points
// must not be OutHull's own Vertices.
bool RBLBuildConvexHull(const std::vector<btVector3>& Points, FConvexHull& OutHull)
{
    OutHull = FConvexHull();
    if (Points.size() < 4)
    {
        return false;
    }
    // Double input keeps centimetre coordinates of large sets exact enough for the face planes.
    std::vector<double> Coords;
    Coords.reserve(Points.size() * 3);
    for (const btVector3& P : Points)
    {
        Coords.push_back(P.x());
        Coords.push_back(P.y());
        Coords.push_back(P.z());
    }
    btConvexHullComputer Computer;
    Computer.compute(Coords.data(), static_cast<int>(sizeof(double) * 3), static_cast<int>(Points.size()), 0.0, 0.0);
    if (Computer.vertices.size() < 4 || Computer.faces.size() < 4)
    {
        return false;
    }
    for (int I = 0; I < Computer.vertices.size(); ++I)
    {
        OutHull.Vertices.push_back(Computer.vertices[I]);
    }
    // This point lies inside any hull with volume, so it tells outward from inward for each face
    // and serves as the common tip of the tetrahedra below.
    btVector3 Mean(0, 0, 0);
    for (const btVector3& V : OutHull.Vertices)
    {
        Mean += V;
    }
    Mean /= static_cast<float>(OutHull.Vertices.size());

    for (int F = 0; F < Computer.faces.size(); ++F)
    {
        std::vector<std::int32_t> Loop;
        const btConvexHullComputer::Edge* First = &Computer.edges[Computer.faces[F]];
        const btConvexHullComputer::Edge* E = First;
        do
        {
            Loop.push_back(E->getSourceVertex());
            E = E->getNextEdgeOfFace();
        } while (E != First && Loop.size() < 1024);
        if (Loop.size() < 3)
        {
            continue;
        }
        // Newell's normal is robust for slightly non-planar loops.
        btVector3 N(0, 0, 0);
        // The sum's length is twice the loop's area: the square (0,0,0), (1,0,0), (1,1,0), (0,1,0)
        // gives (0,0,2), pointing to the side from which it runs counter-clockwise.
        for (std::size_t I = 0; I < Loop.size(); ++I)
        {
            const btVector3& A = OutHull.Vertices[Loop[I]];
            const btVector3& B = OutHull.Vertices[Loop[(I + 1) % Loop.size()]];
            N += btVector3((A.y() - B.y()) * (A.z() + B.z()), (A.z() - B.z()) * (A.x() + B.x()),
                           (A.x() - B.x()) * (A.y() + B.y()));
        }
        const float Len = N.length();
        if (Len <= 1e-12f)
        {
            continue;
        }
        N /= Len;
        btVector3 FaceCenter(0, 0, 0);
        for (std::int32_t Index : Loop)
        {
            FaceCenter += OutHull.Vertices[Index];
        }
        FaceCenter /= static_cast<float>(Loop.size());
        // Normal and loop turn together; a loop left running inward would subtract its volume
        // below.
        if (N.dot(FaceCenter - Mean) < 0.f)
        {
            N = -N;
            std::reverse(Loop.begin(), Loop.end());
        }
        // The three arrays grow in step, so one index means the same face in each. Skipped loops
        // shift later faces away from the computer's numbering.
        OutHull.PlaneNormals.push_back(N);
        OutHull.PlaneDistances.push_back(N.dot(FaceCenter));
        OutHull.Faces.push_back(std::move(Loop));
    }

    // Volume and centroid from tetrahedra spanned by the mean point and the face fans.
    double Volume = 0.0;
    double Cx = 0.0, Cy = 0.0, Cz = 0.0;
    for (const std::vector<std::int32_t>& Face : OutHull.Faces)
    {
        for (std::size_t I = 1; I + 1 < Face.size(); ++I)
        {
            const btVector3 A = OutHull.Vertices[Face[0]] - Mean;
            const btVector3 B = OutHull.Vertices[Face[I]] - Mean;
            const btVector3 C = OutHull.Vertices[Face[I + 1]] - Mean;
            // Positive for an outward loop. A unit cube has 12 such triangles of 1/12 each, 1 in
            // all.
            const double V = static_cast<double>(A.dot(B.cross(C))) / 6.0;
            Volume += V;
            // The tetrahedron's fourth corner is Mean, zero in these coordinates, so three terms
            // are divided by 4.
            Cx += V * (A.x() + B.x() + C.x()) / 4.0;
            Cy += V * (A.y() + B.y() + C.y()) / 4.0;
            Cz += V * (A.z() + B.z() + C.z()) / 4.0;
        }
    }
    if (Volume <= 1e-9 || OutHull.Faces.size() < 4)
    {
        OutHull = FConvexHull();
        return false;
    }
    OutHull.Volume = static_cast<float>(Volume);
    OutHull.Centroid = Mean + btVector3(static_cast<float>(Cx / Volume), static_cast<float>(Cy / Volume),
                                        static_cast<float>(Cz / Volume));
    return true;
}

// Hull is fully read before OutHull is written, so both may be the same object. A plane that only
// touches the hull keeps flat points, and the rebuild returns false.
bool RBLClipConvexHull(const FConvexHull& Hull, const btVector3& N, float D, FConvexHull& OutHull)
{
    // The clipped solid is the hull of the kept vertices and of the points where the hull's edges
    // cross the plane.
    std::vector<float> Side(Hull.Vertices.size());
    std::vector<btVector3> Points;
    bool bDropped = false;
    for (std::size_t I = 0; I < Hull.Vertices.size(); ++I)
    {
        Side[I] = N.dot(Hull.Vertices[I]) - D;
        if (Side[I] <= 0.f)
        {
            Points.push_back(Hull.Vertices[I]);
        }
        else
        {
            bDropped = true;
        }
    }
    if (Points.empty())
    {
        OutHull = FConvexHull();
        return false;
    }
    if (!bDropped)
    {
        OutHull = Hull;
        return true;
    }
    for (const std::vector<std::int32_t>& Face : Hull.Faces)
    {
        for (std::size_t K = 0; K < Face.size(); ++K)
        {
            const std::int32_t A = Face[K];
            const std::int32_t B = Face[(K + 1) % Face.size()];
            // Each edge is seen from both of its faces; take it once.
            if (A < B && ((Side[A] <= 0.f) != (Side[B] <= 0.f)))
            {
                // One side is above 0 and the other is not, so the divisor cannot be 0, and the
                // length of N cancels out. With -1 at A and 3 at B, T = -1 / -4 = 0.25, a quarter
                // of the way from A.
                const float T = Side[A] / (Side[A] - Side[B]);
                Points.push_back(Hull.Vertices[A] + (Hull.Vertices[B] - Hull.Vertices[A]) * T);
            }
        }
    }
    return RBLBuildConvexHull(Points, OutHull);
}

namespace
{
// FNV-1a over the coordinates' bits (and the margin's, for shrunk hulls).
std::uint64_t HashOf(const std::vector<btVector3>& Points, float Margin)
{
    std::uint64_t Hash = 1469598103934665603ull;
    const auto Mix = [&Hash](float Value)
    {
        // Taking the bits makes 0 and -0 hash apart although SamePoints finds them equal; such
        // input is merely computed again.
        std::uint32_t Bits = 0;
        std::memcpy(&Bits, &Value, sizeof(Bits));
        Hash = (Hash ^ Bits) * 1099511628211ull;
    };
    for (const btVector3& P : Points)
    {
        Mix(P.x());
        Mix(P.y());
        Mix(P.z());
    }
    Mix(Margin);
    return Hash;
}

bool SamePoints(const std::vector<btVector3>& A, const std::vector<btVector3>& B)
{
    if (A.size() != B.size())
    {
        return false;
    }
    for (std::size_t I = 0; I < A.size(); ++I)
    {
        if (A[I].x() != B[I].x() || A[I].y() != B[I].y() || A[I].z() != B[I].z())
        {
            return false;
        }
    }
    return true;
}
} // namespace

void FConvexHullCache::MakeRoom()
{
    // Has to run before the insertion, or clearing would take the new entry too. Count covers both
    // maps, so both are emptied together.
    if (Count >= Capacity)
    {
        Built.clear();
        Shrunk.clear();
        Count = 0;
    }
    ++Count;
}

bool FConvexHullCache::Build(const std::vector<btVector3>& Points, FConvexHull& OutHull)
{
    const std::uint64_t Hash = HashOf(Points, 0.f);
    if (const auto Found = Built.find(Hash); Found != Built.end())
    {
        // Different inputs can share a hash, so the points themselves decide.
        for (const FBuilt& Entry : Found->second)
        {
            if (SamePoints(Entry.Points, Points))
            {
                OutHull = Entry.Hull;
                // Failures are remembered as well, with their empty hull.
                return Entry.bBuilt;
            }
        }
    }
    const bool bBuilt = RBLBuildConvexHull(Points, OutHull);
    MakeRoom();
    Built[Hash].push_back({Points, OutHull, bBuilt});
    return bBuilt;
}

float FConvexHullCache::Shrink(const std::vector<btVector3>& Points, float Margin, std::vector<btVector3>& OutVertices)
{
    const std::uint64_t Hash = HashOf(Points, Margin);
    if (const auto Found = Shrunk.find(Hash); Found != Shrunk.end())
    {
        for (const FShrunk& Entry : Found->second)
        {
            if (Entry.Margin == Margin && SamePoints(Entry.Points, Points))
            {
                OutVertices = Entry.Vertices;
                return Entry.Shrink;
            }
        }
    }
    std::vector<float> Coords;
    Coords.reserve(Points.size() * 3);
    for (const btVector3& P : Points)
    {
        Coords.push_back(P.x());
        Coords.push_back(P.y());
        Coords.push_back(P.z());
    }
    btConvexHullComputer Computer;
    // The last argument limits the shift to 0.3 of the hull's inner radius: with a radius of 10
    // and a Margin of 4, the faces move in by 3, and 3 is returned.
    const float Result = Computer.compute(Coords.data(), static_cast<int>(sizeof(float) * 3),
                                          static_cast<int>(Points.size()), Margin, 0.3f);
    OutVertices.clear();
    for (int I = 0; I < Computer.vertices.size(); ++I)
    {
        OutVertices.push_back(Computer.vertices[I]);
    }
    MakeRoom();
    Shrunk[Hash].push_back({Points, Margin, OutVertices, Result});
    return Result;
}
