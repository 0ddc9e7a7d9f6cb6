/*
 * Checks the scalar, angle, interpolation, segment and random helpers, chiefly at the inputs where
 * conventions differ: negative numbers, the 180-degree seam, empty ranges and segments without
 * length. Most tests walk a table of inputs and expected results worked out by hand, and some
 * repeat it in float and double. The segment distance is also compared with a dense search. The
 * random helpers draw from a process-wide stream, so the tests that use them seed it first and do
 * not depend on what ran before.
 */
#include "Core/MathUtil.h"
#include "Core/Quat.h"
#include "Core/RandomStream.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

TEST(MathUtil, RoundToIntIsFloorOfXPlusHalf)
{
    struct FCase
    {
        double X;
        int Expected;
    };
    // Halves go up, not away from zero: -2.5 + 0.5 floors to -2, and -15.5 gives -15. Just past
    // the half, -1.51 + 0.5 = -1.01 floors to -2.
    const FCase Cases[] = {{2.5, 3},    {-2.5, -2},  {0.5, 1},   {-0.5, 0},    {1.49, 1},
                           {-1.51, -2}, {-0.51, -1}, {15.0, 15}, {-15.5, -15}, {0.0, 0}};
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(FMath::RoundToInt(C.X), C.Expected) << C.X;
        EXPECT_EQ(FMath::RoundToInt(static_cast<float>(C.X)), C.Expected) << C.X;
    }
    // The rounding used for 10 cm grids: round-half-up of v / 10, computed in float.
    const float Grid[][2] = {{15.f, 20.f}, {-15.f, -10.f}, {5.f, 10.f}, {-5.f, 0.f}, {14.f, 10.f}};
    for (const auto& G : Grid)
    {
        EXPECT_EQ(static_cast<float>(FMath::RoundToInt(G[0] / 10.f)) * 10.f, G[1]) << G[0];
    }
}

TEST(MathUtil, FloorCeilTrunc)
{
    EXPECT_EQ(FMath::FloorToInt(-1.5), -2);
    EXPECT_EQ(FMath::CeilToInt(-1.5), -1);
    EXPECT_EQ(FMath::TruncToInt(-1.5), -1);
    EXPECT_EQ(FMath::TruncToInt(1.9f), 1);
    // The fraction is measured from the floor, so -1.25 lies 0.75 above -2. Measured from the
    // truncated value it would be -0.25.
    EXPECT_DOUBLE_EQ(FMath::Frac(-1.25), 0.75);
    EXPECT_FLOAT_EQ(FMath::Frac(7.618034f), 0.618034f);
}

TEST(MathUtil, FmodKeepsTheSignOfTheDividend)
{
    struct FCase
    {
        double X, Y, Expected;
    };
    // The sign follows X whatever the sign of Y: -370 by 360 leaves -10. A zero divisor gives 0,
    // where the standard fmod would give NaN.
    const FCase Cases[] = {{-7, 3, -1},      {7, -3, 1},    {-7, -3, -1}, {7, 3, 1},        {-7.5, 2, -1.5},
                           {-370, 360, -10}, {725, 360, 5}, {5.5, 0, 0},  {-0.25, 1, -0.25}};
    for (const FCase& C : Cases)
    {
        EXPECT_DOUBLE_EQ(FMath::Fmod(C.X, C.Y), C.Expected) << C.X << " " << C.Y;
        EXPECT_FLOAT_EQ(FMath::Fmod(static_cast<float>(C.X), static_cast<float>(C.Y)), static_cast<float>(C.Expected));
    }
}

