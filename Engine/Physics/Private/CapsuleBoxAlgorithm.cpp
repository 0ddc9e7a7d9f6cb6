#include "CapsuleBoxAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btCapsuleShape.h>

#include <algorithm>
#include <cmath>

namespace
{
btScalar BoxDistanceSq(const btVector3& P, const btVector3& H)
{
    btScalar Sum = 0.f;
    for (int K = 0; K < 3; ++K)
    {
        const btScalar Out = std::fabs(P[K]) - H[K];
        if (Out > 0.f)
        {
            Sum += Out * Out;
        }
    }
    return Sum;
}

// Which single face P lies out beyond (1 + axis, negative for the minus side), or 0 when it lies beyond
// none or several.
int OnlyOutsideFace(const btVector3& P, const btVector3& H)
{
    int Face = 0;
    for (int K = 0; K < 3; ++K)
    {
        if (std::fabs(P[K]) > H[K])
        {
            if (Face != 0)
            {
                return 0;
            }
            Face = P[K] > 0.f ? K + 1 : -(K + 1);
        }
    }
    return Face;
}

// The nearest point of the box surface to P, the outward normal there and the signed distance (negative
// inside), all in the box frame.
void NearestOnBox(const btVector3& P, const btVector3& H, btVector3& OutPoint, btVector3& OutNormal,
                  btScalar& OutDistance)
{
    const btVector3 Q(std::clamp(P.x(), -H.x(), H.x()), std::clamp(P.y(), -H.y(), H.y()),
                      std::clamp(P.z(), -H.z(), H.z()));
    const btVector3 Diff = P - Q;
    const btScalar D2 = Diff.length2();
    if (D2 > 1e-14f)
    {
        const btScalar D = std::sqrt(D2);
        OutPoint = Q;
        OutNormal = Diff / D;
        OutDistance = D;
        return;
    }
    // Inside: out through the nearest face.
    int Axis = 0;
    btScalar Depth = H[0] - std::fabs(P[0]);
    for (int K = 1; K < 3; ++K)
    {
        const btScalar DK = H[K] - std::fabs(P[K]);
        if (DK < Depth)
        {
            Depth = DK;
            Axis = K;
        }
    }
    const btScalar Sign = P[Axis] >= 0.f ? 1.f : -1.f;
    OutNormal = btVector3(0, 0, 0);
    OutNormal[Axis] = Sign;
    OutPoint = P;
    OutPoint[Axis] = Sign * H[Axis];
    OutDistance = -Depth;
}
} // namespace

FCapsuleBoxAlgorithm::FCapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& Info,
                                           const btCollisionObjectWrapper* Body0, const btCollisionObjectWrapper* Body1,
                                           bool bInSwapped)
    : btActivatingCollisionAlgorithm(Info, Body0, Body1), bSwapped(bInSwapped)
{
    const btCollisionObjectWrapper* Capsule = bSwapped ? Body1 : Body0;
    const btCollisionObjectWrapper* Box = bSwapped ? Body0 : Body1;
    if (m_dispatcher->needsCollision(Capsule->getCollisionObject(), Box->getCollisionObject()))
    {
        // The manifold's first body is the capsule: contacts are given with the box as body B.
        Manifold = m_dispatcher->getNewManifold(Capsule->getCollisionObject(), Box->getCollisionObject());
        bOwnManifold = true;
    }
}

FCapsuleBoxAlgorithm::~FCapsuleBoxAlgorithm()
{
    if (bOwnManifold && Manifold)
    {
        m_dispatcher->releaseManifold(Manifold);
    }
}

void FCapsuleBoxAlgorithm::getAllContactManifolds(btManifoldArray& Manifolds)
{
    if (Manifold && bOwnManifold)
    {
        Manifolds.push_back(Manifold);
    }
}

