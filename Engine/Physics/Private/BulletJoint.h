#pragma once

#include <btBulletDynamicsCommon.h>

#include <cstdint>

// What every ragdoll joint of one scene shares: the sub-step count (so a joint knows whether it was
// solved in the step before), the longest sub-step (for limits that engage before they are crossed)
// and the share of last step's impulses a joint starts from.
struct FBulletJointContext
{
    std::uint64_t Step = 0;
    float MaxStep = 1.f / 60.f; // s
    float WarmStart = 0.9f;
};

// A ragdoll joint: a ball joint whose frames (Bullet frames: metres, centre of mass) coincide, with
// limits on three angles of the child's frame relative to the parent's. The turn between the frames is
// split into a twist about the child's X and a swing, the shortest turn that carries the parent's X onto
// the child's; the angles are the twist and the Y and Z parts of the swing as a rotation vector, each by
// the right-hand rule (for small turns, the turns about X, Y and Z). The split has no blind spot short of
// a swing of 180 degrees. Equal limits lock an axis; with twist and side both locked the joint is a
// hinge about Z, held by rows of its own at any bend. Rows cost solver time only on locked axes and on
// axes at or about to reach a limit, and each row starts from most of its impulse of the step before
// (see FBulletJointSolver), so a chain of bodies holds together with few solver iterations.
class FBulletRagdollJoint final : public btTypedConstraint
{
public:
    static constexpr int UserType = 0x52424a54; // marks these joints for FBulletJointSolver

    // Lower and Upper in radians: twist, swing about Y, swing about Z; each within +-175 degrees.
    FBulletRagdollJoint(btRigidBody& Parent, btRigidBody& Child, const btTransform& FrameInParent,
                        const btTransform& FrameInChild, const btVector3& Lower, const btVector3& Upper,
                        const FBulletJointContext& Context);

    void getInfo1(btConstraintInfo1* Info) override;
    void getInfo2(btConstraintInfo2* Info) override;
    void setParam(int, btScalar, int) override {}
    btScalar getParam(int, int) const override { return 0.f; }

    // The three angles (radians: twist, swing Y, swing Z) of the turn Relative (child frame in the parent
    // frame), and the axes, in the parent frame, whose dot products with the relative angular velocity
    // (in the parent frame) are their rates.
    static btVector3 AnglesOf(const btQuaternion& Relative, btVector3 OutRateAxes[3]);

    // Called by the solver after getInfo1: fills this joint's rows (as many as getInfo1 gave) for the
    // solver bodies BodyA and BodyB, started from last step's impulses; and keeps the solved impulses.
    void FillRows(btSolverConstraint* Rows, int BodyA, int BodyB, btAlignedObjectArray<btSolverBody>& Bodies,
                  const btContactSolverInfo& Info, int Iterations);
    void WarmStart(btSolverConstraint* Rows, int Count, btAlignedObjectArray<btSolverBody>& Bodies);
    void StoreImpulses(const btSolverConstraint* Rows, int Count);

    // Where the solver takes this joint among the others of its group: lower first.
    std::uint64_t GetSolveKey() const { return SolveKey; }
    void SetSolveKey(std::uint64_t Key) { SolveKey = Key; }

private:
    // One row: the Jacobian parts of both bodies, the velocity it aims at and its impulse bounds.
    struct FRow
    {
        btVector3 Linear1, Angular1, Linear2, Angular2;
        btScalar Target, Lower, Upper;
    };
    void Prepare();
    int BuildRows(FRow* Out, btScalar Fps, btScalar Erp) const;
    void ResetImpulses();

    btTransform FrameA; // in the parent's Bullet frame
    btTransform FrameB; // in the child's Bullet frame
    btQuaternion RotationA;
    btQuaternion RotationB;
    btVector3 Lower;
    btVector3 Upper;
    const FBulletJointContext* Context;

    // Set by getInfo1 for getInfo2 (the bodies do not move in between).
    btVector3 PivotA;
    btVector3 PivotB;
    btVector3 Angles;
    btVector3 RateAxes[3];
    std::int8_t Limit[3] = {0, 0, 0};          // 0 free, 1 at the lower limit, 2 at the upper, 3 locked
    std::int8_t Slots[6] = {0, 1, 2, 3, 4, 5}; // row -> impulse slot (0..2 linear, 3..5 angular)
    std::int8_t Rows = 3;
    bool bHinge = false;

    // Impulses of the last solved step, per slot, with the limit each angular one belonged to.
    btScalar Impulses[6] = {0, 0, 0, 0, 0, 0};
    std::int8_t ImpulseLimit[3] = {0, 0, 0};
    std::uint64_t SolvedStep = 0;
    std::uint64_t SolveKey = 0;
};