TEST(MathUtil, AnglesUnwindAndNormalize)
{
    struct FCase
    {
        double In, Unwound, Normalized, Clamped;
    };
    // The three columns are three conventions for the same direction. Unwound leaves -180 and 180
    // as they are, Normalized turns -180 into 180, and Clamped runs from 0 up to 360, so -30
    // becomes 330 there. The row for -180 is what tells the first two apart.
    const FCase Cases[] = {
        {190, -170, -170, 190}, {-190, 170, 170, 170},  {540, 180, 180, 180}, {720, 0, 0, 0},
        {180, 180, 180, 180},   {-180, -180, 180, 180}, {-30, -30, -30, 330}, {359, -1, -1, 359},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_DOUBLE_EQ(FMath::UnwindDegrees(C.In), C.Unwound) << C.In;
        EXPECT_DOUBLE_EQ(FRotator::NormalizeAxis(C.In), C.Normalized) << C.In;
        EXPECT_DOUBLE_EQ(FRotator::ClampAxis(C.In), C.Clamped) << C.In;
    }
    EXPECT_NEAR(FMath::UnwindRadians(3.0 * FMath::PI), FMath::PI, 1e-12);
    // The raw difference is -340, which unwinds to +20, the short way across the seam.
    EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(170, -170), 20);
    EXPECT_DOUBLE_EQ(FMath::FindDeltaAngleDegrees(-170, 170), -20);
    // A wound angle of tiny negative value must not clamp to 360.
    EXPECT_LT(FRotator::ClampAxis(-1e-20), 360.0);
}

TEST(MathUtil, ClampAngleChoosesTheNearerEnd)
{
    struct FCase
    {
        double Angle, Min, Max, Expected;
    };
    // A range may cross the seam: 160 to -160 spans 40 degrees around 180, so 170 is inside it.
    // Outside, the nearer end is found around the circle: 200 is 170 degrees from 30 but 150 from
    // -10.
    const FCase Cases[] = {{50, -10, 30, 30}, {-40, -10, 30, -10},   {200, -10, 30, -10},
                           {10, -10, 30, 10}, {170, 160, -160, 170}, {90, 160, -160, 160}};
    for (const FCase& C : Cases)
    {
        EXPECT_NEAR(FMath::ClampAngle(C.Angle, C.Min, C.Max), C.Expected, 1e-9) << C.Angle;
    }
}

TEST(MathUtil, MappedRanges)
{
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, 5), 150);
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, 15), 200);
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(0, 10, 100, 200, -5), 100);
    // The input range may run downwards: (2.5 - 10) / (0 - 10) = 0.75.
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueClamped(10, 0, 0, 1, 2.5), 0.75);
    EXPECT_DOUBLE_EQ(FMath::GetMappedRangeValueUnclamped(0, 10, 100, 200, 15), 250);
    // Both ends are 3, so there is no width to divide by. The value 4 lies past the range and
    // counts as all the way through.
    EXPECT_DOUBLE_EQ(FMath::GetRangePct(3, 3, 4), 1.0); // empty range
    EXPECT_DOUBLE_EQ(FMath::Lerp(2.0, 4.0, 0.25), 2.5);
    EXPECT_EQ(FMath::Clamp(5, 0, 3), 3);
}

TEST(MathUtil, FInterpToEasesAndSnaps)
{
    struct FCase
    {
        float Current, Target, Dt, Speed, Expected;
    };
    // The step is the remaining distance times dt * speed, with that factor capped at 1. In the
    // last row 0.25 * 2 covers half of -4. A speed of zero or below means no easing, not no
    // movement.
    const FCase Cases[] = {
        {0.f, 10.f, 0.1f, 5.f, 5.f},              // half of the remaining distance
        {0.f, 10.f, 1.f, 5.f, 10.f},              // fraction clamped to the whole
        {0.f, 10.f, 0.1f, 0.f, 10.f},             // speed 0 jumps
        {0.f, 10.f, 0.1f, -1.f, 10.f},            // negative speed jumps
        {10.f, 10.00005f, 0.01f, 1.f, 10.00005f}, // remaining squared distance below 1e-8: snap
        {0.f, -4.f, 0.25f, 2.f, -2.f},
    };
    for (const FCase& C : Cases)
    {
        EXPECT_FLOAT_EQ(FMath::FInterpTo(C.Current, C.Target, C.Dt, C.Speed), C.Expected)
            << C.Current << " -> " << C.Target;
    }
    // Just above the snap distance it still eases.
    EXPECT_LT(FMath::FInterpTo(0.0, 0.001, 0.01, 1.0), 0.001);
    // Here speed is in units per second: 4 * 0.5 moves 2. From 9.5 the same step would overshoot,
    // so it stops at 10.
    EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(0.0, 10.0, 0.5, 4.0), 2.0);
    EXPECT_DOUBLE_EQ(FMath::FInterpConstantTo(9.5, 10.0, 0.5, 4.0), 10.0);
}

