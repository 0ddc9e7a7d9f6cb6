#include "BulletJoint.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr btScalar MaxAngle = 175.f * SIMD_PI / 180.f; // the split breaks down at a swing of 180 degrees
constexpr btScalar LimitReach = 0.02f;                 // rad: a limit row starts this close to the limit
constexpr btScalar LockedRange = 1e-4f;                // rad: a narrower range locks the axis
} // namespace

FBulletRagdollJoint::FBulletRagdollJoint(btRigidBody& Parent, btRigidBody& Child, const btTransform& FrameInParent,
                                         const btTransform& FrameInChild, const btVector3& InLower,
                                         const btVector3& InUpper, const FBulletJointContext& InContext)
    : btTypedConstraint(D6_CONSTRAINT_TYPE, Parent, Child), FrameA(FrameInParent), FrameB(FrameInChild),
      RotationA(FrameInParent.getRotation()), RotationB(FrameInChild.getRotation()), Lower(InLower), Upper(InUpper),
      Context(&InContext)
{
    setUserConstraintType(UserType);
    for (int I = 0; I < 3; ++I)
    {
        Lower[I] = std::clamp(Lower[I], -MaxAngle, MaxAngle);
        Upper[I] = std::clamp(Upper[I], -MaxAngle, MaxAngle);
        if (Upper[I] < Lower[I])
        {
            std::swap(Lower[I], Upper[I]);
        }
    }
    // Twist and side both locked: a hinge about Z. Its own rows keep the Z axes together however far
    // it bends; locked axes of the swing would lose their way near a half turn.
    bHinge = Upper[0] - Lower[0] < LockedRange && Upper[1] - Lower[1] < LockedRange;
    if (bHinge)
    {
        Lower[0] = Upper[0] = Lower[1] = Upper[1] = 0.f;
    }
}

btVector3 FBulletRagdollJoint::AnglesOf(const btQuaternion& Relative, btVector3 OutRateAxes[3])
{
    // With q = (w, x, y, z), w >= 0: the twist is 2 atan2(x, w); the swing's rotation vector is
    // phi * Rot(twist / 2) * (y, z) / |(y, z)| in the YZ plane, phi = 2 atan2(|(y, z)|, |(w, x)|).
    // Rates follow from q' = (0, omega) q / 2, each quantity kept as its gradient in omega.
    btScalar W = Relative.w(), X = Relative.x(), Y = Relative.y(), Z = Relative.z();
    if (W < 0.f)
    {
        W = -W;
        X = -X;
        Y = -Y;
        Z = -Z;
    }
    const btVector3 GW = btVector3(X, Y, Z) * -0.5f;
    const btVector3 GX = btVector3(W, Z, -Y) * 0.5f;
    const btVector3 GY = btVector3(-Z, W, X) * 0.5f;
    const btVector3 GZ = btVector3(Y, -X, W) * 0.5f;

    const btScalar R2 = std::max(W * W + X * X, btScalar(1e-12));
    const btScalar R = std::sqrt(R2);
    const btScalar Twist = 2.f * btAtan2(X, W);
    const btVector3 GTwist = (GX * W - GW * X) * (2.f / R2);
    const btScalar C = W / R; // cos and sin of half the twist
    const btScalar S = X / R;

    const btScalar Rho = std::sqrt(Y * Y + Z * Z);
    btScalar SwingY, SwingZ;
    btVector3 GSwingY, GSwingZ;
    if (Rho < 1e-5f)
    {
        // Hardly any swing: the rotation vector is (2 / r) Rot(twist / 2) (y, z).
        const btScalar K = 2.f / R;
        SwingY = K * (C * Y - S * Z);
        SwingZ = K * (S * Y + C * Z);
        GSwingY = (GY * C - GZ * S) * K;
        GSwingZ = (GY * S + GZ * C) * K;
    }
    else
    {
        const btScalar Phi = 2.f * btAtan2(Rho, R);
        const btVector3 GR = (GW * W + GX * X) / R;
        const btVector3 GRho = (GY * Y + GZ * Z) / Rho;
        const btVector3 GPhi = (GRho * R - GR * Rho) * (2.f / (R2 + Rho * Rho));
        const btScalar TY = Y / Rho;
        const btScalar TZ = Z / Rho;
        const btVector3 GTY = (GY - GRho * TY) / Rho;
        const btVector3 GTZ = (GZ - GRho * TZ) / Rho;
        const btScalar MY = C * TY - S * TZ;
        const btScalar MZ = S * TY + C * TZ;
        // Turning (TY, TZ) by half the twist: d/dt adds half the twist rate times the turned-by-90 vector.
        const btVector3 GMY = (GTY * C - GTZ * S) - GTwist * (0.5f * MZ);
        const btVector3 GMZ = (GTY * S + GTZ * C) + GTwist * (0.5f * MY);
        SwingY = Phi * MY;
        SwingZ = Phi * MZ;
        GSwingY = GPhi * MY + GMY * Phi;
        GSwingZ = GPhi * MZ + GMZ * Phi;
    }
    OutRateAxes[0] = GTwist;
    OutRateAxes[1] = GSwingY;
    OutRateAxes[2] = GSwingZ;
    return btVector3(Twist, SwingY, SwingZ);
}

