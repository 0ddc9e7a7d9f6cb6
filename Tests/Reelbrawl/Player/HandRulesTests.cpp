#include "Player/RBLHandGestures.h"
#include "Player/RBLHandTrackingRules.h"

#include "Core/MathUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// Each closing rule just inside and just outside its start and its hold: a pinch starts under 2.2 cm
// and holds under 3.6, a fist 5.8 and 7.4, the trigger curl starts above 0.6 and holds above 0.35.
TEST(HandRules, PinchFistAndTriggerStartTightAndHoldLoose)
{
    struct FCase
    {
        double Distance;
        bool bHeld;
        bool bPinch;
        bool bFist;
    };
    const FCase Cases[] = {
        {2.19, false, true, true},
        {2.21, false, false, true},
        {3.59, true, true, true},
        {3.61, true, false, true},
        {5.79, false, false, true},
        {5.81, false, false, false},
        {7.39, true, false, true},
        {7.41, true, false, false},
        // Exactly on a line is outside it.
        {2.2, false, false, true},
        {3.6, true, false, true},
        {5.8, false, false, false},
        {7.4, true, false, false},
    };
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(RBLIsPinchClosed(Case.Distance, Case.bHeld), Case.bPinch) << Case.Distance << " " << Case.bHeld;
        EXPECT_EQ(RBLIsFistClosed(Case.Distance, Case.bHeld), Case.bFist) << Case.Distance << " " << Case.bHeld;
    }
    const struct
    {
        float Curl;
        bool bWasOn;
        bool bOn;
    } Curls[] = {{0.61f, false, true}, {0.59f, false, false}, {0.36f, true, true},
                 {0.34f, true, false}, {0.6f, false, false},  {0.35f, true, false}};
    for (const auto& Case : Curls)
    {
        EXPECT_EQ(RBLTriggerCurl(Case.Curl, Case.bWasOn), Case.bOn) << Case.Curl << " " << Case.bWasOn;
    }
}

// The index finger from its knuckle (joint 7) through 8 and 9 to its tip (10), three 3 cm bones: the
// tip's span from the knuckle against the finger's length gives the curl (0.93 - ratio) / 0.33,
// clamped to 0..1; a finger shorter than 0.1 cm counts as 0.1 long.
TEST(HandRules, TheIndexCurlIsTheTipsSpanAgainstTheFingersLength)
{
    const auto Finger = [](const FVector& Knuckle2, const FVector& Knuckle3, const FVector& Tip)
    {
        FRBLHandJoints J{};
        J[8] = Knuckle2;
        J[9] = Knuckle3;
        J[10] = Tip;
        return J;
    };
    const double Sin60 = std::sqrt(3.0) / 2.0;
    const struct
    {
        const char* What;
        FRBLHandJoints Joints;
        float Curl;
    } Cases[] = {
        {"straight", Finger(FVector(3.0, 0.0, 0.0), FVector(6.0, 0.0, 0.0), FVector(9.0, 0.0, 0.0)), 0.f},
        // span sqrt(63): ratio 0.881917
        {"tip bent 60", Finger(FVector(3.0, 0.0, 0.0), FVector(6.0, 0.0, 0.0), FVector(7.5, 3.0 * Sin60, 0.0)),
         0.145706f},
        // span sqrt(45): ratio 0.745356
        {"tip bent 90", Finger(FVector(3.0, 0.0, 0.0), FVector(6.0, 0.0, 0.0), FVector(6.0, 3.0, 0.0)), 0.559528f},
        {"folded", Finger(FVector(3.0, 0.0, 0.0), FVector(3.0, 3.0, 0.0), FVector(0.0, 3.0, 0.0)), 1.f},
        // 0.09 cm long, taken as 0.1: ratio 0.9
        {"a speck", Finger(FVector::ZeroVector, FVector::ZeroVector, FVector(0.09, 0.0, 0.0)), 0.0909091f},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_NEAR(RBLIndexCurl(Case.Joints), Case.Curl, 1e-5f) << Case.What;
    }
}

