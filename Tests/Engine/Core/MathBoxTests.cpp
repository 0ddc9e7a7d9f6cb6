/*
 * Checks how axis-aligned boxes grow from nothing, what is derived from Min and Max, which points
 * and boxes count as inside or touching, and what transforms and segment queries return. A box
 * that has received no point has no bounds, so several tests confirm that bIsValid stays false and
 * that queries respect it. Small whole-number inputs are compared exactly, while results of a turn
 * get a tolerance. The tests share no state and can run in any order.
 */
#include "Core/Box.h"
#include "Core/Box2D.h"
#include "Core/Matrix.h"
#include "Core/Transform.h"

#include <gtest/gtest.h>

TEST(MathBox, ValidFlagFollowsWhatWasAdded)
{
    FBox B;
    EXPECT_FALSE(B.bIsValid);
    B += FBox(); // adding an invalid box changes nothing
    EXPECT_FALSE(B.bIsValid);
    // The first point sets both corners by itself. Merging it with a zero-filled box would leave
    // Min at (0, 0, 0).
    B += FVector(1, 2, 3);
    EXPECT_TRUE(B.bIsValid);
    EXPECT_EQ(B.Min, FVector(1, 2, 3));
    EXPECT_EQ(B.Max, FVector(1, 2, 3));
    B += FVector(-1, 5, 0);
    EXPECT_EQ(B.Min, FVector(-1, 2, 0));
    EXPECT_EQ(B.Max, FVector(1, 5, 3));
    // Merging works per axis: Min.Y drops from 2 to 0 and Max.Z rises from 3 to 10, while X keeps
    // -1 to 1 because 0 to 0.5 lies within it.
    B += FBox(FVector(0, 0, 0), FVector(0.5, 0.5, 10));
    EXPECT_EQ(B.Min, FVector(-1, 0, 0));
    EXPECT_EQ(B.Max, FVector(1, 5, 10));
    FBox C;
    C += B;
    EXPECT_TRUE(C.bIsValid);
    EXPECT_EQ(C, B);

    const std::vector<FVector> Points = {{3, 0, 0}, {-3, 1, 2}, {0, -4, -2}};
    const FBox P(Points);
    EXPECT_TRUE(P.bIsValid);
    EXPECT_EQ(P.Min, FVector(-3, -4, -2));
    EXPECT_EQ(P.Max, FVector(3, 1, 2));
    EXPECT_FALSE(FBox(std::vector<FVector>{}).bIsValid);
}

TEST(MathBox, CenterExtentAndSize)
{
    const FBox B(FVector(-2, 0, 4), FVector(6, 10, 8));
    EXPECT_EQ(B.GetCenter(), FVector(2, 5, 6));
    // Extent is half the size, measured from the centre: X from -2 to 6 has size 8, centre 2 and
    // extent 4.
    EXPECT_EQ(B.GetExtent(), FVector(4, 5, 2));
    EXPECT_EQ(B.GetSize(), FVector(8, 10, 4));
    EXPECT_DOUBLE_EQ(B.GetVolume(), 320.0);
    EXPECT_EQ(B.ExpandBy(1).Min, FVector(-3, -1, 3));
    EXPECT_EQ(B.ExpandBy(FVector(1, 2, 3)).Max, FVector(7, 12, 11));
    EXPECT_EQ(B.ShiftBy(FVector(1, 1, 1)).Min, FVector(-1, 1, 5));
    EXPECT_EQ(B.MoveTo(FVector(0, 0, 0)).GetCenter(), FVector(0, 0, 0));
}

TEST(MathBox, InsideAndIntersect)
{
    const FBox B(FVector(0, 0, 0), FVector(10, 10, 10));
    struct FCase
    {
        FVector P;
        bool bInside, bInsideOrOn;
    };
    const FCase Cases[] = {{{5, 5, 5}, true, true},
                           {{0, 5, 5}, false, true},
                           {{10, 10, 10}, false, true},
                           {{-0.1, 5, 5}, false, false},
                           {{5, 5, 10.1}, false, false}};
    for (const FCase& C : Cases)
    {
        EXPECT_EQ(B.IsInside(C.P), C.bInside) << C.P.X << " " << C.P.Y << " " << C.P.Z;
        EXPECT_EQ(B.IsInsideOrOn(C.P), C.bInsideOrOn);
    }
    struct FPair
    {
        FBox Other;
        bool bIntersect;
    };
    // A gap on one axis is enough to part two boxes: the third pair is 0.01 away on X, and the
    // fourth overlaps on X and Y but ends at Z -0.5.
    const FPair Pairs[] = {
        {{FVector(5, 5, 5), FVector(15, 15, 15)}, true},
        {{FVector(10, 0, 0), FVector(20, 10, 10)}, true}, // touching faces count
        {{FVector(10.01, 0, 0), FVector(20, 10, 10)}, false},
        {{FVector(2, 2, -5), FVector(3, 3, -0.5)}, false},
        {{FVector(-5, -5, -5), FVector(20, 20, 20)}, true}, // containing
    };
    for (const FPair& P : Pairs)
    {
        EXPECT_EQ(B.Intersect(P.Other), P.bIntersect);
        EXPECT_EQ(P.Other.Intersect(B), P.bIntersect);
    }
    EXPECT_TRUE(B.IsInside(FBox(FVector(1, 1, 1), FVector(2, 2, 2))));
}