TEST(MathUtil, VInterpToEasesAndSnapsOnSquaredDistance)
{
    const FVector Target(100, 0, 0);
    EXPECT_TRUE(FMath::VInterpTo(FVector::ZeroVector, Target, 0.1f, 5.f).Equals(FVector(50, 0, 0), 1e-6));
    EXPECT_EQ(FMath::VInterpTo(FVector::ZeroVector, Target, 0.5f, 5.f), Target);
    EXPECT_EQ(FMath::VInterpTo(FVector::ZeroVector, Target, 0.1f, 0.f), Target);
    // Remaining squared distance 2.5e-5 < 1e-4: the target exactly.
    const FVector Near(0.005, 0, 0);
    // The vector version snaps at a squared distance of 1e-4, much sooner than the scalar one at
    // 1e-8, so the two thresholds cannot be swapped.
    EXPECT_EQ(FMath::VInterpTo(FVector::ZeroVector, Near, 0.01f, 1.f), Near);
    // Squared distance 4e-4 is above the snap: it moves only part of the way.
    const FVector Far(0.02, 0, 0);
    const FVector Step = FMath::VInterpTo(FVector::ZeroVector, Far, 0.01f, 1.f);
    EXPECT_GT(Step.X, 0.0);
    EXPECT_LT(Step.X, 0.02);
    // Constant speed: at most speed x dt.
    EXPECT_TRUE(FMath::VInterpConstantTo(FVector::ZeroVector, Target, 0.5f, 10.f).Equals(FVector(5, 0, 0), 1e-9));
    EXPECT_EQ(FMath::VInterpConstantTo(FVector(99, 0, 0), Target, 0.5f, 10.f), Target);
}

TEST(MathUtil, RInterpToTakesTheShortestTurn)
{
    const FRotator R = FMath::RInterpTo(FRotator(0, 170, 0), FRotator(0, -170, 0), 0.1f, 5.f);
    EXPECT_TRUE(R.Equals(FRotator(0, 180, 0), 1e-5)); // 170 + half of +20
    const FRotator Snap = FMath::RInterpTo(FRotator(0, 10, 0), FRotator(0, 10.00001, 0), 0.1f, 1.f);
    EXPECT_EQ(Snap, FRotator(0, 10.00001, 0));
    // With no time passed the current value is kept, even though a speed of zero jumps to the
    // target in the other interpolation tests.
    EXPECT_EQ(FMath::RInterpTo(FRotator(1, 2, 3), FRotator(4, 5, 6), 0.f, 5.f), FRotator(1, 2, 3));
    // From -175 to 175 the short way is -10 degrees, so a step of 4 lands on -179.
    const FRotator C = FMath::RInterpConstantTo(FRotator(0, -175, 0), FRotator(0, 175, 0), 1.f, 4.f);
    EXPECT_NEAR(C.Yaw, -179.0, 1e-9); // four degrees the short way, toward the seam
}

TEST(MathUtil, QInterpToSlerpsAndSnaps)
{
    const FQuat A = FQuat::Identity;
    const FQuat B = FRotator(0, 90, 0).Quaternion();
    const FQuat Half = FMath::QInterpTo(A, B, 0.1f, 5.f);
    EXPECT_TRUE(Half.Equals(FRotator(0, 45, 0).Quaternion(), 1e-6));
    // The target must come back bit for bit, so the zero speed path may not go through a slerp and
    // its rounding.
    EXPECT_EQ(FMath::QInterpTo(A, B, 0.1f, 0.f), B);
}

