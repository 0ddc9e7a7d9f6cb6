/*
 * Pure calculations behind a cast member's behaviour: results depend on the arguments alone, and
 * no state is kept between calls. The vector helpers come first because the death fall builds on
 * them, turning one hit into a direction, a fling and four impulses. Name hashing feeds the seed,
 * and both fixed curves go through one linear reader. Degenerate vectors give zero instead of a
 * division by zero.
 */
#include "Cast/RBLEnemyRules.h"

#include "Core/MathUtil.h"
#include "Core/StringUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace
{
const FVector Up(0.0, 0.0, 1.0);

// U is clamped to 0..10 and the index to 9, so U = 10 reads the last pair with T = 1 and stays
// inside the array. With points 4 and 7 at 6 and 7, U = 6.5 gives 5.5.
float ReadCurve(const float (&Points)[11], float U)
{
    const float X = std::clamp(U, 0.f, 10.f);
    const int Index = std::min(static_cast<int>(X), 9);
    const float T = X - static_cast<float>(Index);
    return Points[Index] + (Points[Index + 1] - Points[Index]) * T;
}

// The difference is normalised before the clamp, so a turn crosses the ±180 seam the short way:
// from 170 to -170 with a limit of 5 gives 175. The sum itself is not wrapped and can pass 180.
float TurnAngle(double Current, double Target, double MaxDegrees)
{
    const double Delta = FRotator::NormalizeAxis(Target - Current);
    return static_cast<float>(Current + std::clamp(Delta, -MaxDegrees, MaxDegrees));
}
} // namespace

FVector RBLHorizontalUnit(const FVector& V)
{
    const double SizeSq = V.X * V.X + V.Y * V.Y;
    if (SizeSq < 1e-8)
    {
        return FVector::ZeroVector;
    }
    if (SizeSq == 1.0)
    {
        return FVector(V.X, V.Y, 0.0);
    }
    const double Scale = 1.0 / std::sqrt(SizeSq);
    return FVector(V.X * Scale, V.Y * Scale, 0.0);
}

FVector RBLSafeUnit(const FVector& V)
{
    const double SizeSq = V.SizeSquared();
    return SizeSq < 1e-8 ? FVector::ZeroVector : V / std::sqrt(SizeSq);
}

bool RBLNearlyZero(const FVector& V)
{
    return std::fabs(V.X) <= 1e-4 && std::fabs(V.Y) <= 1e-4 && std::fabs(V.Z) <= 1e-4;
}

FRotator RBLTurnToward(const FRotator& Current, const FRotator& Target, float MaxDegrees)
{
    // A negative limit would give std::clamp a low bound above its high one, which is undefined,
    // so it becomes 0 and no turn.
    const double Max = std::max(MaxDegrees, 0.f);
    return FRotator(TurnAngle(Current.Pitch, Target.Pitch, Max), TurnAngle(Current.Yaw, Target.Yaw, Max),
                    TurnAngle(Current.Roll, Target.Roll, Max));
}

uint32_t RBLStableNameHash(const FName& Name)
{
    uint32_t H = 2166136261u;
    for (const char C : Name.GetPlainName().ToString())
    {
        // Xor comes before multiply, and lower-casing makes names that differ only in case hash
        // alike. Changing either changes the seeds derived from names.
        H = (H ^ static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(C)))) * 16777619u;
    }
    return H;
}

int32_t RBLEnemySeedFromName(const FName& Name)
{
    const uint32_t I = RBLStableNameHash(Name);
    // The added 1 keeps a name numbered 0 apart from a name without a number.
    const uint32_t N = Name.HasNumber() ? Name.GetNumber() + 1u : 0u;
    const uint32_t H = I + N;
    return static_cast<int32_t>(H ^ ((H << 6) + 0x9E3779B9u + I + (H >> 2)));
}

std::string RBLBossBarText(int32_t MaxHealth, int32_t Health)
{
    std::string Text = "BOSS  ";
    for (int32_t I = 0; I < MaxHealth; ++I)
    {
        Text += I < Health ? '|' : '.';
    }
    return Text;
}

// With MaxHealth 11 the limits are 3 and 7: health 8 is phase 0, 7 is phase 1 and 3 is phase 2.
// The lower limit must be tested first, since it also satisfies the upper one.
int32_t RBLBossPhaseFor(int32_t Health, int32_t MaxHealth)
{
    if (Health <= MaxHealth / 3)
    {
        return 2;
    }
    return Health <= (2 * MaxHealth) / 3 ? 1 : 0;
}

