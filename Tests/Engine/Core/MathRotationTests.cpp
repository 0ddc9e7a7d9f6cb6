/*
 * Checks that rotators, quaternions and matrices describe the same turns and convert into one
 * another without changing the orientation. Hand-worked vectors first fix the axis and sign
 * conventions, and later tests compare one representation with another over a shared, read-only
 * set of sample rotators. The order of multiplication differs by type: a quaternion product
 * applies its right operand first, a matrix product its left. Results are mostly compared by what
 * they do to vectors or as quaternions, because different angles can name the same orientation.
 */
#include "MathTestUtil.h"

#include "Core/Matrix.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Transform.h"

#include <gtest/gtest.h>

namespace
{
// Same orientation: the quaternions match up to sign.
::testing::AssertionResult SameOrientation(const FRotator& A, const FRotator& B, double Tol = 1e-6)
{
    // Comparing angles directly would reject equal orientations: pitch 180 with roll 180 is the
    // same turn as yaw 180.
    if (A.Quaternion().Equals(B.Quaternion(), Tol))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << A.Pitch << ", " << A.Yaw << ", " << A.Roll << ") vs (" << B.Pitch
                                         << ", " << B.Yaw << ", " << B.Roll << ")";
}

// Angles are in the order pitch, yaw, roll. The set mixes plain turns, pitches one degree short of
// the poles, and wound angles such as 360 and -720. Pitches of exactly 90 have their own test
// below.
const FRotator SampleRotators[] = {{0, 0, 0},     {10, 20, 30},   {-45, 135, -60}, {30, -170, 170},
                                   {89, 10, -20}, {-89, 200, 45}, {0, 360, 0},     {5, -720, 400}};
} // namespace

TEST(MathRotation, KnownTurnsOfTheEngineFrame)
{
    struct FCase
    {
        FRotator R;
        FVector In, Out;
    };
    // This is both the sine and the cosine of 45 degrees. It serves the 45-degree cases and also
    // the quaternions for 90-degree turns, which store the half angle.
    const double H = std::sqrt(0.5);
    // The last two rows fix the order of the three turns. For (45, 90, 0), forward pitches up to
    // (H, 0, H) and the yaw then carries its X part onto Y, giving (0, H, H). For (0, 90, 90),
    // roll sends right to down and the yaw leaves it there; yawing first would have ended at (-1,
    // 0, 0).
    const FCase Cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}}, // yaw 90 turns forward into right
        {{0, -90, 0}, {1, 0, 0}, {0, -1, 0}}, {{0, 180, 0}, {1, 0, 0}, {-1, 0, 0}},
        {{90, 0, 0}, {1, 0, 0}, {0, 0, 1}}, // positive pitch looks up
        {{-90, 0, 0}, {1, 0, 0}, {0, 0, -1}}, {{30, 0, 0}, {1, 0, 0}, {std::cos(FMath::PI / 6), 0, 0.5}},
        {{0, 0, 90}, {0, 1, 0}, {0, 0, -1}}, // positive roll drops the right side
        {{0, 0, 90}, {0, 0, 1}, {0, 1, 0}},   {{0, 45, 0}, {1, 0, 0}, {H, H, 0}},
        {{45, 90, 0}, {1, 0, 0}, {0, H, H}},  // pitch applied before yaw
        {{0, 90, 90}, {0, 1, 0}, {0, 0, -1}}, // roll applied first
    };
    for (const FCase& C : Cases)
    {
        // Each case goes through the rotator, its quaternion and a transform, so a sign changed in
        // one representation shows up against the same expected vector. The unrotate checks run
        // the case backwards, from Out to In.
        EXPECT_TRUE(SameVector(C.R.RotateVector(C.In), C.Out))
            << "matrix " << C.R.Pitch << "," << C.R.Yaw << "," << C.R.Roll;
        EXPECT_TRUE(SameVector(C.R.Quaternion().RotateVector(C.In), C.Out)) << "quat";
        EXPECT_TRUE(SameVector(FTransform(C.R).TransformVector(C.In), C.Out)) << "transform";
        EXPECT_TRUE(SameVector(C.R.UnrotateVector(C.Out), C.In)) << "unrotate";
        EXPECT_TRUE(SameVector(C.R.Quaternion().UnrotateVector(C.Out), C.In)) << "quat unrotate";
    }
    EXPECT_TRUE(SameVector(FRotator(0, 90, 0).Vector(), FVector(0, 1, 0)));
    // Yaw 90 as a quaternion is a half turn's sine on Z.
    EXPECT_TRUE(FRotator(0, 90, 0).Quaternion().Equals(FQuat(0, 0, H, H), 1e-12));
    // Pitch and roll put a negative sine on Y and X. A positive turn about Y would send forward
    // down, yet positive pitch looks up; likewise a positive turn about X would raise the right
    // side, yet positive roll drops it.
    EXPECT_TRUE(FRotator(90, 0, 0).Quaternion().Equals(FQuat(0, -H, 0, H), 1e-12));
    EXPECT_TRUE(FRotator(0, 0, 90).Quaternion().Equals(FQuat(-H, 0, 0, H), 1e-12));
}

