/*
 * Supplies the out-of-line maths helpers: angle wrapping, range mapping, per-frame interpolation,
 * closest points on segments and random draws. The interpolators keep no state; a caller feeds
 * each result back as Current on the next frame. The segment distance code falls back on the
 * point-to-segment helper when one segment has almost no length. The random functions share one
 * atomic seed, which RandInit sets and FRand advances, so a draw by one caller shifts the sequence
 * that others see.
 */
#include "Core/MathUtil.h"

#include "Core/Quat.h"
#include "Core/Rotator.h"
#include "Core/Vector.h"
#include "Core/Vector2D.h"
#include "RandomDraws.h"

#include <atomic>
#include <bit>
#include <limits>

float FMath::Fmod(float X, float Y)
{
    // A divisor this close to zero yields 0, where std::fmod would give NaN for exactly zero.
    if (std::fabs(Y) <= FLOAT_SMALL_NUMBER)
    {
        return 0.f;
    }
    return std::fmod(X, Y);
}

double FMath::Fmod(double X, double Y)
{
    if (std::fabs(Y) <= SMALL_NUMBER)
    {
        return 0.0;
    }
    return std::fmod(X, Y);
}

// fmod keeps the sign of A and leaves a value strictly between -360 and 360, so a single
// correction is enough: 270 becomes -90 and -270 becomes 90. Both 180 and -180 are left as they
// are.
float FMath::UnwindDegrees(float A)
{
    A = std::fmod(A, 360.f);
    if (A > 180.f)
    {
        A -= 360.f;
    }
    else if (A < -180.f)
    {
        A += 360.f;
    }
    return A;
}

double FMath::UnwindDegrees(double A)
{
    A = std::fmod(A, 360.0);
    if (A > 180.0)
    {
        A -= 360.0;
    }
    else if (A < -180.0)
    {
        A += 360.0;
    }
    return A;
}

float FMath::UnwindRadians(float A)
{
    const float TwoPi = 2.f * FLOAT_PI;
    A = std::fmod(A, TwoPi);
    if (A > FLOAT_PI)
    {
        A -= TwoPi;
    }
    else if (A < -FLOAT_PI)
    {
        A += TwoPi;
    }
    return A;
}

double FMath::UnwindRadians(double A)
{
    A = std::fmod(A, TWO_PI);
    if (A > PI)
    {
        A -= TWO_PI;
    }
    else if (A < -PI)
    {
        A += TWO_PI;
    }
    return A;
}

// Signed shortest turn from A1 to A2. From 350 to 10 the raw difference is -340, which unwinds to
// 20.
double FMath::FindDeltaAngleDegrees(double A1, double A2)
{
    return UnwindDegrees(A2 - A1);
}

double FMath::ClampAngle(double AngleDegrees, double MinAngleDegrees, double MaxAngleDegrees)
{
    // The limits become a centre and a half width, so one signed offset decides both sides. For
    // -30 to 60 the half width is 45 and the centre 15; an angle of 100 lies 85 from the centre
    // and is cut back to 60.
    const double MaxDelta = FRotator::ClampAxis(MaxAngleDegrees - MinAngleDegrees) * 0.5;
    const double RangeCenter = FRotator::ClampAxis(MinAngleDegrees + MaxDelta);
    const double DeltaFromCenter = FRotator::NormalizeAxis(AngleDegrees - RangeCenter);
    if (DeltaFromCenter > MaxDelta)
    {
        return FRotator::NormalizeAxis(RangeCenter + MaxDelta);
    }
    if (DeltaFromCenter < -MaxDelta)
    {
        return FRotator::NormalizeAxis(RangeCenter - MaxDelta);
    }
    return FRotator::NormalizeAxis(AngleDegrees);
}

double FMath::GetRangePct(double MinValue, double MaxValue, double Value)
{
    const double Divisor = MaxValue - MinValue;
    // A range without width cannot be divided by, so the result steps from 0 to 1 at MaxValue.
    if (IsNearlyZero(Divisor))
    {
        return Value >= MaxValue ? 1.0 : 0.0;
    }
    // Not clamped, and a descending range works: in 10 to 0, the value 2.5 gives -7.5 / -10 =
    // 0.75.
    return (Value - MinValue) / Divisor;
}

