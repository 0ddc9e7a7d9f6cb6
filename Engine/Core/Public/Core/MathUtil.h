#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

struct FVector;
struct FVector2D;
struct FRotator;
struct FQuat;

// Scalar maths and the shared geometric helpers. Angles in degrees unless a name says radians.
// Float overloads stay in single precision so callers that must compute in float can.
struct FMath
{
    static constexpr double PI = 3.1415926535897932384626433832795;
    static constexpr double TWO_PI = 2.0 * PI;
    static constexpr double HALF_PI = 0.5 * PI;
    static constexpr double INV_PI = 1.0 / PI;
    static constexpr double SMALL_NUMBER = 1.e-8;
    static constexpr double KINDA_SMALL_NUMBER = 1.e-4;
    static constexpr double BIG_NUMBER = 3.4e+38;
    static constexpr float FLOAT_PI = 3.1415926535897932f;
    // The single-precision quarter and full turns (half of FLOAT_HALF_PI has sine 0.7071067966408575).
    static constexpr float FLOAT_HALF_PI = 1.57079632679489661923f;
    static constexpr float FLOAT_TWO_PI = 6.28318530717958647692f;
    static constexpr float FLOAT_SMALL_NUMBER = 1.e-8f;
    static constexpr float FLOAT_KINDA_SMALL_NUMBER = 1.e-4f;
    static constexpr double THRESH_VECTOR_NORMALIZED = 0.01;
    static constexpr double THRESH_QUAT_NORMALIZED = 0.01;

    // ---- basic templates ----
    template <typename T> static constexpr T Abs(T A) { return A < T(0) ? -A : A; }
    template <typename T> static constexpr T Sign(T A) { return A > T(0) ? T(1) : (A < T(0) ? T(-1) : T(0)); }
    template <typename T> static constexpr T Square(T A) { return A * A; }
    template <typename T> static constexpr T Cube(T A) { return A * A * A; }
    template <typename T> static constexpr T Min(T A, T B) { return A <= B ? A : B; }
    template <typename T> static constexpr T Max(T A, T B) { return A >= B ? A : B; }
    template <typename T> static constexpr T Min3(T A, T B, T C) { return Min(Min(A, B), C); }
    template <typename T> static constexpr T Max3(T A, T B, T C) { return Max(Max(A, B), C); }
    template <typename T> static constexpr T Clamp(T X, T Lo, T Hi) { return X < Lo ? Lo : (X < Hi ? X : Hi); }
    // A + (B - A) * Alpha; works for any type with + - and * by scalar (vectors too).
    template <typename T, typename U> static constexpr T Lerp(const T& A, const T& B, U Alpha)
    {
        return A + (B - A) * Alpha;
    }
    template <typename T> static constexpr bool IsWithin(T V, T Lo, T Hi) { return V >= Lo && V < Hi; }
    template <typename T> static constexpr bool IsWithinInclusive(T V, T Lo, T Hi) { return V >= Lo && V <= Hi; }

    // ---- rounding: RoundToInt is floor(x + 0.5) (halves go up, -2.5 -> -2) ----
    static std::int32_t TruncToInt(float F) { return static_cast<std::int32_t>(F); }
    static std::int32_t TruncToInt(double F) { return static_cast<std::int32_t>(F); }
    static std::int32_t FloorToInt(float F) { return static_cast<std::int32_t>(std::floor(F)); }
    static std::int32_t FloorToInt(double F) { return static_cast<std::int32_t>(std::floor(F)); }
    static float FloorToFloat(float F) { return std::floor(F); }
    static double FloorToFloat(double F) { return std::floor(F); }
    static std::int32_t CeilToInt(float F) { return static_cast<std::int32_t>(std::ceil(F)); }
    static std::int32_t CeilToInt(double F) { return static_cast<std::int32_t>(std::ceil(F)); }
    static std::int32_t RoundToInt(float F) { return FloorToInt(F + 0.5f); }
    static std::int32_t RoundToInt(double F) { return FloorToInt(F + 0.5); }
    // Fractional part, always in [0, 1): F - floor(F).
    static float Frac(float F) { return F - std::floor(F); }
    static double Frac(double F) { return F - std::floor(F); }
    // Remainder with the sign of X (C fmod); 0 when |Y| is at or below SMALL_NUMBER.
    static float Fmod(float X, float Y);
    static double Fmod(double X, double Y);

    // ---- transcendental ----
    static float Sqrt(float F) { return std::sqrt(F); }
    static double Sqrt(double F) { return std::sqrt(F); }
    static float Sin(float F) { return std::sin(F); }
    static double Sin(double F) { return std::sin(F); }
    static float Cos(float F) { return std::cos(F); }
    static double Cos(double F) { return std::cos(F); }
    // Arc sine / cosine with the argument clamped to [-1, 1].
    static float Asin(float F) { return std::asin(Clamp(F, -1.f, 1.f)); }
    static double Asin(double F) { return std::asin(Clamp(F, -1.0, 1.0)); }
    static float Acos(float F) { return std::acos(Clamp(F, -1.f, 1.f)); }
    static double Acos(double F) { return std::acos(Clamp(F, -1.0, 1.0)); }
    static float Pow(float A, float B) { return std::pow(A, B); }
    static double Pow(double A, double B) { return std::pow(A, B); }
    static float Exp(float F) { return std::exp(F); }
    static double Exp(double F) { return std::exp(F); }