btScalar FCapsuleBoxAlgorithm::ClosestOnSegment(const btVector3& P0, const btVector3& D, const btVector3& H,
                                                btScalar& OutDistanceSq)
{
    // The squared distance is a convex piecewise quadratic in t, with pieces split where the segment
    // crosses a face plane; each piece is minimised exactly.
    btScalar Breaks[8];
    int Count = 0;
    Breaks[Count++] = 0.f;
    for (int K = 0; K < 3; ++K)
    {
        if (std::fabs(D[K]) > 1e-12f)
        {
            for (const btScalar Side : {-H[K], H[K]})
            {
                const btScalar T = (Side - P0[K]) / D[K];
                if (T > 0.f && T < 1.f)
                {
                    Breaks[Count++] = T;
                }
            }
        }
    }
    Breaks[Count++] = 1.f;
    for (int I = 1; I < Count; ++I)
    {
        for (int J = I; J > 0 && Breaks[J] < Breaks[J - 1]; --J)
        {
            std::swap(Breaks[J], Breaks[J - 1]);
        }
    }
    btScalar BestT = 0.f;
    btScalar Best = BoxDistanceSq(P0, H);
    const btScalar End = BoxDistanceSq(P0 + D, H);
    if (End < Best)
    {
        Best = End;
        BestT = 1.f;
    }
    for (int I = 0; I + 1 < Count; ++I)
    {
        const btScalar A = Breaks[I];
        const btScalar B = Breaks[I + 1];
        if (B - A < 1e-9f)
        {
            continue;
        }
        const btScalar Mid = 0.5f * (A + B);
        const btVector3 PM = P0 + D * Mid;
        btScalar Quad = 0.f;
        btScalar Lin = 0.f;
        for (int K = 0; K < 3; ++K)
        {
            if (PM[K] > H[K] || PM[K] < -H[K])
            {
                const btScalar C = P0[K] - (PM[K] > 0.f ? H[K] : -H[K]);
                Quad += D[K] * D[K];
                Lin += D[K] * C;
            }
        }
        const btScalar T = Quad > 0.f ? std::clamp(-Lin / Quad, A, B) : Mid;
        const btScalar Dist = BoxDistanceSq(P0 + D * T, H);
        if (Dist < Best)
        {
            Best = Dist;
            BestT = T;
        }
    }
    OutDistanceSq = Best;
    return BestT;
}

void FCapsuleBoxAlgorithm::processCollision(const btCollisionObjectWrapper* Body0,
                                            const btCollisionObjectWrapper* Body1, const btDispatcherInfo&,
                                            btManifoldResult* Result)
{
    if (!Manifold)
    {
        return;
    }
    const btCollisionObjectWrapper* CapsuleWrap = bSwapped ? Body1 : Body0;
    const btCollisionObjectWrapper* BoxWrap = bSwapped ? Body0 : Body1;
    const auto* Capsule = static_cast<const btCapsuleShape*>(CapsuleWrap->getCollisionShape());
    const auto* Box = static_cast<const btBoxShape*>(BoxWrap->getCollisionShape());
    Result->setPersistentManifold(Manifold);

    const btTransform& BoxWorld = BoxWrap->getWorldTransform();
    const btTransform& CapsuleWorld = CapsuleWrap->getWorldTransform();
    const btVector3 H = Box->getHalfExtentsWithMargin();
    const btScalar Radius = Capsule->getRadius();
    const btScalar Half = Capsule->getHalfHeight();
    const btVector3 Axis = BoxWorld.getBasis().transpose() * CapsuleWorld.getBasis().getColumn(Capsule->getUpAxis());
    const btVector3 Centre = BoxWorld.invXform(CapsuleWorld.getOrigin());
    const btVector3 P0 = Centre - Axis * Half;
    const btVector3 D = Axis * (2.f * Half);
    const btScalar Reach = Manifold->getContactBreakingThreshold();

    auto AddContact = [&](const btVector3& P)
    {
        btVector3 OnBox, Normal;
        btScalar Distance;
        NearestOnBox(P, H, OnBox, Normal, Distance);
        const btScalar Gap = Distance - Radius;
        if (Gap < Reach)
        {
            Result->addContactPoint(BoxWorld.getBasis() * Normal, BoxWorld * OnBox, Gap);
        }
    };

    const btScalar D0 = BoxDistanceSq(P0, H);
    const btScalar D1 = BoxDistanceSq(P0 + D, H);
    AddContact(P0);
    if (Half > 1e-6f)
    {
        AddContact(P0 + D);
        // Both ends facing the same face: the distance along the segment is the distance to that
        // face's plane, nearest at an end.
        if (OnlyOutsideFace(P0, H) != 0 && OnlyOutsideFace(P0, H) == OnlyOutsideFace(P0 + D, H))
        {
            if (bOwnManifold)
            {
                Result->refreshContactPoints();
            }
            return;
        }
        btScalar DMid;
        const btScalar T = ClosestOnSegment(P0, D, H, DMid);
        // A third point only where the segment dips clearly nearer than both ends (0.1 mm).
        if (T > 0.01f && T < 0.99f && std::sqrt(DMid) + 1e-4f < std::sqrt(std::min(D0, D1)))
        {
            AddContact(P0 + D * T);
        }
    }
    if (bOwnManifold)
    {
        Result->refreshContactPoints();
    }
}

btCollisionAlgorithm*
FCapsuleBoxAlgorithm::FCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& Info,
                                                            const btCollisionObjectWrapper* Body0,
                                                            const btCollisionObjectWrapper* Body1)
{
    void* Memory = Info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FCapsuleBoxAlgorithm));
    return new (Memory) FCapsuleBoxAlgorithm(Info, Body0, Body1, m_swapped);
}
