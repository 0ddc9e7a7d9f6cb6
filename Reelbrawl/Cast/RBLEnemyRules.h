#pragma once

#include "Player/RBLWeapon.h"

#include "World/Name.h"

#include "Core/Rotator.h"
#include "Core/Vector.h"

#include <array>
#include <cstdint>
#include <string>

// The cast's rules and tables that need no world: seeds, the boss bar and phases, damage
// strengths, the death fall's impulses, the knockdown bones, the strike kinds and the fixed
// curves. ARBLEnemy applies them; tests read them directly.

// ---- vectors as the cast measures them ----
// V without z, length 1; zero below a squared length of 1e-8.
FVector RBLHorizontalUnit(const FVector& V);
// V of length 1; zero below a squared length of 1e-8.
FVector RBLSafeUnit(const FVector& V);
// Every component within 1e-4.
bool RBLNearlyZero(const FVector& V);
// Each of pitch, yaw and roll toward Target the shorter way by at most MaxDegrees.
FRotator RBLTurnToward(const FRotator& Current, const FRotator& Target, float MaxDegrees);

// ---- seeds ----
// A stable 32-bit hash of a name's base text (FNV-1a of its lower-case letters).
uint32_t RBLStableNameHash(const FName& Name);
// The stream seed from an object name: with I the stable hash of the base and N the name's number
// as stored (0 without one, else the number + 1), h = I + N and seed = h ^ ((h << 6) + 0x9E3779B9 +
// I + (h >> 2)), all modulo 2^32.
int32_t RBLEnemySeedFromName(const FName& Name);

// ---- bosses ----
// "BOSS  " and one mark per point of MaxHealth: "|" while below Health, else ".".
std::string RBLBossBarText(int32_t MaxHealth, int32_t Health);
// 2 at a third of MaxHealth or less, 1 at two thirds or less, else 0 (integer thirds).
int32_t RBLBossPhaseFor(int32_t Health, int32_t MaxHealth);
// A round counts three times on the head or the neck, or above the neck.
int32_t RBLBossBulletDamage(int32_t Damage, FName Bone, bool bAboveNeck);

// ---- blows ----
// clamp(|Velocity| x 0.6, 130, 230), x 1.2 when heavy: 130 at 100 cm/s, 230 at 500; a bat at
// 500 cm/s swings at 700 (x 1.4) and strikes with 276.
float RBLPunchStrength(const FVector& Velocity, bool bHeavy);
// The trainer's strike kind: 2 uppercut, 3 hook, 1 any other head hit; 4 arm, 5 leg, 6 body punch
// (spine_01, pelvis), 7 any other bone.
int32_t RBLStrikeKind(bool bHeadHit, const FVector& Direction, const FVector& Right, FName Bone);
// Bones a knockdown may start from: thigh, calf, foot, ball (any bone with bAnyBone).
bool RBLIsKnockdownBone(FName Bone, bool bAnyBone);

// ---- the death fall ----
struct FRBLDeathImpulse
{
    FName Bone;
    FVector Impulse = FVector::ZeroVector;
};
struct FRBLDeathFall
{
    bool bStuntFall = false;
    FVector FlingVelocity = FVector::ZeroVector; // the weapon's toss before the draws are added
    float GlassLength = 150.f;                   // cm of panes broken along the fall
    FVector Direction = FVector::ZeroVector;     // unit direction of the fall
    std::array<FRBLDeathImpulse, 4> Impulses;    // pelvis, spine_03, head, the hit bone
};
// The impulses a death gives (before the time subsystem's scale): a stunt fall when StuntFall is
// not nearly zero and there is no lift; else along Direction, flattened when there is no lift.
FRBLDeathFall RBLComputeDeathFall(const FVector& Direction, float Strength, FName Bone, float Lift,
                                  const FVector& StuntFall);

// ---- fixed curves (11 points for u = 0..10, read linearly) ----
// cm a freed hostage has stepped.
float RBLFreedStep(float U);
// The share of a dodge roll's way covered.
float RBLRollProgress(float U);
