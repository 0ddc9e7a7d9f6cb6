#pragma once

#include <btBulletDynamicsCommon.h>

// Bullet's sequential impulse solver with warm-started ragdoll joints: before the iterations each
// FBulletRagdollJoint row starts from its impulse of the step before, and after them the solved impulses
// are kept for the next step. Other constraints and contacts are solved as Bullet solves them. Rows are
// solved four lanes at a time where the processor has SSE2 (Debian's Bullet is built without).
class FBulletJointSolver final : public btSequentialImpulseConstraintSolver
{
public:
    FBulletJointSolver();

protected:
    void UseOwnRowSolvers();
    void convertJoints(btTypedConstraint** Constraints, int Count, const btContactSolverInfo& Info) override;
    btScalar solveSingleIteration(int Iteration, btCollisionObject** Bodies, int BodyCount,
                                  btPersistentManifold** Manifolds, int ManifoldCount, btTypedConstraint** Constraints,
                                  int ConstraintCount, const btContactSolverInfo& Info, btIDebugDraw* Draw) override;
    btScalar solveGroupCacheFriendlyFinish(btCollisionObject** Bodies, int Count,
                                           const btContactSolverInfo& Info) override;
};
