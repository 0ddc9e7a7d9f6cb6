/*
 * Checks the vector, rotator and small value types by feeding them hand-solved inputs and
 * comparing the results. Integer-valued and single-precision results are mostly compared exactly,
 * while results that pass through square roots or trigonometry mostly get a small tolerance. The
 * axis convention set in the first test carries through the rest: yaw turns forward towards right,
 * and positive pitch lifts forward towards up. Where two routes should lead to the same result,
 * such as a direction's rotator and its quaternion, the tests compare one route with the other.
 * The tests share no state and can run in any order.
 */
#include "Core/IntPoint.h"
#include "Core/IntVector.h"
#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "Core/Vector4.h"

#include <gtest/gtest.h>

TEST(MathVector, LeftHandedAxesAndCrossProduct)
{
    // X forward, Y right, Z up: forward ^ right = up.
    EXPECT_EQ(FVector::ForwardVector ^ FVector::RightVector, FVector::UpVector);
    // The remaining two products follow the same cycle, forward, right, up. Swapping the operands
    // of a cross product negates it, so a handedness change would show up in these lines.
    EXPECT_EQ(FVector::RightVector ^ FVector::UpVector, FVector::ForwardVector);
    EXPECT_EQ(FVector::UpVector ^ FVector::ForwardVector, FVector::RightVector);
    // Worked by components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
    EXPECT_EQ(FVector::CrossProduct(FVector(1, 2, 3), FVector(4, 5, 6)), FVector(-3, 6, -3));
    EXPECT_EQ(FVector::DotProduct(FVector(1, 2, 3), FVector(4, 5, 6)), 32.0);
    EXPECT_EQ(FVector::BackwardVector, -FVector::ForwardVector);
    EXPECT_EQ(FVector::LeftVector, -FVector::RightVector);
    EXPECT_EQ(FVector::DownVector, -FVector::UpVector);
}

TEST(MathVector, OperatorsAreComponentwise)
{
    const FVector A(1, -2, 3), B(4, 5, -6);
    EXPECT_EQ(A + B, FVector(5, 3, -3));
    EXPECT_EQ(A - B, FVector(-3, -7, 9));
    EXPECT_EQ(A * B, FVector(4, -10, -18));
    EXPECT_EQ(FVector(8, 9, 10) / FVector(2, 3, 5), FVector(4, 3, 2));
    EXPECT_EQ(A * 2.0, FVector(2, -4, 6));
    EXPECT_EQ(2.0 * A, FVector(2, -4, 6));
    EXPECT_EQ(FVector(2, 4, 6) / 2.0, FVector(1, 2, 3));
    FVector C = A;
    // The compound operators change C in place: (1, -2, 3) + B is (5, 3, -3), doubled it is (10,
    // 6, -6), and taking one from each component leaves (9, 5, -7).
    C += B;
    C *= 2.0;
    C -= FVector(1, 1, 1);
    EXPECT_EQ(C, FVector(9, 5, -7));
    EXPECT_EQ(A[0], 1.0);
    EXPECT_EQ(A[2], 3.0);
}

TEST(MathVector, SizesAndDistances)
{
    // B - A is (3, 4, 12), so the full distance is the root of 9 + 16 + 144 = 169, and the 2D
    // distance, which leaves Z out, is the root of 25.
    const FVector A(1, 2, 3), B(4, 6, 15);
    EXPECT_DOUBLE_EQ(FVector(3, 4, 12).Size(), 13.0);
    EXPECT_DOUBLE_EQ(FVector(3, 4, 12).SizeSquared(), 169.0);
    EXPECT_DOUBLE_EQ(FVector(3, 4, 12).Size2D(), 5.0);
    EXPECT_DOUBLE_EQ(FVector::Dist(A, B), 13.0);
    EXPECT_DOUBLE_EQ(FVector::DistSquared(A, B), 169.0);
    EXPECT_DOUBLE_EQ(FVector::Dist2D(A, B), 5.0);
    // GetMax compares signed values, so -7 loses to 5; GetAbsMax below compares magnitudes, so
    // there -7 gives 7.
    EXPECT_DOUBLE_EQ(FVector(-7, 3, 5).GetMax(), 5.0);
    EXPECT_EQ(FVector(-7, 3, -5).GetAbs(), FVector(7, 3, 5));
    EXPECT_DOUBLE_EQ(FVector(-7, 3, -5).GetAbsMax(), 7.0);
}