TEST(MathRotation, RotatorQuatRotatorRoundTrip)
{
    struct FCase
    {
        FRotator In, Out;
    };
    // Out holds the angles brought within one turn, so a yaw of 270 is listed as -90 and a roll of
    // 400 as 40. Equals accepts angles that lie a whole turn apart, so these rows check the
    // orientation's angles and not which winding is returned.
    const FCase Cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},
        {{-45, 135, -60}, {-45, 135, -60}},
        {{30, -170, 170}, {30, -170, 170}},
        {{0, 360, 0}, {0, 0, 0}},
        {{0, 270, 0}, {0, -90, 0}},
        {{5, -720, 400}, {5, 0, 40}},
        {{89, 10, -20}, {89, 10, -20}},
        {{0, 180, 0}, {0, 180, 0}},
    };
    for (const FCase& C : Cases)
    {
        const FRotator R = C.In.Quaternion().Rotator();
        EXPECT_TRUE(R.Equals(C.Out, 1e-6)) << R.Pitch << " " << R.Yaw << " " << R.Roll;
        // The matrix has its own conversion to angles, which must agree with the route through the
        // quaternion.
        const FRotator M = FRotationMatrix(C.In).Rotator();
        EXPECT_TRUE(M.Equals(C.Out, 1e-6)) << M.Pitch << " " << M.Yaw << " " << M.Roll;
    }
}

TEST(MathRotation, GimbalCasesKeepTheOrientation)
{
    // At pitch +-90 yaw and roll turn about the same axis; the angles may trade, the orientation may not.
    const FRotator Cases[] = {{90, 0, 0}, {90, 40, 10}, {-90, 40, 10}, {90, -120, 75}, {-90, 180, -30}, {89.99, 10, 5}};
    for (const FRotator& In : Cases)
    {
        const FRotator R = In.Quaternion().Rotator();
        // Snapping from 89.99 to 90 is an error of 0.01 degrees, about 1.7e-4 radians. A
        // quaternion holds the half angle, so its components move by less than 1e-4 and fit this
        // tolerance, while the forward vector below moves by the full amount and gets 5e-4.
        EXPECT_TRUE(SameOrientation(R, In, 2e-4)); // 89.99 snaps to the pole
        EXPECT_NEAR(FMath::Abs(R.Pitch), 90.0, 0.02);
        EXPECT_TRUE(SameVector(R.Vector(), In.Vector(), 5e-4));
        const FRotator M = FRotationMatrix(In).Rotator();
        // The matrix route is held to 1e-9 even for 89.99, so it may not snap to the pole as the
        // quaternion route does.
        EXPECT_TRUE(SameOrientation(M, In, 1e-9));
    }
    // Exactly at the singularity the pitch is exactly +-90.
    EXPECT_EQ(FRotator(90, 40, 10).Quaternion().Rotator().Pitch, 90.0);
    EXPECT_EQ(FRotator(-90, 40, 10).Quaternion().Rotator().Pitch, -90.0);
}

