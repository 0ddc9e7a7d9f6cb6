#pragma once

#include <btBulletDynamicsCommon.h>

#include <vector>

// Bullet's sequential impulse solver with warm-started ragdoll joints: each FBulletRagdollJoint fills
// its rows itself, starting them from its impulses of the step before, and keeps the solved impulses
// for the next step. Other constraints and contacts are set up as Bullet sets them up. Where the
// processor has SSE2 (Debian's Bullet is built without its SIMD paths) rows are solved four lanes at a
// time, in the order and with the bounds of Bullet's own pass. Each group's contacts are solved in the
// order of their bodies' creation serials and its joints by their solve keys (root outward, see
// FBulletScene::CreateJoint): Bullet hands them over grouped by island, and the islands' order follows
// the order contact pairs were found in, which follows the shape of the broadphase trees.
class FBulletJointSolver final : public btSequentialImpulseConstraintSolver
{
public:
    FBulletJointSolver();

    btScalar solveGroup(btCollisionObject** Bodies, int BodyCount, btPersistentManifold** Manifolds, int ManifoldCount,
                        btTypedConstraint** Constraints, int ConstraintCount, const btContactSolverInfo& Info,
                        btIDebugDraw* Draw, btDispatcher* Dispatcher) override;

protected:
    void UseOwnRowSolvers();
    void convertJoints(btTypedConstraint** Constraints, int Count, const btContactSolverInfo& Info) override;
    btScalar solveSingleIteration(int Iteration, btCollisionObject** Bodies, int BodyCount,
                                  btPersistentManifold** Manifolds, int ManifoldCount, btTypedConstraint** Constraints,
                                  int ConstraintCount, const btContactSolverInfo& Info, btIDebugDraw* Draw) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** Bodies, int Count,
                                           const btContactSolverInfo& Info) override;

private:
    // One iteration of the pass Bullet makes, in its order; with bUnitFactors no body's motion is
    // restricted by a linear or angular factor.
    template <bool bUnitFactors> btScalar SolveOwnPass(int Iteration, const btContactSolverInfo& Info);

    std::vector<btPersistentManifold*> SortedManifolds;
    bool bGroupUnitFactors = false; // of the group being solved, found at its first iteration
    std::vector<btTypedConstraint*> SortedConstraints;
};
