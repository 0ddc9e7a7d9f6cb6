/*
 * Runs Bullet's step with contact manifolds in an order set by their bodies, and with fast bodies
 * swept so that they stop short of obstacles. performDiscreteCollisionDetection sorts the
 * dispatcher's manifold array and renumbers it, and the joint solver later sorts by those numbers.
 * integrateTransforms then takes the velocities of active bodies, asks SweepBody what share of a
 * long motion is free and moves the body by that share. FBodySweep decides which objects such a
 * sweep can hit.
 */
#include "BulletWorld.h"

#include <algorithm>
#include <vector>

namespace
{
// The first hit of a body's sweep among the objects it has contact pairs with, leaving out what the
// sweep shape starts inside and what the body already touches.
struct FBodySweep final : public btCollisionWorld::ClosestConvexResultCallback
{
    FBodySweep(const btCollisionObject& InMe, const btVector3& From, const btVector3& To,
               btOverlappingPairCache& InPairs, btDispatcher& InDispatcher)
        : ClosestConvexResultCallback(From, To), Me(InMe), Pairs(InPairs), Dispatcher(InDispatcher)
    {
        // The base callback filters by these two, so they take the body's own values. The body
        // must have a broadphase handle, which SweepBody checks first.
        m_collisionFilterGroup = Me.getBroadphaseHandle()->m_collisionFilterGroup;
        m_collisionFilterMask = Me.getBroadphaseHandle()->m_collisionFilterMask;
    }

    bool needsCollision(btBroadphaseProxy* Proxy) const override
    {
        const auto* Other = static_cast<const btCollisionObject*>(Proxy->m_clientObject);
        if (Other == &Me || !ClosestConvexResultCallback::needsCollision(Proxy) ||
            !Pairs.needsBroadphaseCollision(Proxy, const_cast<btBroadphaseProxy*>(Me.getBroadphaseHandle())))
        {
            return false;
        }
        return Dispatcher.needsCollision(&Me, Other) && Dispatcher.needsResponse(&Me, Other) && !Touches(Proxy);
    }

    // Whether the body already has contact points with the object: those contacts keep it from going
    // in, and a sweep stopped at once against a surface the body slides along would freeze it there.
    bool Touches(btBroadphaseProxy* Proxy) const
    {
        // A pair has no algorithm until the narrow phase has handled it, and a manifold can exist
        // without points; neither counts as touching.
        btBroadphasePair* Pair = Pairs.findPair(const_cast<btBroadphaseProxy*>(Me.getBroadphaseHandle()), Proxy);
        if (!Pair || !Pair->m_algorithm)
        {
            return false;
        }
        // getAllContactManifolds appends, so the list left from the object before is emptied
        // first.
        Manifolds.resize(0);
        Pair->m_algorithm->getAllContactManifolds(Manifolds);
        for (int I = 0; I < Manifolds.size(); ++I)
        {
            if (Manifolds[I]->getNumContacts() > 0)
            {
                return true;
            }
        }
        return false;
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& Result, bool bNormalInWorldSpace) override
    {
        // Dropping a hit here leaves m_closestHitFraction as it is, so an object farther along can
        // still be found.
        if (Result.m_hitCollisionObject == &Me || !Result.m_hitCollisionObject->hasContactResponse() ||
            Result.m_hitFraction <= 0.f)
        {
            return 1.f;
        }
        return ClosestConvexResultCallback::addSingleResult(Result, bNormalInWorldSpace);
    }

    const btCollisionObject& Me;
    btOverlappingPairCache& Pairs;
    btDispatcher& Dispatcher;
    mutable btManifoldArray Manifolds;
};

// Sort key of a manifold, the same whichever of its two bodies Bullet put first. Parts and indices
// stay at -1 while there is no contact point.
struct FManifoldKey
{
    int Lo = 0;
    int Hi = 0;
    int PartLo = -1;
    int PartHi = -1;
    int IndexLo = -1;
    int IndexHi = -1;

    explicit FManifoldKey(const btPersistentManifold& M)
    {
        int Serial0 = M.getBody0()->getUserIndex();
        int Serial1 = M.getBody1()->getUserIndex();
        int Part0 = -1, Part1 = -1, Index0 = -1, Index1 = -1;
        if (M.getNumContacts() > 0)
        {
            const btManifoldPoint& P = M.getContactPoint(0);
            Part0 = P.m_partId0;
            Part1 = P.m_partId1;
            Index0 = P.m_index0;
            Index1 = P.m_index1;
        }
        // Parts and indices swap along with the serials. Body 0 with serial 9 on part 0 and body 1
        // with serial 4 on part 2 give Lo 4, Hi 9, PartLo 2 and PartHi 0.
        const bool bSwap = Serial1 < Serial0;
        Lo = bSwap ? Serial1 : Serial0;
        Hi = bSwap ? Serial0 : Serial1;
        PartLo = bSwap ? Part1 : Part0;
        PartHi = bSwap ? Part0 : Part1;
        IndexLo = bSwap ? Index1 : Index0;
        IndexHi = bSwap ? Index0 : Index1;
    }

    bool operator<(const FManifoldKey& O) const
    {
        if (Lo != O.Lo)
        {
            return Lo < O.Lo;
        }
        if (Hi != O.Hi)
        {
            return Hi < O.Hi;
        }
        if (PartLo != O.PartLo)
        {
            return PartLo < O.PartLo;
        }
        if (PartHi != O.PartHi)
        {
            return PartHi < O.PartHi;
        }
        if (IndexLo != O.IndexLo)
        {
            return IndexLo < O.IndexLo;
        }
        return IndexHi < O.IndexHi;
    }
};
} // namespace