namespace
{
// The angle, or the angle a full turn away, that lies nearest to the range: an angle that went round
// past one limit is seen past that limit, not past the other.
btScalar NearestToRange(btScalar Angle, btScalar Lower, btScalar Upper)
{
    auto Outside = [&](btScalar A) { return A < Lower ? Lower - A : (A > Upper ? A - Upper : btScalar(0)); };
    btScalar Best = Angle;
    for (const btScalar Turn : {btScalar(-SIMD_2_PI), btScalar(SIMD_2_PI)})
    {
        if (Outside(Angle + Turn) < Outside(Best))
        {
            Best = Angle + Turn;
        }
    }
    return Best;
}
} // namespace

void FBulletRagdollJoint::Prepare()
{
    const btTransform& TA = m_rbA.getCenterOfMassTransform();
    const btTransform& TB = m_rbB.getCenterOfMassTransform();
    PivotA = TA * FrameA.getOrigin();
    PivotB = TB * FrameB.getOrigin();
    if (bHinge)
    {
        // The child's Z held on the parent's (both parts of the turn between them, as a rotation
        // vector, across the parent's X and Y), and the bend about it.
        const btMatrix3x3 A = TA.getBasis() * FrameA.getBasis();
        const btMatrix3x3 B = TB.getBasis() * FrameB.getBasis();
        const btVector3 XA = A.getColumn(0), YA = A.getColumn(1), ZA = A.getColumn(2);
        const btVector3 XB = B.getColumn(0), ZB = B.getColumn(2);
        const btVector3 Cross = ZA.cross(ZB);
        const btScalar Sin = Cross.length();
        const btScalar Cos = ZA.dot(ZB);
        btVector3 Turn = Cross;
        if (Sin > 1e-6f)
        {
            Turn = Cross * (btAtan2(Sin, Cos) / Sin);
        }
        else if (Cos < 0.f)
        {
            Turn = XA * SIMD_PI; // upside down: any way round
        }
        Angles = btVector3(Turn.dot(XA), Turn.dot(YA), btAtan2(XA.cross(XB).dot(ZA), XA.dot(XB)));
        RateAxes[0] = XA;
        RateAxes[1] = YA;
        RateAxes[2] = ZA;
    }
    else
    {
        const btQuaternion A = TA.getRotation() * RotationA;
        const btQuaternion B = TB.getRotation() * RotationB;
        Angles = AnglesOf(A.inverse() * B, RateAxes);
        // The rate axes into world space.
        const btMatrix3x3 Basis(A);
        for (btVector3& Axis : RateAxes)
        {
            Axis = Basis * Axis;
        }
        Angles[0] = NearestToRange(Angles[0], Lower[0], Upper[0]);
    }
    if (bHinge)
    {
        Angles[2] = NearestToRange(Angles[2], Lower[2], Upper[2]);
    }
    const btVector3 W = m_rbB.getAngularVelocity() - m_rbA.getAngularVelocity();
    Rows = 3;
    for (int I = 0; I < 3; ++I)
    {
        Limit[I] = 0;
        if (Upper[I] - Lower[I] < LockedRange)
        {
            Limit[I] = 3;
        }
        else
        {
            // Near enough to reach the limit within a step at the current rate.
            const btScalar Reach = LimitReach + std::fabs(RateAxes[I].dot(W)) * Context->MaxStep;
            const btScalar ToLower = Angles[I] - Lower[I];
            const btScalar ToUpper = Upper[I] - Angles[I];
            if (std::min(ToLower, ToUpper) < Reach)
            {
                Limit[I] = ToLower < ToUpper ? 1 : 2;
            }
        }
        if (Limit[I] != 0)
        {
            Slots[Rows++] = static_cast<std::int8_t>(3 + I);
        }
    }
}