// The thumb tip (5) to the index tip (10); the palm (0) to the middle, ring and little tips on average.
TEST(HandRules, PinchAndFistDistancesTakeTheirJoints)
{
    FRBLHandJoints J{};
    J[5] = FVector(1.0, 2.0, 2.0);
    J[10] = FVector(1.0, 2.0, 5.0);
    J[15] = FVector(6.0, 0.0, 0.0);
    J[20] = FVector(0.0, 3.0, 0.0);
    J[25] = FVector(0.0, 0.0, -9.0);
    EXPECT_DOUBLE_EQ(RBLPinchDistance(J), 3.0);
    EXPECT_DOUBLE_EQ(RBLFistDistance(J), 6.0);
}

// A sample is believed when valid and tracked, its wrist (1) 4 to 40 cm from the middle tip (15)
// and its index knuckle (7) over 2 cm from the little knuckle (22).
TEST(HandRules, APlausibleSampleIsTrackedAndHandSized)
{
    struct FCase
    {
        double Span;
        double Knuckles;
        bool bValid;
        ETrackingStatus Status;
        bool bPlausible;
    };
    const FCase Cases[] = {
        {18.0, 7.0, true, ETrackingStatus::Tracked, true},       {4.01, 7.0, true, ETrackingStatus::Tracked, true},
        {3.99, 7.0, true, ETrackingStatus::Tracked, false},      {39.99, 7.0, true, ETrackingStatus::Tracked, true},
        {40.01, 7.0, true, ETrackingStatus::Tracked, false},     {18.0, 2.01, true, ETrackingStatus::Tracked, true},
        {18.0, 1.99, true, ETrackingStatus::Tracked, false},     {18.0, 7.0, false, ETrackingStatus::Tracked, false},
        {18.0, 7.0, true, ETrackingStatus::InertialOnly, false}, {4.0, 7.0, true, ETrackingStatus::Tracked, false},
        {40.0, 7.0, true, ETrackingStatus::Tracked, false},      {18.0, 2.0, true, ETrackingStatus::Tracked, false},
    };
    for (const FCase& Case : Cases)
    {
        FXRHandTrackingState State;
        State.bValid = Case.bValid;
        State.TrackingStatus = Case.Status;
        State.Positions[1] = FVector(10.0, 0.0, 0.0);
        State.Positions[15] = FVector(10.0, Case.Span, 0.0);
        State.Positions[7] = FVector(0.0, 0.0, 5.0);
        State.Positions[22] = FVector(0.0, 0.0, 5.0 + Case.Knuckles);
        EXPECT_EQ(RBLIsPlausibleHandSample(State), Case.bPlausible) << Case.Span << " " << Case.Knuckles;
    }
}

// A held finger's segments bend from Forward toward Palm: 72, 160 and 225 degrees, or on a trigger
// 18 + 32c, then 38 + 44c and 22 + 26c more; segments outside 0..2 take the nearest.
TEST(HandRules, AHeldFingerBendsByItsSegmentsAngles)
{
    const FVector Forward(1.0, 0.0, 0.0);
    const FVector Palm(0.0, 0.0, -1.0);
    const auto Degrees = [&](const FVector& D) { return std::atan2(-D.Z, D.X) * 180.0 / FMath::PI; };
    struct FCase
    {
        int32_t Segment;
        bool bTrigger;
        float Curl;
        double Angle; // from Forward toward Palm, -180..180
    };
    const FCase Cases[] = {
        {0, false, 0.f, 72.0},   {1, false, 0.f, 160.0}, {2, false, 0.f, 225.0 - 360.0}, {-1, false, 0.f, 72.0},
        {3, false, 0.f, -135.0}, {0, true, 0.f, 18.0},   {1, true, 0.f, 56.0},           {2, true, 0.f, 78.0},
        {0, true, 0.5f, 34.0},   {1, true, 0.5f, 94.0},  {2, true, 0.5f, 129.0},         {2, true, 1.f, 180.0},
    };
    for (const FCase& Case : Cases)
    {
        const FVector D = RBLHeldFingerDirection(Forward, Palm, Case.Segment, Case.bTrigger, Case.Curl);
        EXPECT_NEAR(D.Size(), 1.0, 1e-9);
        const double Got = Degrees(D);
        const double Off = std::remainder(Got - Case.Angle, 360.0);
        EXPECT_NEAR(Off, 0.0, 1e-6) << Case.Segment << " " << Case.bTrigger << " " << Case.Curl << ": " << Got;
    }
}

