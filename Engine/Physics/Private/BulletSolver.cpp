/*
 * Solves groups of joint, contact and friction rows with Bullet's sequential impulse method, using
 * an SSE2 row solver where the build has it. solveGroup hands sorted copies of its lists to the
 * base class, which calls back into convertJoints for the joint rows, solveSingleIteration for the
 * passes and solveGroupCacheFriendlyFinish at the end. These steps share the base class's pools:
 * rows refer to solver bodies by index, and velocity changes gather in those bodies. Ragdoll
 * joints fill their own rows and take the solved impulses back before the pools are emptied.
 */
#include "BulletSolver.h"

#include "BulletJoint.h"
#include "BulletWorld.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace
{
// Adds a row's impulse change D to one body's velocity changes along the row's linear and
// angular directions (the fourth lane is masked off by Xyz). With bUnitFactors every body's linear
// and angular factors are 1, and D times a factor is D itself.
template <bool bUnitFactors>
inline void ApplyRowImpulse(btSolverBody& Body, const btVector3& Normal, const btVector3& AngularComponent, __m128 D,
                            __m128 Xyz)
{
    // A factor scales the impulse per axis: a linear factor of (1, 0, 1) leaves the body's y
    // velocity alone.
    const __m128 LinearD = bUnitFactors ? D : _mm_mul_ps(D, _mm_loadu_ps(Body.m_linearFactor.m_floats));
    const __m128 AngularD = bUnitFactors ? D : _mm_mul_ps(D, _mm_loadu_ps(Body.m_angularFactor.m_floats));
    // Only the linear part needs the inverse mass here, as the angular component already has the
    // inverse inertia in it.
    const __m128 Linear =
        _mm_mul_ps(_mm_mul_ps(_mm_loadu_ps(Normal.m_floats), _mm_loadu_ps(Body.m_invMass.m_floats)), LinearD);
    const __m128 Angular = _mm_mul_ps(_mm_loadu_ps(AngularComponent.m_floats), AngularD);
    _mm_storeu_ps(Body.m_deltaLinearVelocity.m_floats,
                  _mm_add_ps(_mm_loadu_ps(Body.m_deltaLinearVelocity.m_floats), _mm_and_ps(Linear, Xyz)));
    _mm_storeu_ps(Body.m_deltaAngularVelocity.m_floats,
                  _mm_add_ps(_mm_loadu_ps(Body.m_deltaAngularVelocity.m_floats), _mm_and_ps(Angular, Xyz)));
}

// One row of the projected Gauss-Seidel solve: the impulse change that brings the row's velocity to
// its target, clamped so the accumulated impulse stays within the row's bounds, applied to both
// bodies' velocity changes. Returns the change in the row's velocity, for the residual.
template <bool bUpperLimit, bool bUnitFactors = false>
btScalar SolveRow(btSolverBody& A, btSolverBody& B, const btSolverConstraint& C)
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
    // With Masked = (x, y, z, 0), Half starts (x + z, y), and adding its second lane gives x + y +
    // z. Without the mask the fourth lanes would join the sum.
    const __m128 Masked = _mm_and_ps(Sum, Xyz);
    const __m128 Half = _mm_add_ps(Masked, _mm_movehl_ps(Masked, Masked));
    const btScalar Velocity = _mm_cvtss_f32(_mm_add_ss(Half, _mm_shuffle_ps(Half, Half, 1)));

    // m_rhs already accounts for the velocity at the start of the solve, so only the changes made
    // since are subtracted, turned into an impulse by m_jacDiagABInv. The m_cfm term softens the
    // row in proportion to the impulse it carries.
    btScalar Delta = C.m_rhs - C.m_appliedImpulse * C.m_cfm - Velocity * C.m_jacDiagABInv;
    const btScalar Total = C.m_appliedImpulse + Delta;
    // The bounds hold for the running total, so a row can take back impulse it gave earlier. With
    // 2 accumulated, a lower limit of 0 and a Delta of -3, Total is -1; Delta becomes -2 and the
    // stored impulse 0. Bullet declares m_appliedImpulse mutable, hence the writes through a const
    // row.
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
    // A solver body without an original body stands for something fixed, so its velocity changes
    // must stay zero.
    if (A.m_originalBody)
    {
        ApplyRowImpulse<bUnitFactors>(A, C.m_contactNormal1, C.m_angularComponentA, D, Xyz);
    }
    if (B.m_originalBody)
    {
        ApplyRowImpulse<bUnitFactors>(B, C.m_contactNormal2, C.m_angularComponentB, D, Xyz);
    }
    // Dividing by m_jacDiagABInv turns the impulse change back into a velocity: a Delta of 0.5
    // with an m_jacDiagABInv of 2 gives 0.25.
    return Delta * (btScalar(1) / C.m_jacDiagABInv);
}
} // namespace
#endif