void FBulletRagdollJoint::getInfo1(btConstraintInfo1* Info)
{
    Prepare();
    Info->m_numConstraintRows = Rows;
    Info->nub = 3;
}

int FBulletRagdollJoint::BuildRows(FRow* Out, btScalar Fps, btScalar Erp) const
{
    const btScalar K = Fps * Erp;
    const btVector3 RA = PivotA - m_rbA.getCenterOfMassPosition();
    const btVector3 RB = PivotB - m_rbB.getCenterOfMassPosition();
    // The pivots: the parent's pivot moves toward the child's along each world axis.
    for (int I = 0; I < 3; ++I)
    {
        FRow& Row = Out[I];
        btVector3 Axis(0, 0, 0);
        Axis[I] = 1.f;
        Row.Linear1 = Axis;
        Row.Angular1 = RA.cross(Axis);
        Row.Linear2 = -Axis;
        Row.Angular2 = -RB.cross(Axis);
        Row.Target = K * (PivotB[I] - PivotA[I]);
        Row.Lower = -SIMD_INFINITY;
        Row.Upper = SIMD_INFINITY;
    }
    // The angles: a row's velocity is the angle's rate; a limit row may only push away from its limit,
    // and one not reached yet lets the angle close the gap within this step.
    for (int R = 3; R < Rows; ++R)
    {
        FRow& Row = Out[R];
        const int I = Slots[R] - 3;
        Row.Linear1 = btVector3(0, 0, 0);
        Row.Linear2 = btVector3(0, 0, 0);
        Row.Angular1 = -RateAxes[I];
        Row.Angular2 = RateAxes[I];
        Row.Lower = -SIMD_INFINITY;
        Row.Upper = SIMD_INFINITY;
        switch (Limit[I])
        {
        case 1:
        {
            const btScalar Gap = Angles[I] - Lower[I];
            Row.Target = Gap < 0.f ? -K * Gap : -Gap * Fps;
            Row.Lower = 0.f;
            break;
        }
        case 2:
        {
            const btScalar Gap = Upper[I] - Angles[I];
            Row.Target = Gap < 0.f ? K * Gap : Gap * Fps;
            Row.Upper = 0.f;
            break;
        }
        default:
            Row.Target = K * (Lower[I] - Angles[I]);
            break;
        }
    }
    return Rows;
}

void FBulletRagdollJoint::getInfo2(btConstraintInfo2* Info)
{
    FRow Built[6];
    const int Count = BuildRows(Built, Info->fps, Info->erp);
    const int Skip = Info->rowskip;
    for (int R = 0; R < Count; ++R)
    {
        const FRow& Row = Built[R];
        for (int C = 0; C < 3; ++C)
        {
            Info->m_J1linearAxis[R * Skip + C] = Row.Linear1[C];
            Info->m_J1angularAxis[R * Skip + C] = Row.Angular1[C];
            Info->m_J2linearAxis[R * Skip + C] = Row.Linear2[C];
            Info->m_J2angularAxis[R * Skip + C] = Row.Angular2[C];
        }
        Info->m_constraintError[R * Skip] = Row.Target;
        Info->m_lowerLimit[R * Skip] = Row.Lower;
        Info->m_upperLimit[R * Skip] = Row.Upper;
    }
}

