/*
 * Gathers in one place the object paths by which meshes, materials, effects, a font and animation
 * clips are looked up. The values are plain string constants, inline so that the header can be
 * included in many source files and still define each one once. Clip paths are put together at
 * compile time from a folder prefix and a name. Several clips are grouped in arrays whose position
 * carries meaning, so code that indexes them depends on the order given here. A misspelt path
 * still compiles and shows up only when the asset is looked up.
 */
#pragma once

// Object paths of the assets the cast loads (each looked up once per process). The clips of the
// cast's stand-in library are registered under the same paths (RBLCastClips.h); the meshes and
// materials by RBLRegisterCastStandIns.
namespace RBLCastAssetPaths
{
// ---- body, weapons, effects ----
inline constexpr const char* StuntMesh = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";
// A path has two parts, the package up to the dot and the object inside it after the dot. Here
// both carry the same name, so renaming an asset means changing the name twice.
inline constexpr const char* CivilianSuit = "/Game/RBL/Characters/M_RBL_Civilian_Suit.M_RBL_Civilian_Suit";
inline constexpr const char* StuntSuit = "/Game/RBL/Characters/M_RBL_Stunt_Suit.M_RBL_Stunt_Suit";
inline constexpr const char* FleshMaterial = "/Game/RBL/Materials/MI_RBL_Flesh.MI_RBL_Flesh";
// The weapons come from different content folders than the characters, so moving one set leaves
// the other paths valid.
inline constexpr const char* RifleAsset = "/Game/MilitaryWeapDark/Weapons/Assault_Rifle_B.Assault_Rifle_B";
inline constexpr const char* PistolAsset = "/Game/MilitaryWeapDark/Weapons/Pistols_B.Pistols_B";
inline constexpr const char* SniperAsset = "/Game/MilitaryWeapDark/Weapons/Sniper_Rifle_B.Sniper_Rifle_B";
inline constexpr const char* Katana = "/Game/VR_Swords/Meshes/SM_Katana01.SM_Katana01";
// The assault rifle and the sniper rifle have their own flash; the list holds no separate one for
// the pistol.
inline constexpr const char* MuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_AssaultRifle_MuzzleFlash.P_AssaultRifle_MuzzleFlash";
inline constexpr const char* SniperMuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_SniperRifle_MuzzleFlash_01.P_SniperRifle_MuzzleFlash_01";
// Lies under /Engine, not /Game, so it comes with the engine's basic shapes rather than with the
// project's content.
inline constexpr const char* Sphere = "/Engine/BasicShapes/Sphere.Sphere";
inline constexpr const char* Emissive = "/Game/RBL/Materials/M_RBL_Emissive.M_RBL_Emissive";
inline constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
// The body and the rotor of the drone are separate assets, so a complete drone needs both paths.
inline constexpr const char* Quadcopter = "/Game/RBL/Meshes/SM_RBL_Quadcopter.SM_RBL_Quadcopter";
inline constexpr const char* DroneRotor = "/Game/RBL/Meshes/SM_RBL_DroneRotor.SM_RBL_DroneRotor";

// ---- clips ----
#define RBL_STARTER "/Game/TPSStarterKit/DemoContent/AnimStarterPack/"
// These prefixes are macros because the compiler joins neighbouring string literals only; a
// constexpr pointer could not be put in front of a name this way. They end with a slash, so the
// names after them start without one.
#define RBL_ANIMS "/Game/RBL/Anims/"
#define RBL_PELLIX "/Game/RBL/Anims/Pellix/"
// Joined, this reads
// /Game/TPSStarterKit/DemoContent/AnimStarterPack/Idle_Rifle_Hip.Idle_Rifle_Hip.
inline constexpr const char* IdleAnim = RBL_STARTER "Idle_Rifle_Hip.Idle_Rifle_Hip";
inline constexpr const char* AimAnim = RBL_STARTER "Idle_Rifle_Ironsights.Idle_Rifle_Ironsights";
inline constexpr const char* PistolAnim = RBL_STARTER "Idle_Pistol.Idle_Pistol";
// The arrays have fixed sizes: one entry too many fails to compile, but one too few leaves a null
// pointer at the end.
inline constexpr const char* HitAnims[4] = {
    RBL_STARTER "Hit_React_1.Hit_React_1", RBL_STARTER "Hit_React_2.Hit_React_2", RBL_STARTER "Hit_React_3.Hit_React_3",
    RBL_STARTER "Hit_React_4.Hit_React_4"};
inline constexpr const char* WalkAnim = RBL_STARTER "Walk_Fwd_Rifle_Ironsights.Walk_Fwd_Rifle_Ironsights";
inline constexpr const char* JogAnim = RBL_STARTER "Jog_Fwd_Rifle.Jog_Fwd_Rifle";
inline constexpr const char* KneelAnim = RBL_ANIMS "AS_RBL_Kneel.AS_RBL_Kneel";
inline constexpr const char* WristThrowAnim = RBL_ANIMS "AS_RBL_WristThrow.AS_RBL_WristThrow";
inline constexpr const char* HipTossAnim = RBL_ANIMS "AS_RBL_HipToss.AS_RBL_HipToss";
inline constexpr const char* NeckSnapAnim = RBL_ANIMS "AS_RBL_NeckSnap.AS_RBL_NeckSnap";
inline constexpr const char* TackleAnim = RBL_ANIMS "AS_RBL_Tackle.AS_RBL_Tackle";
inline constexpr const char* LegBarAnim = RBL_ANIMS "AS_RBL_LegBar.AS_RBL_LegBar";
inline constexpr const char* FootSweepAnim = RBL_ANIMS "AS_RBL_FootSweep.AS_RBL_FootSweep";
inline constexpr const char* HeadLockAnim = RBL_ANIMS "AS_RBL_HeadLock.AS_RBL_HeadLock";
// Right arm first, left arm second. HoldArmAnims below is the other way round, so one side index
// cannot serve both arrays.
inline constexpr const char* ArmBarAnims[2] = {RBL_ANIMS "AS_RBL_ArmBarR.AS_RBL_ArmBarR",
                                               RBL_ANIMS "AS_RBL_ArmBarL.AS_RBL_ArmBarL"};
// The general guard and stand clips; the katana and the bat have their own at positions 3 and 4,
// and 8 and 9, of ArmedLoopAnims.
inline constexpr const char* GuardAnim = RBL_ANIMS "AS_RBL_Guard.AS_RBL_Guard";
inline constexpr const char* StandAnim = RBL_ANIMS "AS_RBL_Stand.AS_RBL_Stand";
inline constexpr const char* DoubleOverAnim = RBL_ANIMS "AS_RBL_DoubleOver.AS_RBL_DoubleOver";
inline constexpr const char* PellixBodyHitAnim = RBL_PELLIX "AS_RBL_Pellix_BodyHit.AS_RBL_Pellix_BodyHit";
// Left arm first here, unlike ArmBarAnims.
inline constexpr const char* HoldArmAnims[2] = {RBL_ANIMS "AS_RBL_HoldArmL.AS_RBL_HoldArmL",
                                                RBL_ANIMS "AS_RBL_HoldArmR.AS_RBL_HoldArmR"};
inline constexpr const char* SitAnim = RBL_ANIMS "AS_RBL_Sit.AS_RBL_Sit";
inline constexpr const char* PunchAttackAnim = RBL_ANIMS "AS_RBL_PunchAttack.AS_RBL_PunchAttack";
inline constexpr const char* SwordAttackAnim = RBL_ANIMS "AS_RBL_SwordAttack.AS_RBL_SwordAttack";
// The unarmed movement clips are single constants, not an array like the armed loops, so no loop
// index applies to them.
inline constexpr const char* UnarmedRunAnim = RBL_PELLIX "AS_RBL_Pellix_UnarmedRun.AS_RBL_Pellix_UnarmedRun";
inline constexpr const char* UnarmedChargeAnim = RBL_PELLIX "AS_RBL_Pellix_UnarmedCharge.AS_RBL_Pellix_UnarmedCharge";
inline constexpr const char* UnarmedJogAnim = RBL_PELLIX "AS_RBL_Pellix_UnarmedJog.AS_RBL_Pellix_UnarmedJog";
inline constexpr const char* UnarmedWalkAnim = RBL_PELLIX "AS_RBL_Pellix_UnarmedWalk.AS_RBL_Pellix_UnarmedWalk";
inline constexpr const char* FightIdleAnim = RBL_PELLIX "AS_RBL_Pellix_FightIdle.AS_RBL_Pellix_FightIdle";
// Three punches at 0 to 2, then three kicks at 3 to 5. Code that tells a punch from a kick by
// index would break if a strike were inserted in the middle.
inline constexpr const char* StrikeAnims[6] = {RBL_PELLIX "AS_RBL_Pellix_Jab.AS_RBL_Pellix_Jab",
                                               RBL_PELLIX "AS_RBL_Pellix_Cross.AS_RBL_Pellix_Cross",
                                               RBL_PELLIX "AS_RBL_Pellix_Hook.AS_RBL_Pellix_Hook",
                                               RBL_PELLIX "AS_RBL_Pellix_FrontKick.AS_RBL_Pellix_FrontKick",
                                               RBL_PELLIX "AS_RBL_Pellix_RoundKick.AS_RBL_Pellix_RoundKick",
                                               RBL_PELLIX "AS_RBL_Pellix_JumpKick.AS_RBL_Pellix_JumpKick"};
// N has to be a string literal, because it is pasted in twice, once for the package and once for
// the object. In the loops array the bat follows five katana entries, so its walk is 5 + 2 = 7; in
// the moves array it follows four, so its smash is 4 + 1 = 5.
#define RBL_ARMED(N) "/Game/RBL/Anims/Armed/AS_RBL_Pellix_" N ".AS_RBL_Pellix_" N
// The armed fighters' loops (run, charge, walk, guard, stand) of the katana, then of the bat.
inline constexpr const char* ArmedLoopAnims[10] = {
    RBL_ARMED("SwordRun"),   RBL_ARMED("SwordCharge"), RBL_ARMED("SwordWalk"), RBL_ARMED("SwordGuard"),
    RBL_ARMED("SwordStand"), RBL_ARMED("BatRun"),      RBL_ARMED("BatCharge"), RBL_ARMED("BatWalk"),
    RBL_ARMED("BatGuard"),   RBL_ARMED("BatStand")};
// The armed moves: the katana's four, then the bat's three.
inline constexpr const char* ArmedMoveAnims[7] = {
    RBL_ARMED("SwordOverhead"), RBL_ARMED("SwordDiagonal"), RBL_ARMED("SwordSide"),  RBL_ARMED("SwordLunge"),
    RBL_ARMED("BatSwing"),      RBL_ARMED("BatSmash"),      RBL_ARMED("BatBackhand")};
#undef RBL_ARMED
// The blocked-strike clips (punch, kick): the object in each of the packages below.
inline constexpr const char* BlockedAnims[2] = {RBL_PELLIX "AS_RBL_Pellix_BlockedPunch.AS_RBL_Pellix_BlockedPunch",
                                                RBL_PELLIX "AS_RBL_Pellix_BlockedKick.AS_RBL_Pellix_BlockedKick"};
// The same two clips without the object part after the dot. Both arrays must keep the same order,
// so that one index gives a package and the object in it.
inline constexpr const char* BlockedPackages[2] = {RBL_PELLIX "AS_RBL_Pellix_BlockedPunch",
                                                   RBL_PELLIX "AS_RBL_Pellix_BlockedKick"};
// Left is 0 and right is 1.
inline constexpr const char* RollAnims[2] = {RBL_ANIMS "AS_RBL_RollLeft.AS_RBL_RollLeft",
                                             RBL_ANIMS "AS_RBL_RollRight.AS_RBL_RollRight"};
// Backward is 0 and forward is 1. These two are spelt out in full because their folder has no
// prefix macro.
inline constexpr const char* GetUpAnims[2] = {
    "/Game/ragdoll_system/character/animations/ragdoll/ragdoll_backward.ragdoll_backward",
    "/Game/ragdoll_system/character/animations/ragdoll/ragdoll_forward.ragdoll_forward"};
// The shield and hostage clips share one folder prefix, which is undefined again after the last of
// them so that it does not leak into files that include this header.
inline constexpr const char* ShieldHoldAnim = RBL_PELLIX "AS_RBL_Pellix_ShieldHold.AS_RBL_Pellix_ShieldHold";
inline constexpr const char* ShieldGrabAnim = RBL_PELLIX "AS_RBL_Pellix_ShieldGrab.AS_RBL_Pellix_ShieldGrab";
inline constexpr const char* HostageHeldAnim = RBL_PELLIX "AS_RBL_Pellix_HostageHeld.AS_RBL_Pellix_HostageHeld";
inline constexpr const char* HostageSeizedAnim = RBL_PELLIX "AS_RBL_Pellix_HostageSeized.AS_RBL_Pellix_HostageSeized";
inline constexpr const char* HostageFreedAnim = RBL_PELLIX "AS_RBL_Pellix_HostageFreed.AS_RBL_Pellix_HostageFreed";
inline constexpr const char* HostageCowerAnim = RBL_PELLIX "AS_RBL_Pellix_HostageCower.AS_RBL_Pellix_HostageCower";
#undef RBL_STARTER
#undef RBL_ANIMS
#undef RBL_PELLIX
} // namespace RBLCastAssetPaths