// The hand's basis: X from the wrist to the middle knuckle, Z the normal of wrist, index and little
// knuckles; any axis with every part at most 1e-4 gives the identity.
TEST(HandRules, TheHandBasisFollowsItsKnucklesUnlessDegenerate)
{
    const FVector A(0.0, 0.0, 0.0);
    const FVector C(8.0, 0.0, 0.0);
    const FVector B(7.0, 2.0, 0.0);
    const FVector D(7.0, -2.0, 0.0);
    const FQuat Basis = RBLMakeHandBasis(A, B, C, D);
    EXPECT_TRUE(Basis.GetAxisX().Equals(FVector(1.0, 0.0, 0.0), 1e-9));
    EXPECT_TRUE(Basis.GetAxisZ().Equals(FVector(0.0, 0.0, -1.0), 1e-9));
    // Just above the threshold the axis counts; at it, the identity.
    EXPECT_FALSE(RBLMakeHandBasis(A, B, FVector(2e-4, 0.0, 0.0), D).Equals(FQuat::Identity, 1e-9));
    EXPECT_TRUE(RBLMakeHandBasis(A, B, FVector(1e-4, -1e-4, 1e-4), D).Equals(FQuat::Identity, 1e-12));
    EXPECT_TRUE(RBLMakeHandBasis(A, B, C, B).Equals(FQuat::Identity, 1e-12));
    // Any one part past 1e-4 keeps the axis, and a flat palm alone gives the identity whatever X is.
    const FVector JustPast[] = {FVector(1.1e-4, 0.0, 0.0), FVector(0.0, 1.1e-4, 0.0), FVector(0.0, 0.0, 1.1e-4)};
    const FVector TiltedB(2.0, 7.0, 3.0); // a palm normal in no axis plane: (64, -5, -31)
    const FVector TiltedD(3.0, -5.0, 7.0);
    for (const FVector& X : JustPast)
    {
        EXPECT_FALSE(RBLMakeHandBasis(A, TiltedB, X, TiltedD).Equals(FQuat::Identity, 1e-9))
            << X.X << " " << X.Y << " " << X.Z;
    }
    EXPECT_TRUE(RBLMakeHandBasis(A, B, FVector(0.0, 8.0, 0.0), B).Equals(FQuat::Identity, 1e-12));
}
// Samples fed one by one to a fresh detector; the index of the sample it fires on, or -1.
struct FShakeSample
{
    double Now;
    FVector Location;
};

int32_t FirstShake(const std::vector<FShakeSample>& Samples)
{
    FRBLShakeGesture Shake;
    for (size_t I = 0; I < Samples.size(); ++I)
    {
        if (Shake.Update(Samples[I].Now, Samples[I].Location))
        {
            return static_cast<int32_t>(I);
        }
    }
    return -1;
}

// Three fast 20 cm swings along Y 0.1 s apart (the third ends at Y 20, time 0.4), then Tail; the
// fourth reversal fires.
std::vector<FShakeSample> ThreeSwingsThen(std::vector<FShakeSample> Tail)
{
    std::vector<FShakeSample> Samples = {
        {0.1, FVector(0, 0, 0)}, {0.2, FVector(0, 20, 0)}, {0.3, FVector(0, 0, 0)}, {0.4, FVector(0, 20, 0)}};
    Samples.insert(Samples.end(), Tail.begin(), Tail.end());
    return Samples;
}

