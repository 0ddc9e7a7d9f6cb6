#pragma once

#include <LinearMath/btVector3.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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

    void GetBounds(btVector3& OutMin, btVector3& OutMax) const;
};

// Hull of the points; false when they span no volume (fewer than 4 points, flat or degenerate).
bool RBLBuildConvexHull(const std::vector<btVector3>& Points, FConvexHull& OutHull);

// The part of Hull on the side of the plane N . p <= D (N need not be unit); false when nothing with
// volume is left on that side.
bool RBLClipConvexHull(const FConvexHull& Hull, const btVector3& N, float D, FConvexHull& OutHull);

// Hulls already computed, found again by their exact input: bodies made anew from the same shapes
// (a prop's fracture chunks at every break, a body rescaled back) take the hull and its collision
// points instead of computing them again. When it holds Capacity entries it starts over.
class FConvexHullCache
{
public:
    static constexpr std::size_t Capacity = 1024;

    // As RBLBuildConvexHull.
    bool Build(const std::vector<btVector3>& Points, FConvexHull& OutHull);
    // The hull of Points moved in by Margin, as btConvexHullComputer's shrink: its vertices, and the
    // margin to collide with (0 or less when the hull is too thin to shrink).
    float Shrink(const std::vector<btVector3>& Points, float Margin, std::vector<btVector3>& OutVertices);
    std::size_t Num() const { return Count; }

private:
    struct FBuilt
    {
        std::vector<btVector3> Points;
        FConvexHull Hull;
        bool bBuilt = false;
    };
    struct FShrunk
    {
        std::vector<btVector3> Points;
        float Margin = 0.f;
        std::vector<btVector3> Vertices;
        float Shrink = 0.f;
    };
    // Forgets everything once Capacity entries are kept; then counts the one about to be added.
    void MakeRoom();

    std::unordered_map<std::uint64_t, std::vector<FBuilt>> Built;
    std::unordered_map<std::uint64_t, std::vector<FShrunk>> Shrunk;
    std::size_t Count = 0;
};