double FMath::GetMappedRangeValueClamped(double InMin, double InMax, double OutMin, double OutMax, double Value)
{
    // The fraction is clamped, not the output, so a descending output range works too. Mapping 15
    // from 0..10 to 100..200 gives 200 here and 250 in the unclamped version.
    const double Pct = Clamp(GetRangePct(InMin, InMax, Value), 0.0, 1.0);
    return Lerp(OutMin, OutMax, Pct);
}

double FMath::GetMappedRangeValueUnclamped(double InMin, double InMax, double OutMin, double OutMax, double Value)
{
    return Lerp(OutMin, OutMax, GetRangePct(InMin, InMax, Value));
}

// Covers a share of the remaining distance per call, so movement slows near the target. From 0 to
// 10 with DeltaTime 0.1 and speed 2 the share is 0.2, giving 2 and then 3.6.
float FMath::FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const float Dist = Target - Current;
    // Snaps once close, since taking a fraction of the rest would otherwise keep approaching for a
    // long time.
    if (Dist * Dist < FLOAT_SMALL_NUMBER)
    {
        return Target;
    }
    // The upper clamp keeps a long frame from overshooting the target.
    return Current + Dist * Clamp(DeltaTime * InterpSpeed, 0.f, 1.f);
}

double FMath::FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed)
{
    if (InterpSpeed <= 0.0)
    {
        return Target;
    }
    const double Dist = Target - Current;
    if (Dist * Dist < SMALL_NUMBER)
    {
        return Target;
    }
    return Current + Dist * Clamp(DeltaTime * InterpSpeed, 0.0, 1.0);
}

// Speed is in units per unit of time here: from 0 to 10 at speed 5 with DeltaTime 0.1, a call
// moves 0.5. Clamping the distance to the step makes the last move land on the target.
float FMath::FInterpConstantTo(float Current, float Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const float Dist = Target - Current;
    if (Dist * Dist < FLOAT_SMALL_NUMBER)
    {
        return Target;
    }
    const float Step = InterpSpeed * DeltaTime;
    return Current + Clamp(Dist, -Step, Step);
}

double FMath::FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed)
{
    if (InterpSpeed <= 0.0)
    {
        return Target;
    }
    const double Dist = Target - Current;
    if (Dist * Dist < SMALL_NUMBER)
    {
        return Target;
    }
    const double Step = InterpSpeed * DeltaTime;
    return Current + Clamp(Dist, -Step, Step);
}

FVector FMath::VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const FVector Dist = Target - Current;
    if (Dist.SizeSquared() < KINDA_SMALL_NUMBER)
    {
        return Target;
    }
    return Current + Dist * static_cast<double>(Clamp(DeltaTime * InterpSpeed, 0.f, 1.f));
}

// Unlike FInterpConstantTo, a zero or negative speed holds Current here instead of jumping to
// Target.
FVector FMath::VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed)
{
    const FVector Delta = Target - Current;
    const double DeltaM = Delta.Size();
    const double MaxStep = static_cast<double>(InterpSpeed) * static_cast<double>(DeltaTime);
    if (DeltaM > MaxStep)
    {
        // Inside this branch DeltaM exceeds a positive MaxStep, so the division by DeltaM cannot
        // be by zero.
        if (MaxStep > 0.0)
        {
            return Current + Delta / DeltaM * MaxStep;
        }
        return Current;
    }
    return Target;
}

FRotator FMath::RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
    // Tested before the speed, so a zero DeltaTime holds Current even when a speed of 0 would
    // otherwise jump to Target.
    if (DeltaTime == 0.f || Current == Target)
    {
        return Current;
    }
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    // The difference is normalised so that the turn does not take the long way round when the
    // angles lie on either side of the wrap.
    const FRotator Delta = (Target - Current).GetNormalized();
    if (Delta.IsNearlyZero())
    {
        return Target;
    }
    const double Alpha = Clamp(static_cast<double>(InterpSpeed) * DeltaTime, 0.0, 1.0);
    return (Current + Delta * Alpha).GetNormalized();
}

FRotator FMath::RInterpConstantTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed)
{
    if (DeltaTime == 0.f || Current == Target)
    {
        return Current;
    }
    if (InterpSpeed <= 0.f)
    {
        return Target;
    }
    const double Step = static_cast<double>(InterpSpeed) * DeltaTime;
    const FRotator Delta = (Target - Current).GetNormalized();
    FRotator Result = Current;
    // Axes are limited independently and may arrive at different times: with a step of 10, a pitch
    // difference of 10 closes in one call while a yaw difference of 40 needs four.
    Result.Pitch += Clamp(Delta.Pitch, -Step, Step);
    Result.Yaw += Clamp(Delta.Yaw, -Step, Step);
    Result.Roll += Clamp(Delta.Roll, -Step, Step);
    return Result.GetNormalized();
}