FBulletJointSolver::FBulletJointSolver()
{
    UseOwnRowSolvers();
}

// Each row sees the velocities left by the rows before it, so the result depends on row order.
// Sorting copies fixes that order and leaves the caller's arrays as they were.
btScalar FBulletJointSolver::solveGroup(btCollisionObject** Bodies, int BodyCount, btPersistentManifold** Manifolds,
                                        int ManifoldCount, btTypedConstraint** Constraints, int ConstraintCount,
                                        const btContactSolverInfo& Info, btIDebugDraw* Draw, btDispatcher* Dispatcher)
{
    // The collision pass left each manifold's place in the sorted list as its dispatcher index.
    SortedManifolds.assign(Manifolds, Manifolds + ManifoldCount);
    const auto ManifoldBefore = [](const btPersistentManifold* A, const btPersistentManifold* B)
    { return A->m_index1a < B->m_index1a; };
    if (!std::is_sorted(SortedManifolds.begin(), SortedManifolds.end(), ManifoldBefore))
    {
        std::sort(SortedManifolds.begin(), SortedManifolds.end(), ManifoldBefore);
    }
    SortedConstraints.assign(Constraints, Constraints + ConstraintCount);
    // Other constraints get the largest 64-bit key, which puts them last, and the stable sort
    // keeps them in the order given. The cast is valid only while no other kind of constraint
    // carries FBulletRagdollJoint::UserType.
    const auto KeyOf = [](const btTypedConstraint* C)
    {
        return C->getUserConstraintType() == FBulletRagdollJoint::UserType
                   ? static_cast<const FBulletRagdollJoint*>(C)->GetSolveKey()
                   : ~std::uint64_t{0};
    };
    const auto Before = [&KeyOf](const btTypedConstraint* A, const btTypedConstraint* B)
    { return KeyOf(A) < KeyOf(B); };
    if (!std::is_sorted(SortedConstraints.begin(), SortedConstraints.end(), Before))
    {
        std::stable_sort(SortedConstraints.begin(), SortedConstraints.end(), Before);
    }
    return btSequentialImpulseConstraintSolver::solveGroup(Bodies, BodyCount, SortedManifolds.data(), ManifoldCount,
                                                           SortedConstraints.data(), ConstraintCount, Info, Draw,
                                                           Dispatcher);
}

void FBulletJointSolver::UseOwnRowSolvers()
{
#if defined(__SSE2__)
    // Bullet's own pass calls rows through these pointers and may meet bodies with restricted
    // factors, so bUnitFactors stays false. The lower-limit version ignores m_upperLimit.
    m_resolveSingleConstraintRowGeneric = &SolveRow<true>;
    m_resolveSingleConstraintRowLowerLimit = &SolveRow<false>;
#endif
}