TEST(MathUtil, ClosestPointOnSegment)
{
    const FVector S(0, 0, 0), E(10, 0, 0);
    struct FCase
    {
        FVector P, Expected;
    };
    // The position along the segment is limited to its ends: X = -5 projects to -0.5 of the length
    // and is held at the start, X = 15 to 1.5 and is held at the end.
    const FCase Cases[] = {
        {{-5, 3, 0}, {0, 0, 0}}, {{15, -3, 2}, {10, 0, 0}}, {{4, 7, -1}, {4, 0, 0}}, {{10, 1, 0}, {10, 0, 0}}};
    for (const FCase& C : Cases)
    {
        EXPECT_TRUE(FMath::ClosestPointOnSegment(C.P, S, E).Equals(C.Expected, 1e-12));
    }
    // A degenerate segment is its point.
    EXPECT_EQ(FMath::ClosestPointOnSegment(FVector(3, 3, 3), S, S), S);
    EXPECT_DOUBLE_EQ(FMath::PointDistToSegment(FVector(4, 3, 4), S, E), 5.0);
    EXPECT_TRUE(FMath::ClosestPointOnSegment2D(FVector2D(4, 7), FVector2D(0, 0), FVector2D(10, 0))
                    .Equals(FVector2D(4, 0), 1e-12));
}

TEST(MathUtil, SegmentToSegmentClosestPoints)
{
    struct FCase
    {
        FVector A1, B1, A2, B2, P1, P2;
    };
    // Clamping one segment changes the best point on the other. In the second row the lines cross
    // at X = 3, beyond the first segment, which is held at (1, 0, 0); the partner point is then
    // the nearest one to that end.
    const FCase Cases[] = {
        // Skew, crossing in projection.
        {{0, 0, 0}, {10, 0, 0}, {5, -5, 3}, {5, 5, 3}, {5, 0, 0}, {5, 0, 3}},
        // The second segment beyond the first's end: the end point and the nearest point.
        {{0, 0, 0}, {1, 0, 0}, {3, -1, 0}, {3, 1, 0}, {1, 0, 0}, {3, 0, 0}},
        // Both clamped to ends.
        {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {2, 5, 0}, {1, 0, 0}, {2, 1, 0}},
        // Degenerate first segment.
        {{2, 2, 0}, {2, 2, 0}, {0, 0, 0}, {10, 0, 0}, {2, 2, 0}, {2, 0, 0}},
        // Both degenerate.
        {{1, 1, 1}, {1, 1, 1}, {4, 5, 1}, {4, 5, 1}, {1, 1, 1}, {4, 5, 1}},
    };
    for (const FCase& C : Cases)
    {
        FVector P1, P2;
        FMath::SegmentDistToSegment(C.A1, C.B1, C.A2, C.B2, P1, P2);
        EXPECT_TRUE(P1.Equals(C.P1, 1e-9)) << P1.X << " " << P1.Y << " " << P1.Z;
        EXPECT_TRUE(P2.Equals(C.P2, 1e-9)) << P2.X << " " << P2.Y << " " << P2.Z;
    }
    // Parallel overlapping segments: any pair at the true distance, each on its own segment.
    FVector P1, P2;
    // The segments overlap from X = 5 to 10, and each X in that stretch gives the same distance of
    // 1. Expecting particular points would tie the test to one way of breaking the tie.
    FMath::SegmentDistToSegment(FVector(0, 0, 0), FVector(10, 0, 0), FVector(5, 1, 0), FVector(15, 1, 0), P1, P2);
    EXPECT_NEAR((P1 - P2).Size(), 1.0, 1e-9);
    EXPECT_GE(P1.X, 0.0);
    EXPECT_LE(P1.X, 10.0);
    EXPECT_GE(P2.X, 5.0);
    EXPECT_LE(P2.X, 15.0);
}