TEST(MathRotation, QuatMultiplyAppliesTheRightOperandFirst)
{
    const FQuat Yaw = FRotator(0, 90, 0).Quaternion();
    const FQuat Pitch = FRotator(90, 0, 0).Quaternion();
    // Pitch first sends forward up, and the yaw leaves up alone.
    EXPECT_TRUE(SameVector((Yaw * Pitch).RotateVector(FVector(1, 0, 0)), FVector(0, 0, 1)));
    // Yaw first sends forward right, and the pitch leaves right alone.
    EXPECT_TRUE(SameVector((Pitch * Yaw).RotateVector(FVector(1, 0, 0)), FVector(0, 1, 0)));
    for (const FRotator& A : SampleRotators)
    {
        for (const FRotator& B : SampleRotators)
        {
            // All three components differ in size and are nonzero, so swapped axes or a lost sign
            // change the result. The loops cover both orders of each pair, which matters because
            // turns do not commute.
            const FVector V(0.3, -1.7, 2.2);
            EXPECT_TRUE(
                SameVector((A.Quaternion() * B.Quaternion()).RotateVector(V), A.RotateVector(B.RotateVector(V))));
        }
    }
    // A rotator's quaternion is yaw * pitch * roll.
    const FRotator R(20, 30, 40);
    // Read from the right, the product applies roll, then pitch, then yaw, the same order that the
    // known turns above rely on.
    const FQuat Composed =
        FRotator(0, 30, 0).Quaternion() * FRotator(20, 0, 0).Quaternion() * FRotator(0, 0, 40).Quaternion();
    EXPECT_TRUE(Composed.Equals(R.Quaternion(), 1e-12));
}

TEST(MathRotation, InverseAndUnrotate)
{
    for (const FRotator& R : SampleRotators)
    {
        const FVector V(4, -5, 6);
        // The inverse is checked by its effect on a vector, not by its angles. Negating pitch, yaw
        // and roll would not give it in general, because undoing the three turns also reverses
        // their order.
        EXPECT_TRUE(SameVector(R.GetInverse().RotateVector(R.RotateVector(V)), V, 1e-9));
        EXPECT_TRUE(SameVector(R.Quaternion().Inverse().RotateVector(R.Quaternion().RotateVector(V)), V));
        EXPECT_TRUE((R.Quaternion() * R.Quaternion().Inverse()).IsIdentity(1e-12));
    }
}

TEST(MathRotation, RotatorHelpers)
{
    // The two yaws are 360 degrees apart, so Equals has to compare the wrapped difference and not
    // the raw one.
    EXPECT_TRUE(FRotator(0, 359.99999, 0).Equals(FRotator(0, -0.00001, 0)));
    EXPECT_FALSE(FRotator(0, 10, 0).Equals(FRotator(0, 10.1, 0)));
    EXPECT_TRUE(FRotator(360, -720, 0.00001).IsNearlyZero());
    // Normalized angles lie above -180 and up to 180, so 540 becomes 180. Clamp, on the next line,
    // uses 0 up to but not including 360 instead: -10 becomes 350 and -180 becomes 180.
    EXPECT_EQ(FRotator(190, -190, 540).GetNormalized(), FRotator(-170, 170, 180));
    EXPECT_EQ(FRotator(-10, 370, -180).Clamp(), FRotator(350, 10, 180));
    FRotator N(270, 0, -270);
    N.Normalize();
    EXPECT_EQ(N, FRotator(-90, 0, 90));
    EXPECT_EQ(FRotator(1, 2, 3) + FRotator(4, 5, 6), FRotator(5, 7, 9));
    EXPECT_EQ(FRotator(1, 2, 3) - FRotator(4, 5, 6), FRotator(-3, -3, -3));
    EXPECT_EQ(FRotator(1, 2, 3) * 2.0, FRotator(2, 4, 6));
    EXPECT_EQ(FRotator::ZeroRotator, FRotator(0, 0, 0));
}