    static bool IsNearlyEqual(float A, float B, float Tolerance = FLOAT_SMALL_NUMBER)
    {
        return Abs(A - B) <= Tolerance;
    }
    static bool IsNearlyEqual(double A, double B, double Tolerance = SMALL_NUMBER) { return Abs(A - B) <= Tolerance; }
    static bool IsNearlyZero(float A, float Tolerance = FLOAT_SMALL_NUMBER) { return Abs(A) <= Tolerance; }
    static bool IsNearlyZero(double A, double Tolerance = SMALL_NUMBER) { return Abs(A) <= Tolerance; }

    // ---- angles ----
    static constexpr float DegreesToRadians(float Deg) { return Deg * (FLOAT_PI / 180.f); }
    static constexpr double DegreesToRadians(double Deg) { return Deg * (PI / 180.0); }
    static constexpr float RadiansToDegrees(float Rad) { return Rad * (180.f / FLOAT_PI); }
    static constexpr double RadiansToDegrees(double Rad) { return Rad * (180.0 / PI); }
    // Brings an angle into [-180, 180] (degrees) or [-PI, PI] (radians).
    static float UnwindDegrees(float A);
    static double UnwindDegrees(double A);
    static float UnwindRadians(float A);
    static double UnwindRadians(double A);
    // Signed shortest turn from A1 to A2, in [-180, 180].
    static double FindDeltaAngleDegrees(double A1, double A2);
    // Clamps an angle into the arc from Min to Max (degrees, clockwise from Min), choosing the nearer
    // end; the result is normalised to (-180, 180].
    static double ClampAngle(double AngleDegrees, double MinAngleDegrees, double MaxAngleDegrees);

    // ---- ranges ----
    // Where Value lies in [Min, Max] as 0..1 (unclamped); 0 when the range is empty.
    static double GetRangePct(double MinValue, double MaxValue, double Value);
    static double GetMappedRangeValueClamped(double InMin, double InMax, double OutMin, double OutMax, double Value);
    static double GetMappedRangeValueUnclamped(double InMin, double InMax, double OutMin, double OutMax, double Value);

    // ---- interpolation toward a target (frame-rate dependent easing) ----
    // Covers DeltaTime * InterpSpeed of the remaining distance (clamped to all of it); speed <= 0
    // or a remaining squared distance below SMALL_NUMBER returns Target.
    static float FInterpTo(float Current, float Target, float DeltaTime, float InterpSpeed);
    static double FInterpTo(double Current, double Target, double DeltaTime, double InterpSpeed);
    // Moves at most DeltaTime * InterpSpeed units; speed <= 0 returns Target.
    static float FInterpConstantTo(float Current, float Target, float DeltaTime, float InterpSpeed);
    static double FInterpConstantTo(double Current, double Target, double DeltaTime, double InterpSpeed);
    // As FInterpTo; snaps to Target when the remaining squared distance is below KINDA_SMALL_NUMBER.
    static FVector VInterpTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    static FVector VInterpConstantTo(const FVector& Current, const FVector& Target, float DeltaTime, float InterpSpeed);
    // Eases along the shortest turn of each axis; snaps when the remaining turn is nearly zero.
    static FRotator RInterpTo(const FRotator& Current, const FRotator& Target, float DeltaTime, float InterpSpeed);
    static FRotator RInterpConstantTo(const FRotator& Current, const FRotator& Target, float DeltaTime,
                                      float InterpSpeed);
    // Slerps toward Target by DeltaTime * InterpSpeed; snaps when the two are nearly equal.
    static FQuat QInterpTo(const FQuat& Current, const FQuat& Target, float DeltaTime, float InterpSpeed);

    // ---- geometry ----
    static FVector ClosestPointOnSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static FVector2D ClosestPointOnSegment2D(const FVector2D& Point, const FVector2D& StartPoint,
                                             const FVector2D& EndPoint);
    static double PointDistToSegment(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    static double PointDistToSegmentSquared(const FVector& Point, const FVector& StartPoint, const FVector& EndPoint);
    // Closest points between segments A1-B1 and A2-B2 (degenerate segments handled as points).
    static void SegmentDistToSegment(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2,
                                     FVector& OutP1, FVector& OutP2);
    // Same result; kept under the engine's second name for callers that use it.
    static void SegmentDistToSegmentSafe(const FVector& A1, const FVector& B1, const FVector& A2, const FVector& B2,
                                         FVector& OutP1, FVector& OutP2);

    // ---- unseeded randomness (one process-wide stream; seeded simulation uses FRandomStream) ----
    static void RandInit(std::int32_t Seed);
    static float FRand();
    static std::int32_t RandHelper(std::int32_t A);
    static std::int32_t RandRange(std::int32_t Min, std::int32_t Max);
    static double FRandRange(double Min, double Max);
    static FVector VRand();
    static FVector VRandCone(const FVector& Dir, float ConeHalfAngleRad);
};
