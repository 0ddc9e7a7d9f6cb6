/*
 * Chooses and describes close-combat moves from constant tables: weapon moves, bare strikes,
 * recoil curves and grab zones. A pick gives each loaded entry a weight by distance, hashes the
 * seed with a salt made from a running count, turns the hash into a fraction and walks the weights
 * with it. Nothing is remembered between picks, so equal arguments give the same choice, and the
 * caller must supply a changed count to get a fresh draw. The remaining functions map moves and
 * strikes to bones, shape recoil and steer round obstacles.
 */
#include "Cast/RBLMeleeRules.h"

#include "Core/RandomStream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Row order is the weapon index that RBLMeleeWeaponIndexOf returns: Katana 0, Bat 1. Reordering
// the moves within a row changes what a given seed picks.
const FRBLMeleeWeaponDef Weapons[RBLMeleeWeaponCount] = {
    {ERBLWeapon::Katana,
     {"SwordRun", "SwordCharge", "SwordWalk", "SwordGuard", "SwordStand"},
     6.2f,
     6.2f,
     87.1f,
     20.f,
     4,
     {{{"OVERHEAD CUT", "SwordOverhead", 0.5f, 1.47f, 145.f, 202.f, 0.17f, 0.6f, 22},
       {"DIAGONAL CUT", "SwordDiagonal", 0.57f, 1.47f, 145.f, 204.f, 0.23f, 0.6f, 22},
       {"SIDE CUT", "SwordSide", 0.53f, 1.53f, 145.f, 196.f, 0.23f, 0.65f, 18},
       {"THRUST", "SwordLunge", 0.43f, 1.73f, 160.f, 160.f, -1.f, 0.5f, 14}}}},
    {ERBLWeapon::Bat,
     {"BatRun", "BatCharge", "BatWalk", "BatGuard", "BatStand"},
     -6.f,
     9.f,
     69.f,
     22.f,
     3,
     {{{"BAT SWING", "BatSwing", 0.53f, 1.53f, 120.f, 120.f, -1.f, 0.7f, 24},
       {"BAT SMASH", "BatSmash", 0.5f, 1.53f, 130.f, 130.f, -1.f, 0.7f, 20},
       {"BAT BACKHAND", "BatBackhand", 0.47f, 1.47f, 115.f, 115.f, -1.f, 0.75f, 14},
       {"", "", 0.f, 0.f, 0.f, 0.f, -1.f, 0.f, 0}}}}, // mutants: skip (the empty row past MoveCount)
};

// Rows are addressed by index, and RBLStrikeWeight compares that index with RBLJumpKick, so a
// moved row must keep the constant in step.
const FRBLStrikeDef Strikes[RBLStrikeCount] = {
    {"JAB", "hand_l", 0.57f, 1.07f, 76.f, 98.f, 0.17f, 45.f, 0.45f, 24},
    {"CROSS", "hand_r", 0.87f, 1.47f, 56.f, 136.f, 0.f, 45.f, 0.55f, 14},
    {"HOOK", "hand_r", 0.63f, 1.47f, 68.f, 68.f, -1.f, 45.f, 0.5f, 18},
    {"FRONT KICK", "foot_r", 0.8f, 1.6f, 76.f, 191.f, 0.f, 100.f, 0.6f, 16},
    {"ROUND KICK", "foot_r", 0.53f, 1.33f, 64.f, 64.f, -1.f, 100.f, 0.6f, 16},
    {"JUMP KICK", "foot_r", 1.03f, 1.63f, 74.f, 366.f, 0.f, 100.f, 0.8f, 10},
};

// The recoil curves with a clip: s = 0, 0.1, ..., 1.
constexpr float PunchX[11] = {0.f, 8.8f, 19.2f, 37.8f, 50.1f, 65.4f, 71.2f, 76.4f, 82.6f, 85.4f, 86.4f};
// The sideways curves are not monotonic: this one dips from 66.9 to 66.6 and KickY ends by falling
// from 54.4 to 51.6. Code that takes differences between samples must accept a small step back.
constexpr float PunchY[11] = {0.f, 6.8f, 17.6f, 34.9f, 41.2f, 48.5f, 57.6f, 65.f, 66.9f, 66.6f, 66.8f};
constexpr float KickX[11] = {0.f, 2.3f, 11.6f, 26.3f, 41.4f, 58.4f, 74.f, 83.8f, 92.f, 98.8f, 102.2f};
constexpr float KickY[11] = {0.f, 3.3f, 13.f, 22.f, 27.f, 31.2f, 37.3f, 45.5f, 52.4f, 54.4f, 51.6f};