void FBulletJointSolver::convertJoints(btTypedConstraint** Constraints, int Count, const btContactSolverInfo& Info)
{
    // Bullet picks its own row solvers again when it sees the solver mode change.
    UseOwnRowSolvers();
    m_tmpConstraintSizesPool.resizeNoInitialize(Count);
    int Total = 0;
    for (int I = 0; I < Count; ++I)
    {
        btTypedConstraint* Constraint = Constraints[I];
        Constraint->buildJacobian();
        Constraint->internalSetAppliedImpulse(0.f);
        // Bullet's finish step adds to the feedback, so what the step before left there has to be
        // cleared.
        if (btJointFeedback* Feedback = Constraint->getJointFeedback())
        {
            Feedback->m_appliedForceBodyA.setZero();
            Feedback->m_appliedTorqueBodyA.setZero();
            Feedback->m_appliedForceBodyB.setZero();
            Feedback->m_appliedTorqueBodyB.setZero();
        }
        btTypedConstraint::btConstraintInfo1& Sizes = m_tmpConstraintSizesPool[I];
        if (Constraint->isEnabled())
        {
            Constraint->getInfo1(&Sizes);
        }
        else
        {
            Sizes.m_numConstraintRows = 0;
            Sizes.nub = 0;
        }
        Total += Sizes.m_numConstraintRows;
    }
    // Sized once before any row is written, because Rows points into this pool and growing it
    // could move it. The entries are not initialised: whoever fills a row must set every field the
    // solver reads.
    m_tmpSolverNonContactConstraintPool.resizeNoInitialize(Total);
    // Rows lie in the pool constraint after constraint, as many as each reported. Ragdoll joints fill
    // theirs directly; any other constraint goes through Bullet's own set-up.
    int Row = 0;
    for (int I = 0; I < Count; ++I)
    {
        const btTypedConstraint::btConstraintInfo1& Sizes = m_tmpConstraintSizesPool[I];
        if (Sizes.m_numConstraintRows > 0)
        {
            btTypedConstraint* Constraint = Constraints[I];
            // A lookup may add a solver body and move the pool's storage, so both are done before
            // FillRows gets the pool, and rows keep indices.
            const int BodyA = getOrInitSolverBody(Constraint->getRigidBodyA(), Info.m_timeStep);
            const int BodyB = getOrInitSolverBody(Constraint->getRigidBodyB(), Info.m_timeStep);
            btSolverConstraint* Rows = &m_tmpSolverNonContactConstraintPool[Row];
            if (Constraint->getUserConstraintType() == FBulletRagdollJoint::UserType)
            {
                // A joint's own count wins only when it is positive. The largest count raises the
                // number of iterations for the group, while SolveOwnPass stops each row at its
                // own.
                const int Iterations = Constraint->getOverrideNumSolverIterations() > 0
                                           ? Constraint->getOverrideNumSolverIterations()
                                           : Info.m_numIterations;
                m_maxOverrideNumSolverIterations = std::max(m_maxOverrideNumSolverIterations, Iterations);
                static_cast<FBulletRagdollJoint*>(Constraint)
                    ->FillRows(Rows, BodyA, BodyB, m_tmpSolverBodyPool, Info, Iterations);
            }
            else
            {
                convertJoint(Rows, Constraint, Sizes, BodyA, BodyB, Info);
            }
        }
        // With sizes 6, 0 and 3 the pool has 9 rows and the constraints start at rows 0, 6 and 6.
        Row += Sizes.m_numConstraintRows;
    }
}

#if defined(__SSE2__)
template <bool bUnitFactors> btScalar FBulletJointSolver::SolveOwnPass(int Iteration, const btContactSolverInfo& Info)
{
    btScalar Residual = 0.f;
    for (int J = 0; J < m_tmpSolverNonContactConstraintPool.size(); ++J)
    {
        const btSolverConstraint& Row = m_tmpSolverNonContactConstraintPool[m_orderNonContactConstraintPool[J]];
        // With 15 iterations for a joint and 10 in Info, its rows run in iterations 0 to 14,
        // contacts and friction in 0 to 9.
        if (Iteration < Row.m_overrideNumSolverIterations)
        {
            const btScalar R = SolveRow<true, bUnitFactors>(m_tmpSolverBodyPool[Row.m_solverBodyIdA],
                                                            m_tmpSolverBodyPool[Row.m_solverBodyIdB], Row);
            // The residual is the largest squared velocity change in the pass; Bullet can stop
            // early when it is small enough.
            Residual = std::max(Residual, R * R);
        }
    }
    if (Iteration < Info.m_numIterations)
    {
        for (int J = 0; J < m_tmpSolverContactConstraintPool.size(); ++J)
        {
            const btSolverConstraint& Row = m_tmpSolverContactConstraintPool[m_orderTmpConstraintPool[J]];
            const btScalar R = SolveRow<false, bUnitFactors>(m_tmpSolverBodyPool[Row.m_solverBodyIdA],
                                                             m_tmpSolverBodyPool[Row.m_solverBodyIdB], Row);
            Residual = std::max(Residual, R * R);
        }
        for (int J = 0; J < m_tmpSolverContactFrictionConstraintPool.size(); ++J)
        {
            btSolverConstraint& Row = m_tmpSolverContactFrictionConstraintPool[m_orderFrictionConstraintPool[J]];
            // Friction follows the contact loop so that its bounds use the normal impulse just
            // solved. With m_friction 0.5 and a normal impulse of 4 they are -2 and 2, set again
            // in each iteration because that impulse keeps changing. Without a normal impulse the
            // row is skipped.
            const btScalar Normal = m_tmpSolverContactConstraintPool[Row.m_frictionIndex].m_appliedImpulse;
            if (Normal > 0.f)
            {
                Row.m_lowerLimit = -(Row.m_friction * Normal);
                Row.m_upperLimit = Row.m_friction * Normal;
                const btScalar R = SolveRow<true, bUnitFactors>(m_tmpSolverBodyPool[Row.m_solverBodyIdA],
                                                                m_tmpSolverBodyPool[Row.m_solverBodyIdB], Row);
                Residual = std::max(Residual, R * R);
            }
        }
    }
    return Residual;
}
#endif

