#pragma once

// Stand-ins for the assets the set pieces and the test stage name, registered with the asset
// registry under the game's object paths: the barrel's drum (a painted steel drum with two rolling
// hoops, 100 cm across and tall like the engine's cylinder, so the barrel's scale gives a real
// drum's size), the red and ivory clapperboard paints, and the stages' surfaces (the test stage's
// floor, backdrop, crate, table and glass; the scene stages' concrete, plaster, brick, boards,
// cladding, roofing, asphalt, sand and car paint). Registering again replaces them with equal ones.
void RBLRegisterSetPieceStandIns();

// Object paths of the stand-in materials the stages' maps name.
namespace RBLStageMaterials
{
inline constexpr const char* Floor = "/Game/RBL/Materials/Stage/MI_RBL_StageFloor.MI_RBL_StageFloor";
inline constexpr const char* Backdrop = "/Game/RBL/Materials/Stage/MI_RBL_StageBackdrop.MI_RBL_StageBackdrop";
inline constexpr const char* Crate = "/Game/RBL/Materials/Stage/MI_RBL_StageCrate.MI_RBL_StageCrate";
inline constexpr const char* Table = "/Game/RBL/Materials/Stage/MI_RBL_StageTable.MI_RBL_StageTable";
inline constexpr const char* Glass = "/Game/RBL/Materials/Stage/MI_RBL_StageGlass.MI_RBL_StageGlass";
inline constexpr const char* Concrete = "/Game/RBL/Materials/Stage/MI_RBL_StageConcrete.MI_RBL_StageConcrete";
inline constexpr const char* Plaster = "/Game/RBL/Materials/Stage/MI_RBL_StagePlaster.MI_RBL_StagePlaster";
inline constexpr const char* Brick = "/Game/RBL/Materials/Stage/MI_RBL_StageBrick.MI_RBL_StageBrick";
inline constexpr const char* Boards = "/Game/RBL/Materials/Stage/MI_RBL_StageBoards.MI_RBL_StageBoards";
inline constexpr const char* Cladding = "/Game/RBL/Materials/Stage/MI_RBL_StageCladding.MI_RBL_StageCladding";
inline constexpr const char* Roofing = "/Game/RBL/Materials/Stage/MI_RBL_StageRoofing.MI_RBL_StageRoofing";
inline constexpr const char* Asphalt = "/Game/RBL/Materials/Stage/MI_RBL_StageAsphalt.MI_RBL_StageAsphalt";
inline constexpr const char* Sand = "/Game/RBL/Materials/Stage/MI_RBL_StageSand.MI_RBL_StageSand";
inline constexpr const char* CarPaint = "/Game/RBL/Materials/Stage/MI_RBL_StageCarPaint.MI_RBL_StageCarPaint";
} // namespace RBLStageMaterials