// S runs 0..1 and is clamped, so the curve holds its end value afterwards. S = 0.25 on PunchX lies
// halfway between 19.2 and 37.8 and gives 28.5.
float ReadCurve(const float (&Curve)[11], float S)
{
    const float U = std::clamp(S, 0.f, 1.f) * 10.f;
    const int32_t I = std::min(static_cast<int32_t>(U), 9);
    const float A = U - static_cast<float>(I);
    return Curve[I] + (Curve[I + 1] - Curve[I]) * A;
}

// A bone may serve two moves: upperarm_l stands under both ArmBar and HipToss. The third value is
// null in many rows, so test it before use as a string.
const std::array<FRBLGrabZone, RBLGrabZoneCount> Zones = {{
    {ERBLGrabMove::FingerSnap, "middle_01_l", nullptr}, {ERBLGrabMove::FingerSnap, "middle_01_r", nullptr},
    {ERBLGrabMove::WristThrow, "hand_l", nullptr},      {ERBLGrabMove::WristThrow, "hand_r", nullptr},
    {ERBLGrabMove::ArmBar, "lowerarm_l", nullptr},      {ERBLGrabMove::ArmBar, "lowerarm_r", nullptr},
    {ERBLGrabMove::ArmBar, "upperarm_l", "lowerarm_l"}, {ERBLGrabMove::ArmBar, "upperarm_r", "lowerarm_r"},
    {ERBLGrabMove::HipToss, "upperarm_l", nullptr},     {ERBLGrabMove::HipToss, "upperarm_r", nullptr},
    {ERBLGrabMove::NeckSnap, "neck_01", nullptr},       {ERBLGrabMove::HeadLock, "head", nullptr},
    {ERBLGrabMove::Tackle, "pelvis", nullptr},          {ERBLGrabMove::Tackle, "spine_01", nullptr},
    {ERBLGrabMove::Tackle, "spine_02", nullptr},        {ERBLGrabMove::LegBar, "calf_l", nullptr},
    {ERBLGrabMove::LegBar, "calf_r", nullptr},          {ERBLGrabMove::LegBar, "thigh_l", "calf_l"},
    {ERBLGrabMove::LegBar, "thigh_r", "calf_r"},        {ERBLGrabMove::FootSweep, "foot_l", nullptr},
    {ERBLGrabMove::FootSweep, "foot_r", nullptr},
}};

// A weighted pick: the first index whose running total exceeds trunc(f x total).
template <size_t N> int32_t PickByWeight(const std::array<int32_t, N>& Weights, int32_t Total, float F)
{
    // F must be below 1, or R reaches Total and no index is found. Weights 22, 22, 0, 14 total 58;
    // F = 0.5 gives R = 29, and the running sum first passes it at 44, index 1.
    const int32_t R = static_cast<int32_t>(F * static_cast<float>(Total));
    int32_t Running = 0;
    for (size_t I = 0; I < N; ++I)
    {
        Running += Weights[I];
        if (Weights[I] > 0 && Running > R)
        {
            return static_cast<int32_t>(I);
        }
    }
    return -1;
}
} // namespace

const FRBLMeleeWeaponDef& RBLGetMeleeWeaponDef(int32_t Index)
{
    // An index out of range lands on the nearest row, so the -1 for "no melee weapon" would read
    // as the Katana. Check for it before calling.
    return Weapons[std::clamp(Index, 0, RBLMeleeWeaponCount - 1)];
}

int32_t RBLMeleeWeaponIndexOf(ERBLWeapon Kind)
{
    return Kind == ERBLWeapon::Katana ? 0 : (Kind == ERBLWeapon::Bat ? 1 : -1);
}