TEST(MathRotation, FindBetweenNormals)
{
    struct FCase
    {
        FVector A, B;
        double Angle;
    };
    const double S = std::sqrt(0.5);
    // Opposite vectors have a zero cross product and so give no axis to turn about. The four
    // opposite rows point in different directions because one fixed substitute axis would fail for
    // a vector parallel to it.
    const FCase Cases[] = {
        {{1, 0, 0}, {1, 0, 0}, 0.0},            // parallel
        {{1, 0, 0}, {0, 1, 0}, FMath::HALF_PI}, // perpendicular
        {{0, 0, 1}, {1, 0, 0}, FMath::HALF_PI},
        {{S, S, 0}, {0, 0, -1}, FMath::HALF_PI},
        {{1, 0, 0}, {-1, 0, 0}, FMath::PI}, // opposite
        {{0, 0, 1}, {0, 0, -1}, FMath::PI},
        {{0.6, 0.8, 0}, {-0.6, -0.8, 0}, FMath::PI},
        {{0, 0.6, 0.8}, {0, -0.6, -0.8}, FMath::PI},
    };
    for (const FCase& C : Cases)
    {
        const FQuat Q = FQuat::FindBetweenNormals(C.A, C.B);
        EXPECT_NEAR(Q.Size(), 1.0, 1e-12);
        EXPECT_TRUE(SameVector(Q.RotateVector(C.A), C.B)) << C.A.X << " " << C.A.Y << " " << C.A.Z;
        EXPECT_NEAR(Q.GetAngle(), C.Angle, 1e-6);
        // The axis is checked only where the inputs define one. At zero angle there is no axis,
        // and at a half turn many are possible, so that case is tested separately for being
        // perpendicular to A.
        if (C.Angle < FMath::PI - 1e-3 && C.Angle > 1e-3)
        {
            // The shortest turn: the axis is perpendicular to both vectors.
            EXPECT_NEAR(Q.GetRotationAxis() | C.A, 0.0, 1e-9);
            EXPECT_NEAR(Q.GetRotationAxis() | C.B, 0.0, 1e-9);
        }
        if (C.Angle > FMath::PI - 1e-3)
        {
            EXPECT_NEAR(Q.GetRotationAxis() | C.A, 0.0, 1e-9); // half turn about a perpendicular axis
        }
    }
    // Forward to right is a yaw of 90.
    EXPECT_TRUE(
        FQuat::FindBetweenNormals(FVector(1, 0, 0), FVector(0, 1, 0)).Equals(FRotator(0, 90, 0).Quaternion(), 1e-12));
    // Vectors of any length.
    const FQuat V = FQuat::FindBetweenVectors(FVector(5, 0, 0), FVector(0, 0, 0.2));
    EXPECT_TRUE(SameVector(V.RotateVector(FVector(1, 0, 0)), FVector(0, 0, 1)));
    EXPECT_TRUE(
        SameVector(FQuat::FindBetweenVectors(FVector(0, 3, 0), FVector(0, -7, 0)).RotateVector(FVector(0, 1, 0)),
                   FVector(0, -1, 0)));
}

TEST(MathRotation, AxisAngleSlerpAndDistances)
{
    const FQuat Q(FVector(0, 0, 1), FMath::HALF_PI);
    EXPECT_TRUE(Q.Equals(FRotator(0, 90, 0).Quaternion(), 1e-12));
    EXPECT_TRUE(FQuat::MakeFromAxisAngle(FVector(0, 0, 1), FMath::HALF_PI).Equals(Q, 1e-12));
    EXPECT_TRUE(SameVector(Q.GetForwardVector(), FVector(0, 1, 0)));
    EXPECT_TRUE(SameVector(Q.GetRightVector(), FVector(-1, 0, 0)));
    EXPECT_TRUE(SameVector(Q.GetUpVector(), FVector(0, 0, 1)));
    EXPECT_NEAR(Q.GetAngle(), FMath::HALF_PI, 1e-12);
    EXPECT_TRUE(SameVector(Q.GetRotationAxis(), FVector(0, 0, 1)));

    const FQuat A = FRotator(0, 0, 0).Quaternion(), B = FRotator(0, 90, 0).Quaternion();
    EXPECT_TRUE(FQuat::Slerp(A, B, 0.5).Equals(FRotator(0, 45, 0).Quaternion(), 1e-12));
    EXPECT_TRUE(FQuat::Slerp(A, B, 0.0).Equals(A, 1e-12));
    EXPECT_TRUE(FQuat::Slerp(A, B, 1.0).Equals(B, 1e-12));
    // The negated target is the same rotation: slerp still takes the short way.
    EXPECT_TRUE(FQuat::Slerp(A, -B, 0.5).Equals(FRotator(0, 45, 0).Quaternion(), 1e-12));
    EXPECT_NEAR(A.AngularDistance(B), FMath::HALF_PI, 1e-9);
    // Without allowing for the sign, the angle between A and -B would come out as 270 degrees, the
    // long way round to the same orientation.
    EXPECT_NEAR(A.AngularDistance(-B), FMath::HALF_PI, 1e-9);
    EXPECT_NEAR(B.AngularDistance(B), 0.0, 1e-6);

    // A quarter turn built from the single-precision constant has the float angle's sine and cosine.
    const FQuat Quarter(FVector(0, 0, 1), static_cast<double>(FMath::FLOAT_HALF_PI));
    EXPECT_DOUBLE_EQ(Quarter.Z, 0.7071067966408575);
    EXPECT_DOUBLE_EQ(Quarter.W, 0.7071067657322372);

    // A zero quaternion has no direction to keep, so normalizing returns the identity instead of
    // dividing by zero.
    FQuat Z(0, 0, 0, 0);
    Z.Normalize();
    EXPECT_EQ(Z, FQuat::Identity);
    EXPECT_TRUE(FQuat(0, 0, 2, 2).GetNormalized().Equals(B, 1e-12));
}