void FBulletRagdollJoint::FillRows(btSolverConstraint* Out, int BodyA, int BodyB,
                                   btAlignedObjectArray<btSolverBody>& Bodies, const btContactSolverInfo& Info,
                                   int Iterations)
{
    FRow Built[6];
    const int Count = BuildRows(Built, btScalar(1) / Info.m_timeStep, Info.m_erp);
    const btSolverBody& SA = Bodies[BodyA];
    const btSolverBody& SB = Bodies[BodyB];
    const btScalar MassA = m_rbA.getInvMass();
    const btScalar MassB = m_rbB.getInvMass();
    const btMatrix3x3& InertiaA = m_rbA.getInvInertiaTensorWorld();
    const btMatrix3x3& InertiaB = m_rbB.getInvInertiaTensorWorld();
    // Velocities with this step's forces already in, as the solver sees them.
    const btVector3 VA =
        m_rbA.getLinearVelocity() + (SA.m_originalBody ? SA.m_externalForceImpulse : btVector3(0, 0, 0));
    const btVector3 WA =
        m_rbA.getAngularVelocity() + (SA.m_originalBody ? SA.m_externalTorqueImpulse : btVector3(0, 0, 0));
    const btVector3 VB =
        m_rbB.getLinearVelocity() + (SB.m_originalBody ? SB.m_externalForceImpulse : btVector3(0, 0, 0));
    const btVector3 WB =
        m_rbB.getAngularVelocity() + (SB.m_originalBody ? SB.m_externalTorqueImpulse : btVector3(0, 0, 0));
    const btScalar Limit = getBreakingImpulseThreshold();
    for (int R = 0; R < Count; ++R)
    {
        const FRow& Row = Built[R];
        btSolverConstraint& C = Out[R];
        C.m_contactNormal1 = Row.Linear1;
        C.m_relpos1CrossNormal = Row.Angular1;
        C.m_contactNormal2 = Row.Linear2;
        C.m_relpos2CrossNormal = Row.Angular2;
        const btVector3 IA = InertiaA * Row.Angular1;
        const btVector3 IB = InertiaB * Row.Angular2;
        C.m_angularComponentA = IA * m_rbA.getAngularFactor();
        C.m_angularComponentB = IB * m_rbB.getAngularFactor();
        const btScalar Sum =
            MassA * Row.Linear1.length2() + IA.dot(Row.Angular1) + MassB * Row.Linear2.length2() + IB.dot(Row.Angular2);
        C.m_jacDiagABInv = std::fabs(Sum) > SIMD_EPSILON ? btScalar(1) / Sum : btScalar(0);
        const btScalar Velocity =
            Row.Linear1.dot(VA) + Row.Angular1.dot(WA) + Row.Linear2.dot(VB) + Row.Angular2.dot(WB);
        C.m_rhs = (Row.Target - Velocity * Info.m_damping) * C.m_jacDiagABInv;
        C.m_rhsPenetration = 0.f;
        C.m_cfm = Info.m_globalCfm;
        C.m_lowerLimit = std::max(Row.Lower, -Limit);
        C.m_upperLimit = std::min(Row.Upper, Limit);
        C.m_appliedImpulse = 0.f;
        C.m_appliedPushImpulse = 0.f;
        C.m_friction = 0.f;
        C.m_originalContactPoint = this;
        C.m_overrideNumSolverIterations = Iterations;
        C.m_frictionIndex = 0;
        C.m_solverBodyIdA = BodyA;
        C.m_solverBodyIdB = BodyB;
    }
    WarmStart(Out, Count, Bodies);
}

void FBulletRagdollJoint::WarmStart(btSolverConstraint* RowData, int Count, btAlignedObjectArray<btSolverBody>& Bodies)
{
    if (Count != Rows)
    {
        return;
    }
    const bool bSolvedLastStep = SolvedStep + 1 == Context->Step;
    for (int R = 0; R < Count; ++R)
    {
        const int Slot = Slots[R];
        btScalar Impulse = 0.f;
        if (bSolvedLastStep && (Slot < 3 || ImpulseLimit[Slot - 3] == Limit[Slot - 3]))
        {
            Impulse = Impulses[Slot] * Context->WarmStart;
        }
        btSolverConstraint& Row = RowData[R];
        Impulse = std::clamp(Impulse, Row.m_lowerLimit, Row.m_upperLimit);
        Row.m_appliedImpulse = Impulse;
        if (Impulse != 0.f)
        {
            btSolverBody& A = Bodies[Row.m_solverBodyIdA];
            btSolverBody& B = Bodies[Row.m_solverBodyIdB];
            A.internalApplyImpulse(Row.m_contactNormal1 * A.internalGetInvMass(), Row.m_angularComponentA, Impulse);
            B.internalApplyImpulse(Row.m_contactNormal2 * B.internalGetInvMass(), Row.m_angularComponentB, Impulse);
        }
    }
}

void FBulletRagdollJoint::StoreImpulses(const btSolverConstraint* RowData, int Count)
{
    if (Count != Rows)
    {
        ResetImpulses();
        return;
    }
    SolvedStep = Context->Step;
    for (int I = 3; I < 6; ++I)
    {
        Impulses[I] = 0.f;
        ImpulseLimit[I - 3] = 0;
    }
    for (int R = 0; R < Count; ++R)
    {
        const int Slot = Slots[R];
        Impulses[Slot] = RowData[R].m_appliedImpulse;
        if (Slot >= 3)
        {
            ImpulseLimit[Slot - 3] = Limit[Slot - 3];
        }
    }
}

void FBulletRagdollJoint::ResetImpulses()
{
    for (btScalar& I : Impulses)
    {
        I = 0.f;
    }
    for (std::int8_t& L : ImpulseLimit)
    {
        L = 0;
    }
    SolvedStep = 0;
}
