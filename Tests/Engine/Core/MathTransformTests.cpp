/*
 * Checks the transform built from scale, rotation and translation: the order in which it applies
 * them, how two transforms combine, how they are undone, and how they blend. One limit shapes many
 * of the cases. Uneven scale mixed with a turn can produce a shear, which scale, rotate, translate
 * cannot express, so the tests separate results that must be exact from inverses that cannot be.
 * Most comparisons push the shared read-only sample points through both sides, because different
 * scale signs and rotations can describe the same mapping.
 */
#include "MathTestUtil.h"

#include "Core/Matrix.h"
#include "Core/Transform.h"

#include <gtest/gtest.h>

namespace
{
// The origin shows translation alone, the unit point shows one axis, and the larger mixed points
// magnify small errors in rotation or scale.
const FVector SamplePoints[] = {{0, 0, 0}, {1, 0, 0}, {3, -4, 7}, {-120, 55.5, 0.25}};
} // namespace

TEST(MathTransform, PositionIsScaleThenRotateThenTranslate)
{
    const FTransform T(FRotator(0, 90, 0), FVector(100, 0, 0), FVector(2, 3, 1));
    // (1, 0, 0) -> scaled (2, 0, 0) -> yawed (0, 2, 0) -> moved (100, 2, 0).
    EXPECT_TRUE(SameVector(T.TransformPosition(FVector(1, 0, 0)), FVector(100, 2, 0)));
    EXPECT_TRUE(SameVector(T.TransformPositionNoScale(FVector(1, 0, 0)), FVector(100, 1, 0)));
    // Vectors take scale and rotation but no translation: (0, 1, 0) becomes (0, 3, 0) and yaw 90
    // turns it to (-3, 0, 0).
    EXPECT_TRUE(SameVector(T.TransformVector(FVector(0, 1, 0)), FVector(-3, 0, 0)));
    EXPECT_TRUE(SameVector(T.GetLocation(), FVector(100, 0, 0)));
    EXPECT_TRUE(T.Rotator().Equals(FRotator(0, 90, 0), 1e-9));
    EXPECT_EQ(T.GetScale3D(), FVector(2, 3, 1));
    // The given rotation is applied first and the transform's own on top, so yaw 10 under yaw 90
    // becomes 100.
    EXPECT_TRUE(T.TransformRotation(FRotator(0, 10, 0).Quaternion()).Equals(FRotator(0, 100, 0).Quaternion(), 1e-12));
}

TEST(MathTransform, MultiplyAppliesTheLeftOperandFirst)
{
    const FTransform Move(FVector(10, 0, 0));
    const FTransform Turn(FRotator(0, 90, 0));
    // Move, then turn about the origin: the point ends on +Y.
    EXPECT_TRUE(SameVector((Move * Turn).TransformPosition(FVector::ZeroVector), FVector(0, 10, 0)));
    // Turn, then move.
    EXPECT_TRUE(SameVector((Turn * Move).TransformPosition(FVector::ZeroVector), FVector(10, 0, 0)));

    struct FCase
    {
        FTransform A, B;
    };
    // Each product here can again be written as scale, rotate, translate. Either B's scale has the
    // same magnitude on all three axes, or, as in the last row, nothing turns. A new row without
    // that property would shear and could not match point for point.
    const FCase Cases[] = {
        {{FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 1, 1)},
         {FRotator(-40, 5, 60), FVector(-7, 8, 9), FVector(1, 1, 1)}},
        {{FRotator(10, 20, 30), FVector(1, 2, 3), FVector(2, 0.5, 3)},
         {FRotator(-40, 5, 60), FVector(-7, 8, 9), FVector(1.5, 1.5, 1.5)}},
        // A child under a mirrored parent and a mirrored child under a turned parent stay exact.
        {{FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 1, 1)},
         {FRotator(0, 30, 0), FVector(5, 0, 0), FVector(-1, 1, 1)}},
        {{FRotator(20, -40, 5), FVector(5, 6, 7), FVector(1, 1, -1)},
         {FRotator(0, 90, 0), FVector(100, 0, 0), FVector(1, 1, 1)}},
        {{FRotator(20, -40, 5), FVector(5, 6, 7), FVector(-2, 3, 1)},
         {FRotator(33, 12, -80), FVector(0, 1, 0), FVector(-2, -2, -2)}},
        {{FRotator(0, 0, 0), FVector(1, 2, 3), FVector(2, 3, 4)},
         {FRotator(0, 0, 0), FVector(0, 0, 0), FVector(1, 2, 3)}},
    };
    for (const FCase& C : Cases)
    {
        const FTransform AB = C.A * C.B;
        for (const FVector& P : SamplePoints)
        {
            EXPECT_TRUE(SameVector(AB.TransformPosition(P), C.B.TransformPosition(C.A.TransformPosition(P))));
        }
        // Scales multiply per axis with their signs, so (-2, 3, 1) times (-2, -2, -2) must give
        // (4, -6, -2). The mirror may not be moved to another axis or into the rotation.
        EXPECT_TRUE(SameVector(AB.GetScale3D(), C.A.GetScale3D() * C.B.GetScale3D()));
        // The same through matrices.
        EXPECT_TRUE((C.A.ToMatrixWithScale() * C.B.ToMatrixWithScale()).Equals(AB.ToMatrixWithScale(), 1e-9));
    }
}