TEST(MathVector, SafeNormals)
{
    struct FCase
    {
        FVector In, Normal, Normal2D;
    };
    const FCase Cases[] = {
        {{3, 4, 0}, {0.6, 0.8, 0}, {0.6, 0.8, 0}},
        {{0, 0, 5}, {0, 0, 1}, {0, 0, 0}}, // vertical: no horizontal direction
        {{3, 4, 12}, {3 / 13.0, 4 / 13.0, 12 / 13.0}, {0.6, 0.8, 0}},
        {{1e-5, 0, 0}, {0, 0, 0}, {0, 0, 0}}, // squared length 1e-10 < 1e-8
        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_TRUE(C.In.GetSafeNormal().Equals(C.Normal, 1e-12)) << C.In.X << " " << C.In.Y << " " << C.In.Z;
        EXPECT_TRUE(C.In.GetSafeNormal2D().Equals(C.Normal2D, 1e-12)) << C.In.X << " " << C.In.Y << " " << C.In.Z;
    }
    // A horizontal length of exactly 1 keeps its components with Z dropped.
    EXPECT_EQ(FVector(0.6, 0.8, 7).GetSafeNormal2D(), FVector(0.6, 0.8, 0));
    FVector N(0, 3, 4);
    EXPECT_TRUE(N.Normalize());
    EXPECT_TRUE(N.Equals(FVector(0, 0.6, 0.8), 1e-12));
    FVector Z(1e-5, 0, 0);
    // A vector too short to normalise makes Normalize return false and keeps its value, whereas
    // GetSafeNormal gives zero for the same input.
    EXPECT_FALSE(Z.Normalize());
    EXPECT_EQ(Z, FVector(1e-5, 0, 0));
}

TEST(MathVector, NearlyZeroAndEquals)
{
    // A component exactly at the default tolerance of 1e-4 still counts as zero, so the bound is
    // inclusive. The explicit 0.5 below shows the same for Equals, with a difference of exactly
    // 0.5.
    EXPECT_TRUE(FVector(1e-4, -1e-4, 0).IsNearlyZero());
    EXPECT_FALSE(FVector(1.1e-4, 0, 0).IsNearlyZero());
    EXPECT_TRUE(FVector(1, 2, 3).Equals(FVector(1.00005, 2, 3)));
    EXPECT_FALSE(FVector(1, 2, 3).Equals(FVector(1.0002, 2, 3)));
    EXPECT_TRUE(FVector(1, 2, 3).Equals(FVector(1.5, 2, 3), 0.5));
}

TEST(MathVector, ClampedSizes)
{
    struct FCase
    {
        FVector In;
        double Max;
        FVector Expected;
    };
    // The first input has length 50, so a limit of 10 scales it by 0.2 to (6, 8, 0). Length 5 is
    // under the limit and stays as it is, and a limit of 0 gives the zero vector.
    const FCase Cases[] = {{{30, 40, 0}, 10, {6, 8, 0}}, {{3, 4, 0}, 10, {3, 4, 0}}, {{3, 4, 0}, 0, {0, 0, 0}}};
    for (const FCase& C : Cases)
    {
        EXPECT_TRUE(C.In.GetClampedToMaxSize(C.Max).Equals(C.Expected, 1e-12));
    }
}