TEST(MathUtil, SegmentToSegmentMatchesBruteForce)
{
    // Deterministic pseudo-random segments compared with a dense search.
    std::uint32_t S = 12345u;
    auto Next = [&S]()
    {
        // Unsigned arithmetic wraps by definition, so the sequence repeats on each run. The upper
        // 24 bits are scaled to 0 up to 1 and then to -10 up to 10.
        S = S * 196314165u + 907633515u;
        return static_cast<double>(S >> 8) / 16777216.0 * 20.0 - 10.0;
    };
    for (int Case = 0; Case < 40; ++Case)
    {
        const FVector A1(Next(), Next(), Next()), B1(Next(), Next(), Next());
        const FVector A2(Next(), Next(), Next()), B2(Next(), Next(), Next());
        FVector P1, P2;
        FMath::SegmentDistToSegment(A1, B1, A2, B2, P1, P2);
        double Best = std::numeric_limits<double>::max();
        const int N = 400;
        // The first segment is sampled at 401 points, and the nearest point on the second is
        // computed for each, so Best can lie slightly above the true distance but not below it,
        // apart from rounding.
        for (int I = 0; I <= N; ++I)
        {
            const FVector Q1 = A1 + (B1 - A1) * (static_cast<double>(I) / N);
            Best = std::min(Best, (FMath::ClosestPointOnSegment(Q1, A2, B2) - Q1).Size());
        }
        EXPECT_LE((P1 - P2).Size(), Best + 1e-9) << Case;
        // The longest possible segment is 20 * sqrt(3), about 34.6, so samples are at most 0.087
        // apart and the true closest point is within 0.044 of one. Best can therefore exceed the
        // true distance by less than 0.05.
        EXPECT_GE((P1 - P2).Size(), Best - 0.05) << Case;
        // A short distance proves little if the points have left their segments, so each is also
        // checked to lie on its own.
        EXPECT_NEAR(FMath::PointDistToSegment(P1, A1, B1), 0.0, 1e-9);
        EXPECT_NEAR(FMath::PointDistToSegment(P2, A2, B2), 0.0, 1e-9);
    }
}

TEST(MathUtil, UnseededHelpersDrawLikeAStream)
{
    // The process-wide stream follows the same rule as FRandomStream, draw for draw.
    FMath::RandInit(1);
    // Both streams start from the same seed and must be drawn in the same order. A helper that
    // used one number more or fewer would shift all the draws after it.
    FRandomStream S(1);
    EXPECT_EQ(FMath::FRand(), S.GetFraction());
    EXPECT_EQ(FMath::VRand(), S.GetUnitVector());
    EXPECT_EQ(FMath::VRandCone(FVector(1, 0, 0), 0.3f), S.VRandCone(FVector(1, 0, 0), 0.3f));
    EXPECT_EQ(FMath::RandRange(0, 9), S.RandRange(0, 9));
    EXPECT_EQ(FMath::FRandRange(-5.0, 5.0), S.FRandRange(-5.0, 5.0));
}

TEST(MathUtil, UnseededHelpersStayInRange)
{
    // Seeding makes a failure repeatable and independent of the draws made by other tests.
    FMath::RandInit(5);
    for (int I = 0; I < 500; ++I)
    {
        const float F = FMath::FRand();
        ASSERT_GE(F, 0.f);
        // The fraction may be 0 but not 1, while the integer range below includes both of its
        // ends.
        ASSERT_LT(F, 1.f);
        const int R = FMath::RandRange(-2, 2);
        ASSERT_GE(R, -2);
        ASSERT_LE(R, 2);
        ASSERT_NEAR(FMath::VRand().Size(), 1.0, 1e-9);
        const FVector C = FMath::VRandCone(FVector(0, 1, 0), 0.1f);
        // The dot product of two unit vectors is the cosine of the angle between them, so staying
        // within 0.1 radians means at least cos(0.1), about 0.995. The small slack covers the
        // angle being passed as a float.
        ASSERT_GE(C | FVector(0, 1, 0), std::cos(0.1) - 1e-6);
    }
}