const FRBLStrikeDef& RBLGetStrikeDef(int32_t Index)
{
    return Strikes[std::clamp(Index, 0, RBLStrikeCount - 1)];
}

// Null counts as no kick, which lets RBLStrikeLimbBone pass its argument on unchecked.
bool RBLIsKickBone(const char* StrikeBone)
{
    return StrikeBone && std::strstr(StrikeBone, "foot") != nullptr;
}

const char* RBLStrikeLimbBone(const char* StrikeBone)
{
    // A null name has length 0, and the length test guards the two reads from the end. Only an
    // "_l" ending means left, so null or an unsuffixed name falls to the right side: "foot_r"
    // gives "calf_r", null gives "lowerarm_r".
    const size_t Len = StrikeBone ? std::strlen(StrikeBone) : 0;
    const bool bLeft = Len > 2 && StrikeBone[Len - 2] == '_' && StrikeBone[Len - 1] == 'l';
    if (RBLIsKickBone(StrikeBone))
    {
        return bLeft ? "calf_l" : "calf_r";
    }
    return bLeft ? "lowerarm_l" : "lowerarm_r";
}

// A three-word integer mix of subtractions and xor-shifts. The arithmetic is unsigned so that it
// wraps instead of overflowing. Each step uses the results of those before it, so reordering lines
// or changing a shift alters the choices for existing seeds.
uint32_t RBLMeleeChoiceHash(int32_t Seed, uint32_t Salt)
{
    uint32_t A = static_cast<uint32_t>(Seed) + 2654435769u;
    uint32_t B = 2654435769u;
    uint32_t C = Salt;
    A -= B;
    A -= C;
    A ^= C >> 13;
    B -= C;
    B -= A;
    B ^= A << 8;
    C -= A;
    C -= B;
    C ^= B >> 13;
    A -= B;
    A -= C;
    A ^= C >> 12;
    B -= C;
    B -= A;
    B ^= A << 16;
    C -= A;
    C -= B;
    C ^= B >> 5;
    A -= B;
    A -= C;
    A ^= C >> 3;
    B -= C;
    B -= A;
    B ^= A << 10;
    C -= A;
    C -= B;
    C ^= B >> 15;
    return C;
}

float RBLMeleeChoiceFraction(uint32_t Hash)
{
    // A new stream for each call makes the fraction depend on the hash alone, not on earlier
    // draws.
    const FRandomStream Stream(static_cast<int32_t>(Hash));
    return Stream.GetFraction();
}

// Differs from RBLStrikeSalt in factor and offset, so one seed does not feed both choices the same
// salt at equal counts: count 3 gives 18482 here and 23774 there.
uint32_t RBLMeleeMoveSalt(int32_t MoveCount)
{
    return static_cast<uint32_t>(MoveCount) * 6151u + 29u;
}

uint32_t RBLStrikeSalt(int32_t StrikeCount)
{
    return static_cast<uint32_t>(StrikeCount) * 7919u + 17u;
}

int32_t RBLMeleeMoveWeight(int32_t Weapon, int32_t Move, float Distance, bool bLoaded)
{
    const FRBLMeleeWeaponDef& Def = RBLGetMeleeWeaponDef(Weapon);
    if (!bLoaded || Move < 0 || Move >= Def.MoveCount)
    {
        return 0;
    }
    const FRBLMeleeMove& M = Def.Moves[Move];
    // StartDistance works as a lower limit with 55 of slack: a move starting at 200 is open from
    // 145 outward and drops out when the target is nearer. The MoveCount test above keeps the
    // Bat's empty fourth row from being read.
    return Distance + 55.f >= M.StartDistance ? M.Weight : 0;
}

int32_t RBLStrikeWeight(int32_t Strike, float Distance, int32_t StrikeCount, bool bLoaded)
{
    if (!bLoaded || Strike < 0 || Strike >= RBLStrikeCount)
    {
        return 0;
    }
    const FRBLStrikeDef& S = Strikes[Strike];
    if (Distance + 55.f < S.StartDistance)
    {
        return 0;
    }
    // Until the first strike is counted the jump kick weighs four times as much, so 10 counts as
    // 40. It still has to pass the distance test.
    return Strike == RBLJumpKick && StrikeCount == 0 ? S.Weight * 4 : S.Weight;
}

