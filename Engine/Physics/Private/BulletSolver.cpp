#include "BulletSolver.h"

#include "BulletJoint.h"

void FBulletJointSolver::convertJoints(btTypedConstraint** Constraints, int Count, const btContactSolverInfo& Info)
{
    btSequentialImpulseConstraintSolver::convertJoints(Constraints, Count, Info);
    // Rows lie in the pool constraint after constraint, as many as each reported.
    int Row = 0;
    for (int I = 0; I < Count && I < m_tmpConstraintSizesPool.size(); ++I)
    {
        const int Rows = m_tmpConstraintSizesPool[I].m_numConstraintRows;
        if (Rows > 0 && Constraints[I]->getUserConstraintType() == FBulletRagdollJoint::UserType)
        {
            static_cast<FBulletRagdollJoint*>(Constraints[I])
                ->WarmStart(&m_tmpSolverNonContactConstraintPool[Row], Rows, m_tmpSolverBodyPool);
        }
        Row += Rows;
    }
}

btScalar FBulletJointSolver::solveGroupCacheFriendlyFinish(btCollisionObject** Bodies, int Count,
                                                           const btContactSolverInfo& Info)
{
    // Each row names its constraint; a constraint's rows are one run.
    const int Total = m_tmpSolverNonContactConstraintPool.size();
    for (int Row = 0; Row < Total;)
    {
        void* Owner = m_tmpSolverNonContactConstraintPool[Row].m_originalContactPoint;
        int End = Row + 1;
        while (End < Total && m_tmpSolverNonContactConstraintPool[End].m_originalContactPoint == Owner)
        {
            ++End;
        }
        auto* Constraint = static_cast<btTypedConstraint*>(Owner);
        if (Constraint && Constraint->getUserConstraintType() == FBulletRagdollJoint::UserType)
        {
            static_cast<FBulletRagdollJoint*>(Constraint)
                ->StoreImpulses(&m_tmpSolverNonContactConstraintPool[Row], End - Row);
        }
        Row = End;
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(Bodies, Count, Info);
}
