#pragma once

// The assets of the signs and the 3D text, registered under the game's object paths by
// RBLRegisterSignContent: the plate, timeline, glow, sprite, laurel and text materials (each with
// its own surface shader), the DejaVu fonts that stand in for the readable and heading fonts, the
// icon atlas, the stage-haze and laurel pictures and the film-reel and bracket meshes.
namespace RBLSignAssets
{
inline constexpr const char* PlateMaterial = "/Game/RBL/UI/M_RBL_UI_Plate.M_RBL_UI_Plate";
inline constexpr const char* SpriteMaterial = "/Game/RBL/UI/M_RBL_UI_Sprite.M_RBL_UI_Sprite";
inline constexpr const char* TextSolidMaterial = "/Game/RBL/UI/M_RBL_UI_TextSolid.M_RBL_UI_TextSolid";
inline constexpr const char* TextMaterial = "/Game/RBL/UI/M_RBL_UI_Text.M_RBL_UI_Text";
inline constexpr const char* TimelineMaterial = "/Game/RBL/UI/M_RBL_UI_Timeline.M_RBL_UI_Timeline";
inline constexpr const char* GlowMaterial = "/Game/RBL/UI/M_RBL_UI_Glow.M_RBL_UI_Glow";
inline constexpr const char* LaurelMaterial = "/Game/RBL/UI/MI_RBL_UI_Laurel.MI_RBL_UI_Laurel";
inline constexpr const char* StageHazeTexture = "/Game/RBL/UI/T_RBL_UI_StageHaze.T_RBL_UI_StageHaze";
inline constexpr const char* LaurelTexture = "/Game/RBL/UI/T_RBL_UI_Laurel.T_RBL_UI_Laurel";
inline constexpr const char* IconAtlasTexture = "/Game/RBL/UI/T_RBL_UI_Icons.T_RBL_UI_Icons";
inline constexpr const char* FilmReelMesh = "/Game/RBL/UI/SM_RBL_UI_FilmReel.SM_RBL_UI_FilmReel";
inline constexpr const char* BracketMesh = "/Game/RBL/UI/SM_RBL_UI_Bracket.SM_RBL_UI_Bracket";
// The sign's own pieces that the layouts do not name.
inline constexpr const char* EmptyLanesTexture = "/Game/RBL/UI/T_RBL_UI_LanesEmpty.T_RBL_UI_LanesEmpty";
inline constexpr const char* ReelMaterial = "/Game/RBL/UI/M_RBL_UI_Reel.M_RBL_UI_Reel";
inline constexpr const char* BracketMaterial = "/Game/RBL/UI/M_RBL_UI_Bracket.M_RBL_UI_Bracket";
inline constexpr const char* ReadableFont = "/Game/RBL/Fonts/F_RBL_Readable.F_RBL_Readable";
inline constexpr const char* HeadingFont = "/Game/RBL/Fonts/F_RBL_Heading.F_RBL_Heading";
inline constexpr const char* CubeMesh = "/Engine/BasicShapes/Cube.Cube";
inline constexpr const char* PlaneMesh = "/Engine/BasicShapes/Plane.Plane";
} // namespace RBLSignAssets

// Registers the sign classes and the assets above (again on every call, so a test that reset the
// asset registry finds them); the game module's start-up calls it before any sign is made.
void RBLRegisterSignContent();