// The shake at each of its lines: samples no more than 0.2 s apart, moves of 0.3 cm or more, a
// reversal against the last direction beyond a dot of -0.3, within 0.4 s of the last fast move.
TEST(HandRules, AShakeAtEachOfItsLines)
{
    const double Cos = 0.31; // the fourth move's part against the last direction
    const double Side = std::sqrt(1.0 - Cos * Cos);
    const struct
    {
        const char* What;
        std::vector<FShakeSample> Samples;
        int32_t Fires;
    } Cases[] = {
        {"the fourth swing", ThreeSwingsThen({{0.5, FVector(0, 0, 0)}}), 4},
        {"samples 0.19 s apart",
         {{0.0, FVector(0, 0, 0)},
          {0.19, FVector(0, 20, 0)},
          {0.38, FVector(0, 0, 0)},
          {0.57, FVector(0, 20, 0)},
          {0.76, FVector(0, 0, 0)}},
         4},
        {"samples 0.21 s apart start over",
         {{0.0, FVector(0, 0, 0)},
          {0.21, FVector(0, 20, 0)},
          {0.42, FVector(0, 0, 0)},
          {0.63, FVector(0, 20, 0)},
          {0.84, FVector(0, 0, 0)}},
         -1},
        {"a last move of 0.31 cm", ThreeSwingsThen({{0.402, FVector(0, 19.69, 0)}}), 4},
        {"a last move of 0.29 cm is no move", ThreeSwingsThen({{0.402, FVector(0, 19.71, 0)}}), -1},
        {"a last move at the same time counts nothing", ThreeSwingsThen({{0.4, FVector(0, 0, 0)}}), -1},
        {"a reversal just past the dot line", ThreeSwingsThen({{0.5, FVector(10 * Side, 20 - 10 * Cos, 0)}}), 4},
        {"a turn short of the dot line", ThreeSwingsThen({{0.5, FVector(10 * Side, 20 - 10 * 0.29, 0)}}), -1},
        // Slow moves keep the samples alive but not the swing: 0.39 s after the last fast one still
        // reverses, 0.41 s starts over.
        {"a reversal 0.39 s after",
         ThreeSwingsThen({{0.5, FVector(0, 20.5, 0)},
                          {0.6, FVector(0, 21, 0)},
                          {0.7, FVector(0, 21.5, 0)},
                          {0.79, FVector(0, 0, 0)}}),
         7},
        {"a reversal 0.41 s after",
         ThreeSwingsThen({{0.5, FVector(0, 20.5, 0)},
                          {0.6, FVector(0, 21, 0)},
                          {0.7, FVector(0, 21.5, 0)},
                          {0.81, FVector(0, 0, 0)}}),
         -1},
        // Exactly on a line (times and lengths exact in binary): a gap of 0.2 s still counts, 55 cm/s is
        // fast, a reversal 0.4 s after the last fast move still reverses.
        {"a gap of exactly 0.2 s",
         {{0.0, FVector(0, 0, 0)},
          {0.2, FVector(0, 20, 0)},
          {0.3, FVector(0, 0, 0)},
          {0.4, FVector(0, 20, 0)},
          {0.5, FVector(0, 0, 0)}},
         4},
        {"exactly 55 cm/s",
         {{0.0, FVector(0, 0, 0)},
          {0.125, FVector(0, 6.875, 0)},
          {0.25, FVector(0, 0, 0)},
          {0.375, FVector(0, 6.875, 0)},
          {0.5, FVector(0, 0, 0)}},
         4},
        {"a reversal exactly 0.4 s after",
         {{0.0, FVector(0, 0, 0)},
          {0.125, FVector(0, 20, 0)},
          {0.225, FVector(0, 20.5, 0)},
          {0.325, FVector(0, 21, 0)},
          {0.425, FVector(0, 21.5, 0)},
          {0.125 + 0.4, FVector(0, 0, 0)},
          {0.625, FVector(0, 20, 0)},
          {0.725, FVector(0, 0, 0)}},
         7},
        {"a fast move that does not reverse keeps the count",
         ThreeSwingsThen({{0.5, FVector(0, 40, 0)}, {0.6, FVector(0, 20, 0)}}), 5},
        // A gap in the samples starts the count over even within 0.4 s of the last swing: the first
        // fast move then counts one whichever way it goes.
        {"a gap starts over",
         ThreeSwingsThen({{0.61, FVector(0, 20, 0)},
                          {0.7, FVector(0, 40, 0)},
                          {0.8, FVector(0, 20, 0)},
                          {0.9, FVector(0, 40, 0)},
                          {1.0, FVector(0, 20, 0)}}),
         8},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(FirstShake(Case.Samples), Case.Fires) << Case.What;
    }
    // Firing starts the detector over.
    FRBLShakeGesture Shake;
    for (const FShakeSample& S : ThreeSwingsThen({{0.5, FVector(0, 0, 0)}}))
    {
        Shake.Update(S.Now, S.Location);
    }
    EXPECT_EQ(Shake.Reversals, 0);
    EXPECT_LT(Shake.LastSampleTime, 0.0);
}

