#include "BulletSolver.h"

#include "BulletJoint.h"

#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{
// One row of the projected Gauss-Seidel solve: the impulse change that brings the row's velocity to
// its target, clamped so the accumulated impulse stays within the row's bounds, applied to both
// bodies' velocity changes. Returns the change in the row's velocity, for the residual.
template <bool bUpperLimit> btScalar SolveRow(btSolverBody& A, btSolverBody& B, const btSolverConstraint& C)
{
    const __m128 Xyz = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 Sum = _mm_add_ps(
        _mm_add_ps(
            _mm_mul_ps(_mm_loadu_ps(C.m_contactNormal1.m_floats), _mm_loadu_ps(A.m_deltaLinearVelocity.m_floats)),
            _mm_mul_ps(_mm_loadu_ps(C.m_relpos1CrossNormal.m_floats), _mm_loadu_ps(A.m_deltaAngularVelocity.m_floats))),
        _mm_add_ps(
            _mm_mul_ps(_mm_loadu_ps(C.m_contactNormal2.m_floats), _mm_loadu_ps(B.m_deltaLinearVelocity.m_floats)),
            _mm_mul_ps(_mm_loadu_ps(C.m_relpos2CrossNormal.m_floats),
                       _mm_loadu_ps(B.m_deltaAngularVelocity.m_floats))));
    const __m128 Masked = _mm_and_ps(Sum, Xyz);
    const __m128 Half = _mm_add_ps(Masked, _mm_movehl_ps(Masked, Masked));
    const btScalar Velocity = _mm_cvtss_f32(_mm_add_ss(Half, _mm_shuffle_ps(Half, Half, 1)));

    btScalar Delta = C.m_rhs - C.m_appliedImpulse * C.m_cfm - Velocity * C.m_jacDiagABInv;
    const btScalar Total = C.m_appliedImpulse + Delta;
    if (Total < C.m_lowerLimit)
    {
        Delta = C.m_lowerLimit - C.m_appliedImpulse;
        C.m_appliedImpulse = C.m_lowerLimit;
    }
    else if (bUpperLimit && Total > C.m_upperLimit)
    {
        Delta = C.m_upperLimit - C.m_appliedImpulse;
        C.m_appliedImpulse = C.m_upperLimit;
    }
    else
    {
        C.m_appliedImpulse = Total;
    }
    const __m128 D = _mm_set1_ps(Delta);
    if (A.m_originalBody)
    {
        const __m128 Linear =
            _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(C.m_contactNormal1.m_floats), _mm_loadu_ps(A.m_invMass.m_floats)),
                       _mm_mul_ps(D, _mm_loadu_ps(A.m_linearFactor.m_floats)));
        const __m128 Angular = _mm_mul_ps(_mm_loadu_ps(C.m_angularComponentA.m_floats),
                                          _mm_mul_ps(D, _mm_loadu_ps(A.m_angularFactor.m_floats)));
        _mm_storeu_ps(A.m_deltaLinearVelocity.m_floats,
                      _mm_add_ps(_mm_loadu_ps(A.m_deltaLinearVelocity.m_floats), _mm_and_ps(Linear, Xyz)));
        _mm_storeu_ps(A.m_deltaAngularVelocity.m_floats,
                      _mm_add_ps(_mm_loadu_ps(A.m_deltaAngularVelocity.m_floats), _mm_and_ps(Angular, Xyz)));
    }
    if (B.m_originalBody)
    {
        const __m128 Linear =
            _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(C.m_contactNormal2.m_floats), _mm_loadu_ps(B.m_invMass.m_floats)),
                       _mm_mul_ps(D, _mm_loadu_ps(B.m_linearFactor.m_floats)));
        const __m128 Angular = _mm_mul_ps(_mm_loadu_ps(C.m_angularComponentB.m_floats),
                                          _mm_mul_ps(D, _mm_loadu_ps(B.m_angularFactor.m_floats)));
        _mm_storeu_ps(B.m_deltaLinearVelocity.m_floats,
                      _mm_add_ps(_mm_loadu_ps(B.m_deltaLinearVelocity.m_floats), _mm_and_ps(Linear, Xyz)));
        _mm_storeu_ps(B.m_deltaAngularVelocity.m_floats,
                      _mm_add_ps(_mm_loadu_ps(B.m_deltaAngularVelocity.m_floats), _mm_and_ps(Angular, Xyz)));
    }
    return Delta * (btScalar(1) / C.m_jacDiagABInv);
}
} // namespace
#endif

FBulletJointSolver::FBulletJointSolver()
{
    UseOwnRowSolvers();
}

void FBulletJointSolver::UseOwnRowSolvers()
{
#if defined(__SSE2__)
    m_resolveSingleConstraintRowGeneric = &SolveRow<true>;
    m_resolveSingleConstraintRowLowerLimit = &SolveRow<false>;
#endif
}

void FBulletJointSolver::convertJoints(btTypedConstraint** Constraints, int Count, const btContactSolverInfo& Info)
{
    // Bullet picks its own row solvers again when it sees the solver mode change.
    UseOwnRowSolvers();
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
