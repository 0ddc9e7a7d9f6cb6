#pragma once

#include <LinearMath/btVector3.h>

#include <cstdint>
#include <vector>

// A convex polyhedron: the hull of a point set, with its faces (vertex loops, counter-clockwise seen
// from outside), outward face planes, volume and centroid. Units are whatever the points use (cm here).
struct FConvexHull
{
    std::vector<btVector3> Vertices;
    std::vector<std::vector<std::int32_t>> Faces;
    std::vector<btVector3> PlaneNormals; // unit, outward
    std::vector<float> PlaneDistances;   // n . p = d on the face
    float Volume = 0.f;
    btVector3 Centroid{0, 0, 0};

    bool IsValid() const { return Volume > 0.f && !Faces.empty(); }
    // Largest signed distance of P to the face planes: <= 0 inside.
    float SignedDistance(const btVector3& P) const;
    void GetBounds(btVector3& OutMin, btVector3& OutMax) const;
    // Triangles of the faces (fans), as vertex indices.
    void Triangulate(std::vector<std::int32_t>& OutIndices) const;
};

// Hull of the points; false when they span no volume (fewer than 4 points, flat or degenerate).
bool RBLBuildConvexHull(const std::vector<btVector3>& Points, FConvexHull& OutHull);

// The part of Hull on the side of the plane N . p <= D (N need not be unit); false when nothing with
// volume is left on that side.
bool RBLClipConvexHull(const FConvexHull& Hull, const btVector3& N, float D, FConvexHull& OutHull);
