#pragma once

#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <LinearMath/btVector3.h>

class btPersistentManifold;

// Contacts between a capsule and a box, worked out exactly instead of by Bullet's general convex test
// but with its answer: both shapes are taken as Bullet takes them (the core segment and the core box,
// rounded by the radius and the margin). Apart, there is a contact at each end of the segment within
// reach of the box, and one more where the segment passes closer to the box than both ends do (a
// capsule lying across an edge). When the segment passes through the core box, the contacts lie along
// the deepest way out of the box's face normals and the segment crossed with the box's axes, the
// normal and depth of Bullet's penetration test. Ragdoll limbs resting on floors and crates are almost
// all such pairs.
class FCapsuleBoxAlgorithm final : public btActivatingCollisionAlgorithm
{
public:
    FCapsuleBoxAlgorithm(const btCollisionAlgorithmConstructionInfo& Info, const btCollisionObjectWrapper* Body0,
                         const btCollisionObjectWrapper* Body1, bool bSwapped);
    ~FCapsuleBoxAlgorithm() override;

    void processCollision(const btCollisionObjectWrapper* Body0, const btCollisionObjectWrapper* Body1,
                          const btDispatcherInfo& DispatchInfo, btManifoldResult* Result) override;
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                   btManifoldResult*) override
    {
        return 1.f;
    }
    void getAllContactManifolds(btManifoldArray& Manifolds) override;

    struct FCreateFunc final : public btCollisionAlgorithmCreateFunc
    {
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& Info,
                                                       const btCollisionObjectWrapper* Body0,
                                                       const btCollisionObjectWrapper* Body1) override;
    };

    // The parameter along the segment P0 + t D (t in [0, 1]) nearest to the box of half extents H centred
    // on the origin, and the squared distance there (0 inside).
    static btScalar ClosestOnSegment(const btVector3& P0, const btVector3& D, const btVector3& H,
                                     btScalar& OutDistanceSq);

private:
    btPersistentManifold* Manifold = nullptr;
    bool bOwnManifold = false;
    bool bSwapped = false; // Body0 is the box
};