FQuat FMath::QInterpTo(const FQuat& Current, const FQuat& Target, float DeltaTime, float InterpSpeed)
{
    if (InterpSpeed <= 0.f || Current.Equals(Target))
    {
        return Target;
    }
    return FQuat::Slerp(Current, Target, Clamp(static_cast<double>(InterpSpeed) * DeltaTime, 0.0, 1.0));
}

// Projects the point onto the segment and compares the unscaled dot products before dividing. From
// (0,0,0) to (10,0,0), the point (4,3,0) gives 40 and 100, hence (4,0,0). A segment of zero length
// has Dot1 = 0 and returns StartPoint, so the division is not reached.
FVector FMath::ClosestPointOnSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint)
{
    const FVector Segment = EndPoint - StartPoint;
    const double Dot1 = (Point - StartPoint) | Segment;
    if (Dot1 <= 0.0)
    {
        return StartPoint;
    }
    const double Dot2 = Segment | Segment;
    if (Dot2 <= Dot1)
    {
        return EndPoint;
    }
    return StartPoint + Segment * (Dot1 / Dot2);
}

FVector2D FMath::ClosestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint, const FVector2D& EndPoint)
{
    const FVector2D Segment = EndPoint - StartPoint;
    const double Dot1 = (Point - StartPoint) | Segment;
    if (Dot1 <= 0.0)
    {
        return StartPoint;
    }
    const double Dot2 = Segment | Segment;
    if (Dot2 <= Dot1)
    {
        return EndPoint;
    }
    return StartPoint + Segment * (Dot1 / Dot2);
}

double FMath::PointDistToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint)
{
    return (Point - ClosestPointOnSegment(Point, StartPoint, EndPoint)).SizeSquared();
}

double FMath::PointDistToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint)
{
    return std::sqrt(PointDistToSegmentSquared(Point, StartPoint, EndPoint));
}

void FMath::SegmentDistToSegment(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2,
                                 FVector& OutP1, FVector& OutP2)
{
    // Parameters s on A1-B1 and t on A2-B2 minimising |P1(s) - P2(t)|; the unconstrained optimum is
    // clamped edge by edge (the classic two-segment scheme).
    const FVector U = B1 - A1;
    const FVector V = B2 - A2;
    const FVector W = A1 - A2;
    const double UU = U | U;
    const double VV = V | V;
    const double UV = U | V;
    const double UW = U | W;
    const double VW = V | W;

    // Near-zero lengths are handled apart because UU and VV serve as divisors below.
    const bool bFirstIsPoint = UU < KINDA_SMALL_NUMBER;
    const bool bSecondIsPoint = VV < KINDA_SMALL_NUMBER;
    if (bFirstIsPoint && bSecondIsPoint)
    {
        OutP1 = A1;
        OutP2 = A2;
        return;
    }
    if (bFirstIsPoint)
    {
        OutP1 = A1;
        OutP2 = ClosestPointOnSegment(A1, A2, B2);
        return;
    }
    if (bSecondIsPoint)
    {
        OutP1 = ClosestPointOnSegment(A2, A1, B1);
        OutP2 = A2;
        return;
    }

    // Equals UU * VV times the squared sine of the angle between the segments, so it vanishes when
    // they are parallel. Numerators and denominators stay separate until the end, which lets the
    // clamps replace them without dividing.
    const double D = UU * VV - UV * UV;
    double SN, SD = D;
    double TN, TD = D;
    // Scaling the limit by UU * VV makes the test depend on the angle rather than on the segments'
    // lengths.
    if (D <= SMALL_NUMBER * UU * VV)
    {
        // Parallel: fix s at 0 and solve t.
        SN = 0.0;
        SD = 1.0;
        TN = VW;
        TD = VV;
    }
    else
    {
        SN = UV * VW - VV * UW;
        TN = UU * VW - UV * UW;
        if (SN < 0.0)
        {
            // With s held at 0, the best t is the projection of A1 onto the second line, VW / VV.
            // With s held at 1 it is that of B1, which adds UV.
            SN = 0.0;
            TN = VW;
            TD = VV;
        }
        else if (SN > SD)
        {
            SN = SD;
            TN = VW + UV;
            TD = VV;
        }
    }

    // Once t is clamped to an end, s must be solved again for that end point. Take
    // (0,0,0)-(10,0,0) and (5,5,0)-(5,15,0): TN is -5000, so t becomes 0, s is 50 / 100, and the
    // points are (5,0,0) and (5,5,0).
    if (TN < 0.0)
    {
        TN = 0.0;
        if (-UW < 0.0)
        {
            SN = 0.0;
        }
        else if (-UW > UU)
        {
            // Equal numerator and denominator give s = 1, whatever SD holds.
            SN = SD;
        }
        else
        {
            SN = -UW;
            SD = UU;
        }
    }
    else if (TN > TD)
    {
        TN = TD;
        // The same step for t = 1, where projecting B2 onto the first line gives (UV - UW) / UU.
        if (-UW + UV < 0.0)
        {
            SN = 0.0;
        }
        else if (-UW + UV > UU)
        {
            SN = SD;
        }
        else
        {
            SN = -UW + UV;
            SD = UU;
        }
    }

    const double S = SN == 0.0 ? 0.0 : SN / SD;
    const double T = TN == 0.0 ? 0.0 : TN / TD;
    OutP1 = A1 + U * S;
    OutP2 = A2 + V * T;
}

