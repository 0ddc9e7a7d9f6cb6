#pragma once

// The object paths of the assets the take cache, the lead double and the film cameras use.
namespace RBLTakeAssetPaths
{
inline constexpr const char* SuitMesh = "/Game/RBL/Characters/SK_RBL_Stunt.SK_RBL_Stunt";
inline constexpr const char* CostumeMesh = "/Game/RBL/Characters/SK_RBL_Terrorist.SK_RBL_Terrorist";
inline constexpr const char* CivilianMesh = "/Game/RBL/Characters/SK_RBL_Civilian.SK_RBL_Civilian";
inline constexpr const char* LeadMesh = "/Game/RBL/Characters/SK_RBL_Lead.SK_RBL_Lead";
inline constexpr const char* SuitMaterial = "/Game/RBL/Characters/M_RBL_Stunt_Suit.M_RBL_Stunt_Suit";
inline constexpr const char* CivilianSuit = "/Game/RBL/Characters/M_RBL_Civilian_Suit.M_RBL_Civilian_Suit";
inline constexpr const char* CostumeCloth = "/Game/RBL/Materials/MI_RBL_FilmCloth.MI_RBL_FilmCloth";
// The clothes of the civilian costume body (a stand-in of our own).
inline constexpr const char* CivilianCloth = "/Game/RBL/Materials/MI_RBL_CivilianCloth.MI_RBL_CivilianCloth";
inline constexpr const char* ClapBlack = "/Game/RBL/Materials/MI_RBL_ClapBlack.MI_RBL_ClapBlack";
inline constexpr const char* ClapRed = "/Game/RBL/Materials/MI_RBL_ClapRed.MI_RBL_ClapRed";
inline constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
inline constexpr const char* Cube = "/Engine/BasicShapes/Cube.Cube";
inline constexpr const char* Cylinder = "/Engine/BasicShapes/Cylinder.Cylinder";
inline constexpr const char* PistolFlash = "/Game/MilitaryWeapDark/FX/P_Pistol_MuzzleFlash_01.P_Pistol_MuzzleFlash_01";
inline constexpr const char* RifleFlash =
    "/Game/MilitaryWeapDark/FX/P_AssaultRifle_MuzzleFlash.P_AssaultRifle_MuzzleFlash";
} // namespace RBLTakeAssetPaths