TEST(MathTransform, InverseRoundTripsPoints)
{
    struct FCase
    {
        FTransform T;
        bool bInverseExact; // whether the inverse itself can be written as scale, rotate, translate
    };
    // An inverse must turn back before it scales back, yet a transform scales first. The two
    // orders can be reconciled when all scale magnitudes are equal, mirrors included, or when
    // there is no turn. The last two rows have neither, so only the direct inverse queries are
    // checked point by point for them.
    const FCase Cases[] = {
        {{FRotator(10, 30, 50), FVector(1, 2, 3), FVector(1, 1, 1)}, true},
        {{FRotator(10, 30, 50), FVector(1, 2, 3), FVector(3, 3, 3)}, true},
        {{FRotator(10, 30, 50), FVector(1, 2, 3), FVector(-2, -2, -2)}, true},  // negative uniform
        {{FRotator(10, 30, 50), FVector(1, 2, 3), FVector(-1, 1, 1)}, true},    // mirror
        {{FRotator(-70, 5, 120), FVector(-9, 0, 4), FVector(1, -1, -1)}, true}, // double mirror
        {{FRotator(0, 0, 0), FVector(1, 2, 3), FVector(2, -3, 0.5)}, true},     // non-uniform, no turn
        {{FRotator(10, 30, 50), FVector(1, 2, 3), FVector(-1, 2, 0.5)}, false}, // non-uniform under a turn
        {{FRotator(80, -30, 10), FVector(4, 4, 4), FVector(0.1, 7, 2)}, false},
    };
    for (const FCase& C : Cases)
    {
        const FTransform Inv = C.T.Inverse();
        for (const FVector& P : SamplePoints)
        {
            const FVector Q = C.T.TransformPosition(P);
            // The inverse queries are exact in every case.
            EXPECT_TRUE(SameVector(C.T.InverseTransformPosition(Q), P));
            EXPECT_TRUE(SameVector(C.T.InverseTransformVector(C.T.TransformVector(P)), P));
            if (C.bInverseExact)
            {
                // The inverse is tried on both sides, before and after T, so each must undo the
                // other.
                EXPECT_TRUE(SameVector(Inv.TransformPosition(Q), P));
                EXPECT_TRUE(SameVector(C.T.TransformPosition(Inv.TransformPosition(P)), P));
            }
        }
        // The inverse's translation is always exact: where the origin comes from.
        EXPECT_TRUE(SameVector(Inv.GetLocation(), C.T.InverseTransformPosition(FVector::ZeroVector)));
    }
    EXPECT_TRUE(FTransform(FRotator(10, 20, 30), FVector(1, 2, 3))
                    .Inverse()
                    .Inverse()
                    .Equals(FTransform(FRotator(10, 20, 30), FVector(1, 2, 3)), 1e-9));
}

TEST(MathTransform, ZeroScaleAxesInvertToZero)
{
    // Z is not zero but so small that it is treated as zero, the same as X.
    const FTransform T(FQuat::Identity, FVector(10, 0, 0), FVector(0, 2, 1e-9));
    // Subtracting the translation leaves (5, 4, 6), and the reciprocals (0, 0.5, 0) turn that into
    // (0, 2, 0). A flattened axis cannot be recovered, so it yields 0 where a plain division would
    // give infinity or a huge value.
    EXPECT_TRUE(SameVector(T.InverseTransformPosition(FVector(15, 4, 6)), FVector(0, 2, 0)));
    EXPECT_TRUE(SameVector(FTransform::GetSafeScaleReciprocal(FVector(0, -4, 1e-9)), FVector(0, -0.25, 0)));
    EXPECT_TRUE(SameVector(T.Inverse().GetScale3D(), FVector(0, 0.5, 0)));
}

