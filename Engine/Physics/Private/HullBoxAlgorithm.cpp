/*
 * Finds contacts between a convex hull and a box. While the hull lies over the flat of one box
 * face, the hull corners near that face give contacts directly; otherwise the pair goes to a
 * general algorithm. The constructor takes one manifold and hands it to that algorithm too, so
 * that both routes can fill the same one. Processing first tells hull from box by bSwapped, then
 * works in the box's own frame.
 */
#include "HullBoxAlgorithm.h"

#include <BulletCollision/CollisionDispatch/btCollisionDispatcher.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <vector>

FHullBoxAlgorithm::FHullBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& Info,
                                     const btCollisionObjectWrapper* Body0, const btCollisionObjectWrapper* Body1,
                                     bool bInSwapped, btCollisionAlgorithmCreateFunc& GeneralFunc)
    : btActivatingCollisionAlgorithm(Info, Body0, Body1), bSwapped(bInSwapped)
{
    const btCollisionObjectWrapper* Hull = bSwapped ? Body1 : Body0;
    const btCollisionObjectWrapper* Box = bSwapped ? Body0 : Body1;
    // A pair the dispatcher rejects gets neither manifold nor general algorithm, which is why the
    // other methods test the pointers.
    if (!m_dispatcher->needsCollision(Hull->getCollisionObject(), Box->getCollisionObject()))
    {
        return;
    }
    // The manifold's first body is the hull: contacts are given with the box as body B.
    Manifold = m_dispatcher->getNewManifold(Hull->getCollisionObject(), Box->getCollisionObject());
    btCollisionAlgorithmConstructionInfo Shared(Info.m_dispatcher1, 0);
    Shared.m_manifold = Manifold;
    General = GeneralFunc.CreateCollisionAlgorithm(Shared, Body0, Body1);
}

FHullBoxAlgorithm::~FHullBoxAlgorithm()
{
    if (General)
    {
        // Built in the dispatcher's memory, so it is destroyed by hand and the memory handed back,
        // before the manifold it was given is released.
        General->~btCollisionAlgorithm();
        m_dispatcher->freeCollisionAlgorithm(General);
    }
    if (Manifold)
    {
        m_dispatcher->releaseManifold(Manifold);
    }
}

void FHullBoxAlgorithm::getAllContactManifolds(btManifoldArray& Manifolds)
{
    if (Manifold)
    {
        Manifolds.push_back(Manifold);
    }
}

// Points are in the box's frame. The distance is the gap between the rounded shapes along the
// axis, negative when they overlap. With H = (50, 50, 10), margins of 1 for the box and 2 for the
// hull, and corners from (-5, -5, 12) to (5, 5, 20), only axis 2 passes, with side 1 and distance
// 12 - 2 - 11 = -1. On false the outputs are untouched.
bool FHullBoxAlgorithm::FindFace(const btVector3* Points, int Count, const btVector3& H, btScalar BoxMargin,
                                 btScalar HullMargin, int& OutAxis, btScalar& OutSide, btScalar& OutDistance)
{
    if (Count <= 0)
    {
        return false;
    }
    btVector3 Min = Points[0];
    btVector3 Max = Points[0];
    for (int I = 1; I < Count; ++I)
    {
        Min.setMin(Points[I]);
        Max.setMax(Points[I]);
    }
    // The rounded box's faces lie its margin beyond the core; the hull reaches its margin beyond its
    // corners.
    const btVector3 Face = H + btVector3(BoxMargin, BoxMargin, BoxMargin);
    bool bFound = false;
    for (int K = 0; K < 3; ++K)
    {
        const int J0 = (K + 1) % 3;
        const int J1 = (K + 2) % 3;
        // Over the flat of the face: the whole rounded hull within the core's extent across it.
        bool bOver = true;
        for (const int J : {J0, J1})
        {
            // The limit is H and not Face, because the box is rounded beyond its core and its face
            // is flat only this far.
            bOver = bOver && Min[J] - HullMargin >= -H[J] && Max[J] + HullMargin <= H[J];
        }
        if (!bOver)
        {
            continue;
        }
        // The box under the hull is the slab |x_K| <= Face_K: out through the nearer side.
        const btScalar Above = Min[K] - HullMargin - Face[K];
        const btScalar Below = -Max[K] - HullMargin - Face[K];
        const btScalar Side = Above >= Below ? 1.f : -1.f;
        const btScalar Distance = std::max(Above, Below);
        if (Distance < 0.f)
        {
            // Deeper than any way out sideways: a small box inside a large hull is no slab.
            bool bShortest = true;
            for (const int J : {J0, J1})
            {
                // This is what -Distance would be with J as the axis. A column with x and y within
                // 4 and z within 30, through a box of half extent 10 without margins, needs 40
                // along z but 14 along x, so z is refused.
                const btScalar Out = std::min(Face[J] - Min[J], Max[J] + Face[J]) + HullMargin;
                bShortest = bShortest && -Distance <= Out;
            }
            if (!bShortest)
            {
                continue;
            }
        }
        // More than one axis can pass only when the whole hull is inside the core; the largest
        // distance is then the shortest way out. OutDistance is read only after bFound is set.
        if (!bFound || Distance > OutDistance)
        {
            bFound = true;
            OutAxis = K;
            OutSide = Side;
            OutDistance = Distance;
        }
    }
    return bFound;
}