TEST(MathRotation, QuatAndMatrixConvertBothWays)
{
    for (const FRotator& R : SampleRotators)
    {
        const FQuat Q = R.Quaternion();
        // Samples such as (30, -170, 170) turn by about 151 degrees. Past 120 degrees a rotation
        // matrix has a negative trace, so the conversion to a quaternion is exercised there as
        // well as for small turns.
        EXPECT_TRUE(FQuat(FRotationMatrix(R)).Equals(Q, 1e-9));
        EXPECT_TRUE(FRotationMatrix::Make(Q).Equals(FRotationMatrix(R), 1e-9));
        EXPECT_TRUE(FRotationMatrix(R).ToQuat().Equals(Q, 1e-9));
    }
}

TEST(MathRotation, MakeFromAxes)
{
    // Shared by all the builders below. X against Z needs no check of its own, because the cross
    // product test already makes Z perpendicular to both X and Y.
    auto CheckBasis = [](const FMatrix& M)
    {
        const FVector X = M.GetScaledAxis(EAxis::X), Y = M.GetScaledAxis(EAxis::Y), Z = M.GetScaledAxis(EAxis::Z);
        EXPECT_NEAR(X.Size(), 1.0, 1e-9);
        EXPECT_NEAR(Y.Size(), 1.0, 1e-9);
        EXPECT_NEAR(Z.Size(), 1.0, 1e-9);
        EXPECT_NEAR(X | Y, 0.0, 1e-9);
        EXPECT_NEAR(Y | Z, 0.0, 1e-9);
        EXPECT_TRUE(SameVector(X ^ Y, Z)); // a rotation, not a mirror
    };
    struct FCase
    {
        FVector X;
        FRotator Expected;
    };
    // Inputs need not be unit length, as (0, 3, 0) shows. The expected roll is zero throughout:
    // (-1, 0, 1) faces backwards and 45 degrees up, which is yaw 180 with pitch 45.
    const FCase FromX[] = {
        {{1, 0, 0}, {0, 0, 0}}, {{0, 3, 0}, {0, 90, 0}}, {{1, 1, 0}, {0, 45, 0}}, {{-1, 0, 1}, {45, 180, 0}}};
    for (const FCase& C : FromX)
    {
        const FMatrix M = FRotationMatrix::MakeFromX(C.X);
        CheckBasis(M);
        EXPECT_TRUE(SameOrientation(M.Rotator(), C.Expected)) << C.X.X << " " << C.X.Y << " " << C.X.Z;
    }
    // Straight up has no yaw to keep: X is still exact.
    const FMatrix Up = FRotationMatrix::MakeFromX(FVector(0, 0, 2));
    CheckBasis(Up);
    EXPECT_TRUE(SameVector(Up.GetScaledAxis(EAxis::X), FVector(0, 0, 1)));

    // X and Z: X kept exactly, Z only fixes the plane (and keeps its side).
    struct FTwo
    {
        FVector A, B;
    };
    // A is the axis to keep and B the hint for the second one. B may be far from perpendicular to
    // A, and in the last row it is parallel and gives no plane at all, yet each builder must still
    // return a proper basis.
    const FTwo Pairs[] = {{{1, 0, 0}, {0, 0, 1}},
                          {{1, 0, 0}, {0, 1, 1}},
                          {{0, 1, 0}, {0.3, 0.2, 1}},
                          {{1, 2, 3}, {-1, 0, 0.5}},
                          {{0, 0, 1}, {0, 0, 1}}};
    for (const FTwo& P : Pairs)
    {
        const FMatrix XZ = FRotationMatrix::MakeFromXZ(P.A, P.B);
        CheckBasis(XZ);
        EXPECT_TRUE(SameVector(XZ.GetScaledAxis(EAxis::X), P.A.GetSafeNormal()));
        const FMatrix ZX = FRotationMatrix::MakeFromZX(P.A, P.B);
        CheckBasis(ZX);
        EXPECT_TRUE(SameVector(ZX.GetScaledAxis(EAxis::Z), P.A.GetSafeNormal()));
        const FMatrix XY = FRotationMatrix::MakeFromXY(P.A, P.B);
        CheckBasis(XY);
        EXPECT_TRUE(SameVector(XY.GetScaledAxis(EAxis::X), P.A.GetSafeNormal()));
        // The length of this cross product is the sine of the angle between A and B. Near zero, B
        // has no side to keep, so the checks on the second axis are skipped.
        if ((P.A.GetSafeNormal() ^ P.B.GetSafeNormal()).Size() > 1e-3)
        {
            EXPECT_GT(XZ.GetScaledAxis(EAxis::Z) | P.B, 0.0);
            // Y perpendicular to B means that B lies in the plane of X and Z, which is all that B
            // is meant to decide.
            EXPECT_NEAR(XZ.GetScaledAxis(EAxis::Y) | P.B, 0.0, 1e-9);
            EXPECT_GT(ZX.GetScaledAxis(EAxis::X) | P.B, 0.0);
            EXPECT_GT(XY.GetScaledAxis(EAxis::Y) | P.B, 0.0);
        }
    }
    // Facing right with up kept: a yaw of 90. Facing forward with the top tipped right: roll.
    EXPECT_TRUE(
        SameOrientation(FRotationMatrix::MakeFromXZ(FVector(0, 1, 0), FVector(0, 0, 1)).Rotator(), FRotator(0, 90, 0)));
    EXPECT_TRUE(
        SameOrientation(FRotationMatrix::MakeFromXZ(FVector(1, 0, 0), FVector(0, 1, 1)).Rotator(), FRotator(0, 0, 45)));
    EXPECT_TRUE(
        SameOrientation(FRotationMatrix::MakeFromZX(FVector(0, 0, 1), FVector(0, 1, 0)).Rotator(), FRotator(0, 90, 0)));
    EXPECT_TRUE(SameOrientation(FRotationMatrix::MakeFromXY(FVector(0, 1, 0), FVector(-1, 0, 0)).Rotator(),
                                FRotator(0, 90, 0)));
    // Z alone leaves the turn about it free. For straight up the choice is fixed to no turn at
    // all.
    const FMatrix Z = FRotationMatrix::MakeFromZ(FVector(0, 0, 1));
    EXPECT_TRUE(Z.Equals(FMatrix::Identity, 1e-12));
}