void FBulletDynamicsWorld::SortManifolds(btPersistentManifold** Manifolds, int Count)
{
    struct FKeyed
    {
        FManifoldKey Key;
        btPersistentManifold* Manifold;
    };
    thread_local std::vector<FKeyed> Keyed;
    Keyed.clear();
    bool bSorted = true;
    for (int I = 0; I < Count; ++I)
    {
        Keyed.push_back({FManifoldKey(*Manifolds[I]), Manifolds[I]});
        // Each key is compared with the one before while the list is built, so a list already in
        // order needs no sort. Equal keys count as ordered.
        bSorted = bSorted && (I == 0 || !(Keyed[I].Key < Keyed[I - 1].Key));
    }
    if (bSorted)
    {
        return;
    }
    std::stable_sort(Keyed.begin(), Keyed.end(), [](const FKeyed& A, const FKeyed& B) { return A.Key < B.Key; });
    for (int I = 0; I < Count; ++I)
    {
        Manifolds[I] = Keyed[I].Manifold;
    }
}

void FBulletDynamicsWorld::performDiscreteCollisionDetection()
{
    btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
    // The dispatcher finds a manifold by its index.
    btPersistentManifold** Manifolds = m_dispatcher1->getInternalManifoldPointer();
    const int Count = m_dispatcher1->getNumManifolds();
    SortManifolds(Manifolds, Count);
    for (int I = 0; I < Count; ++I)
    {
        // The dispatcher uses this index to find the slot of a manifold it releases, so old
        // numbers after a sort would make it remove the wrong one.
        Manifolds[I]->m_index1a = I;
    }
}

btScalar FBulletDynamicsWorld::SweepBody(const btRigidBody& Body, const btVector3& Motion) const
{
    const btConvexShape* Shape = SweepShapeOf ? SweepShapeOf(Body) : nullptr;
    const btScalar Length = Motion.length();
    // Returning here also guards the division by Length below and the broadphase handle that
    // FBodySweep reads.
    if (!Shape || !Body.getBroadphaseHandle() || Length <= 0.f)
    {
        return 1.f;
    }
    const btTransform& From = Body.getWorldTransform();
    btTransform To = From;
    To.setOrigin(From.getOrigin() + Motion);
    FBodySweep Sweep(Body, From.getOrigin(), To.getOrigin(), *m_broadphasePairCache->getOverlappingPairCache(),
                     *m_dispatcher1);
    convexSweepTest(Shape, From, To, Sweep, 0.f);
    if (!Sweep.hasHit())
    {
        return 1.f;
    }
    // Stop a tenth of the thickness short, so the next sweep does not start touching.
    const btScalar Short = 0.1f * Body.getCcdMotionThreshold() / Length;
    // With a threshold of 0.2, a motion of 0.5 and a hit at 0.6, Short is 0.02 / 0.5 = 0.04 and
    // the result 0.56. A hit nearer than Short gives 0 and not a step backwards.
    return std::max(Sweep.m_closestHitFraction - Short, btScalar(0));
}

void FBulletDynamicsWorld::predictUnconstraintMotion(btScalar TimeStep)
{
    // Bullet's pass: each moving body's damping, then where it would go. The scene damps bodies itself
    // and keeps Bullet's damping at 0, where Bullet's own scales each velocity by powf(1, h).
    for (int I = 0; I < m_nonStaticRigidBodies.size(); ++I)
    {
        btRigidBody* Body = m_nonStaticRigidBodies[I];
        if (Body->isStaticOrKinematicObject())
        {
            continue;
        }
        if (Body->getLinearDamping() != 0.f || Body->getAngularDamping() != 0.f)
        {
            Body->applyDamping(TimeStep);
        }
        Body->predictIntegratedTransform(TimeStep, Body->getInterpolationWorldTransform());
    }
}

void FBulletDynamicsWorld::integrateTransforms(btScalar TimeStep)
{
    btTransform Predicted;
    for (int I = 0; I < m_nonStaticRigidBodies.size(); ++I)
    {
        btRigidBody* Body = m_nonStaticRigidBodies[I];
        Body->setHitFraction(1.f);
        if (!Body->isActive() || Body->isStaticOrKinematicObject())
        {
            continue;
        }
        Body->predictIntegratedTransform(TimeStep, Predicted);
        const btVector3 Motion = Predicted.getOrigin() - Body->getWorldTransform().getOrigin();
        const btScalar Threshold = Body->getCcdSquareMotionThreshold();
        // Both sides are squared: a threshold of 0.2 becomes 0.04 and a motion of 0.3 becomes
        // 0.09, so that body is swept. A threshold of 0 turns sweeping off.
        if (Threshold > 0.f && Motion.length2() > Threshold)
        {
            const btScalar Fraction = SweepBody(*Body, Motion);
            if (Fraction < 1.f)
            {
                // Predicting again over a shorter time cuts the rotation by the same share as the
                // translation; the velocities stay as they were.
                Body->predictIntegratedTransform(TimeStep * Fraction, Predicted);
            }
        }
        Body->proceedToTransform(Predicted);
    }
}

// The empty override keeps the base class from making its own predictive contacts, which leaves
// SweepBody to limit fast bodies.
void FBulletDynamicsWorld::createPredictiveContacts(btScalar TimeStep)
{
    (void)TimeStep;
}
