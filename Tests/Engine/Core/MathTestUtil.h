#pragma once

#include "Core/Vector.h"

#include <gtest/gtest.h>

// EXPECT_TRUE(SameVector(A, B)): the vectors agree within Tol per component, both printed when not.
inline ::testing::AssertionResult SameVector(const FVector& A, const FVector& B, double Tol = 1e-9)
{
    if (A.Equals(B, Tol))
    {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << A.X << ", " << A.Y << ", " << A.Z << ") vs (" << B.X << ", " << B.Y
                                         << ", " << B.Z << ")";
}
