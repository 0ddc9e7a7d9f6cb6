#include "CapsuleBoxAlgorithm.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

// The capsule-box contacts against Bullet's general convex test (GJK with EPA) over random poses:
// where the two overlap by two centimetres or more, the deepest contact must have Bullet's depth and
// normal (or, where another way out is as short, one that frees the capsule as well). Units are
// metres, as in the scene.

namespace
{
// A collision world whose dispatcher uses the capsule-box algorithm, as the scene's does.
struct FCapsuleBoxWorld
{
    btDefaultCollisionConfiguration Config;
    btCollisionDispatcher Dispatcher{&Config};
    btDbvtBroadphase Broadphase;
    FCapsuleBoxAlgorithm::FCreateFunc CapsuleBox;
    FCapsuleBoxAlgorithm::FCreateFunc BoxCapsule;
    std::unique_ptr<btCollisionWorld> World;

    FCapsuleBoxWorld()
    {
        BoxCapsule.m_swapped = true;
        Dispatcher.registerCollisionCreateFunc(CAPSULE_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, &CapsuleBox);
        Dispatcher.registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE, &BoxCapsule);
        World = std::make_unique<btCollisionWorld>(&Dispatcher, &Broadphase, &Config);
    }
};

struct FContact
{
    bool bFound = false;
    btVector3 NormalOnBox{0, 0, 0}; // from the box towards the capsule
    btScalar Distance = 0.f;        // negative: penetration
};

// The deepest contact the capsule-box algorithm gives for the pair.
FContact OwnDeepest(FCapsuleBoxWorld& W, btCollisionObject& Capsule, btCollisionObject& Box)
{
    W.World->addCollisionObject(&Capsule);
    W.World->addCollisionObject(&Box);
    W.World->performDiscreteCollisionDetection();
    FContact Deepest;
    for (int M = 0; M < W.Dispatcher.getNumManifolds(); ++M)
    {
        const btPersistentManifold* Manifold = W.Dispatcher.getManifoldByIndexInternal(M);
        const bool bBoxIsB = Manifold->getBody1() == &Box;
        for (int C = 0; C < Manifold->getNumContacts(); ++C)
        {
            const btManifoldPoint& P = Manifold->getContactPoint(C);
            if (!Deepest.bFound || P.getDistance() < Deepest.Distance)
            {
                Deepest.bFound = true;
                Deepest.Distance = P.getDistance();
                Deepest.NormalOnBox = bBoxIsB ? P.m_normalWorldOnB : -P.m_normalWorldOnB;
            }
        }
    }
    W.World->removeCollisionObject(&Capsule);
    W.World->removeCollisionObject(&Box);
    return Deepest;
}

// Bullet's general answer: GJK, and EPA for the penetration.
FContact BulletGeneral(const btCapsuleShape& Capsule, const btTransform& CapsuleAt, const btBoxShape& Box,
                       const btTransform& BoxAt)
{
    btVoronoiSimplexSolver Simplex;
    btGjkEpaPenetrationDepthSolver Epa;
    btGjkPairDetector Gjk(&Capsule, &Box, &Simplex, &Epa);
    btDiscreteCollisionDetectorInterface::ClosestPointInput Input;
    Input.m_transformA = CapsuleAt;
    Input.m_transformB = BoxAt;
    btPointCollector Out;
    Gjk.getClosestPoints(Input, Out, nullptr);
    FContact Result;
    Result.bFound = Out.m_hasResult;
    Result.NormalOnBox = Out.m_normalOnBInWorld;
    Result.Distance = Out.m_distance;
    return Result;
}

btTransform RandomPose(std::mt19937& Random, float Spread)
{
    std::uniform_real_distribution<float> U(-1.f, 1.f);
    btQuaternion Q(U(Random), U(Random), U(Random), U(Random));
    if (Q.length2() < 1e-4f)
    {
        Q = btQuaternion::getIdentity();
    }
    return btTransform(Q.normalized(), btVector3(U(Random), U(Random), U(Random)) * Spread);
}
} // namespace

TEST(CapsuleBox, DeepContactsMatchBulletsGeneralTest)
{
    FCapsuleBoxWorld W;
    std::mt19937 Random(2024);
    std::uniform_real_distribution<float> U(0.f, 1.f);
    int Deep = 0;
    int Disagree = 0;
    for (int Case = 0; Case < 4000; ++Case)
    {
        const float Radius = 0.03f + 0.12f * U(Random);
        const float Height = 0.4f * U(Random); // of the cylinder part
        const btVector3 Half(0.05f + 0.5f * U(Random), 0.05f + 0.5f * U(Random), 0.05f + 0.5f * U(Random));
        btCapsuleShapeZ CapsuleShape(Radius, Height);
        btBoxShape BoxShape(Half);
        // The scene's box margin.
        BoxShape.setMargin(std::clamp(0.2f * std::min({Half.x(), Half.y(), Half.z()}), 0.0005f, 0.04f));
        const btTransform CapsuleAt = RandomPose(Random, 0.5f);
        const btTransform BoxAt = RandomPose(Random, 0.2f);

        const FContact Reference = BulletGeneral(CapsuleShape, CapsuleAt, BoxShape, BoxAt);
        if (!Reference.bFound || Reference.Distance > -0.02f)
        {
            continue;
        }
        ++Deep;
        btCollisionObject Capsule;
        Capsule.setCollisionShape(&CapsuleShape);
        Capsule.setWorldTransform(CapsuleAt);
        btCollisionObject Box;
        Box.setCollisionShape(&BoxShape);
        Box.setWorldTransform(BoxAt);
        const FContact Own = OwnDeepest(W, Capsule, Box);
        const bool bSameDepth =
            Own.bFound && std::fabs(Own.Distance - Reference.Distance) < 0.004f + 0.03f * -Reference.Distance;
        bool bSameNormal = Own.bFound && Own.NormalOnBox.dot(Reference.NormalOnBox) > std::cos(0.1f);
        if (bSameDepth && !bSameNormal)
        {
            // Where several ways out are about as short, ours must be one: moved along it by its depth
            // (and a millimetre) the capsule is clear of the box.
            btTransform Moved = CapsuleAt;
            Moved.setOrigin(CapsuleAt.getOrigin() + Own.NormalOnBox * (0.001f - Own.Distance));
            bSameNormal = BulletGeneral(CapsuleShape, Moved, BoxShape, BoxAt).Distance > -0.0005f;
        }
        if (!bSameNormal || !bSameDepth)
        {
            ++Disagree;
            if (Disagree <= 5)
            {
                ADD_FAILURE() << "case " << Case << ": Bullet depth " << -Reference.Distance << " normal ("
                              << Reference.NormalOnBox.x() << ", " << Reference.NormalOnBox.y() << ", "
                              << Reference.NormalOnBox.z() << "); ours depth " << -Own.Distance << " normal ("
                              << Own.NormalOnBox.x() << ", " << Own.NormalOnBox.y() << ", " << Own.NormalOnBox.z()
                              << ")";
            }
        }
    }
    EXPECT_GT(Deep, 500) << "enough deep cases";
    EXPECT_EQ(Disagree, 0) << "of " << Deep << " deep cases";
}
