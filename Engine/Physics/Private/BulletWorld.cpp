#include "BulletWorld.h"

#include <algorithm>

namespace
{
// The first hit of a body's sweep among the objects it has contacts with, leaving out what the sweep
// shape starts inside.
struct FBodySweep final : public btCollisionWorld::ClosestConvexResultCallback
{
    FBodySweep(const btCollisionObject& InMe, const btVector3& From, const btVector3& To,
               btOverlappingPairCache& InPairs, btDispatcher& InDispatcher)
        : ClosestConvexResultCallback(From, To), Me(InMe), Pairs(InPairs), Dispatcher(InDispatcher)
    {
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
        return Dispatcher.needsCollision(&Me, Other) && Dispatcher.needsResponse(&Me, Other);
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& Result, bool bNormalInWorldSpace) override
    {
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
};
} // namespace

btScalar FBulletDynamicsWorld::SweepBody(const btRigidBody& Body, const btVector3& Motion) const
{
    const btConvexShape* Shape = SweepShapeOf ? SweepShapeOf(Body) : nullptr;
    const btScalar Length = Motion.length();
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
    return std::max(Sweep.m_closestHitFraction - Short, btScalar(0));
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
        if (Threshold > 0.f && Motion.length2() > Threshold)
        {
            const btScalar Fraction = SweepBody(*Body, Motion);
            if (Fraction < 1.f)
            {
                Body->predictIntegratedTransform(TimeStep * Fraction, Predicted);
            }
        }
        Body->proceedToTransform(Predicted);
    }
}

void FBulletDynamicsWorld::createPredictiveContacts(btScalar TimeStep)
{
    (void)TimeStep;
}