void FHullBoxAlgorithm::processCollision(const btCollisionObjectWrapper* Body0, const btCollisionObjectWrapper* Body1,
                                         const btDispatcherInfo& DispatchInfo, btManifoldResult* Result)
{
    if (!Manifold)
    {
        return;
    }
    const btCollisionObjectWrapper* HullWrap = bSwapped ? Body1 : Body0;
    const btCollisionObjectWrapper* BoxWrap = bSwapped ? Body0 : Body1;
    // The casts are unchecked, so this algorithm may be registered only for a convex hull with a
    // box.
    const auto* Hull = static_cast<const btConvexHullShape*>(HullWrap->getCollisionShape());
    const auto* Box = static_cast<const btBoxShape*>(BoxWrap->getCollisionShape());
    const btTransform& BoxWorld = BoxWrap->getWorldTransform();
    const btTransform InBox = BoxWorld.inverseTimes(HullWrap->getWorldTransform());
    thread_local std::vector<btVector3> Points;
    Points.resize(static_cast<std::size_t>(Hull->getNumPoints()));
    for (int I = 0; I < Hull->getNumPoints(); ++I)
    {
        Points[static_cast<std::size_t>(I)] = InBox * Hull->getScaledPoint(I);
    }
    const btVector3 H = Box->getHalfExtentsWithoutMargin();
    const btScalar BoxMargin = Box->getMargin();
    const btScalar HullMargin = Hull->getMargin();
    int Axis = 0;
    btScalar Side = 1.f;
    btScalar Nearest = 0.f;
    // Has to come before the calls below that add or refresh contacts, as they work on the
    // result's manifold.
    Result->setPersistentManifold(Manifold);
    if (!FindFace(Points.data(), static_cast<int>(Points.size()), H, BoxMargin, HullMargin, Axis, Side, Nearest))
    {
        if (General)
        {
            General->processCollision(Body0, Body1, DispatchInfo, Result);
        }
        Result->refreshContactPoints();
        return;
    }
    const btScalar Reach = Manifold->getContactBreakingThreshold();
    if (Nearest < Reach)
    {
        // Every corner within reach, deepest last: the manifold merges points that lie close together,
        // and the last one of them stays.
        thread_local std::vector<std::pair<btScalar, int>> Corners;
        Corners.clear();
        const btScalar Face = H[Axis] + BoxMargin;
        for (std::size_t I = 0; I < Points.size(); ++I)
        {
            const btScalar Distance = Side * Points[I][Axis] - HullMargin - Face;
            if (Distance < Reach)
            {
                Corners.push_back({Distance, static_cast<int>(I)});
            }
        }
        // Equal distances fall back to the index, so the same corners are always added in the same
        // order.
        std::sort(Corners.begin(), Corners.end(),
                  [](const auto& A, const auto& B)
                  { return A.first > B.first || (A.first == B.first && A.second < B.second); });
        btVector3 Normal(0, 0, 0);
        Normal[Axis] = Side;
        const btVector3 WorldNormal = BoxWorld.getBasis() * Normal;
        for (const auto& [Distance, Index] : Corners)
        {
            btVector3 OnFace = Points[static_cast<std::size_t>(Index)];
            // Bullet takes the point on body B, the box, and finds the hull's by going Distance
            // along the normal, so the corner is moved onto the face.
            OnFace[Axis] = Side * Face;
            Result->addContactPoint(WorldNormal, BoxWorld * OnFace, Distance);
        }
    }
    // Also runs when no corner is within reach, so that old contacts are dropped once the hull has
    // moved away.
    Result->refreshContactPoints();
}

// The memory is the dispatcher's, to be returned through it after the destructor has run. With
// m_swapped set, the first body is the box.
btCollisionAlgorithm*
FHullBoxAlgorithm::FCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& Info,
                                                         const btCollisionObjectWrapper* Body0,
                                                         const btCollisionObjectWrapper* Body1)
{
    void* Memory = Info.m_dispatcher1->allocateCollisionAlgorithm(sizeof(FHullBoxAlgorithm));
    return new (Memory) FHullBoxAlgorithm(Info, Body0, Body1, m_swapped, General);
}
