/*
 * Turns a distance driven into a place, a heading and a speed for a car on a straight or a looped
 * route. Nothing here keeps state: the caller holds the distance and the current speed and passes
 * them in. RBLCarTargetSpeed asks RBLCarDistanceToBend how much room is left, and the two approach
 * functions move a value toward a target step by step. The point and the bend distance cut the lap
 * at the same boundaries, so a change to one must be made in the other.
 */
#include "Cast/RBLCarRoute.h"

#include "Core/MathUtil.h"

#include <cmath>

namespace
{
constexpr double MinStraight = 100.0;
constexpr float BendSpeedCap = 430.f;
// Squared speed drops by twice the deceleration per cm, so 1750 means slowing by 875 cm/s2. That
// is below Braking, so RBLCarApproachSpeed can keep up with the falling target.
constexpr double BrakeReach = 1750.0; // cm2/s2 of speed headroom per cm to the bend
constexpr float Acceleration = 620.f;
constexpr float Braking = 1250.f;
constexpr double RadToDeg = 57.29577951308232;
} // namespace

double FRBLCarRoute::GetStraight() const
{
    // The floor also keeps a circuit's lap above zero, which the fmod and the lap division need.
    return FMath::Max(static_cast<double>(Distance) - LeadIn, MinStraight);
}

double FRBLCarRoute::GetLapLength() const
{
    return 2.0 * GetStraight() + FMath::PI * Width;
}

void RBLGetCarRoutePoint(const FRBLCarRoute& Route, float D, FVector& OutLocal, float& OutYaw, float& OutTurning)
{
    const double W = Route.Width;
    const double B = Route.LeadIn;
    if (W <= 0.0 || D <= B)
    {
        OutLocal = FVector(D, 0.0, 0.0);
        OutYaw = 0.f;
        OutTurning = 0.f;
        return;
    }
    const double R = W * 0.5;
    const double S = Route.GetStraight();
    // The lead-in is driven once, the rest repeats. With LeadIn 0, Distance 1000 and Width 800 a
    // lap is 4513.3, so D 5000 gives F 486.7.
    const double F = std::fmod(static_cast<double>(D) - B, Route.GetLapLength());
    const double HalfTurn = FMath::PI * R;
    if (F < S)
    {
        OutLocal = FVector(B + F, 0.0, 0.0);
        OutYaw = 0.f;
        OutTurning = 0.f;
    }
    else if (F - S < HalfTurn)
    {
        // On that route D 1628.3 gives Theta 628.3 / 400, a quarter turn: point (1400, -400), yaw
        // -90.
        const double Theta = (F - S) / R;
        OutLocal = FVector(B + S + R * std::sin(Theta), (std::cos(Theta) - 1.0) * R, 0.0);
        OutYaw = static_cast<float>(-Theta * RadToDeg);
        OutTurning = 1.f;
    }
    else if (F - S - HalfTurn < S)
    {
        const double G = F - S - HalfTurn;
        OutLocal = FVector(B + S - G, -W, 0.0);
        // The bend before ends at -180. The heading is the same but the number jumps by 360, so
        // blending yaws needs a wrap.
        OutYaw = 180.f;
        OutTurning = 0.f;
    }
    else
    {
        const double Theta = (F - 2.0 * S - HalfTurn) / R;
        OutLocal = FVector(B - R * std::sin(Theta), -R - R * std::cos(Theta), 0.0);
        OutYaw = static_cast<float>(180.0 - Theta * RadToDeg);
        OutTurning = 1.f;
    }
}

double RBLCarDistanceToBend(const FRBLCarRoute& Route, float Travelled)
{
    if (!Route.HasCircuit())
    {
        return 0.0;
    }
    const double B = Route.LeadIn;
    const double S = Route.GetStraight();
    if (Travelled <= B)
    {
        // To the first bend itself, also when it lies beyond Distance (a first straight of 100).
        return B + S - Travelled;
    }
    const double L = Route.GetLapLength();
    const double F = std::fmod(static_cast<double>(Travelled) - B, L);
    const double HalfTurn = FMath::PI * Route.Width * 0.5;
    if (F < S)
    {
        return S - F;
    }
    if (F - S >= HalfTurn && F - S - HalfTurn < S)
    {
        // The back straight ends one half turn before the lap does.
        return L - HalfTurn - F;
    }
    return 0.0;
}

float RBLCarTargetSpeed(const FRBLCarRoute& Route, float Speed, float Travelled, bool bOnBend)
{
    if (!Route.HasCircuit())
    {
        return Speed;
    }
    const float Cap = FMath::Min(Speed, BendSpeedCap);
    if (bOnBend)
    {
        return FMath::Min(Speed, Cap);
    }
    const double D = FMath::Max(RBLCarDistanceToBend(Route, Travelled), 0.0);
    // With Speed 1200 and 500 cm left this gives about 1029; slowing starts about 717 cm before
    // the bend.
    const double Reach = std::sqrt(D * BrakeReach + static_cast<double>(Cap) * Cap);
    return FMath::Min(Speed, static_cast<float>(Reach));
}

float RBLCarApproachSpeed(float Current, float Target, float DeltaSeconds)
{
    const float Difference = Target - Current;
    if (FMath::Abs(Difference) < 0.0001f)
    {
        return Current;
    }
    const float Step = (Difference > 0.f ? Acceleration : Braking) * DeltaSeconds;
    if (FMath::Abs(Difference) <= Step)
    {
        return Target;
    }
    return Current + (Difference > 0.f ? Step : -Step);
}

float RBLCarApproach(float Value, float Target, float Rate, float DeltaSeconds)
{
    const float Difference = Target - Value;
    if (Difference * Difference < 1e-8f)
    {
        return Value;
    }
    const float Step = Rate * DeltaSeconds;
    if (FMath::Abs(Difference) <= Step)
    {
        return Target;
    }
    return Value + (Difference > 0.f ? Step : -Step);
}

int32_t RBLCarLapsAt(const FRBLCarRoute& Route, float Travelled)
{
    if (!Route.HasCircuit() || Travelled <= Route.LeadIn)
    {
        return 0;
    }
    const double Laps = std::floor((static_cast<double>(Travelled) - Route.LeadIn) / Route.GetLapLength());
    // Clamped before the cast, since converting an out-of-range double to int32_t is undefined.
    return static_cast<int32_t>(FMath::Clamp(Laps, 0.0, 2147483647.0));
}

float RBLCarSkidTurnRate(float TurnDegrees, float Speed)
{
    // A 180 degree turn at 575 cm/s takes 0.5 s, so 360 degrees per second; below 287.5 cm/s the
    // time stays 0.25 s.
    return FMath::Abs(TurnDegrees) / FMath::Max(Speed / 1150.f, 0.25f);
}
