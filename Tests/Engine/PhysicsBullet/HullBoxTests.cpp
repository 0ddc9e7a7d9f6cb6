#include "HullBoxAlgorithm.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

// The hull-box contacts against Bullet's general convex test (GJK with EPA): a hull over a box face
// gets the face's normal and the general test's distance for its nearest corner, and every corner
// within reach; elsewhere the general test answers. Units are metres, as in the scene.

namespace
{
struct FHullBoxWorld
{
    btDefaultCollisionConfiguration Config;
    btCollisionDispatcher Dispatcher{&Config};
    btDbvtBroadphase Broadphase;
    FHullBoxAlgorithm::FCreateFunc HullBox{
        *Config.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE)};
    FHullBoxAlgorithm::FCreateFunc BoxHull{
        *Config.getCollisionAlgorithmCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE)};
    std::unique_ptr<btCollisionWorld> World;

    FHullBoxWorld()
    {
        BoxHull.m_swapped = true;
        Dispatcher.registerCollisionCreateFunc(CONVEX_HULL_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &HullBox);
        Dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CONVEX_HULL_SHAPE_PROXYTYPE, &BoxHull);
        World = std::make_unique<btCollisionWorld>(&Dispatcher, &Broadphase, &Config);
    }
};

struct FContacts
{
    int Count = 0;
    btScalar Deepest = 1e9f;
    btVector3 NormalOnBox{0, 0, 0}; // of the deepest, from the box towards the hull
};

// Added in the order given (the box first when bBoxFirst), so both orders of the pair are met.
FContacts Own(FHullBoxWorld& W, btCollisionObject& Hull, btCollisionObject& Box, bool bBoxFirst)
{
    W.World->addCollisionObject(bBoxFirst ? &Box : &Hull);
    W.World->addCollisionObject(bBoxFirst ? &Hull : &Box);
    W.World->performDiscreteCollisionDetection();
    FContacts Out;
    for (int M = 0; M < W.Dispatcher.getNumManifolds(); ++M)
    {
        const btPersistentManifold* Manifold = W.Dispatcher.getManifoldByIndexInternal(M);
        const bool bBoxIsB = Manifold->getBody1() == &Box;
        for (int C = 0; C < Manifold->getNumContacts(); ++C)
        {
            const btManifoldPoint& P = Manifold->getContactPoint(C);
            ++Out.Count;
            if (P.getDistance() < Out.Deepest)
            {
                Out.Deepest = P.getDistance();
                Out.NormalOnBox = bBoxIsB ? P.m_normalWorldOnB : -P.m_normalWorldOnB;
            }
        }
    }
    W.World->removeCollisionObject(&Hull);
    W.World->removeCollisionObject(&Box);
    return Out;
}

btScalar GeneralDistance(const btConvexHullShape& Hull, const btTransform& HullAt, const btBoxShape& Box,
                         const btTransform& BoxAt)
{
    btVoronoiSimplexSolver Simplex;
    btGjkEpaPenetrationDepthSolver Epa;
    btGjkPairDetector Gjk(&Hull, &Box, &Simplex, &Epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput Input;
    Input.m_transformA = HullAt;
    Input.m_transformB = BoxAt;
    btPointCollector Out;
    Gjk.getClosestPoints(Input, Out, nullptr);
    return Out.m_hasResult ? Out.m_distance : 1e9f;
}
} // namespace

// Pieces of 5-30 cm over a floor 10 cm thick, tilted every way, from 1 cm above it to 2.5 cm into it.
TEST(HullBox, APieceOverAFaceGetsTheFaceNormalAndBulletsDistance)
{
    FHullBoxWorld W;
    std::mt19937 Random(47);
    std::uniform_real_distribution<float> U(-1.f, 1.f);
    btBoxShape FloorShape(btVector3(5.f, 5.f, 0.05f));
    FloorShape.setMargin(0.01f);
    btCollisionObject Floor;
    Floor.setCollisionShape(&FloorShape);
    Floor.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0.3f, -0.2f, -0.05f)));
    int Checked = 0;
    for (int Case = 0; Case < 600; ++Case)
    {
        btConvexHullShape HullShape;
        for (int I = 0; I < 10; ++I)
        {
            HullShape.addPoint(btVector3(U(Random) * 0.15f, U(Random) * 0.15f, U(Random) * 0.03f), false);
        }
        HullShape.setMargin(0.002f);
        HullShape.recalcLocalAabb();
        const btQuaternion Tilt(btVector3(U(Random), U(Random), U(Random)).normalized(), U(Random) * 1.5f);
        btTransform HullAt(Tilt, btVector3(U(Random), U(Random), 0.f));
        btScalar Lowest = 1e9f;
        for (int I = 0; I < HullShape.getNumPoints(); ++I)
        {
            Lowest = std::min(Lowest, (HullAt * HullShape.getScaledPoint(I)).z() - HullShape.getMargin());
        }
        HullAt.getOrigin().setZ(-Lowest + 0.0175f * U(Random) - 0.0075f); // lowest point -2.5 .. +1 cm
        btCollisionObject Hull;
        Hull.setCollisionShape(&HullShape);
        Hull.setWorldTransform(HullAt);
        const btScalar Reference = GeneralDistance(HullShape, HullAt, FloorShape, Floor.getWorldTransform());
        for (const bool bBoxFirst : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "case " << Case << (bBoxFirst ? ", box first" : ""));
            const FContacts Got = Own(W, Hull, Floor, bBoxFirst);
            if (Reference > 0.001f)
            {
                continue; // may lie beyond the manifold's reach
            }
            ASSERT_GT(Got.Count, 0);
            EXPECT_NEAR(Got.Deepest, Reference, 1e-3f);
            EXPECT_NEAR(Got.NormalOnBox.z(), 1.f, 1e-5f);
            ++Checked;
        }
    }
    EXPECT_GT(Checked, 700);
}