void FMath::SegmentDistToSegmentSafe(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2,
                                     FVector& OutP1, FVector& OutP2)
{
    // Plain forwarding is enough, as SegmentDistToSegment already deals with point-like segments.
    SegmentDistToSegment(A1, B1, A2, B2, OutP1, OutP2);
}

// ---- process-wide unseeded stream ----

namespace
{
// Starts at 0, so without RandInit the sequence of states is the same in each run of the process.
std::atomic<std::uint32_t> GGlobalSeed{0};

// Steps the shared state atomically and returns the new state, so draws from several threads never
// repeat a state.
std::uint32_t StepGlobalSeed()
{
    std::uint32_t Old = GGlobalSeed.load(std::memory_order_relaxed);
    std::uint32_t New;
    do
    {
        // A linear congruential step that relies on unsigned wraparound. When another thread wins
        // the exchange, Old is reloaded and New must be computed afresh, hence its place inside
        // the loop.
        New = Old * 196314165u + 907633515u;
    } while (!GGlobalSeed.compare_exchange_weak(Old, New, std::memory_order_relaxed));
    return New;
}
} // namespace

void FMath::RandInit(std::int32_t Seed)
{
    GGlobalSeed.store(static_cast<std::uint32_t>(Seed), std::memory_order_relaxed);
}

float FMath::FRand()
{
    // The top 23 bits become the mantissa of a float in [1, 2), and subtracting 1 gives [0, 1).
    // State 0x80000000 yields 0x3FC00000, which is 1.5, so the draw is 0.5. The high bits are used
    // because the low bits of such a generator repeat quickly.
    const std::uint32_t Bits = 0x3F800000u | (StepGlobalSeed() >> 9);
    return std::bit_cast<float>(Bits) - 1.0f;
}

std::int32_t FMath::RandHelper(std::int32_t A)
{
    if (A <= 0)
    {
        return 0;
    }
    const std::int32_t I = static_cast<std::int32_t>(FRand() * static_cast<float>(A));
    // Caps the result at A - 1, whatever rounding the float conversion and product bring.
    return I < A - 1 ? I : A - 1;
}

std::int32_t FMath::RandRange(std::int32_t Min, std::int32_t Max)
{
    if (Max < Min)
    {
        return Min;
    }
    // Counted in 64 bits, because the full int32 range holds 4294967296 values. Both ends are
    // inclusive.
    const std::int64_t Count = static_cast<std::int64_t>(Max) - Min + 1;
    if (Count <= std::numeric_limits<std::int32_t>::max())
    {
        return Min + RandHelper(static_cast<std::int32_t>(Count));
    }
    const std::int64_t I = static_cast<std::int64_t>(FRand() * static_cast<float>(Count));
    return static_cast<std::int32_t>(Min + (I < Count - 1 ? I : Count - 1));
}

double FMath::FRandRange(double Min, double Max)
{
    return Min + (Max - Min) * static_cast<double>(FRand());
}

FVector FMath::VRand()
{
    // The drawing helper takes its random source as a callable; passing FRand ties it to the
    // shared seed.
    return RBLDrawUnitVector([] { return FRand(); });
}

FVector FMath::VRandCone(const FVector& Dir, float ConeHalfAngleRad)
{
    return RBLDrawCone([] { return FRand(); }, Dir, ConeHalfAngleRad);
}
