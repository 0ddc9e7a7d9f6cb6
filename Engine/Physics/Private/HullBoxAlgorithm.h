#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

class btPersistentManifold;

// Contacts between a convex hull and a box when the hull lies over one face of the box, seen along that
// face's normal (a fracture chunk on a floor or a table): the box is then a slab under the hull, and
// every hull corner within reach of the face is a contact, with the face's normal and the corner's
// distance (the hull rounded by its margin, the box by its own). Bullet's general convex test gives one
// new point a step, so a slab landing on an edge swings its far side through a thin floor before its
// manifold holds it; here a flat piece gets all its corners at once. Any other placing (over an edge or
// a corner of the box) is left to Bullet's convex test, which writes into the same manifold.
class FHullBoxAlgorithm final : public btActivatingCollisionAlgorithm
{
public:
    FHullBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& Info, const btCollisionObjectWrapper* Body0,
                      const btCollisionObjectWrapper* Body1, bool bSwapped, btCollisionAlgorithmCreateFunc& General);
    ~FHullBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* Body0, const btCollisionObjectWrapper* Body1,
                          const btDispatcherInfo& DispatchInfo, btManifoldResult* Result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.f;
    }
    void getAllContactManifolds(btManifoldArray& Manifolds) override;

    // General: the create function of Bullet's convex test, for the other placings.
    struct FCreateFunc final : public btCollisionAlgorithmCreateFunc
    {
        explicit FCreateFunc(btCollisionAlgorithmCreateFunc& InGeneral) : General(InGeneral) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& Info,
                                                       const btCollisionObjectWrapper* Body0,
                                                       const btCollisionObjectWrapper* Body1) override;
        btCollisionAlgorithmCreateFunc& General;
    };

    // The face of a box of half extents H (core, margin BoxMargin outside it) that the points (box
    // frame, a hull's core corners rounded by HullMargin) lie over: the axis and the side (+1 or -1),
    // and the signed distance from the face (negative inside). False when no face has all the points
    // over it with its way out shorter than any way out sideways.
    static bool FindFace(const btVector3* Points, int Count, const btVector3& H, btScalar BoxMargin,
                         btScalar HullMargin, int& OutAxis, btScalar& OutSide, btScalar& OutDistance);

private:
    btPersistentManifold* Manifold = nullptr;
    btCollisionAlgorithm* General = nullptr;
    bool bSwapped = false; // Body0 is the box
};