struct FClapSample
{
    double Now;
    float Distance;
    bool bUpdate = true;
};

int32_t FirstClap(const std::vector<FClapSample>& Samples)
{
    FRBLClapGesture Clap;
    for (size_t I = 0; I < Samples.size(); ++I)
    {
        if (Clap.Update(Samples[I].Now, Samples[I].Distance, Samples[I].bUpdate))
        {
            return static_cast<int32_t>(I);
        }
    }
    return -1;
}

// The clap at each of its lines: armed apart beyond 18 cm; a fast close (over 60 cm/s, measured
// across changes of 0.3 cm or more from a sample at most 0.2 s old) fires below 13 cm for 0.25 s;
// palms under 11 cm fire once held 0.2 s; without a fresh sample the close is projected.
TEST(HandRules, AClapAtEachOfItsLines)
{
    const struct
    {
        const char* What;
        std::vector<FClapSample> Samples;
        int32_t Fires;
    } Cases[] = {
        {"armed at 18.9, 61 cm/s to 12.8", {{0.0, 18.9f}, {0.1, 12.8f}}, 1},
        {"never apart beyond 18", {{0.0, 17.9f}, {0.1, 5.f}, {0.5, 5.f}}, -1},
        {"59 cm/s is no fast close", {{0.0, 18.8f}, {0.1, 12.9f}, {0.15, 12.9f}}, -1},
        {"fast to 13.1 does not fire", {{0.0, 30.f}, {0.1, 13.1f}, {0.2, 13.1f}, {0.3, 13.1f}}, -1},
        {"fast, then under 13 at 0.24 s", {{0.0, 30.f}, {0.1, 14.f}, {0.2, 14.1f}, {0.34, 12.9f}}, 3},
        {"fast, then under 13 at 0.26 s", {{0.0, 30.f}, {0.1, 14.f}, {0.2, 14.1f}, {0.36, 12.9f}}, -1},
        {"a sample 0.19 s old measures", {{0.0, 30.f}, {0.19, 12.9f}}, 1},
        {"a sample 0.21 s old starts over", {{0.0, 30.f}, {0.21, 12.9f}}, -1},
        {"a second sample at the same time measures nothing", {{0.0, 30.f}, {0.0, 12.9f}, {0.05, 12.9f}}, -1},
        {"a change of 0.31 cm measures", {{0.0, 20.f}, {0.25, 13.2f}, {0.254, 12.89f}}, 2},
        {"a change of 0.25 cm does not", {{0.0, 20.f}, {0.25, 13.2f}, {0.254, 12.95f}}, -1},
        {"held under 11 for 0.21 s", {{0.0, 20.f}, {0.3, 10.9f}, {0.49, 10.9f}, {0.51, 10.9f}}, 3},
        {"held at 11.1", {{0.0, 20.f}, {0.3, 11.1f}, {0.49, 11.1f}, {0.51, 11.1f}, {0.9, 11.1f}}, -1},
        {"apart again restarts the hold",
         {{0.0, 20.f}, {0.3, 10.9f}, {0.4, 11.2f}, {0.45, 10.9f}, {0.6, 10.9f}, {0.66, 10.9f}},
         5},
        {"projected to 13.5", {{0.0, 30.f}, {0.1, 20.f}, {0.165, 0.f, false}}, -1},
        {"projected to 12.5", {{0.0, 30.f}, {0.1, 20.f}, {0.175, 0.f, false}}, 2},
        {"projected 0.24 s after the fast close", {{0.0, 30.f}, {0.1, 20.f}, {0.34, 0.f, false}}, 2},
        {"projected 0.26 s after the fast close", {{0.0, 30.f}, {0.1, 20.f}, {0.36, 0.f, false}}, -1},
        {"projected unarmed", {{0.0, 17.f}, {0.1, 10.f}, {0.2, 0.f, false}}, -1},
        // Exactly on a line (times and distances exact in binary) is outside it: 18 cm does not arm,
        // 60 cm/s is no fast close, 13 cm does not fire, 11 cm is not together; a fast close still
        // counts 0.25 s later, a sample exactly 0.2 s old still measures, palms together fire at
        // exactly 0.2 s.
        {"apart by exactly 18", {{0.0, 18.f}, {0.1, 10.f}, {0.5, 10.f}}, -1},
        {"exactly 60 cm/s", {{0.0, 19.5f}, {0.125, 12.f}, {0.2, 12.f}}, -1},
        {"fast to exactly 13", {{0.0, 30.f}, {0.1, 13.f}, {0.2, 13.f}}, -1},
        {"held at exactly 11", {{0.0, 20.f}, {0.3, 11.f}, {0.51, 11.f}, {0.9, 11.f}}, -1},
        {"a sample exactly 0.2 s old", {{0.0, 30.f}, {0.2, 12.9f}}, 1},
        {"fast, under 13 exactly 0.25 s later", {{0.0, 30.f}, {0.125, 14.f}, {0.375, 12.9f}}, 2},
        {"fast, projected exactly 0.25 s later", {{0.0, 30.f}, {0.125, 20.f}, {0.375, 0.f, false}}, 2},
        {"together for exactly 0.2 s", {{0.0, 20.f}, {0.25, 10.9f}, {0.35, 10.9f}, {0.25 + 0.2, 10.9f}}, 3},
        // 28 to 20 cm in 0.125 s is 64 cm/s: 7/64 s later the projection is exactly 13.
        {"projected to exactly 13", {{0.0, 28.f}, {0.125, 20.f}, {0.234375, 0.f, false}}, -1},
    };
    for (const auto& Case : Cases)
    {
        EXPECT_EQ(FirstClap(Case.Samples), Case.Fires) << Case.What;
    }
    // A clap disarms: the palms held together fire once until they part beyond 18 cm again.
    FRBLClapGesture Clap;
    EXPECT_FALSE(Clap.Update(0.0, 20.f, true));
    EXPECT_FALSE(Clap.Update(0.3, 10.f, true));
    EXPECT_TRUE(Clap.Update(0.6, 10.f, true));
    EXPECT_FALSE(Clap.Update(0.7, 10.f, true));
    EXPECT_FALSE(Clap.Update(1.0, 10.f, true));
    EXPECT_FALSE(Clap.Update(1.1, 19.f, true));
    EXPECT_FALSE(Clap.Update(1.4, 10.f, true));
    EXPECT_TRUE(Clap.Update(1.7, 10.f, true));
}

} // namespace