TEST(MathRotation, MatrixAlgebra)
{
    const FMatrix A = FRotationTranslationMatrix(FRotator(10, 20, 30), FVector(1, 2, 3));
    // The mirrored, uneven scale gives a determinant of 2 * -1 * 0.5 = -1, where the pure turn and
    // move in A gives 1.
    const FMatrix B = FScaleMatrix(FVector(2, -1, 0.5)) * FTranslationMatrix(FVector(-4, 0, 9));
    const FVector P(3, -2, 7);
    // Row vectors: A * B applies A first.
    EXPECT_TRUE(SameVector((A * B).TransformPosition(P), B.TransformPosition(A.TransformPosition(P))));
    EXPECT_TRUE((A * A.Inverse()).Equals(FMatrix::Identity, 1e-12));
    EXPECT_TRUE(SameVector(B.InverseTransformPosition(B.TransformPosition(P)), P));
    EXPECT_NEAR(B.Determinant(), -1.0, 1e-12);
    EXPECT_NEAR(A.Determinant(), 1.0, 1e-12);
    EXPECT_TRUE(SameVector(A.TransformVector(P), FRotator(10, 20, 30).RotateVector(P)));
    EXPECT_TRUE(SameVector(A.GetOrigin(), FVector(1, 2, 3)));
    // The scale is read back as lengths, so the sign of -1 on Y is lost. The mirror still shows in
    // the determinant.
    EXPECT_TRUE(SameVector(B.GetScaleVector(), FVector(2, 1, 0.5)));
    // A matrix of zero axes cannot be inverted, and callers get the identity back in that case.
    EXPECT_EQ(FMatrix(FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0), FVector(0, 0, 0)).Inverse(),
              FMatrix::Identity);
}