btScalar FBulletJointSolver::solveSingleIteration(int Iteration, btCollisionObject** Bodies, int BodyCount,
                                                  btPersistentManifold** Manifolds, int ManifoldCount,
                                                  btTypedConstraint** Constraints, int ConstraintCount,
                                                  const btContactSolverInfo& Info, btIDebugDraw* Draw)
{
#if defined(__SSE2__)
    // The pass Bullet makes, in the same order (joint rows, then contacts, then friction bounded by
    // each contact's impulse), without its per-constraint calls that ragdoll joints do not use.
    bool bOwnPass =
        !(Info.m_solverMode & (SOLVER_RANDMIZE_ORDER | SOLVER_INTERLEAVE_CONTACT_AND_FRICTION_CONSTRAINTS)) &&
        m_tmpSolverContactRollingFrictionConstraintPool.size() == 0;
    // SolveOwnPass calls no constraint's own solve function, so one constraint of another type
    // sends the whole group to Bullet's pass. A group with contacts and no constraints can still
    // take the own pass.
    for (int I = 0; I < ConstraintCount && bOwnPass; ++I)
    {
        bOwnPass = Constraints[I]->getUserConstraintType() == FBulletRagdollJoint::UserType;
    }
    if (bOwnPass)
    {
        if (Iteration == 0)
        {
            // Bodies whose motion no factor restricts (all of them, unless game code sets factors).
            const auto IsOne = [](const btVector3& V) { return V.x() == 1.f && V.y() == 1.f && V.z() == 1.f; };
            // Found at iteration 0 and reused by the group's later iterations, so factors must not
            // change during a solve. Bodies without an original body are passed over, since
            // SolveRow applies no impulse to them.
            bGroupUnitFactors = true;
            for (int I = 0; I < m_tmpSolverBodyPool.size() && bGroupUnitFactors; ++I)
            {
                const btSolverBody& Body = m_tmpSolverBodyPool[I];
                bGroupUnitFactors = !Body.m_originalBody || (IsOne(Body.m_linearFactor) && IsOne(Body.m_angularFactor));
            }
        }
        return bGroupUnitFactors ? SolveOwnPass<true>(Iteration, Info) : SolveOwnPass<false>(Iteration, Info);
    }
#endif
    return btSequentialImpulseConstraintSolver::solveSingleIteration(
        Iteration, Bodies, BodyCount, Manifolds, ManifoldCount, Constraints, ConstraintCount, Info, Draw);
}

btScalar FBulletJointSolver::solveGroupCacheFriendlyFinish(btCollisionObject** Bodies, int Count,
                                                           const btContactSolverInfo& Info)
{
    // Each row names its constraint; a constraint's rows are one run.
    const int Total = m_tmpSolverNonContactConstraintPool.size();
    for (int Row = 0; Row < Total;)
    {
        // For joint rows this field holds the constraint and not a contact point, so FillRows has
        // to set it too.
        void* Owner = m_tmpSolverNonContactConstraintPool[Row].m_originalContactPoint;
        int End = Row + 1;
        while (End < Total && m_tmpSolverNonContactConstraintPool[End].m_originalContactPoint == Owner)
        {
            ++End;
        }
        auto* Constraint = static_cast<btTypedConstraint*>(Owner);
        if (Constraint && Constraint->getUserConstraintType() == FBulletRagdollJoint::UserType)
        {
            // This must come before the base class's finish, which empties the row pools. A joint
            // with rows 6, 7 and 8 gets row 6 and a count of 3.
            static_cast<FBulletRagdollJoint*>(Constraint)
                ->StoreImpulses(&m_tmpSolverNonContactConstraintPool[Row], End - Row);
        }
        Row = End;
    }
    return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlyFinish(Bodies, Count, Info);
}