int32_t RBLPickMeleeMove(int32_t Weapon, float Distance, const std::array<bool, 4>& Loaded, int32_t Seed,
                         int32_t MoveCount)
{
    // This rejects a bad index before the table is read directly; RBLGetMeleeWeaponDef would clamp
    // it and pick a move for the wrong weapon.
    if (Weapon < 0 || Weapon >= RBLMeleeWeaponCount)
    {
        return -1;
    }
    const FRBLMeleeWeaponDef& Def = Weapons[Weapon];
    // Zero-filled, so slots past MoveCount carry no weight in the pick.
    std::array<int32_t, 4> W{};
    int32_t Total = 0;
    for (int32_t I = 0; I < Def.MoveCount; ++I)
    {
        W[I] = RBLMeleeMoveWeight(Weapon, I, Distance, Loaded[I]);
        Total += W[I];
    }
    if (Total > 0)
    {
        const float F = RBLMeleeChoiceFraction(RBLMeleeChoiceHash(Seed, RBLMeleeMoveSalt(MoveCount)));
        return PickByWeight(W, Total, F);
    }
    // Too close for every loaded move: take the loaded one with the shortest StartDistance, the
    // lower index on a tie. The result stays -1 only when nothing is loaded.
    int32_t Best = -1;
    for (int32_t I = 0; I < Def.MoveCount; ++I)
    {
        if (Loaded[I] && (Best < 0 || Def.Moves[I].StartDistance < Def.Moves[Best].StartDistance))
        {
            Best = I;
        }
    }
    return Best;
}

int32_t RBLPickStrike(float Distance, const std::array<bool, 6>& Loaded, int32_t Seed, int32_t StrikeCount)
{
    std::array<int32_t, RBLStrikeCount> W{};
    int32_t Total = 0;
    for (int32_t I = 0; I < RBLStrikeCount; ++I)
    {
        W[I] = RBLStrikeWeight(I, Distance, StrikeCount, Loaded[I]);
        Total += W[I];
    }
    if (Total < 1)
    {
        // Unlike RBLPickMeleeMove there is no fallback, so the caller gets -1 when too close for
        // every loaded strike as well as when none is loaded.
        return -1;
    }
    const float F = RBLMeleeChoiceFraction(RBLMeleeChoiceHash(Seed, RBLStrikeSalt(StrikeCount)));
    return PickByWeight(W, Total, F);
}

FVector RBLRecoilCurve(bool bKick, float S)
{
    return bKick ? FVector(ReadCurve(KickX, S), ReadCurve(KickY, S), 0.0)
                 : FVector(ReadCurve(PunchX, S), ReadCurve(PunchY, S), 0.0);
}

// Eases out: fast at first, then slowing to the full distance D at time T and holding it. A punch
// at 0.21 s is halfway through its time but has covered 0.75 of 75, or 56.25.
float RBLProceduralRecoil(bool bKick, float Seconds)
{
    const float T = bKick ? 0.5f : 0.42f;
    const float D = bKick ? 95.f : 75.f;
    const float S = std::clamp(Seconds / T, 0.f, 1.f);
    return (1.f - (1.f - S) * (1.f - S)) * D;
}