TEST(MathBox, TransformByBoundsTheTurnedCorners)
{
    const FBox B(FVector(-1, -1, -1), FVector(1, 1, 1));
    const FTransform T(FRotator(0, 45, 0), FVector(10, 0, 0), FVector(2, 2, 1));
    const FBox R = B.TransformBy(T);
    // Scaling takes the corner (1, 1) to (2, 2), which is 2 * sqrt(2) from the Z axis, and the yaw
    // of 45 swings it onto an axis. The half width becomes about 2.83 instead of 2.
    const double D = 2.0 * std::sqrt(2.0);
    EXPECT_TRUE(R.bIsValid);
    EXPECT_TRUE(R.Min.Equals(FVector(10 - D, -D, -1), 1e-9));
    EXPECT_TRUE(R.Max.Equals(FVector(10 + D, D, 1), 1e-9));
    const FBox M = B.TransformBy(T.ToMatrixWithScale());
    EXPECT_TRUE(M.Equals(R, 1e-9));
    EXPECT_FALSE(FBox().TransformBy(T).bIsValid);
}

TEST(MathBox, SegmentsMeetTheBoxThroughItsSlabs)
{
    const FBox B(FVector(0, 0, 0), FVector(10, 10, 10));
    // The two diagonals follow X + Y = 21 and X + Y = 20, so one passes just outside the edge at
    // (10, 10) and the other touches it.
    const struct
    {
        const char* Name;
        FVector Start;
        FVector End;
        double Tolerance;
        bool bMeets;
    } Cases[] = {
        {"straight through", FVector(-5, 5, 5), FVector(15, 5, 5), 1e-12, true},
        {"along a face", FVector(-5, 10, 5), FVector(15, 10, 5), 1e-12, true},
        {"stops short", FVector(-5, 5, 5), FVector(-1, 5, 5), 1e-12, false},
        {"starts beyond", FVector(11, 5, 5), FVector(20, 5, 5), 1e-12, false},
        {"passes above", FVector(-5, 11, 5), FVector(15, 11, 5), 1e-12, false},
        {"ends on a corner", FVector(-5, -5, -5), FVector(0, 0, 0), 1e-12, true},
        {"diagonal misses the corner", FVector(5, 16, 5), FVector(16, 5, 5), 1e-12, false},
        {"diagonal clips the corner", FVector(5, 15, 5), FVector(15, 5, 5), 1e-12, true},
        {"a point inside", FVector(5, 5, 5), FVector(5, 5, 5), 1e-12, true},
        {"a point outside", FVector(5, 5, 11), FVector(5, 5, 11), 1e-12, false},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(B.IntersectsSegment(Case.Start, Case.End, Case.Tolerance), Case.bMeets) << Case.Name;
        EXPECT_EQ(B.IntersectsSegment(Case.End, Case.Start, Case.Tolerance), Case.bMeets) << Case.Name << " reversed";
    }
    // Moving less than the tolerance along Z counts as not moving: only Start's Z is tested.
    const FVector Above(-5, 5, 10.0000001);
    const FVector Below(15, 5, 9.9999999);
    // Z changes by 2e-7, less than 1e-6, so the answer hangs on the start point: Above begins over
    // the top face and is rejected, Below begins under it and is accepted. Swapping the ends can
    // therefore change the result here.
    EXPECT_FALSE(B.IntersectsSegment(Above, Below, 1e-6));
    EXPECT_TRUE(B.IntersectsSegment(Below, Above, 1e-6));
    // With the finer tolerance the segment crosses the top face halfway along, at X = 5, which is
    // within the box.
    EXPECT_TRUE(B.IntersectsSegment(Above, Below, 1e-12)) << "clipped on Z: it comes down through the top";
    EXPECT_FALSE(FBox().IntersectsSegment(FVector(0, 0, 0), FVector(1, 1, 1), 1e-12)) << "an invalid box";
}

TEST(MathBox2D, BasicsMatchTheThreeDimensionalBox)
{
    FBox2D B;
    EXPECT_FALSE(B.bIsValid);
    B += FVector2D(1, 2);
    B += FVector2D(-3, 6);
    EXPECT_TRUE(B.bIsValid);
    EXPECT_EQ(B.Min, FVector2D(-3, 2));
    EXPECT_EQ(B.Max, FVector2D(1, 6));
    EXPECT_EQ(B.GetCenter(), FVector2D(-1, 4));
    EXPECT_EQ(B.GetExtent(), FVector2D(2, 2));
    EXPECT_DOUBLE_EQ(B.GetArea(), 16.0);
    EXPECT_TRUE(B.IsInside(FVector2D(0, 3)));
    EXPECT_FALSE(B.IsInside(FVector2D(1, 3)));
    EXPECT_TRUE(B.IsInsideOrOn(FVector2D(1, 3)));
    EXPECT_EQ(B.ExpandBy(1).Min, FVector2D(-4, 1));
}
