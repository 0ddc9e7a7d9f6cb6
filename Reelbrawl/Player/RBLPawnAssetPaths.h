/*
 * Compile-time string constants that let the code looking up an asset and the code registering it
 * share one spelling. Apart from WhooshFolder, each is a full object path, with the package before
 * the dot and the object after it, so a renamed asset has to change in both halves. WhooshFolder
 * is only a prefix ending in a slash, and a sound's name is added to it twice, with a dot between.
 * These are plain text to the compiler, so a misspelt path still builds.
 */
#pragma once

// Object paths of the assets the player pawn loads (the pawn looks each up once per process; the
// stand-in content registers assets under the same paths).
namespace RBLPawnAssetPaths
{
// Paths under /Engine/ name the engine's own content; those under /Game/ belong to the project.
inline constexpr const char* Cylinder = "/Engine/BasicShapes/Cylinder.Cylinder";
inline constexpr const char* Plane = "/Engine/BasicShapes/Plane.Plane";
inline constexpr const char* Emissive = "/Game/RBL/Materials/M_RBL_Emissive.M_RBL_Emissive";
inline constexpr const char* Slate = "/Game/RBL/Materials/MI_RBL_Slate.MI_RBL_Slate";
inline constexpr const char* Vignette = "/Game/RBL/Materials/M_RBL_Vignette.M_RBL_Vignette";
inline constexpr const char* Monitor = "/Game/RBL/Branding/M_RBL_Monitor.M_RBL_Monitor";
inline constexpr const char* LogoStudio = "/Game/RBL/Branding/MI_RBL_Logo_Quenbor.MI_RBL_Logo_Quenbor";
inline constexpr const char* LogoGame = "/Game/RBL/Branding/MI_RBL_Logo_Game.MI_RBL_Logo_Game";
inline constexpr const char* Reticle = "/Game/RBL/UI/MI_RBL_UI_Reticle.MI_RBL_UI_Reticle";
inline constexpr const char* ClapSound = "/Game/RBL/Audio/SW_RBL_Clap.SW_RBL_Clap";
inline constexpr const char* ClapBoard = "/Game/RBL/Meshes/SM_RBL_ClapBoard.SM_RBL_ClapBoard";
inline constexpr const char* ClapArm = "/Game/RBL/Meshes/SM_RBL_ClapArm.SM_RBL_ClapArm";
inline constexpr const char* HandLeft = "/Game/Hands/Models/OculusHand_L.OculusHand_L";
inline constexpr const char* HandRight = "/Game/Hands/Models/OculusHand_R.OculusHand_R";
// Only two gun meshes are listed, while muzzle flashes and fire animations have four entries each,
// so the lists can't be paired one to one.
inline constexpr const char* Pistol = "/Game/MilitaryWeapDark/Weapons/Pistols_B.Pistols_B";
inline constexpr const char* Rifle = "/Game/MilitaryWeapDark/Weapons/Assault_Rifle_B.Assault_Rifle_B";
inline constexpr const char* PistolMuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_Pistol_MuzzleFlash_01.P_Pistol_MuzzleFlash_01";
inline constexpr const char* RifleMuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_AssaultRifle_MuzzleFlash.P_AssaultRifle_MuzzleFlash";
inline constexpr const char* ShotgunMuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_Shotgun_MuzzleFlash_01.P_Shotgun_MuzzleFlash_01";
inline constexpr const char* SniperMuzzleFX =
    "/Game/MilitaryWeapDark/FX/P_SniperRifle_MuzzleFlash_01.P_SniperRifle_MuzzleFlash_01";
inline constexpr const char* PistolFireAnim = "/Game/MilitaryWeapDark/Weapons/Anims/Fire_Pistol_W.Fire_Pistol_W";
inline constexpr const char* RifleFireAnim = "/Game/MilitaryWeapDark/Weapons/Anims/Fire_Rifle_W.Fire_Rifle_W";
inline constexpr const char* ShotgunFireAnim = "/Game/MilitaryWeapDark/Weapons/Anims/Fire_Shotgun_W.Fire_Shotgun_W";
inline constexpr const char* SniperFireAnim =
    "/Game/MilitaryWeapDark/Weapons/Anims/Fire_SniperRifle_W.Fire_SniperRifle_W";
inline constexpr const char* Bolt = "/Game/RBL/Meshes/SM_RBL_Bolt.SM_RBL_Bolt";
inline constexpr const char* ScopeImage = "/Game/RBL/Materials/M_RBL_ScopeImage.M_RBL_ScopeImage";
inline constexpr const char* Overlay = "/Game/RBL/Materials/M_RBL_Overlay.M_RBL_Overlay";
inline constexpr const char* Tracer = "/Game/RBL/Materials/M_RBL_Tracer.M_RBL_Tracer";
inline constexpr const char* Brass = "/Game/RBL/Materials/MI_RBL_Brass.MI_RBL_Brass";
// The near-miss whooshes: each sound N is the object N.N in this folder.
inline constexpr const char* WhooshFolder = "/Game/RBL/Audio/BulletPass/";
// A complete object path again, unlike the folder above, so nothing is appended to it.
inline constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
} // namespace RBLPawnAssetPaths