TEST(MathVector, RotationOfADirection)
{
    struct FCase
    {
        FVector Dir;
        FRotator Expected;
    };
    // Expected values are pitch, yaw, roll in degrees. Roll stays 0 because a direction alone does
    // not fix it, and length has no effect, as (0, -2, 0) shows. In the last case the horizontal
    // length and Z are both the root of 2, hence a pitch of 45.
    const FCase Cases[] = {
        {{1, 0, 0}, {0, 0, 0}},    {{0, 1, 0}, {0, 90, 0}},
        {{0, -2, 0}, {0, -90, 0}}, {{-1, 0, 0}, {0, 180, 0}},
        {{0, 0, 1}, {90, 0, 0}},   {{1, 0, -1}, {-45, 0, 0}},
        {{1, 1, 0}, {0, 45, 0}},   {{1, 1, std::sqrt(2.0)}, {45, 45, 0}},
    };
    for (const FCase& C : Cases)
    {
        const FRotator R = C.Dir.Rotation();
        EXPECT_TRUE(R.Equals(C.Expected, 1e-9)) << R.Pitch << " " << R.Yaw << " " << R.Roll;
        // The rotator's forward vector is the direction again; the orientation quaternion agrees.
        EXPECT_TRUE(R.Vector().Equals(C.Dir.GetSafeNormal(), 1e-9));
        EXPECT_TRUE(C.Dir.ToOrientationQuat().Equals(R.Quaternion(), 1e-9));
    }
}

TEST(MathVector, ProjectAndRotateAboutAxis)
{
    EXPECT_TRUE(FVector(3, 4, 5).ProjectOnToNormal(FVector(1, 0, 0)).Equals(FVector(3, 0, 0), 1e-12));
    // 90 degrees about up turns forward into right, like a yaw of 90.
    EXPECT_TRUE(FVector(1, 0, 0).RotateAngleAxis(90, FVector(0, 0, 1)).Equals(FVector(0, 1, 0), 1e-12));
    const FVector V(0.3, -2, 5);
    EXPECT_TRUE(V.RotateAngleAxis(37, FVector(0, 0, 1)).Equals(FRotator(0, 37, 0).RotateVector(V), 1e-9));
}

TEST(MathVector, SinglePrecisionVectorStaysInFloat)
{
    // 1e8 + 1 is not representable in float: the float form loses the 1, the double form keeps it.
    const FVector3f F = FVector3f(1e8f, 0.f, 0.f) + FVector3f(1.f, 0.f, 0.f);
    EXPECT_EQ(F.X, 1e8f);
    EXPECT_EQ((FVector(1e8, 0, 0) + FVector(1, 0, 0)).X, 100000001.0);
    const FVector3f A(0.1f, 0.2f, 0.3f);
    // The expected sum uses float literals, so the exact comparison is against single-precision
    // steps taken in X, Y, Z order.
    EXPECT_EQ(A.SizeSquared(), 0.1f * 0.1f + 0.2f * 0.2f + 0.3f * 0.3f);
    EXPECT_EQ(FVector3f(FVector(0.1, 0, 0)).X, 0.1f);
    EXPECT_EQ(FVector3f(0, 3, 4).GetSafeNormal(), FVector3f(0, 0.6f, 0.8f));
}

TEST(MathVector, SmallValueTypes)
{
    EXPECT_EQ(FVector2D(3, 4).Size(), 5.0);
    // In two dimensions ^ gives a scalar, here 1*1 - 0*0 = 1.
    EXPECT_EQ(FVector2D(1, 0) ^ FVector2D(0, 1), 1.0);
    EXPECT_EQ(FVector(FVector2D(1, 2), 3), FVector(1, 2, 3));
    EXPECT_EQ(FVector2D(FVector(1, 2, 3)), FVector2D(1, 2));
    // Building from a three-component vector fills W with 1.
    EXPECT_EQ(FVector4(FVector(1, 2, 3)).W, 1.0);
    EXPECT_EQ(FIntPoint(3, 4) + FIntPoint(1, -1), FIntPoint(4, 3));
    EXPECT_EQ(FIntVector(1, 2, 3) * 2, FIntVector(2, 4, 6));
}
