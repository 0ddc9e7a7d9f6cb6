#pragma once

#include "Cast/RBLGrabMove.h"
#include "Player/RBLWeapon.h"

#include "Core/Box.h"
#include "Core/Transform.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>

// The close-combat tables and rules that need no world: the armed fighters' weapons and moves, the
// brawlers' strikes, the seeded choice of the next move or strike, the blocked-strike recoil
// curves and the body zones a hand can take a grab move from. ARBLEnemy applies them.

// ---- the armed fighters (katana, then bat) ----
struct FRBLMeleeMove
{
    const char* Title;
    const char* Anim;     // clip name after "AS_RBL_Pellix_"
    float HitTime;        // s into the move when the blade should land
    float EndTime;        // s, the move's length
    float StrikeDistance; // cm: the lunge closes in to this; the hit needs the lead within it + 16
    float StartDistance;  // cm kept before the move; offered from StartDistance - 55
    float LungeStart;     // s; -1 no lunge
    float Recovery;       // s of pause after the move
    int32_t Weight;
};

struct FRBLMeleeWeaponDef
{
    ERBLWeapon Kind;
    std::array<const char*, 5> Loops; // run, charge, walk, guard, stand
    float MeshOffset;                 // cm along the blade axis where the mesh sits
    float BladeStart;                 // cm along the axis where the hitting part begins
    float BladeEnd;                   // ... and ends
    float BladeRadius;                // cm: how near the lead's body the blade must pass
    int32_t MoveCount;
    std::array<FRBLMeleeMove, 4> Moves;
};

inline constexpr int32_t RBLMeleeWeaponCount = 2;
// 0 Katana, 1 Bat; the index is clamped.
const FRBLMeleeWeaponDef& RBLGetMeleeWeaponDef(int32_t Index);
// 0 for a Katana, 1 for a Bat, -1 for every other kind.
int32_t RBLMeleeWeaponIndexOf(ERBLWeapon Kind);

// Blade geometry in the space of the body's hand_r socket.
inline const FVector RBLBladeGripPoint(-10.3, 4.4, -1.25);
inline const FVector RBLBladeAxis(-0.2853069950072753, -0.07132674875181882, 0.9557784332743723);
// The stand-in body's hand_r socket is turned for guns (a gun's barrel runs along its -X); the blade
// geometry above is carried into it by this turn, which lays the blade axis along the barrel's line,
// out of the fist. Blade points and the weapon's transform in the socket are this turn applied to
// the geometry above.
const FTransform& RBLBladeToHandSocket();

// ---- the brawlers' strikes ----
struct FRBLStrikeDef
{
    const char* Title;
    const char* StrikeBone; // hand_l, hand_r or foot_r
    float HitTime;
    float EndTime;
    float StrikeDistance; // cm: lunge target; the hit needs the lead within it + 14
    float StartDistance;  // cm kept before the strike; offered from StartDistance - 55
    float LungeStart;     // s; -1 none
    float AimDrop;        // cm below the lead's head the strike aims at
    float Recovery;
    int32_t Weight;
};

inline constexpr int32_t RBLStrikeCount = 6;
inline constexpr int32_t RBLJumpKick = 5;
// Rows in table order (JAB .. JUMP KICK); the index is clamped.
const FRBLStrikeDef& RBLGetStrikeDef(int32_t Index);
// The limb behind a striking bone: hand_r lowerarm_r, hand_l lowerarm_l, foot_r calf_r, foot_l
// calf_l (a name with "foot" is a leg, one ending in "_l" the left side).
const char* RBLStrikeLimbBone(const char* StrikeBone);
// A kick: the striking bone's name contains "foot".
bool RBLIsKickBone(const char* StrikeBone);

// ---- the seeded choice ----
// Bob Jenkins' 96-bit mix of a = Seed + 2654435769, b = 2654435769, c = Salt; the resulting c.
uint32_t RBLMeleeChoiceHash(int32_t Seed, uint32_t Salt);
// One step of the random stream's generator from Hash, as a fraction in [0, 1).
float RBLMeleeChoiceFraction(uint32_t Hash);
// Salts: moves count x 6151 + 29, strikes count x 7919 + 17.
uint32_t RBLMeleeMoveSalt(int32_t MoveCount);
uint32_t RBLStrikeSalt(int32_t StrikeCount);

// The weight a move or strike takes part with: 0 unless its clip is loaded and Distance + 55 reaches
// its StartDistance. The JUMP KICK weighs four times as much for the take's first strike.
int32_t RBLMeleeMoveWeight(int32_t Weapon, int32_t Move, float Distance, bool bLoaded);
int32_t RBLStrikeWeight(int32_t Strike, float Distance, int32_t StrikeCount, bool bLoaded);
// The armed move chosen (the first whose running weight exceeds trunc(f x total)); with a zero
// total the loaded move with the smallest StartDistance; -1 with none loaded or no weapon.
int32_t RBLPickMeleeMove(int32_t Weapon, float Distance, const std::array<bool, 4>& Loaded, int32_t Seed,
                         int32_t MoveCount);
// The strike chosen as above; -1 (the classic punch) with a total below 1.
int32_t RBLPickStrike(float Distance, const std::array<bool, 6>& Loaded, int32_t Seed, int32_t StrikeCount);

// ---- a blocked strike's recoil (cm) ----
// The clip recoil's back (X) and side (Y) distances at s in 0..1 (11 points, linear between).
FVector RBLRecoilCurve(bool bKick, float S);
// The recoil without a clip: (1 - (1 - s)^2) x D over T, with (T, D) = (0.42 s, 75 cm) for a
// punch and (0.5 s, 95 cm) for a kick; the back distance at t seconds into the recoil.
float RBLProceduralRecoil(bool bKick, float Seconds);

// ---- walking round an obstacle ----
// The way round an obstacle with the box Obstacle that a fighter at From, stepping Toward, met with
// the contact Normal: the horizontal unit direction along the obstacle's face (at right angles to
// the normal) that leads to the side of his way where the box reaches less far across it, so the
// shorter way round (the right-hand side on a tie). Zero without a horizontal normal or way, or
// for an invalid box.
FVector RBLSteerAround(const FVector& From, const FVector& Toward, const FVector& Normal, const FBox& Obstacle);

// ---- grab moves by body zone ----
// One zone of the body where a hand can take a move: at a bone, or the midpoint of two bones.
struct FRBLGrabZone
{
    ERBLGrabMove Move;
    const char* Bone;
    const char* SecondBone; // null: the bone itself; else the midpoint
};
inline constexpr int32_t RBLGrabZoneCount = 21;
// The zones in the order they are measured (ties keep the earlier); the head point's zone names
// "head" and means the head point.
const std::array<FRBLGrabZone, RBLGrabZoneCount>& RBLGetGrabZones();
// The bone a move works on, for the left (bLeft) or right side: FingerSnap middle_01, WristThrow
// hand, ArmBar lowerarm, HipToss upperarm, LegBar calf, FootSweep foot, NeckSnap neck_01, HeadLock
// "head" (meaning the head point), None and Tackle spine_01.
const char* RBLGrabMoveBone(ERBLGrabMove Move, bool bLeft);
// The bones the lead's hands hold during a move (none: null).
const char* RBLGrappleBone(ERBLGrabMove Move, bool bSecond, bool bLeftSide);
