/*
 * Turns tracked joint positions into a hand basis, a sample check, finger measurements and on/off
 * gesture states. Nothing is remembered here: the distance and curl functions return a number, and
 * the matching closed or trigger test takes it together with the caller's previous state, which
 * selects a looser threshold once the gesture is on. A caller that doesn't pass the last result
 * back loses that margin, and the gesture can flicker at the limit.
 */
#include "Player/RBLHandTrackingRules.h"

#include "Core/MathUtil.h"
#include "Core/Matrix.h"

namespace
{
bool IsDegenerate(const FVector& V)
{
    return FMath::Abs(V.X) <= 1e-4 && FMath::Abs(V.Y) <= 1e-4 && FMath::Abs(V.Z) <= 1e-4;
}
} // namespace

FQuat RBLMakeHandBasis(const FVector& A, const FVector& B, const FVector& C, const FVector& D)
{
    const FVector X = C - A;
    // Swapping B and D, or mirroring the hand, turns this normal to the opposite side.
    const FVector Z = FVector::CrossProduct(B - A, D - A);
    if (IsDegenerate(X) || IsDegenerate(Z))
    {
        return FQuat::Identity;
    }
    return FRotationMatrix::MakeFromXZ(X.GetSafeNormal(), Z.GetSafeNormal()).ToQuat();
}

bool RBLIsPlausibleHandSample(const FXRHandTrackingState& State)
{
    if (!State.bValid || State.TrackingStatus != ETrackingStatus::Tracked)
    {
        return false;
    }
    const double Span = FVector::Dist(State.Positions[1], State.Positions[15]);
    const double Knuckles = FVector::Dist(State.Positions[7], State.Positions[22]);
    return Span > 4.0 && Span < 40.0 && Knuckles > 2.0;
}

float RBLIndexCurl(const FRBLHandJoints& J)
{
    // The 0.1 cm floor prevents a division by zero when the joints coincide.
    const double Length =
        FMath::Max(FVector::Dist(J[7], J[8]) + FVector::Dist(J[8], J[9]) + FVector::Dist(J[9], J[10]), 0.1);
    const double Ratio = FVector::Dist(J[10], J[7]) / Length;
    // A ratio of 0.765 gives 0.165 x 3.030303, a curl of 0.5.
    return static_cast<float>(FMath::Clamp((0.93 - Ratio) * 3.030303, 0.0, 1.0));
}

double RBLPinchDistance(const FRBLHandJoints& J)
{
    return FVector::Dist(J[5], J[10]);
}

double RBLFistDistance(const FRBLHandJoints& J)
{
    return (FVector::Dist(J[0], J[15]) + FVector::Dist(J[0], J[20]) + FVector::Dist(J[0], J[25])) / 3.0;
}

bool RBLIsPinchClosed(double Distance, bool bPinching)
{
    return Distance < (bPinching ? 3.6 : 2.2);
}

bool RBLIsFistClosed(double Distance, bool bFist)
{
    return Distance < (bFist ? 7.4 : 5.8);
}

bool RBLTriggerCurl(float Curl, bool bWasOn)
{
    return Curl > (bWasOn ? 0.35f : 0.6f);
}

FVector RBLHeldFingerDirection(const FVector& Forward, const FVector& Palm, int32_t Segment, bool bIndexOnTrigger,
                               float Curl)
{
    const int32_t S = FMath::Clamp(Segment, 0, 2);
    double Angle = 0.0;
    if (bIndexOnTrigger)
    {
        const double C = Curl;
        // The bends add up along the finger: curl 0 gives 18, 56 and 78 degrees, curl 1 gives 50,
        // 132 and 180.
        const double A0 = 18.0 + 32.0 * C;
        const double A1 = A0 + 38.0 + 44.0 * C;
        const double A2 = A1 + 22.0 + 26.0 * C;
        Angle = S == 0 ? A0 : (S == 1 ? A1 : A2);
    }
    else
    {
        static constexpr double Angles[3] = {72.0, 160.0, 225.0};
        Angle = Angles[S];
    }
    const double Radians = Angle * FMath::PI / 180.0;
    return (Forward * FMath::Cos(Radians) + Palm * FMath::Sin(Radians)).GetSafeNormal();
}