// Which face a piece lies over, if any: the way out must be along the face's normal.
TEST(HullBox, FindsTheFaceAPieceLiesOver)
{
    const btVector3 H(1.f, 1.f, 0.05f); // core half extents
    struct FCase
    {
        const char* Name;
        std::vector<btVector3> Points;
        bool bFound;
        int Axis;
        btScalar Side;
        btScalar Distance;
    };
    const FCase Cases[] = {
        {"over the top, 8 mm above", {{0, 0, 0.07f}, {0.2f, 0, 0.1f}, {0, 0.2f, 0.08f}}, true, 2, 1.f, 0.008f},
        {"under the bottom, 2 cm into it",
         {{0, 0, -0.04f}, {0.2f, 0, -0.2f}, {0, 0.2f, -0.1f}},
         true,
         2,
         -1.f,
         -0.022f},
        {"over the top, 5 cm into it", {{0, 0, 0.01f}, {0.2f, 0, 0.2f}, {0, 0.3f, 0.1f}}, true, 2, 1.f, -0.052f},
        {"over the edge", {{0.95f, 0, 0.07f}, {1.2f, 0, 0.1f}, {1.f, 0.2f, 0.08f}}, false, 0, 0.f, 0.f},
        {"beside the box, facing its side",
         {{1.1f, 0, 0}, {1.3f, 0, 0.02f}, {1.2f, 0.2f, -0.02f}},
         true,
         0,
         1.f,
         0.088f},
        {"within the margin of the edge",
         {{0.9985f, 0, 0.07f}, {0.5f, 0, 0.1f}, {0.6f, 0.2f, 0.08f}},
         false,
         0,
         0.f,
         0.f},
        {"over the minus-x edge", {{-0.95f, 0, 0.07f}, {-1.2f, 0, 0.1f}, {-1.f, 0.2f, 0.08f}}, false, 0, 0.f, 0.f},
        {"over the y edge", {{0, 0.95f, 0.07f}, {0.2f, 1.2f, 0.1f}, {0.1f, 1.f, 0.08f}}, false, 0, 0.f, 0.f},
    };
    for (const FCase& C : Cases)
    {
        SCOPED_TRACE(C.Name);
        int Axis = -1;
        btScalar Side = 0.f;
        btScalar Distance = 0.f;
        const bool bFound = FHullBoxAlgorithm::FindFace(C.Points.data(), static_cast<int>(C.Points.size()), H, 0.01f,
                                                        0.002f, Axis, Side, Distance);
        ASSERT_EQ(bFound, C.bFound);
        if (bFound)
        {
            EXPECT_EQ(Axis, C.Axis);
            EXPECT_EQ(Side, C.Side);
            EXPECT_NEAR(Distance, C.Distance, 1e-6f);
        }
    }
    // A small box deep inside a large piece: the way out sideways is shorter, so no face.
    const std::vector<btVector3> Around = {{-0.3f, -0.3f, -0.6f}, {0.3f, 0.3f, 0.6f}, {-0.3f, 0.3f, 0.f}};
    int Axis = -1;
    btScalar Side = 0.f;
    btScalar Distance = 0.f;
    EXPECT_FALSE(FHullBoxAlgorithm::FindFace(Around.data(), 3, btVector3(0.5f, 0.5f, 0.5f), 0.01f, 0.002f, Axis, Side,
                                             Distance));
    // Deep in through the top but near one side, and reaching out through the bottom: the way out
    // through that side is the short one, and no face holds it (neither side face has it over it).
    const std::vector<btVector3> NearSide = {{0.3f, -0.45f, -0.6f}, {0.45f, 0.45f, 0.4f}, {0.3f, 0.f, 0.f}};
    EXPECT_FALSE(FHullBoxAlgorithm::FindFace(NearSide.data(), 3, btVector3(0.5f, 0.5f, 0.5f), 0.01f, 0.002f, Axis, Side,
                                             Distance));
}