FVector RBLSteerAround(const FVector& From, const FVector& Toward, const FVector& Normal, const FBox& Obstacle)
{
    // The normal turned a quarter in the horizontal plane runs along the obstacle's face. It is
    // zero for a purely vertical normal, and the function then returns zero, which callers must
    // read as no steering.
    const FVector Face = FVector(-Normal.Y, Normal.X, 0.0).GetSafeNormal();
    const FVector Ahead = FVector(Toward.X, Toward.Y, 0.0).GetSafeNormal();
    if (!Obstacle.IsValid() || Face.IsZero() || Ahead.IsZero())
    {
        return FVector::ZeroVector;
    }
    // How far the box reaches across the way ahead, to the right (+Across) and to the left.
    const FVector Across(-Ahead.Y, Ahead.X, 0.0);
    // The reaches can be negative when the box lies wholly to one side, so they start far below
    // zero. Corners suffice because a box reaches farthest at one of them. Heading along +X from
    // the origin with a box from Y = -50 to 200, Right is 200 and Left 50, so the way round is
    // toward -Y.
    double Right = -1e30;
    double Left = -1e30;
    for (const double X : {Obstacle.Min.X, Obstacle.Max.X})
    {
        for (const double Y : {Obstacle.Min.Y, Obstacle.Max.Y})
        {
            const double Along = FVector::DotProduct(FVector(X - From.X, Y - From.Y, 0.0), Across);
            Right = std::max(Right, Along);
            Left = std::max(Left, -Along);
        }
    }
    const FVector Nearer = Right <= Left ? Across : -Across;
    const double Turn = FVector::DotProduct(Face, Nearer);
    if (std::fabs(Turn) < 1e-3)
    {
        // The face runs along the way ahead: follow it forward.
        return FVector::DotProduct(Face, Ahead) >= 0.0 ? Face : -Face;
    }
    return Turn > 0.0 ? Face : -Face;
}

const std::array<FRBLGrabZone, RBLGrabZoneCount>& RBLGetGrabZones()
{
    return Zones;
}

const char* RBLGrabMoveBone(ERBLGrabMove Move, bool bLeft)
{
    switch (Move)
    {
    case ERBLGrabMove::FingerSnap:
        return bLeft ? "middle_01_l" : "middle_01_r";
    case ERBLGrabMove::WristThrow:
        return bLeft ? "hand_l" : "hand_r";
    case ERBLGrabMove::ArmBar:
        return bLeft ? "lowerarm_l" : "lowerarm_r";
    case ERBLGrabMove::HipToss:
        return bLeft ? "upperarm_l" : "upperarm_r";
    case ERBLGrabMove::LegBar:
        return bLeft ? "calf_l" : "calf_r";
    case ERBLGrabMove::FootSweep:
        return bLeft ? "foot_l" : "foot_r";
    case ERBLGrabMove::NeckSnap:
        return "neck_01";
    case ERBLGrabMove::HeadLock:
        return "head";
    // Tackle ends up here, as do None and Count, so the result is never null.
    default:
        return "spine_01";
    }
}

// Gives the first or second bone of a pair. The side matters only for ArmBar and HipToss; the
// other pairs use fixed bones. HeadLock, None and Count have no pair and return null, which the
// caller must check.
const char* RBLGrappleBone(ERBLGrabMove Move, bool bSecond, bool bLeftSide)
{
    switch (Move)
    {
    case ERBLGrabMove::FingerSnap:
    case ERBLGrabMove::WristThrow:
        return bSecond ? "lowerarm_r" : "hand_r";
    case ERBLGrabMove::ArmBar:
        return bSecond ? (bLeftSide ? "upperarm_l" : "upperarm_r") : (bLeftSide ? "lowerarm_l" : "lowerarm_r");
    case ERBLGrabMove::HipToss:
        return bSecond ? "spine_02" : (bLeftSide ? "upperarm_l" : "upperarm_r");
    case ERBLGrabMove::NeckSnap:
        return bSecond ? "head" : "neck_01";
    case ERBLGrabMove::Tackle:
        return bSecond ? "pelvis" : "spine_01";
    case ERBLGrabMove::LegBar:
        return bSecond ? "thigh_r" : "calf_r";
    case ERBLGrabMove::FootSweep:
        return bSecond ? "calf_r" : "foot_r";
    default:
        return nullptr;
    }
}

const FTransform& RBLBladeToHandSocket()
{
    // Built on the first call and then shared, so the returned reference stays valid. The rotation
    // takes RBLBladeAxis to -X, and FindBetweenNormals needs both vectors at unit length.
    static const FTransform Turn(FQuat::FindBetweenNormals(RBLBladeAxis, FVector(-1.0, 0.0, 0.0)));
    return Turn;
}
