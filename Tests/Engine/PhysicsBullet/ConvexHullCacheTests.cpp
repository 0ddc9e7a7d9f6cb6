#include <gtest/gtest.h>

#include "ConvexHull.h"

#include <LinearMath/btConvexHullComputer.h>

#include <vector>

namespace
{
// A box with a point inside it (the hull drops it) and a spike on top.
std::vector<btVector3> Crate(float Size, float Spike)
{
    std::vector<btVector3> Points;
    for (int I = 0; I < 8; ++I)
    {
        Points.emplace_back(I & 1 ? Size : -Size, I & 2 ? Size : -Size, I & 4 ? Size : -Size);
    }
    Points.emplace_back(0.f, 0.f, 0.f);
    Points.emplace_back(0.f, 0.f, Size + Spike);
    return Points;
}

std::vector<btVector3> ShrunkDirectly(const std::vector<btVector3>& Points, float Margin, float& OutShrink)
{
    std::vector<float> Coords;
    for (const btVector3& P : Points)
    {
        Coords.insert(Coords.end(), {P.x(), P.y(), P.z()});
    }
    btConvexHullComputer Computer;
    OutShrink = Computer.compute(Coords.data(), sizeof(float) * 3, static_cast<int>(Points.size()), Margin, 0.3f);
    std::vector<btVector3> Vertices;
    for (int I = 0; I < Computer.vertices.size(); ++I)
    {
        Vertices.push_back(Computer.vertices[I]);
    }
    return Vertices;
}
} // namespace

TEST(ConvexHullCache, GivesWhatBuildingAnewGivesForEveryInput)
{
    FConvexHullCache Cache;
    const std::vector<std::vector<btVector3>> Inputs = {
        Crate(10.f, 5.f), Crate(10.f, 6.f), Crate(12.f, 5.f), {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}};
    // Twice round: the second time every hull comes from the cache.
    for (int Round = 0; Round < 2; ++Round)
    {
        for (std::size_t I = 0; I < Inputs.size(); ++I)
        {
            FConvexHull Direct;
            const bool bDirect = RBLBuildConvexHull(Inputs[I], Direct);
            FConvexHull Cached;
            EXPECT_EQ(Cache.Build(Inputs[I], Cached), bDirect) << I;
            EXPECT_EQ(Cached.Vertices, Direct.Vertices) << I;
            EXPECT_EQ(Cached.Faces, Direct.Faces) << I;
            EXPECT_FLOAT_EQ(Cached.Volume, Direct.Volume) << I;

            for (const float Margin : {0.5f, 1.f})
            {
                float DirectShrink = 0.f;
                const std::vector<btVector3> DirectVertices = ShrunkDirectly(Inputs[I], Margin, DirectShrink);
                std::vector<btVector3> CachedVertices;
                EXPECT_FLOAT_EQ(Cache.Shrink(Inputs[I], Margin, CachedVertices), DirectShrink) << I;
                EXPECT_EQ(CachedVertices, DirectVertices) << I << " " << Margin;
            }
        }
        // One hull and two shrinks an input, each kept once.
        EXPECT_EQ(Cache.Num(), Inputs.size() * 3);
    }
    // The flat set builds no hull, from the cache as well.
    FConvexHull Flat;
    EXPECT_FALSE(Cache.Build(Inputs[3], Flat));
}

TEST(ConvexHullCache, StartsOverWhenFull)
{
    FConvexHullCache Cache;
    FConvexHull Hull;
    for (std::size_t I = 0; I < FConvexHullCache::Capacity + 3; ++I)
    {
        ASSERT_TRUE(Cache.Build(Crate(10.f, 1.f + static_cast<float>(I)), Hull));
    }
    EXPECT_EQ(Cache.Num(), 3u);
    EXPECT_EQ(Hull.Vertices.size(), 9u); // the last crate: corners and spike
}