TEST(MathTransform, RelativeTransformUndoesComposition)
{
    struct FCase
    {
        FTransform Child, Parent;
    };
    // The parents all have uniform scale, so dividing one out leaves something a transform can
    // hold. The child may be uneven, as (2, 0.5, 3) is.
    const FCase Cases[] = {
        {{FRotator(10, 20, 30), FVector(1, 2, 3), FVector(1, 1, 1)},
         {FRotator(-40, 5, 60), FVector(-7, 8, 9), FVector(1, 1, 1)}},
        {{FRotator(10, 20, 30), FVector(1, 2, 3), FVector(2, 0.5, 3)},
         {FRotator(-40, 5, 60), FVector(-7, 8, 9), FVector(2, 2, 2)}},
        {{FRotator(0, 45, 0), FVector(5, 0, 0), FVector(1, -1, 1)},
         {FRotator(30, 60, 0), FVector(0, 0, 100), FVector(1, 1, 1)}},
        {{FRotator(0, 45, 0), FVector(5, 0, 0), FVector(1, 1, 1)},
         {FRotator(30, 60, 0), FVector(0, 0, 100), FVector(-1, -1, -1)}},
    };
    for (const FCase& C : Cases)
    {
        const FTransform World = C.Child * C.Parent;
        // World was composed with the child on the left, so removing the parent must give back a
        // mapping equal to the child's.
        const FTransform Rel = World.GetRelativeTransform(C.Parent);
        for (const FVector& P : SamplePoints)
        {
            EXPECT_TRUE(SameVector(Rel.TransformPosition(P), C.Child.TransformPosition(P)));
        }
    }
    // A point's relative location is always exact, even under a non-uniform parent.
    const FTransform Parent(FRotator(15, 25, 35), FVector(3, 2, 1), FVector(1, 4, 0.5));
    const FTransform At(FVector(20, -5, 8));
    EXPECT_TRUE(
        SameVector(At.GetRelativeTransform(Parent).GetLocation(), Parent.InverseTransformPosition(FVector(20, -5, 8))));
}

TEST(MathTransform, FromMatrixKeepsMirrors)
{
    const FTransform T(FRotator(20, 30, 40), FVector(1, 2, 3), FVector(-2, 3, 4));
    const FTransform Back(T.ToMatrixWithScale());
    for (const FVector& P : SamplePoints)
    {
        EXPECT_TRUE(SameVector(Back.TransformPosition(P), T.TransformPosition(P)));
    }
    // A matrix does not record which axis was mirrored, so Back may carry the minus sign on
    // another axis than X. What must survive is the odd number of negative scales: -2 * 3 * 4 is
    // below zero.
    EXPECT_LT(Back.GetScale3D().X * Back.GetScale3D().Y * Back.GetScale3D().Z, 0.0);
}

TEST(MathTransform, BlendAndEquals)
{
    const FTransform A(FRotator(0, 0, 0), FVector(0, 0, 0), FVector(1, 1, 1));
    const FTransform B(FRotator(0, 90, 0), FVector(10, 20, 30), FVector(3, 3, 3));
    FTransform M;
    M.Blend(A, B, 0.5);
    EXPECT_TRUE(SameVector(M.GetLocation(), FVector(5, 10, 15)));
    EXPECT_TRUE(SameVector(M.GetScale3D(), FVector(2, 2, 2)));
    EXPECT_TRUE(M.GetRotation().Equals(FRotator(0, 45, 0).Quaternion(), 1e-9));
    // The ends of the blend must give back A and B themselves, rotation included.
    M.Blend(A, B, 0.0);
    EXPECT_TRUE(M.Equals(A));
    M.Blend(A, B, 1.0);
    EXPECT_TRUE(M.Equals(B));

    // The pair of checks brackets the default tolerance for location: a difference of 0.00005
    // passes and 0.001 does not.
    EXPECT_TRUE(B.Equals(FTransform(FRotator(0, 90.00001, 0), FVector(10, 20, 30.00005), FVector(3, 3, 3))));
    EXPECT_FALSE(B.Equals(FTransform(FRotator(0, 90, 0), FVector(10, 20, 30.001), FVector(3, 3, 3))));
    // q and -q are the same rotation.
    EXPECT_TRUE(B.Equals(FTransform(-B.GetRotation(), B.GetLocation(), B.GetScale3D())));
    EXPECT_TRUE(FTransform::Identity.Equals(FTransform()));
    // The default scale has to be one, since a zero scale would collapse every point onto the
    // translation.
    EXPECT_EQ(FTransform::Identity.GetScale3D(), FVector::OneVector);

    FTransform S;
    S.SetLocation(FVector(1, 2, 3));
    S.SetRotation(FRotator(0, 90, 0).Quaternion());
    S.SetScale3D(FVector(2, 2, 2));
    // Scaling gives (2, 0, 0), the yaw turns it to (0, 2, 0), and the location moves it to (1, 4,
    // 3).
    EXPECT_TRUE(SameVector(S.TransformPosition(FVector(1, 0, 0)), FVector(1, 4, 3)));
}