int32_t RBLBossBulletDamage(int32_t Damage, FName Bone, bool bAboveNeck)
{
    const bool bHead = Bone == FName("head") || Bone == FName("neck_01") || bAboveNeck;
    return bHead ? Damage * 3 : Damage;
}

float RBLPunchStrength(const FVector& Velocity, bool bHeavy)
{
    const float Strength = std::clamp(static_cast<float>(Velocity.Size()) * 0.6f, 130.f, 230.f);
    // The factor comes after the clamp, so heavy blows range from 156 to 276.
    return bHeavy ? Strength * 1.2f : Strength;
}

int32_t RBLStrikeKind(bool bHeadHit, const FVector& Direction, const FVector& Right, FName Bone)
{
    if (bHeadHit)
    {
        // The upward test comes first, so a blow both rising and sideways is kind 2.
        if (Direction.Z > 0.45)
        {
            return 2;
        }
        return std::fabs(FVector::DotProduct(Right, Direction)) > 0.5 ? 3 : 1;
    }
    const std::string Name = Bone.ToString();
    if (FStringUtil::Contains(Name, "arm", true))
    {
        return 4;
    }
    if (FStringUtil::Contains(Name, "thigh", true) || FStringUtil::Contains(Name, "calf", true))
    {
        return 5;
    }
    return Bone == FName("spine_01") || Bone == FName("pelvis") ? 6 : 7;
}

bool RBLIsKnockdownBone(FName Bone, bool bAnyBone)
{
    if (bAnyBone)
    {
        return true;
    }
    const std::string Name = Bone.ToString();
    for (const char* Prefix : {"thigh", "calf", "foot", "ball"})
    {
        if (FStringUtil::StartsWith(Name, Prefix, true))
        {
            return true;
        }
    }
    return false;
}

FRBLDeathFall RBLComputeDeathFall(const FVector& Direction, float Strength, FName Bone, float Lift,
                                  const FVector& StuntFall)
{
    FRBLDeathFall Fall;
    // Any lift rules out a stunt fall, even with StuntFall set.
    Fall.bStuntFall = !RBLNearlyZero(StuntFall) && Lift <= 0.f;
    Fall.FlingVelocity = RBLHorizontalUnit(Fall.bStuntFall ? StuntFall : Direction) *
                         (Fall.bStuntFall ? 170.0 : static_cast<double>(std::clamp(Strength, 70.f, 190.f)));
    FVector D = Direction;
    if (Lift <= 0.f)
    {
        // Without lift, an upward part is dropped and a downward one quartered before the vector
        // is made unit length again.
        D.Z = std::min(D.Z, 0.0) * 0.25;
    }
    D = RBLSafeUnit(D);
    double K = Lift > 0.f ? 0.5 : 0.12;
    double W = Strength;
    double U = Lift;
    if (Fall.bStuntFall)
    {
        const double L = StuntFall.Size();
        // A StuntFall shorter than 10 gives only a direction, with factor 1. From 10 up its length
        // scales the push: 200 gives F = 2, so W is at least 660 and U is 420.
        const double F = L >= 10.0 ? std::clamp(L * 0.01, 0.5, 2.5) : 1.0;
        D = RBLSafeUnit(StuntFall);
        K = 0.85;
        W = std::max(330.0 * F, static_cast<double>(Strength));
        U = 210.0 * F;
    }
    Fall.Direction = D;
    Fall.GlassLength = Fall.bStuntFall ? 240.f : (Lift > 0.f ? 200.f : 150.f);
    // The hit bone takes the full push without lift; the head gets half the lift. With Strength
    // 150 and no lift or stunt, the pushes are 18, 90, 112.5 and 150. A hit on one of the fixed
    // bones puts that bone in the list twice.
    Fall.Impulses = {{
        {"pelvis", D * W * K + Up * U},
        {"spine_03", D * W * 0.6 + Up * U},
        {"head", D * W * 0.75 + Up * U * 0.5},
        {Bone, D * W},
    }};
    return Fall;
}

float RBLFreedStep(float U)
{
    static const float Points[11] = {0.f, 0.f, 0.f, 1.f, 1.f, 2.f, 4.f, 7.f, 10.f, 13.f, 15.f};
    return ReadCurve(Points, U);
}

float RBLRollProgress(float U)
{
    static const float Points[11] = {0.f, 0.f, 0.027f, 0.132f, 0.354f, 0.626f, 0.855f, 0.958f, 0.979f, 0.994f, 1.f};
    return ReadCurve(Points, U);
}
