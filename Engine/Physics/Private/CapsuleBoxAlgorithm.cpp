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

namespace
{
// The deepest way out for a segment that passes through a box (centred on the origin, half
// extents H): of the box's face normals and the segment axis crossed with each box axis, the
// direction along which the segment leaves the box soonest. OutNormal points from the box towards
// the segment; OutDepth is how far the segment must move along it; OutFaceAxis is the box axis of a
// face normal, or -1 - k for the cross with box axis k.
void DeepestWayOut(const btVector3& P0, const btVector3& D, const btVector3& H, btVector3& OutNormal,
                   btScalar& OutDepth, int& OutFaceAxis)
{
    const btVector3 P1 = P0 + D;
    OutDepth = BT_LARGE_FLOAT;
    auto Try = [&](const btVector3& N, int Axis)
    {
        const btScalar A = N.dot(P0);
        const btScalar B = N.dot(P1);
        const btScalar Reach = std::fabs(N.x()) * H.x() + std::fabs(N.y()) * H.y() + std::fabs(N.z()) * H.z();
        const btScalar Up = Reach - std::min(A, B);   // moving along +N
        const btScalar Down = Reach + std::max(A, B); // moving along -N
        if (Up < OutDepth)
        {
            OutDepth = Up;
            OutNormal = N;
            OutFaceAxis = Axis;
        }
        if (Down < OutDepth)
        {
            OutDepth = Down;
            OutNormal = -N;
            OutFaceAxis = Axis;
        }
    };
    for (int K = 0; K < 3; ++K)
    {
        btVector3 N(0, 0, 0);
        N[K] = 1.f;
        Try(N, K);
    }
    const btScalar Length = D.length();
    if (Length > 1e-6f)
    {
        for (int K = 0; K < 3; ++K)
        {
            btVector3 E(0, 0, 0);
            E[K] = 1.f;
            const btVector3 N = D.cross(E);
            const btScalar NL = N.length();
            // Along a box axis the cross is no direction of its own.
            if (NL > 1e-3f * Length)
            {
                Try(N / NL, -1 - K);
            }
        }
    }
}

// Closest points of the segments A0 + s DA and B0 + t DB (s, t in [0, 1]).
void ClosestSegmentPoints(const btVector3& A0, const btVector3& DA, const btVector3& B0, const btVector3& DB,
                          btVector3& OutA, btVector3& OutB)
{
    const btVector3 R = A0 - B0;
    const btScalar AA = DA.dot(DA);
    const btScalar BB = DB.dot(DB);
    const btScalar F = DB.dot(R);
    btScalar S = 0.f;
    btScalar T = 0.f;
    if (AA <= 1e-12f && BB <= 1e-12f)
    {
    }
    else if (AA <= 1e-12f)
    {
        T = std::clamp(F / BB, btScalar(0), btScalar(1));
    }
    else
    {
        const btScalar C = DA.dot(R);
        if (BB <= 1e-12f)
        {
            S = std::clamp(-C / AA, btScalar(0), btScalar(1));
        }
        else
        {
            const btScalar AB = DA.dot(DB);
            const btScalar Denom = AA * BB - AB * AB;
            S = Denom > 1e-12f ? std::clamp((AB * F - C * BB) / Denom, btScalar(0), btScalar(1)) : 0.f;
            T = (AB * S + F) / BB;
            if (T < 0.f)
            {
                T = 0.f;
                S = std::clamp(-C / AA, btScalar(0), btScalar(1));
            }
            else if (T > 1.f)
            {
                T = 1.f;
                S = std::clamp((AB - C) / AA, btScalar(0), btScalar(1));
            }
        }
    }
    OutA = A0 + DA * S;
    OutB = B0 + DB * T;
}
} // namespace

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

    // As Bullet sees the pair: the box is its core (the half extents less the margin) rounded by the
    // margin, the capsule its core segment rounded by its radius; so the segment meets the core box
    // rounded by both together.
    const btTransform& BoxWorld = BoxWrap->getWorldTransform();
    const btTransform& CapsuleWorld = CapsuleWrap->getWorldTransform();
    const btVector3 H = Box->getHalfExtentsWithoutMargin();
    const btScalar Margin = Box->getMargin();
    const btScalar Round = Capsule->getRadius() + Margin;
    const btScalar Half = Capsule->getHalfHeight();
    const btVector3 Axis = BoxWorld.getBasis().transpose() * CapsuleWorld.getBasis().getColumn(Capsule->getUpAxis());
    const btVector3 Center = BoxWorld.invXform(CapsuleWorld.getOrigin());
    const btVector3 P0 = Center - Axis * Half;
    const btVector3 D = Axis * (2.f * Half);
    const btScalar Reach = Manifold->getContactBreakingThreshold();

    // Contacts in the box frame: the point on the core box, the normal out of the box, and the
    // distance (negative in contact). They go to the manifold deepest last: it merges points that lie
    // close together, and the last one of them stays.
    struct FPoint
    {
        btVector3 OnCore;
        btVector3 Normal;
        btScalar Distance;
    };
    FPoint Points[3];
    int Count = 0;
    auto Add = [&](const btVector3& OnCore, const btVector3& Normal, btScalar Distance)
    {
        if (Distance < Reach)
        {
            Points[Count++] = FPoint{OnCore, Normal, Distance};
        }
    };
    auto Finish = [&]
    {
        std::sort(Points, Points + Count, [](const FPoint& A, const FPoint& B) { return A.Distance > B.Distance; });
        for (int I = 0; I < Count; ++I)
        {
            const FPoint& P = Points[I];
            Result->addContactPoint(BoxWorld.getBasis() * P.Normal, BoxWorld * (P.OnCore + P.Normal * Margin),
                                    P.Distance);
        }
        if (bOwnManifold)
        {
            Result->refreshContactPoints();
        }
    };

    btScalar DMid;
    const btScalar T = ClosestOnSegment(P0, D, H, DMid);
    if (DMid <= 1e-12f)
    {
        // The segment passes through the core box: out along the deepest way.
        btVector3 Normal;
        btScalar Depth;
        int FaceAxis;
        DeepestWayOut(P0, D, H, Normal, Depth, FaceAxis);
        if (FaceAxis >= 0)
        {
            // Against that face: the part of the segment over the face, at both its ends.
            const int K = FaceAxis;
            const btScalar Side = Normal[K] > 0.f ? H[K] : -H[K];
            btScalar T0 = 0.f;
            btScalar T1 = 1.f;
            for (int J = 0; J < 3; ++J)
            {
                if (J == K)
                {
                    continue;
                }
                if (std::fabs(D[J]) > 1e-12f)
                {
                    btScalar A = (-H[J] - P0[J]) / D[J];
                    btScalar B = (H[J] - P0[J]) / D[J];
                    if (A > B)
                    {
                        std::swap(A, B);
                    }
                    T0 = std::max(T0, A);
                    T1 = std::min(T1, B);
                }
            }
            if (T0 > T1)
            {
                T0 = T1 = T;
            }
            for (const btScalar At : {T0, T1})
            {
                const btVector3 Q = P0 + D * At;
                btVector3 OnFace = Q;
                OnFace[K] = Side;
                Add(OnFace, Normal, (Q[K] - Side) * Normal[K] - Round);
                if (T1 - T0 < 1e-6f)
                {
                    break;
                }
            }
        }
        else
        {
            // Against the box edge along axis k that leads in the normal's direction.
            const int K = -1 - FaceAxis;
            btVector3 Corner(Normal.x() >= 0.f ? H.x() : -H.x(), Normal.y() >= 0.f ? H.y() : -H.y(),
                             Normal.z() >= 0.f ? H.z() : -H.z());
            Corner[K] = -H[K];
            btVector3 EdgeDir(0, 0, 0);
            EdgeDir[K] = 2.f * H[K];
            btVector3 OnSegment, OnEdge;
            ClosestSegmentPoints(P0, D, Corner, EdgeDir, OnSegment, OnEdge);
            Add(OnEdge, Normal, -(Depth + Round));
        }
        Finish();
        return;
    }

    // Apart: a contact at each end of the segment within reach of the box, and one more where the
    // segment passes closer than both ends.
    auto AddNearest = [&](const btVector3& P)
    {
        btVector3 OnCore, Normal;
        btScalar Distance;
        NearestOnBox(P, H, OnCore, Normal, Distance);
        Add(OnCore, Normal, Distance - Round);
    };
    const btScalar D0 = BoxDistanceSq(P0, H);
    const btScalar D1 = BoxDistanceSq(P0 + D, H);
    AddNearest(P0);
    if (Half > 1e-6f)
    {
        AddNearest(P0 + D);
        // Both ends facing the same face: the distance along the segment is the distance to that
        // face's plane, nearest at an end.
        const int Face = OnlyOutsideFace(P0, H);
        if ((Face == 0 || Face != OnlyOutsideFace(P0 + D, H)) && T > 0.01f && T < 0.99f &&
            std::sqrt(DMid) + 1e-4f < std::sqrt(std::min(D0, D1)))
        {
            // A third point only where the segment dips clearly nearer than both ends (0.1 mm).
            AddNearest(P0 + D * T);
        }
    }
    Finish();
}

btCollisionAlgorithm*
FCapsuleBoxAlgorithm::FCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& Info,
                                                            const btCollisionObjectWrapper* Body0,
                                                            const btCollisionObjectWrapper* Body1)
{
    void* Memory = Info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FCapsuleBoxAlgorithm));
    return new (Memory) FCapsuleBoxAlgorithm(Info, Body0, Body1, m_swapped);
}
